#pragma once
// The marks of the selected chart element: small handles at the corners of where it was
// drawn, on a layer over the chart that lets every mouse event through.
#include "graph/chart/ChartSelection.h"

#include <QWidget>

class TChartView;

class TChartSelectionMark : public QWidget {
public:
    explicit TChartSelectionMark(TChartView *view);
    void SetSelection(const TChartSelection &selection);
    // The rectangle marked now (empty when nothing is).
    QRect Marked() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TChartView *m_view;
    TChartSelection m_selection;
};
