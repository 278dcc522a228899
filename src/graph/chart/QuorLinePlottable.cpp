#include "graph/chart/QuorLinePlottable.h"

#include "graph/chart/ChartLineRaster.h"
#include "graph/chart/ChartLineScan.h"
#include "graph/chart/ChartSeriesPicture.h"

#include <algorithm>
#include <cmath>
#include <iterator>

TQuorLinePlottable::TQuorLinePlottable(QCPAxis *key, QCPAxis *value, const TChartSeries *series)
    : QCPAbstractPlottable(key, value), m_series(series)
{
    setSelectable(QCP::stNone);
    setAntialiased(false);
}

QCPRange TQuorLinePlottable::getKeyRange(bool &found, QCP::SignDomain) const
{
    double a, b;
    found = m_series->Data.XRange(a, b);
    return found ? QCPRange(a, b) : QCPRange();
}

QCPRange TQuorLinePlottable::getValueRange(bool &found, QCP::SignDomain, const QCPRange &) const
{
    double a, b;
    found = m_series->Data.YRange(a, b);
    return found ? QCPRange(a, b) : QCPRange();
}

QRect TQuorLinePlottable::clipRect() const
{
    QRect r = QCPAbstractPlottable::clipRect();
    return m_useClip ? r.intersected(m_clip) : r;
}

void TQuorLinePlottable::drawLegendIcon(QCPPainter *painter, const QRectF &rect) const
{
    painter->setPen(pen());
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

bool TQuorLinePlottable::Current(CacheKey &key, double &lo, double &hi) const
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

int TQuorLinePlottable::PendingPoints() const
{
    CacheKey key;
    double lo, hi;
    if (!Current(key, lo, hi) || (key.SameScale(m_key) && MovableTo(key) && lo >= m_builtLo && hi <= m_builtHi))
        return 0;
    if (key.k1 > 0 && Rastered())
        return 0; // read as the picture is drawn
    const TSeriesData &data = m_series->Data;
    return data.FirstIndexAtOrAfter(hi) - data.FirstIndexAtOrAfter(lo) + 2;
}

bool TQuorLinePlottable::Prepare(CacheKey &key, double &lo, double &hi)
{
    if (!Current(key, lo, hi))
        return false;
    if (!key.SameScale(m_key) || !MovableTo(key))
        build(key, lo, hi);
    else if (lo < m_builtLo || hi > m_builtHi)
        extend(key, lo, hi);
    return true;
}

bool TQuorLinePlottable::MovableTo(const CacheKey &key) const
{
    const double dx = key.k0 - m_key.k0;
    return !m_thin || std::abs(dx - std::round(dx)) <= 1e-6;
}

double TQuorLinePlottable::ColumnsOf(const CacheKey &key, double lo, double hi)
{
    return std::max(1.0, std::abs(key.k1 * (hi - lo)));
}

void TQuorLinePlottable::build(const CacheKey &key, double lo, double hi)
{
    m_buffers.Recycle(m_polys);
    m_stubs.clear();
    // Thinning pays only where several points share a pixel column; sparser lines are drawn
    // point by point.
    const auto [i0, i1] = m_series->Data.IndexesAround(lo, hi);
    m_thin = key.thin && i1 - i0 > 4 * ColumnsOf(key, lo, hi);
    buildRange(key, lo, hi, m_polys, m_stubs);
    m_key = key;
    m_builtLo = lo;
    m_builtHi = hi;
}

// Only the part that came into view is built (a little ahead in the scroll's direction, so
// that the next steps find it ready), in the coordinates of the lines built before. A jump, or
// lines grown far wider than the view, build just the view afresh.
void TQuorLinePlottable::extend(const CacheKey &key, double lo, double hi)
{
    const double ahead = BuildMargin * (hi - lo);
    CacheKey at = key;
    at.k0 = m_key.k0;
    const bool overlaps = lo <= m_builtHi && hi >= m_builtLo;
    const bool tooWide = (m_builtHi - m_builtLo) > 4 * (hi - lo);
    if (!overlaps || tooWide) {
        build(key, lo, hi);
        return;
    }
    if (hi > m_builtHi) {
        const double to = hi + ahead;
        buildRange(at, m_builtHi, to, m_polys, m_stubs);
        m_builtHi = to;
    }
    if (lo < m_builtLo) {
        const double from = lo - ahead;
        std::vector<TLinePoly> polys;
        std::vector<QLineF> stubs;
        buildRange(at, from, m_builtLo, polys, stubs);
        m_polys.insert(m_polys.begin(), std::make_move_iterator(polys.begin()), std::make_move_iterator(polys.end()));
        m_stubs.insert(m_stubs.end(), stubs.begin(), stubs.end());
        m_builtLo = from;
    }
}

void TQuorLinePlottable::buildRange(const CacheKey &key, double lo, double hi, std::vector<TLinePoly> &outPolys,
                                    std::vector<QLineF> &outStubs)
{
    const TSeriesData &data = m_series->Data;
    BuildLineRange(data, key, m_thin, lo, hi, m_buffers, outPolys, outStubs, m_thin ? SummaryOf(data) : nullptr);
}

void TQuorLinePlottable::draw(QCPPainter *painter)
{
    if (m_picture && m_picture->Draw(this, painter))
        return;
    DrawLines(painter);
}

void TQuorLinePlottable::DrawLines(QCPPainter *painter)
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
    for (const TLinePoly &poly : m_polys) {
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

bool TQuorLinePlottable::RasterColor(QRgb &AColor) const
{
    const QPen p = pen();
    const bool thin = p.widthF() == 0 || (p.isCosmetic() && p.widthF() <= 1);
    if (p.style() != Qt::SolidLine || p.brush().style() != Qt::SolidPattern || !thin || p.color().alpha() != 255)
        return false;
    // The chart's own choice overrides the series' one, as when the painter is set up.
    const QCustomPlot *plot = parentPlot();
    bool smooth = antialiased();
    if (plot && plot->notAntialiasedElements().testFlag(QCP::aePlottables))
        smooth = false;
    else if (plot && plot->antialiasedElements().testFlag(QCP::aePlottables))
        smooth = true;
    if (smooth)
        return false;
    AColor = p.color().rgba();
    return true;
}

// The picture takes the raster's pixels as they are only at the pixel ratio 1; at another
// ratio the lines are drawn by a painter, and prepared side by side beforehand.
bool TQuorLinePlottable::Rastered() const
{
    QRgb color;
    const QCustomPlot *plot = parentPlot();
    return m_picture && plot && plot->bufferDevicePixelRatio() == 1.0 && RasterColor(color);
}

bool TQuorLinePlottable::RasterLines(TLineRaster &ARaster, TColumnBorders *ABorders)
{
    CacheKey key;
    double lo = 0, hi = 0;
    if (!Current(key, lo, hi))
        return true; // nothing to draw
    if (key.k1 <= 0)
        return false;
    const TSeriesData &data = m_series->Data;
    const auto [i0, i1] = data.IndexesAround(lo, hi);
    // The column walk (a column's extremes from the summary or the value steps) pays from a few
    // points a column on; sparser lines are walked point by point.
    const double columns = ColumnsOf(key, lo, hi);
    const bool thin = key.thin && i1 - i0 > RasterThinPerColumn * columns;
    // Where points share columns the summary also tells the walk that every point is a number;
    // sparse lines cost little either way, and are not worth a summary of a growing series.
    const TSeriesSummary *summary = i1 - i0 > columns || data.Source() ? SummaryOf(data) : nullptr;
    // A painter's pixels have their centres on whole coordinates, the raster's cells lie between
    // them: half a pixel moves the lines onto the painter's pixels (and its axes and grid).
    key.k0 += 0.5;
    key.v0 += 0.5;
    RasterLineRange(data, key, thin, lo, hi, ARaster, summary ? summary : &m_summary, ABorders);
    return true;
}

const TSeriesSummary *TQuorLinePlottable::SummaryOf(const TSeriesData &AData)
{
    // Points read from the loaded samples come with the summary made when they were read.
    if (const TSampleSource *source = AData.Source())
        return &source->Summary();
    if (!m_summary.IsFor(AData))
        m_summary.Build(AData);
    return &m_summary;
}
