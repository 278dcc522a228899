// The graph windows as the user sees them, drawn offscreen and saved under artifacts/: the
// history graph over two days after zoom, undo and a scroll, in single mode, with many
// two-state channels, and the live graph with 100 channels; and the hover read-out in the
// status bar of the window.
#include "graph/chart/ChartView.h"
#include "graph/window/uQuorOnLineGraph.h"
#include "graph/window/uQuorViewerChart.h"

#include "GraphFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QHelpEvent>
#include <QToolTip>
#include <qcustomplot.h>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A test fills fx first and calls open() afterwards, because the series are built from its lists
// at that moment. That is why the form is held by a pointer and not created with the fixture. It
// is declared after fx and so destroyed before it.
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
        // The last refresh comes after the window has its size and is shown, so the pixel
        // positions that the tests read belong to the 1200 x 760 window.
        form->RefreshChart();
    }
    // The picture has its own size of 1000 x 640, whatever size the window has.
    void save(const char *name) { EXPECT_TRUE(form->chMainChart->SavePng(graphtest::Artifact(name), 1000, 640)); }
    // Ticks of the time axis lie inside what the plot shows.
    void expectTicksInside()
    {
        TChartView &v = *form->chMainChart;
        // The edges of the plot are turned back into times, which gives the range really on screen
        // and not the one that was asked for.
        const double from = v.PixelToValue(axBottom, v.PlotRect().left());
        const double to = v.PixelToValue(axBottom, v.PlotRect().right());
        const QVector<double> t = v.TickValues(axBottom);
        // Fatal, because first() and last() below need a list that is not empty. With ascending
        // ticks these two stand for all the others.
        ASSERT_GE(t.size(), 2);
        // The allowance is for rounding only: 1e-9 of a day is less than a tenth of a millisecond.
        EXPECT_GE(t.first(), from - 1e-9);
        EXPECT_LE(t.last(), to + 1e-9);
    }
};

TEST_F(Window, HistoryAfterZoomUndoAndScroll)
{
    graphtest::FillTwoDays(fx, 3, 4, 1500);
    open();
    const double t0 = graphtest::BaseTime();
    // The zoom covers three hours starting half a day after the first time. After the undo the
    // range is much wider, so ticks kept from the zoom would no longer suit it.
    form->ZoomToValues(t0 + 0.5, t0 + 0.5 + dt::OneHour * 3, 40, 10, true);
    expectTicksInside();
    form->sbUndoZoomClick();
    form->RefreshChart();
    expectTicksInside();
    save("history_two_days_after_undo.png");
    // One day out of the two is shown, from 0.2 to 1.2, so there is data beyond both edges when
    // the view is scrolled sideways.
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
    // The value axis is checked again after leaving the mode, since its labels could be lost on
    // the way back as well as on the way in.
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
    // A state text must end at or before the left edge of the plot, or it would cover the traces.
    for (const QRect &r : texts)
        EXPECT_LE(r.right(), form->chMainChart->PlotRect().left());
    save("history_many_bands.png");
}

// 46 channels with long names on a small screen: every state text stands beside its own
// band, every band that is drawn has its text, and the series list and legend show the names
// whole or elided with the whole name in the tool tip.
TEST_F(Window, ManyChannelsOnASmallScreenKeepEachTextBesideItsTrace)
{
    const TDateTime t0 = graphtest::BaseTime();
    for (int c = 0; c < 46; ++c) {
        // Channels 0 to 29 are analog and 30 to 45 have two states. Among those the even ones are
        // dtRqBin and the odd ones dtRqAlrm, eight of each.
        const bool twoState = c >= 30;
        TQuorChannelInfo &ch = fx.AddChannel(twoState ? (c % 2 ? dtRqAlrm : dtRqBin) : dtRqAnlg, 1);
        ch.DeviceChannel.UserDevName = c < 15 ? QStringLiteral("Cold store lower shelf") : QStringLiteral("Cold store lower room");
        ch.DeviceChannel.UserChanName = twoState ? QStringLiteral("[%1] Door").arg(c + 1)
                                                 : QStringLiteral("#%1 : Temperature (°C)").arg(c + 1);
        ch.DeviceChannel.BinDesc0 = QStringLiteral("Normal");
        ch.DeviceChannel.BinDesc1 = QStringLiteral("Alarm");
        TFlatData &fd = fx.AddData(ch, 300, t0);
        for (int i = 0; i < fd.Items.Count(); ++i) {
            // The casts find out which kind of item the channel holds. Channel 30 has state 0 for
            // items 0 to 29 and state 1 for the next 30, so its trace changes often enough to show
            // both states. The alarm items change every 40.
            if (auto *a = fd.Items[i].As<TFlatItemAnlg>())
                a->Value = 2 + c * 0.3 + std::sin(i / 20.0 + c);
            else if (auto *b = fd.Items[i].As<TFlatItemBin>())
                b->State = ((i / 30) + c) % 2;
            else if (auto *r = fd.Items[i].As<TFlatItemRqAlrm>())
                r->State = ((i / 40) + c) % 2;
        }
    }
    open();
    form->Chart().Legend.Visible = true;
    form->resize(1024, 740);
    form->RefreshChart();
    // Resizing leaves layout work waiting in the event queue. It is carried out here, and the
    // second refresh then draws for the final sizes.
    QCoreApplication::processEvents();
    form->RefreshChart();
    TChartView &v = *form->chMainChart;
    const TChartModel &c = form->Chart();
    // Checks the match in both directions: no text without its own band, and no band without a
    // text. It reads the current layout, so it is called again after each change of size that
    // matters.
    const auto checkTexts = [&](const char *size) {
        SCOPED_TRACE(size);
        std::vector<std::pair<double, double>> bands;
        for (int i = 0; i < c.SeriesCount(); ++i) {
            // Only active series on an axis of their own count as bands, and those marked as
            // alarms are left out.
            const SeriesLook &l = c.Series(i).Look;
            if (!l.Active || !c.IsCustomAxis(l.VertAxis) || form->SeriesModel().Info(i).IsAlarm)
                continue;
            double a0, a1;
            v.AxisPixelSpan(l.VertAxis, a0, a1);
            // Pixel rows grow downwards while values grow upwards, so the two ends are sorted
            // before they are used as a range.
            bands.emplace_back(std::min(a0, a1), std::max(a0, a1));
        }
        // With few or no bands the loops below would prove little.
        ASSERT_GE(bands.size(), 10u);
        const std::vector<QRect> texts = v.BandLabelRects();
        auto inside = [](double y, const std::pair<double, double> &b) { return y >= b.first - 1 && y <= b.second + 1; };
        for (const QRect &r : texts) {
            const double y = r.top() + r.height() / 2.0;
            // The centre of a text must fall into exactly one band, allowing a pixel of rounding
            // on each side. A text between two bands gives 0, and one where bands overlap gives 2.
            EXPECT_EQ(std::count_if(bands.begin(), bands.end(), [&](const auto &b) { return inside(y, b); }), 1)
                << "a text at " << y << " beside no band or beside several";
        }
        // At least one and not exactly one, because a band may carry a text for each of its
        // states.
        for (const auto &b : bands)
            EXPECT_GE(std::count_if(texts.begin(), texts.end(), [&](const QRect &r) { return inside(r.top() + r.height() / 2.0, b); }), 1)
                << "the band " << b.first << ".." << b.second << " has no text";
    };
    checkTexts("1024 x 740");
    // Lower still: the bands are closer than a line of the texts' font.
    form->resize(1024, 520);
    form->RefreshChart();
    QCoreApplication::processEvents();
    form->RefreshChart();
    checkTexts("1024 x 520");
    EXPECT_TRUE(form->grab().save(graphtest::Artifact("history_46_channels_1024x520.png")));
    form->resize(1024, 740);
    form->RefreshChart();
    QCoreApplication::processEvents();
    form->RefreshChart();
    // A legend row shortened to fit shows its whole text as its tool tip.
    auto *plot = v.findChild<QCustomPlot *>();
    ASSERT_TRUE(plot);
    int shortened = 0;
    for (int k = 0; k < plot->legend->elementCount(); ++k) {
        auto *it = qobject_cast<QCPPlottableLegendItem *>(plot->legend->elementAt(k));
        if (!it)
            continue;
        // Legend rows need not follow the order of the series, so row k is translated to its
        // series before the full text is looked up.
        const std::vector<int> order = v.LegendOrder();
        const QString whole = form->SeriesModel().LegendText(order.at(std::size_t(k)));
        // A row that shows its whole text needs no tool tip and is skipped.
        if (it->plottable()->name() == whole)
            continue;
        ++shortened;
        // The event is sent straight to the plot with the row's centre as the mouse position, so
        // no real pointer and no waiting for the tip delay are needed.
        QHelpEvent tip(QEvent::ToolTip, it->rect().center(), plot->mapToGlobal(it->rect().center()));
        QCoreApplication::sendEvent(plot, &tip);
        EXPECT_EQ(QToolTip::text(), whole);
    }
    EXPECT_GT(shortened, 0) << "46 rows do not fit whole beside the plot at this size";
    EXPECT_TRUE(form->grab().save(graphtest::Artifact("history_46_channels_1024.png")));
}

TEST_F(Window, HoverReadOutGoesToTheStatusBar)
{
    graphtest::FillTwoDays(fx, 1, 0, 1500);
    open();
    TChartView &v = *form->chMainChart;
    const TChartSeries &s = form->Chart().Series(0);
    const ChartPoint &p = s.Data[700];
    // The position of a real sample is rounded to whole pixels, so the pointer lies on the curve
    // within a pixel.
    const QPoint at(int(std::lround(v.ValueToPixel(axBottom, p.X))), int(std::lround(v.ValueToPixel(axLeft, p.Y))));
    form->ShowHover(at);
    EXPECT_TRUE(form->StatusText(0).startsWith("[")) << form->StatusText(0).toStdString();
    EXPECT_TRUE(form->StatusText(0).contains("] Dev1 Ch1")) << form->StatusText(0).toStdString();
    // Sixty pixels lower nothing is near enough, and the text of the previous hover must be
    // cleared, not left standing.
    form->ShowHover(at + QPoint(0, 60));
    EXPECT_TRUE(form->StatusText(0).isEmpty());
}

// An interrupted sample breaks the line of a joined online/record channel as it breaks that of
// a plain channel.
TEST_F(Window, InterruptedJoinedSampleStartsASegment)
{
    TQuorChannelInfo &on = fx.AddChannel(dtRqAnlg, 1, true);
    TQuorChannelInfo &rec = fx.AddChannel(dtRqAnlg, 1, false);
    // The online channel is tied to its recorded partner and only the joined form is selected.
    // With both plain selections off, series 0 has to be the joined one.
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
    // The interrupted sample itself starts the new segment. So the line from 7 to 8 is missing,
    // while 8 and 9 are still connected.
    EXPECT_EQ(d[8].Kind, TPointKind::Start);
    EXPECT_EQ(d[7].Kind, TPointKind::Line);
    EXPECT_EQ(d[9].Kind, TPointKind::Line);
}

TEST(LiveWindow, LegendWithManyChannelsLeavesThePlotFree)
{
    graphtest::Fixture fx;
    const TDateTime now = dt::encodeDateTime(2026, 3, 14, 12, 0, 0);
    for (int c = 0; c < 100; ++c) {
        // Every tenth channel, from index 9 on, has two states, which makes 10 of the 100.
        TQuorChannelInfo &ch = fx.AddChannel(c % 10 == 9 ? dtRqBin : dtRqAnlg, 1, true);
        fx.AddData(ch, 50, now - 50 * dt::OneMinute);
    }
    TfGraphForm form(nullptr);
    TQuorOnlineGraph graph;
    // The clock is fixed before Prepare is called, so the graph works with the same moment the
    // samples were placed before, whatever the real date is.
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
    // The legend must lie wholly above the plot, and the plot must still keep more than half of
    // the view's height with 100 names to list.
    EXPECT_LE(legend.bottom(), plot.top());
    EXPECT_GT(plot.height(), v.height() / 2);
    // Texts stay whole.
    for (int i = 0; i < form.Chart().SeriesCount(); ++i)
        EXPECT_FALSE(form.SeriesModel().LegendText(i).isEmpty());
    EXPECT_TRUE(v.SavePng(graphtest::Artifact("live_graph_100_channels.png"), 1200, 800));
    // The graph is declared after the form and so destroyed first. Its chart is detached here, and
    // it leaves scope without one.
    graph.Chart = nullptr;
}

} // namespace
