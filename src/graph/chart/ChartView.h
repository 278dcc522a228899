#pragma once
// The widget that draws a TChartModel. It keeps no look of its own: Refresh() brings the
// drawing in line with the model and repaints. X values are TDateTime days throughout.
//
// Vertical axes may cover only part of the plot height (start and end positions in percent),
// and state bands are axes of their own; the view maps every axis range so that it fills its
// span, and keeps ticks, labels and grid inside it.
#include "graph/chart/ChartModel.h"
#include "graph/chart/ChartSelection.h"

#include <QImage>
#include <QPicture>
#include <QRect>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QMouseEvent;
class QWheelEvent;
class QPainter;

class TChartView : public QWidget {
    Q_OBJECT
public:
    explicit TChartView(QWidget *parent = nullptr);
    ~TChartView() override;

    void SetModel(TChartModel *model);
    TChartModel *Model() const { return m_model; }

    // Text of a series' legend row; the title when not set.
    std::function<QString(int series)> LegendText;

    // Brings the drawing in line with the model and repaints at once.
    void Refresh();
    // The same, once, when control returns to the event loop, unless Refresh() ran before.
    void RequestRefresh();
    // Repaints without looking at the looks again (data appended, ranges changed).
    void Replot();
    // While held, a new size of the chart is drawn by the next Refresh() (or paint) instead of
    // at once: for laying a window out before refreshing it.
    void HoldResizeDrawing(bool AHold);

    // Rectangle of the plot area in widget pixels (after the last layout).
    QRect PlotRect() const;
    // Pixels of an axis' span: for vertical axes top and bottom, for horizontal left and right.
    void AxisPixelSpan(int axis, double &first, double &last) const;
    double PixelToValue(int axis, double pixel) const;
    double ValueToPixel(int axis, double value) const;

    // The chart drawn into an image of the given size (the widget's size when empty).
    QImage ToImage(QSize size = {});
    bool SavePng(const QString &fileName, int width = 0, int height = 0);
    // Draws the chart onto a painter (printer, PDF) into a rectangle.
    void Render(QPainter *painter, const QRect &target);
    // Draws the chart as vectors (lines and texts, not a screen picture) onto any painter,
    // scaled from the widget's size into the rectangle.
    void RenderTo(QPainter &painter, const QRect &target);
    // The chart laid out at a size of its own (the widget's when empty) and recorded as
    // vectors, to be drawn later with DrawChartPicture.
    QPicture ToPicture(QSize layoutSize = {});
    // Draws a recorded chart into a rectangle, scaled from its layout size.
    static void DrawChartPicture(QPainter &painter, const QPicture &picture, QSize layoutSize, const QRect &target);

    // The zoom rectangle while the mouse drags it; an empty rectangle hides it.
    void ShowZoomRect(const QRect &rect);

    // Index of the point of a series nearest to a widget position, -1 when none.
    int NearestPoint(int series, const QPoint &pos, double *distance = nullptr) const;

    // The series drawn under a widget position (topmost first), -1 when none; *point gets the
    // index of its point nearest in time.
    int SeriesAt(const QPoint &pos, int *point = nullptr, int tolerancePx = 4) const;

    // What the last drawing showed: the tick values and labels of an axis, the rectangles of
    // the state texts of the bands and of the legend (empty when hidden), in widget pixels.
    QVector<double> TickValues(int axis) const;
    QStringList TickLabels(int axis) const;
    std::vector<QRect> BandLabelRects() const;
    QRect LegendRect() const;
    // The series listed by the legend, in its order.
    std::vector<int> LegendOrder() const;

    // The series whose mark lies under a widget position (the one drawn last), -1 when none;
    // *point gets the index of the point the mark belongs to.
    int MarksAt(const QPoint &pos, int *point = nullptr) const;
    // Where the marks of a series were drawn in the last drawing.
    std::vector<QRect> MarkRects(int series) const;
    // Where a title (Title, SubTitle, Foot or SubFoot) was drawn: its own box when it is
    // placed by its position, else the row it shares with its neighbour; empty when hidden.
    QRect TitleRect(TChartPart part) const;

    // Index of the shown annotation whose box lies under a widget position (the topmost), -1
    // when none.
    int AnnotationAt(const QPoint &pos) const;
    // Where the box of an annotation was drawn, empty when it is not shown.
    QRect AnnotationRect(int index) const;
    // The pixel size of an annotation's box with its text, font and padding.
    static QSize AnnotationBoxSize(const AnnotationLook &a);

    // Number of repaints so far (lets callers see that one step repainted once).
    int ReplotCount() const { return m_replotCount; }

Q_SIGNALS:
    void MousePressed(QMouseEvent *event);
    void MouseMoved(QMouseEvent *event);
    void MouseReleased(QMouseEvent *event);
    void MouseDoubleClicked(QMouseEvent *event);
    void WheelTurned(QWheelEvent *event);
    void BeforeDraw();
    // The axes are fitted to the pixels and about to be drawn: annotations are placed now.
    void BeforeDrawAxes();
    void AfterDraw();

protected:
    void UpdateLegendTexts();
    // Axis ranges and tick spacing for the present pixel size; true when a range changed.
    bool FitAxes();
    void PlaceLegend();
    void PlaceBandLabels();
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    TChartModel *m_model = nullptr;
    int m_replotCount = 0;
    bool m_refreshQueued = false;
};
