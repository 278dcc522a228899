// Lines of many points per pixel column: the summary of a series finds the extremes of any run
// of points, the lines built through it are those of a walk over every point, a thinned line
// draws what every point drawn draws (pixel columns of the device, whatever the time axis'
// offset), and a replot that changes nothing copies the lines drawn before. The raster that
// draws thin lines column by column fills what its rule says, a line is one connected pixel
// wide, nothing lands outside the clip, and its lines are the painter's within a pixel; a series
// drawn straight from its points draws what the built lines draw.
#include "graph/chart/ChartLineBuilder.h"
#include "graph/chart/ChartLineRaster.h"
#include "graph/chart/ChartLineScan.h"
#include "graph/chart/ChartSampleSource.h"
#include "graph/chart/ChartSeriesSummary.h"
#include "graph/chart/ChartStepExtremes.h"
#include "graph/chart/ChartView.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace {

// A repeatable pseudo-random sequence.
struct Lcg {
    unsigned state;
    unsigned Next()
    {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    }
};

TSeriesData makeData(int n, const std::function<double(int)> &y, int gapEvery = 0, int startEvery = 0)
{
    TSeriesData d;
    d.Reserve(n);
    for (int i = 0; i < n; ++i) {
        TPointKind k = TPointKind::Line;
        if (i == 0 || (startEvery && i % startEvery == 0))
            k = TPointKind::Start;
        else if (gapEvery && i % gapEvery == 0)
            k = TPointKind::MoveTo;
        d.Add(45000 + i * dt::OneSecond, y(i), k);
    }
    return d;
}

} // namespace

// Runs of every length, from and to every kind of block boundary, over values with many equal
// ones: the summary names the same points as a walk that keeps the first of equal values.
TEST(SeriesSummary, ExtremesOfAnyRunAreThoseOfAWalk)
{
    struct Case {
        const char *name;
        int count;
        std::function<double(int)> y;
    };
    Lcg r{99};
    const Case cases[] = {
        {"one point", 1, [](int) { return 1.0; }},
        {"one block and one more", 17, [](int i) { return double(i % 5); }},
        {"level boundaries", 4097, [&](int) { return double(r.Next() % 50); }},
        {"long noisy", 70000, [&](int i) { return std::sin(i / 500.0) + (r.Next() % 100) / 1000.0; }},
        {"constant", 5000, [](int) { return 3.0; }},
    };
    for (const Case &c : cases) {
        const TSeriesData d = makeData(c.count, c.y, 97);
        TSeriesSummary s;
        ASSERT_FALSE(s.IsFor(d));
        s.Build(d);
        ASSERT_TRUE(s.IsFor(d));
        const ChartXY *p = d.XY().data();
        const TPointKind *kinds = d.Kinds().data();
        Lcg pick{7};
        for (int k = 0; k < 400; ++k) {
            int a = int(pick.Next() % unsigned(c.count)), b = int(pick.Next() % unsigned(c.count)) + 1;
            if (k % 4 == 0)
                a &= ~15; // from a block boundary
            if (a >= b)
                std::swap(a, b), ++b;
            b = std::min(b, c.count);
            if (a >= b)
                continue;
            int wantLow = a, wantHigh = a, wantBreak = b;
            for (int i = a + 1; i < b; ++i) {
                wantLow = p[i].Y < p[wantLow].Y ? i : wantLow;
                wantHigh = p[i].Y > p[wantHigh].Y ? i : wantHigh;
            }
            for (int i = a; i < b; ++i)
                if (kinds[i] != TPointKind::Line) {
                    wantBreak = i;
                    break;
                }
            int low = a, high = a;
            s.Extremes(d, a, b, low, high);
            EXPECT_EQ(low, wantLow) << c.name << " " << a << ".." << b;
            EXPECT_EQ(high, wantHigh) << c.name << " " << a << ".." << b;
            EXPECT_EQ(s.NextBreak(a, b), wantBreak) << c.name << " " << a << ".." << b;
        }
    }
    // Other points, or the same points changed, are not the summary's.
    TSeriesData d = makeData(100, [](int i) { return double(i); });
    TSeriesSummary s;
    s.Build(d);
    d.Add(45001, 0);
    EXPECT_FALSE(s.IsFor(d));
}

// A summary made from words of points (as a channel's samples are read) is the one made point
// by point: words of any length from any offset, with starts, values that are not numbers
// (first in a block, too) and equal values; and of a line of one Y.
TEST(SeriesSummary, WordsOfPointsMakeTheSummaryOfOneByOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Lcg r{21};
    const std::function<double(int)> noisy = [&](int i) {
        return i % 331 == 0 || i % 1013 == 4 ? nan : double(r.Next() % 9) + (i % 64 == 0 ? 0.5 : 0);
    };
    const std::function<double(int)> level = [](int) { return 2.5; };
    for (const auto &y : {noisy, level}) {
        const TSeriesData d = makeData(20000, y, 0, 500);
        TSeriesSummary one, words;
        one.Build(d);
        TSeriesSummary::TBuilder b(words, d.Count());
        Lcg len{3};
        double ys[64];
        for (int i = 0; i < d.Count();) {
            const int n = std::min(d.Count() - i, int(len.Next() % 64) + 1);
            std::uint64_t starts = 0;
            for (int k = 0; k < n; ++k) {
                ys[k] = d.Y(i + k);
                starts |= std::uint64_t(d.Kind(i + k) != TPointKind::Line) << k;
            }
            b.AddWord(ys, n, starts);
            i += n;
        }
        b.Finish(&d, d.Revision());
        ASSERT_TRUE(words.IsFor(d));
        EXPECT_EQ(words.Breaks(), one.Breaks());
        EXPECT_EQ(words.AllFinite(), one.AllFinite());
        EXPECT_EQ(words.Flat(), one.Flat());
        EXPECT_EQ(words.Bytes(), one.Bytes());
        Lcg pick{8};
        for (int k = 0; k < 2000; ++k) {
            const int a = int(pick.Next() % 19000u), bEnd = a + 1 + int(pick.Next() % (k % 2 ? 1000u : 19000u - a));
            int l1 = a, h1 = a, l2 = a, h2 = a;
            words.Extremes(d, a, bEnd, l1, h1);
            one.Extremes(d, a, bEnd, l2, h2);
            ASSERT_EQ(l1, l2) << a << ".." << bEnd;
            ASSERT_EQ(h1, h2) << a << ".." << bEnd;
        }
    }
}

// The vector reading of a short run of value steps finds the extremes a walk finds: runs of
// every length up to the longest read this way, at every offset from an aligned start, with the
// extremes at either end or inside and at the ends of the 16-bit range.
TEST(SeriesSummary, StepExtremesOfShortRunsAreThoseOfAWalk)
{
    Lcg r{7};
    std::vector<std::int16_t> q(400);
    for (int round = 0; round < 4; ++round) {
        for (std::int16_t &v : q)
            v = round == 3 ? std::int16_t(r.Next() % 3) : std::int16_t(int(r.Next() % 65536) - 32768);
        q[50] = std::numeric_limits<std::int16_t>::min();
        q[77] = std::numeric_limits<std::int16_t>::max();
        for (int a = 0; a < 24; ++a)
            for (int b = a + 1; b <= a + chartsteps::MaxVectorRun + 40 && 40 + b <= int(q.size()); ++b) {
                int low, high;
                chartsteps::Extremes(q.data() + 40, a, b, low, high);
                const auto [lo, hi] = std::minmax_element(q.begin() + 40 + a, q.begin() + 40 + b);
                ASSERT_EQ(low, *lo) << a << ".." << b;
                ASSERT_EQ(high, *hi) << a << ".." << b;
            }
    }
}

// The lines built with the summary are point for point those built by walking every point, at
// a few and at thousands of points per pixel column, with gaps and lone starts, at several
// widths and offsets.
TEST(ChartLines, SummaryBuildsTheLinesOfAWalk)
{
    Lcg r{4711};
    const TSeriesData d = makeData(
        300000, [&](int i) { return 20 + 5 * std::sin(i / 3000.0) + (r.Next() % 100) / 300.0; }, 4999, 77777);
    TSeriesSummary summary;
    summary.Build(d);
    const double t0 = 45000, span = 300000 * dt::OneSecond;
    for (const double width : {97.0, 640.0, 1013.0, 1600.0})
        for (const double from : {0.0, 0.3712, 0.5}) {
            TLineCacheKey key;
            key.data = &d;
            const double lo = t0 + from * span, hi = lo + span * (from == 0.5 ? 0.01 : 0.6);
            key.k1 = width / (hi - lo);
            key.k0 = 37.25 - lo * key.k1;
            key.v1 = -30;
            key.v0 = 900;
            key.stub = 4;
            key.thin = true;
            TLineBuffers b1, b2;
            std::vector<TLinePoly> walked, summed;
            std::vector<QLineF> walkedStubs, summedStubs;
            BuildLineRange(d, key, true, lo, hi, b1, walked, walkedStubs);
            BuildLineRange(d, key, true, lo, hi, b2, summed, summedStubs, &summary);
            const std::string at = "width " + std::to_string(width) + " from " + std::to_string(from);
            ASSERT_EQ(walked.size(), summed.size()) << at;
            ASSERT_GT(walked.size(), 0u) << at;
            for (std::size_t k = 0; k < walked.size(); ++k)
                ASSERT_EQ(walked[k].points, summed[k].points) << at << " line " << k;
            EXPECT_EQ(walkedStubs, summedStubs) << at;
        }
}

// Every line knows its extent and whether its X never decrease (the drawing searches the
// shown part of such lines): thinned or not, stairs or not, on a time axis growing either way.
TEST(ChartLines, LinesKnowTheirExtent)
{
    Lcg r{17};
    const TSeriesData d = makeData(
        40000, [&](int i) { return std::sin(i / 900.0) + (r.Next() % 10) / 50.0; }, 3001, 9001);
    const double t0 = 45000, span = 40000 * dt::OneSecond;
    for (const bool thin : {false, true})
        for (const bool stairs : {false, true})
            for (const double k1 : {713 / span, -713 / span}) {
                TLineCacheKey key;
                key.data = &d;
                key.k1 = k1;
                key.k0 = 20.5 - t0 * k1 + (k1 < 0 ? 713 : 0);
                key.v1 = -40;
                key.v0 = 300;
                key.stairs = stairs;
                key.thin = thin;
                TLineBuffers buffers;
                std::vector<TLinePoly> polys;
                std::vector<QLineF> stubs;
                BuildLineRange(d, key, thin, t0 + span * 0.1, t0 + span * 0.8, buffers, polys, stubs);
                const std::string at = std::string(thin ? "thin" : "all") + (stairs ? " stairs" : "") +
                                       (k1 < 0 ? " reversed" : "");
                ASSERT_GT(polys.size(), 2u) << at;
                const auto byX = [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); };
                for (const TLinePoly &p : polys) {
                    const auto [lo, hi] = std::minmax_element(p.points.begin(), p.points.end(), byX);
                    EXPECT_EQ(p.minX, lo->x()) << at;
                    EXPECT_EQ(p.maxX, hi->x()) << at;
                    const bool sorted = std::is_sorted(p.points.begin(), p.points.end(), byX);
                    // A line said to be in order must be; a reversed line that goes anywhere
                    // sideways is not.
                    EXPECT_TRUE(!p.monotonic || sorted) << at;
                    if (k1 < 0 && p.maxX > p.minX) {
                        EXPECT_FALSE(p.monotonic) << at;
                    }
                }
            }
}

// A stair steps across at the height of the point before, then up or down to the point; an
// inverted one steps up or down first, at the point before (where the hover finds its corner).
TEST(ChartLines, StairsStepAcrossOrUpOrDownFirst)
{
    TSeriesData d;
    d.Add(45000, 0, TPointKind::Start);
    d.Add(45000 + dt::OneMinute, 10);
    d.Add(45000 + 2 * dt::OneMinute, 5);
    TLineCacheKey key;
    key.data = &d;
    key.k1 = 100 / dt::OneMinute; // 100 pixels a minute, from pixel 10
    key.k0 = 10 - 45000 * key.k1;
    key.v1 = -2; // up the screen from pixel 100
    key.v0 = 100;
    key.stairs = true;
    struct Case {
        bool inverted;
        std::vector<QPointF> line;
    };
    const Case cases[] = {
        {false, {{10, 100}, {110, 100}, {110, 80}, {210, 80}, {210, 90}}},
        {true, {{10, 100}, {10, 80}, {110, 80}, {110, 90}, {210, 90}}},
    };
    for (const Case &c : cases) {
        key.inverted = c.inverted;
        TLineBuffers buffers;
        std::vector<TLinePoly> polys;
        std::vector<QLineF> stubs;
        BuildLineRange(d, key, false, 45000, 45000 + 2 * dt::OneMinute, buffers, polys, stubs);
        ASSERT_EQ(polys.size(), 1u) << c.inverted;
        EXPECT_EQ(polys[0].points, c.line) << c.inverted;
    }
}

namespace {

constexpr QRgb Ink = 0xff0000c8;

// How many pixels two pictures of one size differ in, and the first of them.
std::string difference(const QImage &a, const QImage &b)
{
    int n = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && n++ == 0)
                first = " first at " + std::to_string(x) + "," + std::to_string(y);
    return std::to_string(n) + " pixels differ" + first;
}

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(0xffffffff);
    return img;
}

// The rule the raster draws by, worked out column by column over every segment: a column takes
// the Y of the points in it and of every segment where it crosses the column's borders, and
// fills the rows whose centres lie between the lowest and the highest of them (the row of their
// middle when no centre does). A point that is not a number breaks the line.
QImage byTheRule(const std::vector<QPointF> &line, const QRect &clip, QSize size, QPoint origin)
{
    QImage img = blank(size.width(), size.height());
    const auto finite = [](const QPointF &p) { return std::isfinite(p.x() + p.y()); };
    for (int c = clip.left(); c <= clip.right(); ++c) {
        // Each run of finite points apart: a run's columns are filled on their own.
        std::size_t k = 0;
        while (k < line.size()) {
            while (k < line.size() && !finite(line[k]))
                ++k;
            std::size_t e = k;
            while (e < line.size() && finite(line[e]))
                ++e;
            double lo = INFINITY, hi = -INFINITY;
            for (std::size_t j = k; j < e; ++j) {
                const QPointF p = line[j];
                if (std::floor(p.x()) == c) {
                    lo = std::min(lo, p.y());
                    hi = std::max(hi, p.y());
                }
                if (j + 1 < e) {
                    const QPointF q = line[j + 1];
                    const double slope = (q.y() - p.y()) / (q.x() - p.x());
                    for (const double b : {double(c), double(c) + 1})
                        if (p.x() < b && b <= q.x()) {
                            const double yb = p.y() + (b - p.x()) * slope;
                            lo = std::min(lo, yb);
                            hi = std::max(hi, yb);
                        }
                }
            }
            k = e;
            if (lo > hi)
                continue;
            double r0 = std::ceil(lo - 0.5), r1 = std::floor(hi - 0.5);
            if (r0 > r1)
                r0 = r1 = std::floor((lo + hi) / 2);
            for (double r = std::max(r0, double(clip.top())); r <= std::min(r1, double(clip.bottom())); ++r)
                img.setPixel(c - origin.x(), int(r) - origin.y(), Ink);
        }
    }
    return img;
}

} // namespace

// Random rightward polylines, dense and sparse, steep and flat, with equal X, crossing the
// clip's edges, broken by points that are not numbers, on an image placed away from the
// device's corner: the raster fills what the rule says, pixel for pixel.
TEST(LineRaster, ColumnsHoldTheLinesExtremes)
{
    Lcg r{99};
    for (int round = 0; round < 90; ++round) {
        std::vector<QPointF> pts;
        double x = -20.0 + (r.Next() % 400) / 10.0;
        const double step = round % 3 == 0 ? 0.05 : round % 3 == 1 ? 0.7 : 9.3;
        const double rise = round % 4 == 0 ? 0.2 : 130;
        // From round 60 on a Y is mostly held for a while: level stretches across many columns,
        // starting and ending inside them, also on a row's centre and beyond the clip.
        const bool level = round >= 60;
        double held = 60;
        for (int i = 0; i < 300; ++i) {
            double y = round % 4 == 0 ? 60 + (r.Next() % 100) / 100.0 * rise : (r.Next() % 1300) / 10.0 - 15;
            if (level)
                y = held = r.Next() % 6 != 0 ? held : round % 5 == 0 ? std::floor(y) + 0.5 : y;
            pts.emplace_back(x, r.Next() % 97 == 0 ? std::nan("") : y);
            x += step * (r.Next() % 100) / 50.0 * (r.Next() % 7 != 0); // equal X too
        }
        const QRect clip(7, 5, 180 + round, 100);
        const QPoint origin(-3, -2);
        QImage drawn = blank(260, 130);
        TLineRaster raster(drawn, origin);
        raster.SetPen(clip, Ink);
        raster.Polyline(pts.data(), int(pts.size()));
        const QImage rule = byTheRule(pts, clip.intersected(QRect(origin, drawn.size())), drawn.size(), origin);
        ASSERT_EQ(difference(drawn, rule), difference(rule, rule)) << "round " << round;
    }
}

// Straight lines of every slope are one connected pixel wide: each column they cross holds one
// run of rows, which touches the run of the next column, and a flat line fills one row.
TEST(LineRaster, StraightLinesAreOneConnectedPixelWide)
{
    for (const double slope : {0.0, 0.13, 0.5, 0.99, 1.0, 2.7, -0.4, -3.3, 11.0}) {
        QImage img = blank(120, 2200);
        TLineRaster raster(img, QPoint(0, 0));
        raster.SetPen(img.rect(), Ink);
        const QPointF line[2] = {{10.3, 1100.2}, {100.6, 1100.2 + slope * 90.3}};
        raster.Polyline(line, 2);
        int prevTop = -1, prevBottom = -1;
        for (int c = 10; c <= 100; ++c) {
            int top = -1, bottom = -1, runs = 0;
            for (int y = 0; y < img.height(); ++y)
                if (img.pixel(c, y) == Ink) {
                    runs += top < 0 || bottom != y - 1;
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            ASSERT_EQ(runs, 1) << "slope " << slope << " column " << c;
            // About as many rows as the line falls in the column, never more than one beyond.
            EXPECT_LE(bottom - top, int(std::ceil(std::abs(slope))) + 1) << "slope " << slope;
            if (prevTop >= 0) {
                EXPECT_TRUE(top <= prevBottom + 1 && bottom >= prevTop - 1) << "slope " << slope << " column " << c;
            }
            prevTop = top;
            prevBottom = bottom;
        }
        if (slope == 0.0) {
            for (int c = 10; c <= 100; ++c)
                EXPECT_EQ(img.pixel(c, 1100), Ink) << c;
        }
        EXPECT_NE(img.pixel(9, 1100), Ink);
        EXPECT_NE(img.pixel(101, int(1100.2 + slope * 90.3)), Ink);
    }
}

// Points far away, infinite or not numbers at all: what lies inside the clip is drawn, nothing
// outside it is touched, a point that is not a number breaks the line, and a line of one point
// draws nothing.
TEST(LineRaster, NothingLandsOutsideTheClip)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const std::vector<std::vector<QPointF>> lines = {
        {{-1e12, 50}, {1e12, 60}},
        {{-1e300, -1e300}, {40, 40}, {1e300, 1e300}},
        {{20, -1e9}, {21, 1e9}},
        {{10, 30}, {inf, 30}, {30, 30}, {nan, 5}, {50, 35}, {60, 35}},
        {{90, 20}, {-5e8, 80}, {45, nan}, {44, 44}}, // going back: no order, still inside
        {{-inf, 20}, {30, -inf}, {40, 20}},
    };
    const QRect clip(10, 10, 60, 50);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        QImage img = blank(100, 80);
        TLineRaster raster(img, QPoint(0, 0));
        raster.SetPen(clip, Ink);
        raster.Polyline(lines[k].data(), int(lines[k].size()));
        int inside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == Ink) {
                    ASSERT_TRUE(clip.contains(x, y)) << "line " << k << " at " << x << "," << y;
                    ++inside;
                }
        if (k < 3) {
            EXPECT_GT(inside, 0) << "line " << k;
        }
    }
    QImage img = blank(100, 80);
    TLineRaster raster(img, QPoint(0, 0));
    raster.SetPen(clip, Ink);
    const QPointF broken[] = {{20, 30}, {30, 30}, {nan, 5}, {50, 35}, {60, 35}};
    raster.Polyline(broken, 5);
    EXPECT_EQ(img.pixel(25, 30), Ink);
    EXPECT_EQ(img.pixel(55, 35), Ink);
    EXPECT_NE(img.pixel(40, 32), Ink);
    EXPECT_NE(img.pixel(40, 33), Ink);
    const QPointF lone[] = {{33.5, 40.5}};
    raster.Polyline(lone, 1);
    EXPECT_NE(img.pixel(33, 40), Ink);
}

// The raster draws the line a painter draws with a thin pen, give or take a pixel, once moved by
// half a pixel (a painter's pixel centres lie on whole coordinates): every pixel of either lies
// next to (or on) a pixel of the other, at random slopes and lengths.
TEST(LineRaster, LinesStayWithinAPixelOfThePaintersLines)
{
    Lcg r{2024};
    for (int round = 0; round < 40; ++round) {
        std::vector<QPointF> pts;
        double x = 5 + (r.Next() % 100) / 10.0;
        const double step = round % 2 ? 0.4 : 6.0;
        while (x < 290) {
            pts.emplace_back(x, 20 + (r.Next() % 1600) / 10.0);
            x += step * (1 + r.Next() % 100 / 25.0);
        }
        QImage raster = blank(300, 200), painted = blank(300, 200);
        TLineRaster lines(raster, QPoint(0, 0));
        lines.SetPen(raster.rect(), Ink);
        // The painter's pixels have their centres on whole coordinates, the raster's between them.
        std::vector<QPointF> moved;
        for (const QPointF &p : pts)
            moved.emplace_back(p.x() + 0.5, p.y() + 0.5);
        lines.Polyline(moved.data(), int(moved.size()));

        {
            QPainter p(&painted);
            QPen pen{QColor::fromRgba(Ink)};
            pen.setWidth(0);
            p.setPen(pen);
            p.drawPolyline(pts.data(), int(pts.size()));
        }
        const auto near = [](const QImage &img, int x0, int y0) {
            for (int y = std::max(0, y0 - 1); y <= std::min(img.height() - 1, y0 + 1); ++y)
                for (int x = std::max(0, x0 - 1); x <= std::min(img.width() - 1, x0 + 1); ++x)
                    if (img.pixel(x, y) == Ink)
                        return true;
            return false;
        };
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                if (raster.pixel(x, y) == Ink) {
                    ASSERT_TRUE(near(painted, x, y)) << "round " << round << " raster at " << x << "," << y;
                }
                if (painted.pixel(x, y) == Ink) {
                    ASSERT_TRUE(near(raster, x, y)) << "round " << round << " painter at " << x << "," << y;
                }
            }
    }
}

// A series drawn straight from its points into the raster fills the pixels of the raster
// drawing the lines built through every point: plain lines and stairs (inverted ones too),
// thinned through the summary or not, with gaps, lone starts and their stubs, at scales from
// sparse to crowded, over a window that cuts lines at both edges. Values that are not numbers
// (which no database hands over) break the line where every point is walked; a crowded column
// read from the summary passes over them.
TEST(LineScan, DrawsThePixelsOfTheBuiltLines)
{
    for (const bool withNan : {false, true}) {
        Lcg r{555};
        const TSeriesData d = makeData(
            120000,
            [&](int i) {
                return withNan && r.Next() % 211 == 0 ? std::nan("") : std::sin(i / 2000.0) + (r.Next() % 100) / 80.0;
            },
            2999, 7001);
        TSeriesSummary summary;
        summary.Build(d);
        const double t0 = 45000, n = 120000 * dt::OneSecond;
        for (const double shown : {0.002, 0.05, 0.6})
            for (const int look : {0, 1, 2}) {
                TLineCacheKey key;
                key.data = &d;
                const double lo = t0 + n * 0.3137, hi = lo + n * shown;
                key.k1 = 611 / (hi - lo);
                key.k0 = 13.37 - lo * key.k1;
                key.v1 = -70;
                key.v0 = 200;
                key.stub = 6.5;
                key.stairs = look > 0;
                key.inverted = look == 2;
                const QRect clip(13, 0, 611, 400);
                // The built lines, every point, drawn by the raster.
                QImage built = blank(640, 400);
                {
                    TLineBuffers buffers;
                    std::vector<TLinePoly> polys;
                    std::vector<QLineF> stubs;
                    BuildLineRange(d, key, false, lo, hi, buffers, polys, stubs);
                    TLineRaster raster(built, QPoint(0, 0));
                    raster.SetPen(clip, Ink);
                    for (const TLinePoly &p : polys)
                        raster.Polyline(p.points.data(), int(p.points.size()));
                    for (const QLineF &s : stubs) {
                        const QPointF ends[2] = {s.p1(), s.p2()};
                        raster.Polyline(ends, 2);
                    }
                }
                for (const bool thin : {false, true}) {
                        QImage scanned = blank(640, 400);
                        TLineRaster raster(scanned, QPoint(0, 0));
                        raster.SetPen(clip, Ink);
                        RasterLineRange(d, key, thin, lo, hi, raster, &summary);
                        const std::string at = "shown " + std::to_string(shown) + " look " + std::to_string(look) +
                                               (thin ? " thin" : "") + (withNan ? " with NaN" : "");
                        EXPECT_EQ(difference(scanned, built), difference(built, built)) << at;
                    }
            }
    }
}

namespace {

struct Drawn {
    int differing = 0;
    int ink = 0;
};

// Crowded lines whose times are now and then not a number (no database hands such times over):
// a thinned line, level or not, goes on past them and nothing lands outside the clip.
TEST(LineScan, TimesThatAreNotNumbersLeaveTheClipAlone)
{
    for (const bool level : {false, true}) {
        TSeriesData d;
        const int n = 90000;
        for (int i = 0; i < n; ++i)
            d.Add(i % 997 == 500 ? std::nan("") : 45000 + i * dt::OneSecond, level ? 0.5 : std::sin(i / 900.0),
                  i == 0 ? TPointKind::Start : TPointKind::Line);
        TSeriesSummary summary;
        summary.Build(d);
        TLineCacheKey key;
        key.data = &d;
        key.thin = true;
        const double lo = 45000, hi = 45000 + n * dt::OneSecond;
        key.k1 = 300 / (hi - lo);
        key.k0 = 20 - lo * key.k1;
        key.v1 = -40;
        key.v0 = 60;
        const QRect clip(20, 10, 300, 100);
        QImage img = blank(340, 130);
        TLineRaster raster(img, QPoint(0, 0));
        raster.SetPen(clip, Ink);
        RasterLineRange(d, key, true, lo, hi, raster, &summary);
        int inside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == Ink) {
                    ASSERT_TRUE(clip.contains(x, y)) << (level ? "level" : "sine") << " at " << x << "," << y;
                    ++inside;
                }
        EXPECT_GT(inside, 250) << (level ? "level" : "sine");
    }
}

// The series drawn thinned and with every point by views of the given width; pixels of the plot
// (but its outermost columns, where the lines leave the plot) that differ, and the ink.
Drawn thinAgainstEveryPoint(TChartModel &m, int width)
{
    const auto draw = [&](bool all) {
        for (int i = 0; i < m.SeriesCount(); ++i)
            m.Series(i).Look.DrawAllPoints = all;
        m.Touch();
        TChartView v;
        v.resize(width, 400);
        v.show();
        v.SetModel(&m);
        v.Refresh();
        QImage img = v.ToImage(QSize(width, 400)).convertToFormat(QImage::Format_RGB32);
        return std::make_pair(img, v.PlotRect().adjusted(1, 1, -1, -1));
    };
    const auto [all, inner] = draw(true);
    const QImage thin = draw(false).first;
    Drawn d;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QRgb a = all.pixel(x, y);
            d.ink += a != qRgb(255, 255, 255);
            d.differing += a != thin.pixel(x, y);
        }
    return d;
}

void plainModel(TChartModel &m)
{
    for (int a : {axLeft, axRight, axBottom}) {
        m.Axis(a).Grid.Visible = false;
        m.Axis(a).LabelsVisible = false;
    }
    m.Panel.MarginLeft = m.Panel.MarginTop = m.Panel.MarginRight = m.Panel.MarginBottom = 0;
}

// One series (made ready by look) on a plain chart with the left axis over yMin..yMax, the time
// axis over from..to when from < to (all of the data otherwise), drawn thinned against every
// point: no pixel differs, and at least minInk pixels are drawn.
void expectThinAsEveryPoint(const std::function<void(TChartSeries &)> &look, double yMin, double yMax, double from,
                            double to, int width, int minInk, const std::string &at)
{
    TChartModel m;
    plainModel(m);
    look(m.AddSeries());
    AxisLook &left = m.Axis(axLeft);
    left.Automatic = false;
    left.Minimum = yMin;
    left.Maximum = yMax;
    if (from < to) {
        AxisLook &bottom = m.Axis(axBottom);
        bottom.Automatic = false;
        bottom.Minimum = from;
        bottom.Maximum = to;
    }
    const Drawn d = thinAgainstEveryPoint(m, width);
    ASSERT_GT(d.ink, minInk) << at;
    EXPECT_EQ(d.differing, 0) << at << ": " << d.differing << " of " << d.ink;
}

} // namespace

// Dense lines drawn thinned against every point drawn, at several widths, over all the data
// and over a zoomed window that starts between two samples and at a fraction of a pixel: the
// columns are the device's, so an offset of the time axis changes nothing. Smooth and noisy
// values, gaps and lone starts (interruptions), states drawn as stairs. Not a pixel differs.
TEST(ChartLines, ThinnedLinesDrawWhatEveryPointDraws)
{
    struct Case {
        const char *name;
        int count;
        std::function<double(int)> y;
        int gapEvery, startEvery;
        bool stairs = false;
    };
    Lcg r{321};
    const Case cases[] = {
        {"smooth, about 10 per column", 15000, [](int i) { return 20 + 5 * std::sin(i / 300.0); }, 0, 0},
        {"smooth with gaps and lone starts", 60000, [](int i) { return 20 + 5 * std::sin(i / 1500.0); }, 4999,
         17011},
        {"noisy", 50000, [&](int i) { return 20 + 5 * std::sin(i / 3000.0) + (r.Next() % 100) / 200.0; }, 0, 0},
        {"states as stairs, with gaps", 40000, [&](int i) { return 15 + 10 * double((i / 37 + r.Next() % 2) % 2); },
         6007, 0, true},
        {"values missing (not a number)", 50000,
         [&](int i) { return r.Next() % 331 == 0 ? std::nan("") : 20 + 5 * std::sin(i / 700.0); }, 0, 9001},
    };
    for (const Case &c : cases)
        for (const int width : {640, 1013})
            for (const bool zoomed : {false, true}) {
                // Zoomed: between two samples, and not at a whole pixel of any scale.
                const double from = 45000 + (c.count * 0.2371 + 0.43) * dt::OneSecond;
                expectThinAsEveryPoint(
                    [&](TChartSeries &s) {
                        s.Look.Color = RGBToColor(0, 0, 200);
                        s.Look.StubLength = 30 * dt::OneSecond;
                        s.Look.Stairs = c.stairs;
                        s.Data = makeData(c.count, c.y, c.gapEvery, c.startEvery);
                    },
                    10, 30, zoomed ? from : 0, zoomed ? from + c.count * 0.55 * dt::OneSecond : 0, width, 1000,
                    std::string(c.name) + ", width " + std::to_string(width) + (zoomed ? ", zoomed" : ""));
            }
}

// Lines read from the loaded samples (a source with its own summary) at 5 to 100 points a
// pixel column and at thousands, where every size of the summary's blocks is read, with
// interruptions (segments and lone starts), values and states as stairs: thinned, they draw
// what every point drawn draws, over all the data and zoomed between two samples; also from
// samples kept in pieces (added without room reserved), read through the source sample by sample.
TEST(ChartLines, LinesReadFromTheSamplesDrawWhatEveryPointDraws)
{
    struct Case {
        int perColumn;
        TDataType type;
        bool pieces = false;
        bool uneven = false; // times off the second by up to 0.9 s, and now and then a jump
    };
    const Case cases[] = {{5, dtRqAnlg},         {6, dtRqBin},   {10, dtRqAnlg},        {25, dtRqAnlg}, {50, dtMulAnlg},
                          {100, dtRqAnlg},       {3000, dtRqAnlg}, {40, dtRqBin},
                          {45, dtRqAnlg, true},  {30, dtRqAnlg, false, true}, {60, dtRqAnlg, false, true}};
    const int width = 640;
    for (const Case &c : cases) {
        TDeviceChannel dc;
        dc.DataType = c.type;
        dc.DevType = 1;
        dc.DecimalPlaces = 1;
        TQuorChannelInfo ch(dc);
        TFlatData fd(&ch);
        const int n = width * c.perColumn;
        if (!c.pieces)
            fd.Items.Reserve(n);
        Lcg r{unsigned(c.perColumn)};
        double t = 45000;
        for (int i = 0; i < n; ++i) {
            TFlatItem &it = fd.Items.Add();
            it.SetDateTime(c.uneven ? t + double(r.Next() % 900) / 1000 * dt::OneSecond : 45000 + i * dt::OneSecond);
            if (c.uneven)
                t += r.Next() % 997 == 0 ? 90 * dt::OneSecond : dt::OneSecond;
            // Breaks here and there, and now and then two in a row: a lone start.
            const unsigned roll = r.Next() % 20011;
            it.Interrupt = roll < 3 || (i > 0 && fd.Items[i - 1].Interrupt && roll < 5000);
            if (auto *a = it.As<TFlatItemAnlg>()) {
                a->Value = 20 + 5 * std::sin(i / (n / 7.0)) + double(r.Next() % 100) / 60;
                // Alarm runs of a few points and of many columns.
                a->Alarm2 = (i / (c.perColumn * 37)) % 3 == 0 || r.Next() % 500 == 0;
            }
            if (auto *b = it.As<TFlatItemBin>())
                b->State = (i / 37 + r.Next() % 2) % 2;
        }
        TSampleSource::TChannel src;
        ASSERT_TRUE(TSampleSource::Make(nullptr, fd, 0.1, true, src));
        TSampleSource::TStepView view;
        ASSERT_EQ(src.Line->StepView(view), !c.pieces);
        // An alarm line is one Y throughout: its runs are crossed column after column at once.
        if (src.Alarm[1] && c.type != dtRqBin)
            for (const bool zoomed : {false, true}) {
                const double from = 45000 + (n * 0.3113 + 0.61) * dt::OneSecond;
                expectThinAsEveryPoint(
                    [&](TChartSeries &s) {
                        s.Look.Color = RGBToColor(200, 0, 0);
                        s.Data.SetSource(src.Alarm[1]);
                    },
                    0.5, 1.5, zoomed ? from : 0, zoomed ? from + n * 0.41 * dt::OneSecond : 0, width, 100,
                    "alarm line, " + std::to_string(c.perColumn) + " a column" + (zoomed ? ", zoomed" : ""));
            }
        for (const bool zoomed : {false, true}) {
            const bool bin = c.type == dtRqBin;
            const double from = 45000 + (n * 0.2371 + 0.43) * dt::OneSecond;
            expectThinAsEveryPoint(
                [&](TChartSeries &s) {
                    s.Look.Color = RGBToColor(0, 0, 200);
                    s.Look.StubLength = 30 * dt::OneSecond * c.perColumn;
                    s.Look.Stairs = bin;
                    s.Data.SetSource(src.Line);
                },
                bin ? -0.1 : 10, bin ? 1.1 : 30, zoomed ? from : 0, zoomed ? from + n * 0.55 * dt::OneSecond : 0, width,
                1000,
                std::to_string(c.perColumn) + " a column" + (c.pieces ? ", in pieces" : "") +
                    (c.uneven ? ", uneven" : "") + (zoomed ? ", zoomed" : ""));
        }
    }
}

// Lines whose times are the same to the bit (made one after another with one share) read their
// columns' ends from a table the first of them makes in the drawing: drawn thinned together they
// draw what every point draws, each with breaks of its own (a break cuts a column the table
// ends later), states as stairs among them, over all the data and zoomed to a fraction of a
// pixel.
TEST(ChartLines, LinesOfTheSameTimesDrawWhatEveryPointDraws)
{
    const int width = 640, n = width * 45;
    std::vector<std::unique_ptr<TQuorChannelInfo>> channels;
    std::vector<std::unique_ptr<TFlatData>> data;
    TSampleSource::TTimesShare share;
    std::vector<TSampleSource::TChannel> sources;
    for (int c = 0; c < 4; ++c) {
        TDeviceChannel dc;
        dc.DataType = c == 3 ? dtRqBin : dtRqAnlg;
        dc.DevType = 1;
        dc.DecimalPlaces = 1;
        channels.push_back(std::make_unique<TQuorChannelInfo>(dc));
        data.push_back(std::make_unique<TFlatData>(channels.back().get()));
        TFlatData &fd = *data.back();
        fd.Items.Reserve(n);
        Lcg r{unsigned(c + 5)};
        for (int i = 0; i < n; ++i) {
            TFlatItem &it = fd.Items.Add();
            it.SetDateTime(45000 + i * dt::OneSecond);
            it.Interrupt = r.Next() % (c == 0 ? 100000 : 4001) == 0;
            if (auto *a = it.As<TFlatItemAnlg>())
                a->Value = 20 + c + 5 * std::sin(i / (n / (7.0 + c))) + double(r.Next() % 100) / 60;
            if (auto *b = it.As<TFlatItemBin>())
                b->State = (i / 37 + r.Next() % 2) % 2;
        }
        sources.emplace_back();
        ASSERT_TRUE(TSampleSource::Make(nullptr, fd, 0.1, false, sources.back(), nullptr, &share));
    }
    for (const TSampleSource::TChannel &src : sources)
        ASSERT_EQ(src.Line->SharedTimes(), sources[0].Line->SharedTimes());
    ASSERT_NE(sources[0].Line->SharedTimes(), nullptr);
    for (const bool zoomed : {false, true}) {
        TChartModel m;
        plainModel(m);
        for (std::size_t c = 0; c < sources.size(); ++c) {
            TChartSeries &s = m.AddSeries();
            s.Look.Color = RGBToColor(60 * int(c), 0, 200);
            s.Look.StubLength = 30 * dt::OneSecond * 45;
            s.Look.Stairs = c == 3;
            s.Data.SetSource(sources[c].Line);
        }
        m.Axis(axLeft).Automatic = false;
        m.Axis(axLeft).Minimum = 10;
        m.Axis(axLeft).Maximum = 30;
        if (zoomed) {
            const double from = 45000 + (n * 0.2371 + 0.43) * dt::OneSecond;
            m.Axis(axBottom).Automatic = false;
            m.Axis(axBottom).Minimum = from;
            m.Axis(axBottom).Maximum = from + n * 0.55 * dt::OneSecond;
        }
        const Drawn d = thinAgainstEveryPoint(m, width);
        ASSERT_GT(d.ink, 2000) << (zoomed ? "zoomed" : "all");
        EXPECT_EQ(d.differing, 0) << (zoomed ? "zoomed" : "all") << ": " << d.differing << " of " << d.ink;
    }
}

// A replot that changes nothing copies the lines drawn before; a change of the data, of a
// colour, of the visibility or of the range draws them anew: the picture is always the one a
// view drawn afresh shows, also when the part of the plot the shown series draw on shrinks to a
// band and grows again.
TEST(ChartLines, ReplotShowsWhatAFreshViewShows)
{
    TChartModel m;
    plainModel(m);
    for (int k = 0; k < 3; ++k) {
        TChartSeries &s = m.AddSeries();
        s.Look.Color = RGBToColor(200 * (k == 0), 150 * (k == 1), 200 * (k == 2));
        s.Data = makeData(20000, [k](int i) { return k * 3 + std::sin(i / (700.0 + 300 * k)); });
    }
    AxisLook band;
    band.IsStateBand = true;
    band.Automatic = false;
    band.Minimum = -0.1;
    band.Maximum = 1.1;
    band.StartPosition = 80;
    band.EndPosition = 90;
    TChartSeries &state = m.AddSeries();
    state.Look.VertAxis = m.AddCustomAxis(band);
    state.Look.ClipToAxes = true;
    state.Look.Stairs = true;
    state.Look.Color = RGBToColor(90, 90, 0);
    state.Data = makeData(20000, [](int i) { return double((i / 1300) % 2); });
    const auto showOnlyBand = [&](bool only) {
        for (int k = 0; k < 3; ++k)
            m.Series(k).Look.Active = !only;
    };
    TChartView v;
    v.resize(700, 400);
    v.show();
    v.SetModel(&m);
    v.Refresh();
    const auto fresh = [&] {
        TChartView other;
        other.resize(700, 400);
        other.show();
        other.SetModel(&m);
        other.Refresh();
        return other.ToImage(QSize(700, 400)).convertToFormat(QImage::Format_RGB32);
    };
    const auto shown = [&] {
        v.Refresh();
        return v.ToImage(QSize(700, 400)).convertToFormat(QImage::Format_RGB32);
    };
    const std::vector<std::pair<const char *, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"a point added", [&] { m.Series(1).Data.Add(45000.5, 9); }},
        {"a colour", [&] { m.Series(0).Look.Color = RGBToColor(0, 0, 0); }},
        {"a series hidden", [&] { m.Series(2).Look.Active = false; }},
        {"the time range", [&] {
             m.Axis(axBottom).Automatic = false;
             m.Axis(axBottom).Minimum = 45000.03;
             m.Axis(axBottom).Maximum = 45000.15;
         }},
        {"only the band", [&] { showOnlyBand(true); }},
        {"the band moved", [&] { m.Axis(state.Look.VertAxis).StartPosition = 40; }},
        {"all again", [&] { showOnlyBand(false); }},
        {"nothing again", [] {}},
    };
    for (const auto &[name, change] : changes) {
        change();
        m.Touch();
        EXPECT_EQ(shown(), fresh()) << name;
        EXPECT_EQ(v.grab().toImage().convertToFormat(QImage::Format_RGB32), fresh()) << "on screen: " << name;
    }
}
