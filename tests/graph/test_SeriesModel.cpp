// The series model without a window: numbering and colours, state bands, point states,
// legend texts, visibility, single-series mode and the live display.
#include "graph/window/TGraphSeriesModel.h"
#include "model/VireoLog.h"

#include "TestEnv.h"

#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Builds a chart and its series model with no window or event loop. Series are addressed by index
// in creation order: a channel made with alarms takes three indices, the channel itself, then
// alarm 1 and alarm 2, so s + 1 and s + 2 below are its alarm series.
struct Series : ::testing::Test {
    TChartModel chart;
    // Constructed from chart, so it must stay declared after it.
    TGraphSeriesModel sm{chart};
    // Passed through successive creation calls. A test that empties the model and starts again has
    // to set both back to 0 itself.
    int stack = 0, plain = 0;

    int analog(int decimals = 1) { return sm.CreateSeries("Dev", "An", stack, plain, false, false, std::uint8_t(decimals), {}, {}); }
    // AddAlarmSeries takes no channel index, so it has to follow directly on the CreateSeries call
    // whose channel it completes. The returned index is the channel's, not that of the last series
    // added.
    int analogWithAlarms()
    {
        const int s = sm.CreateSeries("Dev", "An", stack, plain, false, true, 1, {}, {});
        sm.AddAlarmSeries(stack);
        return s;
    }
    // The last two texts name the states 0 and 1 in that order. They become the two labels of the
    // channel's band and the value shown in its live legend text.
    int binary(bool alarms = false)
    {
        const int s = sm.CreateSeries("Dev", "Bin", stack, plain, true, alarms, 0, "Closed", "Open");
        if (alarms)
            sm.AddAlarmSeries(stack);
        return s;
    }
};

// Numbers count channels while indices count series. The first channel takes indices 0 to 2 with
// number 0, the next index 3 with number 1, and fourteen more reach number 15. The last one has
// index 18 but number 16, which wraps round the 16 colours to the first, red.
TEST_F(Series, CurveNumbersContinueAfterAlarmSeriesAndColoursRepeatAfter16)
{
    EXPECT_EQ(sm.Info(analogWithAlarms()).CurveNumber, 0);
    EXPECT_EQ(sm.Info(1).CurveNumber, 0);  // alarm series carry the channel's number
    EXPECT_EQ(sm.Info(2).CurveNumber, 0);
    EXPECT_EQ(sm.Info(analog()).CurveNumber, 1);
    for (int i = 0; i < 14; ++i)
        analog();
    const int s17 = analog();
    EXPECT_EQ(sm.Info(s17).CurveNumber, 16);
    EXPECT_EQ(chart.Series(s17).Look.Color, RGBToColor(255, 0, 0));
    EXPECT_EQ(chart.Series(3).Look.Color, RGBToColor(0, 128, 0));
    EXPECT_EQ(chart.Series(1).Look.Title, QStringLiteral("Dev An - Alarm 1"));
    EXPECT_FALSE(chart.Series(1).Look.Active);
    EXPECT_FALSE(chart.Series(1).Look.ShowInLegend);
    // Both alarm series of a channel share one axis, hence two labels on it. The bracketed number
    // is the curve number plus one, so number 0 reads [1].
    const AxisLook &band = chart.Axis(chart.Series(1).Look.VertAxis);
    ASSERT_EQ(band.Items.size(), 2u);
    EXPECT_EQ(band.Items[0].Text, QStringLiteral("[1] Alarm 1"));
    EXPECT_EQ(band.Items[1].Text, QStringLiteral("[1] Alarm 2"));
}

TEST_F(Series, ThreeTwoStateBandsStackAboveTheValueAxes)
{
    analog();
    binary();
    binary();
    binary();
    sm.ArrangeCustomAxes();
    // Each band is 3 high with a gap of 2 below it, so the tops go down by 5 from 98: 98, 93, 88.
    // The value axes end one gap below the lowest band, at 85 - 2 = 83.
    const double expected[3][2] = {{95, 98}, {90, 93}, {85, 88}};
    for (int i = 0; i < 3; ++i) {
        const AxisLook &a = chart.Axis(chart.Series(i + 1).Look.VertAxis);
        EXPECT_DOUBLE_EQ(a.StartPosition, expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(a.EndPosition, expected[i][1]) << i;
    }
    EXPECT_DOUBLE_EQ(chart.Axis(axLeft).EndPosition, 83);
    EXPECT_DOUBLE_EQ(chart.Axis(axRight).EndPosition, 83);
    const AxisLook &b = chart.Axis(chart.Series(1).Look.VertAxis);
    EXPECT_EQ(b.Items[0].Text, QStringLiteral("[2] Closed"));
    EXPECT_EQ(b.Items[1].Text, QStringLiteral("[2] Open"));
}

TEST_F(Series, OnlyBandsVisibleShareTheHeightCountingBandsNotSeries)
{
    // A two-state channel with its two alarm series shown: two bands, not three.
    const int s = binary(true);
    // Operation 3 shows the alarm 1 lines and 5 the alarm 2 lines. Three series are then active,
    // but the two alarm series lie on one axis.
    sm.SetSeriesVisibility(3);
    sm.SetSeriesVisibility(5);
    ASSERT_TRUE(chart.Series(s + 1).Look.Active);
    const AxisLook &first = chart.Axis(chart.Series(s).Look.VertAxis);
    const AxisLook &alarms = chart.Axis(chart.Series(s + 1).Look.VertAxis);
    // With no analog series the bands divide the full height: two of 46 each, with 2 left at both
    // ends and 4 between them. Counting three series instead would give three narrower shares.
    EXPECT_DOUBLE_EQ(first.StartPosition, 2);
    EXPECT_DOUBLE_EQ(first.EndPosition, 48);
    EXPECT_DOUBLE_EQ(alarms.StartPosition, 52);
    EXPECT_DOUBLE_EQ(alarms.EndPosition, 98);
    EXPECT_DOUBLE_EQ(chart.Axis(axLeft).EndPosition, 0);
}

// At the usual 5 per band, 200 bands would need 1000 percent of the plot, so they have to shrink.
// The test runs without and with a visible analog series, because the bands are laid out
// differently when the value axes need room.
TEST_F(Series, AnyNumberOfBandsFitsInsideThePlot)
{
    for (int visiblePlain : {0, 1}) {
        sm.RemoveAllSeries();
        stack = plain = 0;
        if (visiblePlain)
            analog();
        for (int i = 0; i < 100; ++i)
            binary(true);
        sm.SetSeriesVisibility(0);
        // Operation 0 shows the channels but leaves alarm series alone, so this second call is
        // needed to get 100 alarm bands beside the 100 channel bands.
        sm.SetSeriesVisibility(3);
        sm.ArrangeCustomAxes();
        // Larger than any axis position, so the first band passes the overlap check below.
        double lastStart = 1e9;
        int bands = 0;
        int prevAxis = -1;
        for (int i = 0; i < chart.SeriesCount(); ++i) {
            const int ax = chart.Series(i).Look.VertAxis;
            // Series that share a band are neighbours in index order, so comparing with the
            // previous band's axis is enough to count each band once.
            if (!chart.Series(i).Look.Active || !chart.IsCustomAxis(ax) || ax == prevAxis)
                continue;
            prevAxis = ax;
            const AxisLook &a = chart.Axis(ax);
            ++bands;
            EXPECT_GE(a.StartPosition, 0) << i;
            EXPECT_LE(a.EndPosition, 100) << i;
            EXPECT_LT(a.StartPosition, a.EndPosition) << i;
            if (visiblePlain) {
                EXPECT_LE(a.EndPosition, lastStart + 1e-9) << i;  // stacked upwards, no overlap
                lastStart = a.StartPosition;
            }
        }
        EXPECT_EQ(bands, 200);
        // However many bands there are, the value axes keep at least 30 percent of the height
        // while an analog series is visible.
        EXPECT_GE(chart.Axis(axLeft).EndPosition, visiblePlain ? 30.0 : 0.0);
    }
}

TEST_F(Series, HistoryPointsStoreOnlySamplesAndLeaveLoneStartsToTheStub)
{
    const int s = analog();
    const double t = 45000;
    // valid, invalid, valid (start), valid (continue), interrupted (start), last
    struct In { bool valid, interrupted; } in[] = {{true, false}, {false, false}, {true, false},
                                                   {true, false}, {true, true}};
    for (int i = 0; i < 5; ++i)
        sm.AddHistoryPoint(s, t + i, 10 + i, in[i].valid, in[i].interrupted);
    const TSeriesData &d = chart.Series(s).Data;
    ASSERT_EQ(d.Count(), 4);  // the invalid sample is a gap, and no stub point is stored
    // The sample at t + 1 is dropped, so the one at t + 2 has no predecessor to join and becomes a
    // start. The one at t + 4 is valid but interrupted, which also forces a new start instead of a
    // line from t + 3.
    const TPointKind kinds[] = {TPointKind::Start, TPointKind::Start, TPointKind::Line, TPointKind::Start};
    const double xs[] = {t, t + 2, t + 3, t + 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d[i].Kind, kinds[i]) << i;
        EXPECT_DOUBLE_EQ(d[i].X, xs[i]) << i;  // every point is a real sample time
    }
    // Times are in days, so this is half a second.
    EXPECT_DOUBLE_EQ(chart.Series(s).Look.StubLength, 0.5 / 86400);
}

TEST_F(Series, HistoryAlarmLineRunsFromFirstFlagToFirstSampleWithout)
{
    const int s = analogWithAlarms();
    // Samples at 100 to 104. The line starts at 101, continues at 102 and is closed at 103, the
    // first sample without the flag. The one at 104 finds no open line and stores nothing.
    const bool flags[] = {false, true, true, false, false};
    for (int i = 0; i < 5; ++i)
        sm.AddHistoryAlarmPoint(s + 1, 1, 100 + i, flags[i], false);
    const TSeriesData &d = chart.Series(s + 1).Data;
    ASSERT_EQ(d.Count(), 3);  // samples without the alarm are gaps and store nothing
    EXPECT_EQ(d[0].Kind, TPointKind::Start);
    EXPECT_DOUBLE_EQ(d[0].X, 101);
    EXPECT_EQ(d[1].Kind, TPointKind::Line);
    EXPECT_EQ(d[2].Kind, TPointKind::Line);  // the alarm end closes the line
    EXPECT_DOUBLE_EQ(d[2].X, 103);
    // Alarm 1 is drawn at level 0 and alarm 2 at level 1, matching the order of the two labels on
    // their shared band.
    EXPECT_DOUBLE_EQ(d[0].Y, 0);
    // A lone flagged sample is a start that the chart draws as a stub.
    sm.AddHistoryAlarmPoint(s + 2, 2, 200, true, false);
    // The interruption splits the line even though both samples carry the flag, so the second is a
    // start too.
    sm.AddHistoryAlarmPoint(s + 2, 2, 201, true, true);
    EXPECT_EQ(chart.Series(s + 2).Data[0].Kind, TPointKind::Start);
    EXPECT_EQ(chart.Series(s + 2).Data[1].Kind, TPointKind::Start);
    EXPECT_DOUBLE_EQ(chart.Series(s + 2).Data[1].Y, 1);
}

// Values are rounded to the series' decimals and then lose trailing zeros: 20.256 becomes 20.26,
// and 20.10 becomes 20.1 even with two decimals asked for.
TEST_F(Series, LegendTexts)
{
    const int a = analog(2);
    chart.Series(a).Data.Add(1, 20.256);
    // The user's decimal separator (whatever the test runs under), never digit grouping.
    const QString point = QLocale().decimalPoint();
    EXPECT_EQ(TGraphSeriesModel::FormatLastValue(20.256, 2), QStringLiteral("20") + point + QStringLiteral("26"));
    EXPECT_EQ(TGraphSeriesModel::FormatLastValue(20.4, 0), QStringLiteral("20"));
    EXPECT_EQ(TGraphSeriesModel::FormatLastValue(20.10, 2), QStringLiteral("20") + point + QStringLiteral("1"));
    EXPECT_EQ(TGraphSeriesModel::FormatLastValue(-1234567.5, 1), QStringLiteral("-1234567") + point + QStringLiteral("5"));
    {
        // The default locale is global to the process, so it is saved here and put back at the end
        // of the block. Otherwise later tests would format numbers by the last locale set.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(TGraphSeriesModel::FormatLastValue(12345.25, 2), QStringLiteral("12345,25"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(TGraphSeriesModel::FormatLastValue(12345.25, 2), QStringLiteral("12345.25"));
        QLocale::setDefault(before);
    }
    EXPECT_EQ(sm.LegendText(a), QStringLiteral("Dev An"));  // history graph: the title alone
    // The last value is added to the legend only in the live display.
    sm.DisplayMode = gdmOnline;
    EXPECT_EQ(sm.LegendText(a), QStringLiteral("Dev An = 20") + point + QStringLiteral("26 "));
    // A two-state series with curve number 12 shows the bare state text.
    for (int i = 0; i < 11; ++i)
        analog();
    const int b = binary(true);
    ASSERT_EQ(sm.Info(b).CurveNumber, 12);
    // The last value 1 selects the second state text, "Open".
    chart.Series(b).Data.Add(1, 1);
    EXPECT_EQ(sm.LegendText(b), QStringLiteral("Dev Bin = Open"));
    chart.Series(b + 1).Data.Add(1, 0);
    chart.Series(b + 2).Data.Add(1, 1);
    EXPECT_EQ(sm.LegendText(b + 1), QStringLiteral("Dev Bin - Alarm 1 = OFF"));
    EXPECT_EQ(sm.LegendText(b + 2), QStringLiteral("Dev Bin - Alarm 2 = ON"));
}

// The operations run one after another on the same model, so each expectation depends on the steps
// before it. Indices: a is 0 with alarms 1 and 2, b is 3, c is 4.
TEST_F(Series, VisibilityOperations)
{
    const int a = analogWithAlarms();
    const int b = binary();
    const int c = analog();
    // Put on the right axis so that operation 1 hides c although it is analog. Operation 2 later
    // moves it back to the left.
    chart.Series(c).Look.VertAxis = axRight;
    sm.SetSeriesVisibility(1);
    EXPECT_TRUE(chart.Series(a).Look.Active);
    EXPECT_FALSE(chart.Series(b).Look.Active);
    EXPECT_FALSE(chart.Series(c).Look.Active);
    sm.SetSeriesVisibility(0);
    EXPECT_TRUE(chart.Series(c).Look.Active);
    EXPECT_FALSE(chart.Series(a + 1).Look.Active);  // 0 and 1 leave alarm series alone
    sm.SetSeriesVisibility(3);
    EXPECT_TRUE(chart.Series(a + 1).Look.Active);
    EXPECT_TRUE(sm.Info(a + 1).AlarmVisible);
    EXPECT_FALSE(chart.Series(a + 2).Look.Active);
    sm.SetSeriesVisibility(4);
    EXPECT_FALSE(chart.Series(a + 1).Look.Active);
    EXPECT_FALSE(sm.Info(a + 1).AlarmVisible);
    sm.SetSeriesVisibility(2);
    EXPECT_EQ(chart.Series(c).Look.VertAxis, axLeft);
    sm.SetSeriesVisibility(7);
    EXPECT_FALSE(chart.Series(b).Look.Active);
    EXPECT_TRUE(chart.Series(a).Look.Active);
}

TEST_F(Series, LimitBinarySeriesShowsTheFirst16)
{
    for (int i = 0; i < 20; ++i)
        binary();
    sm.LimitBinarySeries();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(chart.Series(i).Look.Active, i < 16) << i;
}

// Of the 150 channels the even-numbered ones are shown, 75 in all. The series moved to the right
// axis has index 360, so restoring its axis is checked past 256 as well as the visibility.
TEST_F(Series, SingleModeRestoresEverySeriesBeyond256)
{
    for (int i = 0; i < 150; ++i)
        analogWithAlarms();  // 450 series
    for (int i = 0; i < chart.SeriesCount(); ++i)
        if (!sm.Info(i).IsAlarm)
            chart.Series(i).Look.Active = (i / 3) % 2 == 0;
    const int onRight = 3 * 120;
    chart.Series(onRight).Look.VertAxis = axRight;
    std::vector<bool> before;
    for (int i = 0; i < chart.SeriesCount(); ++i)
        before.push_back(chart.Series(i).Look.Active);
    sm.SetSeriesMode(true);
    int visible = 0;
    for (int i = 0; i < chart.SeriesCount(); ++i)
        visible += chart.Series(i).Look.Active ? 1 : 0;
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(chart.Series(onRight).Look.VertAxis, axLeft);
    sm.SetSeriesMode(false);
    // The cast turns the proxy that vector<bool> returns into a plain bool for the comparison.
    for (int i = 0; i < chart.SeriesCount(); ++i)
        EXPECT_EQ(chart.Series(i).Look.Active, bool(before[std::size_t(i)])) << i;
    EXPECT_EQ(chart.Series(onRight).Look.VertAxis, axRight);
}

// A hidden channel's alarm line goes with it, yet the choice is remembered: leaving single mode
// brings back b + 1, while b + 2, never chosen, stays hidden.
TEST_F(Series, SingleModeHidesTheAlarmLinesOfHiddenChannelsAndBringsThemBack)
{
    const int a = analogWithAlarms();
    const int b = analogWithAlarms();
    sm.SetSeriesVisibility(3);  // alarm 1 lines on
    ASSERT_TRUE(chart.Series(b + 1).Look.Active);
    sm.SetSeriesMode(true);
    EXPECT_TRUE(chart.Series(a).Look.Active);
    EXPECT_TRUE(chart.Series(a + 1).Look.Active);  // the kept channel keeps its line
    EXPECT_FALSE(chart.Series(b).Look.Active);
    EXPECT_FALSE(chart.Series(b + 1).Look.Active);
    EXPECT_FALSE(chart.Series(b + 2).Look.Active);
    // Only the kept channel's band takes room above the value axes.
    EXPECT_DOUBLE_EQ(chart.Axis(axLeft).EndPosition, TGraphSeriesModel::StackedValueAxisEnd(1));
    sm.SetSeriesMode(false);
    EXPECT_TRUE(chart.Series(b).Look.Active);
    EXPECT_TRUE(chart.Series(b + 1).Look.Active);
    EXPECT_FALSE(chart.Series(b + 2).Look.Active);
    EXPECT_DOUBLE_EQ(chart.Axis(axLeft).EndPosition, TGraphSeriesModel::StackedValueAxisEnd(2));
}

TEST_F(Series, ListTicksInSingleAndMultiMode)
{
    const int a = analogWithAlarms();
    const int b = analogWithAlarms();
    const int c = analog();
    sm.SetSeriesVisibility(5);  // alarm 2 lines on
    auto shown = [&] {
        std::vector<int> v;
        for (int i = 0; i < chart.SeriesCount(); ++i)
            if (chart.Series(i).Look.Active)
                v.push_back(i);
        return v;
    };
    struct Case {
        const char *what;
        bool single;
        int series;
        bool tick;
        bool changed;
        std::vector<int> after;
    };
    // The rows share one model and build on each other, so they cannot be reordered. Single mode
    // is entered with everything shown, which is why the sixth row, after leaving it, starts from
    // all three channels and ends with b and c.
    const Case cases[] = {
        {"multi: hiding takes the alarm line along", false, b, false, true, {a, a + 2, c}},
        {"multi: showing brings the chosen line back", false, b, true, true, {a, a + 2, b, b + 2, c}},
        {"single: a tick makes the series the only one", true, b, true, true, {b, b + 2}},
        {"single: another tick moves on", true, c, true, true, {c}},
        {"single: unticking the shown series keeps it", true, c, false, true, {c}},
        // Leaving single mode brings back the series shown before it, with their lines.
        {"multi: hiding again", false, a, false, true, {b, b + 2, c}},
        {"multi: down to one", false, b, false, true, {c}},
        {"multi: the last visible series stays", false, c, false, false, {c}},
    };
    for (const Case &k : cases) {
        if (k.single != sm.SingleMode())
            sm.SetSeriesMode(k.single);
        EXPECT_EQ(sm.ListItemTicked(k.series, k.tick), k.changed) << k.what;
        EXPECT_EQ(shown(), k.after) << k.what;
    }
}

// Adds a log file in a scratch directory, so that tests can read back what the model reports about
// refused input.
struct Live : Series {
    quortest::ScratchDir dir;
    std::unique_ptr<TVireoLog> log;
    void SetUp() override
    {
        QFile sw(dir.file("cil.cnf"));
        ASSERT_TRUE(sw.open(QIODevice::WriteOnly));
        sw.close();
        log = std::make_unique<TVireoLog>(dir.file("graph.log"), dir.file("cil.cnf"));
        // The model is rebuilt in place with the log, keeping its address and its chart, so the
        // inherited helpers work on the logging model. This has to come before any series is
        // created, since the old model's state is lost.
        sm.~TGraphSeriesModel();
        new (&sm) TGraphSeriesModel(chart, log.get());
        sm.DisplayMode = gdmOnline;
    }
    // Destroys the log first, so that the file is complete and closed before it is read. The model
    // still holds the old pointer, so call this last in a test.
    QString logText()
    {
        log.reset();
        QFile f(dir.file("graph.log"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }
};

TEST_F(Live, ContinuationAfterAStartKeepsNoStubAndAlarmsJoinFromTheThirdSample)
{
    const int s = analogWithAlarms();
    sm.InitDisplay(1000);
    const double w = sm.DisplayWidth;
    EXPECT_DOUBLE_EQ(chart.Series(s).Look.StubLength, w / 100);
    // AddNewPoint moves the index on to the channel's last series, here s + 2, so it has to be set
    // back to s before each sample. Passing it on unchanged would address an alarm series, which
    // is refused.
    int idx = s;
    sm.AddNewPoint(idx, false, true, false, true, 1000 - 0.5 * w, 5);
    EXPECT_EQ(idx, s + 2);
    idx = s;
    sm.AddNewPoint(idx, false, true, false, true, 1000 - 0.4 * w, 6);
    idx = s;
    sm.AddNewPoint(idx, false, true, false, true, 1000 - 0.3 * w, 7);
    const TSeriesData &d = chart.Series(s).Data;
    ASSERT_EQ(d.Count(), 3);  // no stub point stayed behind
    EXPECT_EQ(d[0].Kind, TPointKind::Start);
    EXPECT_EQ(d[1].Kind, TPointKind::Line);
    EXPECT_DOUBLE_EQ(d[1].X, 1000 - 0.4 * w);
    const TSeriesData &a1 = chart.Series(s + 1).Data;
    ASSERT_EQ(a1.Count(), 3);
    EXPECT_EQ(a1[0].Kind, TPointKind::MoveTo);
    EXPECT_EQ(a1[1].Kind, TPointKind::MoveTo);
    EXPECT_EQ(a1[2].Kind, TPointKind::Line);
    // An invalid sample is a gap at the last value.
    idx = s;
    sm.AddNewPoint(idx, false, false, false, false, 1000 - 0.2 * w, 99);
    // The invalid sample's own value, 99, is discarded: the gap point repeats 7, the last valid
    // value.
    EXPECT_EQ(d.Last().Kind, TPointKind::MoveTo);
    EXPECT_DOUBLE_EQ(d.Last().Y, 7);
}

TEST_F(Live, RefusedInputsAreLoggedAndAppendNothing)
{
    const int s = analogWithAlarms();
    sm.InitDisplay(1000);
    // Only three series exist, so 99 is out of range. The second attempt uses an existing index,
    // but an alarm series takes its points through its channel and not directly.
    int idx = 99;
    sm.AddNewPoint(idx, false, false, false, true, 1000, 1);
    idx = s + 2;
    sm.AddNewPoint(idx, false, false, false, true, 1000, 1);
    EXPECT_TRUE(chart.Series(s).Data.IsEmpty());
    EXPECT_TRUE(chart.Series(s + 2).Data.IsEmpty());
    const QString text = logText();
    EXPECT_TRUE(text.contains("Error: Input index out of range (AddNewPoint core)"));
    EXPECT_TRUE(text.contains("Error: Alarm series input (AddNewPoint core)"));
}

TEST_F(Live, ShiftsFitThePointAndAFarPointMovesTheWindowInOneStep)
{
    const int s = analog();
    ASSERT_FALSE(sm.SetDisplayWidth(0));
    ASSERT_FALSE(sm.SetDisplayWidth(-1));
    ASSERT_TRUE(sm.SetDisplayWidth(1.0 / 24));
    sm.InitDisplay(1000);
    int shifted = 0;
    sm.OnShifted = [&] { ++shifted; };
    const AxisLook &b = chart.Axis(axBottom);
    // With a width of one hour, the window runs from one width before the given time to a tenth of
    // a width after it.
    EXPECT_DOUBLE_EQ(b.Minimum, 1000 - 1.0 / 24);
    EXPECT_DOUBLE_EQ(b.Maximum, 1000 + 0.1 / 24);
    int idx = s;
    EXPECT_EQ(sm.AddNewPoint(idx, false, false, false, true, 1000 - 0.01, 1), 0);
    // Just past max - 10 %: one shift of 15 %.
    idx = s;
    // The limit is the right edge less 10 percent, exactly 1000 here. This point passes it by a
    // thousandth of the width, so one shift moves the edge from 1000 + 0.1 to 1000 + 0.25 widths.
    const double x = 1000 + 0.001 / 24;
    EXPECT_EQ(sm.AddNewPoint(idx, false, false, false, true, x, 1), 1);
    EXPECT_NEAR(b.Maximum, 1000 + 0.25 / 24, 1e-12);
    // A year ahead of a one-minute window: millions of 15 % steps made at once, one notice.
    ASSERT_TRUE(sm.SetDisplayWidth(dt::OneMinute));
    shifted = 0;
    idx = s;
    const double far = 1365;
    // About 365 * 1440 / 0.15, or 3.5 million steps.
    const int steps = sm.AddNewPoint(idx, false, false, false, true, far, 1);
    EXPECT_GT(steps, 1000000);
    EXPECT_EQ(shifted, 1);
    // Together these bounds demand the smallest sufficient number of steps: the point fits within
    // the limit, and one step fewer would have left it outside.
    EXPECT_LE(far, b.Maximum - 0.1 * sm.DisplayWidth + 1e-9);
    EXPECT_GT(far, b.Maximum - 0.1 * sm.DisplayWidth - 0.15 * sm.DisplayWidth);
}

// The width is in days and its hours are not wrapped at 24: 1.5 days reads 36h 00m, and 90 / 1440
// reads 01h 30m. The full display shows no width.
TEST(SeriesStatus, FloatingDisplayText)
{
    TChartModel chart;
    TGraphSeriesModel sm(chart);
    sm.DisplayWidth = 1.0 / 24;
    EXPECT_EQ(sm.DisplayStatusText(true), QStringLiteral("<01h 00m>   Floating display"));
    sm.DisplayWidth = 1.5;
    EXPECT_EQ(sm.DisplayStatusText(true), QStringLiteral("<36h 00m>   Floating display"));
    sm.DisplayWidth = 90.0 / 1440;
    EXPECT_EQ(sm.DisplayStatusText(true), QStringLiteral("<01h 30m>   Floating display"));
    EXPECT_EQ(sm.DisplayStatusText(false), QStringLiteral("Full display"));
}

} // namespace
