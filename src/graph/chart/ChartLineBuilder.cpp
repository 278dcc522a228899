#include "graph/chart/ChartLineBuilder.h"

#include <algorithm>
#include <cmath>
#include <iterator>

std::vector<QPointF> TLineBuffers::Take(bool largest)
{
    if (m_spare.empty())
        return {};
    auto it = m_spare.end() - 1;
    if (largest)
        it = std::max_element(m_spare.begin(), m_spare.end(),
                              [](const auto &a, const auto &b) { return a.capacity() < b.capacity(); });
    std::vector<QPointF> b = std::move(*it);
    *it = std::move(m_spare.back());
    m_spare.pop_back();
    b.clear();
    return b;
}

void TLineBuffers::Give(std::vector<QPointF> &&buffer)
{
    if (buffer.capacity() > 0)
        m_spare.push_back(std::move(buffer));
}

void TLineBuffers::Recycle(std::vector<TLinePoly> &polys)
{
    for (TLinePoly &p : polys)
        Give(std::move(p.points));
    polys.clear();
}

namespace {

// Gathers the points of a line and leaves out those of a horizontal run (points of one Y
// going one way) that cannot change its pixels. The raster engine skips a segment that
// crosses no pixel centre and goes on from the last point it drew, so a run's row of pixels
// is decided by its points within 1.5 px of its first point (and the first beyond them) and
// by those within 1.5 px of its last point; the points between draw the same row either way,
// at any sideways shift of at least a pixel's size. Every point kept is one of the line's own.
class TLineSink {
public:
    TLineSink(std::vector<QPointF> &line, std::vector<QPointF> &scratch) : m_line(line), m_tail(scratch)
    {
        m_tail.clear();
    }
    static constexpr double Keep = 1.5;

    void Put(double x, double y)
    {
        if (m_open) {
            const double last = m_tail.empty() ? m_line.back().x() : m_tail.back().x();
            const int dir = x > last ? 1 : x < last ? -1 : 0;
            if (y == m_y && (dir == 0 || m_dir == 0 || dir == m_dir)) {
                if (m_dir == 0)
                    m_dir = dir;
                if (m_inHead) {
                    m_line.emplace_back(x, y);
                    m_inHead = std::abs(x - m_x0) < Keep;
                } else {
                    m_tail.emplace_back(x, y);
                }
                return;
            }
            Close();
        }
        if (!m_line.empty() && m_line.back().y() == y) {
            // A run starts at the last point.
            m_open = true;
            m_inHead = true;
            m_y = y;
            m_x0 = m_line.back().x();
            m_dir = 0;
            Put(x, y);
            return;
        }
        m_line.emplace_back(x, y);
    }
    // Ends an open run: its points near its end go into the line.
    void Close()
    {
        if (!m_open)
            return;
        m_open = false;
        if (m_tail.empty())
            return;
        const double end = m_tail.back().x();
        std::size_t k = m_tail.size();
        while (k > 0 && std::abs(m_tail[k - 1].x() - end) <= Keep)
            --k;
        m_line.insert(m_line.end(), m_tail.begin() + std::ptrdiff_t(k), m_tail.end());
        m_tail.clear();
    }

private:
    std::vector<QPointF> &m_line;
    std::vector<QPointF> &m_tail; // run points past its head
    bool m_open = false, m_inHead = false;
    double m_y = 0, m_x0 = 0;
    int m_dir = 0;
};

// Builds the lines of the points i0..i1 of a series in one pass: the points go into the line
// being built, which is handed out at every break of the pen.
class TLineBuilder {
public:
    TLineBuilder(const TSeriesData &data, const TLineCacheKey &key, bool thin, int i0, int i1, TLineBuffers &buffers,
                 std::vector<TLinePoly> &outPolys, std::vector<QLineF> &outStubs, const TSeriesSummary *summary)
        : m_data(data), m_key(key), m_thin(thin), m_i0(i0), m_i1(i1), m_summary(summary),
          // A start cut off by the end of the range is joined by the point after it: no stub.
          m_joinedBeyond(i1 < data.Count() && data.Kind(i1) == TPointKind::Line),
          m_ordered(!key.stairs && key.k1 > 0), m_buffers(buffers),
          m_outPolys(outPolys), m_outStubs(outStubs), m_poly(StartBuffer(buffers, i1 - i0, key.stairs)),
          m_sink(m_poly, buffers.RunScratch())
    {}

    void Run()
    {
        if (m_thin && !m_key.stairs && m_key.k1 > 0)
            AddThinned();
        else if (!m_thin && !m_key.stairs)
            AddEveryPoint();
        else
            AddAnyLine();
        Finish();
    }

private:
    // The largest spare buffer with room for every point at once: no growth while the line
    // is built.
    static std::vector<QPointF> StartBuffer(TLineBuffers &buffers, int points, bool stairs)
    {
        std::vector<QPointF> poly = buffers.Take(true);
        poly.reserve(std::size_t(points) * (stairs ? 2 : 1) + 1);
        return poly;
    }

    // A point that does not continue the line ends the line before it.
    // Points of a column gathered one by one before the summary is asked.
    static constexpr int WalkPoints = 24;

    void BreakBefore(TPointKind kind)
    {
        FlushPoly();
        m_polyLoneStart = kind == TPointKind::Start;
    }

    void AddThinned();
    int GatherRest(int j, double xEnd, int &low, int &high) const;
    void AddEveryPoint();
    void AddAnyLine();
    void AddPixel(double X, double px, double py);
    void FlushColumn();
    void FlushPoly();
    void Finish();

    const TSeriesData &m_data;
    const TLineCacheKey &m_key;
    const bool m_thin;
    const int m_i0, m_i1;
    const TSeriesSummary *m_summary;
    const bool m_joinedBeyond;
    // Points kept in their order on a time axis that grows rightwards, no stairs: the lines'
    // X never decrease, so their ends are their extent.
    const bool m_ordered;
    TLineBuffers &m_buffers;
    std::vector<TLinePoly> &m_outPolys;
    std::vector<QLineF> &m_outStubs;
    std::vector<QPointF> m_poly; // the line being built
    TLineSink m_sink;            // puts points into m_poly
    bool m_polyLoneStart = false;
    int m_polyPoints = 0;
    bool m_atEnd = false;
    // Pixel column being gathered.
    bool m_colOpen = false;
    long m_col = 0;
    double m_colPx = 0, m_firstY = 0, m_minY = 0, m_maxY = 0, m_lastY = 0;
    int m_colCount = 0;
};

// The common case, kept tight: the points of a pixel column that continue the line are
// gathered by comparing their X with the column's end only (a column of many points is read
// from the summary) and the column keeps four of its own points: its first, its lowest, its
// highest and its last, in their order. Every segment between two columns is then the one
// every point drawn has, and within the column the line runs over the same rows.
void TLineBuilder::AddThinned()
{
    const TSeriesData &d = m_data;
    const double kx0 = m_key.k0, kx1 = m_key.k1, vy0 = m_key.v0, vy1 = m_key.v1;
    const int i1 = m_i1;
    int i = m_i0;
    while (i < i1) {
        const TPointKind kind = d.Kind(i);
        if (kind != TPointKind::Line || m_polyPoints == 0)
            BreakBefore(kind);
        const double xEnd = (std::floor(kx0 + kx1 * d.X(i)) + 1 - kx0) / kx1;
        int j = i + 1, low = i, high = i;
        double lowY = d.Y(i), highY = lowY;
        // A few points one by one; the rest of a crowded column at once (without a summary,
        // every point one by one).
        const int walkEnd = m_summary ? std::min(i1, i + 1 + WalkPoints) : i1;
        while (j < walkEnd && d.X(j) < xEnd && d.Kind(j) == TPointKind::Line) {
            const double y = d.Y(j);
            if (y < lowY)
                low = j, lowY = y;
            if (y > highY)
                high = j, highY = y;
            ++j;
        }
        if (j == walkEnd && j < i1 && m_summary && d.X(j) < xEnd && d.Kind(j) == TPointKind::Line)
            j = GatherRest(j, xEnd, low, high);
        m_polyPoints += j - i;
        const int keep[4] = {i, std::min(low, high), std::max(low, high), j - 1};
        int last = -1;
        for (const int k : keep)
            if (k != last) {
                m_sink.Put(kx0 + kx1 * d.X(k), vy0 + vy1 * d.Y(k));
                last = k;
            }
        i = j;
    }
}

// The points from j on that lie before xEnd and continue the line, read from the summary:
// moves the column's lowest and highest point and returns the index after them.
int TLineBuilder::GatherRest(int j, double xEnd, int &low, int &high) const
{
    int lo = j, n = m_i1 - j;
    while (n > 0) {
        const int half = n / 2;
        if (m_data.X(lo + half) < xEnd) {
            lo += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    const int to = m_summary->NextBreak(j, lo);
    if (to > j)
        m_summary->Extremes(m_data, j, to, low, high);
    return std::max(to, j);
}

// Every point as it is: only the breaks of the line need a look.
void TLineBuilder::AddEveryPoint()
{
    const double kx0 = m_key.k0, kx1 = m_key.k1, vy0 = m_key.v0, vy1 = m_key.v1;
    for (int i = m_i0; i < m_i1; ++i) {
        const TPointKind kind = m_data.Kind(i);
        if (kind != TPointKind::Line || m_polyPoints == 0)
            BreakBefore(kind);
        ++m_polyPoints;
        m_sink.Put(kx0 + kx1 * m_data.X(i), vy0 + vy1 * m_data.Y(i));
    }
}

// Stairs, thinned or not, and thinning on a reversed time axis. A stair steps across at the
// height of the point before, then to the point; an inverted one steps to the point's height
// first, at the point before.
void TLineBuilder::AddAnyLine()
{
    const double kx0 = m_key.k0, kx1 = m_key.k1, vy0 = m_key.v0, vy1 = m_key.v1;
    const bool stairs = m_key.stairs, inverted = m_key.inverted;
    double prevPx = 0, prevPy = 0;
    for (int i = m_i0; i < m_i1; ++i) {
        const double X = m_data.X(i);
        const double px = kx0 + kx1 * X;
        const double py = vy0 + vy1 * m_data.Y(i);
        const TPointKind kind = m_data.Kind(i);
        if (kind != TPointKind::Line || m_polyPoints == 0) {
            BreakBefore(kind);
            AddPixel(X, px, py);
            m_polyPoints = 1;
        } else {
            if (stairs) {
                if (inverted)
                    AddPixel(X, prevPx, py), AddPixel(X, px, py);
                else
                    AddPixel(X, px, prevPy), AddPixel(X, px, py);
            } else {
                AddPixel(X, px, py);
            }
            ++m_polyPoints;
        }
        prevPx = px;
        prevPy = py;
    }
}

// A point in pixels; thinned, it joins the device pixel column it falls into, so that a
// column's extremes stand in the column that every point drawn would fill.
void TLineBuilder::AddPixel(double, double px, double py)
{
    if (!m_thin) {
        m_sink.Put(px, py);
        return;
    }
    const long c = long(std::floor(px));
    if (m_colOpen && c == m_col) {
        if (py < m_minY)
            m_minY = py;
        else if (py > m_maxY)
            m_maxY = py;
        m_lastY = py;
        ++m_colCount;
        return;
    }
    FlushColumn();
    m_colOpen = true;
    m_col = c;
    m_colPx = px;
    m_firstY = m_minY = m_maxY = m_lastY = py;
    m_colCount = 1;
}

void TLineBuilder::FlushColumn()
{
    if (!m_colOpen)
        return;
    if (m_colCount == 1) {
        m_sink.Put(m_colPx, m_firstY);
    } else {
        // The column's extremes, the one nearer its entry first, and its exit when that lies
        // between them: the same pixels as every point drawn.
        const double x = double(m_col) + 0.5;
        const bool minFirst = std::abs(m_firstY - m_minY) <= std::abs(m_firstY - m_maxY);
        m_sink.Put(x, minFirst ? m_minY : m_maxY);
        if (m_maxY != m_minY)
            m_sink.Put(x, minFirst ? m_maxY : m_minY);
        if (m_lastY != (minFirst ? m_maxY : m_minY) && m_maxY != m_minY)
            m_sink.Put(x, m_lastY);
    }
    m_colOpen = false;
}

// Hands out the line built so far: a lone start as a stub, two points or more as a polyline.
void TLineBuilder::FlushPoly()
{
    FlushColumn();
    m_sink.Close();
    if (m_polyPoints == 1 && m_polyLoneStart && m_key.stub > 0 && !m_poly.empty()) {
        if (!(m_atEnd && m_joinedBeyond)) {
            const QPointF p = m_poly.front();
            m_outStubs.emplace_back(p, QPointF(p.x() + m_key.stub, p.y()));
        }
        m_poly.clear();
    } else if (m_poly.size() >= 2) {
        TLinePoly out;
        out.minX = m_poly.front().x();
        out.maxX = m_ordered ? m_poly.back().x() : out.minX;
        if (!m_ordered) {
            for (std::size_t k = 1; k < m_poly.size(); ++k) {
                const double x = m_poly[k].x();
                out.monotonic = out.monotonic && x >= m_poly[k - 1].x();
                out.minX = std::min(out.minX, x);
                out.maxX = std::max(out.maxX, x);
            }
        }
        out.points = std::move(m_poly);
        m_outPolys.push_back(std::move(out));
        m_poly = m_buffers.Take();
    } else {
        m_poly.clear();
    }
    m_polyPoints = 0;
}

void TLineBuilder::Finish()
{
    m_atEnd = true;
    FlushPoly();
    m_buffers.Give(std::move(m_poly));
}

} // namespace

void BuildLineRange(const TSeriesData &data, const TLineCacheKey &key, bool thin, double lo, double hi,
                    TLineBuffers &buffers, std::vector<TLinePoly> &outPolys, std::vector<QLineF> &outStubs,
                    const TSeriesSummary *summary)
{
    const auto [i0, i1] = data.IndexesAround(lo, hi);
    if (i0 >= i1)
        return;
    TLineBuilder(data, key, thin, i0, i1, buffers, outPolys, outStubs, summary).Run();
}
