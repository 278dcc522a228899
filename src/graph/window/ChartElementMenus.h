#pragma once
// The popup menus of the chart's elements in the graph window (legend, axis, series, title
// and foot, chart background) with their handlers. Each menu shows the selected element's
// state when it opens (ticks, radio items, colour swatch); the inspector builds its rows from
// the same items.
#include "graph/chart/ChartModel.h"
#include "graph/chart/ChartSelection.h"
#include "graph/window/uLightGraphGlob.h"

#include <QObject>

class QAction;
class QMenu;
class TfGraphForm;

// What a double click does in selection mode.
enum class TDblClickAction { None, AnnotationText, ChartColor, AxisRange, SeriesColor, TitleEditor };
TDblClickAction DblClickActionFor(const TChartSelection &selection, TGraphDisplayMode mode);

// Whether "Range" edits this axis: not the time axis of the online graph, which the live
// display places itself.
bool AxisRangeEditable(int axis, TGraphDisplayMode mode);

// "Apply to all": the line pen (width, style, ending; not its colour) and the whole marks
// look of one series given to every other series.
void ApplySeriesLookToAll(TChartModel &chart, int from);

class TChartElementMenus : public QObject {
    Q_OBJECT
public:
    explicit TChartElementMenus(TfGraphForm &form);
    ~TChartElementMenus() override;

    QMenu *PopupLegend = nullptr;
    QMenu *PopupMenuAxis = nullptr;
    QMenu *PopupMenuSeries = nullptr;
    QMenu *PopupMenuTitle = nullptr;
    QMenu *PopupMenuPanel = nullptr;

    // The menu of a selection; nullptr for an annotation (its menu comes from the annotations).
    QMenu *MenuFor(const TChartSelection &selection) const;
    // Shows the selected element's state in the menu (what its popup event does).
    void Prepare(QMenu *menu);
    // An item by its object name, searched in sub-menus too.
    static QAction *Item(const QMenu *menu, const QString &name);

    // Handlers the window reaches directly (double-click shortcuts).
    void ChartColor();
    void SeriesColor();

private:
    void BuildLegend();
    void BuildTitle();
    void BuildPanel();
    void BuildAxis();
    void BuildSeries();
    void PrepareLegend();
    void PrepareTitle();
    void PreparePanel();
    void PrepareAxis();
    void PrepareSeries();

    TitleLook *SelectedTitle();
    AxisLook *SelectedAxis();
    TChartSeries *SelectedSeries();
    // The look changed: modified, repainted, the inspector rebuilt.
    void Changed(bool modified = true);
    void FontToBandItems(const ChartFont &font);

    TfGraphForm &m_form;
};

