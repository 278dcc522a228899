#include "graph/editor/EditChartElement.h"

// No element editor pages yet: nothing is edited.
bool EditChartElement(int, TChartView *, const TChartSelection &, bool *axisRangeChanged, QWidget *)
{
    if (axisRangeChanged)
        *axisRangeChanged = false;
    return false;
}
