/*
 * Builds one chart series, plus two alarm series where the type has them, for each online channel
 * that can be charted, and then keeps feeding them. Prepare fills the window with the history and
 * records which series belong to which channel id. Each RefreshChart asks OnGetData for new
 * points, appends them through that record, trims points left of the visible range when the
 * interval has passed, and repaints once. Chart links these steps: ShowChart and Prepare set it,
 * and it is null again once the modal window has closed.
 */
#include "graph/window/uQuorOnLineGraph.h"

#include "graph/chart/ChartView.h"
#include "model/QuorUtils.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"
#include "model/VireoLog.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include <memory>

TQuorOnlineGraph::TQuorOnlineGraph()
{
    NowUTC = [] { return TUtilsConvert::NowUTC(); };
}

// The time shift is in minutes and TDateTime counts days, hence the 1440: a shift of 120 adds
// 0.0833 day, two hours. Without a window the shift is 0.
TDateTime TQuorOnlineGraph::DisplayNow() const
{
    const int shift = Chart ? Chart->SeriesModel().TimeShift : 0;
    return NowUTC() + shift / 1440.0;
}

// Prepare and AppendFlatDataLists must filter by this same test, or the n-th entry of a channel
// would no longer meet its n-th series. The entry must have a ChannelInfo.
bool TQuorOnlineGraph::Charted(const TFlatData &fd)
{
    const TQuorChannelInfo *ch = fd.ChannelInfo;
    const TDataType t = ch->GetDataType();
    return t != dtSensAlrm && t != dtLoggerAnlg && t != dtLoggerBin && ch->IsOnline();
}

void TQuorOnlineGraph::Prepare(TfGraphForm &Form, const TFlatDataLists &Lists, int HistLenInSec, int TimeShift)
{
    Chart = &Form;
    Form.SetDisplayMode(gdmOnline);
    TGraphSeriesModel &sm = Form.SeriesModel();
    sm.RemoveAllSeries();
    // Cleared together with the series, because the indices stored here would otherwise point at
    // series that are gone.
    m_seriesOfChannel.clear();
    int StackCount = 0, PlainCount = 0;
    for (int i = 0; i < Lists.Count(); ++i) {
        const TFlatData &fd = *Lists.GetItem(i);
        if (!Charted(fd))
            continue;
        const TQuorChannelInfo *ch = fd.ChannelInfo;
        const TGraphSeriesKind kind = GraphSeriesKindOf(ch->GetDataType(), true);
        // The legend shows the live value with the channel's decimals (20.7, not 21).
        const int s = sm.CreateSeries(ch->GetDeviceText(), ch->GetChannelText(), StackCount, PlainCount,
                                      kind.IsBinary, kind.HasAlarmSeries,
                                      std::uint8_t(ch->GetDecimalPlaces()), ch->GetBinDesc0(),
                                      ch->GetBinDesc1());
        // A channel listed twice gets two series, kept in build order, for example {0, 3} for one
        // channel id.
        m_seriesOfChannel[ch->GetDbIdChannel()].push_back(s);
        // The alarm series must follow their channel series directly: the fill below addresses
        // them as s + 1 and s + 2.
        if (kind.HasAlarmSeries)
            sm.AddAlarmSeries(StackCount);
        // The initial fill takes the values as they are (not rounded) and no notes.
        for (const TFlatItem &item : fd.Items) {
            const TGraphSample g = GraphSampleOf(item, fd);
            sm.AddHistoryPoint(s, g.X, g.Value, g.Valid, g.Interrupted);
            if (kind.HasAlarmSeries) {
                sm.AddHistoryAlarmPoint(s + 1, 1, g.X, g.Alarm1, g.Interrupted);
                sm.AddHistoryAlarmPoint(s + 2, 2, g.X, g.Alarm2, g.Interrupted);
            }
        }
    }
    TChartModel &c = Form.Chart();
    // Set after the loop, when the number of stacked bands is final; both value axes end at the
    // same height.
    c.Axis(axLeft).EndPosition = TGraphSeriesModel::StackedValueAxisEnd(StackCount);
    c.Axis(axRight).EndPosition = TGraphSeriesModel::StackedValueAxisEnd(StackCount);
    sm.SetSeriesClipping(-1);
    Form.SetCaption(rs(rsid::GrDatabaseOnlineView));
    Form.CurrentSeries = sm.FirstPlainSeries();
    c.Zoom.Animated = false;
    c.Axis(axBottom).LabelsFormat = QStringLiteral("hh:mm:ss dd.MM.yyyy");
    c.Axis(axBottom).LabelsMultiLine = true;
    c.Title.Text = QStringList{rs(rsid::GrDatabaseOnlineView)};
    Form.chMainChartUndoZoom();
    Form.ArrangeToolbar();
    // Exact days: a day of history is 24 h, not 23 h 59 min.
    const double width = HistLenInSec / 86400.0;
    // The width is in days: 3600 s gives 0.0417. A refused width is only logged, and opening goes
    // on.
    if (!sm.SetDisplayWidth(width) && Form.Log)
        Form.Log->WriteLogIf(GraphLogSeries, QStringLiteral("Display width kept: %1 s refused").arg(HistLenInSec));
    // Must be set before DisplayNow is called, which reads it. LastTrim thus starts in the same
    // shifted time that DeleteOldHistory compares it with.
    sm.TimeShift = TimeShift;
    LastTrim = DisplayNow();
    Form.CurrentSeries = 0;
    sm.InitDisplay(NowUTC());
    c.Legend.ResizeChart = true;
    c.Legend.Alignment = 2;
    c.Legend.Frame.Visible = true;
    c.Legend.Transparent = false;
    c.Legend.Visible = true;
    Form.InitDisplayViews();
    // The kept view brings back the look only: the time window is this opening's history
    // length ending now, never the width and range the view was saved with.
    sm.SetDisplayWidth(width);
    sm.InitDisplay(NowUTC());
    Form.FillSeriesList();
    Form.ShowDisplayStatus(true);
    sm.LimitBinarySeries();
    Form.RefreshChart();
}

// OnlineGraphForm admits one online window at a time, so it is reset both after a normal close and
// after an exception; otherwise no further window could be opened.
void TQuorOnlineGraph::ShowChart(const TFlatDataLists &Lists, int HistLenInSec, int TimeShift)
{
    if (OnlineGraphForm)
        return;
    std::unique_ptr<TfGraphForm> form;
    try {
        form = std::make_unique<TfGraphForm>(nullptr);
        OnlineGraphForm = form.get();
        Prepare(*form, Lists, HistLenInSec, TimeShift);
        // Set only after Prepare has finished, so a RefreshChart during the set-up does nothing.
        // It stays true after closing; from then on the null Chart is what stops a refresh.
        Shown = true;
        TfGraphForm::RunModal(form.get());
    } catch (...) {
        Chart = nullptr;
        form.reset();
        OnlineGraphForm = nullptr;
        throw;
    }
    // Cleared before the window is destroyed, so that a refresh arriving meanwhile finds no chart.
    Chart = nullptr;
    form.reset();
    OnlineGraphForm = nullptr;
}

// Does nothing unless the window is open and set up. Without a data callback each call reports an
// error and leaves the chart as it was.
void TQuorOnlineGraph::RefreshChart()
{
    if (!Shown || !Chart)
        return;
    if (!OnGetData) {
        uiSeam().error(Chart, rs(rsid::GrOnlineDataCriticalError), rs(rsid::GrInvalidDataFunction));
        return;
    }
    // A new list for each refresh, so points already appended are not brought in again from here.
    auto lists = std::make_unique<TFlatDataLists>();
    OnGetData(*lists);
    AppendFlatDataLists(*lists);
    DeleteOldHistory();
    // One repaint per refresh, whatever was appended or shifted.
    Chart->chMainChart->Refresh();
}

// Gives only the first series even when the channel has several.
int TQuorOnlineGraph::SeriesOfChannel(int AIdChannel) const
{
    const auto it = m_seriesOfChannel.find(AIdChannel);
    return it == m_seriesOfChannel.end() || it->second.empty() ? -1 : it->second.front();
}

void TQuorOnlineGraph::AppendFlatDataLists(const TFlatDataLists &Lists)
{
    // The n-th entry of a channel in the list goes to the n-th series built for it.
    std::map<int, std::size_t> seen;
    int p = 0;
    for (int i = 0; i < Lists.Count(); ++i) {
        const TFlatData &fd = *Lists.GetItem(i);
        // Counts skipped entries too; it serves the log line only.
        ++p;
        if (!fd.ChannelInfo || !Charted(fd))
            continue;
        const int id = fd.ChannelInfo->GetDbIdChannel();
        const auto it = m_seriesOfChannel.find(id);
        // Number of this entry among those of its channel, from 0. With series {0, 3} the first
        // entry goes to 0, the second to 3, and a third finds none and is skipped.
        const std::size_t n = seen[id]++;
        int SeriesIndex = it != m_seriesOfChannel.end() && n < it->second.size() ? it->second[n] : -1;
        if (Chart->Log)
            Chart->Log->WriteLogIf(GraphLogSeries, QString::asprintf("[Kanal %2d (SerIdx=%2d)] Popis = ", p, SeriesIndex)
                                                       + fd.ChannelInfo->GetDeviceText());
        if (SeriesIndex < 0) {
            // A channel the chart was not built with: its points belong to no series.
            if (Chart->Log)
                Chart->Log->WriteLogIf(GraphLogSeries, QStringLiteral("Channel %1 is not in the chart, points skipped").arg(id));
            continue;
        }
        AppendFlatData(fd, SeriesIndex);
    }
}

// Appends the points of one entry. Unlike the initial fill it rounds to the channel's decimals, so
// 20.68 with one decimal is stored as 20.7.
void TQuorOnlineGraph::AppendFlatData(const TFlatData &Data, int &SeriesIndex)
{
    TGraphSeriesModel &sm = Chart->SeriesModel();
    const int decimals = Data.ChannelInfo->GetDecimalPlaces();
    for (const TFlatItem &item : Data.Items) {
        const TGraphSample g = GraphSampleOf(item, Data);
        if (Chart->Log)
            Chart->Log->WriteLogIf(
                GraphLogSeries,
                QString::asprintf("POINT :: SerIdx[%2d], Value[%8.2f], DT[", SeriesIndex, g.Value)
                    + dt::toQDateTime(g.X).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                    + QStringLiteral("], AlarmLo[%1], AlarmHi[%2], Valid[%3], Interrupt[%4]")
                          .arg(g.Alarm1 ? "True" : "False", g.Alarm2 ? "True" : "False",
                               g.Valid ? "True" : "False", g.Interrupted ? "True" : "False"));
        sm.AddNewPoint(SeriesIndex, g.Interrupted, g.Alarm1, g.Alarm2, g.Valid, g.X,
                       RoundToDecimals(g.Value, decimals));
    }
}

void TQuorOnlineGraph::DeleteOldHistory()
{
    const TDateTime now = DisplayNow();
    // With the last trim at 10:00, a call at 10:04 returns here and one at 10:06 trims.
    if (LastTrim + TrimInterval > now)
        return;
    TVireoLog *log = Chart->Log.get();
    auto trace = [&](const QString &m) {
        if (log)
            log->WriteLogIf(GraphLogTrim, m);
    };
    trace(QStringLiteral("History data deleting..."));
    TChartModel &c = Chart->Chart();
    const double visibleFrom = c.Axis(axBottom).Minimum;
    for (int i = 0; i < c.SeriesCount(); ++i) {
        TSeriesData &d = c.Series(i).Data;
        // This index equals the number of points before the visible range: 120 means that points 0
        // to 119 go. Below 1 there is nothing to remove, and the min keeps the count within the
        // series.
        const int first = d.FirstIndexAtOrAfter(visibleFrom);
        trace(QString::asprintf("SeriesIdx=[%2.2d]; FirstDisplayedIndex=[%8.8d]; TotalPointsInSeries=[%9.9d]", i,
                                first, d.Count()));
        if (first < 1)
            trace(QStringLiteral("History data deleting skipped."));
        else
            d.RemoveFirst(std::min(first, d.Count()));
    }
    c.Touch();
    trace(QStringLiteral("............."));
    // Set even when no series lost a point, so the next attempt again waits a full interval.
    LastTrim = now;
}
