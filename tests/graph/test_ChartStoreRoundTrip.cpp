// A chart settings file gives back the chart it was made from: every look value the file has
// a key for comes back, and values a damaged file asks for are cut to sane ranges (and saved
// as cut, not as read).
#include "graph/chart/ChartModel.h"
#include "graph/store/TGraphPropSaveManager.h"

#include "TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, the same as an empty file, so callers assert that
// the save worked before they trust a comparison of contents.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// It returns void because ASSERT_TRUE needs that. A failed open ends this helper but not the
// calling test. The QFile closes on return, so the data is on disk before a store opens the path.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The lines of one file that the other does not have, for a readable failure.
QString changedLines(const QByteArray &a, const QByteArray &b)
{
    // Only CRLF separates lines here: a file with bare LF would count as one long line.
    const QStringList la = QString::fromUtf8(a).split(QStringLiteral("\r\n"));
    const QStringList lb = QString::fromUtf8(b).split(QStringLiteral("\r\n"));
    QStringList out;
    // The loop runs to the longer list, and value(i) gives an empty string past the end of the
    // shorter one. With 3 lines against 2, the third is reported as "text | ". A surplus line that
    // is itself empty goes unreported.
    for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i)
        if (la.value(i) != lb.value(i))
            out << la.value(i) + QStringLiteral(" | ") + lb.value(i);
    return out.join(QLatin1Char('\n'));
}

// Distinct values per use, so that two fields swapped by the store do not compare equal.
struct Values {
    // The counter is never reset, so the values depend on the order of the calls. Inserting a call
    // shifts all later values, which does no harm because the expected chart is the filled chart
    // itself.
    int n = 1;
    int next() { return n++; }
    // A colour uses up three numbers, so the first one is made of 1, 2 and 3 and the next of 4, 5
    // and 6. Narrow values such as pen widths repeat soon, and the colours are what tells two pens
    // apart.
    TColor color() { return RGBToColor(next() % 256, next() % 256, next() % 256); }
    // The braces evaluate from left to right. With the counter at 1, the colour takes 1 to 3, the
    // third value becomes 1 + 4 % 5 = 5 and the fourth 5 % 5 = 0. Both stay inside the limits the
    // damaged file test expects, so the load must not alter them.
    ChartPen pen(bool visible) { return {visible, color(), 1 + next() % 5, next() % 5, 0}; }
    ChartGradient gradient() { return {true, color(), color(), color(), next() % 4, 10 + next() % 80}; }
    // Whether a shadow shows follows from its sizes; the file keeps no flag of its own.
    ChartShadow shadow() { return {false, color(), 1 + next() % 9, 1 + next() % 9, next() % 90, false}; }
    // Sizes run from 6 to 25, well inside the 1 to 200 that the damaged file test allows. The
    // letter spacing is at least 1, so that a lost value does not pass as zero.
    ChartFont font()
    {
        ChartFont f;
        f.Name = QStringLiteral("Font%1").arg(next());
        f.Size = 6 + next() % 20;
        f.Color = color();
        f.Bold = true;
        f.Italic = true;
        f.InterCharSize = 1 + next() % 5;
        f.OutLine = pen(true);
        f.Gradient = gradient();
        f.Shadow = shadow();
        return f;
    }
};

// Text, colour, frame, font, gradient and shadow come from the counter and tell the four titles
// apart. The remaining values are the same in each title.
void fillTitle(TitleLook &t, Values &v)
{
    t.Visible = true;
    t.Text = {QStringLiteral("Title %1").arg(v.next())};
    t.Alignment = 1;
    t.AdjustFrame = false;
    t.Color = v.color();
    t.Bevel = 2;
    t.BevelSize = 5;
    t.RoundFrame = 1;
    t.Transparent = false;
    t.Transparency = 30;
    t.Frame = v.pen(true);
    t.Font = v.font();
    t.Gradient = v.gradient();
    t.Shadow = v.shadow();
}

// With manual false the range is left as the axis had it, and the three automatic flags are set
// together. The band flag and the items are not touched, so a caller may set them first.
void fillAxis(AxisLook &a, Values &v, bool manual)
{
    a.Visible = true;
    a.Inverted = true;
    a.Automatic = a.AutomaticMinimum = a.AutomaticMaximum = !manual;
    if (manual) {
        // Both limits are exact binary fractions, so they can be written as decimal text and read
        // back without rounding.
        a.Minimum = -3.25;
        a.Maximum = 41.5;
    }
    a.Increment = 0.5;
    a.Logarithmic = true;
    a.LogarithmicBase = 2;
    a.TitleText = QStringLiteral("Axis %1").arg(v.next());
    a.TitleVisible = false;
    a.TitleAngle = 45;
    a.TitleFont = v.font();
    a.LabelsVisible = false;
    a.LabelsFont = v.font();
    a.LabelsMultiLine = true;
    a.LabelsAngle = 270;
    a.LabelsRoundFirst = false;
    a.LabelsAlternate = true;
    a.LabelsStyle = 1;
    a.AxisPen = v.pen(false);
    a.Grid = v.pen(true);
    a.Ticks = v.pen(false);
    a.TicksInner = v.pen(true);
    a.MinorTicks = v.pen(true);
    a.MinorGrid = v.pen(true);
    a.TickLength = 7;
    a.TickInnerLength = 6;
    a.MinorTickLength = 5;
    a.MinorTickCount = 2;
    a.GridCentered = true;
    // For axes that are not horizontal, takeUnstored copies these two positions from the original,
    // so the horizontal axes are the ones that show whether 10 and 80 come back.
    a.StartPosition = 10;
    a.EndPosition = 80;
}

void fillMarks(MarksLook &m, Values &v)
{
    m.Visible = true;
    m.Style = 8;
    // This must be at least 1, as the reader turns 0 into 1.
    m.DrawEvery = 3;
    m.Clip = true;
    m.MultiLine = true;
    m.Font = v.font();
    m.Color = v.color();
    m.Transparent = true;
    m.Frame = v.pen(false);
    m.Arrow = v.pen(false);
    m.ArrowLength = 17;
    m.Gradient = v.gradient();
    m.Shadow = v.shadow();
    m.Angle = 90;
    m.ArrowHead = 2;
    m.ArrowHeadSize = 11;
    m.ArrowDistance = 4;
    m.Transparency = 25;
    m.RoundFrame = true;
    m.Bevel = 1;
    m.BevelSize = 3;
}

// The kind changes nothing but which axes get a manual range: with 1 all four standard axes,
// otherwise the left one alone. The chart passed in should be fresh, because a custom axis, two
// series and an annotation are added to what it holds.
void fillChart(TChartModel &c, int kind)
{
    Values v;
    c.Panel.Color = v.color();
    c.Panel.ImageInside = true;
    c.Panel.ImageTransparent = true;
    c.Panel.ImageStyle = 3;
    c.Panel.ImageLeft = 12;
    c.Panel.ImageTop = 13;
    c.Panel.BevelInner = 1;
    c.Panel.BevelOuter = 2;
    c.Panel.BevelWidth = 4;
    c.Panel.BorderSepar = 2;
    c.Panel.RoundBorder = 6;
    c.Panel.Border = v.pen(true);
    c.Panel.Gradient = v.gradient();
    c.Panel.Shadow = v.shadow();
    c.Panel.Frame = v.pen(true);
    // Four different margins, so that two sides swapped by the store are noticed.
    c.Panel.MarginLeft = 11;
    c.Panel.MarginTop = 12;
    c.Panel.MarginRight = 13;
    c.Panel.MarginBottom = 14;
    c.Panel.MarginUnits = 1;
    fillTitle(c.Title, v);
    // Among the four titles, the main one alone gets a position of its own, as it is the one whose
    // position the file keeps.
    c.Title.CustomPosition = true;
    c.Title.Left = 120;
    c.Title.Top = 15;
    fillTitle(c.SubTitle, v);
    fillTitle(c.Foot, v);
    fillTitle(c.SubFoot, v);
    c.Zoom = {false, true, 4, 2, 30, v.pen(false)};
    LegendLook &l = c.Legend;
    l.Visible = false;
    l.Inverted = true;
    l.FontSeriesColor = true;
    l.VerticalSpacing = 3;
    l.LegendStyle = 3;
    l.TextStyle = 2;
    l.CheckBoxes = true;
    l.CheckBoxesStyle = 1;
    l.DivLines = v.pen(true);
    l.Font = v.font();
    l.Color = v.color();
    l.Transparent = false;
    l.Transparency = 40;
    l.Frame = v.pen(true);
    l.Gradient = v.gradient();
    l.Shadow = v.shadow();
    l.Alignment = 0;
    l.ResizeChart = false;
    l.CustomPosition = true;
    l.Left = 33;
    l.Top = 44;
    l.SymbolsContinuous = true;
    l.SymbolWidth = 31;
    l.SymbolsPosition = 1;
    l.TopOffset = 10;
    l.Width = 140;
    l.Height = 90;
    // History views keep what every axis shows; live ones let automatic axes follow the data.
    for (int ax : {axLeft, axRight, axBottom, axTop})
        fillAxis(c.Axis(ax), v, kind == 1 || ax == axLeft);
    // The band flag and the items are set before fillAxis and the axis is added last, complete.
    // The two items differ in text, flag and font, so mixing them up shows.
    AxisLook band;
    band.IsStateBand = true;
    band.Items = {AxisItemLook{0, QStringLiteral("Off"), false, v.font()},
                  AxisItemLook{1, QStringLiteral("On"), true, v.font()}};
    fillAxis(band, v, true);
    // This is the first custom axis, which the second series below refers to as axFirstCustom.
    c.AddCustomAxis(band);
    for (int i = 0; i < 2; ++i) {
        SeriesLook &s = c.AddSeries().Look;
        // The titles must differ, because the file finds a series by its title: the section
        // [$Ser$S] in the damaged file belongs to the series titled "S".
        s.Title = QStringLiteral("Dev1 Ch%1").arg(i + 1);
        s.Active = false;
        s.Color = s.LinePen.Color = v.color();
        s.LinePen.Width = 4;
        s.LinePen.Style = 3;
        s.LinePen.EndStyle = 1;
        s.DrawAllPoints = true;
        s.InvertedStairs = true;
        s.ShowInLegend = false;
        // Just the second series has this set, so a value written to the wrong series is noticed.
        s.ColorEachPoint = i == 1;
        s.VertAxis = i == 0 ? axRight : axFirstCustom;
        s.HorizAxis = axTop;
        fillMarks(s.Marks, v);
    }
    AnnotationLook a;
    a.SerIdx = 1;
    a.PositionStatus = 2;
    // The four position values are halves and quarters, which survive the way through decimal text
    // exactly.
    a.XVal = 46000.25;
    a.YVal = 3.5;
    a.PXVal = 46000.5;
    a.PYVal = -1.25;
    // One distance is negative and one positive, to show that the sign is kept. Both lie well
    // within the limit of 10000 either way.
    a.XDist = -20;
    a.YDist = 30;
    a.Text = {QStringLiteral("one"), QStringLiteral("two")};
    a.Alignment = 1;
    a.Font = v.font();
    a.Color = v.color();
    a.Transparent = true;
    a.Transparency = 20;
    a.Bevel = 1;
    a.BevelSize = 4;
    a.RoundFrame = 1;
    a.Frame = v.pen(false);
    a.Gradient = v.gradient();
    a.Shadow = v.shadow();
    a.CalloutVisible = true;
    a.CalloutStyle = 1;
    a.CalloutSize = 6;
    a.CalloutColor = v.color();
    a.CalloutGradient = v.gradient();
    a.CalloutBorder = v.pen(false);
    a.CalloutArrow = v.pen(true);
    a.CalloutArrowHead = 2;
    a.BoxWidth = 120;
    a.BoxHeight = 40;
    c.Annotations.push_back(a);
}

// What the file layout has no key for (or the graph window puts there itself): taken from
// the original, so that everything else must have come back from the file.
void takeUnstored(TChartModel &loaded, const TChartModel &original)
{
    // The main title is not in this list, so its text and position have to come from the file. The
    // pairs hold pointers, so writing through t changes the loaded chart.
    for (auto [t, o] : {std::pair{&loaded.SubTitle, &original.SubTitle}, std::pair{&loaded.Foot, &original.Foot},
                        std::pair{&loaded.SubFoot, &original.SubFoot}}) {
        // Texts are the window's; only the main title's position is kept.
        t->Text = o->Text;
        t->CustomPosition = o->CustomPosition;
        t->Left = o->Left;
        t->Top = o->Top;
    }
    loaded.Panel.BackWallColor = original.Panel.BackWallColor;
    loaded.Zoom.Allow = original.Zoom.Allow;
    // The loop indexes the original with the sizes of the loaded chart, so both must have the same
    // axes and items. shapeAs sees to that before the load.
    for (std::size_t i = 0; i < loaded.Axes.size(); ++i) {
        AxisLook &a = loaded.Axes[i];
        const AxisLook &o = original.Axes[i];
        // Just the label font loses its letter spacing; the spacing of the axis title font is left
        // alone and must come back from the file.
        a.LabelsFont.InterCharSize = o.LabelsFont.InterCharSize;
        for (std::size_t k = 0; k < a.Items.size(); ++k) {
            a.Items[k].Font.OutLine = o.Items[k].Font.OutLine;
            a.Items[k].Font.InterCharSize = o.Items[k].Font.InterCharSize;
        }
        if (!a.Horizontal) {  // stacked by the window from the bands it shows
            a.StartPosition = o.StartPosition;
            a.EndPosition = o.EndPosition;
        }
        if (a.IsStateBand) {  // fixed around its two states: no range is stored
            a.Minimum = o.Minimum;
            a.Maximum = o.Maximum;
        }
    }
    // Annotations are created by the load, so their number may differ from the original. The loop
    // stops at the shorter list, and a difference in number then fails the comparison in the test.
    for (std::size_t i = 0; i < loaded.Annotations.size() && i < original.Annotations.size(); ++i) {
        AnnotationLook &a = loaded.Annotations[i];
        const AnnotationLook &o = original.Annotations[i];
        a.ID = o.ID;
        a.XYLoaded = o.XYLoaded;
        a.CustomPosition = o.CustomPosition;
        a.CalloutArrowHeadSize = o.CalloutArrowHeadSize;
    }
}

// A fresh chart with the same series and custom axes, as the graph window builds it.
void shapeAs(TChartModel &c, const TChartModel &like)
{
    // Custom axes are added before the series, whose VertAxis may be the index of one of them.
    for (int i = axFirstCustom; i < int(like.Axes.size()); ++i) {
        AxisLook a;
        a.IsStateBand = like.Axis(i).IsStateBand;
        // The values and texts stay, but the loop below sets each flag to true and each font to
        // its default. The false flag of "Off" and both fonts must therefore come from the file.
        a.Items = like.Axis(i).Items;
        for (AxisItemLook &item : a.Items)
            item = {item.Value, item.Text, true, {}};
        c.AddCustomAxis(a);
    }
    for (int i = 0; i < like.SeriesCount(); ++i) {
        SeriesLook &s = c.AddSeries().Look;
        // The title has to be in place before the load, which matches sections to series by it.
        // VertAxis is copied too, so the comparison says nothing about whether the file keeps it;
        // HorizAxis is left to the load.
        s.Title = like.Series(i).Look.Title;
        s.VertAxis = like.Series(i).Look.VertAxis;
    }
    // This is a list with one empty line, not an empty list. The real text has to come from the
    // file.
    c.Title.Text = {QString()};
}

// The file name, kind and compare mode are set before the store opens. False means that either the
// opening or the final write failed.
bool save(const QString &file, const TChartModel &c, int kind)
{
    TGraphPropSaveManager store;
    store.FileName = file;
    store.Kind = kind;
    store.SetCompareMode(true, false);
    if (store.OpenStore() != 0)
        return false;
    // The display width is a constant, so two files saved from equal charts do not differ by the
    // width that was loaded in between.
    store.SaveChartLook(c, true, 0.5);
    store.SaveTitleAndAnnotations(c);
    // The result is kept until after CloseStore, so the store is closed even when the write fails.
    const bool ok = store.Save();
    store.CloseStore();
    return ok;
}

// The width goes in with the caller's value and comes out as the load leaves it. The chart must
// already have its series and custom axes. A failed open leaves this helper early with the chart
// unchanged, and the calling test runs on.
void load(const QString &file, TChartModel &c, int kind, double &width)
{
    TGraphPropSaveManager store;
    store.FileName = file;
    store.Kind = kind;
    store.SetCompareMode(false, false);
    ASSERT_EQ(store.OpenStore(), 0);
    store.LoadChartLook(c, width, false);
    int count = 0, selected = 0;
    store.LoadTitleAndAnnotations(c, count, selected);
    store.CloseStore();
}

} // namespace

TEST(ChartStoreRoundTrip, EveryStoredLookValueComesBack)
{
    // Kind 1 (history) keeps manual ranges; kind 6 (a live view) the automatic ones.
    for (int kind : {1, 6}) {
        SCOPED_TRACE(kind);
        quortest::ScratchDir dir;
        TChartModel c;
        fillChart(c, kind);
        ASSERT_TRUE(save(dir.file("a.gpr"), c, kind));
        TChartModel d;
        // The shape must be there before the load, and takeUnstored must run before the
        // comparisons and before the second save.
        shapeAs(d, c);
        double width = 0;
        load(dir.file("a.gpr"), d, kind, width);
        takeUnstored(d, c);
        EXPECT_EQ(d.Title, c.Title);
        EXPECT_EQ(d.SubTitle, c.SubTitle);
        EXPECT_EQ(d.Foot, c.Foot);
        EXPECT_EQ(d.SubFoot, c.SubFoot);
        EXPECT_EQ(d.Panel, c.Panel);
        EXPECT_EQ(d.Zoom, c.Zoom);
        EXPECT_EQ(d.Legend, c.Legend);
        // This is an assertion because the loop below indexes both charts up to this size.
        ASSERT_EQ(d.Axes.size(), c.Axes.size());
        for (std::size_t i = 0; i < c.Axes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(d.Axes[i], c.Axes[i]);
        }
        for (int i = 0; i < c.SeriesCount(); ++i) {
            SCOPED_TRACE(i);
            // Marks are compared on their own first, so a failure tells whether the marks or the
            // rest of the look differ.
            EXPECT_EQ(d.Series(i).Look.Marks, c.Series(i).Look.Marks);
            EXPECT_EQ(d.Series(i).Look, c.Series(i).Look);
        }
        EXPECT_EQ(d.Annotations, c.Annotations);
        // And the file made from the loaded chart is the same file.
        ASSERT_TRUE(save(dir.file("b.gpr"), d, kind));
        // An empty result means the same lines in both files; otherwise the failure prints the
        // pairs that differ.
        EXPECT_EQ(changedLines(readFile(dir.file("a.gpr")), readFile(dir.file("b.gpr"))), QString());
    }
}

TEST(ChartStoreRoundTrip, DamagedValuesAreCutToSaneRangesAndSavedAsCut)
{
    quortest::ScratchDir dir;
    // The lines end in a bare LF, which the reader has to accept as well. The values cover the
    // limits of int, finite numbers far out of range, inf and nan.
    writeFile(dir.file("bad.gpr"),
              "[General]\nMarginLeft=2147483647\nMarginTop=-2147483648\nMarginRight=5000\nMarginUnits=7\n"
              "[Display]\nDisplayWidth=inf\n"
              "[Legend]\nPositionLeft=2147483647\nTextFontSize=0\nFrameWidth=2000000000\nPositionOffset=-9\n"
              "[LeftAxis]\nAxisWidth=2000000000\nGridStyle=77\nTicksLength=-5\nMinorTicksCount=1000000\n"
              "LabelsAngle=100000\nIncrement=nan\nLogarithmicBase=-1\n"
              "Automatic=0\nAutomaticMinimum=0\nAutomaticMaximum=0\nMinimum=inf\nMaximum=5\n"
              "[BottomAxis]\nAutomatic=0\nAutomaticMinimum=0\nAutomaticMaximum=0\nMinimum=9\nMaximum=9\n"
              "StartPosition=-50\nEndPosition=1e300\n"
              "[$Ser$S]\nWidth=2000000000\nMarksDrawEvery=0\nMarksTransparency=500\n"
              "[Annotation]\nCount=1\n[$Ant$1]\nXDist=2147483647\nXposition=nan\nTextFontSize=100000\n");
    TChartModel c;
    // Without a series of this title the section [$Ser$S] would have nothing to apply to.
    c.AddSeries().Look.Title = QStringLiteral("S");
    double width = 0.5;
    load(dir.file("bad.gpr"), c, 1, width);

    // Equal bounds ask for one exact value, and a wider pair accepts whatever limit the reader
    // chose inside it. MarksDrawEvery=0 must become exactly 1, while TextFontSize=100000 may
    // become anything from 1 to 200.
    struct Case {
        const char *what;
        double value, lo, hi;
    };
    const AxisLook &left = c.Axis(axLeft);
    const Case cases[] = {
        {"margin left", double(c.Panel.MarginLeft), 0, 9999},
        {"margin top", double(c.Panel.MarginTop), 0, 9999},
        {"margin right", double(c.Panel.MarginRight), 5000, 5000},  // pixels: a sane value
        {"margin units", double(c.Panel.MarginUnits), 0, 1},
        {"legend left", double(c.Legend.Left), -10000, 10000},
        {"legend font", double(c.Legend.Font.Size), 1, 200},
        {"legend frame", double(c.Legend.Frame.Width), 0, 99},
        {"legend offset", double(c.Legend.TopOffset), 0, 0},
        {"axis pen", double(left.AxisPen.Width), 0, 99},
        {"grid style", double(left.Grid.Style), 0, 9},
        {"tick length", double(left.TickLength), 0, 0},
        {"minor count", double(left.MinorTickCount), 0, 999},
        {"label angle", double(left.LabelsAngle), 0, 360},
        {"increment", left.Increment, 0, 0},
        {"log base", left.LogarithmicBase, 10, 10},
        {"start", c.Axis(axBottom).StartPosition, 0, 0},
        {"end", c.Axis(axBottom).EndPosition, 100, 100},
        {"series pen", double(c.Series(0).Look.LinePen.Width), 0, 99},
        {"marks every", double(c.Series(0).Look.Marks.DrawEvery), 1, 1},
        {"marks transparency", double(c.Series(0).Look.Marks.Transparency), 0, 100},
        {"annotation dist", double(c.Annotations.at(0).XDist), -10000, 10000},
        {"annotation x", c.Annotations.at(0).XVal, 0, 0},
        {"annotation font", double(c.Annotations.at(0).Font.Size), 1, 200},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Comparisons with NaN are false, so a NaN that got through would fail both checks.
        EXPECT_GE(k.value, k.lo);
        EXPECT_LE(k.value, k.hi);
    }
    // A range that is infinite, empty or reversed shows nothing: those axes follow the data.
    EXPECT_TRUE(left.Automatic);
    // The left axis had Minimum=inf with Maximum=5, the bottom one 9 for both ends. Both sections
    // ask for manual ranges with Automatic=0, and the reader overrules that.
    EXPECT_TRUE(c.Axis(axBottom).Automatic);

    // What is saved is the cut value, not the damage.
    ASSERT_TRUE(save(dir.file("again.gpr"), c, 1));
    // The save is asserted first, since a missing file would read as empty and pass the search
    // below.
    const QByteArray again = readFile(dir.file("again.gpr"));
    // This is a plain search in the bytes, so "inf" and "nan" must not occur inside a key or a
    // name either. "100000" also matches within "1000000".
    for (const char *damage : {"2147483647", "2000000000", "-2147483648", "1000000", "100000", "inf", "nan"})
        EXPECT_FALSE(again.contains(damage)) << damage;

    // Percent margins stop at 100; a display width must be a positive span of days.
    for (const char *text : {"inf", "-3", "0", "1e300", "nan"}) {
        SCOPED_TRACE(text);
        writeFile(dir.file("w.gpr"), QByteArray("[General]\nMarginLeft=250\n[Display]\nDisplayWidth=") + text + "\n");
        TChartModel d;
        // The start value differs from the expected 1.0, so a rejected width must be replaced by
        // one day and not just ignored.
        double w = 0.25;
        load(dir.file("w.gpr"), d, 2, w);
        EXPECT_DOUBLE_EQ(w, 1.0);
        // The file gives no MarginUnits, and 250 is then taken as a percentage and cut to 100. The
        // 5000 in the file above was kept, as it counts as pixels.
        EXPECT_EQ(d.Panel.MarginLeft, 100);
    }
}
