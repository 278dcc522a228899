// The graph windows as the user sees them, drawn offscreen and saved under artifacts/: the
// history graph over two days after zoom, undo and a scroll, in single mode, with many
// two-state channels, and the live graph with 100 channels; and the hover read-out in the
// status bar of the window.
#include "graph/chart/ChartView.h"
#include "graph/window/uQuorOnLineGraph.h"
#include "graph/window/uQuorViewerChart.h"

#include "GraphFixture.h"

#include <QDir>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct Window : ::testing::Test {
    graphtest::Fixture fx;
    std::unique_ptr<TfGraphForm> form;
    void open()
    {
        form = std::make_unique<TfGraphForm>(nullptr);
        form->SetDisplayMode(gdmDatabase);
        TQUORViewerChart::BuildSeries(*form, fx.Lists);
        form->SeriesModel().SetSeriesClipping(-1);
        form->Chart().Axis(axBottom).LabelsFormat = QStringLiteral("hh:mm:ss dd.MM.yyyy");
        form->Chart().Axis(axBottom).LabelsMultiLine = true;
        form->chMainChartUndoZoom();
        form->ArrangeToolbar();
        form->SeriesModel().LimitBinarySeries();
        form->FillSeriesList();
        form->resize(1200, 760);
        form->show();
        form->RefreshChart();
    }
    void save(const char *name) { EXPECT_TRUE(form->chMainChart->SavePng(graphtest::Artifact(name), 1000, 640)); }
    // Ticks of the time axis lie inside what the plot shows.
    void expectTicksInside()
    {
        TChartView &v = *form->chMainChart;
        const double from = v.PixelToValue(axBottom, v.PlotRect().left());
        const double to = v.PixelToValue(axBottom, v.PlotRect().right());
        const QVector<double> t = v.TickValues(axBottom);
        ASSERT_GE(t.size(), 2);
        EXPECT_GE(t.first(), from - 1e-9);
        EXPECT_LE(t.last(), to + 1e-9);
    }
};

TEST_F(Window, HistoryAfterZoomUndoAndScroll)
{
    graphtest::FillTwoDays(fx, 3, 4, 1500);
    open();
    const double t0 = graphtest::BaseTime();
    form->ZoomToValues(t0 + 0.5, t0 + 0.5 + dt::OneHour * 3, 40, 10, true);
    expectTicksInside();
    form->sbUndoZoomClick();
    form->RefreshChart();
    expectTicksInside();
    save("history_two_days_after_undo.png");
    form->ZoomToValues(t0 + 0.2, t0 + 1.2, 40, 10, true);
    form->PanBy(-137, 0);
    expectTicksInside();
    save("history_after_scroll.png");
}

TEST_F(Window, HistorySingleModeKeepsValueLabels)
{
    graphtest::FillTwoDays(fx, 3, 2, 1500);
    open();
    form->Button("SbSeriesMode")->setChecked(true);
    const QVector<double> ticks = form->chMainChart->TickValues(axLeft);
    EXPECT_GE(ticks.size(), 2);
    save("history_single_mode.png");
    form->Button("SbSeriesMode")->setChecked(false);
    EXPECT_GE(form->chMainChart->TickValues(axLeft).size(), 2);
    save("history_after_single_mode.png");
}

TEST_F(Window, HistoryWithManyTwoStateChannels)
{
    graphtest::FillTwoDays(fx, 2, 16, 1500);
    open();
    const std::vector<QRect> texts = form->chMainChart->BandLabelRects();
    EXPECT_GE(texts.size(), 8u);
    for (const QRect &r : texts)
        EXPECT_LE(r.right(), form->chMainChart->PlotRect().left());
    save("history_many_bands.png");
}

TEST_F(Window, HoverReadOutGoesToTheStatusBar)
{
    graphtest::FillTwoDays(fx, 1, 0, 1500);
    open();
    TChartView &v = *form->chMainChart;
    const TChartSeries &s = form->Chart().Series(0);
    const ChartPoint &p = s.Data[700];
    const QPoint at(int(std::lround(v.ValueToPixel(axBottom, p.X))), int(std::lround(v.ValueToPixel(axLeft, p.Y))));
    form->ShowHover(at);
    EXPECT_TRUE(form->StatusText(0).startsWith("[")) << form->StatusText(0).toStdString();
    EXPECT_TRUE(form->StatusText(0).contains("] Dev1 Ch1")) << form->StatusText(0).toStdString();
    form->ShowHover(at + QPoint(0, 60));
    EXPECT_TRUE(form->StatusText(0).isEmpty());
}

// An interrupted sample breaks the line of a joined online/record channel as it breaks that of
// a plain channel.
TEST_F(Window, InterruptedJoinedSampleStartsASegment)
{
    TQuorChannelInfo &on = fx.AddChannel(dtRqAnlg, 1, true);
    TQuorChannelInfo &rec = fx.AddChannel(dtRqAnlg, 1, false);
    on.DeviceChannel.BindOnlineToRec = rec.GetDbIdChannel();
    on.SetJoinSlave(&rec);
    on.JoinSelected = true;
    on.Selected = false;
    rec.Selected = false;
    TFlatData &join = fx.AddData(on, 20, graphtest::BaseTime(), true);
    join.Items[8].Interrupt = true;
    open();
    ASSERT_GE(form->Chart().SeriesCount(), 1);
    const TSeriesData &d = form->Chart().Series(0).Data;
    ASSERT_EQ(d.Count(), 20);
    EXPECT_EQ(d[8].Kind, TPointKind::Start);
    EXPECT_EQ(d[7].Kind, TPointKind::Line);
    EXPECT_EQ(d[9].Kind, TPointKind::Line);
}

TEST(LiveWindow, LegendWithManyChannelsLeavesThePlotFree)
{
    graphtest::Fixture fx;
    const TDateTime now = dt::encodeDateTime(2026, 3, 14, 12, 0, 0);
    for (int c = 0; c < 100; ++c) {
        TQuorChannelInfo &ch = fx.AddChannel(c % 10 == 9 ? dtRqBin : dtRqAnlg, 1, true);
        fx.AddData(ch, 50, now - 50 * dt::OneMinute);
    }
    TfGraphForm form(nullptr);
    TQuorOnlineGraph graph;
    graph.NowUTC = [now] { return now; };
    graph.Prepare(form, fx.Lists, 3600, 0);
    // The share of the height is measured for a plot without the panel's margins.
    PanelLook &panel = form.Chart().Panel;
    panel.MarginLeft = panel.MarginTop = panel.MarginRight = panel.MarginBottom = 0;
    form.resize(1200, 800);
    form.show();
    form.RefreshChart();
    TChartView &v = *form.chMainChart;
    const QRect legend = v.LegendRect(), plot = v.PlotRect();
    ASSERT_FALSE(legend.isEmpty());
    EXPECT_FALSE(legend.intersects(plot));
    EXPECT_LE(legend.bottom(), plot.top());
    EXPECT_GT(plot.height(), v.height() / 2);
    // Texts stay whole.
    for (int i = 0; i < form.Chart().SeriesCount(); ++i)
        EXPECT_FALSE(form.SeriesModel().LegendText(i).isEmpty());
    EXPECT_TRUE(v.SavePng(graphtest::Artifact("live_graph_100_channels.png"), 1200, 800));
    graph.Chart = nullptr;
}

} // namespace
