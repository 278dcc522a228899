/*
 * Links a chart axis and a scroll bar in both directions. Recalculation stores the axis' full
 * range, its shown span and the bar state; a move of the bar turns its value into a new axis range
 * from those stored values, so a recalculation has to come first. m_busy keeps the first direction
 * from setting off the second.
 */
#include "graph/chart/ChartScrollBarC.h"

#include "graph/chart/ChartModel.h"

TChartScrollBarC::TChartScrollBarC(Qt::Orientation o, TScrollBarAxis axis, QWidget *parent)
    : QScrollBar(o, parent), Axis(axis)
{
    setSingleStep(5);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QScrollBar::valueChanged, this, &TChartScrollBarC::Changed);
    setEnabled(false);
}

void TChartScrollBarC::SetChart(TChartModel *chart)
{
    if (chart == m_chart)
        return;
    m_chart = chart;
    setEnabled(m_chart && m_chart->SeriesCount() > 0);
    if (m_chart)
        RecalcPosition();
}

void TChartScrollBarC::RecalcAxis(int axis)
{
    AxisLook &a = m_chart->Axis(axis);
    // The full range is what the axis would show when automatic.
    const bool wasAuto = a.Automatic;
    a.Automatic = true;
    double lo, hi;
    m_chart->EffectiveRange(axis, lo, hi);
    // Put back before the second query, which has to give the range shown now.
    a.Automatic = wasAuto;
    double vlo, vhi;
    m_chart->EffectiveRange(axis, vlo, vhi);
    m_fullMin = lo;
    m_fullMax = hi;
    m_visSpan = vhi - vlo;
    const bool vertical = orientation() == Qt::Vertical;
    TScrollBarState s = ScrollBarFor(lo, hi, vlo, vhi, vertical);
    // The bar keeps its former range, value and m_state; the flag stays set until ClearLimitFlag.
    if (s.Limit) {
        m_limit = true;
        return;
    }
    m_state = s;
    // The state's range counts the page in; a QScrollBar's maximum does not.
    setRange(0, std::max(0, s.Range - s.Page));
    setPageStep(std::max(1, s.Page));
    // With a Range of 1000 and a Page of 200, the value stays within 0 to 800.
    setValue(std::clamp(s.Position, 0, std::max(0, s.Range - s.Page)));
}

void TChartScrollBarC::RecalcPosition()
{
    if (!m_chart)
        return;
    // setRange and setValue can emit valueChanged; without the flag, Changed would write the axis
    // back and end its automatic range.
    m_busy = true;
    const bool vertical = orientation() == Qt::Vertical;
    if (Axis == sbDefault || Axis == sbBoth)
        RecalcAxis(vertical ? axLeft : axBottom);
    if (Axis == sbOther || Axis == sbBoth)
        RecalcAxis(vertical ? axRight : axTop);
    m_busy = false;
}

void TChartScrollBarC::UpdateScrollBar()
{
    // The chart is empty when the bar is attached; it gets its series later.
    setEnabled(m_chart && m_chart->SeriesCount() > 0);
    if (m_chart && orientation() == Qt::Vertical && Axis == sbOther)
        setVisible(m_chart->AxisInUse(axRight));
    RecalcPosition();
}

void TChartScrollBarC::ApplyAxis(int axis, int value)
{
    const bool vertical = orientation() == Qt::Vertical;
    const double start = ScrollBarStart(m_state, m_fullMin, m_fullMax, m_visSpan, vertical, value);
    AxisLook &a = m_chart->Axis(axis);
    // The span is kept: a start of 35 with a span of 20 shows 35 to 55.
    a.Automatic = false;
    a.Minimum = start;
    a.Maximum = start + m_visSpan;
    m_chart->Touch();
}

void TChartScrollBarC::Changed(int value)
{
    if (m_busy || !m_chart)
        return;
    const bool vertical = orientation() == Qt::Vertical;
    if (Axis == sbDefault || Axis == sbBoth)
        ApplyAxis(vertical ? axLeft : axBottom, value);
    if (Axis == sbOther || Axis == sbBoth)
        ApplyAxis(vertical ? axRight : axTop, value);
    if (OnScrolled)
        OnScrolled();
}
