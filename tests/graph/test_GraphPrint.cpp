// Printing the graph: the page plan (time slices and channel sets), the print settings with
// their stored choices, pages printed through a PDF printer with the planned count and titles,
// the chart's look back as it was afterwards, and the no-printer answer.
#include "GraphFixture.h"
#include "graph/chart/ChartScrollBarC.h"
#include "graph/chart/ChartView.h"
#include "graph/print/GraphLookKeeper.h"
#include "graph/print/GraphOutputActions.h"
#include "ui/report/QuorReportPreview.h"
#include "graph/print/GraphPrintPlan.h"
#include "graph/print/uLightGraphPrintPreview.h"
#include "graph/print/uLightGraphPrintSetting.h"
#include "graph/window/TGraphSeriesModel.h"
#include "graph/window/uLightGraph.h"
#include "graph/window/uQuorViewerChart.h"
#include "model/QuorAppFolders.h"
#include "platform/AppRegIni.h"
#include "platform/OsHelpers.h"
#include "platform/ResourceStrings.h"
#include "platform/TDateTime.h"
#include "platform/UiSeam.h"
#include "TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPrinter>
#include <QPrinterInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>
#include <iomanip>

using namespace rsid;

namespace {

// Reads the count from pdfinfo's "Pages:" line. When that line is absent, as for a file that was
// not written, the answer is -1, which no expected page count can match.
int pdfPages(const QString &file)
{
    const QRegularExpressionMatch m =
        QRegularExpression("Pages: +(\\d+)").match(graphtest::RunTool("pdfinfo", {file}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Setting the first and the last page to the same number limits pdftotext to one page, and the
// closing "-" sends the text to standard output instead of a file beside the PDF.
QString pdfPageText(const QString &file, int page)
{
    return graphtest::RunTool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), file, "-"});
}

// TDateTime counts in days, so a whole number is midnight, and hours and seconds are fractions of
// one: T0 + 1.5 * H is half past one that night.
const double T0 = 46000.0;  // a day, as TDateTime
const double H = 1.0 / 24;
const double S = 1.0 / 86400;

// Builds the series list for the planner from a short string. "caacaa" gives the curve numbers 0 0
// 0 1 1 1, with the alarm flag set on the second, third, fifth and sixth entries.
std::vector<TPrintSeriesRole> roles(const char *kinds)
{
    // "c" a channel series, "a" an alarm series of the channel before it.
    std::vector<TPrintSeriesRole> r;
    // The counter goes up at each 'c' before the entry is stored, so the first channel is curve 0.
    // A string has to begin with 'c', or its first alarm would belong to curve -1.
    int curve = -1;
    for (const char *k = kinds; *k; ++k) {
        if (*k == 'c')
            ++curve;
        r.push_back({*k == 'a', curve});
    }
    return r;
}

// Turns a string such as "101" into flags, one per series in the order of roles(). Any character
// other than '1' counts as hidden.
std::vector<bool> bits(const char *ones)
{
    std::vector<bool> b;
    for (const char *k = ones; *k; ++k)
        b.push_back(*k == '1');
    return b;
}

// The inverse of bits(), so that a failed comparison prints two readable strings like "100" and
// "001" rather than two vectors.
QString visibleSet(const std::vector<bool> &v)
{
    QString s;
    for (bool b : v)
        s += b ? '1' : '0';
    return s;
}

// ---------------------------------------------------------------------------------------------
// The page plan.

TEST(GraphPagePlan, TimePagesCountWholeSecondsAndNeverFallBelowOne)
{
    // Near 46000 a double resolves about 7e-12 day, or 0.6 microseconds, so T0 + 2 * H minus T0
    // need not be exactly 7200 s. Two pages are expected all the same, while a real extra second
    // begins a third page. The last row divides a whole day into minutes: 1440 pages.
    const struct { double span; int seconds; int pages; } cases[] = {
        {2 * H, 3600, 2},          // exactly two hours
        {2 * H + S, 3600, 3},      // one second more
        {2 * H - S, 3600, 2},
        {0, 3600, 1},              // a single time stamp: one page, never none
        {10 * H, 0, 1},            // no time division
        {59 * S, 60, 1},
        {1.0, 60, 1440},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CountTimePages(T0, T0 + c.span, c.seconds), c.pages) << c.span * 86400 << " s / " << c.seconds;
}

// Each case gives the dialog's choices, the series, which of them are shown and the data and
// screen ranges, and lists the pages expected from them in print order.
TEST(GraphPagePlan, PagesWithTheirRangesAndVisibleSets)
{
    struct Page {
        double lo, hi;  // offsets from T0 in hours; lo > hi: the axis keeps its range
        const char *visible;
    };
    struct Case {
        const char *name;
        TGraphPrintParams params;
        const char *kinds, *shown;
        TGraphPrintRanges ranges;
        std::vector<Page> pages;
    };
    // The from - to range is filled in for every case, half an hour past T0 until one and a half
    // hours past it. Cases with XScale 0 or 1 therefore also prove that the planner ignores it
    // unless XScale is 2.
    auto params = [](int xScale, int pageSeconds, bool separately, bool selectedOnly, bool alarms) {
        TGraphPrintParams p;
        p.XScale = std::uint8_t(xScale);
        p.PageSeconds = pageSeconds;
        p.ChanSeparately = separately;
        p.SelectedChannelsOnly = selectedOnly;
        p.Alarm = alarms;
        p.XStart = T0 + 0.5 * H;
        p.XEnd = T0 + 1.5 * H;
        return p;
    };
    // Data over two hours; the screen was zoomed to the second hour.
    const TGraphPrintRanges twoHours{T0, T0 + 2 * H, T0 + 1 * H, T0 + 2 * H};
    // With lo above hi this page expects PageRange to answer false, which leaves the axis as it
    // is.
    const Page none{1, 0, nullptr};
    const std::vector<Case> cases = {
        {"all together, one page", params(0, 0, false, false, false), "ccc", "101", twoHours, {{none.lo, none.hi, "111"}}},
        {"selected only keeps the hidden channel hidden", params(0, 0, false, true, false), "ccc", "101", twoHours,
         {{none.lo, none.hi, "101"}}},
        {"entire record slices start at the first sample, not at the zoom", params(0, 3600, false, false, false), "c",
         "1", twoHours, {{0, 1, "1"}, {1, 2, "1"}}},
        {"on the screen slices the screen", params(1, 1800, false, false, false), "c", "1", twoHours,
         {{1, 1.5, "1"}, {1.5, 2, "1"}}},
        {"from - to slices the chosen range", params(2, 1800, false, false, false), "c", "1", twoHours,
         {{0.5, 1, "1"}, {1, 1.5, "1"}}},
        {"each channel separately, one hidden, selected only", params(0, 0, true, true, false), "ccc", "101",
         twoHours, {{none.lo, none.hi, "100"}, {none.lo, none.hi, "001"}}},
        {"channels times slices, time pages fastest", params(0, 3600, true, true, false), "ccc", "101", twoHours,
         {{0, 1, "100"}, {1, 2, "100"}, {0, 1, "001"}, {1, 2, "001"}}},
        {"alarm series follow their own channel", params(0, 0, true, false, true), "caacaa", "100100", twoHours,
         {{none.lo, none.hi, "111000"}, {none.lo, none.hi, "000111"}}},
        {"alarms off", params(0, 0, true, false, false), "caacaa", "111111", twoHours,
         {{none.lo, none.hi, "100000"}, {none.lo, none.hi, "000100"}}},
        {"selected only prints only the alarm lines shown", params(0, 0, false, true, true), "caacaa", "110101",
         twoHours, {{none.lo, none.hi, "110101"}}},
        {"alarm lines of a hidden channel stay hidden", params(0, 0, false, true, true), "caacaa", "011111",
         twoHours, {{none.lo, none.hi, "000111"}}},
        {"a single time stamp is one page", params(0, 3600, false, false, false), "c", "1",
         TGraphPrintRanges{T0, T0, T0, T0}, {{none.lo, none.hi, "1"}}},
        {"no channel shown is still one page", params(0, 0, true, true, false), "cc", "00", twoHours,
         {{none.lo, none.hi, "00"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TGraphPagePlan plan = PlanGraphPages(c.params, roles(c.kinds), bits(c.shown), c.ranges);
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // pages by the planned page count.
        ASSERT_EQ(plan.PageCount(), int(c.pages.size()));
        for (int p = 1; p <= plan.PageCount(); ++p) {
            // Plan pages count from 1 and the expected list from 0.
            const Page &want = c.pages[std::size_t(p - 1)];
            double lo = 0, hi = 0;
            const bool ranged = plan.PageRange(p, lo, hi);
            EXPECT_EQ(ranged, want.lo <= want.hi) << "page " << p;
            // The limits are compared only if both sides agree that there is a range, so a wrong
            // answer from PageRange is reported once and not again through meaningless numbers.
            if (ranged && want.lo <= want.hi) {
                // 1e-9 day is less than a tenth of a millisecond, enough for rounding in the sums
                // and far below the whole seconds that the slices are made of.
                EXPECT_NEAR(lo, T0 + want.lo * H, 1e-9) << "page " << p;
                EXPECT_NEAR(hi, T0 + want.hi * H, 1e-9) << "page " << p;
            }
            EXPECT_EQ(visibleSet(plan.PageVisibility(p)), QString(want.visible)) << "page " << p;
        }
    }
}

// The hidden alarm line in "1101" stays hidden and the page has no range of its own, so the chart
// is taken over exactly as it stands, without any of the dialog's choices.
TEST(GraphPagePlan, CurrentScreenIsOnePageOfTheChartAsShown)
{
    const TGraphPagePlan plan = PlanCurrentScreen(roles("caac"), bits("1101"));
    EXPECT_EQ(plan.PageCount(), 1);
    double lo, hi;
    EXPECT_FALSE(plan.PageRange(1, lo, hi));
    EXPECT_EQ(visibleSet(plan.PageVisibility(1)), QString("1101"));
}

// ---------------------------------------------------------------------------------------------
// The settings dialog and its "Printing" section.

struct PrintStore : ::testing::Test {
    quortest::ScratchDir dir;
    std::unique_ptr<AppRegIni> store;
    void SetUp() override
    {
        store = std::make_unique<AppRegIni>(dir.file("settings.ini"));
        // The print code receives a plain pointer while the fixture keeps ownership, so the store
        // has to outlive each use of it.
        SetGraphPrintStore(store.get());
    }
    // The pointer is withdrawn here because gtest destroys the fixture's members after TearDown,
    // and it would otherwise point to a store that no longer exists.
    void TearDown() override { SetGraphPrintStore(nullptr); }
};

TEST_F(PrintStore, DefaultsAndEveryKeyRoundTrip)
{
    // The settings file is still empty at this point, so these values come from the defaults. A
    // unit of -1 means that nothing is chosen in the unit list.
    TGraphPrintSettings d;
    d.Read(*store);
    EXPECT_EQ(d.XScale, 0);
    EXPECT_EQ(d.YScale, 0);
    EXPECT_FALSE(d.PageSizeEnable);
    EXPECT_EQ(d.PageSizeAmount, 1);
    EXPECT_EQ(d.PageSizeUnit, -1);
    EXPECT_EQ(d.GraphLeft, 10);
    EXPECT_EQ(d.LineGrids, 1);

    TGraphPrintSettings v;
    v.XScale = 2;  // "From - to:" and "Manual scale:" come back the next time
    v.YScale = 2;
    v.PageSizeEnable = true;
    v.PageSizeAmount = 7;
    v.PageSizeUnit = 1;
    v.Alarm = true;
    v.SelectedChannelsOnly = true;
    // The line widths and margins all get different values, so two keys swapped between Write and
    // Read would show up in the comparison below.
    v.LineGraph = 2;
    v.LineAxes = 3;
    v.LineGrids = 4;
    v.GraphLeft = 5;
    v.GraphRight = 6;
    v.GraphTop = 7;
    v.GraphBottom = 8;
    v.ChanSeparately = true;
    v.Write(*store);
    // Two keys are read directly by section and name: if Write and Read agreed on a changed name,
    // the round trip alone would still pass, but choices stored earlier would be lost.
    EXPECT_EQ(store->ReadInteger("Printing", "XScale"), 2);
    EXPECT_EQ(store->ReadInteger("Printing", "PageSizeUnit"), 1);
    // A second store opened on the same file shows that Write reached the disk and not just the
    // memory of the first store.
    AppRegIni again(dir.file("settings.ini"));
    TGraphPrintSettings r;
    r.Read(again);
    for (const auto &[name, a, b] : std::vector<std::tuple<const char *, int, int>>{
             {"XScale", r.XScale, 2}, {"YScale", r.YScale, 2}, {"PageSizeEnable", r.PageSizeEnable, 1},
             {"PageSizeAmount", r.PageSizeAmount, 7}, {"PageSizeUnit", r.PageSizeUnit, 1}, {"Alarm", r.Alarm, 1},
             {"SelectedChannelsOnly", r.SelectedChannelsOnly, 1}, {"LineGraph", r.LineGraph, 2},
             {"LineAxes", r.LineAxes, 3}, {"LineGrids", r.LineGrids, 4}, {"GraphLeft", r.GraphLeft, 5},
             {"GraphRight", r.GraphRight, 6}, {"GraphTop", r.GraphTop, 7}, {"GraphBottom", r.GraphBottom, 8},
             {"ChanSeparately", r.ChanSeparately, 1}})
        EXPECT_EQ(a, b) << name;
    // Unit 1 stands for hours, so an amount of 7 gives 25200 seconds.
    EXPECT_EQ(r.PageSeconds(), 7 * 3600);

    store->WriteInteger("Printing", "XScale", 9);  // unknown: the first choice
    store->WriteInteger("Printing", "PageSizeUnit", 5);
    // The same object is read again while it still holds 2 and 1. Read must therefore replace
    // values it does not know with the fallback, not just leave the fields alone.
    r.Read(*store);
    EXPECT_EQ(r.XScale, 0);
    EXPECT_EQ(r.PageSizeUnit, -1);
}

TEST_F(PrintStore, DialogOpensWithTheStoredChoicesAndOkFillsTheParams)
{
    TGraphPrintSettings v;
    v.XScale = 2;
    v.YScale = 2;
    v.PageSizeEnable = true;
    v.PageSizeAmount = 2;
    v.PageSizeUnit = 1;
    v.ChanSeparately = true;
    // The choices go through the store because the dialog takes them from there, while the ranges
    // and the question of a second axis come from the params passed in.
    v.Write(*store);
    TGraphPrintParams in;
    in.XStart = dt::encodeDateTime(2026, 3, 14, 10, 0, 0);
    in.XEnd = dt::encodeDateTime(2026, 3, 14, 12, 30, 15);
    in.YMin = -1.5;
    in.YMax = 42.25;
    in.HasY2 = false;
    TGraphPrintParams out;
    // The hook runs in place of the dialog's modal loop: it receives the finished dialog, acts as
    // the user and returns the result that ShowPrintSettings evaluates.
    TfLightGraphPrintSetting::ExecHook = [&](TfLightGraphPrintSetting *d) {
        EXPECT_EQ(d->windowTitle(), "Setting parameters for graph printout");
        EXPECT_TRUE(d->RbXFromTo->isChecked());
        EXPECT_TRUE(d->RbYManual->isChecked());
        EXPECT_TRUE(d->RbEachSeparately->isChecked());
        EXPECT_TRUE(d->EdStart->isEnabled());
        EXPECT_TRUE(d->EdYMin->isEnabled());
        EXPECT_TRUE(d->EdY2Min->isHidden());  // no second axis
        // Choosing the automatic scale must lock the manual fields at once. It also changes the
        // stored 2 to 0, which is looked for below both in the params and in the store.
        d->RbYAuto->setChecked(true);
        EXPECT_FALSE(d->EdYMin->isEnabled());
        // A quarter of an hour moves the start from 10:00:00 to 10:15:00, written in the same text
        // form that the field itself uses.
        d->EdStart->setText(TfLightGraphPrintSetting::DateTimeText(in.XStart + 0.25 * H));
        d->SeLeft->setValue(12);
        d->show();
        QCoreApplication::processEvents();
        QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
        d->grab().save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/graph_print_settings.png"));
        d->BbOKClick();
        return d->result();
    };
    // ShowPrintSettings reads its start values from the same object that it fills, so a copy is
    // passed and the original remains for comparison.
    out = in;
    ASSERT_TRUE(ShowPrintSettings(out));
    TfLightGraphPrintSetting::ExecHook = nullptr;
    EXPECT_EQ(out.XScale, 2);
    EXPECT_EQ(out.YScale, 0);
    // 1e-7 day is about 9 milliseconds, so a start that was off by even one second in the trip
    // through the text would fail.
    EXPECT_NEAR(out.XStart, in.XStart + 0.25 * H, 1e-7);
    EXPECT_NEAR(out.XEnd, in.XEnd, 1e-7);  // the text shows seconds: the range reads back
    EXPECT_EQ(out.PageSeconds, 7200);
    EXPECT_TRUE(out.ChanSeparately);
    EXPECT_EQ(out.GraphLeft, 12);
    // OK updates the store as well as the params, so that the next dialog opens with these
    // choices.
    EXPECT_EQ(store->ReadInteger("Printing", "YScale"), 0);
    EXPECT_EQ(store->ReadInteger("Printing", "GraphLeft"), 12);
}

// The date fields show their whole text, from the first digit, in every locale's format.
TEST_F(PrintStore, DateFieldsShowTheirWholeText)
{
    // A default-constructed QLocale is the current default, so this keeps the setting that the end
    // of the test puts back for the tests after it.
    const QLocale saved;
    // The three locales differ in the order, separators and length of a date. The default has to
    // be set before the dialog is made, since its texts are formatted from it.
    for (const QLocale &l : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates),
                             QLocale(QLocale::Czech, QLocale::CzechRepublic)}) {
        QLocale::setDefault(l);
        SCOPED_TRACE(l.name().toStdString());
        TGraphPrintParams p;
        p.XStart = dt::encodeDateTime(2026, 12, 28, 20, 58, 58);
        p.XEnd = dt::encodeDateTime(2026, 12, 31, 23, 59, 59);
        int checked = 0;
        TfLightGraphPrintSetting::ExecHook = [&](TfLightGraphPrintSetting *d) {
            d->show();
            QCoreApplication::processEvents();
            for (QLineEdit *e : {d->EdStart, d->EdEnd}) {
                QStyleOptionFrame opt;
                opt.initFrom(e);
                // The style gives the rectangle inside the frame, which is narrower than the
                // widget. Comparing with the widget's full width would let a clipped text pass.
                const QRect text = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
                // Qt's line edit keeps 2 pixels free at each side of its text.
                EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), text.width() - 4) << e->text().toStdString();
                // A line edit scrolls to keep its cursor in view, so with the cursor at the end
                // the first digits of a tight field could be pushed out.
                EXPECT_EQ(e->cursorPosition(), 0);
                ++checked;
            }
            return int(QDialog::Rejected);
        };
        EXPECT_FALSE(ShowPrintSettings(p));
        // Two fields per locale shows that the hook really ran. Otherwise the width comparisons
        // could be skipped without a failure.
        EXPECT_EQ(checked, 2);
    }
    TfLightGraphPrintSetting::ExecHook = nullptr;
    QLocale::setDefault(saved);
}

TEST_F(PrintStore, ValueThatDoesNotParseKeepsTheDialogOpenOnItsEdit)
{
    ScriptedUiSeam seam;
    TGraphPrintParams in;
    in.XStart = T0;
    in.XEnd = T0 + H;
    // With a second axis present, EdY2Max is among the fields that OK reads, so the test covers
    // one date field and one number field.
    in.HasY2 = true;
    for (const char *bad : {"EdStart", "EdY2Max"}) {
        SCOPED_TRACE(bad);
        seam.boxes.clear();
        // The dialog is made directly instead of through ShowPrintSettings, so that it can still
        // be examined after OK was refused.
        TfLightGraphPrintSetting d(in, store.get());
        d.show();
        // Both manual choices are switched on so that the field under test is in use. The other
        // fields keep valid texts and cannot be the cause of the message.
        d.RbXFromTo->setChecked(true);
        d.RbYManual->setChecked(true);
        QLineEdit *e = d.findChild<QLineEdit *>(bad);
        ASSERT_TRUE(e);
        e->setText("13/45/20x6 99:99");
        d.BbOKClick();
        // QDialog::Rejected is also 0, so this alone would not tell a refused OK from a closed
        // dialog. The visibility on the next line does.
        EXPECT_EQ(d.result(), 0);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.focusWidget(), e);
        // Exactly one message is expected: reading stops at the field that fails, and the message
        // quotes the text found there.
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_TRUE(seam.boxes[0].text.contains("13/45/20x6")) << seam.boxes[0].text.toStdString();
        EXPECT_FALSE(store->SectionExists("Printing"));  // nothing stored
    }
}

// A page size without a unit cannot be turned into seconds, so OK treats it as no page size at
// all.
TEST_F(PrintStore, UnitListWithoutChoiceUnticksThePageSize)
{
    TfLightGraphPrintSetting d(TGraphPrintParams{}, store.get());
    d.CbPageSize->setChecked(true);
    d.CbPageUnit->setCurrentIndex(-1);
    d.BbOKClick();
    EXPECT_FALSE(d.CbPageSize->isChecked());
    // The fallback passed here is true, so a key that was not written fails too; a stored false is
    // needed to pass.
    EXPECT_FALSE(store->ReadBool("Printing", "PageSizeEnable", true));
    EXPECT_EQ(d.Params().PageSeconds, 0);
}

// ---------------------------------------------------------------------------------------------
// Printing from the graph window.

// What a chart shows that a printout must leave as it was.
struct LookSnapshot {
    std::vector<bool> active;
    // The comparison is exact, with no tolerance for the doubles, so a printout has to put back
    // the very same limits and positions.
    std::vector<std::tuple<bool, double, double, double, double, bool>> axes;  // auto, lo, hi, start, end, visible
    std::vector<AnnotationLook> annotations;
    PanelLook panel;
    TitleLook title;
    LegendLook legend;
    int undoIndex = 0;
    bool bottomBarShown = false;
    bool operator==(const LookSnapshot &) const = default;

    // The fields that differ, for the failure message.
    friend void PrintTo(const LookSnapshot &s, std::ostream *os)
    {
        *os << "undo " << s.undoIndex << " bar " << s.bottomBarShown << " active ";
        for (bool b : s.active)
            *os << b;
        // Twelve digits show a date near 46000 to 1e-7 day, about 9 milliseconds. Ranges that
        // differ by less are still unequal but print alike.
        for (const auto &[a, lo, hi, st, en, vis] : s.axes)
            *os << "\n  axis auto " << a << " " << std::setprecision(12) << lo << ".." << hi << " pos " << st << ".."
                << en << " vis " << vis;
        *os << "\n  annotations " << s.annotations.size() << " panel " << (s.panel == LookSnapshot().panel)
            << " gradient " << s.panel.Gradient.Visible << " title " << s.title.Text.join('|').toStdString()
            << " legend " << s.legend.Visible;
    }

    static LookSnapshot Of(TfGraphForm &f)
    {
        LookSnapshot s;
        TChartModel &c = f.Chart();
        for (int i = 0; i < c.SeriesCount(); ++i)
            s.active.push_back(c.Series(i).Look.Active);
        for (int a = 0; a < int(c.Axes.size()); ++a) {
            double lo, hi;
            // The range in effect is recorded in addition to the automatic flag, so an automatic
            // axis that comes back with other limits is noticed as well.
            c.EffectiveRange(a, lo, hi);
            const AxisLook &l = c.Axis(a);
            s.axes.emplace_back(l.Automatic, lo, hi, l.StartPosition, l.EndPosition, l.Visible);
        }
        s.annotations = c.Annotations;
        s.panel = c.Panel;
        s.title = c.Title;
        s.legend = c.Legend;
        s.undoIndex = f.ZoomUndoIndex();
        // isHidden tells whether the bar itself was hidden, whereas isVisible would also turn
        // false when the window around it is not on the screen.
        s.bottomBarShown = !f.BottomScrollBar->isHidden();
        return s;
    }
};

// A history window: two analog channels with alarm series and a two-state channel, 200 samples
// a minute apart (3 h 19 min), a note callout, a title and the legend shown.
struct PrintWindow : PrintStore {
    graphtest::Fixture fx;
    std::unique_ptr<TfGraphForm> f;
    QTemporaryDir out;
    // The preview hook adds one count per preview opened and one label and picture per page, so an
    // empty list means that no preview came up.
    std::vector<int> pageCounts;
    std::vector<QString> pageLabels;
    std::vector<QImage> pageImages;
    QString previewPicture;  // where the preview window is kept as a picture

    void SetUp() override
    {
        PrintStore::SetUp();
        for (int c = 0; c < 2; ++c) {
            TFlatData &fd = fx.AddData(fx.AddChannel(dtRqAnlg, 1), 200, graphtest::BaseTime());
            for (int i = 0; i < fd.Items.Count(); ++i) {
                auto *w = fd.Items[i].As<TFlatItemAnlg>();
                // The first channel swings between 15 and 25 and the second between 25 and 35, so
                // the two curves stay apart on a shared axis.
                w->Value = 20 + 10 * c + 5 * std::sin(i / 15.0 + c);
                // The alarm is on in every third block of 25 samples, starting with the second:
                // samples 25 to 49, 100 to 124 and 175 to 199.
                fd.Items[i].As<TFlatItemWith2Alarms>()->Alarm1 = (i / 25) % 3 == 1;
            }
        }
        fx.AddData(fx.AddChannel(dtRqBin, 0), 200, graphtest::BaseTime());
        f = std::make_unique<TfGraphForm>();
        f->SetDisplayMode(gdmDatabase);
        TQUORViewerChart::BuildSeries(*f, fx.Lists);
        f->Chart().Title.Text = QStringList{"Boiler room"};
        f->Chart().Title.Visible = true;
        f->Chart().Legend.Visible = true;
        AnnotationLook note;
        note.ID = 1;
        note.Text = QStringList{"Valve opened"};
        // 0.05 day is 72 minutes after the first sample, which puts the callout well inside the 3
        // h 19 min of data.
        note.XVal = graphtest::BaseTime() + 0.05;
        note.YVal = 22;
        note.Left = 300;
        note.Top = 120;
        f->Chart().Annotations.push_back(note);
        f->FillSeriesList();
        f->ArrangeToolbar();
        f->resize(1100, 700);
        f->show();
        // The pending show and resize events are handled first, so the refresh after it works with
        // the window's final layout.
        QCoreApplication::processEvents();
        f->RefreshChart();
        // Sending the job to a PDF file lets the tests run without a printer and leaves a result
        // whose pages can be counted and read.
        TfGraphPreview::PrinterSetUpHook = [this](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(out.filePath("print.pdf"));
        };
        // Stands in for the user in the preview: it visits each page in turn, notes what is shown
        // and then presses Print, so the preview and the printed file can be compared.
        TfGraphPreview::ExecHook = [this](TfGraphPreview *p) {
            if (!previewPicture.isEmpty()) {
                p->show();
                p->GoToPage(2);
                QCoreApplication::processEvents();
                p->grab().save(previewPicture);
            }
            for (int page = 1; page <= p->PageCount(); ++page) {
                p->GoToPage(page);
                pageLabels.push_back(p->LabPage->text());
                pageImages.push_back(p->PageImage());
            }
            pageCounts.push_back(p->PageCount());
            p->BPrintClick();
            return int(QDialog::Accepted);
        };
    }
    void TearDown() override
    {
        // The hooks are static and hold a pointer to this fixture, so they must be gone before the
        // next test creates another one.
        TfGraphPreview::PrinterSetUpHook = nullptr;
        TfGraphPreview::ExecHook = nullptr;
        TfLightGraphPrintSetting::ExecHook = nullptr;
        // The window goes before the base class withdraws the print store, so the store is still
        // in place for as long as the window exists.
        f.reset();
        PrintStore::TearDown();
    }
    // The dialog answered with these choices.
    void Choose(int xScale, int pageCount, int unit, bool separately, bool selectedOnly, bool alarms)
    {
        // The choices are captured by value because the hook runs later, from PrintGraph, when
        // this call and its parameters are gone.
        TfLightGraphPrintSetting::ExecHook = [=](TfLightGraphPrintSetting *d) {
            (xScale == 0 ? d->RbXEntire : xScale == 1 ? d->RbXScreen : d->RbXFromTo)->setChecked(true);
            d->CbPageSize->setChecked(pageCount > 0);
            // A page count of 0 unticks the page size above, and the amount is then kept at 1 so
            // that the spin box gets a usable number.
            d->SePageSize->setValue(std::max(1, pageCount));
            d->CbPageUnit->setCurrentIndex(unit);
            (separately ? d->RbEachSeparately : d->RbAllTogether)->setChecked(true);
            d->CbSelectedOnly->setChecked(selectedOnly);
            d->CbAlarm->setChecked(alarms);
            d->SeLeft->setValue(10);
            d->SeRight->setValue(10);
            d->SeTop->setValue(10);
            d->SeBottom->setValue(10);
            d->BbOKClick();
            return d->result();
        };
    }
    QString printed() const { return out.filePath("print.pdf"); }
};

TEST_F(PrintWindow, EachChannelByTheHourPrintsThePlannedPagesAndTheLookComesBack)
{
    // Zoomed into the second hour: the slices of the entire record still start at its start.
    const double t0 = graphtest::BaseTime();
    f->ZoomToValues(t0 + 1.2 * H, t0 + 1.8 * H, 15, 40, false);
    // The zoom has to be the current undo step before the printout, or the later comparison of the
    // index would say nothing about it.
    ASSERT_EQ(f->ZoomUndoIndex(), 0);
    const LookSnapshot before = LookSnapshot::Of(*f);
    QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
    previewPicture = QStringLiteral(QUOR_BINARY_DIR "/artifacts/graph_print_preview_window.png");
    // Entire record, one hour to a page, each channel separately, shown channels only, with alarm
    // lines.
    Choose(0, 1, 1, true, true, true);
    f->PrintGraph(false);

    // 3 channels x 4 hours (3 h 19 min of data).
    ASSERT_EQ(pageCounts, std::vector<int>{12});
    EXPECT_EQ(pageLabels.front(), "Page 1 of 12");
    EXPECT_EQ(pageLabels.back(), "Page 12 of 12");
    ASSERT_EQ(pdfPages(printed()), 12);
    const QString time0 = dt::toQDateTime(t0).toString("HH:mm");
    for (int page = 1; page <= 12; ++page) {
        const QString text = pdfPageText(printed(), page);
        EXPECT_TRUE(text.contains("Boiler room")) << "page " << page;
        // Time runs fastest, with four hourly slices to a channel: pages 1 to 4 belong to Ch1, 5
        // to 8 to Ch2 and 9 to 12 to Ch3. For page 5, (5 - 1) / 4 + 1 = 2.
        const int channel = (page - 1) / 4 + 1;
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(text.contains(QString("Ch%1").arg(c)), c == channel) << "page " << page << " channel " << c
                                                                           << "\n" << text.toStdString();
    }
    // The first slice starts where the data start, not where the zoom was.
    EXPECT_TRUE(pdfPageText(printed(), 1).contains(time0)) << pdfPageText(printed(), 1).toStdString();

    EXPECT_EQ(LookSnapshot::Of(*f), before);
    EXPECT_EQ(f->ZoomUndoList.Count(), 1);  // the zoom shown was already the current step

    const QString art = QStringLiteral(QUOR_BINARY_DIR "/artifacts/graph_print_page");
    QDir().mkpath(QFileInfo(art).path());
    // With -singlefile pdftoppm adds no page number to the name, so the picture is found under the
    // plain name with ".png".
    graphtest::RunTool("pdftoppm", {"-png", "-r", "50", "-f", "2", "-l", "2", "-singlefile", printed(), art});
    EXPECT_TRUE(QFile::exists(art + ".png"));
    ASSERT_FALSE(pageImages.empty());
    pageImages.front().save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/graph_print_preview.png"));
}

TEST_F(PrintWindow, AllTogetherOnTheScreenWithAlarmsIsOnePageAndBandsAreRestackedAfterwards)
{
    const LookSnapshot before = LookSnapshot::Of(*f);
    // What the screen shows, without time division. "Selected only" is off, so hidden alarm lines
    // are printed too, and the chart has to be changed for the page and then put back.
    Choose(1, 0, -1, false, false, true);
    f->PrintGraph(false);
    ASSERT_EQ(pageCounts, std::vector<int>{1});
    EXPECT_EQ(pageLabels.front(), "Page 1 of 1");
    EXPECT_FALSE(f->Chart().Series(1).Look.Active);  // the alarm lines printed are hidden again
    EXPECT_EQ(pdfPages(printed()), 1);
    EXPECT_EQ(LookSnapshot::Of(*f), before);
}

TEST_F(PrintWindow, PrintCurrentScreenIsOnePageWithoutTheDialog)
{
    bool dialog = false;
    // If the settings dialog opened against expectation, this hook would note it and cancel, so
    // the test would fail instead of waiting for a user.
    TfLightGraphPrintSetting::ExecHook = [&](TfLightGraphPrintSetting *) {
        dialog = true;
        return int(QDialog::Rejected);
    };
    const LookSnapshot before = LookSnapshot::Of(*f);
    // The toolbar button is clicked instead of calling PrintGraph, so the connection between the
    // two is tested as well.
    QTest::mouseClick(f->Button("SbInstantPrint"), Qt::LeftButton);
    EXPECT_FALSE(dialog);
    ASSERT_EQ(pageCounts, std::vector<int>{1});
    EXPECT_EQ(pdfPages(printed()), 1);
    const QString text = pdfPageText(printed(), 1);
    EXPECT_TRUE(text.contains("Ch1") && text.contains("Ch2") && text.contains("Ch3")) << text.toStdString();
    EXPECT_EQ(LookSnapshot::Of(*f), before);
    EXPECT_FALSE(f->Chart().Panel.Gradient.Visible);  // the page's own background is gone again
}

TEST_F(PrintWindow, PrinterThatFailsIsToldTheChartComesBackAndThePreviewCloses)
{
    QFile regular(out.filePath("regular"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    // The path treats a plain file as a folder, so the PDF cannot be created there, whatever
    // rights the test runs with.
    const QString unusable = out.filePath("regular/print.pdf");
    // Replaces the hook from SetUp for this test; TearDown clears it together with the others.
    TfGraphPreview::PrinterSetUpHook = [&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(unusable);
    };
    bool closed = false;
    TfGraphPreview::ExecHook = [&](TfGraphPreview *p) {
        p->BPrintClick();
        // The preview is expected to end as accepted even though the job failed. The failure
        // reaches the user through the error box, which names the file.
        closed = p->result() == QDialog::Accepted;
        return p->result();
    };
    ScriptedUiSeam seam;
    const LookSnapshot before = LookSnapshot::Of(*f);
    Choose(0, 1, 1, true, false, true);
    f->PrintGraph(false);
    EXPECT_TRUE(closed);
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Error);
    EXPECT_TRUE(seam.boxes[0].text.contains(unusable)) << seam.boxes[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(unusable));
    EXPECT_EQ(LookSnapshot::Of(*f), before);
}

TEST_F(PrintWindow, CancelledDialogPrintsNothingAndLeavesTheChart)
{
    TfLightGraphPrintSetting::ExecHook = [](TfLightGraphPrintSetting *) { return int(QDialog::Rejected); };
    const LookSnapshot before = LookSnapshot::Of(*f);
    f->PrintGraph(false);
    // No preview was opened, because the cancel ends PrintGraph before any page is prepared for
    // viewing.
    EXPECT_TRUE(pageCounts.empty());
    EXPECT_FALSE(QFile::exists(printed()));
    EXPECT_EQ(LookSnapshot::Of(*f), before);
}

TEST_F(PrintWindow, WithoutAPrinterThePrintPathsSaySoAndPdfStillWorks)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    // Without the hook nothing redirects the job to a PDF, so PrintGraph meets the real state of a
    // machine that has no printer.
    TfGraphPreview::PrinterSetUpHook = nullptr;
    ScriptedUiSeam seam;
    const LookSnapshot before = LookSnapshot::Of(*f);
    Choose(0, 0, -1, true, false, false);
    // The chart does not repaint while the printout is prepared; the dialog and the box
    // repaint (a window made as a child of the chart would not, and stay black).
    bool dialogPaints = false;
    // The hook that Choose installed is copied before it is replaced, so the new one can look at
    // the dialog first and then let the old one answer it.
    const auto choose = TfLightGraphPrintSetting::ExecHook;
    TfLightGraphPrintSetting::ExecHook = [&](TfLightGraphPrintSetting *d) {
        // The chart's updates are off while the dialog is open. A child widget would inherit that
        // from its parent, which is why the dialog has to be a window of its own.
        EXPECT_FALSE(f->chMainChart->updatesEnabled());
        dialogPaints = d->updatesEnabled() && d->isWindow();
        return choose(d);
    };
    std::vector<bool> boxPaints;
    seam.onBox = [&](const UiBoxRequest &r) {
        boxPaints.push_back(r.parent && r.parent->updatesEnabled() && r.parent->isVisible());
        return UiAnswer::None;
    };
    // The first round goes through the settings dialog and the second prints the screen at once.
    // Both must end in the same single warning, with the chart repainting again afterwards.
    for (bool instant : {false, true}) {
        seam.boxes.clear();
        boxPaints.clear();
        f->PrintGraph(instant);
        ASSERT_EQ(seam.boxes.size(), 1u) << instant;
        EXPECT_EQ(boxPaints, std::vector<bool>{true}) << instant;
        EXPECT_TRUE(f->chMainChart->updatesEnabled());
        EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Warning);
        EXPECT_EQ(seam.boxes[0].caption, rs(GrWarning));
        EXPECT_EQ(seam.boxes[0].text, "No printer found.");
        EXPECT_TRUE(pageCounts.empty());  // no preview
        EXPECT_EQ(LookSnapshot::Of(*f), before);
    }
    // The flag starts as false, so this also proves that the dialog was opened in the first round.
    EXPECT_TRUE(dialogPaints);
    seam.boxes.clear();
    // Queued in advance as the answer to the file question that the export button asks.
    seam.queueFileName(out.filePath("chart.pdf"));
    QTest::mouseClick(f->Button("sbPDFExport"), Qt::LeftButton);
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Information);
    EXPECT_EQ(pdfPages(out.filePath("chart.pdf")), 1);
}

TEST(GraphReportWithoutPrinter, PrintSaysThereIsNoPrinterAndPdfStillWrites)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    QTemporaryDir dir;
    ScriptedUiSeam seam;
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    f.ArrangeToolbar();
    // The print buttons stay usable without a printer, since the message appears only on a click.
    for (const char *name : {"sbPrintGraph", "SbInstantPrint"})
        EXPECT_TRUE(f.Button(name)->isEnabled()) << name;
    f.Chart().Title.Text = QStringList{"Hall"};
    const QString file = dir.filePath("hall.pdf");
    // This is a reference to the shared hook itself, so the assignment below takes effect for the
    // report code. The old value is kept aside because the new hook captures local variables and
    // must not outlive them.
    auto &hook = ReportDialogExec();
    const auto previous = hook;
    int dialogs = 0;
    hook = [&](QDialog &dlg) {
        // Each dialog is counted before its name is looked at, so a print dialog that opened by
        // mistake would raise the count to 2 and fail the test.
        ++dialogs;
        if (dlg.objectName() != "fLightGraphReport")
            return int(QDialog::Rejected);  // a print dialog: must not open
        // Print comes first and PDF second, in the same open dialog. This fixes the order of the
        // two boxes expected below and shows that the warning does not end the report.
        QTest::mouseClick(dlg.findChild<QPushButton *>("SbReportPrint"), Qt::LeftButton);
        dlg.findChild<QLineEdit *>("EdFileName")->setText(file);
        QTest::mouseClick(dlg.findChild<QPushButton *>("SbReportPDF"), Qt::LeftButton);
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(f.Button("SbReport"), Qt::LeftButton);
    hook = previous;
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(seam.boxes.size(), 2u);  // no printer, then the PDF written
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Warning);
    EXPECT_EQ(seam.boxes[0].text, "No printer found.");
    EXPECT_EQ(seam.boxes[1].kind, UiBoxKind::Information);
    EXPECT_EQ(pdfPages(file), 1);
}

TEST(PrintSettingTexts, DatesAndNumbersReadBackInAnotherLocale)
{
    const QLocale saved;
    for (const QLocale &l : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates),
                             QLocale(QLocale::Czech, QLocale::CzechRepublic)}) {
        QLocale::setDefault(l);
        SCOPED_TRACE(l.name().toStdString());
        const double when = dt::encodeDateTime(1999, 12, 31, 23, 59, 58);
        // The date and the number are written and read under the same default locale. The decimal
        // sign is a comma in German and Czech and a point in English, so a fixed format on one
        // side would fail.
        double back = 0;
        ASSERT_TRUE(TfLightGraphPrintSetting::ParseDateTime(TfLightGraphPrintSetting::DateTimeText(when), back))
            << TfLightGraphPrintSetting::DateTimeText(when).toStdString();
        EXPECT_NEAR(back, when, 1e-8);  // the century stays
        double v = 0;
        ASSERT_TRUE(TfLightGraphPrintSetting::ParseNumber(TfLightGraphPrintSetting::NumberText(-1234.5678), v));
        EXPECT_DOUBLE_EQ(v, -1234.5678);
        // Leading digits are not enough: the whole text has to be a number, and a 31st month is no
        // date in any of the three locales.
        EXPECT_FALSE(TfLightGraphPrintSetting::ParseNumber("12x", v));
        EXPECT_FALSE(TfLightGraphPrintSetting::ParseDateTime("31.31.2026 10:00:00", back));
    }
    QLocale::setDefault(saved);
}

TEST(GraphLookKeeper, SavedLookStartsFromAnEmptyDocumentInAFolderOfItsOwn)
{
    TChartModel chart;
    chart.Title.Text = QStringList{"A"};
    chart.SubTitle.Text = QStringList{"Sub"};
    chart.SubTitle.Visible = true;
    chart.AddSeries().Look.Title = "S1";
    TGraphLookKeeper first;
    ASSERT_TRUE(first.Save(chart, gdmDatabase, 1));
    // The second keeper saves the same chart with the subtitle switched off. Had it started from
    // the first keeper's file, the old [SubTitle] section would still be in it.
    TGraphLookKeeper second;
    chart.SubTitle.Visible = false;
    ASSERT_TRUE(second.Save(chart, gdmDatabase, 1));
    EXPECT_NE(first.FileName(), second.FileName());
    // The file does not lie directly in the common temporary folder but in one made for the
    // keeper, so two keepers cannot overwrite each other's look.
    EXPECT_NE(QFileInfo(first.FileName()).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    QFile f(second.FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("[SubTitle]"));  // nothing of the earlier printout
    // The subtitle is switched on again after saving, so the restore would show if it reset
    // something that the file says nothing about.
    chart.SubTitle.Visible = true;
    double width = 1;
    ASSERT_TRUE(second.Restore(chart, gdmDatabase, width));
    EXPECT_TRUE(chart.SubTitle.Visible);  // a section the saved look does not hold is left alone
    // Declared outside the block because the keeper, and with it FileName(), is gone when the file
    // is looked for again.
    QString gone;
    {
        TGraphLookKeeper scoped;
        ASSERT_TRUE(scoped.Save(chart, gdmDatabase, 1));
        gone = scoped.FileName();
        EXPECT_TRUE(QFile::exists(gone));
    }
    EXPECT_FALSE(QFile::exists(gone));  // the folder goes with the keeper
}

TEST(GraphReportLanguage, StoredLanguageChoosesThePublisherAddress)
{
    quortest::ScratchDir dir;
    // The application-wide settings are moved aside and replaced by a scratch file, so the
    // language stored on this machine neither decides the result nor gets changed.
    auto saved = std::move(QuorAppFolders::AppRegIni);
    QuorAppFolders::AppRegIni = std::make_unique<AppRegIni>(dir.file("settings.ini"));
    writeLanguageOverride(*QuorAppFolders::AppRegIni, "CS");
    const QString saveBranding = QuorAppFolders::BrandingIniFile;
    QuorAppFolders::BrandingIniFile = dir.file("missing.ini");
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    EXPECT_EQ(GraphFormReportSettings(f).WebLink, PublisherWebAddress("CS"));
    // An empty override means that no language is stored, and the English address is then
    // expected.
    writeLanguageOverride(*QuorAppFolders::AppRegIni, "");
    EXPECT_EQ(GraphFormReportSettings(f).WebLink, PublisherWebAddress("EN"));
    QuorAppFolders::AppRegIni = std::move(saved);
    QuorAppFolders::BrandingIniFile = saveBranding;
}

} // namespace

// Pictures of the print settings dialog and of the "No printer found." box on a real X
// screen, each taken of its own window with xwd while the chart waits for the printout. Run
// with QT_QPA_PLATFORM=xcb on a (virtual) X display; skipped offscreen.
TEST_F(PrintWindow, DialogsOfThePrintoutPaintOnAnXScreen)
{
    // xwd reads a window from an X server by its id, which the offscreen platform cannot offer.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X screen";
    TfGraphPreview::PrinterSetUpHook = nullptr;
    const auto xwd = [](QWidget *w, const QString &name) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        // The window has painted once it answers a round trip of the event loop.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QProcess p;
        p.start("bash", {"-c", QStringLiteral("xwd -silent -id %1 | xwdtopnm 2>/dev/null | pnmtopng > '%2'")
                                   .arg(w->winId())
                                   .arg(graphtest::Artifact(name))});
        // This wait does not run the event loop, so nothing is painted during it. That is why the
        // window has to be fully drawn before the command starts.
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
    };
    TfLightGraphPrintSetting::ExecHook = [&](TfLightGraphPrintSetting *d) {
        d->show();
        xwd(d, "print_settings_dialog_xwd.png");
        d->BbOKClick();
        return d->result();
    };
    ScriptedUiSeam seam;
    seam.onBox = [&](const UiBoxRequest &r) {
        QMessageBox box(QMessageBox::Warning, r.caption, r.text, QMessageBox::Ok, r.parent);
        // show() returns at once, where exec() would wait for a user. The box can be captured and
        // is then closed when it leaves this scope.
        box.show();
        xwd(&box, "print_no_printer_box_xwd.png");
        return UiAnswer::Ok;
    };
    f->PrintGraph(false);
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        EXPECT_EQ(seam.boxes.size(), 1u);
    }
}
