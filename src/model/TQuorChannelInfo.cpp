/*
 * Turns a channel's device type, physical channel number and data type into type names, captions,
 * value texts and alarm flags. Device type and channel number give a type code through
 * kCodeBlocks; that code then indexes the name table and the quantity table, so all three must
 * keep the same numbering. The quantity decides which values of most transmitters are valid, and
 * GetValueText asks that check before choosing between a number and an error text. Alarm state
 * bytes are padded to a fixed length before a bit is read. SetJoinSlave links two channel objects
 * in both directions and owns neither.
 */
#include "model/TQuorChannelInfo.h"

#include "model/QuorExceptions.h"
#include "model/QuorUtils.h"
#include "platform/ResourceStrings.h"

#include <cmath>

namespace {

// The forty distinct channel type names, by their position in kTypeNameIds.
constexpr int tnUnknown = 0;
// Only the first name of a numbered run has a constant; the others are reached by adding to it, so
// a run must stay contiguous. tnPhys1 + 15 is 16, the last place before tnAlarmChannel.
constexpr int tnPhys1 = 1;       // ..16: "1st physical channel" .. "16th physical channel"
constexpr int tnAlarmChannel = 17;
constexpr int tnTemperature = 18;
constexpr int tnHumidity = 19;
constexpr int tnComputed = 20;
constexpr int tnPressure = 21;
constexpr int tnLumoAlarms = 22;
constexpr int tnTempOnCh1 = 23;  // ..26
constexpr int tnVarpoAlarms = 27;
constexpr int tnRelay1 = 28;
constexpr int tnRelay2 = 29;
constexpr int tnBinInput1 = 30;  // ..32
constexpr int tnDunmoAlarms = 33;
constexpr int tnCO2 = 34;
constexpr int tnLevel1 = 35;     // ..37
constexpr int tnDunmoCO2Alarms = 38;
constexpr int tnLumoCO2Alarms = 39;

// The order must match the tn constants above, because they are positions in this array. The size
// is fixed at 40: an entry too many fails to compile, but one too few would silently leave a 0 id
// at the end.
constexpr int kTypeNameIds[40] = {
    rsid::ChTypeUnknown,
    rsid::ChTypePhys1,
    rsid::ChTypePhys2,
    rsid::ChTypePhys3,
    rsid::ChTypePhys4,
    rsid::ChTypePhys5,
    rsid::ChTypePhys6,
    rsid::ChTypePhys7,
    rsid::ChTypePhys8,
    rsid::ChTypePhys9,
    rsid::ChTypePhys10,
    rsid::ChTypePhys11,
    rsid::ChTypePhys12,
    rsid::ChTypePhys13,
    rsid::ChTypePhys14,
    rsid::ChTypePhys15,
    rsid::ChTypePhys16,
    rsid::ChTypeAlarm,
    rsid::ChTypeTemperature,
    rsid::ChTypeRelHumidity,
    rsid::ChTypeComputed,
    rsid::ChTypePressure,
    rsid::ChTypeLumoAlarms,
    rsid::ChTypeTempOnCh1,
    rsid::ChTypeTempOnCh2,
    rsid::ChTypeTempOnCh3,
    rsid::ChTypeTempOnCh4,
    rsid::ChTypeVarpoAlarms,
    rsid::ChTypeRelay1,
    rsid::ChTypeRelay2,
    rsid::ChTypeBinInput1,
    rsid::ChTypeBinInput2,
    rsid::ChTypeBinInput3,
    rsid::ChTypeDunmoAlarms,
    rsid::ChTypeCo2,
    rsid::ChTypeLevel1,
    rsid::ChTypeLevel2,
    rsid::ChTypeLevel3,
    rsid::ChTypeDunmoCo2Alarms,
    rsid::ChTypeLumoCo2Alarms,
};

// Name index of every channel type code.
std::array<std::uint8_t, ChannelTypeCodeCount> buildNameIndex()
{
    // Starts zeroed, so a code that no line below assigns would read as tnUnknown.
    std::array<std::uint8_t, ChannelTypeCodeCount> t{};
    // Names a run of codes 1st, 2nd and so on: ordinals(38, 8) gives code 38 the first physical
    // channel name and code 45 the eighth. A count above 16 would run on into the alarm name.
    auto ordinals = [&t](int first, int count) {
        for (int i = 0; i < count; ++i)
            t[std::size_t(first + i)] = std::uint8_t(tnPhys1 + i);
    };
    t[0] = tnUnknown;
    ordinals(1, 16);
    ordinals(38, 8);
    ordinals(64, 2);
    ordinals(66, 8);
    ordinals(74, 10);  // 82 and 83 are named although no channel gets them
    ordinals(84, 16);
    ordinals(101, 8);
    ordinals(110, 8);
    // The last code of each block of 17 or 9 channels is its alarm channel, for example 84 + 17 -
    // 1 = 100.
    for (int c : {17, 100, 109, 118})
        t[std::size_t(c)] = tnAlarmChannel;
    const std::uint8_t b18[] = {tnTemperature, tnHumidity, tnComputed, tnPressure, tnLumoAlarms};
    for (int i = 0; i < 5; ++i)
        t[std::size_t(18 + i)] = b18[i];
    const std::uint8_t b23[] = {tnTempOnCh1, tnTempOnCh1 + 1, tnTempOnCh1 + 2, tnTempOnCh1 + 3, tnVarpoAlarms};
    for (int i = 0; i < 5; ++i)
        t[std::size_t(23 + i)] = b23[i];
    const std::uint8_t b28[] = {tnTemperature, tnHumidity, tnComputed, tnPressure, tnRelay1,
                                tnRelay2, tnBinInput1, tnBinInput1 + 1, tnBinInput1 + 2, tnDunmoAlarms};
    for (int i = 0; i < 10; ++i)
        t[std::size_t(28 + i)] = b28[i];
    const std::uint8_t b46[] = {tnTemperature, tnHumidity, tnComputed, tnCO2, tnRelay1,
                                tnRelay2, tnLevel1, tnLevel1 + 1, tnLevel1 + 2, tnDunmoCO2Alarms};
    for (int i = 0; i < 10; ++i)
        t[std::size_t(46 + i)] = b46[i];
    const std::uint8_t b56[] = {tnTemperature, tnHumidity, tnComputed, tnCO2,
                                tnLevel1, tnLevel1 + 1, tnLevel1 + 2, tnLumoCO2Alarms};
    for (int i = 0; i < 8; ++i)
        t[std::size_t(56 + i)] = b56[i];
    return t;
}

// Built on the first call and shared afterwards; initialization of a local static is thread-safe,
// and lookups made during program start-up find it ready.
const std::array<std::uint8_t, ChannelTypeCodeCount> &nameIndex()
{
    static const auto t = buildNameIndex();
    return t;
}

// Blocks of channel type codes: per device type the number of physical channels and the first
// code of the block.
struct CodeBlock {
    int channels;
    int first;
};
// Indexed by device type. The blocks must not overlap, and a change here has to be carried into
// buildNameIndex, buildSensQuantity and GetSensBinIndex, which spell out the same codes. Type 9
// ends at 81 and type 10 starts at 84, so ChannelTypeCode never returns 82 or 83.
constexpr CodeBlock kCodeBlocks[DevTypeCount] = {
    {17, 1}, {5, 18}, {5, 23}, {10, 28}, {8, 38}, {10, 46}, {8, 56},
    {2, 64}, {8, 66}, {8, 74}, {17, 84}, {9, 101}, {9, 110},
};

std::array<std::uint8_t, ChannelTypeCodeCount> buildSensQuantity()
{
    std::array<std::uint8_t, ChannelTypeCodeCount> t{};
    // Both ends are included: set(23, 26, 1) marks four codes. Codes left out keep 0, among them
    // the alarm channels that close the transmitter blocks (22, 27, 37, 55, 63).
    auto set = [&t](int from, int to, std::uint8_t q) {
        for (int c = from; c <= to; ++c)
            t[std::size_t(c)] = q;
    };
    set(18, 18, 1); set(19, 19, 2); set(20, 20, 3); set(21, 21, 4);
    set(23, 26, 1);
    set(28, 28, 1); set(29, 29, 2); set(30, 30, 3); set(31, 31, 4); set(32, 33, 6); set(34, 36, 7);
    set(46, 46, 1); set(47, 47, 2); set(48, 48, 3); set(49, 49, 5); set(50, 51, 6); set(52, 54, 8);
    set(56, 56, 1); set(57, 57, 2); set(58, 58, 3); set(59, 59, 5); set(60, 62, 8);
    return t;
}

// These are the device types whose code blocks have entries in the quantity table; GetChannelText
// builds their captions by separate rules.
bool isTransmitterDevType(TDevType t)
{
    return t == 1 || t == 2 || t == 3 || t == 5 || t == 6;
}

} // namespace

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this source.
const std::array<std::uint8_t, ChannelTypeCodeCount> SensQuantityTable = buildSensQuantity();

int TChannelTypeNames::ResourceId(int ACode)
{
    if (ACode < 0 || ACode >= ChannelTypeCodeCount)
        return 0;
    // Two lookups: code 47 gives name index 19 (tnHumidity), and that position holds the id of the
    // relative humidity text.
    return kTypeNameIds[nameIndex()[std::size_t(ACode)]];
}

QString TChannelTypeNames::operator[](int ACode) const
{
    if (ACode < 0 || ACode >= ChannelTypeCodeCount)
        return {};
    return rs(kTypeNameIds[nameIndex()[std::size_t(ACode)]]);
}

// ---------------------------------------------------------------------------------------------

TQuorChannelInfo::TQuorChannelInfo(const TDeviceChannel &ADeviceChannel)
    : DeviceChannel(ADeviceChannel)
{
}

void TQuorChannelInfo::SetJoinSelected(bool AValue)
{
    // Checked before the assignment, so a refused call leaves the flag as it was.
    if (AValue && !IsJoinMaster())
        throw EQuor(QStringLiteral("TQuorChannelInfo.SetJoinSelected - Cannot set to True when not IsJoinMaster."));
    JoinSelected = AValue;
}

// Alarm data types are neither analog nor binary, so a false result here does not mean the channel
// is binary.
bool TQuorChannelInfo::IsAnalogType(TDataType AType)
{
    switch (AType) {
    case dtRqAnlg: case dtSensAnlg: case dtLoggerAnlg: case dtMulAnlg: case dtTarnAnlg: case dtWifiSensAnlg:
        return true;
    default:
        return false;
    }
}

bool TQuorChannelInfo::IsBinaryType(TDataType AType)
{
    switch (AType) {
    case dtRqBin: case dtSensBin: case dtLoggerBin: case dtMulBin: case dtTarnBin:
        return true;
    default:
        return false;
    }
}

// Returns 0, the unknown code, for a device type or channel number outside the table. Type 5 with
// channel 7 gives 46 + 7 - 1 = 52, the first level input.
int TQuorChannelInfo::ChannelTypeCode(TDevType ADevType, int APhysChanNumber)
{
    if (ADevType >= DevTypeCount)
        return 0;
    const CodeBlock &b = kCodeBlocks[ADevType];
    if (APhysChanNumber < 1 || APhysChanNumber > b.channels)
        return 0;
    return b.first + APhysChanNumber - 1;
}

int TQuorChannelInfo::GetChannelTypeCode() const
{
    return ChannelTypeCode(GetDeviceType(), GetPhysChanNumber());
}

// Number of a relay, binary input or level within its own kind, used to tell apart channels in
// captions. Codes 50 and 51 are relays 1 and 2, then 52 to 54 start again at 1 for the levels. 0
// means the code is not such a channel.
int TQuorChannelInfo::GetSensBinIndex(int ACode)
{
    switch (ACode) {
    case 32: case 34: case 50: case 52: case 60:
        return 1;
    case 33: case 35: case 51: case 53: case 61:
        return 2;
    case 36: case 54: case 62:
        return 3;
    default:
        return 0;
    }
}

int TQuorChannelInfo::GetSensQuantity(int ACode)
{
    if (ACode < 0 || ACode >= ChannelTypeCodeCount)
        return 0;
    return SensQuantityTable[std::size_t(ACode)];
}

QString TQuorChannelInfo::GetSerialNumberText() const
{
    const QString s = QString::number(GetSerialNumber());
    // Pads with leading zeros to 8 digits, so 1234 becomes "00001234"; longer numbers are kept
    // whole.
    return s.length() >= 8 ? s : s.rightJustified(8, QLatin1Char('0'));
}

QString TQuorChannelInfo::GetDeviceText() const
{
    const QString user = DeviceChannel.UserDevName.trimmed();
    if (!user.isEmpty())
        return user;
    // Passing both texts to one arg call replaces the markers in a single pass, so a "%1" inside a
    // device name stays as it is.
    return QStringLiteral("%1 - %2").arg(GetSerialNumberText(), DeviceChannel.DevName);
}

QString TQuorChannelInfo::GetChannelText() const
{
    const QString user = DeviceChannel.UserChanName.trimmed();
    // A name given by the user wins over everything below, even for an unknown device type, which
    // raises only when there is no such name.
    if (!user.isEmpty())
        return user;
    const TDevType dev = GetDeviceType();
    if (dev > 12)
        throw EQuor(QStringLiteral("Internal error - TQuorChannelInfo.GetChannelText - Unknown DeviceType."));
    const TDeviceChannel &d = DeviceChannel;
    if (isTransmitterDevType(dev)) {
        if (d.DataType == dtSensAnlg) {
            // Type 2 has four temperature channels, so the channel number is needed to distinguish
            // them; the other transmitters have one analog channel per quantity.
            if (dev == 2)
                return QStringLiteral("#%1 : %2 (%3)").arg(QString::number(d.PhysChanNumber), d.ChanName, d.DataUnit);
            return QStringLiteral("%1 (%2)").arg(d.ChanName, d.DataUnit);
        }
        if (d.DataType == dtSensBin)
            return QStringLiteral("%1 %2").arg(d.ChanName, QString::number(GetSensBinIndex(GetChannelTypeCode())));
        return d.ChanName;
    }
    if (d.DataUnit.trimmed().isEmpty())
        return QStringLiteral("#%1 : %2").arg(QString::number(d.PhysChanNumber), d.ChanName);
    return QStringLiteral("#%1 : %2 (%3)").arg(QString::number(d.PhysChanNumber), d.ChanName, d.DataUnit);
}

QString TQuorChannelInfo::GetChannelCaption() const
{
    return QStringLiteral("%1 [%2]").arg(GetChannelText(), rs(IsOnline() ? rsid::Online : rsid::Record));
}

// Error conditions arrive as very low numbers in the value itself, and the limit depends on the
// data type, then the device type, then the measured quantity. NaN fails every comparison and is
// therefore invalid in all branches. Data types that are not analog have no valid values here.
bool TQuorChannelInfo::IsValueValid(double V) const
{
    switch (GetDataType()) {
    case dtRqAnlg: case dtMulAnlg: case dtTarnAnlg: case dtWifiSensAnlg:
        return V > -1000000000.0;
    case dtLoggerAnlg:
        return V > -99999998.0;
    case dtSensAnlg:
        switch (GetDeviceType()) {
        case 2:
            return V >= -999.8 && V <= 999.8;
        case 7: case 8:
            return V > -1000000000.0;
        case 9:
            return V > -11000.0;
        case 1: case 3: case 5: case 6:
            switch (GetSensQuantity(GetChannelTypeCode())) {
            case 1: case 2: case 3:
                return V >= -999.8 && V <= 999.8;
            case 4:
                return V >= -999.8;
            case 5:
                return V >= -9997.0;
            // Relays, binary inputs, levels and codes without a quantity have no analog range.
            default:
                return false;
            }
        default:
            return false;
        }
    default:
        return false;
    }
}

QString TQuorChannelInfo::GetValueText(double V) const
{
    if (IsValueValid(V))
        return FloatToTextLocal(1, GetDecimalPlaces(), V);
    const QString err = rs(rsid::ErrorWord);
    // Recovers the error number stored below -1000000000: a value of -1000000002 gives 2. It is
    // meaningful only for the branches that print errNo or switch on E; the others show a fixed
    // text.
    const double E = -(V + 1000000000.0);
    const QString errNo = err + QLatin1Char(' ') + FloatToTextDec(1, 0, E);
    switch (GetDataType()) {
    case dtRqAnlg: case dtMulAnlg: case dtTarnAnlg: case dtWifiSensAnlg:
        return errNo;
    case dtSensAnlg:
        if (GetDeviceType() == 7)
            return errNo;
        if (GetDeviceType() == 8) {
            switch (std::lround(E)) {
            case 1: return err + QStringLiteral(" Nan");
            case 2: return err + QStringLiteral(" +Inf");
            case 3: return err + QStringLiteral(" -Inf");
            default: return errNo;
            }
        }
        // The remaining sensor types get the bare error word, as their invalid values carry no
        // number in this scheme.
        return err;
    case dtLoggerAnlg:
        return QStringLiteral("---");
    default:
        return err;
    }
}

QString TQuorChannelInfo::GetDSFieldName(bool AJoin, const QString &ASuffix) const
{
    return (AJoin ? QStringLiteral("%1_j_%2") : QStringLiteral("%1_%2"))
        .arg(QString::number(GetDbIdChannel()), ASuffix);
}

// The id before the first underscore is all digits, so that underscore is the one GetDSFieldName
// wrote: "57_j_x" is a join field, "57_a_j_b" is not. A plain suffix must therefore not begin with
// "j_".
bool TQuorChannelInfo::IsJoinFieldName(const QString &AFieldName)
{
    const int p = AFieldName.indexOf(QLatin1Char('_'));
    return p >= 0 && AFieldName.mid(p, 3) == QLatin1String("_j_");
}

void TQuorChannelInfo::SetJoinSlave(TQuorChannelInfo *ASlave)
{
    if (!ASlave || GetBindOnlineToRec() != ASlave->GetDbIdChannel())
        throw EQuorAppView(QStringLiteral("TQuorChannelInfo.SetJoinSlave - ASlave doesn't bind to current channel"));
    // Links are one level deep: a channel that is itself bound to a record cannot serve as a
    // slave.
    if (ASlave->GetBindOnlineToRec() >= 0)
        throw EQuorAppView(QStringLiteral("TQuorChannelInfo.SetJoinSlave - ASlave binds to another slave - mismatch"));
    JoinSlave = ASlave;
    // A channel is either master or slave, so each side's opposite link is cleared while the pair
    // is set.
    JoinMaster = nullptr;
    ASlave->JoinMaster = this;
    ASlave->JoinSlave = nullptr;
}

int TQuorChannelInfo::StateStringLength(TDataType ADataType)
{
    switch (ADataType) {
    case dtRqAlrm:
        return 4;
    case dtSensAlrm: case dtTarnAlrm: case dtWifiSensAlrm:
        return 2;
    default:
        return 0;
    }
}

// Missing bytes are added at the end as zeros, which read as no alarm. The unpackers rely on the
// resulting length when they index bytes; for other data types the result is empty.
QByteArray TQuorChannelInfo::PadStateString(const QByteArray &AState, TDataType ADataType)
{
    const int n = StateStringLength(ADataType);
    QByteArray r = AState.left(n);
    if (r.size() < n)
        r.append(n - r.size(), '\0');
    return r;
}

namespace {
// Bit 0 goes to out[first]: byte 5 sets out[first] and out[first + 2]. The caller must keep first
// + count within N and count within 8.
template <std::size_t N>
void unpackBits(std::uint8_t byte, std::array<bool, N> &out, std::size_t first, int count)
{
    for (int b = 0; b < count; ++b)
        out[first + std::size_t(b)] = (byte >> b) & 1;
}
std::uint8_t byteAt(const QByteArray &s, int oneBased)
{
    // Made unsigned so that a byte above 127 is not sign-extended when it is shifted.
    return std::uint8_t(s.at(oneBased - 1));
}
} // namespace

// Two 16-bit words, level 0 first, each with its high byte first. Bytes 00 01 80 00 give alarm 0
// at level 0 and alarm 15 at level 1. Any ALevel other than 1 reads level 0.
void TQuorChannelInfo::UnpackAlarmStates16(const QByteArray &AState, int ALevel, std::array<bool, 16> &AOut)
{
    AOut.fill(false);
    const QByteArray s = PadStateString(AState, dtRqAlrm);
    if (ALevel == 1) {
        unpackBits(byteAt(s, 4), AOut, 0, 8);
        unpackBits(byteAt(s, 3), AOut, 8, 8);
    } else {
        unpackBits(byteAt(s, 2), AOut, 0, 8);
        unpackBits(byteAt(s, 1), AOut, 8, 8);
    }
}

void TQuorChannelInfo::UnpackAlarmStates8(const QByteArray &AState, int ALevel, std::array<bool, 8> &AOut)
{
    AOut.fill(false);
    const QByteArray s = PadStateString(AState, dtRqAlrm);
    // Only the first two bytes carry states here, level 1 in the first and level 0 in the second,
    // unlike the 16-state layout.
    unpackBits(byteAt(s, ALevel == 1 ? 1 : 2), AOut, 0, 8);
}

void TQuorChannelInfo::UnpackSensAlarmStates(const QByteArray &AState, int ALevel, std::array<bool, 7> &AOut)
{
    AOut.fill(false);
    const QByteArray s = PadStateString(AState, dtSensAlrm);
    // Level 0 is in the first byte and level 1 in the second; the top bit of each is ignored
    // because there are seven states.
    unpackBits(byteAt(s, ALevel == 1 ? 2 : 1), AOut, 0, 7);
}

void TQuorChannelInfo::UnpackAlarmOutputs(const QByteArray &AState, std::array<bool, 16> &AOut)
{
    AOut.fill(false);
    QByteArray s = AState.left(2);
    if (s.size() < 2)
        s.append(2 - s.size(), '\0');
    // Low byte first, the opposite of UnpackAlarmStates16: bytes 01 80 set outputs 0 and 15.
    unpackBits(byteAt(s, 1), AOut, 0, 8);
    unpackBits(byteAt(s, 2), AOut, 8, 8);
}

// ---------------------------------------------------------------------------------------------

TQuorChannelInfoDataBounds::TQuorChannelInfoDataBounds(const TDeviceChannel &ADeviceChannel,
                                                       TDateTime AMinDataDate, TDateTime AMaxDataDate,
                                                       bool AHasDataBounds)
    : TQuorChannelInfo(ADeviceChannel),
      MinDataDate(AHasDataBounds ? AMinDataDate : 0),
      MaxDataDate(AHasDataBounds ? AMaxDataDate : 0),
      HasDataBounds(AHasDataBounds)
{
}
