/*
 * Finds the chart element under a widget position and, the other way round, the rectangle of a
 * selected element. The full hit test asks one kind of element after another and returns at the
 * first match, so their order decides which of two overlapping elements wins. The title and axis
 * tests are steps of it that can also be called alone. No state is kept here: the answers come
 * from the view, its model and the plot widget found among the view's children.
 */
#include "graph/chart/ChartElementHit.h"

#include "graph/chart/ChartView.h"

#include <QFontMetrics>
#include <qcustomplot.h>

namespace {

// Null when the view has no plot child, so callers test the result before using it.
QCustomPlot *plotOf(const TChartView &view) { return view.findChild<QCustomPlot *>(); }

// Which of the two titles shown in one text element holds the line under y: the element
// shows the lines of the first one, then those of the second.
TChartPart lineOwner(const QCPTextElement &el, int y, int firstLines, int secondLines, TChartPart first,
                     TChartPart second)
{
    const int total = firstLines + secondLines;
    if (total <= 0)
        return TChartPart::None;
    if (secondLines == 0)
        return first;
    if (firstLines == 0)
        return second;
    const QFontMetrics fm(el.font());
    const int block = total * fm.lineSpacing();
    const int top = el.rect().center().y() - block / 2;
    const int line = std::clamp((y - top) / std::max(1, fm.lineSpacing()), 0, total - 1);
    return line < firstLines ? first : second;
}

} // namespace

int TChartElementHit::AxisAt(const TChartView &view, const QPoint &pos)
{
    QCustomPlot *plot = plotOf(view);
    if (!plot || !view.Model())
        return -1;
    // Inside the plot is the series' and the background's, whatever the axes' pick margins.
    if (view.PlotRect().adjusted(3, 3, -3, -3).contains(pos))
        return -1;
    QCPAxisRect *ar = plot->axisRect();
    const std::pair<QCPAxis::AxisType, int> axes[] = {
        {QCPAxis::atLeft, axLeft}, {QCPAxis::atRight, axRight}, {QCPAxis::atBottom, axBottom}};
    for (const auto &[type, index] : axes) {
        QCPAxis *qa = ar->axis(type);
        // A negative result is a miss. Passing false makes the axis answer even when it is not set
        // selectable.
        if (qa && qa->visible() && qa->selectTest(QPointF(pos), false) >= 0)
            return index;
    }
    return -1;
}

TChartPart TChartElementHit::TitleAt(const TChartView &view, const QPoint &pos)
{
    QCustomPlot *plot = plotOf(view);
    const TChartModel *m = view.Model();
    if (!plot || !m)
        return TChartPart::None;
    // Titles placed by their own position lie over everything else.
    for (TChartPart part : {TChartPart::Title, TChartPart::SubTitle, TChartPart::Foot, TChartPart::SubFoot}) {
        const TitleLook &t = part == TChartPart::Title ? m->Title : part == TChartPart::SubTitle ? m->SubTitle
                           : part == TChartPart::Foot  ? m->Foot
                                                       : m->SubFoot;
        if (t.CustomPosition && view.TitleRect(part).contains(pos))
            return part;
    }
    const QRect plotRect = view.PlotRect();
    QCPLayoutGrid *layout = plot->plotLayout();
    for (int i = 0; i < layout->elementCount(); ++i) {
        // An empty layout cell gives null, which the cast passes on, so the test below skips it
        // along with elements of other kinds.
        auto *el = qobject_cast<QCPTextElement *>(layout->elementAt(i));
        if (!el || !el->visible() || !el->outerRect().contains(pos) || el->selectTest(QPointF(pos), false) < 0)
            continue;
        // Hidden titles and those with their own position count no lines here; counting them would
        // shift the border between the two titles.
        const auto lines = [](const TitleLook &t) { return t.Visible && !t.CustomPosition ? int(t.Text.size()) : 0; };
        // An element centred above the middle of the plot holds the head titles, otherwise the
        // foot titles, where SubFoot's lines come before Foot's.
        if (el->outerRect().center().y() < plotRect.center().y())
            return lineOwner(*el, pos.y(), lines(m->Title), lines(m->SubTitle), TChartPart::Title,
                             TChartPart::SubTitle);
        return lineOwner(*el, pos.y(), lines(m->SubFoot), lines(m->Foot), TChartPart::SubFoot, TChartPart::Foot);
    }
    return TChartPart::None;
}

TChartHit TChartElementHit::At(const TChartView &view, const QPoint &pos, const AnnotationTest &annotationAt)
{
    TChartHit hit;
    if (!view.Model() || !view.rect().contains(pos))
        return hit;
    if (annotationAt) {
        const int a = annotationAt(pos);
        if (a >= 0) {
            // Part keeps its default here, so a caller has to look at Annotation before taking the
            // hit for nothing.
            hit.Selection.Annotation = a;
            return hit;
        }
    }
    int markPoint = -1;
    if (const int s = view.MarksAt(pos, &markPoint); s >= 0) {
        hit.Selection.Part = TChartPart::SeriesMarks;
        hit.Selection.Series = s;
        // Point is filled for marks as well as for a series line.
        hit.Point = markPoint;
        return hit;
    }
    if (view.LegendRect().contains(pos)) {
        hit.Selection.Part = TChartPart::Legend;
        return hit;
    }
    if (const TChartPart t = TitleAt(view, pos); t != TChartPart::None) {
        hit.Selection.Part = t;
        return hit;
    }
    if (const int axis = AxisAt(view, pos); axis >= 0) {
        hit.Selection.Part = TChartPart::Axis;
        hit.Selection.Axis = axis;
        return hit;
    }
    int point = -1;
    if (const int s = view.SeriesAt(pos, &point); s >= 0) {
        hit.Selection.Part = TChartPart::Series;
        hit.Selection.Series = s;
        hit.Point = point;
        return hit;
    }
    // Whatever nothing above claimed inside the widget is background, the empty plot area
    // included.
    hit.Selection.Part = TChartPart::Background;
    return hit;
}

QRect TChartElementHit::ElementRect(const TChartView &view, const TChartSelection &s)
{
    QCustomPlot *plot = plotOf(view);
    if (!plot || !view.Model())
        return {};
    const QRect p = view.PlotRect();
    const QRect outer = plot->axisRect()->outerRect();
    switch (s.Part) {
    case TChartPart::Legend: return view.LegendRect();
    // Kept just inside the widget's edge: a 400 x 300 view gives 397 x 297 starting at (1, 1).
    case TChartPart::Background: return view.rect().adjusted(1, 1, -2, -2);
    case TChartPart::Axis:
        switch (s.Axis) {
        // An axis is the strip between the plot's edge and the outer edge of the axis rectangle:
        // with these at x 60 and x 10, the left axis covers 10 to 60 over the plot's height.
        case axLeft: return QRect(QPoint(outer.left(), p.top()), QPoint(p.left(), p.bottom()));
        case axRight: return QRect(QPoint(p.right(), p.top()), QPoint(outer.right(), p.bottom()));
        case axBottom: return QRect(QPoint(p.left(), p.bottom()), QPoint(p.right(), outer.bottom()));
        default: return {};
        }
    case TChartPart::Title:
    case TChartPart::SubTitle:
    case TChartPart::Foot:
    case TChartPart::SubFoot: return view.TitleRect(s.Part);
    default: return {};
    }
}
