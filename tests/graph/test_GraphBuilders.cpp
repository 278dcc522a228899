// The history graph builder and the online feeder over channels of every data type, and
// pictures of both graphs under the build folder.
#include "graph/chart/ChartView.h"
#include "graph/window/uQuorOnLineGraph.h"
#include "graph/window/uQuorViewerChart.h"
#include "model/QuorExceptions.h"
#include "platform/UiSeam.h"

#include "GraphDemoFixture.h"
#include "GraphFixture.h"
#include "TestEnv.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

using graphtest::BaseTime;
using graphtest::ExecScope;

// Share of pixels that are not the background.
double inkShare(const QImage &img)
{
    int ink = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            ink += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return double(ink) / ((img.width() / 2) * (img.height() / 2));
}

TEST(GraphKinds, PerDataType)
{
    struct K { TDataType t; bool drawn, bin, alarmsHistory, alarmsOnline; } table[] = {
        {dtRqAnlg, true, false, true, true},        {dtRqBin, true, true, true, true},
        {dtRqAlrm, true, true, false, false},       {dtSensAnlg, true, false, true, true},
        {dtSensAlrm, false, false, false, false},   {dtSensBin, true, true, true, true},
        {dtLoggerAnlg, true, false, false, true},   {dtLoggerBin, true, true, false, true},
        {dtMulAnlg, true, false, true, true},       {dtMulBin, true, true, true, true},
        {dtMulAlrm, true, true, false, false},      {dtTarnAnlg, true, false, true, true},
        {dtTarnBin, true, true, true, true},        {dtTarnAlrm, true, true, false, false},
        {dtWifiSensAnlg, true, false, true, true},  {dtWifiSensAlrm, true, true, false, false},
    };
    for (const K &k : table) {
        const TGraphSeriesKind h = GraphSeriesKindOf(k.t, false), o = GraphSeriesKindOf(k.t, true);
        EXPECT_EQ(h.Drawn, k.drawn) << int(k.t);
        EXPECT_EQ(h.IsBinary, k.bin) << int(k.t);
        EXPECT_EQ(h.HasAlarmSeries, k.alarmsHistory) << int(k.t);
        EXPECT_EQ(o.HasAlarmSeries, k.alarmsOnline) << int(k.t);
    }
}

TEST(GraphRounding, HalvesToEvenAfterTheDivision)
{
    EXPECT_DOUBLE_EQ(RoundToDecimals(20.25, 1), 20.2);
    EXPECT_DOUBLE_EQ(RoundToDecimals(2.5, 0), 2);
    EXPECT_DOUBLE_EQ(RoundToDecimals(3.5, 0), 4);
    EXPECT_DOUBLE_EQ(RoundToDecimals(-20.25, 1), -20.2);
    EXPECT_DOUBLE_EQ(RoundToDecimals(1.23456, 3), 1.235);
}

// A chart of alarm or two-state channels only (no value line), or of sensor alarms that are
// loaded but never drawn, opens on the time of its samples: the time axis shows their dates,
// never the day zero of the date type.
TEST(HistoryGraph, AChartWithoutValueLinesShowsTheTimeOfItsSamples)
{
    for (const std::vector<TDataType> &types :
         {std::vector<TDataType>{dtSensAlrm}, std::vector<TDataType>{dtSensAlrm, dtSensAlrm}, std::vector<TDataType>{dtRqAlrm},
          std::vector<TDataType>{dtMulAlrm, dtTarnAlrm}, std::vector<TDataType>{dtRqBin}}) {
        SCOPED_TRACE(int(types.front()));
        graphtest::Fixture fx;
        for (TDataType t : types)
            fx.AddData(fx.AddChannel(t, 0), 30, BaseTime());
        bool seen = false;
        ExecScope exec([&](TfGraphForm *f) {
            seen = true;
            f->resize(900, 600);
            f->show();
            f->RefreshChart();
            double lo = 0, hi = 0;
            f->Chart().EffectiveRange(axBottom, lo, hi);
            EXPECT_NEAR(lo, BaseTime(), 1.0 / 24);
            EXPECT_NEAR(hi, BaseTime() + 29 * dt::OneMinute, 1.0 / 24);
            const QStringList labels = f->chMainChart->TickLabels(axBottom);
            EXPECT_FALSE(labels.isEmpty());
            for (const QString &l : labels)
                EXPECT_FALSE(l.contains("1899")) << l.toStdString();
            EXPECT_TRUE(labels.join(' ').contains("2026")) << labels.join(' ').toStdString();
            return 0;
        });
        TQUORViewerChart::ShowChart(nullptr, fx.Lists, nullptr);
        EXPECT_TRUE(seen);
    }
}

TEST(HistoryGraph, EveryDataTypeSeriesTitlesNotesAndPicture)
{
    graphtest::Fixture fx;
    graphtest::FillEveryType(fx, 40);
    // A value that shows the rounding.
    fx.Lists.GetItem(0)->Items[5].As<TFlatItemAnlg>()->Value = 20.25;
    // An online/record pair loaded on its own and as a join.
    TQuorChannelInfo &on = fx.AddChannel(dtRqAnlg, 1, true);
    TQuorChannelInfo &rec = fx.AddChannel(dtRqAnlg, 1, false);
    on.DeviceChannel.BindOnlineToRec = rec.GetDbIdChannel();
    on.SetJoinSlave(&rec);
    fx.AddData(on, 40, BaseTime());
    fx.AddData(on, 40, BaseTime(), true);  // JoinSelected is false: not drawn

    std::vector<std::pair<int, QString>> notes;
    int shown = 0;
    ExecScope exec([&](TfGraphForm *f) {
        ++shown;
        EXPECT_EQ(HistoryGraphForm, f);
        // A second history graph while one is open does nothing.
        TQUORViewerChart::ShowChart(nullptr, fx.Lists, nullptr);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(f->DisplayMode, gdmDatabase);
        EXPECT_EQ(f->CaptionText, "Database view");
        TChartModel &c = f->Chart();
        // 15 drawn channel types + the plain online channel; alarm series per the table.
        int channels = 0, alarms = 0;
        for (int i = 0; i < c.SeriesCount(); ++i)
            (f->SeriesModel().Info(i).IsAlarm ? alarms : channels)++;
        EXPECT_EQ(channels, 16);
        EXPECT_EQ(alarms, 2 * 10);
        // Series titles: device, blank, channel; a join part alone carries its marker.
        EXPECT_EQ(c.Series(0).Look.Title, "Dev1 Ch1");
        const TSeriesInfo &last = f->SeriesModel().Info(c.SeriesCount() - 3);
        EXPECT_TRUE(last.Text2.startsWith("Ch17 ["));
        EXPECT_EQ(last.ChannelIndex, 16);
        EXPECT_DOUBLE_EQ(c.Series(0).Data[5].Y, 20.2);
        // Only the analog channel's note becomes a callout.
        EXPECT_EQ(c.Annotations.size(), 1u);
        if (c.Annotations.size() != 1)
            return 0;
        EXPECT_EQ(c.Annotations[0].Text, QStringList{"door opened"});
        EXPECT_EQ(c.Annotations[0].DBObject, &fx.Lists.GetItem(0)->Items[2]);
        EXPECT_EQ(f->CurrentSeries, 0);
        // Notes go back through the bound event.
        EXPECT_TRUE(bool(f->OnDBNoteChanged));
        if (f->OnDBNoteChanged)
            f->OnDBNoteChanged(0, "edited", BaseTime());
        // The picture, with the alarm series of the first channel shown.
        f->SeriesModel().SetSeriesVisibility(3);
        f->resize(1200, 800);
        f->show();
        f->RefreshChart();
        const QString png = graphtest::Artifact("history_graph.png");
        EXPECT_TRUE(f->chMainChart->SavePng(png, 1200, 800));
        const QImage img(png);
        EXPECT_EQ(img.width(), 1200);
        EXPECT_GT(inkShare(img), 0.01);
        return 0;
    });
    TQUORViewerChart::ShowChart(nullptr, fx.Lists, [&](int ch, const QString &n, TDateTime) { notes.emplace_back(ch, n); return true; });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(HistoryGraphForm, nullptr);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].second, "edited");
}

// Without a note callback (the login may not write notes) the window offers no note
// writing: it answers as the history grid does and writes nothing.
TEST(HistoryGraph, NoteWritesOnlyThroughABoundCallback)
{
    graphtest::Fixture fx;
    graphtest::FillEveryType(fx, 10);
    ScriptedUiSeam ui;
    std::vector<QString> written;
    for (bool bound : {false, true}) {
        ui.boxes.clear();
        ExecScope exec([&](TfGraphForm *f) {
            EXPECT_EQ(f->DBNotesWritable(), bound);
            EXPECT_EQ(f->DBNoteChanged(0, "from the graph", BaseTime()), bound);
            return 0;
        });
        TFlatItemNoteEvent cb;
        if (bound)
            cb = [&](int, const QString &n, TDateTime) { written.push_back(n); return true; };
        TQUORViewerChart::ShowChart(nullptr, fx.Lists, cb);
        if (!bound) {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].caption, "Information");
            EXPECT_TRUE(ui.boxes[0].text.startsWith("To be able to add notes into database you have to use SQL Server Account"));
            EXPECT_TRUE(written.empty());
        } else {
            EXPECT_TRUE(ui.boxes.empty());
            EXPECT_EQ(written, std::vector<QString>{"from the graph"});
        }
    }
}

TEST(HistoryGraph, AFailureWhileBuildingReleasesTheWindowAndPropagates)
{
    graphtest::Fixture fx;
    TQuorChannelInfo &bad = fx.AddChannel(dtRqAnlg);
    bad.DeviceChannel.UserChanName.clear();
    bad.DeviceChannel.DevType = 13;  // a device type without channel texts
    fx.AddData(bad, 3, BaseTime());
    bool shown = false;
    ExecScope exec([&](TfGraphForm *) { shown = true; return 0; });
    EXPECT_THROW(TQUORViewerChart::ShowChart(nullptr, fx.Lists, nullptr), EQuor);
    EXPECT_FALSE(shown);
    EXPECT_EQ(HistoryGraphForm, nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// An online window over an analog channel with alarms, a two-state channel and an alarm
// channel, fed by a scripted data source and clock.
struct Online : ::testing::Test {
    graphtest::Fixture fx;
    TQuorOnlineGraph feeder;
    TfGraphForm form;
    TDateTime now = BaseTime() + 40 * dt::OneMinute;
    int pointsPerChannel = 1;

    void SetUp() override
    {
        for (TDataType t : {dtRqAnlg, dtRqBin, dtMulAlrm, dtSensAlrm})
            fx.AddData(fx.AddChannel(t, 1, true), 30, BaseTime());
        fx.AddData(fx.AddChannel(dtRqAnlg, 1, false), 30, BaseTime());  // not online: not charted
        feeder.NowUTC = [this] { return now; };
        feeder.Prepare(form, fx.Lists, 3600, 0);
        feeder.Shown = true;
        feeder.OnGetData = [this](TFlatDataLists &lists) {
            for (int i = 0; i < fx.Lists.Count(); ++i) {
                TQuorChannelInfo *ch = fx.Lists.GetItem(i)->ChannelInfo;
                auto fd = std::make_unique<TFlatData>(ch);
                for (int k = 0; k < pointsPerChannel; ++k) {
                    TFlatItem &it = fd->Items.Add();
                    it.ChannelInfo = ch;
                    it.SetDateTime(now - (pointsPerChannel - 1 - k) * dt::OneSecond);
                    if (auto *a = it.As<TFlatItemAnlg>()) {
                        a->Value = 21.25;
                        a->Alarm1 = true;
                    }
                }
                lists.Add(std::move(fd));
            }
        };
    }
    int count(int s) { return form.Chart().Series(s).Data.Count(); }
};

TEST_F(Online, EachRefreshAppendsOnePointPerChannelSeries)
{
    TChartModel &c = form.Chart();
    // Analog + 2 alarm series, two-state + 2 alarm series, alarm channel.
    ASSERT_EQ(c.SeriesCount(), 7);
    EXPECT_EQ(form.CaptionText, "Database online view");
    EXPECT_TRUE(c.Legend.Visible);
    EXPECT_EQ(form.StatusText(2), "<01h 00m>   Floating display");
    // The initial fill is not rounded.
    fx.Lists.GetItem(0)->Items[0].As<TFlatItemAnlg>()->Value = 20.25;
    std::vector<int> before;
    for (int s = 0; s < 7; ++s)
        before.push_back(count(s));
    const int replots = form.chMainChart->ReplotCount();
    feeder.RefreshChart();
    for (int s = 0; s < 7; ++s)
        EXPECT_EQ(count(s), before[std::size_t(s)] + 1) << s;
    EXPECT_DOUBLE_EQ(c.Series(0).Data.Last().Y, 21.2);  // the live append is rounded
    EXPECT_LE(form.chMainChart->ReplotCount(), replots + 1);
    // The live legend shows the channel's one decimal.
    EXPECT_EQ(c.Series(0).Look.Title + " = 21" + QLocale().decimalPoint() + "2 ", form.SeriesModel().LegendText(0));

    // A second point of a channel with alarm series lands on its alarm 2 series and is refused.
    pointsPerChannel = 2;
    now += 5 * dt::OneSecond;
    feeder.RefreshChart();
    EXPECT_EQ(count(0), before[0] + 2);
    EXPECT_EQ(count(6), before[6] + 3);  // the alarm channel has no alarm series: both points
}

// The live window moving on with time is no change of the look: nothing is "Modified" when
// it opens, after refreshes, or after it moved on.
TEST_F(Online, AShiftRepaintsOnceAndModifiesNothing)
{
    form.resize(900, 600);
    form.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.Modified);
    EXPECT_TRUE(form.StatusText(3).isEmpty());
    now += 5 * dt::OneSecond;
    feeder.RefreshChart();
    EXPECT_FALSE(form.Modified);
    const double maxBefore = form.Chart().Axis(axBottom).Maximum;
    now += 10 * dt::OneMinute;  // past the display's end: the window moves on
    int replots = form.chMainChart->ReplotCount();
    feeder.RefreshChart();
    QCoreApplication::processEvents();
    EXPECT_GT(form.Chart().Axis(axBottom).Maximum, maxBefore);
    EXPECT_FALSE(form.Modified);
    EXPECT_TRUE(form.StatusText(3).isEmpty());
    EXPECT_EQ(form.chMainChart->ReplotCount(), replots + 1);

    // A shift outside a refresh still gets its one repaint from the event loop.
    replots = form.chMainChart->ReplotCount();
    int series = 0;
    form.SeriesModel().AddNewPoint(series, false, false, false, true, now + 30 * dt::OneMinute, 22);
    EXPECT_EQ(form.chMainChart->ReplotCount(), replots);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.chMainChart->ReplotCount(), replots + 1);
}

// The refresh list need not follow the chart's order or hold every charted channel: each
// point goes to the series of its own channel, and a channel the chart does not know is
// skipped instead of shifting every later channel onto its neighbour's series.
TEST_F(Online, NewPointsFindTheirSeriesByChannelId)
{
    TChartModel &c = form.Chart();
    ASSERT_EQ(c.SeriesCount(), 7);
    TQuorChannelInfo &stranger = fx.AddChannel(dtRqAnlg, 1, true);  // online, not charted
    EXPECT_EQ(feeder.SeriesOfChannel(stranger.GetDbIdChannel()), -1);
    EXPECT_EQ(feeder.SeriesOfChannel(fx.Lists.GetItem(1)->ChannelInfo->GetDbIdChannel()), 3);
    std::vector<int> before;
    for (int s = 0; s < 7; ++s)
        before.push_back(count(s));
    auto point = [&](TFlatDataLists &lists, TQuorChannelInfo *ch, double v) {
        auto fd = std::make_unique<TFlatData>(ch);
        TFlatItem &it = fd->Items.Add();
        it.ChannelInfo = ch;
        it.SetDateTime(now);
        if (auto *a = it.As<TFlatItemAnlg>())
            a->Value = v;
        if (auto *m = it.As<TFlatItemMulAlrm>())
            m->Flags[1] = true;
        lists.Add(std::move(fd));
    };
    // Reversed, without the two-state channel, with the stranger first.
    feeder.OnGetData = [&](TFlatDataLists &lists) {
        point(lists, &stranger, 99);
        point(lists, fx.Lists.GetItem(2)->ChannelInfo, 0);  // the alarm channel
        point(lists, fx.Lists.GetItem(0)->ChannelInfo, 7.46);
    };
    feeder.RefreshChart();
    EXPECT_EQ(count(0), before[0] + 1);
    EXPECT_DOUBLE_EQ(c.Series(0).Data.Last().Y, 7.5);
    for (int s = 3; s <= 5; ++s)
        EXPECT_EQ(count(s), before[std::size_t(s)]) << "the two-state channel brought nothing";
    EXPECT_EQ(count(6), before[6] + 1);
    EXPECT_DOUBLE_EQ(c.Series(6).Data.Last().Y, 1);
    for (int s = 0; s < 7; ++s)
        if (c.Series(s).Data.Count() > 0 && !form.SeriesModel().Info(s).IsAlarm) {
            EXPECT_NE(c.Series(s).Data.Last().Y, 99) << s;
        }
}

TEST_F(Online, OldPointsAreTrimmedEveryFiveMinutes)
{
    TChartModel &c = form.Chart();
    const int total = count(0);
    now += 4 * dt::OneMinute;
    feeder.RefreshChart();
    EXPECT_EQ(count(0), total + 1);  // too early to trim
    now += 2 * dt::OneMinute;
    // Put the window start so that the first 10 samples lie left of it.
    c.Axis(axBottom).Minimum = BaseTime() + 9.5 * dt::OneMinute;
    feeder.RefreshChart();
    EXPECT_EQ(count(0), total + 2 - 10);
    EXPECT_DOUBLE_EQ(feeder.LastTrim, now);
    // Nothing left of the window: kept whole.
    now += 6 * dt::OneMinute;
    c.Axis(axBottom).Minimum = 0;
    const int kept = count(0);
    feeder.RefreshChart();
    EXPECT_EQ(count(0), kept + 1);
}

TEST_F(Online, MissingDataSourceShowsTheErrorBox)
{
    ScriptedUiSeam ui;
    feeder.OnGetData = nullptr;
    const int total = count(0);
    feeder.RefreshChart();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Online data critical error");
    EXPECT_EQ(ui.boxes[0].text, "Invalid pointer to data function");
    EXPECT_EQ(count(0), total);
}

TEST_F(Online, LiveGraphPicture)
{
    for (int i = 0; i < 20; ++i) {
        now += 5 * dt::OneSecond;
        feeder.RefreshChart();
    }
    form.resize(1200, 800);
    form.show();
    form.RefreshChart();
    const QString png = graphtest::Artifact("live_graph.png");
    ASSERT_TRUE(form.chMainChart->SavePng(png, 1200, 800));
    EXPECT_GT(inkShare(QImage(png)), 0.01);
}

TEST(OnlineGraph, ShowChartOpensOnceAndClearsItsPointer)
{
    graphtest::Fixture fx;
    fx.AddData(fx.AddChannel(dtRqAnlg, 1, true), 10, BaseTime());
    TQuorOnlineGraph feeder;
    int shown = 0;
    ExecScope exec([&](TfGraphForm *f) {
        ++shown;
        EXPECT_EQ(OnlineGraphForm, f);
        EXPECT_TRUE(feeder.Shown);
        TQuorOnlineGraph other;
        other.ShowChart(fx.Lists, 60, 0);  // refused while one is open
        return 0;
    });
    feeder.ShowChart(fx.Lists, 600, 60);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(OnlineGraphForm, nullptr);
    EXPECT_EQ(feeder.Chart, nullptr);
    feeder.RefreshChart();  // after the close: nothing to feed
}

} // namespace
