/*
 * Works out the table report's content before painting: which table fields become columns, what
 * each cell says and which lamps it shows. The constructor filters the fields by the shown
 * channels and stores per column what the later calls need, so AShown is used only there. The cell
 * methods then combine a column with a row of the shared table, and the quorlamps functions turn
 * state bytes and flags into lamp rectangles. Slices divides the channel columns over page widths,
 * and the header methods blank a caption that repeats its left neighbour's in the same slice.
 * Column 0 is the date and time and is recognised by its null Channel.
 */
#include "ui/report/QuorTableReportModel.h"

#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/ResourceStrings.h"
#include "platform/TDateTime.h"

#include <array>

namespace {

bool has(const QString &AName, const char *APart) { return AName.contains(QLatin1String(APart)); }

bool isMultiAlarm(TDataType t) { return t == dtMulAlrm || t == dtTarnAlrm || t == dtWifiSensAlrm; }

// Upper lamps show level 1, lower lamps level 0.
void twoRows(std::vector<TQuorLamp> &AOut, const bool *AUpper, const bool *ALower, int ACount, int (*AX)(int))
{
    // Lamps come in pairs, upper then lower, for each position. Their tops at 2 and 9 with a
    // height of 4 keep both rows inside the 15 pixel picture.
    for (int i = 0; i < ACount; ++i) {
        AOut.push_back({QRect(AX(i), 2, 4, 4), AUpper[i]});
        AOut.push_back({QRect(AX(i), 9, 4, 4), ALower[i]});
    }
}

} // namespace

namespace quorlamps {

// The field name picks the family: "stts_mul_alrm" gives a picture of alarm outputs, "states" one
// with two rows of alarm levels. The device type matters only for dtSensAlrm.
TQuorStatePicture StatePictureFor(const QString &AFieldName, TDataType AType, TDevType ADevType)
{
    using P = TQuorStatePicture;
    if (has(AFieldName, "stts_mul_alrm")) {
        switch (AType) {
        case dtMulAlrm: return P::MulStates;
        case dtTarnAlrm: return P::TarnStates;
        case dtWifiSensAlrm: return P::WifiSensStates;
        default: return P::None;
        }
    }
    if (!has(AFieldName, "states"))
        return P::None;
    switch (AType) {
    case dtRqAlrm:
    case dtMulAlrm: return P::RqLeds;
    case dtTarnAlrm: return P::TarnLeds;
    case dtWifiSensAlrm: return P::WifiSensLeds;
    case dtSensAlrm:
        switch (ADevType) {
        case 1: return P::LumoLeds;
        case 2: return P::VarpoLeds;
        case 3: return P::DunmoLeds;
        case 5:
        case 6: return P::LumoairLeds;
        default: return P::None;
        }
    default: return P::None;
    }
}

// Unlit lamps are returned too, so the painter can draw them white; only None gives an empty list.
// The arrays start out false, so a lamp that unpacking does not set stays unlit.
std::vector<TQuorLamp> StateLamps(TQuorStatePicture APicture, const QByteArray &AStates)
{
    using P = TQuorStatePicture;
    std::vector<TQuorLamp> out;
    switch (APicture) {
    case P::None: break;
    case P::RqLeds: {
        std::array<bool, 16> up{}, low{};
        TQuorChannelInfo::UnpackAlarmStates16(AStates, 1, up);
        TQuorChannelInfo::UnpackAlarmStates16(AStates, 0, low);
        // Lamps stand 7 pixels apart with 2 more after every fourth: x is 8 for lamp 0, 29 for
        // lamp 3, 38 for lamp 4 and 119 for lamp 15, which ends at 123 of 125.
        twoRows(out, up.data(), low.data(), 16, [](int i) { return 7 * i + 2 * (i / 4) + 8; });
        break;
    }
    case P::LumoLeds:
    case P::VarpoLeds:
    case P::LumoairLeds:
    case P::DunmoLeds: {
        std::array<bool, 7> up{}, low{};
        TQuorChannelInfo::UnpackSensAlarmStates(AStates, 1, up);
        TQuorChannelInfo::UnpackSensAlarmStates(AStates, 0, low);
        // This picture uses all seven states: four wide steps at 20, 42, 64 and 86, then three
        // close ones at 105, 112 and 119. The other three pictures use only the first four states,
        // at 25, 56, 87 and 118.
        if (APicture == P::DunmoLeds)
            twoRows(out, up.data(), low.data(), 7, [](int i) { return i < 4 ? 22 * i + 20 : 7 * i + 77; });
        else
            twoRows(out, up.data(), low.data(), 4, [](int i) { return 31 * i + 25; });
        break;
    }
    case P::TarnLeds:
    case P::WifiSensLeds: {
        std::array<bool, 8> up{}, low{};
        TQuorChannelInfo::UnpackAlarmStates8(AStates, 1, up);
        TQuorChannelInfo::UnpackAlarmStates8(AStates, 0, low);
        // Two groups of four: 34 to 58 in steps of 8, then 70 to 94 after 4 extra pixels.
        twoRows(out, up.data(), low.data(), 8, [](int i) { return 8 * i + 34 + (i >= 4 ? 4 : 0); });
        break;
    }
    case P::MulStates:
    case P::TarnStates:
    case P::WifiSensStates: {
        std::array<bool, 16> o{};
        TQuorChannelInfo::UnpackAlarmOutputs(AStates, o);
        if (APicture == P::WifiSensStates) {
            // Three lamps only; the last one sums up outputs 11, 12 and 13 and is lit when any of
            // them is set.
            const bool lit[] = {o[8], o[9], o[11] || o[12] || o[13]};
            const int xs[] = {30, 70, 110};
            for (int i = 0; i < 3; ++i)
                out.push_back({QRect(xs[i], 5, 5, 5), lit[i]});
            break;
        }
        std::array<bool, 6> lit{o[0], o[1], o[2], o[3], o[4], o[5]};
        // Here the six lamps are not simply outputs 0 to 5: the fourth combines outputs 3, 4, 5, 7
        // and 8, and the last two show outputs 6 and 11. Output 7 alone therefore lights the
        // fourth lamp.
        if (APicture == P::TarnStates)
            lit = {o[0], o[1], o[2], o[3] || o[4] || o[5] || o[7] || o[8], o[6], o[11]};
        for (int i = 0; i < 6; ++i)
            out.push_back({QRect(20 * i + 10, 9, 5, 5), lit[std::size_t(i)]});
        break;
    }
    }
    return out;
}

std::vector<TQuorLamp> ValLeds(int AFlgs)
{
    // Bit 0 is the interruption mark and does not bring up the lamps. Flags of 5 give 5 & 6 = 4,
    // so both lamps are returned with only the upper one lit; flags of 1 give none.
    if ((AFlgs & 6) == 0)
        return {};
    return {{QRect(2, 2, 4, 4), (AFlgs & 4) != 0}, {QRect(2, 9, 4, 4), (AFlgs & 2) != 0}};
}

bool ValLedsAllowed(int AChannelTypeCode)
{
    for (int c : {17, 22, 27, 37, 55, 63, 100, 109, 118})
        if (AChannelTypeCode == c)
            return false;
    return true;
}

} // namespace quorlamps

// The data type decides first and the field name only where one type has several fields. A
// combination that is not recognised gets the ColUnknown word instead of an error.
QString ReportColumnKind(TDataType AType, const QString &AFieldName)
{
    const QString &n = AFieldName;
    switch (AType) {
    case dtRqAnlg: return rs(has(n, "text") ? rsid::ColProfile : rsid::ColValue);
    case dtRqBin:
    case dtSensBin:
    case dtLoggerBin:
    case dtMulBin:
    case dtTarnBin: return rs(rsid::ColState);
    case dtRqAlrm: return rs(has(n, "text") ? rsid::ColAlarmText : rsid::ColAlarms);
    case dtSensAnlg:
    case dtLoggerAnlg:
    case dtWifiSensAnlg: return rs(rsid::ColValue);
    case dtSensAlrm: return rs(rsid::ColAlarms);
    case dtMulAnlg:
    case dtTarnAnlg:
        if (has(n, "anlg"))
            return rs(rsid::ColAvg);
        if (has(n, "analog_min"))
            return rs(rsid::ColMin);
        if (has(n, "analog_max"))
            return rs(rsid::ColMax);
        return rs(rsid::ColUnknown);
    case dtMulAlrm:
    case dtTarnAlrm:
    case dtWifiSensAlrm:
        if (has(n, "stts_mul_alrm"))
            return rs(rsid::ColStates);
        if (has(n, "text"))
            return rs(rsid::ColDetails);
        if (has(n, "states"))
            return rs(rsid::ColAlarms);
        return rs(rsid::ColUnknown);
    }
    return rs(rsid::ColUnknown);
}

TQuorTableReportModel::TQuorTableReportModel(TFinalDataSetPtr ATable, const TQuorChannelInfoList &AShown,
                                             QString ADateTimeFormat)
    : m_table(std::move(ATable)), m_dateTimeFormat(std::move(ADateTimeFormat))
{
    // Without a usable table the lists stay empty, and Slices still returns one empty slice.
    if (!m_table || m_table->FieldCount() < 2)
        return;
    // Field 1 is listed in HeaderFields but gets no column; its value reaches the report through
    // RowInterrupt.
    HeaderFields << m_table->FieldName(0) << m_table->FieldName(1);
    TQuorReportColumn date;
    date.Field = 0;
    date.Name = m_table->FieldName(0);
    Columns.push_back(date);
    for (int f = 2; f < m_table->FieldCount(); ++f) {
        const QString name = m_table->FieldName(f);
        // These fields are never printed as columns. The "flgs" ones are read through FlgsField of
        // the column they belong to.
        if (has(name, "flgs") || has(name, "stts_counted") || has(name, "note"))
            continue;
        const TQuorChannelInfo *ch = nullptr;
        // The lookup comes before the selection test, so a field without a channel stops the whole
        // report even if it would not have been printed.
        try {
            ch = AShown.GetByDSFieldName(name);
        } catch (const EQuorBase &e) {
            throw EQuorAppView(QStringLiteral("[TDMViewerPrint.PrepareReport]") + e.message());
        }
        // A channel's own part and its join part are selected separately, so one can be printed
        // without the other.
        const bool join = TQuorChannelInfo::IsJoinFieldName(name);
        if (join ? !ch->JoinSelected : !ch->Selected)
            continue;
        HeaderFields << name;
        TQuorReportColumn c;
        c.Field = f;
        c.Name = name;
        c.Join = join;
        // Looked up for the same part, own or join, as the column. A negative index makes flags()
        // report 0.
        c.FlgsField = m_table->FieldIndex(ch->GetDSFieldName(join, QStringLiteral("flgs")));
        // The column owns this object, so formatting a cell later does not depend on the list
        // passed in.
        c.Channel = std::make_shared<const TQuorChannelInfo>(ch->DeviceChannel);
        c.ChannelId = ch->GetDbIdChannel();
        c.Serial = ch->GetSerialNumber();
        c.DeviceText = ch->GetDeviceText();
        c.ChannelLabel = !join && (ch->IsJoinMaster() || ch->IsJoinSlave()) ? ch->GetChannelCaption() : ch->GetChannelText();
        // The field holds raw state bytes; the cell shows them as a lamp picture instead.
        c.HideText = has(name, "states");
        c.LedsAllowed = quorlamps::ValLedsAllowed(ch->GetChannelTypeCode());
        c.Picture = quorlamps::StatePictureFor(name, ch->GetDataType(), ch->GetDeviceType());
        if (!DeviceCaptions.contains(c.DeviceText))
            DeviceCaptions << c.DeviceText;
        Columns.push_back(std::move(c));
    }
    // A kind word only where a channel has more than one column.
    for (std::size_t i = 1; i < Columns.size(); ++i) {
        // Only direct neighbours are compared, so this relies on a channel's fields being adjacent
        // in the table. SameChannel also compares Join, so one own column beside one join column
        // gets no kind word.
        const bool left = i > 1 && Columns[i - 1].SameChannel(Columns[i]);
        const bool right = i + 1 < Columns.size() && Columns[i + 1].SameChannel(Columns[i]);
        if (left || right)
            Columns[i].Kind = ReportColumnKind(Columns[i].Channel->GetDataType(), Columns[i].Name);
    }
}

// Hidden columns and null values give an empty text, never a zero or a placeholder.
QString TQuorTableReportModel::CellText(int ARow, int ACol) const
{
    const TQuorReportColumn &c = Columns.at(std::size_t(ACol));
    if (!c.Channel)
        return dt::toQDateTime(m_table->RowTime(ARow)).toString(m_dateTimeFormat);
    if (c.HideText)
        return {};
    const QVariant v = m_table->Value(ARow, c.Field);
    if (!v.isValid() || v.isNull())
        return {};
    const TDataType t = c.Channel->GetDataType();
    if (TQuorChannelInfo::IsAnalogType(t)) {
        if (t == dtRqAnlg && has(c.Name, "text"))
            return v.toString();
        return c.Channel->GetValueText(v.toDouble());
    }
    if (TQuorChannelInfo::IsBinaryType(t))
        return c.Channel->GetBinDesc(v.toBool());
    // Alarm fields other than the text ones print nothing here; their content is drawn by
    // StateLamps.
    if (t == dtRqAlrm || isMultiAlarm(t))
        return has(c.Name, "text") ? v.toString() : QString();
    return v.toString();
}

// The date column, a missing flags field and a null value all read as 0, which means neither an
// interruption mark nor lamps.
int TQuorTableReportModel::flags(int ARow, int ACol, bool &AIsNull) const
{
    const TQuorReportColumn &c = Columns.at(std::size_t(ACol));
    AIsNull = true;
    if (!c.Channel || c.FlgsField < 0)
        return 0;
    const QVariant v = m_table->Value(ARow, c.FlgsField);
    if (!v.isValid() || v.isNull())
        return 0;
    AIsNull = false;
    return v.toInt();
}

bool TQuorTableReportModel::ColInterrupt(int ARow, int ACol) const
{
    bool null = true;
    return (flags(ARow, ACol, null) & 1) != 0;
}

std::vector<TQuorLamp> TQuorTableReportModel::ValLeds(int ARow, int ACol) const
{
    const TQuorReportColumn &c = Columns.at(std::size_t(ACol));
    if (!c.Channel || !c.LedsAllowed)
        return {};
    bool null = true;
    return quorlamps::ValLeds(flags(ARow, ACol, null));
}

TQuorStatePicture TQuorTableReportModel::StatePicture(int ARow, int ACol) const
{
    const TQuorReportColumn &c = Columns.at(std::size_t(ACol));
    if (c.Picture == TQuorStatePicture::None || m_table->IsNull(ARow, c.Field))
        return TQuorStatePicture::None;
    return c.Picture;
}

std::vector<TQuorLamp> TQuorTableReportModel::StateLamps(int ARow, int ACol) const
{
    // Going through StatePicture makes a null field give no lamps at all, rather than a row of
    // unlit ones. Its checked access also covers the unchecked index below.
    const TQuorStatePicture p = StatePicture(ARow, ACol);
    if (p == TQuorStatePicture::None)
        return {};
    return quorlamps::StateLamps(p, m_table->Value(ARow, Columns[std::size_t(ACol)].Field).toByteArray());
}

// Walks the columns in runs of one channel. With 4 per page and runs of 3, 2 and 5 columns the
// slices are 1-3, 4-7 and 8-10: the run of 2 moves to a new page, while the run of 5 fits on no
// page and so fills up the space left before it is split.
std::vector<std::vector<int>> TQuorTableReportModel::Slices(int APerPage) const
{
    const int per = std::max(1, APerPage);
    std::vector<std::vector<int>> out;
    std::vector<int> cur;
    int i = 1;
    const int n = int(Columns.size());
    while (i < n) {
        int run = 1;
        while (i + run < n && Columns[std::size_t(i + run)].SameChannel(Columns[std::size_t(i)]))
            ++run;
        // A channel whose columns fit on one page is not split over two.
        if (!cur.empty() && int(cur.size()) + run > per && run <= per) {
            out.push_back(std::move(cur));
            // A moved-from vector has no specified content, so it is cleared before it is used
            // again.
            cur.clear();
        }
        for (int k = 0; k < run; ++k) {
            if (int(cur.size()) == per) {
                out.push_back(std::move(cur));
                cur.clear();
            }
            cur.push_back(i + k);
        }
        i += run;
    }
    // At least one slice is returned even without channel columns, so the date and time are still
    // printed.
    if (!cur.empty() || out.empty())
        out.push_back(std::move(cur));
    return out;
}

QString TQuorTableReportModel::HeaderDevice(const std::vector<int> &ASlice, int AIndex) const
{
    const TQuorReportColumn &c = Columns.at(std::size_t(ASlice.at(std::size_t(AIndex))));
    // The first column of a slice has no neighbour to compare with, so each page starts with a
    // caption even when its device began on the page before.
    if (AIndex > 0 && Columns.at(std::size_t(ASlice[std::size_t(AIndex - 1)])).Serial == c.Serial)
        return {};
    return c.DeviceText;
}

QString TQuorTableReportModel::HeaderChannel(const std::vector<int> &ASlice, int AIndex) const
{
    const TQuorReportColumn &c = Columns.at(std::size_t(ASlice.at(std::size_t(AIndex))));
    // Unlike the device caption, this also starts anew between a channel's own part and its join
    // part.
    if (AIndex > 0 && Columns.at(std::size_t(ASlice[std::size_t(AIndex - 1)])).SameChannel(c))
        return {};
    return c.ChannelLabel;
}
