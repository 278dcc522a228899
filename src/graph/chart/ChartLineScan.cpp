#include "graph/chart/ChartLineScan.h"

#include "graph/chart/ChartLineRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double None = -std::numeric_limits<double>::infinity();

// How the walk joins a point to the one before.
enum class TJoin {
    Straight,
    Stairs,   // across at the height of the point before, then up or down
    Inverted, // up or down at the point before, then across
};

template <TJoin Join> class TLineScan {
public:
    TLineScan(const TSeriesData &data, const TLineCacheKey &key, int i0, int i1, bool joinedBeyond, TLineRaster &raster,
              const TSeriesSummary *summary, bool thin)
        : m_data(data), m_key(key), m_i0(i0), m_i1(i1),
          m_joinedBeyond(joinedBeyond), m_raster(raster), m_summary(summary), m_thin(thin && summary)
    {}
    void Run();

private:
    // Points of a column walked one by one before the summary is asked.
    static constexpr int WalkPoints = 3;

    // The index after the points from j on that lie left of colEnd (pixels) and continue the
    // line, their extremes widening lo and hi; j when there are none. hint: how many points
    // the column before held past its walk, where the search starts.
    int SkipColumn(int j, double colEnd, double &lo, double &hi, int &hint) const;
    // The first index from j on (below m_i1) of a point at or right of colEnd, searched from
    // j + hint outwards.
    int ColumnEnd(int j, double colEnd, int hint) const;
    void Stub(double x, double y) const;
    // The step into a later column: false when the point lies right of the clip.
    static bool CrossTo(TLineRaster::Run &run, double px, double py, const TLineRaster::ColumnFill &fill)
    {
        if (Join == TJoin::Inverted)
            run.Widen(run.x, py); // up or down before the columns are crossed
        return run.Cross(px, py, fill, Join != TJoin::Straight);
    }

    const TSeriesData &m_data;
    const TLineCacheKey &m_key;
    const int m_i0, m_i1;
    const bool m_joinedBeyond;
    TLineRaster &m_raster;
    const TSeriesSummary *m_summary;
    const bool m_thin;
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
            if (thin && ++colPoints > WalkPoints) {
                const int to = SkipColumn(i + 1, end, run.lo, run.hi, hint);
                if (to > i + 1) {
                    run.x = kx0 + kx1 * d.X(to - 1);
                    run.y = vy0 + vy1 * d.Y(to - 1);
                    i = to - 1;
                }
                colPoints = 0;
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

template <TJoin Join> int TLineScan<Join>::SkipColumn(int j, double colEnd, double &lo, double &hi, int &hint) const
{
    const int e = ColumnEnd(j, colEnd, hint);
    hint = e - j;
    const int to = m_summary->NextBreak(j, e);
    if (to <= j)
        return j;
    double lowY, highY;
    m_summary->ExtremeValues(m_data, j, to, lowY, highY);
    for (const double y : {lowY, highY}) {
        const double py = m_key.v0 + m_key.v1 * y;
        lo = std::min(lo, py);
        hi = std::max(hi, py);
    }
    return to;
}

// Columns next to each other hold about as many points: the search starts where the column
// before ended and widens by doubling steps from there, so a column costs a few reads of X at
// any density.
template <TJoin Join> int TLineScan<Join>::ColumnEnd(int j, double colEnd, int hint) const
{
    const double kx0 = m_key.k0, kx1 = m_key.k1;
    const auto before = [&](int i) { return kx0 + kx1 * m_data.X(i) < colEnd; };
    if (j >= m_i1 || !before(j))
        return j;
    // lo: a point before the border; hi: the first at or past it, or m_i1.
    int lo = j, hi = m_i1;
    const int probe = std::min(j + std::max(hint, 1), m_i1 - 1);
    if (before(probe)) {
        lo = probe;
        for (int step = 1;; step *= 2) {
            const int p = lo + step;
            if (p >= m_i1)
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

template <TJoin Join> void TLineScan<Join>::Stub(double x, double y) const
{
    const QPointF stub[2] = {{x, y}, {x + m_key.stub, y}};
    m_raster.Polyline(stub, 2);
}

} // namespace

void RasterLineRange(const TSeriesData &data, const TLineCacheKey &key, bool thin, double lo, double hi,
                     TLineRaster &raster, const TSeriesSummary *summary)
{
    const auto [i0, i1] = data.IndexesAround(lo, hi);
    if (i0 >= i1)
        return;
    // A start cut off by the end of the range is joined by the point after it: no stub.
    const bool joinedBeyond = i1 < data.Count() && data.Kind(i1) == TPointKind::Line;
    if (summary && !summary->IsFor(data))
        summary = nullptr;
    if (!key.stairs)
        TLineScan<TJoin::Straight>(data, key, i0, i1, joinedBeyond, raster, summary, thin).Run();
    else if (!key.inverted)
        TLineScan<TJoin::Stairs>(data, key, i0, i1, joinedBeyond, raster, summary, thin).Run();
    else
        TLineScan<TJoin::Inverted>(data, key, i0, i1, joinedBeyond, raster, summary, thin).Run();
}
