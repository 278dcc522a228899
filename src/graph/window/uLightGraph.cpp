/*
 * Runs a chart window with a series list, toolbar, scroll bars, status bar and alarm strip around
 * one chart model, m_chart. The chart view's mouse signals reach the ChartMouse handlers, which
 * turn pixels into axis ranges and write them with SetRange. A rubber-band zoom then passes
 * ChartZoomEx, which accepts it into ZoomUndoList or puts the old ranges back. The checked toolbar
 * buttons are the tool mode, and SetToolMode keeps them in step with cursor, hint and context
 * menu. SetDisplayMode must come before ArrangeToolbar, which picks the tools by DisplayMode.
 */
#include "graph/window/uLightGraph.h"
#include "graph/store/TGraphDisplayViews.h"
#include "graph/print/GraphOutputActions.h"
#include "graph/templates/TGraphPatterns.h"

#include "graph/chart/ChartHover.h"
#include "graph/chart/ChartScrollBarC.h"
#include "graph/chart/ChartView.h"
#include "graph/window/ChartElementMenus.h"
#include "graph/window/GraphFormPlacement.h"
#include "graph/window/uLightGraphNotes.h"
#include "model/QuorAppFolders.h"
#include "model/VireoLog.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"

#include <QApplication>
#include <QPushButton>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolTip>
#include <QTableWidget>
#include <QToolButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

// A QPointer becomes null by itself when its window is destroyed, so code that finds one set can
// use the window without owning it.
QPointer<TfGraphForm> HistoryGraphForm;
QPointer<TfGraphForm> OnlineGraphForm;

namespace {

// Button and Check both become a QToolButton and differ in being checkable. Bevel is a thin
// separator line, and Panel is a container with a button of its own inside.
enum class Ctl { Button, Check, Bevel, Combo, Panel };

// One row of the toolbar table. BuildToolbar makes a widget from it and stores the tag as a
// property, because ArrangeToolbar later works on the widgets and no longer on the table.
struct ToolDef {
    // Sort key and lookup value for the mode's tag set. A control with tag 0 is hidden by
    // ArrangeToolbar in every mode.
    int tag;
    // Becomes the widget's object name, by which Button() and SetToolAction find it. Changing it
    // here means changing each lookup string too.
    const char *name;
    Ctl kind;
    const char *label;
    // May hold two texts split by a bar. "Display width|Set display width manualy" gives the tool
    // tip "Display width" and the status tip "Set display width manualy"; without a bar both get
    // the whole text.
    const char *hint;
};

// The toolbar controls; the tag decides visibility and order.
const ToolDef kTools[] = {
    {1, "SBOpen", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Open"), QT_TRANSLATE_NOOP("TfGraphForm", "Load graph properties")},
    {2, "sbSaveGraphProp", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Save"), QT_TRANSLATE_NOOP("TfGraphForm", "Save graph properties")},
    {3, "sbDispView", Ctl::Check, QT_TRANSLATE_NOOP("TfGraphForm", "View"), QT_TRANSLATE_NOOP("TfGraphForm", "View graph|Allow you to view display graph.")},
    {9, "BevIO", Ctl::Bevel, "", ""},
    {10, "sbCopyToClipboard", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Copy"), QT_TRANSLATE_NOOP("TfGraphForm", "Copy to clipboard")},
    {11, "SbReport", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Report"), QT_TRANSLATE_NOOP("TfGraphForm", "Report")},
    {12, "sbPDFExport", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "PDF"), QT_TRANSLATE_NOOP("TfGraphForm", "PDF Export")},
    {13, "sbPrintGraph", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Print"), QT_TRANSLATE_NOOP("TfGraphForm", "Print")},
    {14, "SbInstantPrint", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Screen"), QT_TRANSLATE_NOOP("TfGraphForm", "Print current screen")},
    {19, "BevBasic", Ctl::Bevel, "", ""},
    {20, "SbSeriesMode", Ctl::Check, QT_TRANSLATE_NOOP("TfGraphForm", "Single"), ""},
    {21, "sbShowInspector", Ctl::Check, QT_TRANSLATE_NOOP("TfGraphForm", "Channels"), QT_TRANSLATE_NOOP("TfGraphForm", "Show channels properties")},
    {22, "sbHints", Ctl::Check, QT_TRANSLATE_NOOP("TfGraphForm", "Hints"), QT_TRANSLATE_NOOP("TfGraphForm", "Show values hints")},
    {23, "SBDispWidth", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Width"), QT_TRANSLATE_NOOP("TfGraphForm", "Display width|Set display width manualy")},
    {29, "BevManip", Ctl::Bevel, "", ""},
    {30, "sbSelection", Ctl::Check, QT_TRANSLATE_NOOP("TfGraphForm", "Select"), QT_TRANSLATE_NOOP("TfGraphForm", "Selection")},
    {31, "sbAnnotation", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Note"), QT_TRANSLATE_NOOP("TfGraphForm", "Annotation")},
    {32, "SbAnnotationPointer", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Pointer"), QT_TRANSLATE_NOOP("TfGraphForm", "Annotation pointer")},
    {33, "sbZoom", Ctl::Check, QT_TRANSLATE_NOOP("TfGraphForm", "Zoom"), QT_TRANSLATE_NOOP("TfGraphForm", "Enable Zoom")},
    {34, "sbUndoZoom", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Undo"), QT_TRANSLATE_NOOP("TfGraphForm", "Undo Zoom")},
    {35, "sbRedoZoom", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Redo"), QT_TRANSLATE_NOOP("TfGraphForm", "Redo Zoom")},
    {36, "sbUnZoom", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Unzoom"), QT_TRANSLATE_NOOP("TfGraphForm", "Unzoom")},
    {37, "SbHand", Ctl::Check, QT_TRANSLATE_NOOP("TfGraphForm", "Hand"), QT_TRANSLATE_NOOP("TfGraphForm", "Hand Tool")},
    {39, "BevTemplates", Ctl::Bevel, "", ""},
    {40, "SbPatternApply", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Templates"), QT_TRANSLATE_NOOP("TfGraphForm", "Template manager")},
    {42, "CbPatterns", Ctl::Combo, "", QT_TRANSLATE_NOOP("TfGraphForm", "Template")},
    {90, "SBDispTemplateSave", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Save view"), ""},
    {91, "SBDispTemplateDel", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Delete view"), ""},
    {92, "CBDispTemplate", Ctl::Combo, "", ""},
    {0, "sbEditGraph", Ctl::Button, QT_TRANSLATE_NOOP("TfGraphForm", "Options"), QT_TRANSLATE_NOOP("TfGraphForm", "Options")},
    {0, "sbDrawPoints", Ctl::Check, QT_TRANSLATE_NOOP("TfGraphForm", "Points"), QT_TRANSLATE_NOOP("TfGraphForm", "Draw points mode")},
    {0, "PnlPatterns", Ctl::Panel, "", ""},
};

// Toolbar controls whose work is done outside the window: disabled until an action is set.
const char *const kActionTools[] = {"sbCopyToClipboard", "SbReport",     "sbPDFExport",
                                    "sbPrintGraph",      "SbInstantPrint", "sbAnnotation",
                                    "SbAnnotationPointer", "SbPatternApply", "CbPatterns"};

// Ties one visibility operation to its button and its menu item. The texts are only marked for
// translation here; tr() translates them when BuildSeriesListOperations creates the controls.
struct SeriesOpDef {
    // Passed unchanged to the series model. The number is also tested here: 0 is barred in
    // single-series mode, and 3 and 7 start a new group in the menu.
    int operation;
    const char *name;   // the button above the list, empty for a menu item only
    const char *label;  // the button's face
    const char *hint;   // the button's hint
    const char *item;   // the popup item, empty when the menu has none
};

// The visibility operations of the series list: buttons above it and its popup items.
const SeriesOpDef kSeriesOps[] = {
    {0, "SbSerPropOptSerVisOn", QT_TRANSLATE_NOOP("TfGraphForm", "All"),
     QT_TRANSLATE_NOOP("TfGraphForm", "Display all series"), QT_TRANSLATE_NOOP("TfGraphForm", "Select all")},
    {1, "SbSerPropOptSerVisOff", QT_TRANSLATE_NOOP("TfGraphForm", "One"),
     QT_TRANSLATE_NOOP("TfGraphForm", "Hide all series"), QT_TRANSLATE_NOOP("TfGraphForm", "Select none")},
    {2, "SbSerPropOptSerY2Off", QT_TRANSLATE_NOOP("TfGraphForm", "Y1"),
     QT_TRANSLATE_NOOP("TfGraphForm", "Cancel 2nd axis assigning"), ""},
    {3, "SbSerPropOptAlarm1On", QT_TRANSLATE_NOOP("TfGraphForm", "A1+"),
     QT_TRANSLATE_NOOP("TfGraphForm", "Display all alarm 1 series"), QT_TRANSLATE_NOOP("TfGraphForm", "Select all alarm 1")},
    {4, "SbSerPropOptAlarm1Off", QT_TRANSLATE_NOOP("TfGraphForm", "A1-"),
     QT_TRANSLATE_NOOP("TfGraphForm", "Hide all alarm 1 series"), QT_TRANSLATE_NOOP("TfGraphForm", "Select none alarm 1")},
    {5, "SbSerPropOptAlarm2On", QT_TRANSLATE_NOOP("TfGraphForm", "A2+"),
     QT_TRANSLATE_NOOP("TfGraphForm", "Display all alarm 2 series"), QT_TRANSLATE_NOOP("TfGraphForm", "Select all alarm 2")},
    {6, "SbSerPropOptAlarm2Off", QT_TRANSLATE_NOOP("TfGraphForm", "A2-"),
     QT_TRANSLATE_NOOP("TfGraphForm", "Hide all alarm 2 series"), QT_TRANSLATE_NOOP("TfGraphForm", "Select none alarm 2")},
    {7, "", "", "", QT_TRANSLATE_NOOP("TfGraphForm", "Select none bin")},
};

// Tools of the database mode. Only membership counts, since the order on screen comes from sorting
// the controls by tag. A tag missing from both lists, such as 1 or 90, stays hidden in both modes.
const std::vector<int> kMode5Tags = {10, 11, 12, 13, 14, 19, 20, 21, 22, 29, 30, 31,
                                     32, 33, 34, 35, 36, 37, 39, 40, 42};
// Tools of the online mode: no report, selection, annotation, zoom, hand or template tools, since
// the running display places the time axis itself.
const std::vector<int> kMode6Tags = {10, 12, 13, 14, 19, 20, 21, 22, 29};

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace

// Each builder relies on earlier ones: the list box and the legend callback need m_series, the
// scroll bars need PanelTabs and m_chart, and the series buttons need the side panel and its list.
// Keep the order when adding a part.
TfGraphForm::TfGraphForm(QWidget *parent) : QDialog(parent)
{
    // Creation, in the order the window's parts depend on each other.
    CreateLogAndSeriesModel();

    resize(1000, 640);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pToolbarPanel = new QWidget(this);
    pToolbarPanel->setObjectName(QStringLiteral("pToolbarPanel"));
    pToolbarPanel->setFixedHeight(32);
    root->addWidget(pToolbarPanel);

    // The side panel can be widened for long series titles; the chart takes the rest.
    PanelSplitter = new QSplitter(Qt::Horizontal, this);
    PanelSplitter->setObjectName(QStringLiteral("PanelSplitter"));
    PanelSplitter->setChildrenCollapsible(false);
    root->addWidget(PanelSplitter, 1);

    BuildInspectorsPanel();
    PanelSplitter->addWidget(pInspectorsPanel);

    PanelTabs = new QWidget(this);
    PanelTabs->setObjectName(QStringLiteral("PanelTabs"));
    // The children of PanelTabs are placed by hand and not by a layout, so its resize events are
    // caught in eventFilter and passed to LayoutPanelTabs.
    PanelTabs->installEventFilter(this);
    PanelSplitter->addWidget(PanelTabs);
    // Stretch 0 against 1 gives extra width to the chart when the window grows, while the side
    // panel keeps its width. The start sizes 217 and 783 add up to the window's 1000.
    PanelSplitter->setStretchFactor(0, 0);
    PanelSplitter->setStretchFactor(1, 1);
    PanelSplitter->setSizes({217, 783});

    BuildChartView();
    BuildScrollBars();
    BuildClosingPanel();

    BuildStatusBar();
    root->addWidget(stbStatusBar);
    BuildToolbar();
    BuildSeriesListOperations();

    LoadGraphFormPlacement(this);

    ApplyChartDefaults();
    // Lets a new window take over an alarm that is already active. When no source is set, the
    // strip stays hidden as BuildAlarmPanel left it.
    if (AlarmSource)
        AlarmSource(*this);

    // itemChanged also fires when code changes a tick, not just the user. FillSeriesList and
    // SyncListTicks therefore raise m_fillingList around their changes.
    connect(bChartListBox, &QListWidget::itemChanged, this, &TfGraphForm::SeriesListItemChanged);
    InstallGraphOutputActions(*this);
    InstallGraphTemplates(*this);
    Notes = std::make_unique<TGraphNotes>(*this);
    InstallElementSelection();
    // An annotation is selected, offered its menu and edited through the notes of the window.
    AnnotationAt = [this](const QPoint &pos) { return Notes->AnnotationAt(pos); };
    // The annotation is selected before its menu is fetched, so the menu's commands have the
    // clicked annotation as their target.
    AnnotationMenu = [this](int annotation) {
        Notes->Select(annotation);
        return Notes->Menu();
    };
    AnnotationTextEditor = [this](int annotation) { Notes->EditText(annotation); };
}

void TfGraphForm::CreateLogAndSeriesModel()
{
    // Before the program's folders are set (tools, tests) the log goes to the user's data
    // folder, never to the current directory.
    QString logFolder = QuorAppFolders::AppDataFolder;
    // writableLocation returns a path without a trailing slash, so one is added. AppDataFolder is
    // used as it stands and must already end with a separator, because the file name is appended
    // directly.
    if (logFolder.isEmpty())
        logFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/');
    // The log comes first because the series model receives a plain pointer to it in the next
    // step.
    Log = std::make_unique<TVireoLog>(logFolder + QStringLiteral("graph.log"));
    m_series = std::make_unique<TGraphSeriesModel>(m_chart, Log.get());
    // The live display moving on with time changes what is shown, not the look: the window
    // is not marked modified by it.
    m_series->OnShifted = [this] {
        // The model is created before the chart view, so a shift may be reported while there is no
        // view to refresh yet.
        if (chMainChart)
            chMainChart->RequestRefresh();
    };
}

// Builds the side panel from top to bottom: operation buttons, series list, part combo and
// inspector. The button row stays empty until BuildSeriesListOperations fills it, which needs the
// list made here.
void TfGraphForm::BuildInspectorsPanel()
{
    pInspectorsPanel = new QWidget(this);
    pInspectorsPanel->setObjectName(QStringLiteral("pInspectorsPanel"));
    pInspectorsPanel->setMinimumWidth(217);
    pInspectorsPanel->resize(217, pInspectorsPanel->height());
    auto *left = new QVBoxLayout(pInspectorsPanel);
    left->setContentsMargins(2, 2, 2, 2);
    pSeriesListButtons = new QWidget(pInspectorsPanel);
    pSeriesListButtons->setObjectName(QStringLiteral("pSeriesListButtons"));
    left->addWidget(pSeriesListButtons);
    bChartListBox = new TVireoChartListBox(pInspectorsPanel);
    bChartListBox->setObjectName(QStringLiteral("bChartListBox"));
    bChartListBox->SetSeriesModel(m_series.get());
    // A click on a check column changed the series: the bands re-stack and the chart repaints.
    bChartListBox->OnChangeActive = [this](int) {
        m_series->ArrangeCustomAxes();
        RefreshChart();
    };
    bChartListBox->OnChangeAxis = [this](int) { RefreshChart(); };
    bChartListBox->OnTitleChanged = [this](int) { RefreshChart(); };
    bChartListBox->OnChangeColor = [this](int) { RefreshChart(); };
    left->addWidget(bChartListBox, 2);
    ComboBoxParts = new QComboBox(pInspectorsPanel);
    ComboBoxParts->setObjectName(QStringLiteral("ComboBoxParts"));
    // showEvent selects index 0, so GrPartChart must stay first for the window to open on that
    // part.
    for (int id : {rsid::GrPartChart, rsid::GrPartLegend, rsid::GrPartTitle, rsid::GrPartSeries,
                   rsid::GrPartLeftAxis, rsid::GrPartRightAxis, rsid::GrPartBottomAxis})
        ComboBoxParts->addItem(rs(id));
    left->addWidget(ComboBoxParts);
    Inspector = new QTableWidget(0, 2, pInspectorsPanel);
    Inspector->setObjectName(QStringLiteral("Inspector"));
    Inspector->setStyleSheet(QStringLiteral("background: white"));
    left->addWidget(Inspector, 1);
    // The inspector starts with no rows, so this call hides it together with the combo. Call it
    // again after the row count changes, or the two keep their old visibility.
    UpdateInspector();
}

void TfGraphForm::BuildChartView()
{
    chMainChart = new TChartView(PanelTabs);
    chMainChart->setObjectName(QStringLiteral("chMainChart"));
    m_chart.Panel.Color = clWhite;
    // The view draws m_chart, which belongs to the window. Range changes made through SetRange
    // therefore show at the next redraw without being copied to the view.
    chMainChart->SetModel(&m_chart);
    chMainChart->LegendText = [this](int s) { return m_series->LegendText(s); };
    connect(chMainChart, &TChartView::MousePressed, this, &TfGraphForm::ChartMouseDown);
    connect(chMainChart, &TChartView::MouseMoved, this, &TfGraphForm::ChartMouseMove);
    connect(chMainChart, &TChartView::MouseReleased, this, &TfGraphForm::ChartMouseUp);
    connect(chMainChart, &TChartView::WheelTurned, this, &TfGraphForm::ChartMouseWheel);
    // The hourglass while the chart draws, unless a mouse button is held on it.
    connect(chMainChart, &TChartView::BeforeDraw, this, [this] {
        // The zoom-out limits used by WheelStep are taken once, from the ranges in effect at the
        // first draw. Until then they are empty, as ApplyChartDefaults cleared them.
        if (FirstDrawPending) {
            FirstDrawPending = false;
            CaptureZoomOutLimits(false);
        }
        // Override cursors form a stack in Qt. The flag allows one push until AfterDraw pops it; a
        // second push would leave the hourglass standing after the drawing is done.
        if (!MouseHeld && !m_waitCursor) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_waitCursor = true;
        }
    });
    connect(chMainChart, &TChartView::AfterDraw, this, [this] {
        if (m_waitCursor) {
            QGuiApplication::restoreOverrideCursor();
            m_waitCursor = false;
        }
    });
}

void TfGraphForm::BuildScrollBars()
{
    BottomScrollBar = new TChartScrollBarC(Qt::Horizontal, sbDefault, PanelTabs);
    LeftScrollBar = new TChartScrollBarC(Qt::Vertical, sbDefault, PanelTabs);
    RightScrollBar = new TChartScrollBarC(Qt::Vertical, sbOther, PanelTabs);
    // The bars start hidden because an unzoomed chart has nothing to scroll; ChartZoomEx and a
    // redo show them. Scrolling replots the chart.
    for (auto *b : {BottomScrollBar, LeftScrollBar, RightScrollBar}) {
        b->SetChart(&m_chart);
        b->OnScrolled = [this] { chMainChart->Replot(); };
        b->hide();
    }
}

void TfGraphForm::BuildClosingPanel()
{
    // This panel belongs to no layout: its size is fixed below and ShowClosingPanel computes its
    // place each time it is shown.
    PnlCloseInfo = new QFrame(PanelTabs);
    PnlCloseInfo->setObjectName(QStringLiteral("PnlCloseInfo"));
    PnlCloseInfo->setFrameShape(QFrame::Box);
    PnlCloseInfo->setAutoFillBackground(true);
    auto *cl = new QHBoxLayout(PnlCloseInfo);
    LabCloseInfo = new QLabel(rs(rsid::GrClosing), PnlCloseInfo);
    LabCloseInfo->setObjectName(QStringLiteral("LabCloseInfo"));
    cl->addWidget(LabCloseInfo);
    PnlCloseInfo->resize(260, 50);
    PnlCloseInfo->hide();
}

void TfGraphForm::ApplyChartDefaults()
{
    // Zooming stays off until ZoomMode(true) allows it. The flag also gates the wheel and the
    // right-button undo, not just the rubber band.
    m_chart.Zoom.Allow = false;
    m_chart.Legend.Shadow.HorizSize = m_chart.Legend.Shadow.VertSize = 0;
    m_chart.Axis(axLeft).LabelsFormat = QStringLiteral("#0.###");
    m_chart.Axis(axRight).LabelsFormat = QStringLiteral("#0.###");
    CaptureZoomOutLimits(true);
    UpdateAxisOffsets();
}

TfGraphForm::~TfGraphForm()
{
    // If the window goes away between BeforeDraw and AfterDraw, the pushed hourglass would
    // otherwise stay for the whole application.
    if (m_waitCursor)
        QGuiApplication::restoreOverrideCursor();
    // Placement is read back by the constructor of the next window. It is saved here while the
    // child widgets still exist, since Qt deletes them after this body has run.
    SaveGraphFormPlacement(this);
    // The global pointer is cleared only if it names this window, so another window registered in
    // the meantime keeps its place.
    if (HistoryGraphForm == this)
        HistoryGraphForm = nullptr;
    if (OnlineGraphForm == this)
        OnlineGraphForm = nullptr;
}

void TfGraphForm::BuildToolbar()
{
    for (const ToolDef &t : kTools) {
        QWidget *w = nullptr;
        switch (t.kind) {
        case Ctl::Button:
        case Ctl::Check: {
            auto *b = new QToolButton(pToolbarPanel);
            b->setText(tr(t.label));
            b->setCheckable(t.kind == Ctl::Check);
            b->setAutoRaise(true);
            w = b;
            break;
        }
        case Ctl::Bevel: {
            auto *f = new QFrame(pToolbarPanel);
            f->setFrameShape(QFrame::VLine);
            f->setFrameShadow(QFrame::Sunken);
            f->setFixedSize(2, 26);
            w = f;
            break;
        }
        case Ctl::Combo: {
            auto *c = new QComboBox(pToolbarPanel);
            c->setFixedWidth(150);
            w = c;
            break;
        }
        case Ctl::Panel: {
            w = new QWidget(pToolbarPanel);
            w->setFixedSize(30, 26);
            auto *inner = new QToolButton(w);
            inner->setObjectName(QStringLiteral("SbPatternManage"));
            inner->setProperty("Tag", 28);
            break;
        }
        }
        w->setObjectName(QString::fromLatin1(t.name));
        w->setProperty("Tag", t.tag);
        w->setProperty("Bevel", t.kind == Ctl::Bevel);
        const QString hint = tr(t.hint);
        // Section 0 is the text before the first bar and section -1 the text after the last, so a
        // hint without a bar fills both tips with the same words.
        if (!hint.isEmpty()) {
            w->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
            w->setStatusTip(hint.section(QLatin1Char('|'), -1));
        }
        if (t.kind != Ctl::Bevel && t.kind != Ctl::Panel)
            w->resize(w->sizeHint().width(), 26);
        // Only the height position is set here; LayoutToolbar assigns x once the visible tools and
        // their order are known.
        w->move(w->x(), 3);
        ToolbarControls.push_back(w);
    }
    // Checked before its toggled signal is connected further down, so no slot runs. The side panel
    // is visible from the start and matches the button.
    Button("sbShowInspector")->setChecked(true);
    Button("sbUndoZoom")->setEnabled(false);
    Button("sbRedoZoom")->setEnabled(false);
    // The lookup result is used without a test, so every name in kActionTools must also stand in
    // kTools with the same spelling.
    for (const char *name : kActionTools) {
        QWidget *w = pToolbarPanel->findChild<QWidget *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        w->setEnabled(false);
        const QString key = w->objectName();
        // The action is looked up at each click and not bound now. SetToolAction can therefore
        // set, replace or clear it at any time without touching the connections.
        auto run = [this, key] {
            const auto it = m_toolActions.find(key);
            if (it != m_toolActions.end() && it->second)
                it->second();
        };
        if (auto *b = qobject_cast<QToolButton *>(w))
            connect(b, &QToolButton::clicked, this, run);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            connect(c, &QComboBox::activated, this, run);
    }

    connect(Button("sbShowInspector"), &QToolButton::toggled, this, [this](bool on) {
        pInspectorsPanel->setVisible(on);
    });
    // The three tool buttons use clicked and not toggled, because SetToolMode itself calls
    // setChecked. That emits toggled but never clicked, so the mode change cannot call itself
    // again.
    connect(Button("sbSelection"), &QToolButton::clicked, this, [this] { SetToolMode(true, 0); });
    connect(Button("sbZoom"), &QToolButton::clicked, this, [this] { SetToolMode(true, 1); });
    connect(Button("SbHand"), &QToolButton::clicked, this, [this] { SetToolMode(true, 2); });
    connect(Button("sbUndoZoom"), &QToolButton::clicked, this, [this] { sbUndoZoomClick(); });
    connect(Button("sbRedoZoom"), &QToolButton::clicked, this, [this] { sbRedoZoomClick(); });
    connect(Button("sbUnZoom"), &QToolButton::clicked, this, [this] { sbUnZoomClick(); });
    // Switching the hints on returns to selection mode, which ends a running zoom or hand tool.
    // Switching them off leaves the tool mode alone.
    connect(Button("sbHints"), &QToolButton::toggled, this, [this](bool on) {
        if (on)
            SetToolMode(false, 0);
    });
    // The model changes first, since the list and the state of the "All" operation are then read
    // back from it.
    connect(Button("SbSeriesMode"), &QToolButton::toggled, this, [this](bool on) {
        m_series->SetSeriesMode(on);
        FillSeriesList();
        UpdateSeriesListOperations();
        RefreshChart();
    });
}

// Stores the work behind a toolbar control and enables it; an empty function disables it again.
// Unknown names are ignored. A stored action runs only for the names in kActionTools, as
// BuildToolbar connects just those to the lookup.
void TfGraphForm::SetToolAction(const QString &name, std::function<void()> action)
{
    QWidget *w = pToolbarPanel->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    if (!w)
        return;
    // Tested before the move, because a moved-from std::function is left in an unspecified state.
    const bool set = bool(action);
    m_toolActions[name] = std::move(action);
    w->setEnabled(set);
}

// Creates the buttons above the list and the popup menu from the same table, both ending in
// SetSeriesVisibility. An empty name leaves out the button (operation 7), and an empty item leaves
// out the menu entry (operation 2).
void TfGraphForm::BuildSeriesListOperations()
{
    auto *row = new QHBoxLayout(pSeriesListButtons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    PmSeriesList = new QMenu(bChartListBox);
    PmSeriesList->setObjectName(QStringLiteral("PmSeriesList"));
    for (const SeriesOpDef &op : kSeriesOps) {
        const int operation = op.operation;
        if (*op.name) {
            auto *b = new QToolButton(pSeriesListButtons);
            b->setObjectName(QString::fromLatin1(op.name));
            b->setText(tr(op.label));
            b->setToolTip(tr(op.hint));
            b->setStatusTip(tr(op.hint));
            b->setAutoRaise(true);
            b->setFixedHeight(22);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            b->setMinimumWidth(20);
            connect(b, &QToolButton::clicked, this, [this, operation] { SetSeriesVisibility(operation); });
            row->addWidget(b);
        }
        if (*op.item) {
            // The separators split the menu into three groups: operations 0 and 1, then the alarm
            // operations 3 to 6, then 7.
            if (operation == 3 || operation == 7)
                PmSeriesList->addSeparator();
            QAction *a = PmSeriesList->addAction(tr(op.item));
            a->setObjectName(QStringLiteral("PmSeriesListOp%1").arg(operation));
            // UpdateSeriesListOperations finds the "Select all" entry by this number.
            a->setData(operation);
            connect(a, &QAction::triggered, this, [this, operation] { SetSeriesVisibility(operation); });
        }
    }
    bChartListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bChartListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A scroll area reports the click in coordinates of its viewport, so the position is
        // mapped from there and not from the list's frame.
        PmSeriesList->popup(bChartListBox->viewport()->mapToGlobal(pos));
    });
    UpdateSeriesListOperations();
}

QToolButton *TfGraphForm::SeriesListButton(const char *name) const
{
    return pSeriesListButtons->findChild<QToolButton *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

void TfGraphForm::UpdateSeriesListOperations()
{
    // Single-series mode shows one series: "all series" would break it.
    const bool single = m_series->SingleMode();
    SeriesListButton("SbSerPropOptSerVisOn")->setEnabled(!single);
    // A separator carries no data, and its empty value reads as 0 like operation 0. The extra test
    // keeps separators out of the match.
    for (QAction *a : PmSeriesList->actions())
        if (a->data().toInt() == 0 && !a->isSeparator())
            a->setEnabled(!single);
}

void TfGraphForm::SetSeriesVisibility(int Operation)
{
    // Repeats the rule of the disabled button for callers that reach this method directly. Without
    // it "all series" could be applied while single-series mode is on.
    if (Operation == 0 && m_series->SingleMode())
        return;
    m_series->SetSeriesVisibility(Operation);
    SyncListTicks();
    RefreshChart();
}

void TfGraphForm::UpdateInspector()
{
    const bool rows = Inspector->rowCount() > 0;
    // The part combo only chooses what the inspector shows.
    ComboBoxParts->setVisible(rows);
    Inspector->setVisible(rows);
}

void TfGraphForm::BuildStatusBar()
{
    stbStatusBar = new QStatusBar(this);
    stbStatusBar->setObjectName(QStringLiteral("stbStatusBar"));
    stbStatusBar->setSizeGripEnabled(false);
    // The index is the panel number used by StatusText and SetStatusText: 0 for chart messages, 2
    // for the display mode and tool hints, 3 for the modified mark. Inserting a panel shifts these
    // numbers everywhere.
    const int widths[] = {300, 20, 420, 50, 30, 30, 30};
    for (int i = 0; i < 7; ++i) {
        auto *l = new QLabel(stbStatusBar);
        if (i == 2) {
            // The mode panel follows the window's width (resizeEvent) but never asks for it:
            // a panel that insisted on its width would widen the window at every layout.
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            l->setMaximumWidth(widths[i]);
        } else {
            l->setFixedWidth(widths[i]);
        }
        if (i == 0)
            l->setText(tr("Chart"));
        if (i == 3)
            l->setAlignment(Qt::AlignCenter);
        stbStatusBar->addWidget(l, i == 2 ? 1 : 0);
        StatusPanels.push_back(l);
    }
    BuildAlarmPanel();
}

void TfGraphForm::BuildAlarmPanel()
{
    // Red as the main window's strip, which this modal window may cover.
    pAlarm = new QWidget(stbStatusBar);
    pAlarm->setObjectName(QStringLiteral("pAlarm"));
    QPalette p = pAlarm->palette();
    p.setColor(QPalette::Window, Qt::red);
    p.setColor(QPalette::WindowText, Qt::white);
    pAlarm->setPalette(p);
    pAlarm->setAutoFillBackground(true);
    auto *lay = new QHBoxLayout(pAlarm);
    lay->setContentsMargins(6, 0, 1, 0);
    lay->setSpacing(6);
    lAlarm = new QLabel(pAlarm);
    lAlarm->setObjectName(QStringLiteral("lAlarm"));
    QFont bold = lAlarm->font();
    bold.setBold(true);
    lAlarm->setFont(bold);
    lay->addWidget(lAlarm);
    bAlarmConfirm = new QPushButton(pAlarm);
    bAlarmConfirm->setObjectName(QStringLiteral("bAlarmConfirm"));
    bAlarmConfirm->setFixedHeight(20);
    lay->addWidget(bAlarmConfirm);
    connect(bAlarmConfirm, &QPushButton::clicked, this, [this] {
        SlotGuard::run([this] {
            if (OnConfirmAlarm)
                OnConfirmAlarm();
        });
    });
    // A permanent widget sits at the right end of the bar, where temporary messages such as status
    // tips do not cover it.
    stbStatusBar->addPermanentWidget(pAlarm);
    pAlarm->hide();
}

std::function<void(TfGraphForm &)> TfGraphForm::AlarmSource;

// Updates the whole strip in one call, so text and confirm button are right before it appears. The
// button's text comes from the TfrQuorAlerting translation context and not from this class's own.
void TfGraphForm::ShowAlarm(bool Shown, bool Confirmable, const QString &Text)
{
    lAlarm->setText(Text);
    bAlarmConfirm->setText(QCoreApplication::translate("TfrQuorAlerting", "Confirm"));
    bAlarmConfirm->setVisible(Confirmable);
    pAlarm->setVisible(Shown);
}

// Tests isHidden and not isVisible, because a child counts as invisible while its window is not
// shown. An alarm set on a window that has not opened yet is still reported.
bool TfGraphForm::AlarmShown() const { return !pAlarm->isHidden(); }

QToolButton *TfGraphForm::Button(const char *name) const
{
    return pToolbarPanel->findChild<QToolButton *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

QString TfGraphForm::StatusText(int panel) const { return StatusPanels.at(std::size_t(panel))->text(); }

void TfGraphForm::SetStatusText(int panel, const QString &text) { StatusPanels.at(std::size_t(panel))->setText(text); }

void TfGraphForm::LogZoom(const QString &msg)
{
    if (Log)
        Log->WriteLogIf(GraphLogZoom, msg);
}

// Stores the mode here and in the series model, which must agree. For the database and online
// modes it also turns the dialog into an ordinary window. Changing the flags hides a window that
// is already shown, so call this before showing it.
void TfGraphForm::SetDisplayMode(TGraphDisplayMode Mode)
{
    DisplayMode = Mode;
    m_series->DisplayMode = Mode;
    if (Mode == gdmDatabase || Mode == gdmOnline) {
        // Changing the flags makes the window anew: the stored placement (its place, which
        // would otherwise move by the frame at every opening, and a maximised state) is kept.
        const Qt::WindowStates state = windowState();
        const QRect placed = geometry();
        // WA_Moved tells whether the window was given a position. If not, the geometry is not
        // forced back and the window system may choose the place.
        const bool moved = testAttribute(Qt::WA_Moved);
        setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                       | Qt::WindowCloseButtonHint);
        if (moved)
            setGeometry(placed);
        // The minimised state is dropped so that the window does not open in the task bar, while a
        // maximised state survives.
        setWindowState(state & ~Qt::WindowMinimized);
    }
}

// Selects the tools of the current mode, sorts them by tag and lays them out. Modes other than
// online and database get an empty set, so all tools are hidden.
void TfGraphForm::ArrangeToolbar()
{
    const std::vector<int> &set = DisplayMode == gdmOnline ? kMode6Tags
        : DisplayMode == gdmDatabase                      ? kMode5Tags
                                                          : std::vector<int>{};
    // Online mode has no tool buttons to leave zoom or hand with, so selection is forced here. The
    // time bar is switched off because the live display moves that axis.
    if (DisplayMode == gdmOnline) {
        SetToolMode(false, 0);
        BottomScrollBar->setEnabled(false);
        BottomScrollBar->hide();
    }
    std::vector<QWidget *> sorted = ToolbarControls;
    // The sort is stable, so controls that share a tag, as the ones with tag 0 do, keep the order
    // of the table.
    std::stable_sort(sorted.begin(), sorted.end(), [](QWidget *a, QWidget *b) {
        return a->property("Tag").toInt() < b->property("Tag").toInt();
    });
    for (QWidget *w : sorted) {
        const int tag = w->property("Tag").toInt();
        w->setVisible(tag > 0 && tag <= 255 && std::find(set.begin(), set.end(), tag) != set.end());
    }
    // LayoutToolbar walks this list from left to right, so the sorted order must be stored before
    // it is called.
    ToolbarControls = sorted;
    LayoutToolbar();
}

void TfGraphForm::LayoutToolbar()
{
    // Left to right from x = 4 (a bevel 4 pixels in, 8 pixels added); a control that would
    // pass the window's right edge starts a new row, so every tool stays reachable.
    constexpr int rowHeight = 30, firstTop = 3;
    const int room = std::max(width(), 40);
    int x = 4, row = 0;
    for (QWidget *w : ToolbarControls) {
        // isHidden is true just for controls hidden on purpose. isVisible would be false for all
        // of them before the window is shown, and the first layout would place nothing.
        if (w->isHidden())
            continue;
        const bool bevel = w->property("Bevel").toBool();
        const int need = bevel ? w->width() + 8 : w->width();
        // With a window 1000 wide, a 40 pixel tool at x = 980 would reach 1020, so it moves to x =
        // 4 in the next row, at top 33. The test x > 4 keeps a control wider than the window in
        // its row instead of leaving an empty row above it.
        if (x > 4 && x + need > room) {
            x = 4;
            ++row;
        }
        const int top = firstTop + row * rowHeight;
        if (bevel) {
            // A bevel 2 pixels wide takes 10: at x = 100 the line stands at 104 and the next tool
            // starts at 110.
            w->move(x + 4, top);
            x += w->width() + 8;
        } else {
            w->move(x, top);
            x += w->width();
        }
    }
    // One row gives a height of 32, two rows 62. The root layout then moves the splitter below it
    // down.
    pToolbarPanel->setFixedHeight(32 + row * rowHeight);
}

void TfGraphForm::ShowDisplayStatus(bool Floating)
{
    // Remembered so that ClearToolStatus can bring the mode text back after a zoom or hand hint
    // has used the same panel.
    m_modeText = m_series->DisplayStatusText(Floating);
    SetStatusText(2, m_modeText);
}

void TfGraphForm::ClearToolStatus() { SetStatusText(2, m_modeText); }

void TfGraphForm::SetCaption(const QString &Text)
{
    CaptionText = Text.trimmed();
    setWindowTitle(CaptionText);
}

void TfGraphForm::MarkModified(bool Value)
{
    Modified = Value;
    SetStatusText(3, Value ? rs(rsid::GrModified) : QString());
}

void TfGraphForm::ShowClosingPanel(bool Value)
{
    if (Value) {
        // The chart sits at the origin of PanelTabs, so its width and height serve directly as the
        // parent's coordinates. A chart 760 wide puts the 260 wide panel at x = 250.
        PnlCloseInfo->move((chMainChart->width() - PnlCloseInfo->width()) / 2,
                           (chMainChart->height() - PnlCloseInfo->height()) / 2);
        PnlCloseInfo->show();
        PnlCloseInfo->raise();
        // Painted at once, without running queued events into a closing window.
        PnlCloseInfo->repaint();
    } else {
        PnlCloseInfo->hide();
    }
}

void TfGraphForm::FillSeriesList()
{
    m_fillingList = true;
    bChartListBox->FillRows();
    m_fillingList = false;
    // Before the window is shown the splitter has no final sizes to divide, so the fitting is left
    // to showEvent.
    if (isVisible())
        FitSeriesListWidth();
}

// Widens the side panel until whole rows fit, within limits. It never narrows the panel, so a
// width the user dragged open is kept.
void TfGraphForm::FitSeriesListWidth()
{
    const QList<int> sizes = PanelSplitter->sizes();
    if (sizes.size() != 2 || pInspectorsPanel->isHidden())
        return;
    const int total = sizes[0] + sizes[1];
    const QMargins m = pInspectorsPanel->layout()->contentsMargins();
    const int want = bChartListBox->WidthForWholeRows() + m.left() + m.right();
    // The chart keeps at least three fifths of the window; a longer title is elided and
    // shows whole in its row's tool tip.
    const int fit = std::clamp(want, pInspectorsPanel->minimumWidth(), std::max(pInspectorsPanel->minimumWidth(), total * 2 / 5));
    // For a total of 1000 the cap is 400, so a wish of 500 gives 400 and 600. For a total of 500
    // two fifths would be 200, below the minimum of 217; the cap is raised to 217 so that the
    // clamp's bounds stay in order.
    if (fit > sizes[0])
        PanelSplitter->setSizes({fit, total - fit});
}

void TfGraphForm::SeriesListItemChanged(QListWidgetItem *item)
{
    // Changes made by FillSeriesList or SyncListTicks also arrive here. Taking them for clicks
    // would feed the model's own state back into it as user input.
    if (m_fillingList || !item)
        return;
    m_series->ListItemTicked(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    // The ticks show what the model made of the click (single mode, the last visible series).
    SyncListTicks();
    m_series->ArrangeCustomAxes();
    RefreshChart();
}

// Copies the model's visibility into the list's check marks. Each mark that changes fires
// itemChanged, and the flag stops that from coming back through SeriesListItemChanged.
void TfGraphForm::SyncListTicks()
{
    m_fillingList = true;
    bChartListBox->SyncTicks();
    m_fillingList = false;
}

std::function<int(TfGraphForm *)> TfGraphForm::ExecHook;

int TfGraphForm::RunModal(TfGraphForm *form)
{
    // When set, the hook replaces the modal loop and its return value stands for the dialog's
    // result.
    if (ExecHook)
        return ExecHook(form);
    return form->exec();
}

// Hands a changed note to the receiver in OnDBNoteChanged. False means that no receiver is set and
// the user was told so. True says the note was passed on, not that it was stored.
bool TfGraphForm::DBNoteChanged(int AChannelIndex, const QString &ANote, TDateTime ADateTime)
{
    if (!OnDBNoteChanged) {
        uiSeam().information(this, rs(rsid::Information), rs(rsid::NoteRightsRequired));
        return false;
    }
    OnDBNoteChanged(AChannelIndex, ANote, ADateTime);
    return true;
}

void TfGraphForm::AddDBNote(const QString &Note, int SeriesIndex, double X, double Y, const void *Sample)
{
    Notes->AddDBNote(Note, SeriesIndex, X, Y, Sample);
}

void TfGraphForm::RefreshChart()
{
    chMainChart->Refresh();
}

void TfGraphForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window restored from the task bar is shown again by the system: the steps of its
    // first showing (selection mode, the look unmodified) would undo what the user set.
    if (event->spontaneous())
        return;
    // The steps from here run at each showing by the program, so a window opened again after
    // closing starts unmodified, in selection mode and without the closing panel.
    SelectChartLanguage();
    Notes->FormShow();
    MouseHeld = false;
    ComboBoxParts->setCurrentIndex(0);
    MarkModified(false);
    m_series->ArrangeCustomAxes();
    if (DisplayMode != gdmLoggerLive && DisplayMode != gdmOnline)
        SetToolMode(false, 0);
    ShowClosingPanel(false);
    // The sizes the layout gives the chart here are drawn once, by the refresh after it.
    chMainChart->HoldResizeDrawing(true);
    // The list width comes first, because it decides how wide PanelTabs is and LayoutPanelTabs
    // divides that width.
    FitSeriesListWidth();
    LayoutPanelTabs();
    chMainChart->HoldResizeDrawing(false);
    RefreshChart();
}

void TfGraphForm::InitDisplayViews()
{
    // Created on the first call and kept afterwards. closeEvent saves the look only if this object
    // exists, so a window on which this method was never called saves nothing.
    if (!Views)
        Views = std::make_unique<TGraphDisplayViews>();
    const bool saved = Views->InitDisplayViews(m_chart, m_series->DisplayWidth, TGraphDisplayViews::OnlineViewsFolder(),
                                               int(DisplayMode));
    // The alarm lines the loaded look shows are the chosen ones (their ticks in the list).
    m_series->AlarmVisibleFromActive();
    // The look could not be kept for the next opening: said once here (closing only beeps),
    // and the window opens all the same.
    if (!saved)
        uiSeam().error(this, rs(rsid::Error), rs(rsid::GrFileCannotBeOpened));
    RefreshChart();
}

void TfGraphForm::closeEvent(QCloseEvent *event)
{
    // The look is kept for the next opening; a failed write only beeps.
    if (Views && (DisplayMode == gdmOnline || DisplayMode == gdmOnlineView)
        && !Views->FormHide(m_chart, m_series->DisplayWidth))
        QApplication::beep();
    // Shown after the look has been saved and before the window disappears; showEvent hides it
    // again if the window is reused.
    ShowClosingPanel(true);
    event->accept();
    QDialog::closeEvent(event);
}

void TfGraphForm::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window through its closing steps (the look kept, the closing panel),
    // never by the dialog's plain hide.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfGraphForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    StatusPanels[2]->setMaximumWidth(std::max(50, width() - 280));
    // A new width can move tools to another row or bring them back, which also changes the height
    // of the toolbar panel.
    LayoutToolbar();
}

bool TfGraphForm::eventFilter(QObject *watched, QEvent *event)
{
    // The layout runs before the event goes on, and the base class result is returned, so the
    // resize itself is not swallowed.
    if (watched == PanelTabs && event->type() == QEvent::Resize)
        LayoutPanelTabs();
    return QDialog::eventFilter(watched, event);
}

// Places the time bar along the bottom and both value bars side by side at the right edge. At 800
// by 600 the chart gets 765 by 583, the value bars start at x = 766 and 784, and the time bar at y
// = 584. The lower bounds keep the sizes from going negative in a tiny panel.
void TfGraphForm::LayoutPanelTabs()
{
    const int w = PanelTabs->width(), h = PanelTabs->height();
    BottomScrollBar->setGeometry(0, h - 16, std::max(0, w - 34), 16);
    LeftScrollBar->setGeometry(w - 34, 0, 16, std::max(0, h - 16));
    RightScrollBar->setGeometry(w - 16, 0, 16, std::max(0, h - 16));
    chMainChart->setGeometry(0, 0, std::max(10, w - 35), std::max(10, h - 17));
}

// ---- tool modes -------------------------------------------------------------------------

int TfGraphForm::ToolMode() const
{
    // The mode has no field of its own and is read from the buttons. Zoom is tested before hand,
    // and neither one checked counts as selection.
    if (Button("sbZoom")->isChecked())
        return 1;
    if (Button("SbHand")->isChecked())
        return 2;
    return 0;
}

// Switches to selection (0), zoom (1) or hand (2). FromButton means the user's click has already
// toggled the button, so its state is read and not set; clicking an active zoom or hand button
// again thus switches it off and falls back to selection.
void TfGraphForm::SetToolMode(bool FromButton, int Mode)
{
    QToolButton *sel = Button("sbSelection"), *zoom = Button("sbZoom"), *hand = Button("SbHand");
    switch (Mode) {
    case 0:
        // Selection ends the other tools whichever way it is chosen: a hand or zoom button
        // left down would keep the chart's menus off.
        zoom->setChecked(false);
        hand->setChecked(false);
        sel->setChecked(true);
        ZoomMode(false);
        HandMode(false);
        SelectionMode(true);
        break;
    case 1:
        if (!FromButton) {
            sel->setChecked(false);
            hand->setChecked(false);
            zoom->setChecked(true);
        } else {
            sel->setChecked(false);
            hand->setChecked(false);
        }
        SelectionMode(false);
        // The hand is ended before zoom starts because both methods set the cursor, the hint and
        // the menu policy. In the other order HandMode(false) would wipe out what ZoomMode(true)
        // had set.
        HandMode(false);
        // ZoomMode may refuse and uncheck the button itself. That is why the button is read again
        // right after this call.
        ZoomMode(zoom->isChecked());
        if (!zoom->isChecked())
            SelectionMode(true);
        break;
    case 2:
        if (!FromButton) {
            sel->setChecked(false);
            zoom->setChecked(false);
            hand->setChecked(true);
        } else {
            sel->setChecked(false);
            zoom->setChecked(false);
        }
        SelectionMode(false);
        ZoomMode(false);
        HandMode(hand->isChecked());
        if (!hand->isChecked())
            SelectionMode(true);
        break;
    default: break;
    }
}

void TfGraphForm::SelectionMode(bool On)
{
    // Switching on also clears the hint and sets the arrow cursor. Switching off does nothing, as
    // the tool that follows sets its own.
    if (On && !Button("sbSelection")->isChecked())
        Button("sbSelection")->setChecked(true);
    if (On) {
        ClearToolStatus();
        chMainChart->setCursor(Qt::ArrowCursor);
    }
}

void TfGraphForm::ZoomMode(bool On)
{
    if (On) {
        // A bar with its limit flag set cannot show a finer zoom, so the tool is refused and the
        // buttons go back to selection. An undo, an unzoom or the right mouse button clears the
        // flags.
        if (BottomScrollBar->LimitFlag() || LeftScrollBar->LimitFlag() || RightScrollBar->LimitFlag()) {
            Button("sbZoom")->setChecked(false);
            Button("sbSelection")->setChecked(true);
            SelectionMode(true);
            uiSeam().warning(this, rs(rsid::GrWarning), rs(rsid::GrZoomLimit));
            m_chart.Zoom.Allow = false;
            return;
        }
        Button("sbZoom")->setChecked(true);
        chMainChart->setCursor(Qt::CrossCursor);
        SetStatusText(2, rs(rsid::GrZoomHint));
        chMainChart->setFocus();
        // While zooming, the right button undoes the last zoom in ChartMouseUp, so the context
        // menu must not open on the same click.
        chMainChart->setContextMenuPolicy(Qt::NoContextMenu);
    } else {
        chMainChart->setCursor(Qt::ArrowCursor);
        ClearToolStatus();
        chMainChart->setContextMenuPolicy(Qt::DefaultContextMenu);
    }
    m_chart.Zoom.Allow = On;
}

void TfGraphForm::HandMode(bool On)
{
    // A pan in progress ends with any change of the hand tool; otherwise the next mouse move would
    // go on shifting the axes.
    m_panning = false;
    if (On) {
        chMainChart->setCursor(Qt::OpenHandCursor);
        SetStatusText(2, rs(rsid::GrHandHint));
        chMainChart->setContextMenuPolicy(Qt::NoContextMenu);
    } else {
        chMainChart->setCursor(Qt::ArrowCursor);
        ClearToolStatus();
        chMainChart->setContextMenuPolicy(Qt::DefaultContextMenu);
    }
    // ChartMouseDown reads this property to decide whether the left button starts a pan.
    setProperty("HandMode", On);
}

// ---- ranges and zoom ----------------------------------------------------------------------

bool TfGraphForm::RightAxisInUse() const { return m_chart.AxisInUse(axRight); }

// Returns the range the axis really shows, also when it is automatic, along with the automatic
// flag. Passing the result to SetRange later restores the former state.
TAxisRange TfGraphForm::RangeOf(int axis) const
{
    const AxisLook &a = m_chart.Axis(axis);
    double lo, hi;
    m_chart.EffectiveRange(axis, lo, hi);
    return {lo, hi, a.Automatic};
}

void TfGraphForm::SetRange(int axis, const TAxisRange &r)
{
    AxisLook &a = m_chart.Axis(axis);
    a.Automatic = r.Automatic;
    // For an automatic axis the bounds are ignored and the axis finds its own range again.
    // Restoring a saved automatic range thus does not freeze it at the old numbers.
    if (!r.Automatic) {
        a.Minimum = r.Min;
        a.Maximum = r.Max;
    }
    m_chart.Touch();
}

// Saves the three ranges to fall back on if the coming zoom is refused, so it must run before any
// SetRange of that zoom. With no right axis in use, its range is filled from the left one.
void TfGraphForm::CaptureMouseDownRanges()
{
    MouseDownLeft = RangeOf(axLeft);
    if (RightAxisInUse()) {
        MouseDownRight = RangeOf(axRight);
        LogZoom(QStringLiteral("RightAxis is visible."));
    } else {
        MouseDownRight = {MouseDownLeft.Min, MouseDownLeft.Max, false};
        LogZoom(QStringLiteral("RightAxis is hidden."));
    }
    LogZoom(QString::asprintf("RA_Min=%5.2f, RA_Max=%5.2f", MouseDownRight.Min, MouseDownRight.Max));
    MouseDownBottom = RangeOf(axBottom);
}

bool TfGraphForm::ZoomInLimits()
{
    const TAxisRange l = RangeOf(axLeft), r = RangeOf(axRight), b = RangeOf(axBottom);
    const bool la = AxisAtZoomInLimit(l.Min, l.Max, false);
    const bool ra = AxisAtZoomInLimit(r.Min, r.Max, false);
    const bool ba = AxisAtZoomInLimit(b.Min, b.Max, true);
    const bool lv = m_chart.Axis(axLeft).Visible, rv = m_chart.Axis(axRight).Visible && RightAxisInUse();
    const bool bv = m_chart.Axis(axBottom).Visible;
    // One visible axis at its limit is enough to stop the zoom. Hidden axes do not count, and the
    // right axis must also be in use.
    const bool res = (la && lv) || (ra && rv) || (ba && bv);
    if (res)
        LogZoom(QStringLiteral("LIMITS[LA=%1, RA=%2, BA=%3]; VISIBLE[LA=%4, RA=%5, BA=%6]")
                    .arg(boolText(la), boolText(ra), boolText(ba), boolText(lv), boolText(rv), boolText(bv)));
    return res;
}

void TfGraphForm::CaptureZoomOutLimits(bool Clear)
{
    if (Clear) {
        ZoomOutLimitLeft = ZoomOutLimitRight = ZoomOutLimitBottom = {};
        return;
    }
    const TAxisRange l = RangeOf(axLeft), r = RangeOf(axRight), b = RangeOf(axBottom);
    ZoomOutLimitLeft = CaptureZoomOutLimit(l.Min, l.Max);
    ZoomOutLimitRight = CaptureZoomOutLimit(r.Min, r.Max);
    ZoomOutLimitBottom = CaptureZoomOutLimit(b.Min, b.Max);
}

// Zooms to a rectangle given in values of the bottom and left axes, with corners in either order.
// It sets the ranges first and leaves the decision to ChartZoomEx, which can restore those
// captured at the start.
void TfGraphForm::ZoomToValues(double x0, double x1, double y0, double y1, bool horizontalOnly)
{
    ZoomHorizontalOnly = horizontalOnly;
    CaptureMouseDownRanges();
    SetRange(axBottom, {std::min(x0, x1), std::max(x0, x1), false});
    if (!horizontalOnly) {
        SetRange(axLeft, {std::min(y0, y1), std::max(y0, y1), false});
        if (RightAxisInUse()) {
            // The same pixel rectangle on the right axis.
            const TAxisRange l = MouseDownLeft, r = MouseDownRight;
            // Fractions of the old left range carry the rectangle over to the right axis. With
            // left 0 to 100, right 0 to 10 and a drag from 20 to 40, the fractions are 0.2 and 0.4
            // and the right axis becomes 2 to 4.
            const double f0 = (std::min(y0, y1) - l.Min) / (l.Max - l.Min);
            const double f1 = (std::max(y0, y1) - l.Min) / (l.Max - l.Min);
            SetRange(axRight, {r.Min + f0 * (r.Max - r.Min), r.Min + f1 * (r.Max - r.Min), false});
        }
    }
    ChartZoomEx(true);
    RefreshChart();
}

// Judges ranges that are already set. At the zoom-in limit it restores the ranges from the mouse
// press and records nothing. Otherwise it records the view and updates the bars, and a bar that
// reports its limit takes the zoom back again.
void TfGraphForm::ChartZoomEx(bool FromChartZoom)
{
    // A zoom along the time axis must leave the value axes as they were, including their automatic
    // flag.
    if (FromChartZoom && ZoomHorizontalOnly) {
        LogZoom(QStringLiteral("ChartZoomEx() call: Zoom.Direction = tzdHorizontal --> Value axes update."));
        SetRange(axLeft, MouseDownLeft);
        if (RightAxisInUse())
            SetRange(axRight, MouseDownRight);
    }
    if (ZoomInLimits()) {
        LogZoom(QStringLiteral("ChartZoomEx() call: ZoomInLimits=true --> Value axes update."));
        SetRange(axLeft, MouseDownLeft);
        if (RightAxisInUse())
            SetRange(axRight, MouseDownRight);
        SetRange(axBottom, MouseDownBottom);
        LogZoom(QStringLiteral("Zoom-in limit occured"));
        SetStatusText(2, rs(rsid::GrZoomInLimit));
        return;
    }
    ClearToolStatus();
    LogZoom(QStringLiteral("ChartZoomEx() call: new UndoRec"));
    // Recorded before the bars are checked, because the way back from a refused zoom is
    // DoUndoZoom, which steps back from this record.
    PushCurrentZoom();
    // The flag works once: it keeps the axis offsets through one zoom and then resets itself.
    if (KeepAxisOffsets)
        KeepAxisOffsets = false;
    else
        UpdateAxisOffsets();
    const std::vector<TChartScrollBarC *> bars = ScrollBarsInUse();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        bars[i]->show();
        bars[i]->UpdateScrollBar();
        if (bars[i]->LimitFlag()) {
            DoUndoZoom();
            for (std::size_t j = 0; j < i; ++j)
                bars[j]->UpdateScrollBar();
            // The refused view is removed from the list after the step back, or redo would lead
            // straight into it again.
            ZoomUndoList.RemoveLast();
            Button("sbRedoZoom")->setEnabled(false);
            Button("sbZoom")->setChecked(false);
            SetToolMode(false, 0);
            uiSeam().information(this, rs(rsid::GrInformation), rs(rsid::GrZoomLimit));
            break;
        }
    }
}

// Saves the view after the zoom, not the one before. The first record is therefore the first
// zoomed view, and stepping back from it means returning to the full chart.
void TfGraphForm::PushCurrentZoom()
{
    TZoomUndoRecord r;
    r.Bottom = RangeOf(axBottom);
    r.Left = RangeOf(axLeft);
    r.Right = RightAxisInUse() ? RangeOf(axRight) : TAxisRange{r.Left.Min, r.Left.Max, false};
    ZoomUndoList.Push(r);
    Button("sbUndoZoom")->setEnabled(true);
    Button("sbRedoZoom")->setEnabled(false);
}

// Leaves all zooms at once by making the three axes automatic again and hiding the bars. The
// records stay in the list, so redo remains possible if there are any.
void TfGraphForm::chMainChartUndoZoom()
{
    ZoomUndoList.Unzoom();
    // Redo depends on Count and not on a position, because after unzooming the whole list lies
    // ahead.
    Button("sbRedoZoom")->setEnabled(ZoomUndoList.Count() > 0);
    Button("sbUndoZoom")->setEnabled(false);
    for (int a : {axBottom, axLeft, axRight})
        m_chart.Axis(a).Automatic = true;
    if (DisplayMode == gdmOnline) {
        // The live window stays where the display put it.
        m_series->InitDisplay(m_series->DisplayEnd - m_series->TimeShift / 1440.0);
    }
    m_chart.Touch();
    ShowScrollBars(false);
    UpdateAxisOffsets();
}

void TfGraphForm::DoUndoZoom()
{
    // At the first record, or with none, there is no earlier zoomed view to apply, so undo becomes
    // a full unzoom.
    if (ZoomUndoList.Index() <= 0) {
        chMainChartUndoZoom();
        return;
    }
    ZoomUndoList.StepBack();
    Button("sbRedoZoom")->setEnabled(true);
    ApplyZoomRecord();
    RecalcScrollBars();
}

void TfGraphForm::ApplyZoomRecord()
{
    if (ZoomUndoList.Index() < 0)
        return;
    const TZoomUndoRecord &r = ZoomUndoList.Current();
    SetRange(axBottom, r.Bottom);
    SetRange(axLeft, r.Left);
    SetRange(axRight, r.Right);
    UpdateAxisOffsets();
}

void TfGraphForm::sbUndoZoomClick()
{
    // The limit flags are cleared before the step, since ZoomMode refuses the zoom tool as long as
    // one is set.
    for (auto *b : {BottomScrollBar, LeftScrollBar, RightScrollBar})
        b->ClearLimitFlag();
    DoUndoZoom();
    RefreshChart();
}

void TfGraphForm::sbRedoZoomClick()
{
    if (!ZoomUndoList.StepForward())
        return;
    Button("sbRedoZoom")->setEnabled(ZoomUndoList.CanRedo());
    Button("sbUndoZoom")->setEnabled(true);
    ApplyZoomRecord();
    // Redo may start from the full chart, where the bars were hidden, so they are shown before
    // being recalculated.
    ShowScrollBars(true);
    RecalcScrollBars();
    RefreshChart();
}

void TfGraphForm::sbUnZoomClick()
{
    for (auto *b : {BottomScrollBar, LeftScrollBar, RightScrollBar})
        b->ClearLimitFlag();
    chMainChartUndoZoom();
    ShowScrollBars(false);
    RefreshChart();
}

std::vector<TChartScrollBarC *> TfGraphForm::ScrollBarsInUse() const
{
    // The online graph keeps its time bar hidden and disabled: the display moves it.
    if (DisplayMode == gdmOnline)
        return {LeftScrollBar, RightScrollBar};
    return {BottomScrollBar, LeftScrollBar, RightScrollBar};
}

void TfGraphForm::ShowScrollBars(bool show)
{
    for (auto *b : ScrollBarsInUse())
        b->setVisible(show);
}

void TfGraphForm::RecalcScrollBars()
{
    for (auto *b : ScrollBarsInUse())
        b->UpdateScrollBar();
}

// Automatic axes get a margin around the data: 10 at the low end, and 20 at the top of a value
// axis or 10 at the end of the time axis. A fixed range gets none, so it shows exactly the chosen
// bounds. Call it after a change of an axis's automatic flag.
void TfGraphForm::UpdateAxisOffsets()
{
    for (int a : {axLeft, axRight, axBottom}) {
        AxisLook &l = m_chart.Axis(a);
        l.MinimumOffset = l.Automatic ? 10 : 0;
        l.MaximumOffset = l.Automatic ? (a == axBottom ? 10 : 20) : 0;
    }
}

void TfGraphForm::SetAxisOffsets(int axis, int minOffset, int maxOffset)
{
    m_chart.Axis(axis).MinimumOffset = minOffset;
    m_chart.Axis(axis).MaximumOffset = maxOffset;
}

// Zooms all three axes around their centres by one step. Only the sign of delta picks the factor.
// The step is not added to ZoomUndoList, so a later undo goes to a view recorded by a rubber-band
// zoom or to the full chart.
void TfGraphForm::WheelStep(int delta)
{
    if (!m_chart.Zoom.Allow || delta == 0)
        return;
    LogZoom(QStringLiteral("- - -----<[ MOUSE_WHEEL ]>----- - -"));
    double factor;
    // Zero was turned away above, so this branch means a negative delta, which zooms out.
    if (delta < 1) {
        const TAxisRange l = RangeOf(axLeft), r = RangeOf(axRight), b = RangeOf(axBottom);
        const bool ll = AxisAtZoomOutLimit(ZoomOutLimitLeft, l.Min, l.Max, m_chart.Axis(axLeft).Visible);
        const bool rl = AxisAtZoomOutLimit(ZoomOutLimitRight, r.Min, r.Max, m_chart.Axis(axRight).Visible);
        const bool bl = AxisAtZoomOutLimit(ZoomOutLimitBottom, b.Min, b.Max, m_chart.Axis(axBottom).Visible);
        // Zooming out stops only when all three axes have reached their limit; a single one does
        // not hold back the others.
        if (ll && rl && bl) {
            LogZoom(QString::asprintf("- Limit detected ::   LEFT[%s] :: Limit[X=%8.2f,Y=%8.2f]Ax[X=%8.2f,Y=%8.2f]",
                                      ll ? "True" : "False", ZoomOutLimitLeft.Lower, ZoomOutLimitLeft.Upper, l.Min, l.Max));
            LogZoom(QString::asprintf("- Limit detected ::  RIGHT[%s] :: Limit[X=%8.2f,Y=%8.2f]Ax[X=%8.2f,Y=%8.2f]",
                                      rl ? "True" : "False", ZoomOutLimitRight.Lower, ZoomOutLimitRight.Upper, r.Min, r.Max));
            LogZoom(QString::asprintf("- Limit detected :: BOTTOM[%s] :: Limit[X=%14.8f,Y=%14.8f]Ax[X=%14.8f,Y=%14.8f]",
                                      bl ? "True" : "False", ZoomOutLimitBottom.Lower, ZoomOutLimitBottom.Upper, b.Min, b.Max));
            LogZoom(QStringLiteral("- - -----<[ > - - - - < ]>----- - -"));
            SetStatusText(0, rs(rsid::GrZoomOutLimit));
            return;
        }
        factor = 92;
    } else {
        CaptureMouseDownRanges();
        if (ZoomInLimits()) {
            SetRange(axLeft, MouseDownLeft);
            SetRange(axRight, MouseDownRight);
            SetRange(axBottom, MouseDownBottom);
            LogZoom(QStringLiteral("Zoom-in limit occured"));
            SetStatusText(0, rs(rsid::GrZoomInLimit));
            return;
        }
        factor = 110;
    }
    LogZoom(QString::asprintf("- MouseWheel[Perc=%4.4d, Delta=%4.4d]", int(factor), delta));
    // Percent zoom around the centre: the visible span shrinks to 100/factor of itself.
    for (int a : {axBottom, axLeft, axRight}) {
        const TAxisRange r = RangeOf(a);
        const double c = (r.Min + r.Max) / 2;
        // Factor 110 turns 0 to 100 into about 4.5 to 95.5, and factor 92 turns it into about -4.3
        // to 104.3. The ranges become fixed, so the axes no longer follow the data.
        const double half = (r.Max - r.Min) / 2 * 100.0 / factor;
        SetRange(a, {c - half, c + half, false});
    }
    UpdateAxisOffsets();
    // The bars follow the new span (a later bar move would undo the step otherwise).
    RecalcScrollBars();
    LogZoom(QStringLiteral("- - -----<[ > - - - - < ]>----- - -"));
    RefreshChart();
}

void TfGraphForm::PanBy(int dx, int dy)
{
    auto shift = [&](int axis, double pixels) {
        // A drag straight up or down leaves the time axis untouched. Setting it anyway would turn
        // an automatic axis into a fixed one.
        if (pixels == 0)
            return;
        const TAxisRange r = RangeOf(axis);
        // The difference runs from the end of the movement to its start, so the curves follow the
        // pointer. On a time axis showing 0 to 100 over 500 pixels, dragging 50 to the right gives
        // -10 and the range becomes -10 to 90.
        const double d = chMainChart->PixelToValue(axis, 0) - chMainChart->PixelToValue(axis, pixels);
        SetRange(axis, {r.Min + d, r.Max + d, false});
    };
    shift(axBottom, dx);
    shift(axLeft, dy);
    if (RightAxisInUse())
        shift(axRight, dy);
    RecalcScrollBars();
    chMainChart->Refresh();
}

// ---- mouse --------------------------------------------------------------------------------

void TfGraphForm::ChartMouseDown(QMouseEvent *event)
{
    try {
        if (event->button() == Qt::MiddleButton && DisplayMode == gdmOnline) {
            // The live display places the time axis itself and the window has no tool
            // buttons: the middle button pans nothing there.
        } else if (event->button() == Qt::MiddleButton) {
            // The middle button borrows the hand tool while it is held; ChartMouseUp returns to
            // the mode saved here.
            SavedToolMode = Button("sbSelection")->isChecked() ? 0 : Button("sbZoom")->isChecked() ? 1 : 2;
            SetToolMode(false, 2);
            m_panning = true;
            m_dragLast = event->pos();
        } else {
            double top, bottom;
            chMainChart->AxisPixelSpan(axLeft, top, bottom);
            // A press at or below the lower end of the left axis, on the time axis labels, zooms
            // in time only.
            ZoomHorizontalOnly = !(event->pos().y() < bottom);
            CaptureMouseDownRanges();
            if (event->button() == Qt::LeftButton && m_chart.Zoom.Allow) {
                m_zoomDragging = true;
                m_dragStart = event->pos();
            } else if (event->button() == Qt::LeftButton && property("HandMode").toBool()) {
                m_panning = true;
                m_dragLast = event->pos();
            }
        }
        // While this is set, moving the mouse shows no hover and drawing shows no hourglass.
        MouseHeld = true;
        LogZoom(QStringLiteral("<MouseDown(%1)>")
                    .arg(event->button() == Qt::MiddleButton ? QStringLiteral("mbMiddle")
                                                             : QStringLiteral("mbLeft/not mbMiddle/")));
    } catch (const std::exception &e) {
        // Exceptions end here because they must not pass through Qt's event handling; the text is
        // logged and shown instead.
        LogZoom(QStringLiteral("<MouseDown(%1)> EXCEPTION").arg(QString::fromUtf8(e.what())));
        uiSeam().error(this, rs(rsid::GrError), QString::fromUtf8(e.what()));
    }
}

void TfGraphForm::ChartMouseMove(QMouseEvent *event)
{
    if (m_zoomDragging) {
        QRect r(m_dragStart, event->pos());
        if (ZoomHorizontalOnly) {
            // A time-only zoom marks a band over the full height of the plot, since the vertical
            // movement plays no part in it.
            const QRect p = chMainChart->PlotRect();
            r = QRect(QPoint(m_dragStart.x(), p.top()), QPoint(event->pos().x(), p.bottom()));
        }
        chMainChart->ShowZoomRect(r.normalized());
    } else if (m_panning) {
        const QPoint d = event->pos() - m_dragLast;
        // Each move pans by the distance since the previous one, so the reference point advances
        // every time.
        m_dragLast = event->pos();
        PanBy(d.x(), d.y());
    } else if (!MouseHeld) {
        ShowHover(event->pos());
    }
}

void TfGraphForm::ShowHover(const QPoint &pos) { ShowElementHover(pos); }

void TfGraphForm::ChartMouseUp(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        LogZoom(QStringLiteral("<MouseUp(mbLeft)>"));
        if (m_zoomDragging) {
            m_zoomDragging = false;
            chMainChart->ShowZoomRect({});
            const QPoint a = m_dragStart, b = event->pos();
            const int minPx = m_chart.Zoom.MinPixels;
            // Both sides must reach MinPixels, so a click with a slight jitter does not zoom. For
            // a time-only zoom the height is not checked.
            const bool wide = std::abs(b.x() - a.x()) >= minPx && (ZoomHorizontalOnly || std::abs(b.y() - a.y()) >= minPx);
            if (b.x() < a.x() && (b.y() < a.y() || ZoomHorizontalOnly) && wide) {
                // Dragging towards the top left unzooms.
                chMainChartUndoZoom();
                // Only the two directions tested here act: towards the lower right zooms in,
                // towards the upper left unzooms. A drag along the other diagonal is dropped
                // without a change.
                RefreshChart();
            } else if (b.x() > a.x() && (b.y() > a.y() || ZoomHorizontalOnly) && wide) {
                const double x0 = chMainChart->PixelToValue(axBottom, a.x());
                const double x1 = chMainChart->PixelToValue(axBottom, b.x());
                const double y0 = chMainChart->PixelToValue(axLeft, a.y());
                const double y1 = chMainChart->PixelToValue(axLeft, b.y());
                ZoomToValues(x0, x1, y0, y1, ZoomHorizontalOnly);
            }
            if (!chMainChart->hasFocus())
                chMainChart->setFocus();
        }
        m_panning = false;
    } else if (event->button() == Qt::RightButton) {
        LogZoom(QStringLiteral("<MouseUp(mbRight)>"));
        // The right button undoes a step only in zoom mode and with a current record; otherwise
        // the click changes no range.
        if (m_chart.Zoom.Allow && ZoomUndoList.Index() >= 0) {
            for (auto *b : {BottomScrollBar, LeftScrollBar, RightScrollBar})
                b->ClearLimitFlag();
            DoUndoZoom();
            RefreshChart();
        }
    } else if (event->button() == Qt::MiddleButton) {
        LogZoom(QStringLiteral("<MouseUp(mbMiddle)>"));
        m_panning = false;
        // In online mode the middle button did not switch the tool when it was pressed, so there
        // is no saved mode to return to.
        if (DisplayMode != gdmOnline)
            SetToolMode(false, SavedToolMode);
    }
    MouseHeld = false;
}

// One event makes at most one zoom step, whatever its size: a wheel notch of 120 and a small
// touch-pad movement of 15 zoom by the same factor.
void TfGraphForm::ChartMouseWheel(QWheelEvent *event)
{
    if (!m_chart.Zoom.Allow)
        return;
    event->accept();
    // Sideways and touch-pad events without a vertical step are no zoom.
    const int delta = event->angleDelta().y();
    if (delta != 0)
        WheelStep(delta);
}
