#pragma once
// Which element of the chart lies under a widget position, as the graph window's selection
// mode needs it: an annotation (through the annotation layer's own test), the legend, a title,
// subtitle, foot or subfoot, one of the three standard axes, a series line, else the chart
// background. Works on what the last drawing showed.
#include "graph/chart/ChartSelection.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

class TChartView;

struct TChartHit {
    TChartSelection Selection;  // Part None: an annotation, or outside the widget
    int Point = -1;             // part Series: the point nearest in time
};

class TChartElementHit {
public:
    // Index of the annotation drawn at a position, -1 when none; unset: annotations are not
    // hit.
    using AnnotationTest = std::function<int(const QPoint &)>;

    static TChartHit At(const TChartView &view, const QPoint &pos, const AnnotationTest &annotationAt = {});

    // The axis (left, right or bottom) whose line, ticks or labels lie under pos, -1 when none.
    static int AxisAt(const TChartView &view, const QPoint &pos);
    // Title, SubTitle, Foot or SubFoot under pos; None when no title text lies there.
    static TChartPart TitleAt(const TChartView &view, const QPoint &pos);
    // Where the selected element was drawn (empty for a series, an annotation and nothing).
    static QRect ElementRect(const TChartView &view, const TChartSelection &selection);
};
