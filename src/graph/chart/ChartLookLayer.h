#pragma once
// The parts of the chart's look that the chart library has no element for, drawn on layers of
// their own: series marks, series coloured point by point, inner ticks, grid lines centred
// between the labels, the frame of the plot area and axis titles at any angle. Only the chart
// view includes this header (it includes the chart library's).
#include "graph/chart/ChartModel.h"

#include <QColor>
#include <QRect>
#include <functional>
#include <vector>
#include <qcustomplot.h>

// Where one mark was drawn, for the hit test.
struct TMarkHit {
    int Series;
    int Point;
    QRect Rect;
};

// What the drawing needs from the view: the model, the library's axis of each model axis and
// the colour as shown (grey-scale or not).
struct TLookDrawContext {
    const TChartModel *Model = nullptr;
    const std::vector<QCPAxis *> *Axes = nullptr;
    QCPAxisRect *AxisRect = nullptr;
    std::function<QColor(TColor)> Color;
};

class TChartLookLayer : public QCPLayerable {
public:
    TChartLookLayer(QCustomPlot *plot, const QString &layer, std::function<void(QCPPainter &)> paint);

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override;
    void draw(QCPPainter *painter) override;

private:
    std::function<void(QCPPainter &)> m_paint;
};

// The angle an axis title is drawn at by the chart library itself (0 stands for that angle);
// other angles are drawn by DrawAxisTitles.
bool AxisTitleAngleIsNatural(int axis, int angle);
// Pixels across the axis that a title at its angle needs.
int AxisTitleExtent(const AxisLook &a, int axis);

// Under the series.
void DrawCentredGrids(QCPPainter &p, const TLookDrawContext &c);
// Over the series.
void DrawPointColours(QCPPainter &p, const TLookDrawContext &c);
void DrawInnerTicks(QCPPainter &p, const TLookDrawContext &c);
void DrawPlotFrame(QCPPainter &p, const TLookDrawContext &c);
void DrawAxisTitles(QCPPainter &p, const TLookDrawContext &c);
std::vector<TMarkHit> DrawMarks(QCPPainter &p, const TLookDrawContext &c);

// The text of a series' mark at one point in the marks' style (8 time, 9 time and value,
// anything else the value in the series' value format).
QString MarkText(const SeriesLook &s, const ChartPoint &pt);
