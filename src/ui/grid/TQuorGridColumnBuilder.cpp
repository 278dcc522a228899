/*
 * Turns the ordered field names of a history table into grid columns with titles, widths and cell
 * kinds, and into device and channel titles that span neighbouring columns. TQuorColsPreparer
 * takes one field per call and remembers the last channel, join flag, serial number and open
 * titles, so the result depends on the order of the fields. TQuorGridColumnBuilder drives it from
 * a timer, one field per tick, and reports through its callbacks. Columns keep pointers to the
 * channels, which must therefore outlive the layout.
 */
#include "ui/grid/TQuorGridColumnBuilder.h"

#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

bool operator==(const TQuorGridColumn &a, const TQuorGridColumn &b)
{
    return a.Field == b.Field && a.FieldName == b.FieldName && a.Title == b.Title && a.Width == b.Width
        && a.Channel == b.Channel && a.Join == b.Join && a.Kind == b.Kind && a.Drawn == b.Drawn && a.FlgsField == b.FlgsField
        && a.NoteField == b.NoteField && a.DeviceTitle == b.DeviceTitle && a.ChannelTitle == b.ChannelTitle;
}

bool operator==(const TQuorGridTitle &a, const TQuorGridTitle &b)
{
    return a.Title == b.Title && a.FirstColumn == b.FirstColumn && a.Span == b.Span;
}

namespace {

// dtSensAnlg is absent because FirstColumnWidth() measures it with a shorter sample.
bool isAnalogColumnType(TDataType t)
{
    return t == dtRqAnlg || t == dtLoggerAnlg || t == dtMulAnlg || t == dtTarnAnlg || t == dtWifiSensAnlg;
}

bool isBinType(TDataType t)
{
    return t == dtRqBin || t == dtSensBin || t == dtLoggerBin || t == dtMulBin || t == dtTarnBin;
}

} // namespace

// Matches anywhere in the name, so whatever surrounds the listed part does not matter.
bool IsValueFieldName(const QString &n)
{
    for (const char *s : {"anlg", "analog_min", "analog_max", "bin", "states", "text", "stts_mul_alrm"})
        if (n.contains(QLatin1String(s)))
            return true;
    return false;
}

namespace {

// Sample text whose width, plus 20, sizes the value columns that stand under a channel title.
QString sixteenO() { return QString(16, QLatin1Char('O')); }

} // namespace

// The field name is tested before the data type, because one channel can have fields of several
// kinds. For dtMulAlrm a "text" field gives LeftText, "stts_mul_alrm" gives MulOutputs and
// "states" gives Lamps16.
TGridCellKind GridCellKindOf(const QString &AFieldName, const TQuorChannelInfo &AChannel)
{
    if (!IsValueFieldName(AFieldName))
        return TGridCellKind::None;
    const TDataType t = AChannel.GetDataType();
    if (AFieldName.contains(QLatin1String("text"))) {
        if (t == dtRqAnlg || t == dtRqAlrm || IsMultiAlarmType(t))
            return TGridCellKind::LeftText;
        return TGridCellKind::None;
    }
    if (AFieldName.contains(QLatin1String("stts_mul_alrm"))) {
        switch (t) {
        case dtMulAlrm: return TGridCellKind::MulOutputs;
        case dtTarnAlrm: return TGridCellKind::TarnOutputs;
        case dtWifiSensAlrm: return TGridCellKind::WifiFlags;
        default: return TGridCellKind::None;
        }
    }
    switch (t) {
    case dtRqAlrm:
    case dtMulAlrm: return TGridCellKind::Lamps16;
    case dtTarnAlrm:
    case dtWifiSensAlrm: return TGridCellKind::Lamps8;
    case dtSensAlrm: return TGridCellKind::SensLamps;
    case dtRqAnlg:
    case dtSensAnlg:
    case dtLoggerAnlg:
    case dtMulAnlg:
    case dtTarnAnlg:
    case dtWifiSensAnlg: return TGridCellKind::RightValue;
    default: return isBinType(t) ? TGridCellKind::StateText : TGridCellKind::None;
    }
}

TQuorColsPreparer::TQuorColsPreparer(const QStringList &AFields, const TQuorChannelInfoList *AChannels,
                                     const QFontMetrics &AMetrics, const QString &ADateTimeSample)
    : m_fields(AFields), m_channels(AChannels), m_metrics(AMetrics), m_dateTimeSample(ADateTimeSample)
{
    // All positions are indexed up front, since a column looks up its "flgs" and "note" fields by
    // name and these may come later in the list.
    for (int i = 0; i < m_fields.size(); ++i)
        m_fieldIndex.insert(m_fields[i], i);
}

void TQuorColsPreparer::PrepareNextColumn()
{
    // The exception is held back until the counter has moved on; otherwise the next call would
    // fail on the same field again.
    std::exception_ptr failure;
    try {
        PrepareField(Count);
    } catch (...) {
        failure = std::current_exception();
    }
    // Progress and the advance happen also after a failed field, so the build goes on with the
    // next one. The default rounding mode rounds halves to even.
    const int percent = FieldCount() > 0 ? int(std::nearbyint(double(Count) / FieldCount() * 100.0)) : 100;
    // Count is still the index of the field just handled. With 8 fields the second one reports 12
    // (from 12.5) and the last one 88 (from 87.5), so a build with fields ends below 100.
    if (OnProgress)
        OnProgress(percent);
    ++Count;
    if (failure)
        std::rethrow_exception(failure);
}

void TQuorColsPreparer::PrepareField(int AIndex)
{
    if (AIndex < 0 || AIndex >= FieldCount())
        return;
    const QString name = m_fields[AIndex];
    // The first two positions are not looked up as channels; there only "date_time" yields a
    // column.
    if (AIndex < 2) {
        if (name == QLatin1String("date_time"))
            AddDateTimeColumn(AIndex);
        return;
    }

    const TQuorChannelInfo *ch = FindChannel(name);
    const bool join = TQuorChannelInfo::IsJoinFieldName(name);
    // Join fields follow their own selection flag. Returning here leaves LastChanId and LastJoin
    // alone, so an unselected channel lying between two fields of another one does not split that
    // channel's columns.
    if (join ? !ch->JoinSelected : !ch->Selected)
        return;

    // 1. A device title over the columns of consecutive fields of one device.
    UpdateDeviceTitle(*ch);

    // The same channel with the other join flag counts as new. The first field gets a column
    // whatever its name, while later "flgs", "stts_counted" and "note" fields get none.
    if (ch->GetDbIdChannel() != LastChanId || join != LastJoin) {
        // 2. The first column of a new channel.
        AddFirstChannelColumn(AIndex, *ch, join);
    } else if (!name.contains(QLatin1String("flgs")) && !name.contains(QLatin1String("stts_counted"))
               && !name.contains(QLatin1String("note"))) {
        // 3. A further column of the same channel: a channel title over its columns.
        AddFurtherChannelColumn(AIndex, *ch, join);
    }
    // 4.
    LastChanId = ch->GetDbIdChannel();
    LastJoin = join;
}

void TQuorColsPreparer::AddDateTimeColumn(int AIndex)
{
    TQuorGridColumn c;
    c.Field = AIndex;
    c.FieldName = m_fields[AIndex];
    c.Title = rs(rsid::ColDateTime);
    c.Width = TextWidth(m_dateTimeSample) + 10;
    c.Kind = TGridCellKind::DateTime;
    m_layout.Columns.push_back(c);
}

const TQuorChannelInfo *TQuorColsPreparer::FindChannel(const QString &AName) const
{
    try {
        if (!m_channels)
            throw EQuorAppView(QStringLiteral("channel list not assigned"));
        return m_channels->GetByDSFieldName(AName);
    } catch (const EQuorBase &e) {
        throw EQuorAppView(QStringLiteral("[TfrQuorDataGrid.HandleSelectData]") + e.message());
    }
}

void TQuorColsPreparer::UpdateDeviceTitle(const TQuorChannelInfo &AChannel)
{
    // Only the previous serial number is compared, so a device that returns after another one gets
    // a second title. The span starts at 0 because AddChannelColumn() counts the columns; it also
    // needs a valid DeviceTitle, hence this call comes before it.
    if (DeviceTitle < 0 || AChannel.GetSerialNumber() != LastSerial) {
        m_layout.DeviceTitles.push_back({AChannel.GetDeviceText(), int(m_layout.Columns.size()), 0});
        DeviceTitle = int(m_layout.DeviceTitles.size()) - 1;
        LastSerial = AChannel.GetSerialNumber();
    }
}

// Appends the column and returns its index, which stays usable when a later push_back moves the
// columns in memory.
int TQuorColsPreparer::AddChannelColumn(int AIndex, const TQuorChannelInfo &AChannel, bool AJoin, const QString &ATitle,
                                        int AWidth)
{
    const QString &name = m_fields[AIndex];
    TQuorGridColumn c;
    c.Field = AIndex;
    c.FieldName = name;
    c.Title = ATitle;
    c.Width = AWidth;
    c.Channel = &AChannel;
    c.Join = AJoin;
    c.Kind = GridCellKindOf(name, AChannel);
    c.Drawn = IsValueFieldName(name);
    // The positions of the companion fields, for the same channel and join flag, travel with the
    // column, so they can be read in a row even when those fields have no column themselves.
    c.FlgsField = FieldIndex(AChannel.GetDSFieldName(AJoin, QStringLiteral("flgs")));
    c.NoteField = FieldIndex(AChannel.GetDSFieldName(AJoin, QStringLiteral("note")));
    c.DeviceTitle = DeviceTitle;
    m_layout.Columns.push_back(c);
    // Spans count the columns really shown under a title.
    ++m_layout.DeviceTitles[std::size_t(DeviceTitle)].Span;
    return int(m_layout.Columns.size()) - 1;
}

void TQuorColsPreparer::AddFirstChannelColumn(int AIndex, const TQuorChannelInfo &AChannel, bool AJoin)
{
    // Closes the previous channel's title. A new one opens only with a second column, so a channel
    // with a single column carries its name in the column title.
    ChannelTitle = -1;
    // A member of a join shows its caption in its own columns; join columns and channels outside a
    // join show the channel text.
    const QString title = !AJoin && (AChannel.IsJoinMaster() || AChannel.IsJoinSlave()) ? AChannel.GetChannelCaption()
                                                                                        : AChannel.GetChannelText();
    ChannelColumn = AddChannelColumn(AIndex, AChannel, AJoin, title, FirstColumnWidth(title, AChannel));
}

int TQuorColsPreparer::FirstColumnWidth(const QString &ATitle, const TQuorChannelInfo &AChannel) const
{
    const TDataType type = AChannel.GetDataType();
    int width = TextWidth(ATitle) + 20;
    int sample = 0;
    // Nine digits, a point and the channel's decimals: with 2 decimals the sample is 888888888.88.
    // If the title measures 100 and the sample 90, the column gets 120, the larger of 120 and 110.
    if (isAnalogColumnType(type))
        sample = TextWidth(QString(9, QLatin1Char('8')) + QLatin1Char('.') +
                           QString(AChannel.GetDecimalPlaces(), QLatin1Char('8')));
    else if (type == dtSensAnlg)
        sample = TextWidth(QString(4, QLatin1Char('8')) + QLatin1Char('.') +
                           QString(AChannel.GetDecimalPlaces(), QLatin1Char('8')));
    else if (isBinType(type))
        sample = std::max(TextWidth(AChannel.GetBinDesc0()), TextWidth(AChannel.GetBinDesc1()));
    else if (type == dtRqAlrm)
        sample = TextWidth(QStringLiteral("OFF-KEYB8888"));
    if (sample > 0)
        width = std::max(width, sample + 20);
    // These kinds take a fixed width, which overrides both the title's and the sample's.
    if (type == dtSensAlrm)
        width = 144;
    else if (IsMultiAlarmType(type))
        width = 198;
    return width;
}

void TQuorColsPreparer::OpenChannelTitle(const TQuorChannelInfo &AChannel)
{
    // Only the second column of a channel opens the title; for later ones it is already open.
    if (ChannelTitle >= 0)
        return;
    const TDataType type = AChannel.GetDataType();
    // The reference stays valid because only ChannelTitles grows below, not Columns.
    TQuorGridColumn &first = m_layout.Columns[std::size_t(ChannelColumn)];
    // Takes the first column's text before that is overwritten with a general one. The span of 1
    // counts this first column.
    m_layout.ChannelTitles.push_back({first.Title, ChannelColumn, 1});
    ChannelTitle = int(m_layout.ChannelTitles.size()) - 1;
    first.ChannelTitle = ChannelTitle;
    if ((type == dtMulAnlg || type == dtTarnAnlg) && AChannel.IsAverageValue()) {
        first.Title = rs(rsid::ColAvg);
        first.Width = TextWidth(sixteenO()) + 20;
    } else if (IsMultiAlarmType(type)) {
        first.Title = rs(rsid::ColStates);
        first.Width = 198;
    } else {
        first.Title = rs(rsid::ColValue);
        first.Width = TextWidth(sixteenO()) + 20;
    }
}

// For a dtMulAnlg channel with average values and the fields "anlg", "analog_min" and
// "analog_max", the second field moves the channel's name up into a title and renames the first
// column to ColAvg. ColMin and ColMax then stand beside it, and the span ends at 3.
void TQuorColsPreparer::AddFurtherChannelColumn(int AIndex, const TQuorChannelInfo &AChannel, bool AJoin)
{
    OpenChannelTitle(AChannel);
    const QString &name = m_fields[AIndex];
    const TDataType type = AChannel.GetDataType();
    // Title and width for a field that matches none of the cases below.
    QString title = QStringLiteral("?");
    int width = 50;
    const bool isText = name.contains(QLatin1String("text"));
    if (isText && type == dtRqAnlg) {
        title = rs(rsid::ColProfile);
        width = TextWidth(sixteenO()) + 20;
    } else if (name.contains(QLatin1String("states")) && IsAlarmType(type)) {
        title = rs(rsid::ColAlarms);
        width = 144;
    } else if (isText && IsMultiAlarmType(type)) {
        title = rs(rsid::ColDetails);
        width = 350;
    } else if ((type == dtMulAnlg || type == dtTarnAnlg) && name.contains(QLatin1String("analog_min"))) {
        title = rs(rsid::ColMin);
        width = TextWidth(sixteenO()) + 20;
    } else if ((type == dtMulAnlg || type == dtTarnAnlg) && name.contains(QLatin1String("analog_max"))) {
        title = rs(rsid::ColMax);
        width = TextWidth(sixteenO()) + 20;
    }
    const int col = AddChannelColumn(AIndex, AChannel, AJoin, title, width);
    m_layout.Columns[std::size_t(col)].ChannelTitle = ChannelTitle;
    ++m_layout.ChannelTitles[std::size_t(ChannelTitle)].Span;
}

// ---- pacing -------------------------------------------------------------------------------

TQuorGridColumnBuilder::TQuorGridColumnBuilder(std::unique_ptr<TQuorColsPreparer> APreparer, QObject *AParent)
    : QObject(AParent), m_preparer(std::move(APreparer)), m_timer(new QTimer(this))
{
    // One step per event-loop turn: paint events and input are served between fields.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &TQuorGridColumnBuilder::Tick);
}

TQuorGridColumnBuilder::~TQuorGridColumnBuilder() = default;

void TQuorGridColumnBuilder::Start()
{
    m_running = true;
    // Reads the builder's OnProgress at each call, so the callback can also be set or replaced
    // after Start(). Capturing this is sound because the builder owns the preparer.
    m_preparer->OnProgress = [this](int APercent) {
        if (OnProgress)
            OnProgress(APercent);
    };
    m_timer->start();
}

// Only sets the flag; the timer stops, and OnEnd receives the flag, in the Tick() that finds no
// step left.
void TQuorGridColumnBuilder::Cancel()
{
    m_preparer->Cancelled = true;
}

void TQuorGridColumnBuilder::Tick()
{
    if (!m_running)
        return;
    // Also covers a build with no step to begin with, which goes straight to its end.
    if (m_preparer->HasNextStep()) {
        // A field whose channel cannot be found is reported and skipped; the build goes on.
        SlotGuard::run([this] { m_preparer->PrepareNextColumn(); });
        // Runs after a failed field too, under a guard of its own.
        if (OnStep)
            SlotGuard::run([this] { OnStep(); });
        // Checked again so that the build ends in the same tick as its last field.
        if (m_preparer->HasNextStep())
            return;
    }
    // Timer and flag are cleared before OnEnd, so a handler that runs an event loop gets no
    // further tick.
    m_timer->stop();
    m_running = false;
    const bool cancelled = m_preparer->Cancelled;
    if (OnEnd)
        SlotGuard::run([&] { OnEnd(cancelled); });
}
