/*
 * Places annotation boxes in pixels and decides whether they show. PlaceAnnotation converts the
 * callout point and the box between axis values and pixels, then sets Active through
 * AnnotationGeometry and AnnotationShown. KeepBoxInside and KeepBoxApart shift only the pixel box.
 * SettleDBNote stores that place as axis values and clears XYLoaded, so it has to run after them.
 */
#include "graph/chart/GraphAnnotation.h"

#include "graph/chart/ChartModel.h"

#include <algorithm>
#include <cmath>

// 0 matches no ID from NextAnnotationID, which start at 1.
int SelectedAnnotationID = 0;

int NextAnnotationID(const TChartModel &chart)
{
    int id = 0;
    for (const AnnotationLook &a : chart.Annotations)
        id = std::max(id, a.ID);
    // Gaps are not filled: IDs 1 and 5 give 6. Once the highest is removed, its number is given
    // out again.
    return id + 1;
}

int AnnotationIndexOfID(const TChartModel &chart, int id)
{
    for (std::size_t i = 0; i < chart.Annotations.size(); ++i)
        if (chart.Annotations[i].ID == id)
            return int(i);
    return -1;
}

void RemoveGraphAnnotations(TChartModel &chart, int &Counter)
{
    while (!chart.Annotations.empty())
        chart.Annotations.pop_back();
    chart.Touch();
    SelectedAnnotationID = 0;
    Counter = 0;
}

TAnnotationGeometry AnnotationGeometry(const AnnotationLook &a, const TAntArea &plot)
{
    TAnnotationGeometry g;
    g.PointInside = plot.Contains(a.CalloutX, a.CalloutY);
    const double cx = a.Left + a.Width / 2.0, cy = a.Top + a.Height / 2.0;
    // Left and top edges must lie inside, but on the right and bottom the centre is enough: with
    // Right at 100, a box 40 wide at Left 80 still counts.
    g.BoxInside = a.Left >= plot.Left && a.Top >= plot.Top && cx <= plot.Right && cy <= plot.Bottom;
    g.HorizInside = plot.Left <= cx && cx <= plot.Right;
    return g;
}

bool AnnotationShown(const AnnotationLook &a, const TAnnotationGeometry &geometry, const TAnnotationPlacement &p)
{
    TAnnotationGeometry g = geometry;
    if (p.DatabaseView) {
        // In this view one of the two inside is enough, so both flags get the same result and the
        // final test passes on either.
        const bool either = p.NotesShown && (g.PointInside || g.BoxInside);
        g.PointInside = g.BoxInside = either;
    }
    if (p.CustomAxes < 2)
        g.HorizInside = false;
    // Decided before SeriesActive is looked at, so such a box stays when its series is off.
    if (a.PositionStatus == psSingle)
        return g.BoxInside;
    if (!p.SeriesActive)
        return false;
    if (a.PositionStatus == psLocal)
        return g.HorizInside;
    return a.CalloutArrow.Visible && g.BoxInside && g.PointInside;
}

void PlaceAnnotation(AnnotationLook &a, const TAnnotationAxes &axes, const TAnnotationPlacement &p)
{
    int oldX = a.CalloutX, oldY = a.CalloutY;
    a.CalloutX = int(std::lround(axes.XToPixel(a.PXVal)));
    a.CalloutY = int(std::lround(axes.YToPixel(a.PYVal)));
    if (a.XYLoaded) {
        // The box is rebuilt from its stored offset, so the old point is set equal to the new one.
        // Otherwise the shift below would move the box a second time.
        oldX = a.CalloutX;
        oldY = a.CalloutY;
        a.Left = a.CalloutX + a.XDist;
        a.Top = a.CalloutY + a.YDist;
        if (!a.isDBNote())
            a.XYLoaded = false;
    }
    a.CustomPosition = true;
    if (a.CalloutArrow.Visible) {
        // With an arrow the box follows its callout point in pixels: a point going from 100 to 130
        // takes Left from 120 to 150. Without one the box stays at its own axis values.
        a.Left += a.CalloutX - oldX;
        a.Top += a.CalloutY - oldY;
        a.XVal = axes.PixelToX(a.Left);
        a.YVal = axes.PixelToY(a.Top);
    } else {
        a.Left = int(std::lround(axes.XToPixel(a.XVal)));
        a.Top = int(std::lround(axes.YToPixel(a.YVal)));
    }
    // What the stored settings keep of the box's place: its offset from the callout point.
    a.XDist = a.Left - a.CalloutX;
    a.YDist = a.Top - a.CalloutY;
    // Comes last because the geometry reads the final Left, Top and callout point.
    a.Active = AnnotationShown(a, AnnotationGeometry(a, p.Plot), p);
}

void KeepBoxInside(AnnotationLook &a, const TAntArea &area)
{
    // Right is inclusive: with Right 99 and Width 20, Left may reach 80. The outer max wins, so a
    // box wider than the area aligns with its left edge.
    a.Left = std::max(area.Left, std::min(a.Left, area.Right - a.Width + 1));
    a.Top = std::max(area.Top, std::min(a.Top, area.Bottom - a.Height + 1));
}

namespace {
bool BoxesOverlap(const AnnotationLook &a, const AnnotationLook &b)
{
    // Touching edges count as overlap, so boxes need a gap to be apart.
    return a.Left <= b.Left + b.Width && b.Left <= a.Left + a.Width && a.Top <= b.Top + b.Height
        && b.Top <= a.Top + a.Height;
}

// The first of the boxes that overlaps a, nullptr when none.
const AnnotationLook *FirstOverlap(const AnnotationLook &a, const std::vector<const AnnotationLook *> &others)
{
    for (const AnnotationLook *o : others)
        if (o != &a && BoxesOverlap(a, *o))
            return o;
    return nullptr;
}
} // namespace

void KeepBoxApart(AnnotationLook &a, const std::vector<const AnnotationLook *> &others, const TAntArea &area)
{
    constexpr int gap = 2;
    const int startTop = a.Top;
    // Upwards first, as the note's place above its sample is.
    for (std::size_t n = 0; n <= others.size(); ++n) {
        const AnnotationLook *o = FirstOverlap(a, others);
        if (!o)
            return;
        // An obstacle at Top 50 puts a box 20 high at 28, ending two pixels above it. Each move
        // goes further up, so no obstacle is met twice and the pass count suffices.
        a.Top = o->Top - a.Height - gap;
        if (a.Top < area.Top)
            break;
    }
    // Then downwards from below the callout point.
    a.Top = std::max(startTop, a.CalloutY + gap + 8);
    for (std::size_t n = 0; n <= others.size(); ++n) {
        const AnnotationLook *o = FirstOverlap(a, others);
        if (!o)
            break;
        a.Top = o->Top + o->Height + gap;
    }
    if (a.Top + a.Height > area.Bottom)
        a.Top = startTop;  // no free place: the first one is kept
}

void SettleDBNote(AnnotationLook &a, const TAnnotationAxes &axes)
{
    // Without XYLoaded nothing happens, so repeated calls leave the axis values alone.
    if (!a.isDBNote() || !a.XYLoaded)
        return;
    a.XVal = axes.PixelToX(a.Left);
    a.YVal = axes.PixelToY(a.Top);
    a.XYLoaded = false;
}

void ApplyAnnotationLook(AnnotationLook &to, const AnnotationLook &from)
{
    to.Alignment = from.Alignment;
    to.CalloutVisible = from.CalloutVisible;
    to.CalloutStyle = from.CalloutStyle;
    to.CalloutSize = from.CalloutSize;
    to.CalloutColor = from.CalloutColor;
    // The arrow is copied whole, but its visibility belongs to the target: PlaceAnnotation and
    // AnnotationShown depend on it. Position, size and ID are likewise left untouched.
    const bool arrowShown = to.CalloutArrow.Visible;
    to.CalloutArrow = from.CalloutArrow;
    to.CalloutArrow.Visible = arrowShown;
    to.CalloutArrowHead = from.CalloutArrowHead;
    to.CalloutArrowHeadSize = from.CalloutArrowHeadSize;
    to.CalloutGradient = from.CalloutGradient;
    to.CalloutBorder = from.CalloutBorder;
    to.Color = from.Color;
    to.Bevel = from.Bevel;
    to.BevelSize = from.BevelSize;
    to.RoundFrame = from.RoundFrame;
    to.Transparent = from.Transparent;
    to.Transparency = from.Transparency;
    to.Frame = from.Frame;
    to.Gradient = from.Gradient;
    to.Shadow = from.Shadow;
    to.Font = from.Font;
}
