#pragma once
// The graph window: the history graph of a loaded interval (display mode 5) and the live
// online graph (mode 6), with its toolbar, series list, status bar, zoom and tool modes.
#include "graph/chart/ChartModel.h"
#include "graph/chart/ChartSelection.h"
#include "graph/window/uVireoChartListBox.h"
#include "graph/chart/ChartZoom.h"
#include "graph/window/TGraphSeriesModel.h"
#include "graph/window/uLightGraphGlob.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;

class QListWidgetItem;
class QMenu;
class QPushButton;
class QTableWidget;
class QTimer;
class QSplitter;
class QStatusBar;
class QToolButton;
class QWidget;
class TChartElementMenus;
class TChartSelectionMark;
class TChartScrollBarC;
class TChartView;
class TGraphDisplayViews;
class TGraphNotes;
class TGraphPatterns;
class TVireoLog;

// Channel index, note text (empty deletes the note) and sample time; true when the database
// took the note.
using TFlatItemNoteEvent = std::function<bool(int AChannelIndex, const QString &ANote, TDateTime ADateTime)>;

// Graph log category of zoom and wheel traces.
inline constexpr std::uint8_t GraphLogZoom = 4;

class TfGraphForm : public QDialog {
    Q_OBJECT
public:
    explicit TfGraphForm(QWidget *parent = nullptr);
    ~TfGraphForm() override;

    // Window state.
    TGraphDisplayMode DisplayMode = gdmDatabase;
    bool Modified = false;
    QString CaptionText;
    std::vector<QWidget *> ToolbarControls;  // not owned
    std::unique_ptr<TVireoLog> Log;
    TFlatItemNoteEvent OnDBNoteChanged;
    int CurrentSeries = 0;

    TChartModel &Chart() { return m_chart; }
    TGraphSeriesModel &SeriesModel() { return *m_series; }
    TChartView *chMainChart = nullptr;

    void SetDisplayMode(TGraphDisplayMode Mode);
    void ArrangeToolbar();
    // Places the visible toolbar controls in rows as wide as the window.
    void LayoutToolbar();
    void SetCaption(const QString &Text);
    void MarkModified(bool Value);
    void ShowClosingPanel(bool Value);
    void FillSeriesList();
    // Widens the side panel so that the series list shows its longest title whole, as far as
    // the chart keeps most of the window.
    void FitSeriesListWidth();
    // Operations 0..7 on the listed series (all, first only, 2nd axis off, alarm 1 lines
    // on/off, alarm 2 lines on/off, two-state off); the chart and the list follow.
    void SetSeriesVisibility(int Operation);
    // The mode text of status panel 2 ("Full display" or the floating display text); a tool
    // or zoom text that goes leaves it there again.
    void ShowDisplayStatus(bool Floating);
    // Work of a toolbar control that the window does not do itself (copy, print, report,
    // annotations, templates): the control is enabled exactly while its action is set.
    void SetToolAction(const QString &name, std::function<void()> action);
    // Shows the inspector while it has rows to show.
    void UpdateInspector();
    // "Print" (settings dialog, then the paged preview) and "Print current screen" (Instant):
    // the chart's look, zoom and scroll bars are as before afterwards.
    void PrintGraph(bool Instant);
    // Brings the chart drawing and the series list in line with the model.
    void RefreshChart();
    // Whether notes of samples may be written from this window (a note callback is bound only
    // where the login may write notes).
    bool DBNotesWritable() const { return bool(OnDBNoteChanged); }
    // Writes a note through OnDBNoteChanged; without it the window answers as the history grid
    // does and writes nothing. True when the note was handed on.
    bool DBNoteChanged(int AChannelIndex, const QString &ANote, TDateTime ADateTime);
    // A callout for the note of a sample drawn by a series.
    void AddDBNote(const QString &Note, int SeriesIndex, double X, double Y, const void *Sample);
    // Annotations and notes: their buttons, menu, editor and placement.
    std::unique_ptr<TGraphNotes> Notes;

    // The online graph's display views: the look of "Last" is loaded now and written when
    // the window closes.
    void InitDisplayViews();
    std::unique_ptr<TGraphDisplayViews> Views;
    // The graph templates: list, template combo box and template manager.
    std::unique_ptr<TGraphPatterns> Patterns;

    // The main window's alert while this modal window covers it: the alert text beside the
    // status bar and its Confirm button (offered or not). OnConfirmAlarm confirms as the
    // strip's button does.
    void ShowAlarm(bool Shown, bool Confirmable, const QString &Text);
    bool AlarmShown() const;
    std::function<void()> OnConfirmAlarm;
    QWidget *pAlarm = nullptr;
    QLabel *lAlarm = nullptr;
    QPushButton *bAlarmConfirm = nullptr;
    // Called for every new window: gives it the alert's state and its Confirm (set by the
    // viewer, which owns the alert strip).
    static std::function<void(TfGraphForm &)> AlarmSource;

    // Shows the window modally; tests replace it so that nothing blocks.
    static std::function<int(TfGraphForm *)> ExecHook;
    static int RunModal(TfGraphForm *form);

    // Tool modes: 0 selection, 1 zoom, 2 hand.
    void SetToolMode(bool FromButton, int Mode);
    int ToolMode() const;
    void SelectionMode(bool On);
    void ZoomMode(bool On);
    void HandMode(bool On);

    // Zoom.
    TZoomUndoList ZoomUndoList;
    int ZoomUndoIndex() const { return ZoomUndoList.Index(); }
    TAxisRange MouseDownLeft, MouseDownRight, MouseDownBottom;
    TZoomOutLimit ZoomOutLimitLeft, ZoomOutLimitRight, ZoomOutLimitBottom;
    int SavedToolMode = 0;
    bool FirstDrawPending = true;
    bool KeepAxisOffsets = false;
    bool MouseHeld = false;
    bool ZoomHorizontalOnly = false;  // the zoom direction chosen at the last press

    bool RightAxisInUse() const;
    void CaptureMouseDownRanges();
    bool ZoomInLimits();
    void CaptureZoomOutLimits(bool Clear);
    // Zooms the time axis (and the value axes unless horizontal) to a value rectangle and
    // runs the zoom checks, as a finished zoom drag does.
    void ZoomToValues(double x0, double x1, double y0, double y1, bool horizontalOnly);
    void ChartZoomEx(bool FromChartZoom);
    void chMainChartUndoZoom();
    void DoUndoZoom();
    void ApplyZoomRecord();
    void PushCurrentZoom();
    void UpdateAxisOffsets();
    void SetAxisOffsets(int axis, int minOffset, int maxOffset);
    // One wheel step (delta > 0 zooms in).
    void WheelStep(int delta);
    void sbUndoZoomClick();
    void sbRedoZoomClick();
    void sbUnZoomClick();
    // Moves the axes by a pixel delta (hand mode).
    void PanBy(int dx, int dy);

    // Controls other parts and tests reach.
    QWidget *pToolbarPanel = nullptr;
    QWidget *pInspectorsPanel = nullptr;
    QWidget *PanelTabs = nullptr;
    QSplitter *PanelSplitter = nullptr;  // between the side panel and the chart
    TVireoChartListBox *bChartListBox = nullptr;
    QWidget *pSeriesListButtons = nullptr;  // the visibility operations above the list
    QMenu *PmSeriesList = nullptr;          // the list's popup menu
    QTableWidget *Inspector = nullptr;
    QComboBox *ComboBoxParts = nullptr;
    QStatusBar *stbStatusBar = nullptr;
    std::vector<QLabel *> StatusPanels;
    QFrame *PnlCloseInfo = nullptr;
    QLabel *LabCloseInfo = nullptr;
    TChartScrollBarC *BottomScrollBar = nullptr;
    TChartScrollBarC *LeftScrollBar = nullptr;
    TChartScrollBarC *RightScrollBar = nullptr;
    QToolButton *Button(const char *name) const;
    // A button of the row above the series list.
    QToolButton *SeriesListButton(const char *name) const;
    QString StatusText(int panel) const;
    void SetStatusText(int panel, const QString &text);

    // Status panel texts and the wheel/zoom steps use these.
    void ChartMouseDown(QMouseEvent *event);
    void ChartMouseMove(QMouseEvent *event);
    // Status text (and, with value hints on, the hint) of the chart under the pointer.
    void ShowHover(const QPoint &pos);
    void ChartMouseUp(QMouseEvent *event);
    void ChartMouseWheel(QWheelEvent *event);

    // Element selection, element menus and inspector (uLightGraphSelect.cpp).
    TChartSelection Selection;
    std::unique_ptr<TChartElementMenus> ElementMenus;
    QMenu *ChartPopupMenu = nullptr;  // the selected element's menu, shown on a right click
    TChartSelectionMark *SelectionMark = nullptr;  // handles around the selected element
    int HoveredSeries = -1;           // the series point under the pointer (status panel 1)
    int HoveredPoint = -1;
    // The annotations' part, wired by their owner: the annotation drawn at a position (-1
    // none), its popup menu and its text editor.
    std::function<int(const QPoint &)> AnnotationAt;
    std::function<QMenu *(int annotation)> AnnotationMenu;
    std::function<void(int annotation)> AnnotationTextEditor;
    void OnSelected();
    void SelectAt(const QPoint &pos);
    void ComboBoxPartsChange(int index);
    void RefreshInspector();
    void chMainChartDblClick();
    void sbHintsClick(bool down);
    void PMAxisRangeClick();
    // Element editor of a kind on the selection; true when it reports a change.
    bool EditElement(int kind);
    // "&Title..." of the series menu: true when the selected series took a new title.
    bool EditSeriesTitle();
    void bChartListBoxClick();
    void stbStatusBarDrawPanel();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InstallElementSelection();
    void ShowElementHover(const QPoint &pos);
    // Range of an axis through the display range dialog, while the element editor has none.
    QTimer *m_hintTimer = nullptr;  // the value hint shows after a pause of the pointer
    QPoint m_hintPos;
    QString m_hintText;
    // Steps of construction, run by the constructor in this order.
    void CreateLogAndSeriesModel();
    void BuildInspectorsPanel(); // the series list, part selector and inspector on the left
    void BuildChartView();       // the chart in PanelTabs and its mouse and drawing hooks
    void BuildScrollBars();
    void BuildClosingPanel();
    // Zoom, legend and axis label settings of a new chart, then the zoom-out limits.
    void ApplyChartDefaults();
    void BuildToolbar();
    void BuildStatusBar();
    void BuildAlarmPanel();
    void BuildSeriesListOperations();
    // Status panel 2 back to the mode text once a tool or zoom text is done.
    void ClearToolStatus();
    // The ticks of the list as the chart shows its series.
    void SyncListTicks();
    void UpdateSeriesListOperations();
    void LayoutPanelTabs();
    void LogZoom(const QString &msg);
    TAxisRange RangeOf(int axis) const;
    void SetRange(int axis, const TAxisRange &r);
    // The bars the window shows and recalculates (bottom, left, right).
    std::vector<TChartScrollBarC *> ScrollBarsInUse() const;
    void ShowScrollBars(bool show);
    void RecalcScrollBars();
    void SeriesListItemChanged(QListWidgetItem *item);

    TChartModel m_chart;
    std::unique_ptr<TGraphSeriesModel> m_series;
    QPoint m_dragStart;
    QPoint m_dragLast;
    bool m_zoomDragging = false;
    bool m_panning = false;
    bool m_fillingList = false;
    bool m_waitCursor = false;  // the hourglass set for a drawing
    QString m_modeText;         // the mode text of status panel 2
    std::map<QString, std::function<void()>> m_toolActions;  // by control name
};

// The open windows (at most one of each use).
extern QPointer<TfGraphForm> HistoryGraphForm;
extern QPointer<TfGraphForm> OnlineGraphForm;
