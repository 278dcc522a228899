// Zoom steps, zoom limits, scroll bar arithmetic and the small shared graph helpers.
#include "graph/chart/ChartModel.h"
#include "graph/chart/ChartZoom.h"
#include "graph/window/uLightGraphGlob.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Records built here differ only in b, so comparing one with rec(n) tells which step the list
// stands on.
TZoomUndoRecord rec(double b)
{
    TZoomUndoRecord r;
    r.Bottom = {b, b + 1, false};
    return r;
}

// The list keeps its steps and an index to the current one, with -1 for the unzoomed chart. A push
// first cuts the steps above the index: after 1, 2, 3 and two steps back the index is 0, so
// pushing 9 leaves 1 and 9, with index 1.
TEST(ZoomUndoList, PushTruncatesUndoRedoAndUnzoomKeepsSteps)
{
    TZoomUndoList z;
    EXPECT_EQ(z.Index(), -1);
    z.Push(rec(1));
    z.Push(rec(2));
    z.Push(rec(3));
    EXPECT_EQ(z.Index(), 2);
    EXPECT_TRUE(z.StepBack());
    EXPECT_TRUE(z.StepBack());
    EXPECT_EQ(z.Index(), 0);
    z.Push(rec(9));  // drops 2 and 3
    EXPECT_EQ(z.Count(), 2);
    EXPECT_EQ(z.Index(), 1);
    EXPECT_EQ(z.Current(), rec(9));
    EXPECT_FALSE(z.CanRedo());
    // The result says whether a zoom step is still in force, not whether the index moved. Going
    // from 1 to 0 gives true; going from 0 to -1 gives false, yet the move is made and both steps
    // stay for redo.
    EXPECT_TRUE(z.StepBack());
    EXPECT_FALSE(z.StepBack());  // at the first step: a full unzoom
    EXPECT_EQ(z.Index(), -1);
    EXPECT_EQ(z.Count(), 2);
    EXPECT_TRUE(z.StepForward());
    EXPECT_EQ(z.Current(), rec(1));
    // The index is on the first step here, so the entry removed is the undone 9 at the end of the
    // list, not the current step.
    z.RemoveLast();
    EXPECT_EQ(z.Count(), 1);
}

TEST(ZoomLimits, ZoomInAndZoomOut)
{
    // Time axes count in days, so n / 86400 is n seconds: 0.9 s is at the limit and 1.5 s is not.
    // On the value axes a span of 0.00008 at 10 or at -20 is at the limit, while 0.0002 is not.
    struct Case { double min, max; bool time, limit; } cases[] = {
        {100, 100 + 0.9 / 86400, true, true},
        {100, 100 + 1.5 / 86400, true, false},
        {10, 10.00008, false, true},
        {10, 10.0002, false, false},
        {-20.00008, -20, false, true},  // negative values stop like any others
        {-20.0002, -20, false, false},
        {-0.00005, 0.00003, false, false},  // an empty axis around 0: no limit
        {0, 0, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AxisAtZoomInLimit(c.min, c.max, c.time), c.limit) << c.min << " " << c.max;

    // The limit lies one captured width beyond each end: 10 to 20 is 10 wide, which gives 10 - 10
    // = 0 and 20 + 10 = 30.
    const TZoomOutLimit l = CaptureZoomOutLimit(10, 20);
    EXPECT_DOUBLE_EQ(l.Lower, 0);
    EXPECT_DOUBLE_EQ(l.Upper, 30);
    // Once a limit is captured it decides alone, whatever the last argument says. Touching one
    // bound is enough: 0 meets Lower and 30 meets Upper, while 5 to 25 lies inside both.
    EXPECT_FALSE(AxisAtZoomOutLimit(l, 5, 25, true));
    EXPECT_TRUE(AxisAtZoomOutLimit(l, 0, 25, true));
    EXPECT_TRUE(AxisAtZoomOutLimit(l, 5, 30, false));
    EXPECT_TRUE(AxisAtZoomOutLimit({}, 5, 6, true));   // not captured: the visibility
    EXPECT_FALSE(AxisAtZoomOutLimit({}, 5, 6, false));
}

TEST(ScrollBarMath, PageRangeAndPositions)
{
    // 10 days full, 1 day visible starting at day 3.
    TScrollBarState h = ScrollBarFor(0, 10, 3, 4, false);
    // One day of ten is visible, so the full span is ten pages: 10 * 10 + 1 = 101 for the range,
    // and day 3 lies at 3 / 10 of 100, which is 30.
    EXPECT_FALSE(h.Limit);
    EXPECT_EQ(h.Page, 10);
    EXPECT_EQ(h.Range, 101);
    EXPECT_EQ(h.Position, 30);
    TScrollBarState v = ScrollBarFor(0, 10, 3, 4, true);
    // A vertical bar counts from the top while values grow upwards, so the position is mirrored
    // and the page taken off: 101 - 30 - 10 = 61.
    EXPECT_EQ(v.Position, 101 - 30 - 10);
    TScrollBarState whole = ScrollBarFor(0, 10, 0, 10, false);
    // With everything visible the page is 2 and the range 2 * 1 + 1 = 3.
    EXPECT_EQ(whole.Page, 2);
    EXPECT_EQ(whole.Range, 3);
    // An empty visible span has no page ratio, and 1e12 / 1e-6 = 1e18 pages would not fit a 32-bit
    // range; both set Limit instead of giving numbers.
    EXPECT_TRUE(ScrollBarFor(0, 10, 5, 5, false).Limit);
    EXPECT_TRUE(ScrollBarFor(0, 1e12, 0, 1e-6, false).Limit);

    // Moving the bar maps back (as position / range of the full span) and clamps at both ends.
    EXPECT_DOUBLE_EQ(ScrollBarStart(h, 0, 10, 1, false, 30), 10.0 * 30 / 101);
    // Position 101 would start the view at 10, but the visible width of 1 must still fit before
    // the end, so the start stops at 10 - 1 = 9. A negative position stops at the lower end.
    EXPECT_DOUBLE_EQ(ScrollBarStart(h, 0, 10, 1, false, 101), 9);
    EXPECT_DOUBLE_EQ(ScrollBarStart(h, 0, 10, 1, false, -5), 0);
    // The mirrored position 61 is turned back first, 101 - 61 - 10 = 30, and then gives the same
    // start as the horizontal bar, about 2.97. It is not exactly 3 because the range holds one
    // more than the hundred steps.
    EXPECT_NEAR(ScrollBarStart(v, 0, 10, 1, true, v.Position), 10.0 * 30 / 101, 1e-9);
}

TEST(GraphGlob, PaletteWidthsImageKindsAndLanguages)
{
    EXPECT_EQ(SeriesPalette[0], RGBToColor(255, 0, 0));
    EXPECT_EQ(SeriesPalette[10], RGBToColor(255, 128, 0));
    EXPECT_EQ(SeriesPalette[15], RGBToColor(166, 202, 240));
    // Series numbers past the end of the palette start again from the front: 17 - 16 = 1.
    EXPECT_EQ(SeriesColor(17), SeriesPalette[1]);

    // The units are 0 minutes, 1 hours, 2 days and 3 weeks, and the largest one that gives a whole
    // count wins. 1.5 days is 36 hours, 14 days is 2 weeks, and 90 minutes stays in minutes
    // because 1.5 hours is not whole. Zero fits them all and so comes out in weeks.
    struct W { double days; int count, unit; } widths[] = {
        {1.5, 36, 1}, {14, 2, 3}, {90.0 / 1440, 90, 0}, {1, 1, 2}, {0, 0, 3}};
    for (const W &w : widths) {
        // No case expects -1, so an output that was left unwritten fails the checks.
        int c = -1, u = -1;
        SplitDisplayWidth(w.days, c, u);
        EXPECT_EQ(c, w.count) << w.days;
        EXPECT_EQ(u, w.unit) << w.days;
    }

    // The leading dot is optional and case is ignored; an extension that is not known gives 0.
    EXPECT_EQ(BackImageKindOf(".jpeg"), 2);
    EXPECT_EQ(BackImageKindOf("png"), 3);
    EXPECT_EQ(BackImageKindOf(".BMP"), 1);
    EXPECT_EQ(BackImageKindOf(".gif"), 4);
    EXPECT_EQ(BackImageKindOf(".tif"), 0);
    TChartModel chart;
    SetBackImageKind(chart, ".Jpg");
    EXPECT_EQ(chart.Panel.BackImageKind, 2);

    EXPECT_EQ(FindChartLanguage("de"), 7);
    EXPECT_EQ(FindChartLanguage("EN"), -1);
    EXPECT_EQ(FindChartLanguage("URD"), 33);
    EXPECT_EQ(SelectChartLanguage(), -1);  // English program texts
}

// A directory's own files come before those of its subdirectories, and within it the masks apply
// in the order given, so 2.txt precedes 1.par. Each subdirectory is finished before the next: a,
// then a/x, then b.
TEST(GraphGlob, SearchFileInDirectoryOrderAndErrors)
{
    quortest::ScratchDir dir;
    QDir d(dir.path());
    ASSERT_TRUE(d.mkpath("a/x"));
    ASSERT_TRUE(d.mkpath("b"));
    for (const char *f : {"1.par", "2.txt", "a/3.par", "a/x/4.txt", "b/5.par"}) {
        QFile file(dir.file(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList found;
    SearchFileInDirectory(dir.path(), "*.txt,*.par", true, nullptr, nullptr, &found);
    const QString r = dir.path() + "/";
    EXPECT_EQ(found, (QStringList{r + "2.txt", r + "1.par", r + "a/3.par", r + "a/x/4.txt", r + "b/5.par"}));

    // A failing search must leave the caller's list as it was, so the list starts with an entry
    // that would be missed.
    QStringList untouched{"keep"};
    try {
        SearchFileInDirectory(dir.file("missing"), "*.par", false, nullptr, nullptr, &untouched);
        // Reached only when nothing was thrown. FAIL returns from the test and does not throw, so
        // the handler below cannot swallow it.
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "SearchFileInDirectory - directory SearchDir does not exist.");
    }
    EXPECT_EQ(untouched, QStringList{"keep"});
    // An empty mask is refused, and so is a call with all three outputs null, since it would have
    // nowhere to put its findings.
    EXPECT_THROW(SearchFileInDirectory(dir.path(), "", false, nullptr, nullptr, &found), std::runtime_error);
    EXPECT_THROW(SearchFileInDirectory(dir.path(), "*", false, nullptr, nullptr, nullptr), std::runtime_error);

    QDateTime t;
    // Only an existing regular file has a time here: the directory and the missing name both give
    // false instead of an exception.
    EXPECT_TRUE(GetFileTimeAsSystemTime(dir.file("1.par"), 1, t));
    EXPECT_EQ(t.timeSpec(), Qt::UTC);
    EXPECT_FALSE(GetFileTimeAsSystemTime(dir.file("a"), 1, t));
    EXPECT_FALSE(GetFileTimeAsSystemTime(dir.file("none"), 1, t));
}

} // namespace

#include "graph/window/TfLightGraphDispWidth.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QSpinBox>

namespace {

// ExecHook handles the dialog in place of a user, and what it returns arrives in result. The first
// call accepts changed values and the second cancels.
TEST(DisplayRangeDialog, OffersTheWidthInUnitsAndReturnsTheChoice)
{
    TDisplayRange cur;
    cur.DisplayWidth = 1.5;
    cur.LeftAuto = false;
    cur.LeftStart = -5;
    cur.LeftEnd = 30;
    int result = -1;
    TDisplayRange out;
    TfLightGraphDispWidth::ExecHook = [](TfLightGraphDispWidth *d) {
        // The stored 1.5 days must be offered as 36 hours, the split that SplitDisplayWidth makes.
        EXPECT_EQ(d->SeCount->value(), 36);
        EXPECT_EQ(d->CbUnit->currentText(), "hours");
        EXPECT_TRUE(d->EdStart->isEnabled());
        EXPECT_FALSE(d->EdStart2->isEnabled());
        EXPECT_TRUE(d->GbY2->isHidden());
        // Unit index 3 is weeks, so a count of 2 must come back as 14 days.
        d->SeCount->setValue(2);
        d->CbUnit->setCurrentIndex(3);
        d->CbAuto->setChecked(true);
        EXPECT_FALSE(d->EdStart->isEnabled());
        return int(QDialog::Accepted);
    };
    ShowDisplayRange(cur, result, false, out, false);
    EXPECT_EQ(result, int(QDialog::Accepted));
    EXPECT_DOUBLE_EQ(out.DisplayWidth, 14);
    EXPECT_TRUE(out.LeftAuto);

    TfLightGraphDispWidth::ExecHook = [](TfLightGraphDispWidth *d) {
        EXPECT_TRUE(d->GbY->isHidden());
        d->SeCount->setValue(5);
        return int(QDialog::Rejected);
    };
    // out still holds the 14 days and the automatic range of the accepted call, so these checks
    // show that cancelling writes the values of cur into it.
    ShowDisplayRange(cur, result, true, out, true);
    EXPECT_DOUBLE_EQ(out.DisplayWidth, 1.5);  // cancelled: unchanged
    EXPECT_FALSE(out.LeftAuto);
    // The hook is static and would otherwise still answer dialogs opened by later tests.
    TfLightGraphDispWidth::ExecHook = nullptr;
}

} // namespace
