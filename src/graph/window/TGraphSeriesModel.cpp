/*
 * Keeps a chart's series and a parallel list of records in step, so that one index reaches both. A
 * channel with alarms is followed directly by its two alarm series, which other methods look for
 * at index + 1 and + 2. On/off channels lie in stacked bands with custom axes, and
 * ArrangeCustomAxes divides the plot height between the visible bands and the value axes. Samples
 * come in through the history methods or AddNewPoint, where the previous PointState helps decide
 * whether a line goes on or breaks. InitDisplay places the time axis, and live points then push it
 * along.
 */
#include "graph/window/TGraphSeriesModel.h"

#include "model/VireoLog.h"
#include "platform/ResourceStrings.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {
// Bands take at most this share of the plot height, so the value axes keep the rest.
constexpr double MaxBandArea = 60.0;
// Distance from one band to the next in percent of the plot height. CreateSeries and
// AddAlarmSeries place new bands with the same step of 5.
constexpr double BandPitch = 5.0;

// Up to 12 bands keep the full pitch (60 / 12 = 5). More bands are squeezed into the same 60
// percent, so 20 bands get a pitch of 3.
double bandPitch(int bands)
{
    if (bands <= 0)
        return BandPitch;
    return std::min(BandPitch, MaxBandArea / bands);
}
} // namespace

TGraphSeriesModel::TGraphSeriesModel(TChartModel &chart, TVireoLog *log) : m_chart(chart), m_log(log) {}

void TGraphSeriesModel::Log(const QString &msg)
{
    if (m_log)
        m_log->WriteLogIf(GraphLogSeries, msg);
}

void TGraphSeriesModel::RemoveAllSeries()
{
    // The chart's series go first because their tags are bare pointers to the records in m_infos.
    // The saved sets hold series indices, which mean nothing once the series are gone.
    m_chart.RemoveAllSeries();
    m_chart.RemoveCustomAxes();
    m_infos.clear();
    SavedVisibleSeries.clear();
    SavedRightAxisSeries.clear();
}

AxisLook TGraphSeriesModel::BandLook(double startPos, double endPos, const QString &item0,
                                     const QString &item1) const
{
    AxisLook a;
    a.IsStateBand = true;
    a.Automatic = a.AutomaticMinimum = a.AutomaticMaximum = false;
    // The states are drawn at 0 and 1; the extra tenth on both sides keeps the lines off the
    // band's edges.
    a.Minimum = -0.1;
    a.Maximum = 1.1;
    a.LabelsVisible = false;
    a.Ticks.Visible = false;
    a.MinorTicks.Visible = false;
    a.Grid.Visible = false;
    a.MinimumOffset = a.MaximumOffset = 0;
    // Far down the stack the positions turn negative: a StackCount of 20 gives -5 and -2. Both
    // become 0, and the band has no height until ArrangeCustomAxes places it.
    a.StartPosition = std::max(0.0, startPos);
    a.EndPosition = std::max(a.StartPosition, endPos);
    AxisItemLook i0, i1;
    i0.Value = 0;
    i0.Text = item0;
    i1.Value = 1;
    i1.Text = item1;
    a.Items = {i0, i1};
    return a;
}

// Appends a series and its record under the same index and returns that index. The caller carries
// both counters from call to call: StackCount decides how far down the next band lies, so the
// first on/off channel gets 95 to 98 and the second 90 to 93.
int TGraphSeriesModel::CreateSeries(const QString &DeviceText, const QString &ChannelText,
                                    int &StackCount, int &PlainCount, bool IsBinary,
                                    bool HasAlarmSeries, std::uint8_t Decimals,
                                    const QString &StateText0, const QString &StateText1)
{
    TChartSeries &s = m_chart.AddSeries();
    const int index = m_chart.SeriesCount() - 1;
    auto info = std::make_unique<TSeriesInfo>();
    // Alarm series repeat their channel's number, so this counts channels, not series. After a
    // first channel with alarms (indices 0 to 2, curve number 0) the channel at index 3 gets curve
    // number 1.
    info->CurveNumber = m_chart.SeriesCount() < 2 ? m_chart.SeriesCount() - 1
                                                  : m_infos.back()->CurveNumber + 1;
    info->SeriesIndex = index;
    info->Text1 = DeviceText;
    info->Text2 = ChannelText;
    info->IsBinary = IsBinary;
    info->HasAlarmSeries = HasAlarmSeries;
    info->Decimals = Decimals;
    s.Look.Title = DeviceText + QLatin1Char(' ') + ChannelText;
    s.Look.Color = SeriesColor(info->CurveNumber);
    s.Look.StubLength = HistoryStub;
    // The record belongs to m_infos. Moving the unique_ptr there does not move the record, so the
    // tag stays valid.
    s.Tag = info.get();
    if (IsBinary) {
        s.Look.Stairs = true;
        const int k = info->CurveNumber + 1;
        // The state texts start with the curve number counted from 1, as in "[3] ", to tell the
        // bands apart. LegendText strips this mark again.
        const QString t0 = QString::asprintf("[%d] ", k) + StateText0;
        const QString t1 = QString::asprintf("[%d] ", k) + StateText1;
        s.Look.VertAxis = m_chart.AddCustomAxis(BandLook(95 - 5.0 * StackCount, 98 - 5.0 * StackCount, t0, t1));
        ++StackCount;
    } else {
        ++PlainCount;
    }
    m_infos.push_back(std::move(info));
    return index;
}

int TGraphSeriesModel::AddSeries(int ChannelIndex, const QString &DeviceText, const QString &ChannelText,
                                 int &StackCount, int &PlainCount, bool IsBinary, bool HasAlarmSeries,
                                 std::uint8_t Decimals, const QString &StateText0,
                                 const QString &StateText1)
{
    const int i = CreateSeries(DeviceText, ChannelText, StackCount, PlainCount, IsBinary,
                               HasAlarmSeries, Decimals, StateText0, StateText1);
    m_infos.back()->ChannelIndex = ChannelIndex;
    return i;
}

// Has to follow directly on the AddSeries call of the channel, since the texts, colour and curve
// number come from the last series. Both alarm lines share one band, so StackCount rises by one
// for the pair.
void TGraphSeriesModel::AddAlarmSeries(int &StackCount)
{
    if (m_infos.empty())
        return;
    const TSeriesInfo channel = *m_infos.back();
    const TColor color = m_chart.Series(m_chart.SeriesCount() - 1).Look.Color;
    const int k = channel.CurveNumber + 1;
    QString a1 = rs(rsid::GrAlarm1Item), a2 = rs(rsid::GrAlarm2Item);
    a1.replace(QLatin1String("%d"), QString::number(k));
    a2.replace(QLatin1String("%d"), QString::number(k));
    const int band = m_chart.AddCustomAxis(BandLook(97 - 5.0 * StackCount, 100 - 5.0 * StackCount, a1, a2));
    for (int n = 1; n <= 2; ++n) {
        TChartSeries &s = m_chart.AddSeries();
        QString title = rs(rsid::GrAlarmSeriesTitle);
        // One placeholder is replaced at a time: the first takes the device text, the next the
        // channel text.
        title.replace(title.indexOf(QLatin1String("%s")), 2, channel.Text1);
        title.replace(title.indexOf(QLatin1String("%s")), 2, channel.Text2);
        title.replace(QLatin1String("%d"), QString::number(n));
        s.Look.Title = title;
        // Alarm lines start hidden; SetSeriesVisibility shows them on request.
        s.Look.Active = false;
        s.Look.ValueFormat = QStringLiteral("#");
        s.Look.VertAxis = band;
        s.Look.Color = color;
        s.Look.ShowInLegend = false;
        s.Look.Stairs = true;
        s.Look.StubLength = HistoryStub;
        auto info = std::make_unique<TSeriesInfo>();
        info->CurveNumber = channel.CurveNumber;
        info->SeriesIndex = m_chart.SeriesCount() - 1;
        info->Text1 = channel.Text1;
        info->Text2 = channel.Text2;
        info->IsBinary = true;
        info->IsAlarm = true;
        s.Tag = info.get();
        m_infos.push_back(std::move(info));
    }
    ++StackCount;
}

// Where the value axes end below the given number of bands: 4 bands leave 98 - 4 * 5 = 78, and 20
// bands leave 98 - 20 * 3 = 38.
double TGraphSeriesModel::StackedValueAxisEnd(int bands)
{
    return 98 - bandPitch(bands) * std::max(0, bands);
}

// Places the bands by what is visible now, so it has to run again after series are shown or
// hidden. Hidden bands keep their old position and take no slot.
void TGraphSeriesModel::ArrangeCustomAxes()
{
    // Count the bands in use (the two alarm series of a channel share one) and whether any
    // value series is visible.
    int bands = 0, plain = 0, last = -1;
    for (int i = 0; i < Count(); ++i) {
        const SeriesLook &l = m_chart.Series(i).Look;
        if (!l.Active)
            continue;
        if (m_chart.IsCustomAxis(l.VertAxis)) {
            if (l.VertAxis != last)
                ++bands;
            last = l.VertAxis;
        } else {
            ++plain;
        }
    }
    // With no value series in view the bands may use the whole height.
    const bool spread = plain == 0 && bands >= 1;
    // Spread: equal shares with 2 % margins; thin shares keep a quarter as margins.
    const double share = spread ? (bands <= 25 ? double(100 / bands) : 100.0 / bands) : 0;
    // Three bands get a share of 33 and a margin of 2, so they lie at 2 to 31, 35 to 64 and 68 to
    // 97. Above 25 bands the share keeps its fraction, because whole numbers would waste too much
    // height: 51 bands would get 1 each. Forty bands get 2.5 with a margin of 0.625.
    const double margin = spread ? std::min(2.0, share / 4) : 0;
    const double pitch = bandPitch(bands);
    int f = 0;
    last = -1;
    for (int i = 0; i < Count(); ++i) {
        const SeriesLook &l = m_chart.Series(i).Look;
        // The second alarm line uses the axis just placed and must not take another slot. This
        // works because the two alarm series are neighbours.
        if (!l.Active || !m_chart.IsCustomAxis(l.VertAxis) || l.VertAxis == last)
            continue;
        last = l.VertAxis;
        AxisLook &a = m_chart.Axis(l.VertAxis);
        if (spread) {
            a.EndPosition = share * (f + 1) - margin;
            a.StartPosition = share * f + margin;
        } else {
            // A band fills 60 percent of its pitch and the rest is the gap below it. At a pitch of
            // 5 the first band lies at 95 to 98 and the second at 90 to 93.
            a.EndPosition = 98 - pitch * f;
            a.StartPosition = a.EndPosition - pitch * 0.6;
        }
        ++f;
    }
    // Spread bands leave the value axes no height. Otherwise the axes end below the last band, at
    // 88 for two bands.
    const double valueEnd = spread ? 0 : 98 - pitch * f;
    m_chart.Axis(axLeft).EndPosition = valueEnd;
    m_chart.Axis(axRight).EndPosition = valueEnd;
    m_chart.Touch();
}

// Shows the first 16 channels that lie in bands and hides the later ones; value series and alarm
// lines are left alone. The bands are not moved here, so ArrangeCustomAxes has to follow.
void TGraphSeriesModel::LimitBinarySeries()
{
    int n = 0;
    for (int i = 0; i < Count(); ++i) {
        if (Info(i).IsAlarm || !IsOnCustomVertAxis(m_chart, i))
            continue;
        m_chart.Series(i).Look.Active = n < 16;
        ++n;
    }
    m_chart.Touch();
}

// Operation 0 shows all channels, 1 just the first, 2 moves value series to the left axis and 7
// hides the channels in bands. 3 and 4 show and hide the first alarm lines, 5 and 6 the second
// ones. The loop reaches a channel before its alarms, so they see its new state.
void TGraphSeriesModel::SetSeriesVisibility(int Operation)
{
    bool firstListItem = true;
    for (int i = 0; i < Count(); ++i) {
        TSeriesInfo &info = Info(i);
        SeriesLook &l = m_chart.Series(i).Look;
        if (!info.IsAlarm) {
            // A channel shown or hidden takes its alarm lines along (each shown only where it
            // was chosen); the choice itself stays as it was.
            switch (Operation) {
            case 0: SetChannelActive(i, true); break;
            case 1: SetChannelActive(i, firstListItem); break;
            case 2:
                if (!IsOnCustomVertAxis(m_chart, i))
                    l.VertAxis = axLeft;
                break;
            case 7:
                if (IsOnCustomVertAxis(m_chart, i))
                    SetChannelActive(i, false);
                break;
            default: break;
            }
            firstListItem = false;
            continue;
        }
        // Alarm series: their channel series stands one (alarm 1) or two (alarm 2) before.
        const bool isAlarm1 = i >= 1 && Info(i - 1).HasAlarmSeries;
        // For a channel at index 4 with alarms, index 5 finds it one step back and index 6 two
        // steps back.
        const bool isAlarm2 = !isAlarm1 && i >= 2 && Info(i - 2).HasAlarmSeries;
        const int channel = isAlarm1 ? i - 1 : i - 2;
        if ((Operation == 3 && isAlarm1) || (Operation == 5 && isAlarm2)) {
            info.AlarmVisible = true;
            // The choice is remembered even while the channel is hidden; the line then appears
            // together with the channel.
            l.Active = channel >= 0 && m_chart.Series(channel).Look.Active;
        } else if ((Operation == 4 && isAlarm1) || (Operation == 6 && isAlarm2)) {
            info.AlarmVisible = false;
            l.Active = false;
        }
    }
    ArrangeCustomAxes();
}

// The limit of Count() - 3 makes sure that both alarm series exist, so callers may use series + 1
// and series + 2 without a check. With three series in the chart only index 0 can pass.
bool TGraphSeriesModel::HasAlarmSeriesAt(int series) const
{
    return series >= 0 && series <= Count() - 3 && Info(series).HasAlarmSeries && !Info(series).IsAlarm;
}

// Takes the present visibility as the user's choice. An alarm line hidden along with its channel
// would count as not chosen, so the channels should be in view when this runs.
void TGraphSeriesModel::AlarmVisibleFromActive()
{
    for (int i = 0; i < Count(); ++i)
        if (Info(i).IsAlarm)
            Info(i).AlarmVisible = m_chart.Series(i).Look.Active;
}

void TGraphSeriesModel::SetChannelActive(int series, bool Active)
{
    m_chart.Series(series).Look.Active = Active;
    if (HasAlarmSeriesAt(series))
        for (int k = 1; k <= 2; ++k)
            m_chart.Series(series + k).Look.Active = Active && Info(series + k).AlarmVisible;
    m_chart.Touch();
}

bool TGraphSeriesModel::ListItemTicked(int series, bool Active)
{
    // In single mode a tick works like a radio button: the chosen channel is shown and the others
    // are hidden, whatever Active says.
    if (m_single) {
        for (int i = 0; i < Count(); ++i)
            if (!Info(i).IsAlarm)
                SetChannelActive(i, i == series);
        return true;
    }
    if (!Active) {
        int visible = 0;
        for (int i = 0; i < Count(); ++i)
            visible += !Info(i).IsAlarm && m_chart.Series(i).Look.Active;
        // Unticking the last visible channel is refused, so the chart never goes empty this way.
        // The false result tells the caller that the tick has to stay.
        if (visible <= 1 && m_chart.Series(series).Look.Active)
            return false;
    }
    SetChannelActive(series, Active);
    return true;
}

void TGraphSeriesModel::SetSeriesMode(bool Single)
{
    // The state is saved only on the change into single mode. A second call with true would
    // otherwise overwrite the saved sets with the single channel left.
    if (Single && !m_single) {
        SavedVisibleSeries.clear();
        SavedRightAxisSeries.clear();
        bool kept = false;
        for (int i = 0; i < Count(); ++i) {
            if (Info(i).IsAlarm)
                continue;
            SeriesLook &l = m_chart.Series(i).Look;
            if (l.Active)
                SavedVisibleSeries.insert(i);
            // The one channel left is read on the left axis. With channels 0 and 2 visible and 2
            // on the right, single mode shows 0 alone; leaving it brings both back, with 2 on the
            // right again.
            if (l.Active && l.VertAxis == axRight) {
                SavedRightAxisSeries.insert(i);
                l.VertAxis = axLeft;
            }
            // The first visible series stays; the list hides every other one with its alarms.
            if (l.Active && !kept)
                kept = true;
            else
                SetChannelActive(i, false);
        }
    }
    const bool leaving = !Single && m_single;
    m_single = Single;
    if (leaving) {
        bool anyVisible = false;
        for (int i = 0; i < Count(); ++i) {
            if (Info(i).IsAlarm)
                continue;
            SeriesLook &l = m_chart.Series(i).Look;
            // Restoring through SetChannelActive brings back the chosen alarm lines too. It writes
            // the same look that l refers to, so l.Active below is already the restored value.
            SetChannelActive(i, SavedVisibleSeries.count(i) > 0);
            anyVisible = anyVisible || l.Active;
            if (SavedRightAxisSeries.count(i))
                l.VertAxis = axRight;
        }
        if (anyVisible)
            m_chart.Axis(axLeft).Visible = true;
        m_chart.Axis(axRight).Visible = true;
    }
    ArrangeCustomAxes();
}

// A negative index turns clipping on for the whole chart, any other index for that series alone.
void TGraphSeriesModel::SetSeriesClipping(int Index)
{
    for (int i = 0; i < Count(); ++i)
        if (Index < 0 || Index == i)
            m_chart.Series(i).Look.ClipToAxes = true;
    m_chart.Touch();
}

// Returns 0 as well when there is no value series or no series at all, so the result is not proof
// that one exists.
int TGraphSeriesModel::FirstPlainSeries() const
{
    for (int i = 0; i < Count(); ++i)
        if (!IsOnCustomVertAxis(m_chart, i))
            return i;
    return 0;
}

QString TGraphSeriesModel::FormatLastValue(double Value, int Decimals)
{
    if (!std::isfinite(Value))
        return QString::number(Value);
    // The user's decimal separator, but no digit grouping: "#0.##" has none.
    QLocale loc;
    loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    auto fmt = [&](int dec) {
        QString s = loc.toString(Value, 'f', dec);
        // Without decimals there is no separator to stop at, and the loop would turn 100 into 1.
        // With two decimals 12.50 becomes 12.5, and 100.00 loses its zeros and then the separator.
        if (dec > 0) {
            const QString sep = loc.decimalPoint();
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(sep))
                s.chop(sep.size());
        }
        // A small negative value such as -0.001 at two decimals is cut down to "-0", which would
        // read oddly.
        if (s == QLatin1String("-0"))
            s = QStringLiteral("0");
        return s;
    };
    // A number of decimals outside 0 to 30 falls back to three.
    if (Decimals < 0 || Decimals > 30)
        return fmt(3);
    return fmt(Decimals);
}

QString TGraphSeriesModel::LegendText(int series) const
{
    const TChartSeries &s = m_chart.Series(series);
    const TSeriesInfo &info = Info(series);
    QString value;
    if (s.Data.IsEmpty())
        value = QStringLiteral("0");
    else if (info.IsAlarm)
        value = FormatLastValue(s.Data.Last().Y, 3);
    else
        value = FormatLastValue(s.Data.Last().Y, info.Decimals);
    QString text;
    if (info.IsAlarm) {
        text = value.trimmed() == QLatin1String("0") ? rs(rsid::GrLegendOff) : rs(rsid::GrLegendOn);
    } else if (IsOnCustomVertAxis(m_chart, series)) {
        const AxisLook &band = m_chart.Axis(s.Look.VertAxis);
        // Any value that is not shown as 0 counts as the on state. The decision uses the formatted
        // text, so 0.001 at two decimals is still off.
        const int item = value.trimmed() != QLatin1String("0") ? 1 : 0;
        if (item < int(band.Items.size())) {
            static const QRegularExpression index(QStringLiteral("^\\[\\d*\\]\\s*"));
            text = band.Items[std::size_t(item)].Text;
            text.remove(index);
        }
    } else {
        text = value + QLatin1Char(' ') + s.Look.Identifier;
    }
    const bool live = DisplayMode == gdmLoggerLive || DisplayMode == gdmLoggerView
        || DisplayMode == gdmOnline || DisplayMode == gdmOnlineView;
    if (live)
        return s.Look.Title.trimmed() + QStringLiteral(" = ") + text;
    return s.Look.Title.trimmed();
}

// The step comes from the series' previous PointState, so points have to arrive in time order for
// each series.
void TGraphSeriesModel::AddHistoryPoint(int series, double X, double Y, bool Valid, bool Interrupted)
{
    TSeriesInfo &info = Info(series);
    ApplyHistoryStep(info, m_chart.Series(series).Data, HistoryStep(info.PointState, Valid, Interrupted), X, Y);
}

// Here series is the index of the alarm line itself and k is 1 or 2. The height k - 1 puts the
// first alarm on the band's lower level and the second on the upper one.
void TGraphSeriesModel::AddHistoryAlarmPoint(int series, int k, double X, bool AlarmFlag, bool Interrupted)
{
    TSeriesInfo &info = Info(series);
    ApplyHistoryStep(info, m_chart.Series(series).Data, HistoryAlarmStep(info.PointState, AlarmFlag, Interrupted), X,
                     k - 1);
}

// Looks up the records and data once, so feeding many points needs no index search. The pointers
// refer to the model's own records, so a feed must not be used after RemoveAllSeries.
TGraphSeriesModel::THistoryFeed::THistoryFeed(TGraphSeriesModel &AModel, int ASeries)
    : m_alarms(AModel.HasAlarmSeriesAt(ASeries))
{
    for (int k = 0; k < (m_alarms ? 3 : 1); ++k) {
        m_info[k] = &AModel.Info(ASeries + k);
        m_data[k] = &AModel.Chart().Series(ASeries + k).Data;
    }
}

bool TGraphSeriesModel::SetDisplayWidth(double widthDays)
{
    // The negated comparison also catches NaN. A refused width leaves the old one in force, and an
    // accepted one does not move the time axis until InitDisplay runs.
    if (!(widthDays > 0) || !std::isfinite(widthDays)) {
        Log(QStringLiteral("Display width refused: %1").arg(widthDays));
        return false;
    }
    DisplayWidth = widthDays;
    return true;
}

// Online mode ends the display at the given time plus the shift in minutes; other modes use the
// DisplayEnd already set. A tenth of the width is added as free space ahead: one hour ending at
// 12:00 gives an axis from 11:00 to 12:06.
void TGraphSeriesModel::InitDisplay(TDateTime nowUtc)
{
    if (DisplayMode == gdmOnline)
        DisplayEnd = nowUtc + TimeShift / 1440.0;
    else if (DisplayMode == gdmLoggerView || DisplayMode == gdmReserved || DisplayMode == gdmOnlineView)
        Log(QStringLiteral("Display initialization error: Invalid mode or proc call"));
    AxisLook &b = m_chart.Axis(axBottom);
    b.Automatic = b.AutomaticMinimum = b.AutomaticMaximum = false;
    b.Minimum = DisplayEnd - DisplayWidth;
    b.Maximum = DisplayEnd + 0.1 * DisplayWidth;
    // The stub of a live start is a hundredth of the window.
    const bool live = DisplayMode == gdmLoggerLive || DisplayMode == gdmOnline;
    // Live, a one-hour window gives a stub of 36 seconds, so it stays in proportion to the window;
    // otherwise it is three seconds.
    for (int i = 0; i < Count(); ++i)
        m_chart.Series(i).Look.StubLength = live ? DisplayWidth / 100 : 3 * dt::OneSecond;
    m_chart.Touch();
}

// Moves both ends by 15 percent of the width per step, so the scale stays the same; at one hour a
// step is 9 minutes. OnShifted runs last and sees the new limits.
void TGraphSeriesModel::ShiftDisplay(int Steps)
{
    if (Steps <= 0)
        return;
    AxisLook &b = m_chart.Axis(axBottom);
    const double d = 0.15 * DisplayWidth * Steps;
    b.Minimum += d;
    b.Maximum += d;
    b.Automatic = false;
    m_chart.Touch();
    if (OnShifted)
        OnShifted();
}

QString TGraphSeriesModel::DisplayStatusText(bool Floating) const
{
    if (!Floating)
        return rs(rsid::GrFullDisplay);
    // Whole minutes of the width taken to the millisecond, as a time of day is.
    const long long totalMinutes = std::llround(DisplayWidth * dt::MSecsPerDay) / 60000;
    // Hours are not folded into days: a width of two days shows 48h. Rounding to milliseconds
    // first keeps a width stored a hair under 5 minutes from showing as 4.
    const long long hours = totalMinutes / 60;
    const long long minutes = totalMinutes % 60;
    return QString::asprintf("<%2.2lldh %2.2lldm>   ", hours, minutes) + rs(rsid::GrFloatingDisplay);
}

// Adds one live sample to a channel and its alarm lines, then scrolls the window if needed and
// returns the number of steps. SeriesIndex is moved on by two past the alarm lines, so a caller
// that adds one reaches the next channel. A refused index is logged, but its time can still scroll
// the window.
int TGraphSeriesModel::AddNewPoint(int &SeriesIndex, bool Interrupted, bool Alarm1, bool Alarm2,
                                   bool Valid, double X, double Y)
{
    if (SeriesIndex < 0 || SeriesIndex >= Count()) {
        Log(QStringLiteral("Error: Input index out of range (AddNewPoint core)"));
    } else if (Info(SeriesIndex).IsAlarm) {
        Log(QStringLiteral("Error: Alarm series input (AddNewPoint core)"));
    } else {
        TSeriesInfo &info = Info(SeriesIndex);
        TSeriesData &data = m_chart.Series(SeriesIndex).Data;
        int state;
        if (Interrupted || !Valid)
            state = ptInvalid;
        else
            state = info.PointState != ptInvalid ? ptContinue : ptStart;
        // A break is marked at the last known height, or at 0 in an empty series, so the Y of an
        // invalid sample is not used.
        const double nullY = state == ptInvalid ? (data.IsEmpty() ? 0 : data.Last().Y) : Y;
        // The start's stub is drawn by the chart, so a continuation has nothing to remove.
        if (state == ptInvalid)
            data.Add(X, nullY, TPointKind::MoveTo);
        else if (state == ptStart)
            data.Add(X, nullY, TPointKind::Start);
        else
            data.Add(X, Y, TPointKind::Line);
        info.PrevPointState = info.PointState;
        info.PointState = state;
        if (info.HasAlarmSeries && SeriesIndex + 2 < Count()) {
            for (int k = 1; k <= 2; ++k) {
                TSeriesInfo &ai = Info(SeriesIndex + k);
                TSeriesData &ad = m_chart.Series(SeriesIndex + k).Data;
                const bool flag = k == 1 ? Alarm1 : Alarm2;
                const int prev = ai.PointState;
                // An alarm that is off counts as a break even while its channel goes on. When the
                // flag rises on a running channel, that sample only moves to the alarm's level,
                // and the next one with the flag draws the line.
                const int astate = (Interrupted || !Valid) ? ptInvalid : (flag ? state : ptInvalid);
                if (astate == ptContinue && prev == ptContinue && flag)
                    ad.Add(X, k - 1, TPointKind::Line);
                else
                    ad.Add(X, k - 1, TPointKind::MoveTo);
                ai.PrevPointState = prev;
                ai.PointState = astate;
            }
            SeriesIndex += 2;
        }
        m_chart.Touch();
    }
    int steps = 0;
    if ((DisplayMode == gdmLoggerLive || DisplayMode == gdmOnline) && DisplayWidth > 0 && std::isfinite(X)) {
        // The number of 15 % steps that bring X inside, computed at once: a point far ahead
        // (a wrong device clock) moves the window in one go.
        const AxisLook &b = m_chart.Axis(axBottom);
        const double step = 0.15 * DisplayWidth;
        // The limit is the axis end less the free tenth. With a one-hour window ending at 12:06, a
        // point at 12:20 is 20 minutes over, which takes three steps of 9 minutes.
        const double over = X - (b.Maximum - 0.1 * DisplayWidth);
        if (over > 0) {
            // The cap keeps the conversion within the range of int, with room for the extra step
            // below, which makes up for rounding that leaves X just outside.
            steps = int(std::min(std::ceil(over / step), 2.0e9));
            if (X > b.Maximum + step * steps - 0.1 * DisplayWidth)
                ++steps;
            ShiftDisplay(steps);
        }
    }
    return steps;
}
