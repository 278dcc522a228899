// The online graph keeps its look across a close and a reopen through its "Last" view.
#include "GraphFixture.h"
#include "graph/chart/ChartModel.h"
#include "graph/chart/ChartView.h"
#include "graph/window/uQuorViewerChart.h"
#include "graph/store/TGraphDisplayViews.h"
#include "graph/window/uLightGraph.h"
#include "graph/window/uQuorOnLineGraph.h"
#include "model/QuorAppFolders.h"
#include "platform/UiSeam.h"
#include "graph/window/uVireoChartListBox.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <iterator>
#include <ostream>
#include <gtest/gtest.h>

namespace {

using graphtest::DataFolderScope;

// The clock is fixed at 40 minutes after the start of the test data and must be set before
// Prepare, which opens a window of 3600 seconds. Without it the window would depend on when the
// test runs.
void openOnline(TfGraphForm &form, graphtest::Fixture &fx, TQuorOnlineGraph &feeder)
{
    feeder.NowUTC = [] { return graphtest::BaseTime() + 40 * dt::OneMinute; };
    feeder.Prepare(form, fx.Lists, 3600, 0);
}

} // namespace

TEST(ChartStoreWindow, OnlineLookIsKeptAcrossCloseAndReopen)
{
    quortest::ScratchDir data;
    // The data folder is the scratch folder while this object lives, so both windows find the same
    // "Last" view and nothing of the machine's own data.
    DataFolderScope scope(data.path());
    graphtest::Fixture fx;
    fx.AddData(fx.AddChannel(dtRqAnlg, 1, true), 30, graphtest::BaseTime());
    const QString views = data.path() + "/Templates/quor";
    const QString last = views + "/Last.gpr";
    {
        TfGraphForm form;
        TQuorOnlineGraph feeder;
        openOnline(form, fx, feeder);
        // A first opening writes the look at once.
        EXPECT_TRUE(QFile::exists(last));
        EXPECT_EQ(form.Chart().Legend.Alignment, 2);
        // The legend was at 2 after opening, so the 0 found after the reopen cannot be the
        // starting look.
        form.Chart().Legend.Alignment = 0;
        form.Chart().Axis(axLeft).Grid.Color = RGBToColor(0, 0, 255);
        form.Chart().Series(0).Look.LinePen.Width = 4;
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        QFile(views + "/stale.par").open(QIODevice::WriteOnly);
        // A folder with the same ending as the stale file: the clean-up has to remove files and
        // leave folders alone.
        QDir().mkpath(views + "/keep.par");
        // The changes above were made after the first write of the look, so they reach the second
        // window only if closing this one writes the file again.
        form.show();
        form.close();
    }
    EXPECT_FALSE(QFile::exists(views + "/stale.par"));
    EXPECT_TRUE(QDir(views + "/keep.par").exists());
    {
        // A new window and a new feeder share nothing with the first pair but the fixture and the
        // data folder, so the look can come back only through the file.
        TfGraphForm form;
        TQuorOnlineGraph feeder;
        openOnline(form, fx, feeder);
        EXPECT_EQ(form.Chart().Legend.Alignment, 0);
        EXPECT_EQ(form.Chart().Axis(axLeft).Grid.Color, RGBToColor(0, 0, 255));
        EXPECT_EQ(form.Chart().Series(0).Look.LinePen.Width, 4);
        // The grid of the left axis was changed, and the right one must not appear along with it.
        EXPECT_FALSE(form.Chart().Axis(axRight).Grid.Visible);
    }
}

// The kept look never brings back the time window it was saved with: after a short history
// length, a day-long window opened hours later ends at its own now and shows the samples.
TEST(ChartStoreWindow, AReopenedLiveGraphShowsItsOwnTimeWindow)
{
    quortest::ScratchDir data;
    DataFolderScope scope(data.path());
    graphtest::Fixture fx;
    // Dates count in days, so 3.0 / 24 is three hours. The second window opens at 3 h 40 min after
    // the first sample.
    const TDateTime first = graphtest::BaseTime() + 40 * dt::OneMinute;
    const TDateTime later = first + 3.0 / 24;
    fx.AddData(fx.AddChannel(dtRqAnlg, 1, true), 200, graphtest::BaseTime());
    struct Case { int seconds; TDateTime now; const char *status; };
    // The order matters: each window leaves its look for the next one. A window of one minute
    // comes before one of a day, so a time range restored from the file would show as a wrong
    // axis.
    const Case cases[] = {
        {60, first, "<00h 01m>"},
        {86400, later, "<24h 00m>"},
        {3600, later + dt::OneMinute, "<01h 00m>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        TfGraphForm form;
        TQuorOnlineGraph feeder;
        // The lambda holds a reference to the case, which outlives the feeder of this round.
        feeder.NowUTC = [&c] { return c.now; };
        feeder.Prepare(form, fx.Lists, c.seconds, 0);
        form.resize(1000, 640);
        form.show();
        const AxisLook &b = form.Chart().Axis(axBottom);
        // Seconds become days: 60 gives about 0.00069, 3600 about 0.0417 and 86400 gives 1.
        const double width = c.seconds / 86400.0;
        EXPECT_DOUBLE_EQ(form.SeriesModel().DisplayWidth, width);
        EXPECT_NEAR(b.Minimum, c.now - width, 1e-9);
        // The axis runs on past now by a tenth of the window, which is 2.4 hours for the day-long
        // one. The tolerance of 1e-9 days is less than a tenth of a millisecond.
        EXPECT_NEAR(b.Maximum, c.now + 0.1 * width, 1e-9);
        EXPECT_TRUE(form.StatusText(2).startsWith(QString::fromLatin1(c.status))) << form.StatusText(2).toStdString();
        if (c.seconds == 86400) {
            // The samples of the last hours lie inside the window that is drawn.
            const TSeriesData &d = form.Chart().Series(0).Data;
            // This window starts 20 h 20 min before the first sample, while a range kept from the
            // one-minute window would not.
            EXPECT_GE(d.Last().X, b.Minimum);
            EXPECT_TRUE(form.chMainChart->SavePng(graphtest::Artifact("live_graph_reopened.png"), 1000, 640));
        }
        // Closing belongs to the test: it is what hands the look of this round to the next.
        form.close();
    }
}

TEST(ChartStoreWindow, AViewIndexListsItsViewsAfterLast)
{
    quortest::ScratchDir data;
    QFile f(data.file("quor.dpt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The index announces three views but describes one. The others must be skipped without
    // leaving empty entries in the list.
    f.write("[Templates]\nCount=3\n[Template2]\nName=Night\nSource=/x/Template2.gpr\n");
    // The file is closed so that its content is on disk before the store reads it.
    f.close();
    TGraphPropSaveManager store;
    std::vector<TDisplayTemplateRecord> list;
    store.LoadViewList(list, data.path(), "quor");
    ASSERT_EQ(list.size(), 2u);
    // "Last" is not in the index. The load puts it first and makes its path from the folder it was
    // given.
    EXPECT_EQ(list[0].Name, QStringLiteral("Last"));
    EXPECT_EQ(list[0].FileName, data.path() + "/Last.gpr");
    EXPECT_EQ(list[1].Name, QStringLiteral("Night"));
    ASSERT_TRUE(store.SaveViewList(list, data.path(), "quor"));
    std::vector<TDisplayTemplateRecord> again;
    store.LoadViewList(again, data.path(), "quor");
    // The saved list contained "Last" as well, so a size of 2 also shows that it is not listed
    // twice after a save and a load.
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].FileName, QStringLiteral("/x/Template2.gpr"));
}

namespace {

// Both windows of the test are built by the same steps, from the same lists and at the same size,
// so a difference between their pictures comes from the look alone.
std::unique_ptr<TfGraphForm> historyWindow(graphtest::Fixture &fx)
{
    auto form = std::make_unique<TfGraphForm>(nullptr);
    form->SetDisplayMode(gdmDatabase);
    TQUORViewerChart::BuildSeries(*form, fx.Lists);
    form->SeriesModel().SetSeriesClipping(-1);
    form->chMainChartUndoZoom();
    form->FillSeriesList();
    form->resize(1000, 700);
    form->show();
    // The chart is refreshed after the window is shown and has its size, so the caller gets it up
    // to date.
    form->RefreshChart();
    return form;
}

} // namespace

TEST(ChartStoreWindow, ALookSavedAndLoadedIntoAFreshWindowDrawsTheSamePicture)
{
    graphtest::Fixture fx;
    graphtest::FillEveryType(fx);
    auto a = historyWindow(fx);
    TChartModel &c = a->Chart();
    c.Panel.Color = RGBToColor(240, 240, 255);
    c.Legend.Visible = true;
    c.Legend.Alignment = 3;
    c.Axis(axLeft).Grid = {true, RGBToColor(0, 0, 255), 1, 1, 0};
    c.Axis(axLeft).TitleText = QStringLiteral("Value");
    c.Axis(axBottom).Inverted = false;
    c.Series(0).Look.Color = c.Series(0).Look.LinePen.Color = RGBToColor(0, 160, 0);
    c.Series(0).Look.LinePen.Width = 3;
    // The history graph's file holds fixed ranges: the picture compared is one with fixed axes.
    for (int i = 0; i < int(c.Axes.size()); ++i) {
        AxisLook &ax = c.Axis(i);
        // Axes with a manual range already have what they need, and the range of a state band is
        // not stored in the file.
        if (!ax.Automatic || ax.IsStateBand)
            continue;
        // The range shown at this moment is written into the axis while it is still automatic.
        // Clearing the flags first would fix the axis to whatever limits it held before.
        c.EffectiveRange(i, ax.Minimum, ax.Maximum);
        ax.Automatic = ax.AutomaticMinimum = ax.AutomaticMaximum = false;
    }
    a->RefreshChart();

    quortest::ScratchDir dir;
    TGraphPropSaveManager store;
    store.Kind = gdmDatabase;
    store.FileName = dir.file("look.gpr");
    ASSERT_EQ(store.OpenStore(), 0);
    store.SaveChartLook(c, true, a->SeriesModel().DisplayWidth);
    ASSERT_TRUE(store.Save());
    // The same store object is used again for loading, so it is closed here and opened once more
    // below.
    store.CloseStore();

    auto b = historyWindow(fx);
    // The fresh window must not have the width 3 by itself, or equal pictures would prove nothing
    // about the load.
    ASSERT_NE(b->Chart().Series(0).Look.LinePen.Width, 3);
    store.SetCompareMode(false, false);
    ASSERT_EQ(store.OpenStore(), 0);
    double width = b->SeriesModel().DisplayWidth;
    store.LoadChartLook(b->Chart(), width, false);
    store.CloseStore();
    // The load changes the chart model, and the refresh brings the window in line with it before
    // the picture is taken.
    b->RefreshChart();

    // Both pictures are drawn at a size of their own, whatever the size of the window.
    const QImage ia = a->chMainChart->ToImage(QSize(900, 600));
    const QImage ib = b->chMainChart->ToImage(QSize(900, 600));
    // The folder is made first, as QImage::save does not create it. The pictures are saved before
    // the comparison, so they are there to look at when it fails.
    QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
    ia.save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/chart-store-saved.png"));
    ib.save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/chart-store-loaded.png"));
    EXPECT_EQ(ia, ib);
}

namespace {

// A copy of the few values this test compares, so that it can outlive the window it was taken
// from.
struct LookParts {
    int margins[4];
    bool legendVisible, legendTransparent, legendFrame;
    int legendAlignment;
    QString titleFont;
    int titleSize;
    bool operator==(const LookParts &o) const
    {
        return std::equal(std::begin(margins), std::end(margins), std::begin(o.margins)) && legendVisible == o.legendVisible
               && legendTransparent == o.legendTransparent && legendFrame == o.legendFrame
               && legendAlignment == o.legendAlignment && titleFont == o.titleFont && titleSize == o.titleSize;
    }
    static LookParts Of(const TChartModel &c)
    {
        // The braces fill the fields by position, so this order must follow the declarations
        // above.
        return {{c.Panel.MarginLeft, c.Panel.MarginTop, c.Panel.MarginRight, c.Panel.MarginBottom},
                c.Legend.Visible, c.Legend.Transparent, c.Legend.Frame.Visible, c.Legend.Alignment,
                c.Title.Font.Name, c.Title.Font.Size};
    }
};

// GoogleTest uses this operator to print both looks when a comparison fails; otherwise it would
// show raw bytes.
std::ostream &operator<<(std::ostream &os, const LookParts &l)
{
    return os << "margins " << l.margins[0] << "/" << l.margins[1] << "/" << l.margins[2] << "/" << l.margins[3]
              << " legend visible " << l.legendVisible << " transparent " << l.legendTransparent << " frame "
              << l.legendFrame << " alignment " << l.legendAlignment << " title " << l.titleFont.toStdString() << " "
              << l.titleSize;
}

} // namespace

// A first opening without a kept look shows the look the builder gives (the history graph's
// margins and title, the legend on top with a frame on its own colour), and the next opening
// brings the same back.
TEST(ChartStoreWindow, AFirstOnlineLookIsTheBuildersAndComesBack)
{
    quortest::ScratchDir data;
    DataFolderScope scope(data.path());
    graphtest::Fixture fx;
    fx.AddData(fx.AddChannel(dtRqAnlg, 1, true), 30, graphtest::BaseTime());
    LookParts built{};
    {
        // This window is never given to a feeder, so it has the bare look of the builder. The
        // margins and the title font are taken from it, and the four legend values below are what
        // the online graph is expected to set on top.
        TfGraphForm plain;
        built = LookParts::Of(plain.Chart());
        built.legendVisible = true;
        built.legendTransparent = false;
        built.legendFrame = true;
        built.legendAlignment = 2;
    }
    LookParts first{};
    {
        TfGraphForm form;
        TQuorOnlineGraph feeder;
        openOnline(form, fx, feeder);
        // The look is taken before show and close, so it is the one the opening gave.
        first = LookParts::Of(form.Chart());
        EXPECT_EQ(first, built);
        form.show();
        form.close();
    }
    {
        TfGraphForm form;
        TQuorOnlineGraph feeder;
        openOnline(form, fx, feeder);
        // Compared with the look of the first window, not with the built one, so this checks the
        // keeping alone.
        EXPECT_EQ(LookParts::Of(form.Chart()), first);
    }
}

// After a kept look is loaded the list shows the alarm lines it draws as chosen: their ticks
// are set, a click hides the line, and hiding and showing the channel brings back exactly the
// lines that were chosen.
TEST(ChartStoreWindow, AlarmLinesOfAKeptLookAreTheChosenOnes)
{
    quortest::ScratchDir data;
    DataFolderScope scope(data.path());
    graphtest::Fixture fx;
    fx.AddData(fx.AddChannel(dtRqAnlg, 1, true), 30, graphtest::BaseTime());
    {
        TfGraphForm form;
        TQuorOnlineGraph feeder;
        openOnline(form, fx, feeder);
        // The channel is series 0, and its two alarm lines are series 1 and 2. The indexes below
        // rest on this.
        ASSERT_TRUE(form.SeriesModel().HasAlarmSeriesAt(0));
        // This ticks the first alarm line of the channel in row 0. The second stays off, so that
        // the two can be told apart after the reopen.
        form.bChartListBox->SetCheckColumn(0, true, 1);
        ASSERT_TRUE(form.Chart().Series(1).Look.Active);
        ASSERT_FALSE(form.Chart().Series(2).Look.Active);
        form.show();
        form.close();
    }
    TfGraphForm form;
    TQuorOnlineGraph feeder;
    openOnline(form, fx, feeder);
    TGraphSeriesModel &sm = form.SeriesModel();
    ASSERT_TRUE(form.Chart().Series(1).Look.Active);
    // The tick in the list and the line in the chart are separate values, and loading a look has
    // to bring them into step.
    EXPECT_TRUE(sm.Info(1).AlarmVisible) << "the tick of the line drawn";
    EXPECT_FALSE(sm.Info(2).AlarmVisible);
    sm.SetChannelActive(0, false);
    sm.SetChannelActive(0, true);
    EXPECT_TRUE(form.Chart().Series(1).Look.Active) << "the chosen line comes back with its channel";
    EXPECT_FALSE(form.Chart().Series(2).Look.Active);
    // One click has to turn the line off. If the tick had not followed the loaded look, the click
    // would set it and the line would stay.
    form.bChartListBox->ClickColumn(0, TVireoChartListBox::colAlarm1);
    EXPECT_FALSE(form.Chart().Series(1).Look.Active);
    EXPECT_FALSE(sm.Info(1).AlarmVisible);
}

// The look cannot be kept (the data folder lies under a file): opening says so once with the
// store's error and the window opens; closing only beeps.
TEST(ChartStoreWindow, AnOnlineLookThatCannotBeKeptIsToldOnce)
{
    quortest::ScratchDir data;
    // A folder cannot be created below a plain file, so each attempt to write the look fails,
    // whatever rights the test runs with.
    QFile blocker(data.file("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DataFolderScope scope(data.file("plain-file") + "/data");
    graphtest::Fixture fx;
    fx.AddData(fx.AddChannel(dtRqAnlg, 1, true), 30, graphtest::BaseTime());
    // The seam is put in place before the window opens, so the message box is recorded in its list
    // instead of waiting for a user.
    ScriptedUiSeam seam;
    TfGraphForm form;
    TQuorOnlineGraph feeder;
    openOnline(form, fx, feeder);
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Error);
    EXPECT_EQ(seam.boxes[0].text, "Error in graph module: File can not be opened.");
    // The failed write must not stop the opening: the chart has its series all the same.
    EXPECT_GT(form.Chart().SeriesCount(), 0);
    form.show();
    form.close();
    EXPECT_EQ(seam.boxes.size(), 1u) << "closing only beeps";
}
