// The chart view's drawing: thinned lines look like all points drawn, a lone segment start
// shows as a stub, series stay inside their band, and a band's range fills its span.
#include "graph/ChartView.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace {

bool isInk(QRgb c) { return qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 200; }

int differingPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

struct View : ::testing::Test {
    TChartModel model;
    TChartView view;
    void SetUp() override
    {
        for (int a : {axLeft, axRight, axBottom}) {
            model.Axis(a).Grid.Visible = false;
            model.Axis(a).LabelsVisible = false;
        }
        view.resize(800, 500);
        view.SetModel(&model);
    }
    QImage render()
    {
        view.Refresh();
        return view.ToImage(QSize(800, 500)).convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(View, ThinnedLineDrawsTheSamePixelsAsEveryPoint)
{
    TChartSeries &s = model.AddSeries();
    s.Look.Color = RGBToColor(255, 0, 0);
    double y = 0;
    unsigned r = 12345;
    for (int i = 0; i < 200000; ++i) {
        r = r * 1103515245u + 12345u;
        y += ((r >> 16) % 200 - 99.5) / 100.0;
        s.Data.Add(45000 + i * dt::OneSecond, y, i == 0 ? TPointKind::Start : TPointKind::Line);
    }
    s.Look.DrawAllPoints = true;
    model.Touch();
    const QImage all = render();
    s.Look.DrawAllPoints = false;
    model.Touch();
    const QImage thin = render();
    int ink = 0;
    for (int yy = 0; yy < all.height(); ++yy)
        for (int x = 0; x < all.width(); ++x)
            ink += isInk(all.pixel(x, yy));
    ASSERT_GT(ink, 5000);
    // The column extremes are drawn in the column's middle: a thin fringe may differ.
    EXPECT_LT(differingPixels(all, thin), ink / 10);
}

// A scroll redraws the lines thinned for the earlier position, moved sideways, and builds only
// what came into view: the picture is the one a view drawn afresh at the new position shows,
// gaps and stubs included, to the right, to the left and after a jump.
TEST_F(View, ScrolledLinesMatchAFreshDrawing)
{
    auto fill = [](TChartModel &m) {
        for (int a : {axLeft, axRight, axBottom}) {
            m.Axis(a).Grid.Visible = false;
            m.Axis(a).LabelsVisible = false;
        }
        TChartSeries &s = m.AddSeries();
        s.Look.Color = RGBToColor(0, 0, 255);
        s.Look.StubLength = 20 * dt::OneSecond;
        double y = 0;
        unsigned r = 777;
        for (int i = 0; i < 100000; ++i) {
            r = r * 1103515245u + 12345u;
            y += ((r >> 16) % 200 - 99.5) / 100.0;
            // A gap now and then, and a lone start after some of them.
            const TPointKind k = i % 9000 == 0 ? TPointKind::Start : i % 4000 == 0 ? TPointKind::MoveTo : TPointKind::Line;
            s.Data.Add(45000 + i * dt::OneSecond, y, k);
        }
        AxisLook &l = m.Axis(axLeft);
        l.Automatic = false;
        l.Minimum = -400;
        l.Maximum = 400;
        m.Axis(axBottom).Automatic = false;
    };
    fill(model);
    // Shown, so that the screen and the picture are drawn at one size (one scale).
    view.show();
    const double span = 30000 * dt::OneSecond;
    auto show = [&](TChartModel &m, double from) {
        m.Axis(axBottom).Minimum = 45000 + from;
        m.Axis(axBottom).Maximum = 45000 + from + span;
        m.Touch();
    };
    show(model, 20000 * dt::OneSecond);
    render();
    // Right in steps, left beyond the start of what was built, then a jump.
    for (double secs : {21234.5, 25000.25, 36000.0, 15000.0, 9000.75, 62000.0}) {
        const double from = secs * dt::OneSecond;
        show(model, from);
        const QImage scrolled = render();
        TChartModel fresh;
        fill(fresh);
        show(fresh, from);
        TChartView other;
        other.resize(800, 500);
        other.show();
        other.SetModel(&fresh);
        other.Refresh();
        const QImage drawn = other.ToImage(QSize(800, 500)).convertToFormat(QImage::Format_RGB32);
        int ink = 0;
        for (int yy = 0; yy < drawn.height(); ++yy)
            for (int x = 0; x < drawn.width(); ++x)
                ink += isInk(drawn.pixel(x, yy));
        ASSERT_GT(ink, 2000);
        // The columns at the plot's edges may hold a point more or less: a few pixels.
        EXPECT_LE(differingPixels(scrolled, drawn), 12) << secs;
    }
}

// Pixels inside the plot (but its outermost ones) where the view's series differ from plain
// polylines through every point of every series, drawn in the series' order; `ink` counts the
// pixels of series colours.
int differingFromEveryPoint(TChartView &v, const TChartModel &m, int &ink)
{
    const QImage drawn = v.ToImage(QSize(800, 500)).convertToFormat(QImage::Format_RGB32);
    // Every point mapped the way the view maps it, the line broken where the view breaks it.
    const double k0 = v.ValueToPixel(axBottom, 0), k1 = v.ValueToPixel(axBottom, 1) - k0;
    const double v0 = v.ValueToPixel(axLeft, 0), v1 = v.ValueToPixel(axLeft, 1) - v0;
    QImage expected(drawn.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter p(&expected);
    std::vector<QRgb> colors;
    for (int k = 0; k < m.SeriesCount(); ++k) {
        const TChartSeries &s = m.Series(k);
        const QColor color(ColorRed(s.Look.Color), ColorGreen(s.Look.Color), ColorBlue(s.Look.Color));
        colors.push_back(color.rgb());
        QPen pen(color);
        pen.setWidth(0);
        pen.setCosmetic(true);
        p.setPen(pen);
        QPolygonF line;
        double prevY = 0;
        for (int i = 0; i < s.Data.Count(); ++i) {
            const ChartPoint &pt = s.Data[i];
            const double px = k0 + k1 * pt.X, py = v0 + v1 * pt.Y;
            if (pt.Kind != TPointKind::Line) {
                if (line.size() >= 2)
                    p.drawPolyline(line);
                line.clear();
            } else if (s.Look.Stairs) {
                line.append(QPointF(px, prevY));
            }
            line.append(QPointF(px, py));
            prevY = py;
        }
        if (line.size() >= 2)
            p.drawPolyline(line);
    }
    p.end();
    // The plot's outermost columns may differ: the view starts its lines a point before them.
    // Axis lines on the plot's edges are no concern here.
    const QRect inner = v.PlotRect().adjusted(1, 1, -1, -1);
    const auto isSeries = [&](QRgb c) { return std::find(colors.begin(), colors.end(), c) != colors.end(); };
    int differing = 0;
    ink = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QRgb want = expected.pixel(x, y), got = drawn.pixel(x, y);
            ink += isSeries(got);
            differing += (isSeries(want) || isSeries(got)) && want != got;
        }
    return differing;
}

// Lines with flat stretches (values with few decimals, stairs at rest) draw exactly the pixels
// a plain polyline through every point draws, at a few and at many points per pixel column,
// drawn afresh and scrolled; one series alone and many built side by side.
TEST_F(View, FlatStretchesDrawThePixelsOfEveryPoint)
{
    struct Case {
        const char *name;
        int count;
        bool stairs;
        std::function<double(int)> y;
    };
    unsigned r = 4242;
    double walk = 0;
    const Case cases[] = {
        {"one decimal, 3 per column", 2400, false, [](int i) { return std::round(50 * std::sin(i / 300.0)) / 10; }},
        {"one decimal, 25 per column", 20000, false, [](int i) { return std::round(50 * std::sin(i / 2700.0)) / 10; }},
        {"steps of a tenth", 3000, false,
         [&](int) {
             r = r * 1103515245u + 12345u;
             walk += ((r >> 16) % 4 == 0) ? 0.1 : ((r >> 16) % 4 == 1) ? -0.1 : 0;
             return std::round(walk * 10) / 10;
         }},
        {"stairs", 5000, true, [](int i) { return double((i / 700) % 2) * 4 - 2; }},
        {"stairs, busy", 3000, true, [](int i) { return double((i / 2) % 3) - 1; }},
    };
    constexpr double days = 2;  // every case over the same time
    const auto setUp = [](TChartModel &m) {
        for (int a : {axLeft, axRight, axBottom}) {
            m.Axis(a).Grid.Visible = false;
            m.Axis(a).LabelsVisible = false;
        }
        m.Axis(axLeft).Automatic = false;
        m.Axis(axLeft).Minimum = -6;
        m.Axis(axLeft).Maximum = 6;
        m.Axis(axBottom).Automatic = false;
        m.Axis(axBottom).Minimum = 45000 + 0.1 * days;
        m.Axis(axBottom).Maximum = 45000 + 0.9 * days;
    };
    const auto addCase = [&](TChartModel &m, const Case &c, TColor color) {
        TChartSeries &s = m.AddSeries();
        s.Look.Color = color;
        s.Look.DrawAllPoints = true;
        s.Look.Stairs = c.stairs;
        for (int i = 0; i < c.count; ++i)
            s.Data.Add(45000 + i * days / c.count, c.y(i),
                       i == 0 ? TPointKind::Start : i % 1777 == 0 ? TPointKind::MoveTo : TPointKind::Line);
    };
    const auto check = [&](TChartModel &m, const std::string &name) {
        TChartView v;
        v.resize(800, 500);
        v.show();
        v.SetModel(&m);
        const double span = m.Axis(axBottom).Maximum - m.Axis(axBottom).Minimum;
        // Afresh, then scrolled by a fraction of a pixel's worth (the lines built are moved).
        for (double shift : {0.0, span / 20.6}) {
            m.Axis(axBottom).Minimum += shift;
            m.Axis(axBottom).Maximum += shift;
            m.Touch();
            v.Refresh();
            int ink = 0;
            EXPECT_EQ(differingFromEveryPoint(v, m, ink), 0) << name << " shifted by " << shift;
            EXPECT_GT(ink, 700) << name;
        }
    };
    const TColor colors[] = {RGBToColor(0, 128, 0), RGBToColor(200, 0, 0), RGBToColor(0, 0, 220),
                             RGBToColor(150, 0, 150), RGBToColor(0, 140, 140)};
    for (const Case &c : cases) {
        TChartModel m;
        setUp(m);
        addCase(m, c, colors[0]);
        check(m, c.name);
    }
    r = 4242;
    walk = 0;
    TChartModel all;
    setUp(all);
    for (int k = 0; k < int(std::size(cases)); ++k)
        addCase(all, cases[k], colors[k]);
    check(all, "all at once");
}

TEST_F(View, LoneStartShowsAStubAndAGapBreaksTheLine)
{
    TChartSeries &s = model.AddSeries();
    s.Look.StubLength = 0.05;
    s.Data.Add(0, 1, TPointKind::Start);
    s.Data.Add(0.5, 1, TPointKind::Line);
    s.Data.Add(0.6, 1, TPointKind::Start);  // lone: a stub of 0.05
    s.Data.Add(0.8, 1, TPointKind::MoveTo); // a gap point draws nothing alone
    s.Data.Add(1, 0, TPointKind::Start);
    s.Data.Add(1.01, 0, TPointKind::Line);
    model.Axis(axBottom).Automatic = false;
    model.Axis(axBottom).Minimum = 0;
    model.Axis(axBottom).Maximum = 1;
    const QImage img = render();
    const int y = int(std::lround(view.ValueToPixel(axLeft, 1)));
    auto inkAt = [&](double x) {
        const int px = int(std::lround(view.ValueToPixel(axBottom, x)));
        for (int dy = -1; dy <= 1; ++dy)
            if (isInk(img.pixel(px, y + dy)))
                return true;
        return false;
    };
    EXPECT_TRUE(inkAt(0.25));   // the segment
    EXPECT_TRUE(inkAt(0.62));   // the stub
    EXPECT_FALSE(inkAt(0.55));  // between the segment and the lone start
    EXPECT_FALSE(inkAt(0.7));   // past the stub
}

TEST_F(View, BandSeriesStayInsideTheirBand)
{
    AxisLook band;
    band.IsStateBand = true;
    band.Automatic = false;
    band.StartPosition = 80;
    band.EndPosition = 90;
    const int b = model.AddCustomAxis(band);
    TChartSeries &s = model.AddSeries();
    s.Look.VertAxis = b;
    s.Look.ClipToAxes = true;
    s.Look.Stairs = true;
    // Values far outside 0..1 would leave the band without the clip.
    s.Data.Add(0, -50, TPointKind::Start);
    s.Data.Add(1, 50, TPointKind::Line);
    s.Data.Add(2, 1, TPointKind::Line);
    const QImage img = render();
    double top, bottom;
    view.AxisPixelSpan(b, top, bottom);
    const QRect plot = view.PlotRect();
    EXPECT_NEAR(view.ValueToPixel(b, 1.1), top, 1.0);
    EXPECT_NEAR(view.ValueToPixel(b, -0.1), bottom, 1.0);
    int inside = 0, outside = 0;
    for (int y = plot.top() + 2; y < plot.bottom() - 2; ++y)
        for (int x = plot.left() + 2; x < plot.right() - 2; ++x)
            if (isInk(img.pixel(x, y)))
                (y >= top - 1 && y <= bottom + 1 ? inside : outside)++;
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(View, ValueAxisOnPartOfTheHeightMapsItsRangeThere)
{
    TChartSeries &s = model.AddSeries();
    s.Data.Add(0, 10, TPointKind::Start);
    s.Data.Add(1, 20, TPointKind::Line);
    model.Axis(axLeft).Automatic = false;
    model.Axis(axLeft).Minimum = 10;
    model.Axis(axLeft).Maximum = 20;
    model.Axis(axLeft).EndPosition = 50;
    render();
    double top, bottom;
    view.AxisPixelSpan(axLeft, top, bottom);
    EXPECT_NEAR(view.ValueToPixel(axLeft, 20), top, 1.0);
    EXPECT_NEAR(view.ValueToPixel(axLeft, 10), bottom, 1.0);
    EXPECT_NEAR(view.PixelToValue(axLeft, (top + bottom) / 2), 15, 0.1);
}

} // namespace
