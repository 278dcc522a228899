// The chart view's drawing: thinned lines look like all points drawn, a lone segment start
// shows as a stub, series stay inside their band, and a band's range fills its span.
#include "graph/chart/ChartView.h"
#include "graph/chart/ChartHover.h"
#include "graph/chart/ChartLineRaster.h"
#include "graph/window/TGraphSeriesModel.h"

#include <QFontMetrics>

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

void noPanelMargins(TChartModel &m)
{
    m.Panel.MarginLeft = m.Panel.MarginTop = m.Panel.MarginRight = m.Panel.MarginBottom = 0;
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
        // The plot takes the whole chart: these drawings are about lines, bands and the legend,
        // and their pixel comparisons were made for a plot without the panel's margins.
        noPanelMargins(model);
        view.resize(800, 500);
        view.SetModel(&model);
    }
    QImage render()
    {
        view.Refresh();
        return view.ToImage(QSize(800, 500)).convertToFormat(QImage::Format_RGB32);
    }
    // A channel of 300 minutes from 46000 made as the viewer makes it: a value between 20 and
    // 26, or a state that changes every 40 minutes, with its two state texts.
    static int addChannel(TGraphSeriesModel &sm, const QString &name, int &stack, int &plain, bool binary,
                          const char *off = "", const char *on = "")
    {
        const int s = sm.CreateSeries("Dev", name, stack, plain, binary, false, binary ? 0 : 1, off, on);
        for (int i = 0; i < 300; ++i)
            sm.Chart().Series(s).Data.Add(46000 + i * dt::OneMinute, binary ? (i / 40) % 2 : 20 + i % 7,
                                          i == 0 ? TPointKind::Start : TPointKind::Line);
        return s;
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
    EXPECT_EQ(differingPixels(all, thin), 0);
}

// A scroll shows the picture a view drawn afresh at the new position shows, gaps and stubs
// included, to the right, to the left and after a jump: a thin line read from its points again,
// a wider one (drawn by the painter) from the lines built before, moved sideways, and built
// only where they came into view; the columns at the plot's edges may hold a point more or
// less there, a few pixels.
TEST_F(View, ScrolledLinesMatchAFreshDrawing)
{
    auto fill = [](TChartModel &m, int width) {
        for (int a : {axLeft, axRight, axBottom}) {
            m.Axis(a).Grid.Visible = false;
            m.Axis(a).LabelsVisible = false;
        }
        noPanelMargins(m);
        TChartSeries &s = m.AddSeries();
        s.Look.Color = RGBToColor(0, 0, 255);
        s.Look.LinePen.Width = width;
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
    const double span = 30000 * dt::OneSecond;
    auto show = [&](TChartModel &m, double from) {
        m.Axis(axBottom).Minimum = 45000 + from;
        m.Axis(axBottom).Maximum = 45000 + from + span;
        m.Touch();
    };
    auto drawn = [](TChartView &v) {
        v.Refresh();
        return v.ToImage(QSize(800, 500)).convertToFormat(QImage::Format_RGB32);
    };
    for (const int width : {1, 2}) {
        TChartModel scrolledModel;
        fill(scrolledModel, width);
        // Shown, so that the screen and the picture are drawn at one size (one scale).
        TChartView scrolledView;
        scrolledView.resize(800, 500);
        scrolledView.show();
        scrolledView.SetModel(&scrolledModel);
        show(scrolledModel, 20000 * dt::OneSecond);
        drawn(scrolledView);
        // Right in steps, left beyond the start of what was built, then a jump.
        for (double secs : {21234.5, 25000.25, 36000.0, 15000.0, 9000.75, 62000.0}) {
            const double from = secs * dt::OneSecond;
            show(scrolledModel, from);
            const QImage scrolled = drawn(scrolledView);
            TChartModel fresh;
            fill(fresh, width);
            show(fresh, from);
            TChartView other;
            other.resize(800, 500);
            other.show();
            other.SetModel(&fresh);
            const QImage afresh = drawn(other);
            int ink = 0;
            for (int yy = 0; yy < afresh.height(); ++yy)
                for (int x = 0; x < afresh.width(); ++x)
                    ink += isInk(afresh.pixel(x, yy));
            ASSERT_GT(ink, 2000);
            EXPECT_LE(differingPixels(scrolled, afresh), width == 1 ? 0 : 12) << "width " << width << " at " << secs;
        }
    }
}

// Pixels inside the plot (but its outermost ones) where the view's series differ from plain
// polylines through every point of every series, drawn in the series' order by the raster that
// draws thin lines on the screen; `ink` counts the pixels of series colours.
int differingFromEveryPoint(TChartView &v, const TChartModel &m, int &ink)
{
    const QImage drawn = v.ToImage(QSize(800, 500)).convertToFormat(QImage::Format_RGB32);
    // Every point mapped the way the view maps it, the line broken where the view breaks it, and
    // moved by the half pixel between the painter's pixel centres and the raster's.
    const double k0 = v.ValueToPixel(axBottom, 0), k1 = v.ValueToPixel(axBottom, 1) - k0;
    const double v0 = v.ValueToPixel(axLeft, 0), v1 = v.ValueToPixel(axLeft, 1) - v0;
    QImage expected(drawn.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    TLineRaster raster(expected, QPoint(0, 0));
    std::vector<QRgb> colors;
    for (int k = 0; k < m.SeriesCount(); ++k) {
        const TChartSeries &s = m.Series(k);
        const QColor color(ColorRed(s.Look.Color), ColorGreen(s.Look.Color), ColorBlue(s.Look.Color));
        colors.push_back(color.rgb());
        raster.SetPen(expected.rect(), color.rgb());
        std::vector<QPointF> line;
        double prevY = 0;
        for (int i = 0; i < s.Data.Count(); ++i) {
            const ChartPoint &pt = s.Data[i];
            const double px = k0 + 0.5 + k1 * pt.X, py = v0 + 0.5 + v1 * pt.Y;
            if (pt.Kind != TPointKind::Line) {
                raster.Polyline(line.data(), int(line.size()));
                line.clear();
            } else if (s.Look.Stairs) {
                line.emplace_back(px, prevY);
            }
            line.emplace_back(px, py);
            prevY = py;
        }
        raster.Polyline(line.data(), int(line.size()));
    }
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
        noPanelMargins(m);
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

// Ticks, labels and grid lines belong to the range drawn: after any range change (undo,
// unzoom, a scroll) one repaint shows ticks inside the new range, spaced wider than a label.
TEST_F(View, TicksFollowEveryRangeChangeAtOnce)
{
    view.show();
    model.Axis(axBottom).LabelsVisible = true;
    model.Axis(axBottom).LabelsFormat = QStringLiteral("hh:mm:ss dd.MM.yyyy");
    model.Axis(axLeft).LabelsVisible = true;
    TChartSeries &s = model.AddSeries();
    const double t0 = 46000;
    for (int i = 0; i <= 2 * 1440; ++i)
        s.Data.Add(t0 + i * dt::OneMinute, 10 + std::sin(i / 100.0), i == 0 ? TPointKind::Start : TPointKind::Line);
    const auto setRange = [&](double lo, double hi) {
        AxisLook &b = model.Axis(axBottom);
        b.Automatic = lo == hi;
        b.Minimum = lo;
        b.Maximum = hi;
        model.Touch();
        view.Refresh();
    };
    const double hour = dt::OneHour;
    // Zoomed to an hour, then back to the two days (undo/unzoom), then scrolled, then a
    // zoom into the first minutes: each checked after a single repaint.
    const std::vector<std::pair<double, double>> ranges = {
        {t0, t0 + hour}, {t0, t0}, {t0 + 0.3, t0 + 0.3 + hour}, {t0 + 0.35, t0 + 0.35 + hour}, {t0, t0 + 0.01}};
    for (const auto &[lo, hi] : ranges) {
        setRange(lo, hi);
        const QVector<double> ticks = view.TickValues(axBottom);
        const QStringList labels = view.TickLabels(axBottom);
        ASSERT_GE(ticks.size(), 2) << lo;
        ASSERT_EQ(labels.size(), ticks.size());
        const double from = view.PixelToValue(axBottom, view.PlotRect().left());
        const double to = view.PixelToValue(axBottom, view.PlotRect().right());
        const QFontMetrics fm(QFont(model.Axis(axBottom).LabelsFont.Name, model.Axis(axBottom).LabelsFont.Size));
        int labelW = 0;
        for (const QString &line : labels.first().split('\n'))
            labelW = std::max(labelW, fm.horizontalAdvance(line));
        for (int i = 0; i < ticks.size(); ++i) {
            EXPECT_GE(ticks[i], from - 1e-9) << lo;
            EXPECT_LE(ticks[i], to + 1e-9) << lo;
            if (i > 0) {
                EXPECT_GT(view.ValueToPixel(axBottom, ticks[i]) - view.ValueToPixel(axBottom, ticks[i - 1]), labelW)
                    << "labels overlap at " << lo;
            }
        }
        // No tick step leaves a stretch of more than two steps without a grid line at an end.
        const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
        EXPECT_LT(ticks.first() - from, step + 1e-9);
        EXPECT_LT(to - ticks.last(), step + 1e-9);
    }
}

// An axis hidden and shown again has its ticks, labels and grid back: the picture is the one
// of a view that never hid it, and hidden it draws none of them.
TEST_F(View, AnAxisShownAgainDrawsWhatItDrewBefore)
{
    view.show();
    for (int a : {axLeft, axBottom}) {
        model.Axis(a).Grid.Visible = true;
        model.Axis(a).LabelsVisible = true;
    }
    TChartSeries &s = model.AddSeries();
    for (int i = 0; i < 500; ++i)
        s.Data.Add(45000 + i * dt::OneMinute, 10 + std::sin(i / 50.0), i == 0 ? TPointKind::Start : TPointKind::Line);
    const QImage before = render();
    ASSERT_GE(view.TickValues(axLeft).size(), 2);
    for (int a : {axLeft, axBottom}) {
        model.Axis(a).Visible = false;
        model.Touch();
        const QImage hidden = render();
        EXPECT_TRUE(view.TickValues(a).isEmpty()) << a;
        EXPECT_NE(hidden, before) << a;
        model.Axis(a).Visible = true;
        model.Touch();
        EXPECT_EQ(render(), before) << a;
        EXPECT_GE(view.TickValues(a).size(), 2) << a;
        EXPECT_EQ(view.TickLabels(a).size(), view.TickValues(a).size()) << a;
    }
}

// A value axis squeezed to a sliver draws no labels rather than a pile of digits; on a normal
// span its labels keep at least a line's height apart, right after the span changed.
TEST_F(View, ValueLabelsNeverPileUp)
{
    view.show();
    model.Axis(axLeft).LabelsVisible = true;
    TChartSeries &s = model.AddSeries();
    for (int i = 0; i < 100; ++i)
        s.Data.Add(i, i * 1.5, i == 0 ? TPointKind::Start : TPointKind::Line);
    for (double end : {98.0, 40.0, 10.0, 1.0, 0.0, 98.0}) {
        model.Axis(axLeft).EndPosition = end;
        model.Touch();
        view.Refresh();
        double top, bottom;
        view.AxisPixelSpan(axLeft, top, bottom);
        const QVector<double> ticks = view.TickValues(axLeft);
        const QFontMetrics fm(QFont(model.Axis(axLeft).LabelsFont.Name, model.Axis(axLeft).LabelsFont.Size));
        if (bottom - top < fm.height() * 1.5) {
            EXPECT_TRUE(ticks.isEmpty()) << end;
            continue;
        }
        EXPECT_GE(ticks.size(), 1) << end;
        for (int i = 0; i < ticks.size(); ++i) {
            const double y = view.ValueToPixel(axLeft, ticks[i]);
            EXPECT_GE(y, top - 1) << end;
            EXPECT_LE(y, bottom + 1) << end;
            if (i > 0) {
                EXPECT_GE(std::abs(y - view.ValueToPixel(axLeft, ticks[i - 1])), fm.height()) << end;
            }
        }
    }
}

// State texts stand in the margin beside their bands, never over the lines, and never on top
// of each other however many two-state channels share the height.
TEST_F(View, BandTextsStandBesideTheirBands)
{
    view.show();
    TGraphSeriesModel sm(model);
    int stack = 0, plain = 0;
    addChannel(sm, "Temp", stack, plain, false);
    for (int n : {3, 16}) {
        while (stack < n)
            addChannel(sm, QString("Door%1").arg(stack), stack, plain, true, "Off", "On");
        sm.ArrangeCustomAxes();
        view.Refresh();
        const std::vector<QRect> rects = view.BandLabelRects();
        const QRect plot = view.PlotRect();
        EXPECT_GE(int(rects.size()), std::min(n, 8)) << n;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            EXPECT_LE(rects[i].right(), plot.left()) << n;
            EXPECT_GE(rects[i].left(), 0) << n;
            if (i > 0) {
                EXPECT_FALSE(rects[i].intersects(rects[i - 1])) << n;
            }
        }
    }
    // The thin bands of 16 channels carry both states in one text.
    const QImage img = render();
    EXPECT_FALSE(img.isNull());
}

// A band whose axis loses a state text (its look edited) shows the one left and reads nothing
// of the one gone.
TEST_F(View, ABandThatLosesAStateTextShowsTheOneLeft)
{
    view.show();
    TGraphSeriesModel sm(model);
    int stack = 0, plain = 0;
    const int b = addChannel(sm, "Door", stack, plain, true, "Closed", "Open");
    sm.ArrangeCustomAxes();
    view.Refresh();
    ASSERT_EQ(view.BandLabelRects().size(), 2u);
    AxisLook &band = model.Axis(model.Series(b).Look.VertAxis);
    ASSERT_EQ(band.Items.size(), 2u);
    band.Items.pop_back();
    band.Items.shrink_to_fit(); // the text gone is no longer in the axis' memory
    model.Touch();
    view.Refresh();
    EXPECT_EQ(view.BandLabelRects().size(), 1u);
}

// The left axis title is drawn beyond the state texts of the bands, never over them: the
// title's own pixels (in a colour nothing else has) lie left of every state text.
TEST_F(View, LeftAxisTitleStaysClearOfTheBandTexts)
{
    view.show();
    TGraphSeriesModel sm(model);
    int stack = 0, plain = 0;
    addChannel(sm, "Temp", stack, plain, false);
    // Adding bands adds axes: the left axis is looked up each time, never held.
    model.Axis(axLeft).LabelsVisible = true;
    model.Axis(axLeft).TitleVisible = true;
    model.Axis(axLeft).TitleFont.Color = RGBToColor(255, 0, 255);
    for (const char *title : {"T", "Temperature of the boiler room in degrees Celsius, upper sensor"}) {
        model.Axis(axLeft).TitleText = QString::fromLatin1(title);
        for (int n : {1, 6}) {
            SCOPED_TRACE(testing::Message() << title << ", " << n << " bands");
            while (stack < n)
                addChannel(sm, QString("Door%1").arg(stack), stack, plain, true, "Closed", "Wide open");
            sm.ArrangeCustomAxes();
            const QImage img = render();
            // The title stands left of the plot; the lines inside it may share its colour.
            QRect ink;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < view.PlotRect().left(); ++x) {
                    const QRgb c = img.pixel(x, y);
                    if (qRed(c) > 150 && qBlue(c) > 150 && qGreen(c) < 120)
                        ink |= QRect(x, y, 1, 1);
                }
            ASSERT_FALSE(ink.isEmpty());
            const std::vector<QRect> rects = view.BandLabelRects();
            ASSERT_FALSE(rects.empty());
            for (const QRect &r : rects)
                EXPECT_FALSE(r.intersects(ink)) << "title " << ink.x() << "-" << ink.right() << ", text " << r.x() << "-"
                                                << r.right() << " at " << r.y();
            EXPECT_GT(view.PlotRect().width(), view.width() / 2);
        }
    }
}

// A legend that resizes the chart takes its own row at the top, leaves the plot most of the
// height and wraps its rows into columns, also with 100 channels.
TEST_F(View, LegendAtTheTopResizesThePlot)
{
    view.show();
    model.Legend.Visible = true;
    model.Legend.ResizeChart = true;
    model.Legend.Alignment = 2;
    model.Legend.Frame.Visible = true;
    for (int n : {3, 100}) {
        while (model.SeriesCount() < n) {
            TChartSeries &s = model.AddSeries();
            s.Look.Title = QString("Device %1 channel %1 = 20.5").arg(model.SeriesCount());
            s.Data.Add(46000, model.SeriesCount(), TPointKind::Start);
            s.Data.Add(46001, model.SeriesCount() + 1, TPointKind::Line);
        }
        model.Touch();
        view.Refresh();
        const QRect legend = view.LegendRect(), plot = view.PlotRect();
        ASSERT_FALSE(legend.isEmpty()) << n;
        EXPECT_FALSE(legend.intersects(plot)) << n;
        EXPECT_LE(legend.bottom(), plot.top()) << n;
        EXPECT_GT(plot.height(), view.height() / 2) << n;
    }
}

// The legend lists the series in the chart's order whatever was hidden and shown again.
TEST_F(View, LegendKeepsTheChartOrder)
{
    view.show();
    model.Legend.Visible = true;
    for (int i = 0; i < 4; ++i) {
        TChartSeries &s = model.AddSeries();
        s.Look.Title = QString("Series %1").arg(i);
        s.Data.Add(46000, i, TPointKind::Start);
        s.Data.Add(46001, i + 1, TPointKind::Line);
    }
    const std::vector<std::vector<int>> hiddenSteps = {{}, {0}, {}, {1, 2}, {2}, {}, {3, 0}, {}};
    for (const std::vector<int> &hidden : hiddenSteps) {
        std::vector<int> expected;
        for (int i = 0; i < 4; ++i) {
            const bool off = std::find(hidden.begin(), hidden.end(), i) != hidden.end();
            model.Series(i).Look.Active = !off;
            if (!off)
                expected.push_back(i);
        }
        model.Touch();
        view.Refresh();
        EXPECT_EQ(view.LegendOrder(), expected);
    }
}

// Wherever it stands, the legend box stays inside the chart (inside the plot when it does
// not resize it), and a legend beside the plot is only as tall as its rows.
TEST_F(View, LegendBoxStaysInsideAndFitsItsRows)
{
    view.show();
    model.Legend.Visible = true;
    model.Legend.Frame.Visible = true;
    for (int n : {3, 60}) {
        while (model.SeriesCount() < n) {
            TChartSeries &s = model.AddSeries();
            s.Look.Title = QString("Device %1 channel %1 = 20.5").arg(model.SeriesCount());
            s.Data.Add(46000, model.SeriesCount(), TPointKind::Start);
            s.Data.Add(46001, model.SeriesCount() + 1, TPointKind::Line);
        }
        for (bool resize : {false, true})
            for (int alignment = 0; alignment < 4; ++alignment) {
                SCOPED_TRACE(testing::Message() << n << " series, resize " << resize << ", alignment " << alignment);
                model.Legend.ResizeChart = resize;
                model.Legend.Alignment = alignment;
                model.Touch();
                view.Refresh();
                view.Refresh();
                const QRect legend = view.LegendRect(), plot = view.PlotRect();
                ASSERT_FALSE(legend.isEmpty());
                const QRect room = resize ? view.rect() : plot.adjusted(-1, -1, 1, 1);
                EXPECT_TRUE(room.contains(legend)) << legend.x() << "," << legend.y() << " " << legend.width()
                                                   << "x" << legend.height();
                if (resize && alignment < 2 && n == 3) {
                    EXPECT_LT(legend.height(), plot.height() / 3);
                }
            }
    }
}

// Over a value line the status text tells the time and value under the pointer, the title
// and the identifier; over a two-state line and beside the lines it tells nothing.
TEST_F(View, HoverOverALineTellsTimeAndValue)
{
    view.show();
    TGraphSeriesModel sm(model);
    int stack = 0, plain = 0;
    const int a = sm.CreateSeries("Dev1", "Temp", stack, plain, false, false, 1, "", "");
    model.Series(a).Look.Identifier = "T1";
    for (int i = 0; i <= 60; ++i)
        model.Series(a).Data.Add(46000 + i * dt::OneMinute, 20, i == 0 ? TPointKind::Start : TPointKind::Line);
    const int b = sm.CreateSeries("Dev2", "Door", stack, plain, true, false, 0, "Closed", "Open");
    for (int i = 0; i <= 60; ++i)
        model.Series(b).Data.Add(46000 + i * dt::OneMinute, 1, i == 0 ? TPointKind::Start : TPointKind::Line);
    sm.ArrangeCustomAxes();
    view.Refresh();
    const double x = 46000 + 30 * dt::OneMinute;
    const QPoint onLine(int(std::lround(view.ValueToPixel(axBottom, x))), int(std::lround(view.ValueToPixel(axLeft, 20))));
    TChartHoverInfo h = TChartHover::At(view, sm, onLine);
    EXPECT_EQ(h.Series, a);
    EXPECT_TRUE(h.StatusText.startsWith("[")) << h.StatusText.toStdString();
    EXPECT_TRUE(h.StatusText.endsWith("] Dev1 Temp T1")) << h.StatusText.toStdString();
    // The value where the pointer is, within a pixel of the line.
    const QString value = h.StatusText.section(' ', -4, -4).chopped(1);
    EXPECT_NEAR(QLocale().toDouble(value), 20, 0.2) << h.StatusText.toStdString();
    EXPECT_EQ(h.HintText, "20");
    const QPoint onBand(onLine.x(), int(std::lround(view.ValueToPixel(model.Series(b).Look.VertAxis, 1))));
    h = TChartHover::At(view, sm, onBand);
    EXPECT_EQ(h.Series, b);
    EXPECT_TRUE(h.StatusText.isEmpty());
    EXPECT_EQ(h.HintText, "Open");
    h = TChartHover::At(view, sm, onLine + QPoint(0, -40));
    EXPECT_EQ(h.Series, -1);
    EXPECT_TRUE(h.StatusText.isEmpty());
}

// Every pixel a line draws is a hit of that line: dense samples with spikes between the
// neighbours of the pointer's time, and a wide pen whose edge lies beyond the tolerance.
TEST_F(View, EveryPixelALineDrawsHitsIt)
{
    view.show();
    struct Case {
        const char *what;
        int samples, width;
    };
    for (const Case &c : {Case{"dense with spikes", 6000, 1}, Case{"wide pen", 40, 9}}) {
        SCOPED_TRACE(c.what);
        model.RemoveAllSeries();
        TChartSeries &s = model.AddSeries();
        s.Look.Color = s.Look.LinePen.Color = RGBToColor(255, 0, 0);
        s.Look.LinePen.Width = c.width;
        for (int i = 0; i < c.samples; ++i) {
            const double y = (c.samples > 100 && i % 250 == 125) ? 90 : 20 + 10 * std::sin(i / (c.samples / 12.0));
            s.Data.Add(46000 + i * dt::OneMinute, y, i == 0 ? TPointKind::Start : TPointKind::Line);
        }
        model.Axis(axLeft).Automatic = false;
        model.Axis(axLeft).Minimum = 0;
        model.Axis(axLeft).Maximum = 100;
        model.Touch();
        const QImage img = render();
        int inked = 0, missed = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2) {
                const QRgb px = img.pixel(x, y);
                if (!(qRed(px) > 200 && qGreen(px) < 60 && qBlue(px) < 60))
                    continue;
                ++inked;
                if (view.SeriesAt(QPoint(x, y), nullptr, 2) != 0)
                    ++missed;
            }
        EXPECT_GT(inked, 100);
        EXPECT_EQ(missed, 0) << "of " << inked;
    }
}

TEST(HoverFormat, ValueFormats)
{
    // The user's separators; the cases are written with those of the C locale.
    const QLocale was;
    QLocale::setDefault(QLocale::c());
    const struct {
        double v;
        const char *format, *want;
    } cases[] = {{20.25, "#,##0.###", "20.25"}, {1234.5, "#,##0.###", "1,234.5"}, {1234.5, "#0.###", "1234.5"},
                 {3, "#,##0.###", "3"}, {2.5, "0.00", "2.50"}, {-0.0001, "#0.##", "0"}, {7.777, "#", "8"}};
    for (const auto &c : cases)
        EXPECT_EQ(TChartHover::FormatValue(c.v, c.format), c.want) << c.format;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(TChartHover::FormatValue(1234.5, "#,##0.###"), "1.234,5");
    QLocale::setDefault(was);
}

// A chart resized while hidden (a window laid out before it shows) draws at its new size when
// it is painted, though nothing refreshed it after the resize; one sized before its drawing
// shows the same pixels.
TEST_F(View, ASizeSetWhileHiddenIsDrawnWhenPainted)
{
    TChartSeries &s = model.AddSeries();
    for (int i = 0; i <= 200; ++i)
        s.Data.Add(i / 200.0, std::sin(i / 15.0), i == 0 ? TPointKind::Start : TPointKind::Line);
    model.Axis(axLeft).LabelsVisible = model.Axis(axBottom).LabelsVisible = true;
    QWidget window;
    window.resize(600, 380);
    auto *late = new TChartView(&window);
    late->resize(800, 500);
    late->SetModel(&model);
    late->Refresh();
    late->resize(600, 380);
    window.show(); // the new size reaches the chart while it is still hidden
    const QImage shown = late->grab().toImage().convertToFormat(QImage::Format_RGB32);

    TChartView sized;
    sized.resize(600, 380);
    sized.SetModel(&model);
    sized.Refresh();
    const QImage direct = sized.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), direct.size());
    EXPECT_EQ(differingPixels(shown, direct), 0);
}
