// The chart settings file: the exact file written for a known look, load/save round trips,
// the defaults of an empty file, other locales, the axis range rule, the text lines, a failed
// save over an old file and damaged files.
#include "graph/chart/ChartModel.h"
#include "graph/store/TGraphPropSaveManager.h"

#include "TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Swaps the process-wide default locale for the life of a scope. The destructor puts the old one
// back even when a failed ASSERT returns early from a test, so later tests don't inherit, say, a
// German decimal comma.
class LocaleScope {
public:
    // QLocale() without arguments copies the current default, and the initialiser list runs before
    // the body, so m_old holds the old locale by the time setDefault replaces it.
    explicit LocaleScope(const QLocale &l) : m_old(QLocale()) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(m_old); }
private:
    QLocale m_old;
};

// An unopenable or missing file gives the same empty array as an empty file. Callers that compare
// contents therefore first assert that the save worked or that the data isn't empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it. A failed open ends only this helper, and the calling
// test runs on. The QFile destructor closes the file, so the bytes can be read back as soon as
// this returns.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A chart with every element away from the reader defaults, two series, a custom axis that is
// a state band with two labels, and two annotations.
void fillLook(TChartModel &c)
{
    c.Panel.MarginLeft = 5;
    c.Panel.MarginRight = 6;
    c.Panel.MarginTop = 2;
    c.Panel.MarginBottom = 9;
    c.Panel.MarginUnits = 1;
    c.Panel.Color = RGBToColor(10, 20, 30);
    c.Panel.BevelWidth = 3;
    c.Panel.Border = {true, RGBToColor(255, 0, 0), 2, 1, 0};
    c.Panel.Gradient = {true, clWhite, clSilver, clBlack, 1, 40};
    c.Title.Text = {QStringLiteral("Boiler room – Kessel"), QStringLiteral("second")};
    c.Title.Alignment = 0;
    c.Title.Color = clSilver;
    c.Title.Font.Name = QStringLiteral("DejaVu Sans");
    c.Title.Font.Size = 12;
    c.Title.Font.Bold = true;
    c.Title.Shadow = {false, RGBToColor(1, 2, 3), 4, 5, 6, false};
    c.SubTitle.Text = {QStringLiteral("sub")};
    c.Legend.Visible = true;
    c.Legend.Alignment = 3;
    c.Legend.LegendStyle = 2;
    c.Legend.Font.Italic = true;
    c.Legend.Frame = {true, clGray, 1, 2, 0};
    c.Zoom.Animated = true;
    c.Zoom.Direction = 1;
    c.Zoom.Pen = {true, RGBToColor(0, 0, 255), 2, 1, 0};
    // This reference is last used before AddCustomAxis below adds to the axes. Keep that order, as
    // growing a container may move its elements.
    AxisLook &left = c.Axis(axLeft);
    left.Automatic = false;
    left.AutomaticMinimum = false;
    left.AutomaticMaximum = false;
    left.Minimum = -12.5;
    left.Maximum = 1234.25;
    left.TitleText = QStringLiteral("°C = value");
    // Order of the pen values as the file shows them: visible, colour, width, style. This one is
    // written as GridColor=12632256, GridWidth=1, GridStyle=9.
    left.Grid = {true, RGBToColor(192, 192, 192), 1, 9, 0};
    left.Inverted = true;
    c.Axis(axBottom).LabelsAngle = 90;
    // 1/24 has no finite decimal form, so it comes back equal only if the file keeps enough
    // digits. NumbersRoundTripUnderOtherLocales checks this value.
    c.Axis(axBottom).Increment = 1.0 / 24;
    AxisLook band;
    band.IsStateBand = true;
    band.Automatic = false;
    band.AutomaticMinimum = false;
    band.AutomaticMaximum = false;
    // The range leaves 0.1 of room on both sides of the two label values, 0 and 1.
    band.Minimum = -0.1;
    band.Maximum = 1.1;
    band.Items = {AxisItemLook{0, QStringLiteral("Off"), true, {}},
                  AxisItemLook{1, QStringLiteral("On"), false, {}}};
    band.Items[1].Font.Color = RGBToColor(0, 128, 0);
    c.AddCustomAxis(band);
    TChartSeries &s1 = c.AddSeries();
    // The title becomes part of the section name, so its own brackets give a header ending in
    // "]]", and the degree sign makes the name non-ASCII. Loading finds the series only if both
    // survive.
    s1.Look.Title = QStringLiteral("Dev1 Ch1 [°C]");
    s1.Look.Color = s1.Look.LinePen.Color = RGBToColor(255, 0, 0);
    s1.Look.LinePen.Width = 3;
    s1.Look.DrawAllPoints = false;
    TChartSeries &s2 = c.AddSeries();
    s2.Look.Title = QStringLiteral("Dev1 In2");
    s2.Look.Active = false;
    // Refers to the band added above: the first custom axis has the index axFirstCustom.
    s2.Look.VertAxis = axFirstCustom;
    AnnotationLook a;
    a.ID = 1;
    a.SerIdx = 0;
    a.XVal = 46000.5;
    a.YVal = 21.75;
    a.PXVal = 120;
    a.PYVal = 80;
    a.XDist = -30;
    a.YDist = 15;
    // An empty line between two others must keep its place, and a line holding "=" must be read
    // whole, so the key ends at the first "=" of "TextLine2=line = three".
    a.Text = {QStringLiteral("line one"), QString(), QStringLiteral("line = three")};
    a.PositionStatus = 0;
    a.CalloutVisible = true;
    c.Annotations.push_back(a);
    AnnotationLook b;
    b.ID = 2;
    b.Text = {QStringLiteral("free note")};
    b.Transparent = true;
    c.Annotations.push_back(b);
}

// Writes a chart's look as the graph window saves it (series, title position, annotations).
bool saveLook(const QString &file, const TChartModel &c, int kind, double width = 0.5)
{
    // File name, kind and mode are set before OpenStore. Opening gives 0 even for a file that
    // doesn't exist yet, which is how the tests here create theirs. Nothing reaches the disk
    // unless Save succeeds.
    TGraphPropSaveManager store;
    store.FileName = file;
    store.Kind = kind;
    store.SetCompareMode(true, false);
    if (store.OpenStore() != 0)
        return false;
    store.SaveChartLook(c, true, width);
    store.SaveTitleAndAnnotations(c);
    // The result is kept so that the store is closed after a failed save too.
    const bool ok = store.Save();
    store.CloseStore();
    return ok;
}

// width goes in and out: for an empty file, kinds other than 2 leave the caller's value alone, so
// callers set it first. If the store doesn't open, the assertion ends only this helper, with the
// chart and width untouched.
void loadLook(const QString &file, TChartModel &c, int kind, double &width)
{
    TGraphPropSaveManager store;
    store.FileName = file;
    store.Kind = kind;
    store.SetCompareMode(false, false);
    ASSERT_EQ(store.OpenStore(), 0);
    store.LoadChartLook(c, width, false);
    // LoadTitleAndAnnotations demands these two outputs; the tests look at c.Annotations instead.
    int count = 0, selected = 0;
    store.LoadTitleAndAnnotations(c, count, selected);
    store.CloseStore();
}

// A fresh chart shaped like the fixture (same series titles and custom axes), look untouched.
void shapeLike(TChartModel &c, const TChartModel &like)
{
    c.SubTitle.Text = like.SubTitle.Text;  // titles' texts are the window's, not the file's
    // Starts at axFirstCustom because a fresh chart already has the standard axes; only the added
    // ones have to be made.
    for (int i = axFirstCustom; i < int(like.Axes.size()); ++i) {
        AxisLook a;
        a.IsStateBand = like.Axes[std::size_t(i)].IsStateBand;
        a.Items = like.Axes[std::size_t(i)].Items;
        c.AddCustomAxis(a);
    }
    for (int i = 0; i < like.SeriesCount(); ++i) {
        SeriesLook &s = c.AddSeries().Look;
        s.Title = like.Series(i).Look.Title;
        // The axis has to be copied, since a series stored as being on a custom axis keeps the one
        // it already has when loaded.
        s.VertAxis = like.Series(i).Look.VertAxis;
        s.HorizAxis = like.Series(i).Look.HorizAxis;
    }
}

} // namespace

// Compares the saved file with a stored one, so a changed key, key order, number format or line
// end fails here. The locale is fixed because numbers are written with the decimal sign of the
// default locale.
TEST(ChartStore, WritesTheKnownLookByteForByte)
{
    LocaleScope loc(QLocale(QLocale::English, QLocale::UnitedStates));
    quortest::ScratchDir dir;
    TChartModel c;
    fillLook(c);
    ASSERT_TRUE(saveLook(dir.file("look.gpr"), c, 6));
    const QByteArray written = readAll(dir.file("look.gpr"));
    // Read before the optional rewrite below, so a run with QUOR_WRITE_GOLDEN set still compares
    // with the previous file. If there was none, that run writes it and then fails on the empty
    // check; the next run compares with the new file.
    const QByteArray golden = readAll(quortest::dataDir() + "/chart-look-golden.gpr");
    if (qEnvironmentVariableIsSet("QUOR_WRITE_GOLDEN"))
        writeAll(quortest::dataDir() + "/chart-look-golden.gpr", written);
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(written, golden);
    // The layout a reader of the file relies on.
    EXPECT_TRUE(written.startsWith("[General]\r\nMarginLeft=5\r\nMarginRight=6\r\n"));
    // The literal is split after \xB0 because C is a hex digit, and the escape would otherwise
    // take it in as \xB0C.
    EXPECT_TRUE(written.contains("[$Ser$Dev1 Ch1 [\xC2\xB0" "C]]\r\n"));
    EXPECT_TRUE(written.contains("\r\nTextLineCount=3\r\nTextLine0=line one\r\nTextLine1=\r\nTextLine2=line = three\r\n"));
    // The colour is stored as one decimal number: 192 + 192 * 256 + 192 * 65536 = 12632256.
    EXPECT_TRUE(written.contains("GridColor=12632256\r\nGridWidth=1\r\nGridStyle=9\r\n"));
}

// Saves c as a.gpr, loads that into a fresh chart d and saves d as b.gpr. Equal files show that
// the values survive a full cycle; the checks after that look at single fields, and the last part
// runs the compare mode on the same file.
TEST(ChartStore, LoadThenSaveGivesTheSameFileAndTheSameLook)
{
    LocaleScope loc(QLocale::c());
    quortest::ScratchDir dir;
    TChartModel c;
    fillLook(c);
    ASSERT_TRUE(saveLook(dir.file("a.gpr"), c, 6));
    TChartModel d;
    shapeLike(d, c);
    double width = 0;
    loadLook(dir.file("a.gpr"), d, 6, width);
    ASSERT_TRUE(saveLook(dir.file("b.gpr"), d, 6));
    EXPECT_EQ(readAll(dir.file("a.gpr")), readAll(dir.file("b.gpr")));

    EXPECT_EQ(d.Panel, c.Panel);
    EXPECT_EQ(d.Legend.Alignment, 3);
    EXPECT_EQ(d.Zoom.Pen, c.Zoom.Pen);
    EXPECT_EQ(d.Title.Font, c.Title.Font);
    // shapeLike copies only the subtitle's text, so this title line can only have come from the
    // file.
    EXPECT_EQ(d.Title.Text.value(0), c.Title.Text.value(0));
    // Kind 6 keeps automatic axes automatic; a manual axis keeps its range.
    EXPECT_FALSE(d.Axis(axLeft).Automatic);
    EXPECT_DOUBLE_EQ(d.Axis(axLeft).Minimum, -12.5);
    EXPECT_DOUBLE_EQ(d.Axis(axLeft).Maximum, 1234.25);
    EXPECT_EQ(d.Axis(axLeft).TitleText, QStringLiteral("°C = value"));
    EXPECT_EQ(d.Axis(axFirstCustom).Items[1].Font.Color, RGBToColor(0, 128, 0));
    EXPECT_FALSE(d.Axis(axFirstCustom).Items[1].Visible);
    EXPECT_EQ(d.Series(0).Look.LinePen.Width, 3);
    EXPECT_FALSE(d.Series(0).Look.DrawAllPoints);
    EXPECT_FALSE(d.Series(1).Look.Active);
    EXPECT_EQ(d.Series(1).Look.VertAxis, axFirstCustom);  // "custom" keeps its own axis
    ASSERT_EQ(d.Annotations.size(), 2u);
    EXPECT_EQ(d.Annotations[0].Text, c.Annotations[0].Text);
    EXPECT_DOUBLE_EQ(d.Annotations[0].XVal, 46000.5);
    EXPECT_EQ(d.Annotations[0].XDist, -30);
    EXPECT_TRUE(d.Annotations[1].Transparent);
    EXPECT_TRUE(d.Annotations[1].XYLoaded);

    // Compare mode: the file equals the chart it came from, then one change is found, and the
    // next comparison starts afresh.
    width = 0.5;  // the display width the file was saved with
    TGraphPropSaveManager store;
    store.FileName = dir.file("a.gpr");
    store.Kind = 6;
    // The second flag turns on comparing: LoadChartLook then reports a difference in Differs and
    // leaves the chart as it is.
    store.SetCompareMode(false, true);
    ASSERT_EQ(store.OpenStore(), 0);
    store.LoadChartLook(d, width, false);
    EXPECT_FALSE(store.Differs);
    d.Legend.Inverted = true;
    store.LoadChartLook(d, width, false);
    EXPECT_TRUE(store.Differs);
    EXPECT_TRUE(d.Legend.Inverted);  // nothing assigned in compare mode
    store.CloseStore();
    d.Legend.Inverted = false;
    ASSERT_EQ(store.OpenStore(), 0);
    store.LoadChartLook(d, width, false);
    EXPECT_FALSE(store.Differs);
    store.CloseStore();
    // The width counts in days: 2e-5 * 86400 is about 1.7 seconds, which must already count as a
    // difference.
    width = 0.5 + 2e-5;  // more than a second away
    ASSERT_EQ(store.OpenStore(), 0);
    store.LoadChartLook(d, width, false);
    EXPECT_TRUE(store.Differs);
}

// A store still in the mode set for saving must load as usual. Alignment 0 is used because the
// reader's default is 2, so a load that fell back on defaults would show.
TEST(ChartStore, AFlagSetBeforeASaveDoesNotBlockTheNextLoad)
{
    quortest::ScratchDir dir;
    TChartModel c;
    c.Legend.Alignment = 0;
    ASSERT_TRUE(saveLook(dir.file("x.gpr"), c, 6));
    TGraphPropSaveManager store;
    store.FileName = dir.file("x.gpr");
    store.Kind = 6;
    store.SetCompareMode(true, false);  // as before a save
    ASSERT_EQ(store.OpenStore(), 0);
    TChartModel d;
    double w = 0;
    store.LoadChartLook(d, w, false);
    EXPECT_EQ(d.Legend.Alignment, 0);
}

// The chart starts with values that differ from the defaults, so the test shows that loading an
// empty file assigns them and doesn't just leave fields alone. The subtitle text, the look of a
// series without a section and, except for kind 2, the width must stay.
TEST(ChartStore, AnEmptyFileGivesTheReaderDefaultsPerKind)
{
    for (int kind : {0, 2, 5, 6}) {
        SCOPED_TRACE(kind);
        quortest::ScratchDir dir;
        writeAll(dir.file("empty.gpr"), {});
        TChartModel c;
        c.Panel.BackImageKind = 3;
        c.Panel.BackImagePath = QStringLiteral("/x.png");
        c.SubTitle.Text = {QStringLiteral("kept")};
        c.Legend.Visible = false;
        c.Axis(axLeft).Automatic = false;
        TChartSeries &s = c.AddSeries();
        s.Look.Title = QStringLiteral("S");
        s.Look.Color = RGBToColor(1, 2, 3);
        double width = 0.25;
        loadLook(dir.file("empty.gpr"), c, kind, width);
        EXPECT_EQ(c.Panel.MarginLeft, 7);
        EXPECT_EQ(c.Panel.MarginRight, 3);
        EXPECT_EQ(c.Panel.MarginTop, 4);
        EXPECT_EQ(c.Panel.MarginBottom, 4);
        EXPECT_EQ(c.Panel.MarginUnits, 0);
        // Only kind 2 falls back on a width of 1; the other kinds keep the 0.25 passed in.
        EXPECT_DOUBLE_EQ(width, kind == 2 ? 1.0 : 0.25);
        EXPECT_EQ(c.Panel.Color, clWhite);
        EXPECT_EQ(c.Panel.BackImageKind, 0);
        EXPECT_TRUE(c.Panel.BackImagePath.isEmpty());
        EXPECT_TRUE(c.Title.Visible);
        EXPECT_EQ(c.Title.Alignment, 2);
        EXPECT_EQ(c.SubTitle.Text, QStringList{QStringLiteral("kept")});
        EXPECT_TRUE(c.Legend.Visible);
        EXPECT_EQ(c.Legend.Alignment, 2);
        EXPECT_EQ(c.Legend.LegendStyle, 1);
        for (int ax : {axLeft, axRight, axBottom, axTop}) {
            const AxisLook &a = c.Axis(ax);
            EXPECT_TRUE(a.Visible && a.Automatic && a.LabelsVisible && a.Ticks.Visible);
            EXPECT_EQ(a.Grid.Color, 12632256);
            EXPECT_EQ(a.Grid.Style, 9);
            EXPECT_EQ(a.AxisPen.Width, 2);
            // The right axis is the only standard axis whose grid is off by default.
            EXPECT_EQ(a.Grid.Visible, ax != axRight);
        }
        EXPECT_EQ(c.Series(0).Look.Color, RGBToColor(1, 2, 3));  // no section: left as it is
        EXPECT_EQ(c.Zoom.Direction, 0);
    }
}

// Runs every pairing of an English and a German writer and reader. "1234,25" read under the
// English locale must give 1234.25, not 123425, so the reader can't rely on its own locale's
// decimal sign.
TEST(ChartStore, NumbersRoundTripUnderOtherLocales)
{
    quortest::ScratchDir dir;
    TChartModel c;
    fillLook(c);
    for (const QLocale &writer : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(writer.name().toStdString());
        {
            LocaleScope loc(writer);
            // 1234.5 and the axis maximum 1234.25 are above 1000, so a thousands separator would
            // appear if the writer used one. Kind 5 is one of the kinds that write a manual axis's
            // range.
            ASSERT_TRUE(saveLook(dir.file("l.gpr"), c, 5, 1234.5));
        }
        const QByteArray text = readAll(dir.file("l.gpr"));
        const bool german = writer.language() == QLocale::German;
        EXPECT_TRUE(text.contains(german ? "Maximum=1234,25\r\n" : "Maximum=1234.25\r\n"));
        EXPECT_FALSE(text.contains("1.234,25"));
        EXPECT_FALSE(text.contains("1,234.25"));
        for (const QLocale &reader : {QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Germany)}) {
            LocaleScope loc(reader);
            TChartModel d;
            shapeLike(d, c);
            double width = 0;
            TGraphPropSaveManager store;
            store.FileName = dir.file("l.gpr");
            store.Kind = 2;
            ASSERT_EQ(store.OpenStore(), 0);
            store.LoadChartLook(d, width, false);
            EXPECT_DOUBLE_EQ(width, 1234.5);
            EXPECT_DOUBLE_EQ(d.Axis(axLeft).Minimum, -12.5);
            EXPECT_DOUBLE_EQ(d.Axis(axLeft).Maximum, 1234.25);
            EXPECT_DOUBLE_EQ(d.Axis(axBottom).Increment, 1.0 / 24);
        }
    }
}

TEST(ChartStore, AxisRangeRule)
{
    struct Case {
        int kind;
        bool automaticInFile;
        bool hasMin, hasMax;
        bool expectAutomatic;
        // Separate from expectAutomatic because the two don't follow from each other: kind 5 reads
        // a range for an automatic axis, while a kind 5 axis without limits stays manual and keeps
        // its old range.
        bool expectRange;
    };
    const Case cases[] = {
        {0, false, true, true, false, false},  // kind 0 never reads a range
        {1, false, true, true, false, true},
        {1, false, false, true, true, false},  // no minimum: automatic
        {1, false, true, false, true, false},  // only a minimum: automatic
        {2, true, true, true, true, false},    // live and automatic: no range
        {2, false, true, true, false, true},
        {5, false, true, true, false, true},
        {5, false, false, false, true, false},  // a state band written without range
        {5, true, true, true, true, true},      // history reads the range even when automatic
        {6, false, true, true, false, true},
        {6, true, true, true, true, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << " auto " << k.automaticInFile
                                        << " min " << k.hasMin << " max " << k.hasMax);
        quortest::ScratchDir dir;
        QByteArray text = "[LeftAxis]\nAutomatic=";
        text += k.automaticInFile ? "1" : "0";
        text += "\nAutomaticMinimum=0\nAutomaticMaximum=0\n";
        if (k.hasMin)
            text += "Minimum=-5\n";
        if (k.hasMax)
            text += "Maximum=5\n";
        writeAll(dir.file("r.gpr"), text);
        TChartModel c;
        // The start range 1 to 2 differs from the file's -5 to 5, so a range that was read can be
        // told from one that was kept. With kind 1 and only Maximum=5 in the file, the axis turns
        // automatic and stays at 1 to 2.
        c.Axis(axLeft).Minimum = 1;
        c.Axis(axLeft).Maximum = 2;
        double w = 0;
        loadLook(dir.file("r.gpr"), c, k.kind, w);
        EXPECT_EQ(c.Axis(axLeft).Automatic, k.expectAutomatic);
        EXPECT_DOUBLE_EQ(c.Axis(axLeft).Minimum, k.expectRange ? -5 : 1);
        EXPECT_DOUBLE_EQ(c.Axis(axLeft).Maximum, k.expectRange ? 5 : 2);
    }
    // A state band written without a range keeps its own.
    {
        quortest::ScratchDir dir;
        // Binary=1 is the mark of a state band. With no Minimum or Maximum in the file the axis
        // stays manual and keeps -0.1 to 1.1.
        writeAll(dir.file("b.gpr"), "[LeftAxis]\nBinary=1\nAutomatic=0\nAutomaticMinimum=0\nAutomaticMaximum=0\n");
        TChartModel c;
        c.Axis(axLeft).Minimum = -0.1;
        c.Axis(axLeft).Maximum = 1.1;
        double w = 0;
        loadLook(dir.file("b.gpr"), c, 5, w);
        EXPECT_FALSE(c.Axis(axLeft).Automatic);
        EXPECT_DOUBLE_EQ(c.Axis(axLeft).Minimum, -0.1);
    }
    // The writer: kind 0 and live automatic axes are written automatic without a range; a
    // state band never writes its range.
    EXPECT_TRUE(AxisRangeWrittenAutomatic(0, false));
    EXPECT_TRUE(AxisRangeWrittenAutomatic(6, true));
    // Matches the reader: kind 5 writes the range of an automatic axis as well, and reads it back.
    EXPECT_FALSE(AxisRangeWrittenAutomatic(5, true));
    EXPECT_FALSE(AxisRangeWrittenAutomatic(6, false));
}

TEST(ChartStore, TextLinesAndStateLabelsOnlyForStateBands)
{
    // stored and readBack are separate because trailing empty lines are dropped on writing: {"a",
    // ""} is saved with a count of 1 and comes back as {"a"}.
    struct Case {
        QStringList text;
        QByteArray stored;
        QStringList readBack;
    };
    const Case cases[] = {
        {{"a", "", "b"}, "TextLineCount=3\r\nTextLine0=a\r\nTextLine1=\r\nTextLine2=b\r\n", {"a", "", "b"}},
        {{"a", ""}, "TextLineCount=1\r\nTextLine0=a\r\n", {"a"}},
        {{}, "TextLineCount=0\r\n", {}},
    };
    for (const Case &k : cases) {
        quortest::ScratchDir dir;
        TChartModel c;
        AnnotationLook a;
        a.Text = k.text;
        c.Annotations.push_back(a);
        ASSERT_TRUE(saveLook(dir.file("t.gpr"), c, 6));
        // The fragment joins the section header to the text lines, so these must be the first keys
        // of the section.
        EXPECT_TRUE(readAll(dir.file("t.gpr")).contains("[$Ant$1]\r\n" + k.stored));
        TChartModel d;
        double w = 0;
        loadLook(dir.file("t.gpr"), d, 6, w);
        // Holds for the empty text too: an annotation without lines is still saved and loaded.
        ASSERT_EQ(d.Annotations.size(), 1u);
        EXPECT_EQ(d.Annotations[0].Text, k.readBack);
    }
    // A missing count reads one empty line, which is an empty text.
    quortest::ScratchDir dir;
    writeAll(dir.file("n.gpr"), "[Annotation]\nCount=1\n[$Ant$1]\nSerieIndex=0\n"
                                "[LeftAxis]\nBinLabel1FontColor=255\n");
    TChartModel d;
    // The axis needs a label for the colour 255 to land on; without one, the black check below
    // would have nothing to look at.
    d.Axis(axLeft).Items = {AxisItemLook{}};
    double w = 0;
    loadLook(dir.file("n.gpr"), d, 6, w);
    ASSERT_EQ(d.Annotations.size(), 1u);
    EXPECT_TRUE(d.Annotations[0].Text.isEmpty());
    EXPECT_EQ(d.Axis(axLeft).Items[0].Font.Color, clBlack);  // no two-state mark: not read
}

// Limits the file size so that the save breaks off partway, then checks that the old file is still
// there byte for byte.
TEST(ChartStore, AFailedSaveKeepsTheOldFile)
{
    quortest::ScratchDir dir;
    const QString file = dir.file("keep.gpr");
    writeAll(file, "[General]\r\nMarginLeft=1\r\n");
    const QByteArray old = readAll(file);
    // Writes beyond a few hundred bytes fail, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    small.rlim_cur = 300;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TChartModel c;
    const bool ok = saveLook(file, c, 6);
    // Restored before any check runs, since the limit holds for the whole process and would also
    // cut off a test log or the files of later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(ok);
    EXPECT_EQ(readAll(file), old);
    // A folder that cannot exist: the store says so and nothing is written.
    TGraphPropSaveManager store;
    // The parent of this path is a regular file, so the folder can't be created by any user.
    // Opening still succeeds, as for any file not there yet, and the failure shows only in Save.
    store.FileName = file + "/under-a-file.gpr";
    ASSERT_EQ(store.OpenStore(), 0);
    store.SaveChartLook(c, true, 1);
    EXPECT_FALSE(store.Save());
}

// Saving puts a copy of the back picture beside the settings file under the same base name,
// view.gpr and view.png, and loading takes the picture from there, not from its source path.
TEST(ChartStore, BackPictureIsKeptBesideTheSettingsFileOnly)
{
    quortest::ScratchDir dir;
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.file("source.png")));
    TChartModel c;
    c.Panel.BackImageKind = 3;
    c.Panel.BackImagePath = dir.file("source.png");
    ASSERT_TRUE(saveLook(dir.file("view.gpr"), c, 6));
    EXPECT_EQ(readAll(dir.file("view.png")), readAll(dir.file("source.png")));
    TChartModel d;
    double w = 0;
    loadLook(dir.file("view.gpr"), d, 6, w);
    EXPECT_EQ(d.Panel.BackImageKind, 3);
    EXPECT_EQ(QFileInfo(d.Panel.BackImagePath).fileName(), QStringLiteral("view.png"));
    EXPECT_EQ(TGraphPropSaveManager::BackImageFileFor("/a/b.gpr", 5), QStringLiteral("/a/b.bmp"));

    // A picture named anywhere else is not read.
    quortest::ScratchDir other;
    // The named picture exists and can be read, so it is its place outside this folder that makes
    // the load ignore it.
    writeAll(other.file("h.gpr"), "[Panel]\nPanelImage=" + dir.file("source.png").toUtf8() + "\n");
    TChartModel e;
    loadLook(other.file("h.gpr"), e, 6, w);
    EXPECT_EQ(e.Panel.BackImageKind, 0);
    EXPECT_TRUE(e.Panel.BackImagePath.isEmpty());
}

TEST(ChartStore, DamagedFilesGiveTheDefaults)
{
    quortest::ScratchDir dir;
    writeAll(dir.file("empty.gpr"), {});
    TChartModel reference;
    double refWidth = 0.5;
    // The result for an empty file is the yardstick: each damaged file below must give the same
    // panel, legend, title, axes and width.
    loadLook(dir.file("empty.gpr"), reference, 6, refWidth);

    const QByteArray longLine(2 * 1024 * 1024, 'x');
    QByteArray manyLines;
    for (int i = 0; i < 50000; ++i)
        manyLines += "[S" + QByteArray::number(i) + "]\n";
    // A value that can't be read counts as missing: MarginLeft=abc gives the default 7, and
    // MarginTop=99999999999, beyond a 32-bit integer, gives 4. The first case passes its length
    // because it starts with a zero byte, where a plain C string would end.
    const std::pair<const char *, QByteArray> cases[] = {
        {"garbage", QByteArray("\x00\xFF\xFE\x01[\x80]=\n==\n[", 12)},
        {"huge annotation count", "[Annotation]\nCount=2000000000\n"},
        {"negative count", "[Annotation]\nCount=-5\n[CustomAxes]\nCount=-1\n[Series]\nCount=2000000000\n"},
        {"huge text line count", "[Annotation]\nCount=1\n[$Ant$1]\nTextLineCount=2000000000\n"},
        {"bad numbers", "[General]\nMarginLeft=abc\nMarginRight=0x\nMarginTop=99999999999\n"
                        "[Display]\nDisplayWidth=nan\n[LeftAxis]\nAutomatic=x\n"},
        {"hostile picture", "[Panel]\nPanelImage=/etc/passwd\n"},
        {"picture outside", "[Panel]\nPanelImage=../../../../etc/hostname.png\n"},
        {"over-long line", "[General]\nMarginLeft=" + longLine + "\n"},
        {"many lines", manyLines},
        {"unclosed sections", "[General\nMarginLeft=1\n[]\n=5\n"},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        writeAll(dir.file("bad.gpr"), text);
        TChartModel c;
        double width = 0.5;
        loadLook(dir.file("bad.gpr"), c, 6, width);
        EXPECT_EQ(c.Panel, reference.Panel);
        EXPECT_EQ(c.Legend, reference.Legend);
        EXPECT_EQ(c.Title, reference.Title);
        EXPECT_EQ(c.Axes, reference.Axes);
        EXPECT_DOUBLE_EQ(width, refWidth);
        // One is allowed because a case declares a single annotation with a section of its own. A
        // count of 2000000000 without sections must not create entries to match.
        EXPECT_LE(c.Annotations.size(), 1u);
    }
    // A folder in place of the file cannot be read: the store stays closed.
    TGraphPropSaveManager store;
    // Unlike a missing file, which opens with 0, a path that exists but can't be read as a file
    // gives -1.
    store.FileName = dir.path();
    EXPECT_EQ(store.OpenStore(), -1);
    EXPECT_FALSE(store.IsOpen());
}
