// Graph templates: the index in the data folder, the current template, links written on
// another machine, the axis ranges a template sets (fixed and variable, with the interval
// question answered by the test), colour lists over channels with alarm series, limit lines
// and the built-in template that is never read from a file.
#include "graph/chart/ChartModel.h"
#include "graph/store/TGraphPropSaveManager.h"
#include "graph/templates/GraphTemplateStore.h"
#include "graph/templates/TGraphPatterns.h"
#include "graph/templates/TLightGraphPattern.h"
#include "graph/window/TGraphSeriesModel.h"
#include "graph/window/uLightGraph.h"
#include "graph/window/uQuorViewerChart.h"
#include "model/QuorAppFolders.h"
#include "platform/IniFile.h"

#include "GraphFixture.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using graphtest::DataFolderScope;

// These tests write small index and template files into scratch folders, run the loading, applying
// and saving functions on them, and compare both the chart in memory and the text left on disk.
// Most cases are tables of file lines with the expected outcome. A store has to be closed and
// opened again wherever a test wants to see what reached the file and not what is still in memory.
// Questions to the user are replaced by callbacks that fill in an answer and return true, or
// return false to cancel.
void writeFile(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Every line ends in CR LF, the last one too. An empty list therefore still creates a file,
    // holding one blank line and no section.
    f.write(lines.join("\r\n").toUtf8() + "\r\n");
}

QStringList names(const TLightGraphPatternList &l)
{
    QStringList n;
    for (int i = 0; i < l.Count(); ++i)
        n << l.Items(i).Name;
    return n;
}

// The order of the members matters: scope is initialised from data.path(), so data comes first,
// and on the way out the scope ends before the directory is removed.
struct Templates : ::testing::Test {
    quortest::ScratchDir data;
    DataFolderScope scope{data.path()};
    QString folder() const { return data.path() + "/Graph/Pattern/"; }
    QString index() const { return folder() + "source.gpl"; }
};

} // namespace

TEST_F(Templates, FirstStartWritesTheIndexWithTheBuiltInEntry)
{
    // The index has to be absent here, since the test is about loading creating it.
    ASSERT_FALSE(QFile::exists(index()));
    TLightGraphPatternList list;
    LoadPatternList(list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.DefaultIndex, 0);
    EXPECT_TRUE(list.Items(0).IsDefault());
    // The file is read with a separate reader, so this checks what loading wrote to disk and not
    // the list in memory.
    TIniFile ini(index());
    EXPECT_EQ(ini.ReadInteger("General", "Count", -1), 1);
    EXPECT_EQ(ini.ReadString("General", "Default"), "default");
    EXPECT_EQ(ini.ReadString("Pattern0", "Name"), "default");
    EXPECT_EQ(ini.ReadString("Pattern0", "Link"), "default.gpn");
    // The built-in template has no file anywhere.
    EXPECT_FALSE(QFile::exists(folder() + "default.gpn"));
    EXPECT_TRUE(PatternFilePath(list.Items(0)).isEmpty());
}

TEST_F(Templates, CountWithoutTheFirstEntryGetsTheBuiltInOneInFront)
{
    // Count is 2 but the sections are numbered 1 and 2, with no Pattern0. Both are still read, the
    // built-in entry goes in front, and B moves to place 2. The corrected index is written back
    // with a count of 3.
    writeFile(index(), {"[General]", "Count=2", "Default=B", "[Pattern1]", "Name=A", "Link=" + folder() + "item1.gpn",
                        "[Pattern2]", "Name=B", "Link=" + folder() + "item2.gpn"});
    TLightGraphPatternList list;
    LoadPatternList(list);
    EXPECT_EQ(names(list), QStringList({"default", "A", "B"}));
    EXPECT_EQ(list.DefaultIndex, 2);
    TIniFile ini(index());
    EXPECT_EQ(ini.ReadInteger("General", "Count", -1), 3);
    EXPECT_EQ(ini.ReadString("General", "Default"), "B");  // kept: the count was not 0
    EXPECT_EQ(ini.ReadString("Pattern0", "Link"), "default.gpn");
}

TEST_F(Templates, TheCurrentTemplateIsKnownByItsPlaceInTheList)
{
    // The expected number is a place in the loaded list, not a section number. In the first case A
    // stands in Pattern2, but Pattern1 is missing and takes no place, so A is entry 1.
    struct Case {
        const char *what;
        QStringList lines;
        QStringList names;
        int current;
    };
    const QString l = "Link=" + folder();
    // Where the default name finds no loaded entry, the current one falls back to 0. That covers
    // the unknown name Z and also B in a section past the count, which exists in the file but is
    // not loaded.
    const std::vector<Case> cases = {
        {"a missing section before the current one",
         {"[General]", "Count=3", "Default=A", "[Pattern0]", "Name=default", "Link=default.gpn", "[Pattern2]",
          "Name=A", l + "item2.gpn"},
         {"default", "A"}, 1},
        {"an entry without a link after the current one",
         {"[General]", "Count=3", "Default=B", "[Pattern0]", "Name=default", "Link=default.gpn", "[Pattern1]",
          "Name=B", l + "item1.gpn", "[Pattern2]", "Name=C", "Link="},
         {"default", "B"}, 1},
        {"a name that matches no entry",
         {"[General]", "Count=2", "Default=Z", "[Pattern0]", "Name=default", "Link=default.gpn", "[Pattern1]",
          "Name=B", l + "item1.gpn"},
         {"default", "B"}, 0},
        {"sections beyond the count",
         {"[General]", "Count=1", "Default=B", "[Pattern0]", "Name=default", "Link=default.gpn", "[Pattern1]",
          "Name=B", l + "item1.gpn"},
         {"default"}, 0},
        {"no general section",
         {"[Pattern0]", "Name=default", "Link=default.gpn"},
         {"default"}, 0},
    };
    for (const Case &c : cases) {
        // The file is truncated on each write, so no section of the previous case is left over.
        writeFile(index(), c.lines);
        TLightGraphPatternList list;
        LoadPatternList(list);
        EXPECT_EQ(names(list), c.names) << c.what;
        EXPECT_EQ(list.DefaultIndex, c.current) << c.what;
    }
}

TEST_F(Templates, SavedIndexKeepsTheCurrentNameAndLinksFromElsewhereAreFoundInTheFolder)
{
    // Only item3.gpn exists in the folder. The two absolute links below name other places but end
    // in this file name, and that is how they are resolved.
    writeFile(folder() + "item3.gpn", {"[Series]", "PenWidth=4"});
    TLightGraphPatternList list;
    // Loading first puts the built-in entry at 0, so the three added ones get the places 1 to 3
    // and DefaultIndex 2 means "Moved".
    LoadPatternList(list);
    // The file name has to be cut off at a backslash here, whatever separator the running platform
    // uses.
    list.Add("Windows", "C:\\Users\\op\\AppData\\Graph\\Pattern\\item3.gpn");
    list.Add("Moved", "/old/data/Graph/Pattern/item3.gpn");
    list.Add("Relative", "item4.gpn");
    list.DefaultIndex = 2;
    ASSERT_TRUE(SavePatternList(list));
    TLightGraphPatternList again;
    LoadPatternList(again);
    EXPECT_EQ(names(again), QStringList({"default", "Windows", "Moved", "Relative"}));
    EXPECT_EQ(again.DefaultIndex, 2);
    EXPECT_EQ(PatternFilePath(again.Items(1)), folder() + "item3.gpn");
    EXPECT_EQ(PatternFilePath(again.Items(2)), folder() + "item3.gpn");
    // A relative link names a file of the template folder, never of the current directory.
    EXPECT_EQ(PatternFilePath(again.Items(3)), folder() + "item4.gpn");

    // The lowest free number is taken, judged by the files present: item1 is free although item3
    // exists. With 1, 2 and 3 present the answer is item4, even though the saved list already has
    // a link of that name without a file.
    EXPECT_EQ(NewPatternFileName(), folder() + "item1.gpn");
    writeFile(folder() + "item1.gpn", {});
    writeFile(folder() + "item2.gpn", {});
    EXPECT_EQ(NewPatternFileName(), folder() + "item4.gpn");
}

TEST(TemplatesUnusableFolder, IndexThatCannotBeWrittenIsReportedAndTheListStillLoads)
{
    quortest::ScratchDir data;
    // A plain file stands where the data folder should be, so no Graph/Pattern folder can be
    // created below it and writing the index has to fail.
    writeFile(data.file("plain"), {"not a folder"});
    DataFolderScope scope(data.file("plain"));
    TLightGraphPatternList list;
    LoadPatternList(list);
    // The failed write costs only the file: the list in memory still has its built-in entry, so
    // callers can rely on at least one.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.Items(0).IsDefault());
    EXPECT_FALSE(SavePatternList(list));
}

namespace {

// A chart with one analog series on the left axis and one on the right, ten hours of points.
struct RangeChart {
    TChartModel chart;
    TDateTime t0 = graphtest::BaseTime();
    explicit RangeChart(bool withPoints = true)
    {
        for (int axis : {axLeft, axRight}) {
            TChartSeries &s = chart.AddSeries();
            s.Look.VertAxis = axis;
            // The points lie at minutes 0 to 600, so the last one is exactly 600 minutes after t0,
            // which the interval test relies on. Without points the series exist but are empty.
            if (withPoints)
                for (int i = 0; i <= 600; ++i)
                    s.Data.Add(t0 + i * dt::OneMinute, 10 + axis + i * 0.01);
        }
    }
};

struct Store {
    quortest::ScratchDir dir;
    TGraphPropSaveManager store;
    void open(const QStringList &lines)
    {
        // The store is closed before its file is replaced, so one Store can be opened several
        // times with different lines, each time starting from the new text.
        store.CloseStore();
        store.FileName = dir.file("t.gpn");
        writeFile(store.FileName, lines);
        store.Kind = gdmDatabase;
        ASSERT_EQ(store.OpenStore(), 0);
    }
};

// Builds the expected answer of ApplyTemplateAxisRanges with one flag per axis, so that a case
// compares the whole set and also catches an axis reported by mistake.
TTemplateAxes bits(bool left, bool right, bool bottom)
{
    TTemplateAxes b;
    b[taLeft] = left;
    b[taRight] = right;
    b[taBottom] = bottom;
    return b;
}

} // namespace

TEST(TemplateAxisRanges, FixedRangesAndWhatTheyReport)
{
    struct Axis {
        bool automatic;
        double lo, hi;
    };
    struct Case {
        const char *what;
        QStringList lines;
        Axis leftBefore, bottomBefore;
        Axis left, bottom;
        // The axes reported as changed. This is not simply before against after: a fixed axis can
        // become automatic unreported, and an axis that was automatic already can be reported.
        TTemplateAxes changed;
    };
    const Axis aut{true, 0, 0};
    const Axis fixedLeft{false, 1, 2}, fixedBottom{false, 46000, 46001};
    RangeChart probe;
    // This store exists only to supply a document, because the date-time texts of the cases are
    // made from one.
    Store s0;
    s0.open({});
    const QString dateText = TemplateDateTimeText(*s0.store.Document(), probe.t0);
    const QString laterText = TemplateDateTimeText(*s0.store.Document(), probe.t0 + 0.25);
    // The bottom axis is given up for a minimum near zero alone, the left one only when both ends
    // are near zero: 0.01 and -0.05 make it automatic, 0 and 40 are a range. A missing maximum
    // also gives up the range. An axis the template does not enable becomes automatic too, but
    // without being reported.
    const std::vector<Case> cases = {
        {"nothing enabled", {}, fixedLeft, fixedBottom, aut, aut, bits(false, false, false)},
        {"fixed bottom range as numbers",
         {"[BottomAxis]", "AxisRangeEnabled=1", "Automatic=0", "PatternInterval=0", "Minimum=46100", "Maximum=46101.5"},
         aut, aut, aut, {false, 46100, 46101.5}, bits(false, false, true)},
        {"fixed bottom range as date-time texts",
         {"[BottomAxis]", "AxisRangeEnabled=1", "Automatic=0", "Minimum=" + dateText, "Maximum=" + laterText},
         aut, aut, aut, {false, probe.t0, probe.t0 + 0.25}, bits(false, false, true)},
        {"a bottom minimum of 0.05 lets the axis scale itself",
         {"[BottomAxis]", "AxisRangeEnabled=1", "Automatic=0", "Minimum=0.05", "Maximum=46101"},
         aut, fixedBottom, aut, aut, bits(false, false, true)},
        {"bottom without a maximum and an interval is automatic",
         {"[BottomAxis]", "AxisRangeEnabled=1", "Automatic=0", "Minimum=46100"},
         aut, fixedBottom, aut, aut, bits(false, false, true)},
        {"automatic bottom over an automatic axis changes nothing",
         {"[BottomAxis]", "AxisRangeEnabled=1", "Automatic=1"}, aut, aut, aut, aut, bits(false, false, false)},
        {"fixed left range",
         {"[LeftAxis]", "AxisRangeEnabled=1", "Automatic=0", "Minimum=5", "Maximum=50"},
         aut, aut, {false, 5, 50}, aut, bits(true, false, false)},
        {"a left range near zero at both ends is automatic and reported",
         {"[LeftAxis]", "AxisRangeEnabled=1", "Automatic=0", "Minimum=0.01", "Maximum=-0.05"},
         aut, aut, aut, aut, bits(true, false, false)},
        {"one end near zero is a range",
         {"[LeftAxis]", "AxisRangeEnabled=1", "Automatic=0", "Minimum=0", "Maximum=40"},
         aut, aut, {false, 0, 40}, aut, bits(true, false, false)},
        {"automatic left over a fixed axis is a change",
         {"[LeftAxis]", "AxisRangeEnabled=1", "Automatic=1"}, fixedLeft, aut, aut, aut, bits(true, false, false)},
        {"left without a maximum over an automatic axis is no change",
         {"[LeftAxis]", "AxisRangeEnabled=1", "Automatic=0", "Minimum=5"}, aut, aut, aut, aut, bits(false, false, false)},
        {"left not enabled over a fixed axis: automatic, not reported",
         {"[LeftAxis]", "AxisRangeEnabled=0", "Automatic=0", "Minimum=5", "Maximum=50"},
         fixedLeft, aut, aut, aut, bits(false, false, false)},
    };
    for (const Case &c : cases) {
        RangeChart rc;
        AxisLook &left = rc.chart.Axis(axLeft), &bottom = rc.chart.Axis(axBottom);
        left.Automatic = c.leftBefore.automatic;
        left.Minimum = c.leftBefore.lo;
        left.Maximum = c.leftBefore.hi;
        bottom.Automatic = c.bottomBefore.automatic;
        bottom.Minimum = c.bottomBefore.lo;
        bottom.Maximum = c.bottomBefore.hi;
        Store s;
        s.open(c.lines);
        int asked = 0;
        // The callback would accept, but no case here switches the variable interval on, so the
        // count has to stay 0. Asking in a fixed-range case would show a needless question.
        const TTemplateAxes changed = ApplyTemplateAxisRanges(s.store, rc.chart, [&](TDateTime &, int &) {
            ++asked;
            return true;
        });
        EXPECT_EQ(asked, 0) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(left.Automatic, c.left.automatic) << c.what;
        EXPECT_EQ(bottom.Automatic, c.bottom.automatic) << c.what;
        // The ends are compared only for a fixed axis; on an automatic one the stored values carry
        // no expectation.
        if (!c.left.automatic) {
            EXPECT_DOUBLE_EQ(left.Minimum, c.left.lo) << c.what;
            EXPECT_DOUBLE_EQ(left.Maximum, c.left.hi) << c.what;
        }
        if (!c.bottom.automatic) {
            // One second of tolerance leaves room for ends that went through date-time text.
            EXPECT_NEAR(bottom.Minimum, c.bottom.lo, dt::OneSecond) << c.what;
            EXPECT_NEAR(bottom.Maximum, c.bottom.hi, dt::OneSecond) << c.what;
        }
        // No case has a section for the right axis, so work on the other two must not reach it.
        EXPECT_TRUE(rc.chart.Axis(axRight).Automatic) << c.what;
    }
}

TEST(TemplateAxisRanges, VariableIntervalByEachChoiceAndCancel)
{
    const QStringList variable = {"[BottomAxis]", "AxisRangeEnabled=1", "Automatic=0", "PatternInterval=1",
                                  "PatternIntervalLength=90"};
    // Dates count in days, so 90 minutes are 90 / 1440 = 0.0625.
    const double L = 90 * dt::OneMinute;
    struct Case {
        int choice;
        bool withPoints;
        double lo, hi;  // relative to the first point
    };
    // Half a day is 720 minutes, past the last point at 600. An interval from the answered start
    // therefore cannot be mistaken for one placed by the data.
    const double start = 0.5;  // the answer's start, relative to the first point
    // Choice 0 starts at the answer, 1 at the first point, and 2 ends at the last point: 600 - 90
    // gives minutes 510 to 600.
    const std::vector<Case> cases = {
        {0, true, start, start + L},
        {1, true, 0, L},
        {2, true, 600 * dt::OneMinute - L, 600 * dt::OneMinute},
        // Without points the interval begins at the answer's start.
        {1, false, start, start + L},
        {2, false, start, start + L},
    };
    for (const Case &c : cases) {
        RangeChart rc(c.withPoints);
        Store s;
        s.open(variable);
        TDateTime preset = 0;
        // Both arguments work in two directions: the start arrives holding the proposal, which is
        // noted before it is overwritten, and leaves holding the answer.
        const TTemplateAxes changed = ApplyTemplateAxisRanges(s.store, rc.chart, [&](TDateTime &st, int &ch) {
            preset = st;
            st = rc.t0 + start;
            ch = c.choice;
            return true;
        });
        // The variable lines contain no start, so the current time is proposed. One minute of
        // tolerance covers the time the test itself takes.
        EXPECT_NEAR(preset, dt::now(), 1.0 / 1440) << "no start kept yet: now";
        EXPECT_EQ(changed, bits(false, false, true)) << c.choice;
        const AxisLook &b = rc.chart.Axis(axBottom);
        EXPECT_FALSE(b.Automatic);
        EXPECT_NEAR(b.Minimum, rc.t0 + c.lo, 1e-9) << c.choice;
        EXPECT_NEAR(b.Maximum, rc.t0 + c.hi, 1e-9) << c.choice;
        // The start answered is kept in the template file at once and offered next time.
        s.store.CloseStore();
        ASSERT_EQ(s.store.OpenStore(), 0);
        ApplyTemplateAxisRanges(s.store, rc.chart, [&](TDateTime &st, int &) {
            EXPECT_NEAR(st, rc.t0 + start, dt::OneSecond);
            return false;
        });
    }
    // Cancel leaves the axis as it was and reports nothing.
    RangeChart rc;
    // A fixed range unlike any result above is set first, so an axis left alone can be told from
    // one that was reset to automatic.
    rc.chart.Axis(axBottom).Automatic = false;
    rc.chart.Axis(axBottom).Minimum = rc.t0 + 0.1;
    rc.chart.Axis(axBottom).Maximum = rc.t0 + 0.2;
    Store s;
    s.open(variable);
    const TTemplateAxes changed = ApplyTemplateAxisRanges(s.store, rc.chart, [](TDateTime &, int &) { return false; });
    EXPECT_TRUE(changed.none());
    EXPECT_FALSE(rc.chart.Axis(axBottom).Automatic);
    EXPECT_DOUBLE_EQ(rc.chart.Axis(axBottom).Minimum, rc.t0 + 0.1);
    EXPECT_DOUBLE_EQ(rc.chart.Axis(axBottom).Maximum, rc.t0 + 0.2);
    s.store.CloseStore();
    // A cancelled question must not leave a start in the file either, or it would be proposed next
    // time.
    EXPECT_FALSE(TIniFile(s.store.FileName).ValueExists("PatternEditor", "TimeInit"));
}

namespace {

// Two analog channels with their alarm series, and a two-state channel.
struct SeriesChart {
    TChartModel chart;
    // The model is bound to the chart, so the chart has to be declared, and thus constructed,
    // before it.
    TGraphSeriesModel model{chart};
    SeriesChart()
    {
        int stack = 0, plain = 0;
        for (int c = 0; c < 2; ++c) {
            model.AddSeries(c, "Dev", QString("Ch%1").arg(c), stack, plain, false, true, 1, "", "");
            // Each call adds two series, so the channels stand at places 0, 3 and 6 and the alarm
            // series at 1, 2, 4 and 5.
            model.AddAlarmSeries(stack);
        }
        model.AddSeries(2, "Dev", "Door", stack, plain, true, false, 0, "closed", "open");
    }
};

} // namespace

// Values no axis can show (NaN, infinities, the start not below the end, out of every date,
// an interval of no length) are not taken from a template: the axis scales itself or takes a
// sane value, both when the template is applied and when the editor reads it.
TEST(TemplateAxisRanges, ValuesNoAxisCanShowAreNotTaken)
{
    struct Case {
        const char *what;
        QStringList lines;
    };
    // The last two texts are finite numbers, so a test for NaN and infinity alone would let them
    // through. The checks below therefore limit the size as well.
    const QStringList garbage = {"nan", "inf", "-inf", "1e308", "-1e300"};
    std::vector<Case> cases;
    for (const QString &g : garbage) {
        cases.push_back({"left minimum", {"[LeftAxis]", "AxisRangeEnabled=1", "Automatic=0", "Minimum=" + g, "Maximum=30"}});
        cases.push_back({"right maximum", {"[RightAxis]", "AxisRangeEnabled=1", "Automatic=0", "Minimum=1", "Maximum=" + g}});
        cases.push_back({"bottom maximum", {"[BottomAxis]", "AxisRangeEnabled=1", "Automatic=0", "PatternInterval=0",
                                            "Minimum=46000", "Maximum=" + g}});
        cases.push_back({"limit line", {"[Additional]", "LimitLineHiEnable=1", "LimitLineHiValue=" + g}});
    }
    cases.push_back({"start above end", {"[LeftAxis]", "AxisRangeEnabled=1", "Automatic=0", "Minimum=30", "Maximum=10"}});
    // Zero and negative lengths would give an empty or reversed interval. The last value is the
    // largest 32-bit signed integer, about 1.49 million days when taken as minutes.
    for (const char *length : {"0", "-5", "2147483647"})
        cases.push_back({"interval length", {"[BottomAxis]", "AxisRangeEnabled=1", "Automatic=0", "PatternInterval=1",
                                             QString("PatternIntervalLength=") + length}});
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ": " << c.lines.join(' ').toStdString());
        RangeChart rc;
        Store s;
        s.open(c.lines);
        // The interval cases ask for a start, so the question is accepted here; cancelling would
        // leave the axis untouched and prove nothing about the length.
        ApplyTemplateAxisRanges(s.store, rc.chart, [&](TDateTime &st, int &ch) {
            st = rc.t0;
            ch = 0;
            return true;
        });
        for (int axis : {axLeft, axRight, axBottom}) {
            double lo = 0, hi = 0;
            // The effective range is what gets drawn, whether the axis is fixed or scales itself
            // to the points, so one check serves both allowed outcomes.
            rc.chart.EffectiveRange(axis, lo, hi);
            EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi) && lo < hi) << axis << ": " << lo << " .. " << hi;
            EXPECT_LT(hi - lo, 1e14) << axis;
        }
        // Reopening lets the full template and the editor's reader start from the file again.
        s.store.CloseStore();
        ASSERT_EQ(s.store.OpenStore(), 0);
        TTemplateAxes changed;
        // The limit line cases are looked at only from here on, since the call above deals with
        // axis ranges alone.
        ApplyTemplate(s.store, rc.chart, false, false, changed, [](TDateTime &, int &) { return false; });
        for (const ColorLineLook &l : rc.chart.LimitLines)
            EXPECT_TRUE(std::isfinite(l.Value) && std::abs(l.Value) < 1e16) << l.Value;
        TPatternAxesSettings ax;
        TColorSchema colors;
        TPatternAdditionalSettings add;
        TPatternSeriesSettings series;
        ReadTemplateSettings(s.store, ax, colors, add, series);
        for (double v : {ax.LeftMin, ax.LeftMax, ax.RightMin, ax.RightMax, ax.BottomMin, ax.BottomMax,
                         add.LimitLineHi.Value})
            EXPECT_TRUE(std::isfinite(v) && std::abs(v) < 1e16) << v;
        // The editor's values have to be in order as well: for the case with 30 above 10 it may
        // not be handed the reversed pair.
        EXPECT_LT(ax.LeftMin, ax.LeftMax);
        EXPECT_LT(ax.RightMin, ax.RightMax);
        EXPECT_GE(ax.PatternIntervalLength, 1);
    }
}

TEST(TemplateLook, ColourListSkipsAlarmSeriesAndIsRewrittenWhole)
{
    const TColor c0 = RGBToColor(10, 20, 30), c1 = RGBToColor(40, 50, 60), c2 = RGBToColor(70, 80, 90);
    SeriesChart sc;
    // The colours are remembered before the template is applied, so that the series it should skip
    // can be compared with their own earlier colour.
    std::vector<TColor> before;
    for (int i = 0; i < sc.chart.SeriesCount(); ++i)
        before.push_back(sc.chart.Series(i).Look.Color);
    Store s;
    // Two colours for three channels: clr0 goes to series 0, clr1 to series 3, and nothing is left
    // for series 6. The list counts channels, not series, and does not start over.
    s.open({"[ColorSchema]", "Enabled=1", "clr0=" + QString::number(c0), "clr1=" + QString::number(c1)});
    TTemplateAxes changed;
    ApplyTemplate(s.store, sc.chart, false, false, changed, [](TDateTime &, int &) { return false; });
    // Series: channel 0, its two alarm series, channel 1, its two alarm series, the two-state one.
    EXPECT_EQ(sc.chart.Series(0).Look.Color, c0);
    EXPECT_EQ(sc.chart.Series(0).Look.LinePen.Color, c0);
    EXPECT_EQ(sc.chart.Series(1).Look.Color, before[1]);
    EXPECT_EQ(sc.chart.Series(2).Look.Color, before[2]);
    EXPECT_EQ(sc.chart.Series(3).Look.Color, c1);
    EXPECT_EQ(sc.chart.Series(5).Look.Color, before[5]);
    EXPECT_EQ(sc.chart.Series(6).Look.Color, before[6]) << "the colours ran out";

    TPatternAxesSettings axes;
    TPatternSeriesSettings series;
    TPatternAdditionalSettings additional;
    TColorSchema colors;
    colors.Enabled = true;
    for (TColor c : {c0, c1, c2})
        colors.Add(c);
    // The second half is about saving and starts from a file without sections.
    s.open({});
    ASSERT_TRUE(SaveTemplate(s.store, sc.chart, axes, colors, additional, series, tpAll));
    colors.Clear();
    colors.Add(c2);
    // The list has shrunk from three colours to one. The section is replaced even when saving with
    // tpAxes, because clr1 and clr2 left over from the first save would come back as colours on
    // the next load.
    ASSERT_TRUE(SaveTemplate(s.store, sc.chart, axes, colors, additional, series, tpAxes));
    s.store.CloseStore();
    EXPECT_EQ(TIniFile(s.store.FileName).ReadSectionValues("ColorSchema"),
              QStringList({"Enabled=1", "clr0=" + QString::number(c2)}));
}

TEST(TemplateLook, LimitLinesTitleAndWidthRoundTrip)
{
    SeriesChart sc;
    sc.chart.Series(3).Look.VertAxis = axRight;
    TPatternAxesSettings axes;
    axes.RangeEnabled = TPatternAxesSettings::reLeft;
    axes.LeftAutomatic = false;
    axes.LeftMin = 10;
    axes.LeftMax = 30;
    TPatternSeriesSettings series;
    series.PenWidth = 3;
    TPatternAdditionalSettings add;
    add.ReportTitle = "Cold store";
    add.LimitLineHi = {true, 25.5, RGBToColor(255, 0, 0)};
    // A line that is switched off still has a value and a colour, and both have to survive, so
    // that switching it on again later finds them.
    add.LimitLineLo = {false, 12, RGBToColor(0, 0, 255)};
    add.LimitLine2Hi = {true, 7.25, RGBToColor(0, 160, 0)};
    add.LimitLine2Lo = {false, 1, RGBToColor(0, 0, 0)};
    TColorSchema colors;
    Store s;
    s.open({});
    ASSERT_TRUE(SaveTemplate(s.store, sc.chart, axes, colors, add, series, tpAll));
    s.store.CloseStore();

    // A second chart receives the template, so nothing seen below can be left over from the chart
    // that was saved.
    SeriesChart target;
    target.chart.LimitLines[3].Active = true;  // a line the template switches off
    target.chart.Title.Text = QStringList{"Database view"};
    ASSERT_EQ(s.store.OpenStore(), 0);
    TTemplateAxes changed;
    // No callback is passed: the template enables only the left axis, so there is no interval to
    // ask about.
    ApplyTemplate(s.store, target.chart, false, false, changed);
    EXPECT_EQ(changed, bits(true, false, false));
    // The flag is raised only while a template is being applied; left set, it would affect later
    // use of the same store.
    EXPECT_FALSE(s.store.ApplyingTemplate);
    const std::array<ColorLineLook, 4> &l = target.chart.LimitLines;
    // The order fixes the meaning of the chart's array: 0 and 1 are the upper and lower line of
    // the left axis, 2 and 3 those of the right.
    const TPatternLimitLine *want[4] = {&add.LimitLineHi, &add.LimitLineLo, &add.LimitLine2Hi, &add.LimitLine2Lo};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l[std::size_t(i)].Active, want[i]->Enabled) << i;
        EXPECT_DOUBLE_EQ(l[std::size_t(i)].Value, want[i]->Value) << i;
        EXPECT_EQ(l[std::size_t(i)].Pen.Color, want[i]->Color) << i;
    }
    EXPECT_EQ(l[0].Axis, axLeft);
    EXPECT_EQ(l[2].Axis, axRight);
    EXPECT_EQ(l[2].Tag, 1);
    EXPECT_EQ(l[3].Tag, 0);
    EXPECT_EQ(target.chart.Title.Text, QStringList{"Cold store"});
    // The width applies to alarm series too, unlike the colour list, which passes them over.
    for (int i = 0; i < target.chart.SeriesCount(); ++i)
        EXPECT_EQ(target.chart.Series(i).Look.LinePen.Width, 3) << i;
    EXPECT_FALSE(target.chart.Axis(axLeft).Automatic);
    EXPECT_DOUBLE_EQ(target.chart.Axis(axLeft).Minimum, 10);
    EXPECT_DOUBLE_EQ(target.chart.Axis(axLeft).Maximum, 30);
}

// A template moved to the template folder of another data folder (another machine) is
// found by its name, and so is the back picture that travelled beside it; a picture left
// behind is not read from its old place.
TEST_F(Templates, BackPictureTravelsWithAMovedTemplate)
{
    for (bool pictureMoved : {true, false}) {
        SCOPED_TRACE(pictureMoved);
        quortest::ScratchDir elsewhere;
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::blue);
        ASSERT_TRUE(img.save(elsewhere.file("source.png")));
        TChartModel c;
        c.Panel.BackImageKind = 3;
        c.Panel.BackImagePath = elsewhere.file("source.png");
        {
            TGraphPropSaveManager store;
            store.Kind = gdmDatabase;
            store.FileName = elsewhere.file("item1.gpn");
            ASSERT_EQ(store.OpenStore(), 0);
            // Saving the look puts a copy of the picture beside the template under the template's
            // own base name: source.png becomes item1.png next to item1.gpn.
            store.SaveChartLook(c, false, 0);
            ASSERT_TRUE(store.Save());
        }
        ASSERT_TRUE(QFile::exists(elsewhere.file("item1.png")));
        QDir().mkpath(folder());
        // The template folder is shared by both passes and QFile::rename does not replace an
        // existing file, so the first pass's files go first. A leftover item1.png would also hide
        // the case of the missing picture.
        QFile::remove(folder() + "item1.gpn");
        QFile::remove(folder() + "item1.png");
        ASSERT_TRUE(QFile::rename(elsewhere.file("item1.gpn"), folder() + "item1.gpn"));
        // In the second pass item1.png and source.png both still exist in the old place, so an
        // empty result means they were passed over, not that they were gone.
        if (pictureMoved) {
            ASSERT_TRUE(QFile::rename(elsewhere.file("item1.png"), folder() + "item1.png"));
        }
        // The link still names the old place, where the file no longer is.
        const TLightGraphPatternInfo info("Night", elsewhere.file("item1.gpn"));
        TGraphPropSaveManager store;
        store.Kind = gdmDatabase;
        store.FileName = PatternFilePath(info);
        ASSERT_EQ(store.FileName, folder() + "item1.gpn");
        ASSERT_EQ(store.OpenStore(), 0);
        TChartModel d;
        double width = 1;
        store.LoadChartLook(d, width, false);
        if (pictureMoved) {
            EXPECT_EQ(d.Panel.BackImageKind, 3);
            // The loaded path is canonical, with symbolic links resolved, so the expected one is
            // brought to the same form.
            EXPECT_EQ(d.Panel.BackImagePath, QFileInfo(folder() + "item1.png").canonicalFilePath());
        } else {
            // Without its picture the look falls back to no picture at all; kind 3 with an empty
            // path would be half a setting.
            EXPECT_EQ(d.Panel.BackImageKind, 0);
            EXPECT_TRUE(d.Panel.BackImagePath.isEmpty());
        }
    }
}

TEST_F(Templates, BuiltInTemplateIsTheStandardLookAndNoFileOfTheCurrentFolderIsRead)
{
    // A "default.gpn" and a "pattern" in the folder the program was started from.
    quortest::ScratchDir cwd;
    // Each setting here has a check below that would show it: the title, the limit line and the
    // pen width.
    const QStringList foreign = {"[Title]", "Caption=from the current folder", "[Additional]",
                                 "LimitLineHiEnable=1", "ReportTitle=foreign", "[Series]", "PenWidth=9"};
    writeFile(cwd.file("default.gpn"), foreign);
    writeFile(cwd.file("pattern"), foreign);
    const QString oldCwd = QDir::currentPath();
    // The current directory belongs to the whole process. It is set back right after the template
    // is applied, before the checks and before the scratch directory goes.
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));

    graphtest::Fixture fx;
    fx.AddData(fx.AddChannel(dtRqAnlg), 30, graphtest::BaseTime());
    fx.AddData(fx.AddChannel(dtRqAnlg), 30, graphtest::BaseTime());
    TfGraphForm form;
    form.SetDisplayMode(gdmDatabase);
    TQUORViewerChart::BuildSeries(form, fx.Lists);
    form.SetCaption("Database view");
    ASSERT_TRUE(form.Patterns);
    TChartModel &chart = form.Chart();
    // The look is spoiled first so that the outcomes differ: width 5 means nothing was applied, 9
    // that a foreign file was read, and 1 is the standard look.
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        chart.Series(i).Look.Color = chart.Series(i).Look.LinePen.Color = RGBToColor(1, 2, 3);
        chart.Series(i).Look.LinePen.Width = 5;
        chart.Series(i).Look.LinePen.Style = 9;
    }
    chart.LimitLines[0].Active = true;
    chart.Axis(axLeft).Automatic = false;
    // The data folder is fresh, so the current entry is the built-in one.
    form.Patterns->ApplyPattern();
    ASSERT_TRUE(QDir::setCurrent(oldCwd));

    // The built-in template brings no title of its own, so the form's caption stays.
    EXPECT_EQ(chart.Title.Text, QStringList{"Database view"});
    for (const ColorLineLook &l : chart.LimitLines)
        EXPECT_FALSE(l.Active);
    for (int a : {axLeft, axRight, axBottom})
        EXPECT_TRUE(chart.Axis(a).Automatic) << a;
    const TGraphSeriesModel &sm = form.SeriesModel();
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        // The standard colour goes by the curve number kept in the series model, not by the place
        // in the chart, so the expected value is taken the same way.
        EXPECT_EQ(chart.Series(i).Look.Color, SeriesColor(sm.Info(i).CurveNumber)) << i;
        EXPECT_EQ(chart.Series(i).Look.LinePen.Color, chart.Series(i).Look.Color) << i;
        EXPECT_EQ(chart.Series(i).Look.LinePen.Width, 1) << i;
        EXPECT_EQ(chart.Series(i).Look.LinePen.Style, 0) << i;
    }
}
