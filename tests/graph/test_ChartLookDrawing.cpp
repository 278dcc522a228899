// The look values the chart library has no element of its own for, measured on what is drawn:
// series marks (and their hit test), the plot frame, inner ticks, centred grids, label styles,
// axis titles at an angle, the horizontal axis position, grey-scale drawing, point-by-point
// colours, the legend's symbol side and top offset, and titles placed by their position.
#include "graph/chart/ChartElementHit.h"
#include "graph/chart/ChartView.h"
#include "graph/window/uLightGraphGlob.h"

#include "GraphFixture.h"
#include "TestEnv.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <functional>
#include <set>

namespace {

constexpr TColor kRed = RGBToColor(255, 0, 0);
constexpr TColor kBlue = RGBToColor(0, 0, 255);
constexpr TColor kGreen = RGBToColor(0, 160, 0);

bool near(QRgb c, TColor want, int tol = 40)
{
    return std::abs(qRed(c) - ColorRed(want)) <= tol && std::abs(qGreen(c) - ColorGreen(want)) <= tol &&
           std::abs(qBlue(c) - ColorBlue(want)) <= tol;
}

int countIn(const QImage &img, const QRect &r, TColor want, int tol = 40)
{
    int n = 0;
    const QRect in = r.intersected(img.rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            n += near(img.pixel(x, y), want, tol);
    return n;
}

// The bounding box of the pixels of a colour inside a rectangle.
QRect inkBox(const QImage &img, const QRect &r, TColor want)
{
    QRect box;
    const QRect in = r.intersected(img.rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            if (near(img.pixel(x, y), want))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

struct LookDrawing : ::testing::Test {
    TChartModel model;
    TChartView view;
    void SetUp() override
    {
        for (int a : {axLeft, axRight, axBottom})
            model.Axis(a).Grid.Visible = false;
        view.resize(800, 500);
        view.SetModel(&model);
    }
    // A rising line of n points over one day.
    TChartSeries &addLine(int n, TColor color, double y0 = 0, double dy = 1)
    {
        TChartSeries &s = model.AddSeries();
        s.Look.Title = QStringLiteral("S%1").arg(model.SeriesCount());
        s.Look.Color = s.Look.LinePen.Color = color;
        for (int i = 0; i < n; ++i)
            s.Data.Add(46000 + i / double(n), y0 + i * dy, i == 0 ? TPointKind::Start : TPointKind::Line);
        model.Touch();
        return s;
    }
    QImage render()
    {
        model.Touch();
        view.Refresh();
        return view.ToImage(QSize(800, 500)).convertToFormat(QImage::Format_RGB32);
    }
    QPoint pixelOf(const TChartSeries &s, int i) const
    {
        return QPoint(int(std::lround(view.ValueToPixel(s.Look.HorizAxis, s.Data[i].X))),
                      int(std::lround(view.ValueToPixel(s.Look.VertAxis, s.Data[i].Y))));
    }
};

} // namespace

TEST_F(LookDrawing, MarksAreDrawnAboveTheirPointsAndHit)
{
    TChartSeries &s = addLine(12, kBlue, 10, 2);
    MarksLook &m = s.Look.Marks;
    m.Color = kGreen;
    m.Frame.Color = kRed;
    m.Arrow.Color = kRed;
    QImage img = render();
    EXPECT_TRUE(view.MarkRects(0).empty());  // marks hidden: none drawn
    m.Visible = true;
    img = render();
    const std::vector<QRect> marks = view.MarkRects(0);
    ASSERT_EQ(marks.size(), 12u);
    for (int i = 0; i < 12; i += 5) {
        SCOPED_TRACE(i);
        const QRect r = marks[std::size_t(i)];
        const QPoint at = pixelOf(s, i);
        // Above its point by the arrow's length, centred on it, filled with the marks' colour.
        EXPECT_NEAR(r.center().x(), at.x(), 2);
        EXPECT_NEAR(r.bottom(), at.y() - m.ArrowLength, 2);
        EXPECT_GT(countIn(img, r.adjusted(2, 2, -2, -2), kGreen), r.width() * r.height() / 4);
        EXPECT_GT(countIn(img, QRect(at.x() - 1, at.y() - m.ArrowLength + 1, 3, m.ArrowLength - 2), kRed), 2);
        // A click on the mark selects the series' marks, with the point.
        const TChartHit hit = TChartElementHit::At(view, r.center());
        EXPECT_EQ(hit.Selection.Part, TChartPart::SeriesMarks);
        EXPECT_EQ(hit.Selection.Series, 0);
        EXPECT_EQ(hit.Point, i);
    }
    EXPECT_TRUE(view.SavePng(graphtest::Artifact("graph_series_marks.png"), 800, 500));

    struct Case {
        const char *what;
        std::function<void(MarksLook &)> set;
        std::size_t count;
    };
    const Case cases[] = {
        {"every third point", [](MarksLook &k) { k.DrawEvery = 3; }, 4},
        {"turned a quarter", [](MarksLook &k) { k.Angle = 90; }, 12},
        {"below the points", [](MarksLook &k) { k.ArrowLength = -20; }, 12},
        {"series hidden", [&](MarksLook &) { s.Look.Active = false; }, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        MarksLook saved = m;
        k.set(m);
        render();
        const std::vector<QRect> r = view.MarkRects(0);
        EXPECT_EQ(r.size(), k.count);
        if (k.count && m.Angle == 90) {
            EXPECT_GT(r[0].height(), r[0].width());  // the text runs upwards
        }
        if (k.count && m.ArrowLength < 0) {
            EXPECT_GE(r[0].top(), pixelOf(s, 0).y() + 18);
        }
        m = saved;
        s.Look.Active = true;
    }
    // Dense points: marks that would cover each other are left out, none overlap.
    TChartSeries &dense = addLine(2000, kRed, 0, 0.01);
    dense.Look.Marks.Visible = true;
    render();
    const std::vector<QRect> many = view.MarkRects(1);
    EXPECT_GT(many.size(), 5u);
    EXPECT_LT(many.size(), 400u);
    for (std::size_t i = 1; i < many.size(); ++i)
        EXPECT_FALSE(many[i].intersects(many[i - 1]));
}

TEST_F(LookDrawing, FrameTicksGridAndLabelStyles)
{
    TChartSeries &s = addLine(50, kBlue, 0, 1);
    (void)s;
    AxisLook &left = model.Axis(axLeft);
    render();
    const QRect plot = view.PlotRect();
    const QVector<double> ticks = view.TickValues(axLeft);
    ASSERT_GE(ticks.size(), 3);

    // The plot frame.
    EXPECT_EQ(countIn(render(), QRect(plot.left() + 5, plot.top(), plot.width() - 10, 1), kRed), 0);
    model.Panel.Frame = {true, kRed, 1, 0, 0};
    EXPECT_GT(countIn(render(), QRect(plot.left() + 5, plot.top(), plot.width() - 10, 1), kRed), plot.width() * 3 / 4);
    model.Panel.Frame.Visible = false;

    // Inner ticks in their own pen, only while that pen is shown.
    left.TickInnerLength = 8;
    const int tickY = int(std::lround(view.ValueToPixel(axLeft, ticks[1])));
    const QRect inside(plot.left() + 2, tickY - 1, 5, 3);
    EXPECT_EQ(countIn(render(), inside, kGreen), 0);
    left.TicksInner = {true, kGreen, 1, 0, 0};
    EXPECT_GT(countIn(render(), inside, kGreen), 3);

    // A centred grid lies between the labels, not at them.
    left.Grid = {true, kRed, 1, 0, 0};
    const int midY = int(std::lround(view.ValueToPixel(axLeft, (ticks[1] + ticks[2]) / 2)));
    const QRect at(plot.center().x() - 50, tickY - 1, 100, 3), between(plot.center().x() - 50, midY - 1, 100, 3);
    QImage img = render();
    EXPECT_GT(countIn(img, at, kRed), 80);
    EXPECT_EQ(countIn(img, between, kRed), 0);
    left.GridCentered = true;
    img = render();
    EXPECT_EQ(countIn(img, at, kRed), 0);
    EXPECT_GT(countIn(img, between, kRed), 80);
    left.Grid.Visible = false;

    // Label styles: none shows no labels; the first label at the minimum itself unless
    // rounded; alternate rows on the time axis.
    left.LabelsStyle = 1;
    render();
    EXPECT_TRUE(view.TickLabels(axLeft).isEmpty());
    left.LabelsStyle = 2;
    left.Automatic = false;
    left.Minimum = 0.37;
    left.Maximum = 49.37;
    render();
    // Rounded: a multiple of the step; else the minimum (within the pixel the range keeps).
    EXPECT_GT(std::abs(view.TickValues(axLeft).first() - 0.37), 0.3);
    left.LabelsRoundFirst = false;
    render();
    EXPECT_NEAR(view.TickValues(axLeft).first(), 0.37, 0.2);
    const int plainBottom = view.PlotRect().bottom();
    model.Axis(axBottom).LabelsAlternate = true;
    render();
    const QStringList bottom = view.TickLabels(axBottom);
    ASSERT_GE(bottom.size(), 2);
    EXPECT_FALSE(bottom[0].startsWith(QLatin1Char('\n')));
    EXPECT_TRUE(bottom[1].startsWith(QLatin1Char('\n')));
    EXPECT_LT(view.PlotRect().bottom(), plainBottom);  // room for the second row
}

TEST_F(LookDrawing, AxisTitleAtAnAngleAndHorizontalAxisPosition)
{
    addLine(50, kBlue, 0, 1);
    AxisLook &left = model.Axis(axLeft);
    left.TitleText = QStringLiteral("Temperature in the boiler room");
    left.TitleFont.Color = kRed;
    left.TitleFont.Size = 12;
    struct Case {
        int angle;
        bool tall, wide;
    };
    // 0 and 90 read upwards (the library's own), 45 runs diagonally, 180 upside down flat.
    const Case cases[] = {{0, true, false}, {90, true, false}, {45, true, true}, {180, false, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.angle);
        left.TitleAngle = k.angle;
        const QImage img = render();
        const QRect box = inkBox(img, QRect(0, 0, view.PlotRect().left() - 1, 500), kRed);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(box.height() > 100, k.tall) << box.height();
        EXPECT_EQ(box.width() > 100, k.wide) << box.width();
        // The title never runs over the plot or off the chart.
        EXPECT_LT(box.right(), view.PlotRect().left());
        EXPECT_GE(box.left(), 0);
    }
    // The time axis over the right half of the plot only.
    left.TitleAngle = 0;
    render();
    const QRect plot = view.PlotRect();
    double lo = 0, hi = 0;
    model.EffectiveRange(axBottom, lo, hi);
    EXPECT_NEAR(view.ValueToPixel(axBottom, lo), plot.left() + model.Axis(axBottom).MinimumOffset, 2);
    model.Axis(axBottom).StartPosition = 50;
    render();
    const QRect half = view.PlotRect();
    EXPECT_NEAR(view.ValueToPixel(axBottom, lo), half.left() + half.width() / 2.0 + model.Axis(axBottom).MinimumOffset, 3);
    EXPECT_NEAR(view.ValueToPixel(axBottom, hi), half.right() - model.Axis(axBottom).MaximumOffset, 3);
}

TEST_F(LookDrawing, GreyScaleAndPointByPointColours)
{
    TChartSeries &s = addLine(40, kRed, 0, 1);
    s.Look.LinePen.Width = 3;
    model.Panel.Color = RGBToColor(255, 255, 0);
    const QImage colour = render();
    EXPECT_GT(countIn(colour, view.PlotRect(), kRed, 10), 100);
    const auto greyOnly = [](const QImage &img) {
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) {
                const QRgb c = img.pixel(x, y);
                if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
                    return false;
            }
        return true;
    };
    EXPECT_FALSE(greyOnly(colour));
    // A back picture turns grey with the rest.
    quortest::ScratchDir dir;
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(QColor(0, 200, 0));
    ASSERT_TRUE(picture.save(dir.file("back.png")));
    model.Panel.BackImageKind = 3;
    model.Panel.BackImagePath = dir.file("back.png");
    EXPECT_FALSE(greyOnly(render()));
    model.GrayMode = 0;
    const QImage grey = render();
    EXPECT_TRUE(greyOnly(grey));
    model.Panel.BackImageKind = 0;
    model.Panel.BackImagePath.clear();
    EXPECT_TRUE(view.SavePng(graphtest::Artifact("graph_grey_scale.png"), 800, 500));
    // Inverted: the white plot turns black.
    model.GrayInverted = true;
    const QImage inverted = render();
    EXPECT_TRUE(greyOnly(inverted));
    const QPoint inPlot = view.PlotRect().topLeft() + QPoint(30, 30);
    EXPECT_LT(qRed(inverted.pixel(inPlot)), 40);
    EXPECT_GT(qRed(grey.pixel(inPlot)), 215);
    model.GrayMode = -1;
    model.GrayInverted = false;

    // Point by point: the segments take the palette's colours, the series' own is gone.
    s.Look.ColorEachPoint = true;
    const QImage points = render();
    EXPECT_LT(countIn(points, view.PlotRect(), kRed, 10), countIn(colour, view.PlotRect(), kRed, 10) / 4);
    std::set<int> used;
    for (std::size_t k = 0; k < SeriesPalette.size(); ++k)
        if (SeriesPalette[k] != kRed && countIn(points, view.PlotRect(), SeriesPalette[k], 8) > 10)
            used.insert(int(k));
    EXPECT_GE(used.size(), 4u);
}

TEST_F(LookDrawing, LegendSymbolSideTopOffsetAndPlacedTitles)
{
    TChartSeries &s = addLine(20, kRed, 0, 1);
    s.Look.LinePen.Width = 3;
    model.Legend.Visible = true;
    model.Legend.ResizeChart = false;  // inside the plot
    model.Legend.Alignment = 1;
    model.Legend.Font.Size = 10;
    render();
    QRect legend = view.LegendRect();
    ASSERT_FALSE(legend.isEmpty());
    const auto symbolX = [&] { return inkBox(render(), view.LegendRect().adjusted(1, 1, -1, -1), kRed).center().x(); };
    EXPECT_LT(symbolX(), legend.center().x());
    model.Legend.SymbolsPosition = 1;
    EXPECT_GT(symbolX(), view.LegendRect().center().x());

    // The top offset moves a right-hand legend down by a share of the plot's height.
    const int top0 = view.LegendRect().top();
    model.Legend.TopOffset = 50;
    render();
    const QRect plot = view.PlotRect();
    EXPECT_GT(view.LegendRect().top(), top0 + plot.height() / 3);
    EXPECT_NEAR(view.LegendRect().top(), plot.top() + plot.height() / 2, 4);

    // Beside the plot, as high as its rows (not the whole height), moved down the same way.
    model.Legend.ResizeChart = true;
    model.Legend.TopOffset = 0;
    render();
    const QRect side = view.LegendRect();
    ASSERT_FALSE(side.isEmpty());
    EXPECT_GE(side.left(), view.PlotRect().right());
    EXPECT_LT(side.height(), view.PlotRect().height() / 2);
    model.Legend.TopOffset = 40;
    render();
    EXPECT_NEAR(view.LegendRect().top(), side.top() + view.PlotRect().height() * 0.4, 3);
    model.Legend.ResizeChart = false;

    // A legend and a title placed by their position sit there, and are hit there.
    model.Legend.CustomPosition = true;
    model.Legend.Left = 120;
    model.Legend.Top = 300;
    model.Title.Text = {QStringLiteral("Boiler room")};
    model.Title.Font.Size = 14;
    const QImage before = render();
    const int plotTopWithTitle = view.PlotRect().top();
    model.Title.CustomPosition = true;
    model.Title.Left = 500;
    model.Title.Top = 200;
    render();
    EXPECT_NEAR(view.LegendRect().left(), 120, 1);
    EXPECT_NEAR(view.LegendRect().top(), 300, 1);
    const QRect title = view.TitleRect(TChartPart::Title);
    EXPECT_NEAR(title.left(), 500, 1);
    EXPECT_NEAR(title.top(), 200, 1);
    EXPECT_EQ(TChartElementHit::At(view, title.center()).Selection.Part, TChartPart::Title);
    EXPECT_GT(countIn(render(), title, clBlack, 90), 20);  // its text is drawn there
    EXPECT_EQ(TChartElementHit::At(view, view.LegendRect().center()).Selection.Part, TChartPart::Legend);
    // The row above the plot is gone with the title that left it.
    EXPECT_LT(view.PlotRect().top(), plotTopWithTitle);
    (void)before;
}

// "Series Color" of the legend: each row's text takes its series' colour; off, the texts are
// in the legend's font colour. The series' lines keep out of the legend (a plain legend
// colour behind it), so the colour counted there is the text and the symbol.
TEST_F(LookDrawing, LegendTextsInTheirSeriesColours)
{
    addLine(20, kRed, 0, 1).Look.Title = QStringLiteral("Boiler water temperature");
    addLine(20, kBlue, 5, 1).Look.Title = QStringLiteral("Return water temperature");
    model.Legend.Visible = true;
    model.Legend.ResizeChart = true;
    model.Legend.Alignment = 0;
    model.Legend.Transparent = false;
    model.Legend.Font.Size = 11;
    model.Legend.Font.Color = kGreen;
    const auto inks = [&] {
        const QImage img = render();
        const QRect r = view.LegendRect();
        return std::array<int, 3>{countIn(img, r, kRed, 90), countIn(img, r, kBlue, 90), countIn(img, r, kGreen, 90)};
    };
    const std::array<int, 3> plain = inks();
    ASSERT_FALSE(view.LegendRect().isEmpty());
    EXPECT_GT(plain[2], 60) << "texts in the legend's font colour";
    model.Legend.FontSeriesColor = true;
    const std::array<int, 3> coloured = inks();
    EXPECT_GT(coloured[0], plain[0] + 40) << "the red series' text is red";
    EXPECT_GT(coloured[1], plain[1] + 40) << "the blue series' text is blue";
    EXPECT_LT(coloured[2], plain[2] / 4) << "no text left in the font colour";
    EXPECT_TRUE(view.SavePng(graphtest::Artifact("graph_legend_series_colours.png"), 800, 500));
}
