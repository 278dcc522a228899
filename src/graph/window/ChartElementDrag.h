#pragma once
// Moving the selected legend, title or annotation with the mouse in selection mode: a press on
// the element and a drag put it where the mouse takes it (its own position from then on), with
// "Position: x,y" in the status bar while it moves. A press on the bottom right corner of the
// legend or of an annotation's box resizes it instead ("Size: w x h"); neither gets smaller
// than its contents.
#include "graph/chart/ChartSelection.h"

#include <QObject>
#include <QPoint>
#include <QRect>

class TfGraphForm;

class TChartElementDrag : public QObject {
public:
    explicit TChartElementDrag(TfGraphForm &form);

    // Whether the selected element can be moved.
    static bool Movable(const TChartSelection &selection);
    // The selected element's place on the chart now (empty when it has none).
    QRect ElementRect() const;

    // After a press has selected an element: a drag of it may start.
    void Press(const QPoint &pos);
    // True while an element moves with the mouse.
    bool Move(const QPoint &pos);
    void Release();
    bool Dragging() const { return m_pressed && m_moved; }

    // Puts the selected element's top left corner at a widget position.
    void MoveTo(const QPoint &topLeft);
    // Gives the selected legend or annotation a size of its own.
    void ResizeTo(const QSize &size);

private:
    TfGraphForm &m_form;
    QPoint m_press;
    QRect m_start;
    bool m_pressed = false;
    bool m_moved = false;
    bool m_resizing = false;
};
