#include "graph/chart/ChartLineScan.h"

#include "graph/chart/ChartLineRaster.h"
#include "graph/chart/ChartSampleSource.h"
#include "graph/chart/ChartStepExtremes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double None = -std::numeric_limits<double>::infinity();

// The first index from j on (below limit) of a point at or right of the column's border
// colEnd, searched from j + hint outwards; limit when there is none. Point j - 1 lies left of
// it. pxOf(i): the pixel X of point i; pairOf(i, before, at): those of points i - 1 and i at
// once, for the first look at j + hint, which finds the border there when the column holds
// the points foreseen. The pixel X of the points either side of the border come back in
// pxBefore (when the index found is beyond j) and pxAt (when it is below limit), so that the
// caller does not work them out again. Columns next to each other hold about as many points:
// with the caller's hint and doubling steps from there, a column costs a few reads of X at any
// density.
template <class PxOf, class PairOf>
[[gnu::always_inline]] inline int ColumnEnd(const PxOf &pxOf, const PairOf &pairOf, double colEnd, int j, int hint,
                                            int limit, double &pxBefore, double &pxAt)
{
    if (j >= limit)
        return j;
    const int probe = std::min(j + hint, limit - 1);
    {
        double a, b;
        pairOf(probe, a, b);
        if (a < colEnd && !(b < colEnd)) {
            pxBefore = a;
            pxAt = b;
            return probe;
        }
    }
    // lo: a point before the border (the one before j is); hi: the first at or past it, or limit.
    int lo = j - 1, hi = limit;
    const auto before = [&](int k) [[gnu::always_inline]] {
        const double x = pxOf(k);
        const bool left = x < colEnd;
        (left ? pxBefore : pxAt) = x;
        return left;
    };
    if (before(probe)) {
        lo = probe;
        for (int step = 1;; step *= 2) {
            const int p = lo + step;
            if (p >= limit)
                break;
            if (!before(p)) {
                hi = p;
                break;
            }
            lo = p;
        }
    } else {
        hi = probe;
        for (int step = 1;; step *= 2) {
            const int p = hi - step;
            if (p <= lo)
                break;
            if (before(p)) {
                lo = p;
                break;
            }
            hi = p;
        }
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (before(mid) ? lo : hi) = mid;
    }
    return hi;
}

// How the walk joins a point to the one before.
enum class TJoin {
    Straight,
    Stairs,   // across at the height of the point before, then up or down
    Inverted, // up or down at the point before, then across
};

template <TJoin Join> class TLineScan {
public:
    TLineScan(const TSeriesData &data, const TLineCacheKey &key, int i0, int i1, bool joinedBeyond, TLineRaster &raster,
              const TSeriesSummary *summary, bool thin, const TColumnBorders::TTable *borders)
        : m_data(data), m_key(key), m_i0(i0), m_i1(i1),
          m_joinedBeyond(joinedBeyond), m_raster(raster), m_summary(summary), m_thin(thin && summary),
          m_borders(borders),
          m_steps(data.Source() ? data.Source()->Steps() : nullptr),
          m_hasView(data.Source() && data.Source()->StepView(m_view))
    {
        if (m_summary) {
            const std::vector<int> &breaks = m_summary->Breaks();
            m_nextBreak = std::size_t(std::lower_bound(breaks.begin(), breaks.end(), i0) - breaks.begin());
        }
    }
    void Run();

private:
    // Points of a column walked one by one before the summary is asked.
    static constexpr int WalkPoints = 3;
    // Columns ahead whose points are asked for while a column is read.
    static constexpr int Ahead = 4;

    // Goes on from point i (the last one taken, in the run's column) through the points up to
    // the line's next break, column by column: the points inside a column widen it by their
    // extremes, the first point beyond it crosses into the next. i becomes the last point taken.
    // False when the line went past the clip's right edge (the run is over, its columns drawn).
    // hint: how many points the column before held, where the search for a column's end starts.
    bool SkipColumns(int &i, TLineRaster::Run &run, const TLineRaster::ColumnFill &fill, int &hint)
    {
        return m_hasView ? WalkColumns(i, run, fill, hint, TSteppedPoints{m_view, m_summary})
                         : WalkColumns(i, run, fill, hint, TPoints{*this});
    }
    // The column loop over one way of reading the points (TPoints, TSteppedPoints). Called out
    // of the point-by-point walk, whose step it would crowd; it keeps the run and the fill in
    // registers (as the caller's, every pixel written could change them, as far as the compiler
    // knows, so each column read them anew from memory).
    template <class Points>
    [[gnu::noinline]] bool WalkColumns(int &i, TLineRaster::Run &run, const TLineRaster::ColumnFill &fill,
                                       int &hint, const Points &points);
    // The points as the series reads them.
    struct TPoints {
        const TLineScan &scan;
        double X(int i) const { return scan.m_data.X(i); }
        void XPair(int i, double &before, double &at) const
        {
            before = X(i - 1);
            at = X(i);
        }
        double Y(int i) const { return scan.YOf(i); }
        void Prefetch(int i) const
        {
            if (const TSampleSource *src = scan.m_data.Source())
                src->Prefetch(i, 2);
        }
        void PrefetchValues(int i) const { Prefetch(i); }
        // The lowest and the highest Y of points a..b-1 (a < b).
        void Extremes(int a, int b, double &lowY, double &highY) const;
    };
    // The points read through a step view, the values from their 16-bit steps.
    struct TSteppedPoints {
        const TSampleSource::TStepView view;
        const TSeriesSummary *summary;
        [[gnu::always_inline]] double X(int i) const { return view.X(i); }
        [[gnu::always_inline]] void XPair(int i, double &before, double &at) const { view.XPair(i, before, at); }
        [[gnu::always_inline]] double Y(int i) const { return view.Y(i); }
        [[gnu::always_inline]] void Prefetch(int i) const { view.Prefetch(i); }
        // Only the values, where the times are not read.
        [[gnu::always_inline]] void PrefetchValues(int i) const
        {
            if (i >= 0 && i < view.Count)
                __builtin_prefetch(view.Steps + i);
        }
        [[gnu::always_inline]] void Extremes(int a, int b, double &lowY, double &highY) const
        {
            int lowK, highK;
            StepExtremes(view.Steps, summary, a, b, lowK, highK);
            lowY = view.YOfKey(lowK);
            highY = view.YOfKey(highK);
        }
    };
    // The lowest and the highest of steps a..b-1 (a < b): a short run eight at a time, a
    // longer one through the summary.
    [[gnu::always_inline]] static void StepExtremes(const std::int16_t *steps, const TSeriesSummary *summary, int a,
                                                    int b, int &lowK, int &highK)
    {
        if (b - a <= chartsteps::MaxVectorRun)
            chartsteps::Extremes(steps, a, b, lowK, highK);
        else
            summary->KeyExtremes(a, b, [steps](int k) [[gnu::always_inline]] { return int(steps[k]); }, lowK, highK);
    }
    // Y of point i, from its 16-bit step where the source keeps them.
    [[gnu::always_inline]] double YOf(int i) const
    {
        return m_steps ? m_data.Source()->YOfKey(m_steps[i]) : m_data.Y(i);
    }
    // First index in a..b-1 of a point that does not continue the line, b when there is none;
    // a never decreases during a walk, so the breaks are read once in order.
    int NextBreak(int a, int b)
    {
        const std::vector<int> &breaks = m_summary->Breaks();
        while (m_nextBreak < breaks.size() && breaks[m_nextBreak] < a)
            ++m_nextBreak;
        return m_nextBreak < breaks.size() ? std::min(breaks[m_nextBreak], b) : b;
    }
    // The points from i + 1 on up to the line's next break, all at the Y of point i (a series of
    // one Y): the columns up to the last of them are crossed at once. False when that lies
    // right of the clip.
    bool SkipFlat(int &i, TLineRaster::Run &run, double py, const TLineRaster::ColumnFill &fill);
    void Stub(double x, double y) const;
    // The step into a later column: false when the point lies right of the clip. Inlined only
    // into the column loop: in the point-by-point walk it would crowd the registers of every
    // point's step.
    [[gnu::always_inline]] static bool CrossInline(TLineRaster::Run &run, double px, double py,
                                                   const TLineRaster::ColumnFill &fill)
    {
        if (Join == TJoin::Inverted)
            run.Widen(run.x, py); // up or down before the columns are crossed
        return run.Cross(px, py, fill, Join != TJoin::Straight);
    }
    static bool CrossTo(TLineRaster::Run &run, double px, double py, const TLineRaster::ColumnFill &fill)
    {
        return CrossInline(run, px, py, fill);
    }

    const TSeriesData &m_data;
    const TLineCacheKey &m_key;
    const int m_i0, m_i1;
    const bool m_joinedBeyond;
    TLineRaster &m_raster;
    const TSeriesSummary *m_summary;
    const bool m_thin;
    const TColumnBorders::TTable *m_borders; // the columns' ends, where lines share their times
    const std::int16_t *m_steps; // the values as 16-bit steps, where the source keeps them
    TSampleSource::TStepView m_view;
    const bool m_hasView;        // the points are read through m_view
    std::size_t m_nextBreak = 0;
};

// The common step, a point in the column being gathered, is one comparison and two extremes;
// everything else (a new line, a point that is not a number, the step into another column) is
// the slow way. The first point of a line opens its column without a right border, so that the
// second one also takes the slow way and the line knows it has two points.
template <TJoin Join> void TLineScan<Join>::Run()
{
    const double kx0 = m_key.k0, kx1 = m_key.k1, vy0 = m_key.v0, vy1 = m_key.v1;
    const TLineRaster::ColumnFill fill = m_raster.Columns();
    const double outRight = double(fill.right) + 1;
    const TSeriesData &d = m_data;
    const bool thin = m_thin;
    // Data known to be numbers only need not be asked point by point.
    const bool finite = m_summary && m_summary->AllFinite();
    // A line of one Y throughout crosses its columns up to each break at once whatever their
    // crowding (what it draws is the same), unless every point is asked to be drawn.
    const bool flat = m_key.thin && m_summary && m_summary->Flat();
    TLineRaster::Run run;
    bool open = false;      // a run of finite points is being drawn
    bool lineDrawn = false; // the line has two points or more
    bool loneStart = false;
    double end = None;      // the run's column border; None: the next point takes the slow way
    double firstX = 0, firstY = 0;
    int linePoints = 0, colPoints = 0, hint = 0;
    // Ends the line: its open column is filled, a lone start becomes a stub.
    const auto endLine = [&](bool atEnd) {
        if (linePoints == 1 && loneStart && m_key.stub > 0) {
            if (!(atEnd && m_joinedBeyond))
                Stub(firstX, firstY);
        } else if (open && lineDrawn) {
            run.Close(fill);
        }
        open = lineDrawn = false;
        end = None;
        linePoints = 0;
    };
    for (int i = m_i0; i < m_i1; ++i) {
        const ChartPoint p = d[i];
        const TPointKind kind = p.Kind;
        const double px = kx0 + kx1 * p.X, py = vy0 + vy1 * p.Y;
        if (kind == TPointKind::Line && px < end && (finite || std::isfinite(px + py))) {
            run.Widen(px, py);
            if ((thin || flat) && ++colPoints > WalkPoints) {
                colPoints = 0;
                if (flat ? !SkipFlat(i, run, py, fill) : !SkipColumns(i, run, fill, hint)) {
                    open = false;
                    break;
                }
                end = run.End();
            }
            continue;
        }
        if (kind != TPointKind::Line || linePoints == 0) {
            endLine(false);
            loneStart = kind == TPointKind::Start;
        }
        if (++linePoints == 1) {
            firstX = px;
            firstY = py;
        } else {
            linePoints = 2;
            lineDrawn = true;
        }
        if (!std::isfinite(px + py)) {
            // The run ends; the next finite point begins another.
            if (open)
                run.Close(fill);
            open = false;
            end = None;
            continue;
        }
        colPoints = 1;
        if (!open) {
            if (px >= outRight)
                break; // X never decrease: all the rest lies right of the clip
            run.Begin(px, py, fill);
            open = true;
        } else if (px < run.End()) {
            run.Widen(px, py); // the line's second point, in the first one's column
            ++colPoints;
        } else if (!CrossTo(run, px, py, fill)) {
            open = false;
            break;
        }
        end = linePoints == 1 ? None : run.End();
    }
    endLine(true);
}

template <TJoin Join>
bool TLineScan<Join>::SkipFlat(int &i, TLineRaster::Run &run, double py, const TLineRaster::ColumnFill &fill)
{
    const int to = NextBreak(i + 1, m_i1);
    if (to <= i + 1)
        return true;
    const double px = m_key.k0 + m_key.k1 * m_data.X(to - 1);
    if (!std::isfinite(px))
        return true; // a time that is not a number: the walk takes the points one by one
    i = to - 1;
    return CrossTo(run, px, py, fill);
}

template <TJoin Join>
template <class Points>
bool TLineScan<Join>::WalkColumns(int &i, TLineRaster::Run &runOut, const TLineRaster::ColumnFill &fillIn,
                                  int &hintOut, const Points &points)
{
    const double kx0 = m_key.k0, kx1 = m_key.k1, vy0 = m_key.v0, vy1 = m_key.v1;
    const TLineRaster::ColumnFill fill = fillIn;
    TLineRaster::Run run = runOut;
    int hint = hintOut;
    const int brk = NextBreak(i + 1, m_i1);
    int j = i + 1; // the first point not taken
    bool inside = true;
    // Points a pixel at the line's pace, from two points either side of a border: the search
    // then starts at the point that crosses the next border, where times come at a steady pace
    // (columns of 62, 63 and 64 points in turn are each found with one look at two points).
    // 0: not known.
    double perPixel = 0;
    const TColumnBorders::TTable *const table = m_borders;
    while (j < brk) {
        double pxBefore = 0, px = 0;
        int e;
        bool foreseen = true;
        if (table && run.col >= table->C0 && run.col <= table->C1) {
            // The first point beyond the column is the table's, unless the line breaks before.
            const std::size_t c = std::size_t(run.col - table->C0);
            e = table->First[c];
            pxBefore = table->Before[c];
            px = table->At[c];
            if (e > brk) {
                e = brk;
                if (e > j)
                    pxBefore = kx0 + kx1 * points.X(e - 1);
            }
            hint = e - j;
            points.PrefetchValues(e - 1 + Ahead * (hint + 1));
        } else {
            int probe = hint;
            if (perPixel > 0) {
                const double need = (run.End() - run.x) * perPixel; // points from j - 1 to the border
                if (need < 1e9)
                    probe = std::max(0, int(-TLineRaster::Floor(-need)) - 1);
            }
            e = ColumnEnd(
                [&](int k) [[gnu::always_inline]] { return kx0 + kx1 * points.X(k); },
                [&](int k, double &before, double &at) [[gnu::always_inline]] {
                    points.XPair(k, before, at);
                    before = kx0 + kx1 * before;
                    at = kx0 + kx1 * at;
                },
                run.End(), j, probe, brk, pxBefore, px);
            foreseen = e == j + probe;
            hint = e - j;
            points.Prefetch(e - 1 + Ahead * (hint + 1));
        }
        if (e > j) {
            // The points j..e-1 widen the column by their extremes; the last is the run's point.
            double lowY, highY;
            points.Extremes(j, e, lowY, highY);
            for (const double y : {lowY, highY}) {
                const double py = vy0 + vy1 * y;
                run.lo = std::min(run.lo, py);
                run.hi = std::max(run.hi, py);
            }
            run.x = pxBefore;
            run.y = vy0 + vy1 * points.Y(e - 1);
        }
        if (e >= brk) {
            j = e;
            break;
        }
        if (!std::isfinite(px)) {
            j = e; // a time that is not a number: the walk takes it on
            break;
        }
        if (e > j && (!foreseen || (perPixel == 0 && !table))) {
            const double pace = px - pxBefore;
            perPixel = pace > 0 ? 1 / pace : 0;
        }
        if (!CrossInline(run, px, vy0 + vy1 * points.Y(e), fill)) {
            inside = false;
            break;
        }
        j = e + 1;
    }
    runOut = run;
    hintOut = hint;
    i = j - 1;
    return inside;
}

template <TJoin Join> void TLineScan<Join>::TPoints::Extremes(int a, int b, double &lowY, double &highY) const
{
    if (const std::int16_t *steps = scan.m_steps) {
        int lowK, highK;
        StepExtremes(steps, scan.m_summary, a, b, lowK, highK);
        lowY = scan.m_data.Source()->YOfKey(lowK);
        highY = scan.m_data.Source()->YOfKey(highK);
    } else {
        scan.m_summary->ExtremeValues(scan.m_data, a, b, lowY, highY);
    }
}

template <TJoin Join> void TLineScan<Join>::Stub(double x, double y) const
{
    const QPointF stub[2] = {{x, y}, {x + m_key.stub, y}};
    m_raster.Polyline(stub, 2);
}

} // namespace

namespace {

// The columns' ends of the line's times in this drawing: made by the first line of them drawn,
// read by the others. Null where the line shares its times with no other.
const TColumnBorders::TTable *BordersFor(TColumnBorders &borders, const TSampleSource &source,
                                         const TLineCacheKey &key, int i0, int i1, const TLineRaster::ColumnFill &fill)
{
    const void *shared = source.SharedTimes();
    TSampleSource::TStepView view;
    if (!shared || !source.StepView(view))
        return nullptr;
    // Columns from the one left of the clip (where a line from beyond it stands) to its right.
    const long c0 = fill.left - 1, c1 = fill.right;
    for (const TColumnBorders::TTable &t : borders.Tables)
        if (t.Key == shared && t.K0 == key.k0 && t.K1 == key.k1 && t.I0 == i0 && t.I1 == i1 && t.C0 == c0 && t.C1 == c1)
            return &t;
    TColumnBorders::TTable &t = borders.Tables.emplace_back();
    t.Key = shared, t.K0 = key.k0, t.K1 = key.k1, t.I0 = i0, t.I1 = i1, t.C0 = c0, t.C1 = c1;
    const std::size_t n = std::size_t(std::max(0L, c1 - c0 + 1));
    t.First.resize(n);
    t.Before.resize(n);
    t.At.resize(n);
    // The same pixel X as the walk works out. Nothing stands before point 0.
    const auto pxOf = [&](int i) { return key.k0 + key.k1 * view.X(i); };
    const auto pairOf = [&](int i, double &before, double &at) {
        before = i > 0 ? pxOf(i - 1) : None;
        at = pxOf(i);
    };
    int k = i0, hint = 0;
    for (std::size_t c = 0; c < n; ++c) {
        double before = 0, at = 0;
        const int e = ColumnEnd(pxOf, pairOf, double(c0 + long(c)) + 1, k, hint, i1, before, at);
        t.First[c] = e;
        t.Before[c] = e > k ? before : e > i0 ? pxOf(e - 1) : 0;
        t.At[c] = e < i1 ? at : 0;
        hint = e - k;
        k = e;
    }
    return &t;
}

} // namespace

void RasterLineRange(const TSeriesData &data, const TLineCacheKey &key, bool thin, double lo, double hi,
                     TLineRaster &raster, const TSeriesSummary *summary, TColumnBorders *borders)
{
    const auto [i0, i1] = data.IndexesAround(lo, hi);
    if (i0 >= i1)
        return;
    // A start cut off by the end of the range is joined by the point after it: no stub.
    const bool joinedBeyond = i1 < data.Count() && data.Kind(i1) == TPointKind::Line;
    if (summary && !summary->IsFor(data))
        summary = nullptr;
    const TColumnBorders::TTable *table = nullptr;
    if (borders && thin && summary && data.Source())
        table = BordersFor(*borders, *data.Source(), key, i0, i1, raster.Columns());
    if (!key.stairs)
        TLineScan<TJoin::Straight>(data, key, i0, i1, joinedBeyond, raster, summary, thin, table).Run();
    else if (!key.inverted)
        TLineScan<TJoin::Stairs>(data, key, i0, i1, joinedBeyond, raster, summary, thin, table).Run();
    else
        TLineScan<TJoin::Inverted>(data, key, i0, i1, joinedBeyond, raster, summary, thin, table).Run();
}
