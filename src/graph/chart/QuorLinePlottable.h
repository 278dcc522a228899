#pragma once
// One series of the chart view drawn straight from the model's points. On the screen a thin
// solid line goes into the chart's picture by a raster, read from the points as it is drawn
// (ChartLineScan.h); other pens, printing and vector output get polylines for a painter (see
// ChartLineBuilder.h), which are kept for the scale they were built for, so that a replot or a
// scroll draws them again without going through the points. A summary of the points, built
// once for them, lets either read a few blocks for a pixel column of many points instead of
// every point.
#include "graph/chart/ChartLineBuilder.h"
#include "graph/chart/ChartModel.h"
#include "graph/chart/ChartSeriesSummary.h"

#include <QRect>
#include <QRgb>
#include <qcustomplot.h>
#include <vector>

class TColumnBorders;
class TLineRaster;
class TSeriesPicture;

class TQuorLinePlottable : public QCPAbstractPlottable {
public:
    using CacheKey = TLineCacheKey;

    TQuorLinePlottable(QCPAxis *key, QCPAxis *value, const TChartSeries *series);

    const TChartSeries *m_series;
    QRect m_clip; // empty: the axis rect
    bool m_useClip = false;

    double selectTest(const QPointF &, bool, QVariant * = nullptr) const override { return -1; }
    QCPRange getKeyRange(bool &found, QCP::SignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &found, QCP::SignDomain = QCP::sdBoth, const QCPRange & = QCPRange()) const override;

    // What the lines are to be built from now, and the shown key range; false when there is
    // nothing to draw.
    bool Current(CacheKey &key, double &lo, double &hi) const;
    // Points a preparation for the present view would go through (0: the lines are ready).
    int PendingPoints() const;
    // Brings the built lines in line with the axes' present scale and range. Touches nothing
    // but this series' own lines, so the series of a chart may do it side by side while the
    // chart waits; the drawing then finds them ready.
    bool Prepare(CacheKey &key, double &lo, double &hi);
    // Forgets the built lines (a preparation that failed half-way).
    void Invalidate() { m_key = CacheKey(); }

    // The picture of the chart's lines this series is drawn through (null: drawn directly).
    void SetPicture(TSeriesPicture *APicture) { m_picture = APicture; }
    // The clip the chart sets for the series' drawing.
    QRect DrawClip() const { return clipRect().translated(0, -1); }
    // Draws the lines with the painter as it is set up for the series.
    void DrawLines(QCPPainter *painter);
    // Whether a TLineRaster draws the lines as the painter would: a solid opaque pen one pixel
    // wide, no antialiasing. AColor gets the pen's colour.
    bool RasterColor(QRgb &AColor) const;
    // Draws the lines of the present view straight into the raster (its pen set for the series),
    // read from the points as they are drawn; false when the raster cannot (a reversed time
    // axis), and nothing was drawn. ABorders: what the lines of one drawing share.
    bool RasterLines(TLineRaster &ARaster, TColumnBorders *ABorders = nullptr);

protected:
    QRect clipRect() const override;
    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override;
    void draw(QCPPainter *painter) override;

private:
    // Share of the shown span built ahead of a scroll, so that its next steps find it ready.
    static constexpr double BuildMargin = 0.1;
    // Points a pixel column from which a raster's walk reads crowded columns from the summary.
    static constexpr double RasterThinPerColumn = 4;

    // Whether lines built for m_key may be drawn moved to the offset of key: thinned lines only
    // by whole pixels, since their points were gathered by pixel columns.
    bool MovableTo(const CacheKey &key) const;
    // Pixel columns a view of lo..hi spans (at least one).
    static double ColumnsOf(const CacheKey &key, double lo, double hi);
    // Whether the series' lines go into the chart's picture by a raster (nothing to prepare).
    bool Rastered() const;
    // Builds the lines of the view's range afresh.
    void build(const CacheKey &key, double lo, double hi);
    // Builds what a scroll brought into view beside the lines built before.
    void extend(const CacheKey &key, double lo, double hi);
    // Appends the lines of the points in lo..hi (and one beyond each side) to the outputs.
    void buildRange(const CacheKey &key, double lo, double hi, std::vector<TLinePoly> &outPolys,
                    std::vector<QLineF> &outStubs);

    // The summary of the points: the source's, or one built here for the series' own points.
    const TSeriesSummary *SummaryOf(const TSeriesData &AData);

    CacheKey m_key;
    double m_builtLo = 0, m_builtHi = -1; // key range the polylines cover
    std::vector<TLinePoly> m_polys;
    std::vector<QLineF> m_stubs;
    // Whether the lines are thinned, decided for the view when the scale was set.
    bool m_thin = false;
    TLineBuffers m_buffers;
    TSeriesSummary m_summary;
    TSeriesPicture *m_picture = nullptr;
};
