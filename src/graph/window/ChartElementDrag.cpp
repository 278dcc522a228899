/*
 * Moves or resizes the selected chart element with the mouse. Press records the element's
 * rectangle and decides between moving and resizing, Move applies the distance from that press to
 * the chart model and redraws, and Release ends the gesture. Because each step starts from the
 * recorded rectangle and not from the previous step, rounding and size limits do not add up. The
 * model changes during the drag, but the form is marked modified only at the end.
 */
#include "graph/window/ChartElementDrag.h"

#include "graph/chart/ChartSelectionMark.h"
#include "graph/chart/ChartView.h"
#include "graph/window/uLightGraph.h"

#include <QCoreApplication>

namespace {

// A press that moves less than this is a click, not a drag.
constexpr int DragThreshold = 3;
// A press this close to the bottom right corner resizes.
constexpr int CornerGrip = 6;

// The pointer leads into the model, so writes through it change the chart. Null means the part is
// not a title, which MoveTo uses as its test.
TitleLook *titleOf(TChartModel &m, TChartPart part)
{
    switch (part) {
    case TChartPart::Title: return &m.Title;
    case TChartPart::SubTitle: return &m.SubTitle;
    case TChartPart::Foot: return &m.Foot;
    case TChartPart::SubFoot: return &m.SubFoot;
    default: return nullptr;
    }
}

} // namespace

TChartElementDrag::TChartElementDrag(TfGraphForm &form) : QObject(&form), m_form(form) {}

bool TChartElementDrag::Movable(const TChartSelection &s)
{
    switch (s.Part) {
    case TChartPart::Legend:
    case TChartPart::Title:
    case TChartPart::SubTitle:
    case TChartPart::Foot:
    case TChartPart::SubFoot: return true;
    // An annotation has no part of its own: it is selected as None with an index of 0 or more, and
    // None with a negative index is no selection.
    case TChartPart::None: return s.Annotation >= 0;
    default: return false;
    }
}

// Meant for a selection that Movable accepts, as any part other than Legend and None is taken for
// a title.
QRect TChartElementDrag::ElementRect() const
{
    const TChartSelection &s = m_form.Selection;
    const TChartView &v = *m_form.chMainChart;
    if (s.Part == TChartPart::Legend)
        return v.LegendRect();
    if (s.Part == TChartPart::None)
        return v.AnnotationRect(s.Annotation);
    return v.TitleRect(s.Part);
}

void TChartElementDrag::Press(const QPoint &pos)
{
    m_pressed = false;
    m_moved = false;
    if (!Movable(m_form.Selection))
        return;
    m_start = ElementRect();
    m_press = pos;
    // An element with an empty rectangle has nothing to grab, so no drag begins.
    m_pressed = !m_start.isEmpty();
    const TChartPart part = m_form.Selection.Part;
    const bool sizable = part == TChartPart::Legend || part == TChartPart::None;
    // Titles can only be moved. The distance is the sum of both offsets: with the corner at (179,
    // 89), a press at (176, 87) is 3 + 2 = 5 away and resizes, while (174, 87) is 7 away and
    // moves.
    m_resizing = m_pressed && sizable && (pos - m_start.bottomRight()).manhattanLength() <= CornerGrip;
}

bool TChartElementDrag::Move(const QPoint &pos)
{
    if (!m_pressed)
        return false;
    const QPoint delta = pos - m_press;
    // An offset of (1, 1) sums to 2 and is still a click; (2, 1) reaches 3 and starts the drag.
    // Once started, small offsets count too, so the element can be brought back to its place.
    if (!m_moved && delta.manhattanLength() < DragThreshold)
        return false;
    m_moved = true;
    if (m_resizing) {
        // Neither side goes below 10: 80 x 40 dragged by (-75, 5) gives 5 x 45 and becomes 10 x
        // 45.
        const QSize size = (m_start.size() + QSize(delta.x(), delta.y())).expandedTo(QSize(10, 10));
        ResizeTo(size);
        // Read back from the view, so the status shows the size as drawn, which may differ from
        // the one asked for.
        const QSize shown = ElementRect().size();
        m_form.SetStatusText(2, QCoreApplication::translate("TfGraphForm", "Size: %1 x %2").arg(shown.width()).arg(shown.height()));
        return true;
    }
    const QPoint topLeft = m_start.topLeft() + delta;
    MoveTo(topLeft);
    m_form.SetStatusText(2, QCoreApplication::translate("TfGraphForm", "Position: %1,%2").arg(topLeft.x()).arg(topLeft.y()));
    return true;
}

void TChartElementDrag::Release()
{
    // Asked before the flags are cleared. A plain click ends here without marking the form
    // modified.
    const bool dragged = Dragging();
    m_pressed = false;
    m_moved = false;
    if (!dragged)
        return;
    m_form.SetStatusText(2, QString());
    m_form.RefreshInspector();
    m_form.MarkModified(true);
}

void TChartElementDrag::ResizeTo(const QSize &size)
{
    TChartModel &m = m_form.Chart();
    const TChartSelection &s = m_form.Selection;
    if (s.Part == TChartPart::Legend) {
        // Its place stays where it is drawn now.
        if (!m.Legend.CustomPosition) {
            m.Legend.CustomPosition = true;
            m.Legend.Left = m_start.left();
            m.Legend.Top = m_start.top();
        }
        m.Legend.Width = size.width();
        m.Legend.Height = size.height();
    } else if (s.Part == TChartPart::None && s.Annotation >= 0 && s.Annotation < int(m.Annotations.size())) {
        AnnotationLook &a = m.Annotations[std::size_t(s.Annotation)];
        a.BoxWidth = size.width();
        a.BoxHeight = size.height();
    } else {
        return;
    }
    m.Touch();
    m_form.chMainChart->Refresh();
    if (m_form.SelectionMark)
        m_form.SelectionMark->SetSelection(s);
}

void TChartElementDrag::MoveTo(const QPoint &topLeft)
{
    TChartModel &m = m_form.Chart();
    TChartSelection &s = m_form.Selection;
    if (s.Part == TChartPart::Legend) {
        m.Legend.CustomPosition = true;
        m.Legend.Left = topLeft.x();
        m.Legend.Top = topLeft.y();
    } else if (TitleLook *t = titleOf(m, s.Part)) {
        t->CustomPosition = true;
        t->Left = topLeft.x();
        t->Top = topLeft.y();
    } else if (s.Part == TChartPart::None && s.Annotation >= 0 && s.Annotation < int(m.Annotations.size())) {
        AnnotationLook &a = m.Annotations[std::size_t(s.Annotation)];
        const TChartView &v = *m_form.chMainChart;
        // The axes used for an annotation that belongs to no existing series.
        int hx = axBottom, vy = axLeft;
        if (a.SerIdx >= 0 && a.SerIdx < m.SeriesCount()) {
            hx = m.Series(a.SerIdx).Look.HorizAxis;
            vy = m.Series(a.SerIdx).Look.VertAxis;
        }
        // The box keeps its new place: as an offset from its sample while the arrow ties it
        // there, else as a data position.
        a.CustomPosition = true;
        a.XYLoaded = false;
        a.Left = topLeft.x();
        a.Top = topLeft.y();
        // With the callout at (200, 150) and the box dropped at (230, 110), the offset is 30 and
        // -40.
        a.XDist = a.Left - a.CalloutX;
        a.YDist = a.Top - a.CalloutY;
        a.XVal = v.PixelToValue(hx, a.Left);
        a.YVal = v.PixelToValue(vy, a.Top);
    } else {
        return;
    }
    m.Touch();
    m_form.chMainChart->Refresh();
    if (m_form.SelectionMark)
        m_form.SelectionMark->SetSelection(s);
}
