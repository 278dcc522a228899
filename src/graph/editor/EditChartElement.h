#pragma once
// The small editors of single chart properties opened from the element menus, the inspector
// and the double-click shortcuts of the graph window, by kind:
//  0 title text, 1 panel bevel, 2 back image, 3 margins, 4 axis title, 5 axis labels,
//  6 axis ticks, 7 axis minor ticks, 8 axis position, 9 Y axis range, 10 X axis range,
//  11..14 series marks style, arrow, format and text, 15 series pen.
// Most pages change the chart at once; the title text and the two axis ranges only on OK.
#include "graph/chart/ChartSelection.h"

class QWidget;
class TChartView;

// True after OK (kinds 0, 9 and 10), and on kind 15 when the pen dialog changed the series'
// line (the caller marks the graph modified); *axisRangeChanged, when given, tells whether an
// axis range was set (OK on kind 9 or 10). A range whose minimum is not below its maximum is
// refused on OK with a message, and the page stays open. Nothing is shown, and the result is
// false, when the selection lacks the axis or series the kind edits.
bool EditChartElement(int kind, TChartView *chart, const TChartSelection &selection,
                      bool *axisRangeChanged = nullptr, QWidget *parent = nullptr);
