// Lines of many points per pixel column: the summary of a series finds the extremes of any run
// of points, the lines built through it are those of a walk over every point, a thinned line
// draws what every point drawn draws (pixel columns of the device, whatever the time axis'
// offset), and a replot that changes nothing copies the lines drawn before.
#include "graph/chart/ChartLineBuilder.h"
#include "graph/chart/ChartSeriesSummary.h"
#include "graph/chart/ChartView.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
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
            s.Extremes(p, a, b, low, high);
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

namespace {

struct Drawn {
    int differing = 0;
    int ink = 0;
};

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

} // namespace

// Dense lines drawn thinned against every point drawn, at several widths, over all the data
// and over a zoomed window that starts between two samples and at a fraction of a pixel: the
// columns are the device's, so an offset of the time axis changes nothing. Smooth and noisy
// values, gaps and lone starts (interruptions).
TEST(ChartLines, ThinnedLinesDrawWhatEveryPointDraws)
{
    struct Case {
        const char *name;
        int count;
        std::function<double(int)> y;
        int gapEvery, startEvery;
        double maxShare; // of the ink that may differ
    };
    Lcg r{321};
    const Case cases[] = {
        {"smooth, about 10 per column", 15000, [](int i) { return 20 + 5 * std::sin(i / 300.0); }, 0, 0, 0.02},
        {"smooth with gaps and lone starts", 60000, [](int i) { return 20 + 5 * std::sin(i / 1500.0); }, 4999,
         17011, 0.05},
        {"noisy", 50000, [&](int i) { return 20 + 5 * std::sin(i / 3000.0) + (r.Next() % 100) / 200.0; }, 0, 0,
         0.02},
    };
    for (const Case &c : cases)
        for (const int width : {640, 1013})
            for (const bool zoomed : {false, true}) {
                TChartModel m;
                plainModel(m);
                TChartSeries &s = m.AddSeries();
                s.Look.Color = RGBToColor(0, 0, 200);
                s.Look.StubLength = 30 * dt::OneSecond;
                s.Data = makeData(c.count, c.y, c.gapEvery, c.startEvery);
                AxisLook &left = m.Axis(axLeft);
                left.Automatic = false;
                left.Minimum = 10;
                left.Maximum = 30;
                if (zoomed) {
                    // Between two samples, and not at a whole pixel of any scale.
                    AxisLook &bottom = m.Axis(axBottom);
                    bottom.Automatic = false;
                    bottom.Minimum = 45000 + (c.count * 0.2371 + 0.43) * dt::OneSecond;
                    bottom.Maximum = bottom.Minimum + c.count * 0.55 * dt::OneSecond;
                }
                const Drawn d = thinAgainstEveryPoint(m, width);
                const std::string at = std::string(c.name) + ", width " + std::to_string(width) +
                                       (zoomed ? ", zoomed" : "");
                ASSERT_GT(d.ink, 1000) << at;
                EXPECT_LE(d.differing, int(c.maxShare * d.ink)) << at << ": " << d.differing << " of " << d.ink;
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
    }
}
