#pragma once
// One channel of a loaded channel list: the database row, its selection state and the link to
// its online/record twin. Every caption, value text and validity rule of a channel lives here,
// so the grid, the tree, the online values, the alarms, the statistics and the graph all show a
// channel the same way.
#include "model/TDataType.h"
#include "platform/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// One row of the database's device and channel list, as the row reader delivers it.
struct TDeviceChannel {
    int SerialNumber = 0;
    int IdVirtualChannel = 0;      // the key of the channel everywhere
    TDevType DevType = 0;
    TDataType DataType = dtRqAnlg;
    QString DevName;
    QString UserDevName;
    QString UserDevDesc;
    QString DevTypeDesc;
    QString ChanName;
    QString DataUnit;
    QString UserChanName;
    QString SmsDevChanName;
    QString UserChanDesc;
    int PhysChanNumber = 0;        // from 1
    QString ChanTypeDesc;
    std::uint8_t DecimalPlaces = 0;
    QString BinDesc0;
    QString BinDesc1;
    bool IsOnline = false;
    int BindOnlineToRec = -1;      // -1 when NULL
    int SampleRateInSec = 0;
    bool SampleRateInSecIsNull = true;
    bool FreshUseKoef = false;
    bool FreshUseKoefIsNull = true;
    double FreshKoef = 0;
    bool FreshKoefIsNull = true;
    int FreshDelayInSec = 0;
    bool FreshDelayInSecIsNull = true;
    QString LastSampleFromIp;
    bool LastSampleFromIpIsNull = true;
    bool IsBufferedModeIsNull = true;
    bool IsBufferedMode = false;
    bool BufferedModeMaxMsgCntIsNull = true;
    int BufferedModeMaxMsgCnt = 0;
    bool IsAverageValue = false;   // averages with a minimum and a maximum per sample
};

// A selection kept apart from the channel objects (survives a reload; a preset keeps one).
struct TSelChIdent {
    int IdVirtualChannel = 0;
    bool Selected = false;
    bool JoinSelected = false;

    bool operator==(const TSelChIdent &) const = default;
};
using TSelChIdentArr = std::vector<TSelChIdent>;

// Channel type codes 0..118 (0 = unknown); sets of them are indexed by code.
inline constexpr int ChannelTypeCodeCount = 119;

// The name of a channel type code, read from the message table; out of range gives "".
// Used as ChannelTypeNames[code].
struct TChannelTypeNames {
    QString operator[](int ACode) const;
    static constexpr int size() { return ChannelTypeCodeCount; }
    // Message table id of a code's name (0 when out of range).
    static int ResourceId(int ACode);
};
inline constexpr TChannelTypeNames ChannelTypeNames{};

// Measured quantity of a transmitter channel by type code: 0 none, 1 temperature, 2 relative
// humidity, 3 computed quantity, 4 pressure, 5 CO2, 6 relay, 7 binary input, 8 level.
extern const std::array<std::uint8_t, ChannelTypeCodeCount> SensQuantityTable;

class TQuorChannelInfo {
public:
    explicit TQuorChannelInfo(const TDeviceChannel &ADeviceChannel);
    virtual ~TQuorChannelInfo() = default;
    TQuorChannelInfo(const TQuorChannelInfo &) = delete;
    TQuorChannelInfo &operator=(const TQuorChannelInfo &) = delete;

    // Plain fields, readable by everybody; the flags and links are changed through the setters
    // below, which keep the join rules.
    TDeviceChannel DeviceChannel;
    bool Selected = false;
    bool JoinSelected = false;               // only a join master may have it
    TQuorChannelInfo *JoinSlave = nullptr;   // online channel: its record twin (not owned)
    TQuorChannelInfo *JoinMaster = nullptr;  // record channel: its online twin (not owned)

    int GetDbIdChannel() const { return DeviceChannel.IdVirtualChannel; }
    int GetSerialNumber() const { return DeviceChannel.SerialNumber; }
    TDevType GetDeviceType() const { return DeviceChannel.DevType; }
    TDataType GetDataType() const { return DeviceChannel.DataType; }
    int GetPhysChanNumber() const { return DeviceChannel.PhysChanNumber; }
    std::uint8_t GetDecimalPlaces() const { return DeviceChannel.DecimalPlaces; }
    QString GetBinDesc0() const { return DeviceChannel.BinDesc0; }
    QString GetBinDesc1() const { return DeviceChannel.BinDesc1; }
    QString GetBinDesc(bool AState) const { return AState ? DeviceChannel.BinDesc1 : DeviceChannel.BinDesc0; }
    bool IsOnline() const { return DeviceChannel.IsOnline; }
    int GetBindOnlineToRec() const { return DeviceChannel.BindOnlineToRec; }
    bool IsAverageValue() const { return DeviceChannel.IsAverageValue; }

    void SetSelected(bool AValue) { Selected = AValue; }
    // True only on a join master (raises EQuor otherwise); False is always accepted.
    void SetJoinSelected(bool AValue);
    bool IsJoinMaster() const { return JoinSlave != nullptr; }
    bool IsJoinSlave() const { return JoinMaster != nullptr; }
    bool IsAnalog() const { return IsAnalogType(GetDataType()); }
    bool IsBinary() const { return IsBinaryType(GetDataType()); }

    QString GetSerialNumberText() const;
    QString GetDeviceText() const;
    QString GetChannelText() const;
    QString GetChannelCaption() const;
    QString GetValueText(double AValue) const;
    bool IsValueValid(double AValue) const;
    int GetChannelTypeCode() const;
    // Column name in the final history table: "<id>_<suffix>" or "<id>_j_<suffix>".
    QString GetDSFieldName(bool AJoin, const QString &ASuffix) const;
    // Binds this online channel to its record twin; raises EQuorAppView and changes nothing
    // when the two do not belong together.
    void SetJoinSlave(TQuorChannelInfo *ASlave);

    static bool IsAnalogType(TDataType AType);
    static bool IsBinaryType(TDataType AType);
    static int ChannelTypeCode(TDevType ADevType, int APhysChanNumber);
    static int GetSensBinIndex(int ACode);
    static int GetSensQuantity(int ACode);
    static bool IsJoinFieldName(const QString &AFieldName);
    // Cuts or pads (with bytes 0) a state byte string to the length of the data type:
    // 4 for dtRqAlrm, 2 for dtSensAlrm, dtTarnAlrm and dtWifiSensAlrm, 0 otherwise.
    static QByteArray PadStateString(const QByteArray &AState, TDataType ADataType);
    static int StateStringLength(TDataType ADataType);
    // Unpackers of the alarm state bytes (ALevel is the alarm level, 0 or 1).
    static void UnpackAlarmStates16(const QByteArray &AState, int ALevel, std::array<bool, 16> &AOut);
    static void UnpackAlarmStates8(const QByteArray &AState, int ALevel, std::array<bool, 8> &AOut);
    static void UnpackSensAlarmStates(const QByteArray &AState, int ALevel, std::array<bool, 7> &AOut);
    static void UnpackAlarmOutputs(const QByteArray &AState, std::array<bool, 16> &AOut);
    // Hands each of the 16 (N = 16) or 8 (N = 8) alarm states to AVisit(index, level 0 set,
    // level 1 set), in order: the one walk behind every text and picture of those states.
    template <std::size_t N, typename TVisit> static void ForEachAlarmState(const QByteArray &AState, TVisit &&AVisit)
    {
        static_assert(N == 16 || N == 8, "alarm states come in rows of 16 or 8");
        std::array<bool, N> l0{}, l1{};
        if constexpr (N == 16) {
            UnpackAlarmStates16(AState, 0, l0);
            UnpackAlarmStates16(AState, 1, l1);
        } else {
            UnpackAlarmStates8(AState, 0, l0);
            UnpackAlarmStates8(AState, 1, l1);
        }
        for (std::size_t i = 0; i < N; ++i)
            AVisit(i, l0[i], l1[i]);
    }
};

// A channel with the dates of its first and last stored sample (the data-bounds listing).
class TQuorChannelInfoDataBounds : public TQuorChannelInfo {
public:
    TQuorChannelInfoDataBounds(const TDeviceChannel &ADeviceChannel, TDateTime AMinDataDate,
                               TDateTime AMaxDataDate, bool AHasDataBounds);
    TDateTime MinDataDate = 0;
    TDateTime MaxDataDate = 0;
    bool HasDataBounds = false;
};
