#include "graph/ChartView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QRubberBand>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <qcustomplot.h>

namespace {

QColor toQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

QPen toQPen(const ChartPen &p, TColor colorOverride = -1)
{
    if (!p.Visible || p.Style == 5)
        return QPen(Qt::NoPen);
    QPen pen(toQColor(colorOverride >= 0 ? colorOverride : p.Color));
    // Thin lines are cosmetic: the raster engine draws them on its fast path.
    pen.setWidth(p.Width <= 1 ? 0 : p.Width);
    pen.setCosmetic(p.Width <= 1);
    switch (p.Style) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    case 9: pen.setDashPattern({1, 1}); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    return pen;
}

QFont toQFont(const ChartFont &f)
{
    QFont font(f.Name);
    font.setPointSize(std::max(1, f.Size));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    return font;
}

// Ticks on TDateTime days at round steps of seconds, minutes, hours and days; labels in the
// axis' date-time format.
class TDaysDateTimeTicker : public QCPAxisTicker {
public:
    QString Format = QStringLiteral("hh:mm:ss dd.MM.yyyy");
    bool MultiLine = false;

protected:
    double getTickStep(const QCPRange &range) override
    {
        static const double steps[] = {
            1 * dt::OneSecond, 2 * dt::OneSecond, 5 * dt::OneSecond, 10 * dt::OneSecond,
            15 * dt::OneSecond, 30 * dt::OneSecond, dt::OneMinute, 2 * dt::OneMinute,
            5 * dt::OneMinute, 10 * dt::OneMinute, 15 * dt::OneMinute, 30 * dt::OneMinute,
            dt::OneHour, 2 * dt::OneHour, 3 * dt::OneHour, 6 * dt::OneHour, 12 * dt::OneHour,
            1, 2, 7, 14, 28, 56, 91, 182, 364};
        const double want = range.size() / std::max(1, tickCount());
        for (double s : steps)
            if (s >= want)
                return s;
        // Beyond a year: round multiples of years.
        double years = std::ceil(want / 365.0);
        return years * 365.0;
    }
    int getSubTickCount(double) override { return 0; }
    QString getTickLabel(double tick, const QLocale &, QChar, int) override
    {
        // Ticks a rounding error short of a whole second still show that second.
        const double t = std::round(tick * dt::SecsPerDay) / dt::SecsPerDay;
        QString s = dt::toQDateTime(t).toString(Format);
        if (MultiLine)
            s.replace(QLatin1Char(' '), QLatin1Char('\n'));
        return s;
    }
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override
    {
        QVector<double> ticks;
        if (!(tickStep > 0) || !std::isfinite(range.lower) || !std::isfinite(range.upper))
            return ticks;
        const double first = std::ceil(range.lower / tickStep - 1e-9);
        const double last = std::floor(range.upper / tickStep + 1e-9);
        if (last - first > 1000)
            return ticks;
        for (double k = first; k <= last; k += 1)
            ticks.append(k * tickStep);
        return ticks;
    }
};

// A value ticker that keeps its ticks inside the axis' own range when the axis covers only a
// part of the plot height.
class TSpanTicker : public QCPAxisTicker {
public:
    double Lo = 0, Hi = 1;
    bool Off = false;  // the span is too short for one label
    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                  QVector<double> &ticks, QVector<double> *subTicks, QVector<QString> *tickLabels) override
    {
        QCPRange own(std::max(range.lower, Lo), std::min(range.upper, Hi));
        if (Off || own.upper <= own.lower) {
            ticks.clear();
            if (subTicks)
                subTicks->clear();
            if (tickLabels)
                tickLabels->clear();
            return;
        }
        QCPAxisTicker::generate(own, locale, formatChar, precision, ticks, subTicks, tickLabels);
        const double eps = (Hi - Lo) * 1e-9;
        QVector<double> t2;
        QVector<QString> l2;
        for (int i = 0; i < ticks.size(); ++i) {
            if (ticks[i] < Lo - eps || ticks[i] > Hi + eps)
                continue;
            t2.append(ticks[i]);
            if (tickLabels && i < tickLabels->size())
                l2.append(tickLabels->at(i));
        }
        ticks = t2;
        if (tickLabels)
            *tickLabels = l2;
        if (subTicks) {
            QVector<double> s2;
            for (double s : *subTicks)
                if (s >= Lo && s <= Hi)
                    s2.append(s);
            *subTicks = s2;
        }
    }
};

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
    std::vector<QPointF> &m_tail;  // run points past its head
    bool m_open = false, m_inHead = false;
    double m_y = 0, m_x0 = 0;
    int m_dir = 0;
};

// One series drawn straight from the model's points: pen-up points break the line, a lone
// segment start shows as a short stub, stairs break at pen-ups, and (unless the series asks
// for every point) points that fall into one pixel column are thinned to that column's first,
// lowest, highest and last value, which draws the same picture.
class TQuorLinePlottable : public QCPAbstractPlottable {
public:
    TQuorLinePlottable(QCPAxis *key, QCPAxis *value, const TChartSeries *series)
        : QCPAbstractPlottable(key, value), m_series(series)
    {
        setSelectable(QCP::stNone);
        setAntialiased(false);
    }
    const TChartSeries *m_series;
    QRect m_clip;  // empty: the axis rect
    bool m_useClip = false;

    double selectTest(const QPointF &, bool, QVariant * = nullptr) const override { return -1; }
    QCPRange getKeyRange(bool &found, QCP::SignDomain = QCP::sdBoth) const override
    {
        double a, b;
        found = m_series->Data.XRange(a, b);
        return found ? QCPRange(a, b) : QCPRange();
    }
    QCPRange getValueRange(bool &found, QCP::SignDomain = QCP::sdBoth, const QCPRange & = QCPRange()) const override
    {
        double a, b;
        found = m_series->Data.YRange(a, b);
        return found ? QCPRange(a, b) : QCPRange();
    }

protected:
    QRect clipRect() const override
    {
        QRect r = QCPAbstractPlottable::clipRect();
        return m_useClip ? r.intersected(m_clip) : r;
    }

    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override
    {
        painter->setPen(pen());
        painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
    }

public:
    // What the last polylines were built from. The same scale draws the same lines again,
    // moved sideways by the change of the time offset: a scroll reuses what was thinned as
    // long as the shown range stays inside the range that was built.
    struct CacheKey {
        const void *data = nullptr;
        std::uint64_t revision = 0;
        int count = -1;
        double k0 = 0, k1 = 0, v0 = 0, v1 = 0;
        double stub = 0;
        bool stairs = false, inverted = false, thin = false;
        // Same points and same scale; the time offset k0 may differ. A scroll keeps the span,
        // but the span read back from the moved range may differ in its last bits, and so do
        // the lengths derived from it: a billionth of a pixel per pixel is the same picture.
        bool SameScale(const CacheKey &o) const
        {
            const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
            return data == o.data && revision == o.revision && count == o.count && stairs == o.stairs
                && inverted == o.inverted && thin == o.thin && near(k1, o.k1) && near(v0, o.v0)
                && near(v1, o.v1) && near(stub, o.stub);
        }
    };
protected:
    // Share of the shown span built ahead of a scroll, so that its next steps find it ready.
    static constexpr double BuildMargin = 0.1;
    CacheKey m_key;
    double m_builtLo = 0, m_builtHi = -1;  // key range the polylines cover
    struct Poly {
        std::vector<QPointF> points;
        double minX = 0, maxX = 0;
        bool monotonic = true;  // X never decreases: the shown part is found by search
    };
    std::vector<Poly> m_polys;
    std::vector<QLineF> m_stubs;

public:
    // What the lines are to be built from now, and the shown key range; false when there is
    // nothing to draw.
    bool Current(CacheKey &key, double &lo, double &hi) const
    {
        const TSeriesData &data = m_series->Data;
        if (data.IsEmpty() || !mKeyAxis || !mValueAxis)
            return false;
        QCPAxis *kx = mKeyAxis.data();
        QCPAxis *vy = mValueAxis.data();
        key = CacheKey();
        key.data = &data;
        key.revision = data.Revision();
        key.count = data.Count();
        key.k0 = kx->coordToPixel(0);
        key.k1 = kx->coordToPixel(1) - key.k0;
        key.v0 = vy->coordToPixel(0);
        key.v1 = vy->coordToPixel(1) - key.v0;
        key.stub = m_series->Look.StubLength * std::abs(key.k1);
        key.stairs = m_series->Look.Stairs;
        key.inverted = m_series->Look.InvertedStairs;
        key.thin = !m_series->Look.DrawAllPoints;
        const QCPRange kr = kx->range();
        lo = std::min(kr.lower, kr.upper);
        hi = std::max(kr.lower, kr.upper);
        return true;
    }
    // Points a preparation for the present view would go through (0: the lines are ready).
    int PendingPoints() const
    {
        CacheKey key;
        double lo, hi;
        if (!Current(key, lo, hi) || (key.SameScale(m_key) && lo >= m_builtLo && hi <= m_builtHi))
            return 0;
        const TSeriesData &data = m_series->Data;
        return data.FirstIndexAtOrAfter(hi) - data.FirstIndexAtOrAfter(lo) + 2;
    }
    // Brings the built lines in line with the axes' present scale and range. Touches nothing
    // but this series' own lines, so the series of a chart may do it side by side while the
    // chart waits; the drawing then finds them ready.
    bool Prepare(CacheKey &key, double &lo, double &hi)
    {
        if (!Current(key, lo, hi))
            return false;
        const bool sameScale = key.SameScale(m_key);
        if (!sameScale) {
            build(key, QCPRange(lo, hi));
            m_key = key;
            m_builtLo = lo;
            m_builtHi = hi;
        } else if (lo < m_builtLo || hi > m_builtHi) {
            // A scroll that left the built lines: only the part that came into view is built
            // (a little ahead in the scroll's direction, so that the next steps find it
            // ready), in the coordinates of the lines built before. A jump, or lines grown
            // far wider than the view, build just the view afresh.
            const double ahead = BuildMargin * (hi - lo);
            CacheKey at = key;
            at.k0 = m_key.k0;
            const bool overlaps = lo <= m_builtHi && hi >= m_builtLo;
            const bool tooWide = (m_builtHi - m_builtLo) > 4 * (hi - lo);
            if (!overlaps || tooWide) {
                build(key, QCPRange(lo, hi));
                m_key = key;
                m_builtLo = lo;
                m_builtHi = hi;
            } else {
                if (hi > m_builtHi) {
                    const double to = hi + ahead;
                    buildRange(at, m_builtHi, to, m_polys, m_stubs);
                    m_builtHi = to;
                }
                if (lo < m_builtLo) {
                    const double from = lo - ahead;
                    std::vector<Poly> polys;
                    std::vector<QLineF> stubs;
                    buildRange(at, from, m_builtLo, polys, stubs);
                    m_polys.insert(m_polys.begin(), std::make_move_iterator(polys.begin()),
                                   std::make_move_iterator(polys.end()));
                    m_stubs.insert(m_stubs.end(), stubs.begin(), stubs.end());
                    m_builtLo = from;
                }
            }
        }
        return true;
    }
    // Forgets the built lines (a preparation that failed half-way).
    void Invalidate() { m_key = CacheKey(); }

protected:
    void draw(QCPPainter *painter) override
    {
        CacheKey key;
        double lo = 0, hi = 0;
        if (!Prepare(key, lo, hi))
            return;
        // The built lines, moved by the change of the time offset since they were built.
        const double dx = key.k0 - m_key.k0;
        const double a = m_key.k0 + m_key.k1 * lo, b = m_key.k0 + m_key.k1 * hi;
        const double wLo = std::min(a, b) - 2, wHi = std::max(a, b) + 2;
        painter->save();
        if (dx != 0)
            painter->translate(dx, 0);
        painter->setPen(pen());
        painter->setBrush(Qt::NoBrush);
        applyDefaultAntialiasingHint(painter);
        const auto lessX = [](const QPointF &p, double x) { return p.x() < x; };
        for (const Poly &poly : m_polys) {
            if (poly.maxX < wLo || poly.minX > wHi)
                continue;
            const QPointF *first = poly.points.data();
            const QPointF *last = first + poly.points.size();
            if (poly.monotonic) {
                // One point beyond each side keeps the line running to the plot's edges.
                const QPointF *from = std::lower_bound(first, last, wLo, lessX);
                const QPointF *to = std::lower_bound(from, last, wHi, lessX);
                first = from > first ? from - 1 : from;
                last = to < last ? to + 1 : to;
            }
            if (last - first >= 2)
                painter->drawPolyline(first, int(last - first));
        }
        if (!m_stubs.empty())
            painter->drawLines(m_stubs.data(), int(m_stubs.size()));
        painter->restore();
    }

    // Whether the lines are thinned, decided for the view when the scale was set.
    bool m_thin = false;
    // Point buffers of lines no longer drawn, kept for the next build: a jump rebuilds every
    // series, and fresh buffers of this size cost page faults on every replot.
    mutable std::vector<std::vector<QPointF>> m_spare;
    mutable std::vector<QPointF> m_runScratch;

    // A spare buffer; the largest for the first line of a build, which gets room for all.
    std::vector<QPointF> takeBuffer(bool largest = false) const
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
    void recycle(std::vector<Poly> &polys) const
    {
        for (Poly &p : polys)
            if (p.points.capacity() > 0)
                m_spare.push_back(std::move(p.points));
        polys.clear();
    }

    // Builds the lines of the view's range afresh.
    void build(const CacheKey &key, const QCPRange &kr)
    {
        recycle(m_polys);
        m_stubs.clear();
        const TSeriesData &data = m_series->Data;
        const double lo = std::min(kr.lower, kr.upper), hi = std::max(kr.lower, kr.upper);
        const int i0 = std::max(0, data.FirstIndexAtOrAfter(lo) - 1);
        const int i1 = std::min(data.Count(), data.FirstIndexAtOrAfter(hi) + 1);
        // Thinning pays, and stays invisible, only where several points share a pixel
        // column; sparser lines are drawn point by point.
        const double widthPx = std::abs(key.k1 * (hi - lo));
        m_thin = key.thin && (i1 - i0) > 4 * std::max(1.0, widthPx);
        buildRange(key, lo, hi, m_polys, m_stubs);
    }

    // Appends the lines of the points in lo..hi (and one beyond each side) to the outputs.
    void buildRange(const CacheKey &key, double lo, double hi, std::vector<Poly> &outPolys,
                    std::vector<QLineF> &outStubs) const
    {
        const TSeriesData &data = m_series->Data;
        const int i0 = std::max(0, data.FirstIndexAtOrAfter(lo) - 1);
        const int i1 = std::min(data.Count(), data.FirstIndexAtOrAfter(hi) + 1);
        if (i0 >= i1)
            return;
        const ChartPoint *pts = data.Points().data();
        const double kx0 = key.k0, kx1 = key.k1, vy0 = key.v0, vy1 = key.v1;
        const bool stairs = key.stairs, inverted = key.inverted;
        const bool thin = m_thin;
        // A start cut off by the end of the range is joined by the point after it: no stub.
        const bool joinedBeyond = i1 < data.Count() && pts[i1].Kind == TPointKind::Line;
        bool atEnd = false;

        std::vector<QPointF> poly = takeBuffer(true);
        // Room for every point at once: no growth while the line is built.
        poly.reserve(std::size_t(i1 - i0) * (stairs ? 2 : 1) + 1);
        TLineSink sink(poly, m_runScratch);
        bool polyLoneStart = false;
        int polyPoints = 0;

        // Pixel columns are counted from time 0, not from the plot's edge: the same points
        // fall into the same columns wherever the time axis starts, so lines built before a
        // scroll and moved sideways draw what a new build would.
        const auto columnOf = [&](double X) { return long(std::floor(kx1 * X)); };
        // Pixel column being gathered.
        bool colOpen = false;
        long col = 0;
        double colPx = 0, firstY = 0, minY = 0, maxY = 0, lastY = 0;
        int colCount = 0;
        double prevPy = 0;

        auto flushColumn = [&]() {
            if (!colOpen)
                return;
            if (colCount == 1) {
                sink.Put(colPx, firstY);
            } else {
                // The column's extremes, the one nearer its entry first, and its exit when
                // that lies between them: the same pixels as every point drawn.
                const double x = kx0 + double(col) + 0.5;
                const bool minFirst = std::abs(firstY - minY) <= std::abs(firstY - maxY);
                sink.Put(x, minFirst ? minY : maxY);
                if (maxY != minY)
                    sink.Put(x, minFirst ? maxY : minY);
                if (lastY != (minFirst ? maxY : minY) && maxY != minY)
                    sink.Put(x, lastY);
            }
            colOpen = false;
        };
        auto flushPoly = [&]() {
            flushColumn();
            sink.Close();
            if (polyPoints == 1 && polyLoneStart && key.stub > 0 && !poly.empty()) {
                if (!(atEnd && joinedBeyond)) {
                    const QPointF p = poly.front();
                    outStubs.emplace_back(p, QPointF(p.x() + key.stub, p.y()));
                }
                poly.clear();
            } else if (poly.size() >= 2) {
                Poly out;
                out.minX = out.maxX = poly.front().x();
                for (std::size_t k = 1; k < poly.size(); ++k) {
                    const double x = poly[k].x();
                    out.monotonic = out.monotonic && x >= poly[k - 1].x();
                    out.minX = std::min(out.minX, x);
                    out.maxX = std::max(out.maxX, x);
                }
                out.points = std::move(poly);
                outPolys.push_back(std::move(out));
                poly = takeBuffer();
            } else {
                poly.clear();
            }
            polyPoints = 0;
        };
        auto addPixel = [&](double X, double px, double py) {
            if (thin) {
                const long c = columnOf(X);
                if (colOpen && c == col) {
                    if (py < minY)
                        minY = py;
                    else if (py > maxY)
                        maxY = py;
                    lastY = py;
                    ++colCount;
                    return;
                }
                flushColumn();
                colOpen = true;
                col = c;
                colPx = px;
                firstY = minY = maxY = lastY = py;
                colCount = 1;
            } else {
                sink.Put(px, py);
            }
        };
        const auto finish = [&]() {
            atEnd = true;
            flushPoly();
            if (poly.capacity() > 0)
                m_spare.push_back(std::move(poly));
        };

        if (thin && !stairs && kx1 > 0) {
            // The common case, kept tight: every point of a pixel column that continues the
            // line is gathered by comparing its X with the column's end only.
            int i = i0;
            while (i < i1) {
                const ChartPoint &p = pts[i];
                if (p.Kind != TPointKind::Line || polyPoints == 0) {
                    flushPoly();
                    polyLoneStart = p.Kind == TPointKind::Start;
                }
                const double px = kx0 + kx1 * p.X;
                const double column = std::floor(kx1 * p.X);
                const double xEnd = (column + 1) / kx1;
                double ymin = p.Y, ymax = p.Y, ylast = p.Y;
                int j = i + 1;
                while (j < i1 && pts[j].X < xEnd && pts[j].Kind == TPointKind::Line) {
                    const double y = pts[j].Y;
                    ymin = y < ymin ? y : ymin;
                    ymax = y > ymax ? y : ymax;
                    ylast = y;
                    ++j;
                }
                polyPoints += j - i;
                const double first = vy0 + vy1 * p.Y;
                if (j - i == 1) {
                    sink.Put(px, first);
                } else {
                    const double x = kx0 + column + 0.5;
                    const double a = vy0 + vy1 * ymin, b = vy0 + vy1 * ymax, last = vy0 + vy1 * ylast;
                    const bool aFirst = std::abs(first - a) <= std::abs(first - b);
                    const double e1 = aFirst ? a : b, e2 = aFirst ? b : a;
                    sink.Put(x, e1);
                    if (e2 != e1) {
                        sink.Put(x, e2);
                        if (last != e2)
                            sink.Put(x, last);
                    }
                }
                i = j;
            }
            finish();
            return;
        }

        if (!thin && !stairs) {
            // Every point as it is: only the breaks of the line need a look.
            for (int i = i0; i < i1; ++i) {
                const ChartPoint &p = pts[i];
                if (p.Kind != TPointKind::Line || polyPoints == 0) {
                    flushPoly();
                    polyLoneStart = p.Kind == TPointKind::Start;
                }
                ++polyPoints;
                sink.Put(kx0 + kx1 * p.X, vy0 + vy1 * p.Y);
            }
            finish();
            return;
        }

        for (int i = i0; i < i1; ++i) {
            const ChartPoint &p = pts[i];
            const double px = kx0 + kx1 * p.X;
            const double py = vy0 + vy1 * p.Y;
            if (p.Kind != TPointKind::Line || polyPoints == 0) {
                flushPoly();
                polyLoneStart = p.Kind == TPointKind::Start;
                addPixel(p.X, px, py);
                polyPoints = 1;
            } else {
                if (stairs) {
                    if (inverted)
                        addPixel(p.X, colOpen ? colPx : px, py), addPixel(p.X, px, py);
                    else
                        addPixel(p.X, px, prevPy), addPixel(p.X, px, py);
                } else {
                    addPixel(p.X, px, py);
                }
                ++polyPoints;
            }
            prevPy = py;
        }
        finish();
    }
};

// A plot that lays itself out a second time once the axes were fitted to the pixel size of the
// first layout: ticks, grid lines and margins then belong to the ranges drawn, not to those of
// the repaint before (which left labels and grid lines stale after every range change).
class TQuorPlot : public QCustomPlot {
public:
    using QCustomPlot::QCustomPlot;
    std::function<bool()> FitAxes;

protected:
    void updateLayout() override
    {
        passes();
        if (FitAxes && FitAxes()) {
            passes();
            // The margins followed the new labels: the ranges follow the margins once more, and
            // the ticks the ranges.
            if (FitAxes())
                axisRect()->update(QCPLayoutElement::upPreparation);
        }
        Q_EMIT afterLayout();
    }

private:
    void passes()
    {
        plotLayout()->update(QCPLayoutElement::upPreparation);
        plotLayout()->update(QCPLayoutElement::upMargins);
        plotLayout()->update(QCPLayoutElement::upLayout);
    }
};

// Distance of a point to a line segment, in pixels.
double segmentDistance(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double len2 = ab.x() * ab.x() + ab.y() * ab.y();
    double t = len2 > 0 ? ((p.x() - a.x()) * ab.x() + (p.y() - a.y()) * ab.y()) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + t * ab;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

} // namespace

struct TChartView::Impl {
    TQuorPlot *plot = nullptr;
    QRubberBand *rubber = nullptr;
    std::vector<QCPAxis *> axes;                // per model axis
    std::vector<TQuorLinePlottable *> series;   // per model series
    std::vector<QCPItemText *> bandLabels;
    std::vector<std::pair<int, int>> bandLabelOf;  // (axis, item)
    std::vector<QRect> bandLabelRects;             // shown state texts, after the last layout
    // Where the legend sits: 0 inside the plot, 1 in a row of its own above or below the plot,
    // 2 in a column of its own beside it.
    int legendPlace = 0;
    int legendAlignment = -1;
    QMargins minimumMargins;  // the plot's own, before room for state texts
    std::vector<QCPItemStraightLine *> limitLines;
    std::vector<QCPItemText *> annotations;
    QCPTextElement *title = nullptr;
    QCPTextElement *foot = nullptr;
    QSharedPointer<TDaysDateTimeTicker> dateTicker;
    int builtSeries = -1;
    int builtAxes = -1;
    int builtAnnotations = -1;
    // Builds the lines of many series side by side (a jump rebuilds all of them).
    QThreadPool pool;

    // Prepares the lines of the shown series in parallel before the layers are drawn; each
    // helper takes the next series not yet taken.
    void PrepareSeries()
    {
        std::vector<TQuorLinePlottable *> todo;
        long long points = 0;
        for (TQuorLinePlottable *p : series)
            if (p->realVisibility())
                if (const int n = p->PendingPoints()) {
                    todo.push_back(p);
                    points += n;
                }
        // Below this, handing the work out costs more than it saves: drawing prepares them.
        constexpr long long ParallelPoints = 20000;
        const int helpers = std::min(pool.maxThreadCount(), int(todo.size())) - 1;
        if (helpers <= 0 || points < ParallelPoints)
            return;
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < todo.size();) {
                TQuorLinePlottable::CacheKey key;
                double lo, hi;
                try {
                    todo[i]->Prepare(key, lo, hi);
                } catch (...) {
                    todo[i]->Invalidate();  // drawing tries again and reports
                }
            }
        };
        QSemaphore done;
        for (int k = 0; k < helpers; ++k)
            pool.start([&] {
                work();
                done.release();
            });
        work();
        done.acquire(helpers);
    }
};

TChartView::TChartView(QWidget *parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    d->plot = new TQuorPlot(this);
    d->plot->FitAxes = [this] { return FitAxes(); };
    d->minimumMargins = d->plot->axisRect()->minimumMargins();
    d->plot->setInteractions(QCP::Interactions());
    d->plot->setNoAntialiasingOnDrag(true);
    d->plot->setPlottingHints(QCP::phCacheLabels | QCP::phFastPolylines);
    d->plot->setAutoAddPlottableToLegend(false);
    d->dateTicker.reset(new TDaysDateTimeTicker);
    d->rubber = new QRubberBand(QRubberBand::Rectangle, d->plot);
    d->rubber->hide();
    setMinimumSize(50, 50);

    connect(d->plot, &QCustomPlot::mousePress, this, &TChartView::MousePressed);
    connect(d->plot, &QCustomPlot::mouseMove, this, &TChartView::MouseMoved);
    connect(d->plot, &QCustomPlot::mouseRelease, this, &TChartView::MouseReleased);
    connect(d->plot, &QCustomPlot::mouseDoubleClick, this, &TChartView::MouseDoubleClicked);
    connect(d->plot, &QCustomPlot::mouseWheel, this, &TChartView::WheelTurned);
    connect(d->plot, &QCustomPlot::beforeReplot, this, [this] {
        ++m_replotCount;
        Q_EMIT BeforeDraw();
    });
    connect(d->plot, &QCustomPlot::afterReplot, this, &TChartView::AfterDraw);
    // Axis ranges depend on the plot's pixel size (offsets, partial spans): the plot fits them
    // during its layout (FitAxes); what depends on the fitted ranges follows here.
    connect(d->plot, &QCustomPlot::afterLayout, this, [this] {
        if (!m_model)
            return;
        const QRect r = d->plot->axisRect()->rect();
        PlaceBandLabels();
        // Series drawn on a part of the height stay inside it.
        for (int i = 0; i < int(d->series.size()); ++i) {
            auto *p = d->series[std::size_t(i)];
            const TChartSeries &s = m_model->Series(i);
            p->m_useClip = s.Look.ClipToAxes;
            if (p->m_useClip) {
                double a0, a1;
                AxisPixelSpan(s.Look.VertAxis, a0, a1);
                // The chart library moves a clip rectangle one pixel up when it applies it.
                const int top = int(std::floor(a0)), bottom = int(std::ceil(a1));
                p->m_clip = QRect(r.left(), top + 1, r.width(), bottom - top + 1);
            }
        }
        d->PrepareSeries();
    });
}

TChartView::~TChartView() = default;

bool TChartView::FitAxes()
{
    if (!m_model)
        return false;
    QCPAxisRect *ar = d->plot->axisRect();
    const QRect r = ar->rect();
    bool changed = false;
    for (int i = 0; i < int(d->axes.size()) && i < int(m_model->Axes.size()); ++i) {
        QCPAxis *qa = d->axes[std::size_t(i)];
        if (!qa)
            continue;
        const AxisLook &a = m_model->Axis(i);
        double lo, hi;
        m_model->EffectiveRange(i, lo, hi);
        const double s = std::clamp(a.StartPosition, 0.0, 100.0) / 100.0;
        const double e = std::clamp(a.EndPosition, 0.0, 100.0) / 100.0;
        const double frac = std::max(e - s, 1e-6);
        const double lenPx = (a.Horizontal ? r.width() : r.height()) * frac;
        if (a.Automatic && !a.IsStateBand && hi > lo) {
            const double usable = lenPx - a.MinimumOffset - a.MaximumOffset;
            if (usable > 4) {
                const double perPx = (hi - lo) / usable;
                lo -= a.MinimumOffset * perPx;
                hi += a.MaximumOffset * perPx;
            }
        }
        if (!(hi > lo))
            hi = lo + 1;
        // Tick spacing follows the pixels the axis has now: labels never crowd each other.
        const QFontMetrics fm(qa->tickLabelFont());
        if (auto t = qSharedPointerDynamicCast<TSpanTicker>(qa->ticker())) {
            t->Lo = lo;
            t->Hi = hi;
            const double pitch = a.Horizontal ? fm.horizontalAdvance(QStringLiteral("-0000.000")) + 16.0
                                              : fm.height() * 3.0;
            t->Off = lenPx < fm.height() * 1.5;
            t->setTickCount(std::max(1, int(lenPx / pitch)));
        } else if (qa->ticker() == d->dateTicker) {
            // Width of the widest line of a label in the axis' format.
            QString sample = dt::toQDateTime(dt::encodeDateTime(2026, 12, 28, 23, 58, 58)).toString(d->dateTicker->Format);
            int w = 0;
            for (const QString &line : sample.split(d->dateTicker->MultiLine ? QLatin1Char(' ') : QLatin1Char('\n')))
                w = std::max(w, fm.horizontalAdvance(line));
            d->dateTicker->setTickCount(std::max(1, int(lenPx / (w + 24.0))));
        }
        QCPRange want;
        if (a.Horizontal) {
            want = QCPRange(lo, hi);
        } else {
            // Stretch the range so that lo..hi covers exactly start..end of the height. The
            // chart library maps a vertical range onto the pixels bottom() - height ..
            // bottom(), one above top .. top + height: the range moves by that pixel.
            const double h = std::max(1, r.height());
            const double span = (hi - lo) / frac;
            const double upper = hi + (s + 1.0 / h) * span;
            want = QCPRange(upper - span, upper);
        }
        const QCPRange had = qa->range();
        if (had.lower != want.lower || had.upper != want.upper) {
            qa->setRange(want);
            changed = true;
        }
    }
    return changed;
}

// State texts beside their bands: one line per state where the band has room for both,
// else both states in one line at the band's middle; a text that would touch one placed above
// it is left out, so texts never pile up.
void TChartView::PlaceBandLabels()
{
    d->bandLabelRects.clear();
    const QRect plotRect = d->plot->axisRect()->rect();
    struct Cand {
        QCPItemText *t;
        double y;
        QString text;
    };
    std::vector<Cand> cands;
    for (std::size_t j = 0; j < d->bandLabels.size(); ++j) {
        QCPItemText *t = d->bandLabels[j];
        const auto [ai, k] = d->bandLabelOf[j];
        t->setVisible(false);
        if (!t->property("wanted").toBool() || ai >= int(m_model->Axes.size()))
            continue;
        const AxisLook &a = m_model->Axis(ai);
        const QFontMetrics fm(t->font());
        QCPAxis *qa = d->axes[std::size_t(ai)];
        const bool pair = a.Items.size() == 2;
        const double y0 = pair ? qa->coordToPixel(a.Items[0].Value) : 0;
        const double y1 = pair ? qa->coordToPixel(a.Items[1].Value) : 0;
        if (pair && std::abs(y0 - y1) < fm.height()) {
            if (k != 1)
                continue;  // item 1 carries both
            cands.push_back({t, (y0 + y1) / 2, t->property("both").toString()});
        } else {
            cands.push_back({t, qa->coordToPixel(a.Items[std::size_t(k)].Value),
                             k == 1 && pair ? t->property("one").toString() : a.Items[std::size_t(k)].Text});
        }
    }
    std::sort(cands.begin(), cands.end(), [](const Cand &a, const Cand &b) { return a.y < b.y; });
    for (const Cand &c : cands) {
        const QFontMetrics fm(c.t->font());
        const int w = fm.horizontalAdvance(c.text) + 6, h = fm.height();
        const QRect rect(plotRect.left() - w, int(std::lround(c.y - h / 2.0)), w, h);
        if (c.y < plotRect.top() - 1 || c.y > plotRect.bottom() + 1)
            continue;
        if (!d->bandLabelRects.empty() && d->bandLabelRects.back().bottom() >= rect.top())
            continue;
        c.t->setText(c.text);
        c.t->position->setPixelPosition(QPointF(plotRect.left(), c.y));
        c.t->setVisible(true);
        d->bandLabelRects.push_back(rect);
    }
}

int TChartView::SeriesAt(const QPoint &pos, int *point, int tolerancePx) const
{
    if (!m_model || !PlotRect().contains(pos))
        return -1;
    const QPointF p(pos);
    for (int si = std::min(m_model->SeriesCount(), int(d->series.size())) - 1; si >= 0; --si) {
        const TChartSeries &s = m_model->Series(si);
        if (!s.Look.Active || s.Data.IsEmpty())
            continue;
        double a0, a1;
        AxisPixelSpan(s.Look.VertAxis, a0, a1);
        if (s.Look.ClipToAxes && (pos.y() < a0 - tolerancePx || pos.y() > a1 + tolerancePx))
            continue;
        const TSeriesData &data = s.Data;
        const auto px = [&](int i) {
            return QPointF(ValueToPixel(s.Look.HorizAxis, data[i].X), ValueToPixel(s.Look.VertAxis, data[i].Y));
        };
        const double x = PixelToValue(s.Look.HorizAxis, pos.x());
        const int at = data.FirstIndexAtOrAfter(x);
        double best = 1e300;
        for (int i = std::max(0, at - 1); i <= std::min(data.Count() - 1, at + 1); ++i) {
            const QPointF b = px(i);
            best = std::min(best, std::hypot(p.x() - b.x(), p.y() - b.y()));
            if (i > 0 && data[i].Kind == TPointKind::Line) {
                const QPointF a = px(i - 1);
                if (s.Look.Stairs) {
                    const QPointF corner = s.Look.InvertedStairs ? QPointF(a.x(), b.y()) : QPointF(b.x(), a.y());
                    best = std::min({best, segmentDistance(p, a, corner), segmentDistance(p, corner, b)});
                } else {
                    best = std::min(best, segmentDistance(p, a, b));
                }
            } else if (data[i].Kind == TPointKind::Start && s.Look.StubLength > 0
                       && (i + 1 >= data.Count() || data[i + 1].Kind != TPointKind::Line)) {
                const QPointF e(ValueToPixel(s.Look.HorizAxis, data[i].X + s.Look.StubLength), b.y());
                best = std::min(best, segmentDistance(p, b, e));
            }
        }
        if (best <= tolerancePx) {
            if (point)
                *point = data.NearestIndex(x);
            return si;
        }
    }
    return -1;
}

QVector<double> TChartView::TickValues(int axis) const
{
    if (axis < 0 || axis >= int(d->axes.size()) || !d->axes[std::size_t(axis)]->visible())
        return {};
    return d->axes[std::size_t(axis)]->tickVector();
}

QStringList TChartView::TickLabels(int axis) const
{
    if (axis < 0 || axis >= int(d->axes.size()) || !d->axes[std::size_t(axis)]->visible()
        || !d->axes[std::size_t(axis)]->tickLabels())
        return {};
    const QVector<QString> l = d->axes[std::size_t(axis)]->tickVectorLabels();
    return QStringList(l.begin(), l.end());
}

std::vector<QRect> TChartView::BandLabelRects() const { return d->bandLabelRects; }

QRect TChartView::LegendRect() const
{
    QCPLegend *lg = d->plot->legend;
    return lg->visible() && lg->itemCount() > 0 ? lg->outerRect() : QRect();
}

void TChartView::SetModel(TChartModel *model)
{
    m_model = model;
    d->builtSeries = -1;
    Refresh();
}

void TChartView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    d->plot->setGeometry(rect());
}

void TChartView::RequestRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // A Refresh() since the request has drawn it already.
        if (m_refreshQueued)
            Refresh();
    });
}

void TChartView::Replot()
{
    UpdateLegendTexts();
    d->plot->replot(QCustomPlot::rpQueuedRefresh);
}

void TChartView::UpdateLegendTexts()
{
    if (!m_model)
        return;
    if (m_model->Legend.Visible)
        for (int i = 0; i < int(d->series.size()); ++i)
            if (m_model->Series(i).Look.ShowInLegend)
                d->series[std::size_t(i)]->setName(LegendText ? LegendText(i) : m_model->Series(i).Look.Title);
    PlaceLegend();
}

// The legend inside the plot, or (when it resizes the chart) in a row above or below the plot
// or a column beside it; its rows wrap into columns so that many series still fit, and texts
// are shortened only when even that does not leave the plot most of the chart.
void TChartView::PlaceLegend()
{
    QCustomPlot *plot = d->plot;
    QCPLegend *lg = plot->legend;
    QCPAxisRect *ar = plot->axisRect();
    const LegendLook &L = m_model->Legend;
    const int alignment = std::clamp(L.Alignment, 0, 3);
    const bool vertical = alignment >= 2;  // top or bottom: a row of its own
    const int place = (L.Visible && L.ResizeChart && !L.CustomPosition) ? (vertical ? 1 : 2) : 0;
    QCPLayoutGrid *layout = plot->plotLayout();
    if (place != d->legendPlace || (place != 0 && alignment != d->legendAlignment)) {
        if (d->legendPlace == 0) {
            ar->insetLayout()->take(lg);
        } else {
            layout->take(lg);
            layout->simplify();
        }
        lg->setParent(plot);
        if (place == 0) {
            ar->insetLayout()->addElement(lg, Qt::AlignRight | Qt::AlignTop);
        } else {
            int row = 0, col = 0;
            for (int r = 0; r < layout->rowCount(); ++r)
                for (int c = 0; c < layout->columnCount(); ++c)
                    if (layout->element(r, c) == ar)
                        row = r, col = c;
            if (place == 1) {
                const int at = alignment == 2 ? row : row + 1;
                layout->insertRow(at);
                layout->addElement(at, col, lg);
                layout->setRowStretchFactor(at, 0.001);
            } else {
                const int at = alignment == 0 ? col : col + 1;
                layout->insertColumn(at);
                layout->addElement(row, at, lg);
                layout->setColumnStretchFactor(at, 0.001);
            }
        }
        d->legendPlace = place;
    }
    d->legendAlignment = alignment;
    if (place == 0) {
        Qt::Alignment al = Qt::AlignRight | Qt::AlignTop;
        switch (alignment) {
        case 0: al = Qt::AlignLeft | Qt::AlignTop; break;
        case 2: al = Qt::AlignHCenter | Qt::AlignTop; break;
        case 3: al = Qt::AlignHCenter | Qt::AlignBottom; break;
        default: break;
        }
        ar->insetLayout()->setInsetAlignment(0, al);
    }
    if (!L.Visible)
        return;

    // Items of the legend with their full texts.
    std::vector<QCPPlottableLegendItem *> items;
    for (auto *p : d->series)
        if (auto *it = lg->itemWithPlottable(p))
            items.push_back(static_cast<QCPPlottableLegendItem *>(it));
    const int n = int(items.size());
    if (n == 0)
        return;
    // Close rows and narrow item margins: many series fit without shortening their texts.
    lg->setRowSpacing(0);
    lg->setColumnSpacing(6);
    for (auto *it : items)
        it->setMargins(QMargins(4, 1, 4, 1));
    const QFontMetrics fm(lg->font());
    const int extra = lg->iconSize().width() + lg->iconTextPadding() + 4 + 4 + lg->columnSpacing();
    const int rowH = std::max(fm.height(), lg->iconSize().height()) + 2 + lg->rowSpacing();
    int widest = 0;
    for (auto *it : items)
        widest = std::max(widest, fm.horizontalAdvance(it->plottable()->name()));
    const int W = std::max(100, plot->width() - 20), H = std::max(60, plot->height() - 20);
    int wrap = 0;
    int textW = widest;
    QCPLayoutGrid::FillOrder order = QCPLayoutGrid::foRowsFirst;
    if (place == 1) {
        // Side by side across the width, in at most two fifths of the height.
        order = QCPLayoutGrid::foColumnsFirst;
        int cols = std::clamp(W / std::max(1, widest + extra), 1, n);
        const int maxRows = std::max(1, H * 2 / 5 / rowH);
        if ((n + cols - 1) / cols > maxRows) {
            cols = std::min(n, (n + maxRows - 1) / maxRows);
            textW = std::max(fm.horizontalAdvance(QStringLiteral("Wwwww")), W / cols - extra);
        }
        wrap = cols;
    } else {
        // Top to bottom, in as many columns as the rows need; a column beside the plot takes
        // at most a third of the width.
        const int rows = std::clamp(H / rowH, 1, n);
        wrap = rows;
        const int cols = (n + rows - 1) / rows;
        if (place == 2 && cols * (widest + extra) > W / 3)
            textW = std::max(fm.horizontalAdvance(QStringLiteral("Wwwww")), W / 3 / cols - extra);
    }
    if (textW < widest)
        for (auto *it : items) {
            auto *p = it->plottable();
            const QString full = p->name();
            const QString shown = fm.elidedText(full, Qt::ElideRight, textW);
            if (shown != full)
                p->setName(shown);
        }
    if (lg->wrap() != wrap || lg->fillOrder() != order) {
        lg->setWrap(wrap);
        lg->setFillOrder(order, true);
    }
}

void TChartView::Refresh()
{
    m_refreshQueued = false;  // this drawing serves a pending request too
    QCustomPlot *plot = d->plot;
    if (!m_model) {
        plot->clearPlottables();
        plot->replot();
        return;
    }
    TChartModel &m = *m_model;
    QCPAxisRect *ar = plot->axisRect();
    const bool rebuild = d->builtSeries != m.SeriesCount() || d->builtAxes != int(m.Axes.size())
        || d->builtAnnotations != int(m.Annotations.size());
    if (rebuild) {
        plot->clearPlottables();
        plot->clearItems();
        d->series.clear();
        d->bandLabels.clear();
        d->bandLabelOf.clear();
        d->limitLines.clear();
        d->annotations.clear();
        // Custom axes of an earlier build.
        for (QCPAxis *qa : ar->axes())
            if (qa != ar->axis(QCPAxis::atLeft) && qa != ar->axis(QCPAxis::atRight)
                && qa != ar->axis(QCPAxis::atBottom) && qa != ar->axis(QCPAxis::atTop))
                ar->removeAxis(qa);
        d->axes.assign(m.Axes.size(), nullptr);
        d->axes[axLeft] = ar->axis(QCPAxis::atLeft);
        d->axes[axRight] = ar->axis(QCPAxis::atRight);
        d->axes[axBottom] = ar->axis(QCPAxis::atBottom);
        d->axes[axTop] = ar->axis(QCPAxis::atTop);
        for (int i = axFirstCustom; i < int(m.Axes.size()); ++i) {
            QCPAxis *qa = ar->addAxis(m.Axis(i).Horizontal ? QCPAxis::atBottom : QCPAxis::atLeft);
            qa->setVisible(false);
            qa->grid()->setVisible(false);
            d->axes[std::size_t(i)] = qa;
        }
        for (int i = 0; i < int(d->axes.size()); ++i) {
            if (i == axBottom || i == axTop)
                d->axes[std::size_t(i)]->setTicker(d->dateTicker);
            else
                d->axes[std::size_t(i)]->setTicker(QSharedPointer<QCPAxisTicker>(new TSpanTicker));
        }
        // State texts of the bands, in the margin left of the plot beside their band, so that
        // they never cover a line.
        for (int i = axFirstCustom; i < int(m.Axes.size()); ++i)
            for (int k = 0; k < int(m.Axis(i).Items.size()); ++k) {
                auto *t = new QCPItemText(plot);
                t->setClipToAxisRect(false);
                t->position->setAxes(d->axes[axBottom], d->axes[std::size_t(i)]);
                t->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
                t->position->setTypeY(QCPItemPosition::ptPlotCoords);
                t->position->setAxisRect(ar);
                t->setPositionAlignment(Qt::AlignRight | Qt::AlignVCenter);
                t->setPadding(QMargins(2, 0, 4, 0));
                d->bandLabels.push_back(t);
                d->bandLabelOf.emplace_back(i, k);
            }
        for (int i = 0; i < m.SeriesCount(); ++i) {
            const SeriesLook &l = m.Series(i).Look;
            QCPAxis *key = d->axes.at(std::size_t(std::clamp(l.HorizAxis, 0, int(d->axes.size()) - 1)));
            QCPAxis *val = d->axes.at(std::size_t(std::clamp(l.VertAxis, 0, int(d->axes.size()) - 1)));
            d->series.push_back(new TQuorLinePlottable(key, val, &m.Series(i)));
        }
        for (std::size_t i = 0; i < m.LimitLines.size(); ++i) {
            auto *line = new QCPItemStraightLine(plot);
            d->limitLines.push_back(line);
        }
        for (std::size_t i = 0; i < m.Annotations.size(); ++i)
            d->annotations.push_back(new QCPItemText(plot));
        d->builtSeries = m.SeriesCount();
        d->builtAxes = int(m.Axes.size());
        d->builtAnnotations = int(m.Annotations.size());
    }

    // Panel and plot background.
    plot->setBackground(QBrush(toQColor(m.Panel.Color)));
    ar->setBackground(QBrush(toQColor(m.Panel.BackWallColor)));

    // Titles: one text element above the plot, one below.
    auto setTitle = [&](QCPTextElement *&el, const TitleLook &a, const TitleLook &b, bool top) {
        QStringList lines;
        if (a.Visible)
            lines += a.Text;
        if (b.Visible)
            lines += b.Text;
        const bool want = !lines.join(QString()).trimmed().isEmpty();
        if (want && !el) {
            el = new QCPTextElement(plot);
            if (top) {
                plot->plotLayout()->insertRow(0);
                plot->plotLayout()->addElement(0, 0, el);
            } else {
                const int row = plot->plotLayout()->rowCount();
                plot->plotLayout()->insertRow(row);
                plot->plotLayout()->addElement(row, 0, el);
            }
        } else if (!want && el) {
            plot->plotLayout()->remove(el);
            plot->plotLayout()->simplify();
            el = nullptr;
        }
        if (el) {
            el->setText(lines.join(QLatin1Char('\n')));
            el->setFont(toQFont(a.Font));
            el->setTextColor(toQColor(a.Font.Color));
            el->setTextFlags(a.Alignment == 0 ? Qt::AlignLeft : a.Alignment == 1 ? Qt::AlignRight : Qt::AlignHCenter);
        }
    };
    setTitle(d->title, m.Title, m.SubTitle, true);
    setTitle(d->foot, m.SubFoot, m.Foot, false);

    // Axes.
    for (int i = 0; i < int(m.Axes.size()); ++i) {
        const AxisLook &a = m.Axis(i);
        QCPAxis *qa = d->axes[std::size_t(i)];
        if (i >= axFirstCustom) {
            qa->setVisible(false);
            continue;
        }
        qa->setVisible(a.Visible && (i != axRight || m.AxisInUse(axRight)) && (i != axTop || m.AxisInUse(axTop)));
        qa->setRangeReversed(a.Inverted);
        qa->setLabel(a.TitleText);
        qa->setLabelFont(toQFont(a.TitleFont));
        qa->setTickLabels(a.LabelsVisible);
        qa->setTickLabelFont(toQFont(a.LabelsFont));
        qa->setTickLabelColor(toQColor(a.LabelsFont.Color));
        qa->setTickLabelRotation(a.LabelsAngle);
        const bool partial = a.StartPosition > 0 || a.EndPosition < 100;
        qa->setBasePen(partial ? QPen(Qt::NoPen) : toQPen(a.AxisPen));
        qa->setTickPen(toQPen(a.Ticks));
        qa->setSubTickPen(toQPen(a.MinorTicks));
        qa->setTickLength(a.TickInnerLength, a.TickLength);
        qa->setSubTickLength(0, std::max(0, a.TickLength / 2));
        qa->grid()->setPen(toQPen(a.Grid));
        qa->grid()->setVisible(a.Grid.Visible);
        qa->grid()->setSubGridVisible(a.MinorGrid.Visible);
        qa->grid()->setSubGridPen(toQPen(a.MinorGrid));
        if (i == axBottom || i == axTop) {
            d->dateTicker->Format = m.Axis(axBottom).LabelsFormat;
            d->dateTicker->MultiLine = m.Axis(axBottom).LabelsMultiLine;
        }
    }

    for (std::size_t j = 0; j < d->bandLabels.size(); ++j) {
        const auto [ai, k] = d->bandLabelOf[j];
        const AxisLook &a = m.Axis(ai);
        auto *t = d->bandLabels[j];
        if (ai >= int(m.Axes.size()) || k >= int(a.Items.size())) {
            t->setVisible(false);
            continue;
        }
        const AxisItemLook &item = a.Items[std::size_t(k)];
        bool used = false;
        for (int s = 0; s < m.SeriesCount() && !used; ++s)
            used = m.Series(s).Look.Active && m.Series(s).Look.VertAxis == ai;
        t->setVisible(used && a.Visible && item.Visible);
        t->setProperty("wanted", t->visible());
        t->setText(item.Text);
        t->setFont(toQFont(item.Font));
        t->setColor(toQColor(item.Font.Color));
        t->position->setCoords(0, item.Value);
    }
    // The margin left of the plot holds the widest state text; a band too thin for two lines
    // shows both states in one ("[7] On/Off", see PlaceBandLabels), which is the widest.
    int bandMargin = 0;
    for (std::size_t j = 0; j < d->bandLabels.size(); ++j) {
        auto *t = d->bandLabels[j];
        const auto [ai, k] = d->bandLabelOf[j];
        if (!t->visible() || k != 1)
            continue;
        const AxisLook &a = m.Axis(ai);
        static const QRegularExpression index(QStringLiteral("^\\[\\d*\\]\\s*"));
        QString other = a.Items[0].Text;
        other.remove(index);
        t->setProperty("both", a.Items[1].Text + QLatin1Char('/') + other);
        t->setProperty("one", a.Items[1].Text);
        const QFontMetrics fm(t->font());
        bandMargin = std::max(bandMargin, fm.horizontalAdvance(t->property("both").toString()) + 10);
    }
    QMargins margins = d->minimumMargins;
    margins.setLeft(std::max(margins.left(), bandMargin));
    ar->setMinimumMargins(margins);

    for (int i = 0; i < m.SeriesCount(); ++i) {
        const SeriesLook &l = m.Series(i).Look;
        auto *p = d->series[std::size_t(i)];
        p->setVisible(l.Active);
        p->setPen(toQPen(l.LinePen, l.Color));
        const bool inLegend = l.Active && l.ShowInLegend && m.Legend.Visible;
        if (inLegend)
            p->addToLegend();  // refused quietly when already there
        else
            p->removeFromLegend();
    }

    for (std::size_t i = 0; i < d->limitLines.size(); ++i) {
        const ColorLineLook &c = m.LimitLines[i];
        auto *line = d->limitLines[i];
        line->setVisible(c.Active);
        line->setPen(toQPen(c.Pen));
        QCPAxis *va = d->axes.at(std::size_t(std::clamp(c.Axis, 0, int(d->axes.size()) - 1)));
        line->point1->setAxes(d->axes[axBottom], va);
        line->point2->setAxes(d->axes[axBottom], va);
        line->point1->setCoords(0, c.Value);
        line->point2->setCoords(1, c.Value);
    }

    for (std::size_t i = 0; i < d->annotations.size(); ++i) {
        const AnnotationLook &a = m.Annotations[i];
        auto *t = d->annotations[i];
        t->setVisible(a.Active);
        t->setText(a.Text.join(QLatin1Char('\n')));
        t->setFont(toQFont(a.Font));
        t->setColor(toQColor(a.Font.Color));
        t->setBrush(a.Transparent ? QBrush(Qt::NoBrush) : QBrush(toQColor(a.Color)));
        t->setPen(toQPen(a.Frame));
        t->setPadding(QMargins(3, 2, 3, 2));
        if (a.CustomPosition) {
            t->position->setType(QCPItemPosition::ptAbsolute);
            t->position->setCoords(a.Left, a.Top);
            t->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        } else {
            t->position->setAxes(d->axes[axBottom], d->axes[axLeft]);
            t->position->setType(QCPItemPosition::ptPlotCoords);
            t->position->setCoords(a.XVal, a.YVal);
            t->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        }
    }

    // Legend.
    QCPLegend *lg = plot->legend;
    lg->setVisible(m.Legend.Visible);
    lg->setFont(toQFont(m.Legend.Font));
    lg->setBrush(m.Legend.Transparent ? QBrush(Qt::NoBrush) : QBrush(toQColor(m.Legend.Color)));
    lg->setBorderPen(toQPen(m.Legend.Frame));
    lg->setIconSize(std::max(8, m.Legend.SymbolWidth), 10);

    UpdateLegendTexts();
    plot->replot(QCustomPlot::rpImmediateRefresh);
}

QRect TChartView::PlotRect() const { return d->plot->axisRect()->rect(); }

void TChartView::AxisPixelSpan(int axis, double &first, double &last) const
{
    const QRect r = PlotRect();
    if (!m_model || axis < 0 || axis >= int(m_model->Axes.size())) {
        first = r.top();
        last = r.bottom();
        return;
    }
    const AxisLook &a = m_model->Axis(axis);
    const double s = std::clamp(a.StartPosition, 0.0, 100.0) / 100.0;
    const double e = std::clamp(a.EndPosition, 0.0, 100.0) / 100.0;
    if (a.Horizontal) {
        first = r.left() + r.width() * s;
        last = r.left() + r.width() * e;
    } else {
        first = r.top() + r.height() * s;
        last = r.top() + r.height() * e;
    }
}

double TChartView::PixelToValue(int axis, double pixel) const
{
    if (axis < 0 || axis >= int(d->axes.size()))
        return 0;
    return d->axes[std::size_t(axis)]->pixelToCoord(pixel);
}

double TChartView::ValueToPixel(int axis, double value) const
{
    if (axis < 0 || axis >= int(d->axes.size()))
        return 0;
    return d->axes[std::size_t(axis)]->coordToPixel(value);
}

QImage TChartView::ToImage(QSize size)
{
    if (size.isEmpty())
        size = this->size();
    return d->plot->toPixmap(size.width(), size.height()).toImage();
}

bool TChartView::SavePng(const QString &fileName, int width, int height)
{
    return d->plot->savePng(fileName, width, height);
}

void TChartView::Render(QPainter *painter, const QRect &target)
{
    const QImage img = ToImage(target.size());
    painter->drawImage(target, img);
}

void TChartView::ShowZoomRect(const QRect &rect)
{
    if (rect.isEmpty()) {
        d->rubber->hide();
        return;
    }
    d->rubber->setGeometry(rect.normalized());
    d->rubber->show();
}

int TChartView::NearestPoint(int series, const QPoint &pos, double *distance) const
{
    if (!m_model || series < 0 || series >= m_model->SeriesCount() || series >= int(d->series.size()))
        return -1;
    const TChartSeries &s = m_model->Series(series);
    const double x = PixelToValue(s.Look.HorizAxis, pos.x());
    const int i = s.Data.NearestIndex(x);
    if (i >= 0 && distance) {
        const double px = ValueToPixel(s.Look.HorizAxis, s.Data[i].X);
        const double py = ValueToPixel(s.Look.VertAxis, s.Data[i].Y);
        *distance = std::hypot(px - pos.x(), py - pos.y());
    }
    return i;
}
