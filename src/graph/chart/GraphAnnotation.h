#pragma once
// Annotations of a chart: text boxes, free or attached to one sample of a series by a callout.
// The annotation's data is an AnnotationLook in the chart model; this file holds the rules of
// the graph for them: identities, where a box goes before each drawing and when it is shown,
// and what "apply to all" copies. Pure functions over the model, so that they run without a
// screen.
#include "graph/chart/ChartLook.h"

#include <functional>
#include <vector>

class TChartModel;

enum TPositionStatus : int {
    psMain = 0,    // attached to a sample, the arrow shown
    psSingle = 1,  // free box
    psLocal = 2,   // shown by its horizontal position only (from stored settings)
};

// An annotation of the chart, as the chart model keeps it.
using TGraphAnnotation = AnnotationLook;

// A rectangle in chart pixels; right and bottom included.
struct TAntArea {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Contains(double x, double y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
};

// ID of the annotation last selected in a graph window, 0 for none.
extern int SelectedAnnotationID;

// Largest ID among the chart's annotations plus 1 (1 for none).
int NextAnnotationID(const TChartModel &chart);
// Index of the annotation with an ID, -1 when none has it.
int AnnotationIndexOfID(const TChartModel &chart, int id);
// Removes every annotation of the chart (from the last to the first); SelectedAnnotationID and
// the window's counter go to 0.
void RemoveGraphAnnotations(TChartModel &chart, int &Counter);

// Conversions between data and pixels on the two axes of an annotation's anchor series.
struct TAnnotationAxes {
    std::function<double(double)> XToPixel, YToPixel, PixelToX, PixelToY;
};

// What the placement needs to know of the chart beside the annotation.
struct TAnnotationPlacement {
    TAntArea Plot;              // the plot area in pixels
    bool DatabaseView = false;  // display mode 5
    bool NotesShown = true;
    int CustomAxes = 0;         // number of custom axes of the chart
    bool SeriesActive = true;   // the anchor series is shown
};

// The geometry of one annotation against the plot area (before the view's rules).
struct TAnnotationGeometry {
    bool PointInside = false;  // the callout point lies in the plot (bounds included)
    bool BoxInside = false;    // top-left corner inside, centre not beyond right or bottom
    bool HorizInside = false;  // the box centre lies between the plot's left and right
};
TAnnotationGeometry AnnotationGeometry(const AnnotationLook &a, const TAntArea &plot);

// Whether an annotation is shown, from its status and geometry: in the database view both
// flags become "either inside" while notes are shown and false while they are hidden; a local
// annotation needs at least two custom axes.
bool AnnotationShown(const AnnotationLook &a, const TAnnotationGeometry &g, const TAnnotationPlacement &p);

// Places one annotation before a drawing: the callout point from its data position, the box at
// its loaded offset or moved with the callout (attached) or at its data position (free), its
// data position from the box, and whether it is shown. Box Width and Height must be current.
void PlaceAnnotation(AnnotationLook &a, const TAnnotationAxes &axes, const TAnnotationPlacement &p);

// Moves a box into an area (its right and bottom edges at most the area's), so that nothing
// of it is cut; the left and top edges win where the box is larger than the area.
void KeepBoxInside(AnnotationLook &a, const TAntArea &area);

// Moves a box up (or, where the area's top stops it, below its callout point) until it
// overlaps none of the boxes given, within the area.
void KeepBoxApart(AnnotationLook &a, const std::vector<const AnnotationLook *> &others, const TAntArea &area);

// After the first drawing of a database note its box's data position follows the pixels it was
// drawn at, and its loaded offset is spent.
void SettleDBNote(AnnotationLook &a, const TAnnotationAxes &axes);

// Copies the look of one annotation onto another: text alignment, callout, arrow, box,
// border, gradient, shadow and font. Text, position, anchor, arrow visibility and status stay.
void ApplyAnnotationLook(AnnotationLook &to, const AnnotationLook &from);
