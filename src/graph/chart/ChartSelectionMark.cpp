/*
 * Paints handles for the selected chart element on a child widget laid over the view. Only the
 * selection is stored; its rectangle is looked up at each paint, so the handles follow the element
 * after a redraw. An event filter on the view keeps the layer at the view's size.
 */
#include "graph/chart/ChartSelectionMark.h"

#include "graph/chart/ChartElementHit.h"
#include "graph/chart/ChartView.h"

#include <QEvent>
#include <QPainter>

TChartSelectionMark::TChartSelectionMark(TChartView *view) : QWidget(view), m_view(view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view->rect());
    view->installEventFilter(this);
    // The element may have moved with the drawing.
    connect(view, &TChartView::AfterDraw, this, [this] { update(); });
    raise();
}

void TChartSelectionMark::SetSelection(const TChartSelection &selection)
{
    m_selection = selection;
    raise();
    update();
}

QRect TChartSelectionMark::Marked() const { return TChartElementHit::ElementRect(*m_view, m_selection); }

bool TChartSelectionMark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        setGeometry(m_view->rect());
    return QWidget::eventFilter(watched, event);
}

void TChartSelectionMark::paintEvent(QPaintEvent *)
{
    const QRect r = Marked();
    if (r.isEmpty())
        return;
    QPainter p(this);
    p.setPen(QPen(Qt::black));
    p.setBrush(Qt::white);
    // Integer division gives an offset of 2, so a corner at (100, 50) starts its square at (98,
    // 48).
    constexpr int h = 5;
    for (const QPoint &c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        p.drawRect(QRect(c.x() - h / 2, c.y() - h / 2, h, h));
}
