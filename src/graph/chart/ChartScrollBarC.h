#pragma once
// A scroll bar that follows an axis of a chart: its page is the visible part of the axis'
// full (data) range; moving it scrolls the axis.
#include "graph/chart/ChartZoom.h"

#include <QScrollBar>
#include <functional>

class TChartModel;

enum TScrollBarAxis { sbDefault, sbOther, sbBoth };

class TChartScrollBarC : public QScrollBar {
    Q_OBJECT
public:
    TChartScrollBarC(Qt::Orientation o, TScrollBarAxis axis, QWidget *parent = nullptr);

    TScrollBarAxis Axis;
    void SetChart(TChartModel *chart);
    TChartModel *Chart() const { return m_chart; }

    void RecalcPosition();
    // Enabled while the chart has series; a right-axis bar hides itself while no series
    // uses the right axis.
    void UpdateScrollBar();
    bool LimitFlag() const { return m_limit; }
    void ClearLimitFlag() { m_limit = false; }
    const TScrollBarState &State() const { return m_state; }

    // Called after the bar moved an axis.
    std::function<void()> OnScrolled;

private:
    void Changed(int value);
    void RecalcAxis(int axis);
    void ApplyAxis(int axis, int value);

    TChartModel *m_chart = nullptr;
    TScrollBarState m_state;
    double m_fullMin = 0, m_fullMax = 0, m_visSpan = 0;
    bool m_busy = false;
    bool m_limit = false;
};
