// The graph window's element selection: what a click in selection mode selects, the element's
// popup menu and inspector rows, the part combo, hover texts and the colour panel of the status
// bar, double-click shortcuts, value hints and the axis range.
#include "graph/window/uLightGraph.h"

#include "graph/chart/ChartElementHit.h"
#include "graph/chart/ChartHover.h"
#include "graph/chart/ChartScrollBarC.h"
#include "graph/chart/ChartSelectionMark.h"
#include "graph/chart/ChartView.h"
#include "graph/editor/EditChartElement.h"
#include "graph/store/SeriesTitleRule.h"
#include "graph/window/ChartElementDrag.h"
#include "graph/window/ChartElementMenus.h"
#include "graph/window/ChartInspector.h"
#include "graph/window/ChartLookDialogs.h"
#include "graph/window/TfLightGraphDispWidth.h"
#include "platform/ResourceStrings.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

// Any axis other than right and bottom gets the left axis's name, including an axis index that is
// neither of the three named here.
QString axisName(int axis)
{
    switch (axis) {
    case axRight: return rs(rsid::GrPartRightAxis);
    case axBottom: return rs(rsid::GrPartBottomAxis);
    default: return rs(rsid::GrPartLeftAxis);
    }
}

QString footWord() { return QCoreApplication::translate("TfGraphForm", "Foot"); }
QString marksWord() { return QCoreApplication::translate("TfGraphForm", "Marks"); }

// Position of the annotation entry in ComboBoxParts. It comes after items 0 to 6, which
// ComboBoxPartsChange maps to the other parts, and OnSelected appends it the first time an
// annotation is selected.
constexpr int AnnotationComboItem = 7;

} // namespace

// Wires the chart's mouse signals, the part combo and the series list to the selection.
// ElementMenus and SelectionMark are created here because OnSelected uses both without a null
// test, so no selection may be made before this has run.
void TfGraphForm::InstallElementSelection()
{
    ElementMenus = std::make_unique<TChartElementMenus>(*this);
    SelectionMark = new TChartSelectionMark(chMainChart);
    m_hintTimer = new QTimer(this);
    m_hintTimer->setSingleShot(true);
    // ShowElementHover restarts this single-shot timer at each position with a hint, so the tip
    // appears only once the mouse has rested for 100 ms.
    m_hintTimer->setInterval(100);
    connect(m_hintTimer, &QTimer::timeout, this, [this] {
        if (Button("sbHints")->isChecked() && !m_hintText.isEmpty())
            QToolTip::showText(chMainChart->mapToGlobal(m_hintPos + QPoint(12, 12)), m_hintText, chMainChart);
    });
    // Evaluated anew at each event, so a change of tool or hand mode takes effect at the next
    // click without reconnecting anything.
    const auto selecting = [this] { return ToolMode() == 0 && !property("HandMode").toBool(); };
    // The legend, the titles and the annotations move with the mouse.
    auto *drag = new TChartElementDrag(*this);
    // Move and Release are passed on whatever the tool mode is; only Press depends on selecting().
    // A drag that has begun is therefore still ended if the mode changes meanwhile.
    connect(chMainChart, &TChartView::MouseMoved, drag, [drag](QMouseEvent *e) {
        if (e->buttons() & Qt::LeftButton)
            drag->Move(e->pos());
    });
    connect(chMainChart, &TChartView::MouseReleased, drag, [drag](QMouseEvent *e) {
        if (e->button() == Qt::LeftButton)
            drag->Release();
    });
    connect(chMainChart, &TChartView::MousePressed, this, [this, selecting, drag](QMouseEvent *e) {
        if (!selecting() || (e->button() != Qt::LeftButton && e->button() != Qt::RightButton))
            return;
        // Both buttons select. The left one then offers the position to the drag, while the right
        // one relies on the menu that this selection puts into ChartPopupMenu.
        SelectAt(e->pos());
        if (e->button() == Qt::LeftButton)
            drag->Press(e->pos());
        // A click on the legend may have shown or hidden series: the bands re-stack.
        if (Selection.Part == TChartPart::Legend) {
            m_series->ArrangeCustomAxes();
            chMainChart->RequestRefresh();
        }
    });
    // The selected element's menu is the chart's popup menu; zoom and hand mode take it away.
    connect(chMainChart, &TChartView::MouseReleased, this, [this, selecting](QMouseEvent *e) {
        // The menu opens on release, not on press, because the press has already made the
        // selection and chosen the menu that belongs to it.
        if (e->button() == Qt::RightButton && selecting() && ChartPopupMenu
            && chMainChart->contextMenuPolicy() != Qt::NoContextMenu)
            ChartPopupMenu->popup(chMainChart->mapToGlobal(e->pos()));
    });
    connect(chMainChart, &TChartView::MouseDoubleClicked, this, [this, selecting](QMouseEvent *e) {
        if (e->button() == Qt::LeftButton && selecting())
            chMainChartDblClick();
    });
    // QComboBox::activated comes only from a choice by the user, so the setCurrentIndex call in
    // OnSelected does not lead back here.
    connect(ComboBoxParts, &QComboBox::activated, this, &TfGraphForm::ComboBoxPartsChange);
    connect(Button("sbHints"), &QToolButton::toggled, this, &TfGraphForm::sbHintsClick);
    connect(bChartListBox, &QListWidget::itemClicked, this, [this] { bChartListBoxClick(); });
}

void TfGraphForm::SelectAt(const QPoint &pos)
{
    Selection = TChartElementHit::At(*chMainChart, pos, AnnotationAt).Selection;
    OnSelected();
}

// Common end of the ways to select: SelectAt, ComboBoxPartsChange and bChartListBoxClick set
// Selection first and then call this. It normalises the selection, picks its menu, and brings the
// combo, series list, inspector, selection mark and status bar into line with it.
void TfGraphForm::OnSelected()
{
    TChartSelection &s = Selection;
    // A click on marks counts as a click on their series. This must come before the next test,
    // which would otherwise clear the series index of a marks hit.
    if (s.Part == TChartPart::SeriesMarks)
        s.Part = TChartPart::Series;
    if (s.Part != TChartPart::Series)
        s.Series = -1;
    // Chosen after the normalising above, so marks get the series menu. For an annotation the
    // choice is replaced further down.
    ChartPopupMenu = ElementMenus->MenuFor(s);
    int combo = 0;
    switch (s.Part) {
    case TChartPart::Legend: combo = 1; break;
    case TChartPart::Axis:
        // Axes other than right and bottom share item 4, the left axis.
        combo = s.Axis == axRight ? 5 : s.Axis == axBottom ? 6 : 4;
        ComboBoxParts->setItemText(combo, axisName(s.Axis));
        break;
    case TChartPart::Series:
        combo = 3;
        // The old list selection is dropped first, so that only the row of the selected series is
        // left marked.
        bChartListBox->clearSelection();
        bChartListBox->SelectSeries(s.Series);
        break;
    case TChartPart::Title:
    case TChartPart::SubTitle:
        combo = 2;
        ComboBoxParts->setItemText(2, rs(rsid::GrPartTitle));
        break;
    case TChartPart::Foot:
    case TChartPart::SubFoot:
        combo = 2;
        ComboBoxParts->setItemText(2, footWord());
        break;
    case TChartPart::None:
        // An annotation is no chart part of its own: it is a selection with Part None and an
        // annotation index of 0 or more. With an index of -1 the combo stays at item 0.
        if (s.Annotation >= 0) {
            combo = AnnotationComboItem;
            if (ComboBoxParts->count() <= AnnotationComboItem)
                ComboBoxParts->addItem(rs(rsid::GrPartAnnotation));
            // The annotation menu comes from a callback. Without one there is no menu, and
            // RefreshInspector then leaves the table empty.
            ChartPopupMenu = AnnotationMenu ? AnnotationMenu(s.Annotation) : nullptr;
        }
        break;
    default: break;
    }
    {
        // Keeps the combo silent while it is set from code; the braces end the block before the
        // inspector is rebuilt.
        const QSignalBlocker block(ComboBoxParts);
        ComboBoxParts->setCurrentIndex(combo);
    }
    RefreshInspector();
    if (Inspector->rowCount() > 0)
        Inspector->setCurrentCell(0, 0);
    SelectionMark->SetSelection(s);
    stbStatusBarDrawPanel();
}

// Rebuilds the inspector from the actions of the current popup menu, so menu and inspector offer
// the same things. With no menu the table stays at zero rows, but UpdateInspector still runs.
void TfGraphForm::RefreshInspector()
{
    Inspector->clearContents();
    Inspector->setRowCount(0);
    if (ChartPopupMenu) {
        // The menu's popup event shows the element's state first, as when it opens.
        Q_EMIT ChartPopupMenu->aboutToShow();
        FillInspectorTable(*Inspector, InspectorRows(*ChartPopupMenu));
    }
    UpdateInspector();
}

// Turns a combo item into a fresh selection, so nothing of the former one (axis, series or
// annotation) carries over, and then takes the same path as a click.
void TfGraphForm::ComboBoxPartsChange(int index)
{
    TChartSelection s;
    switch (index) {
    case 0: s.Part = TChartPart::Background; break;
    case 1: s.Part = TChartPart::Legend; break;
    case 2: s.Part = TChartPart::Title; break;
    case 3: {
        int pick = -1;
        const int listed = bChartListBox->SelectedSeries();
        // The series marked in the list wins if it is still in range and active, even when it is
        // an alarm series.
        if (listed >= 0 && listed < m_chart.SeriesCount() && m_chart.Series(listed).Look.Active)
            pick = listed;
        // Otherwise the first active series that is no alarm series is taken. If the listed series
        // 2 is hidden, 0 is hidden and 1 is an alarm series, an active plain series 3 is picked.
        // With none found the selection stays as default-built.
        for (int i = 0; pick < 0 && i < m_chart.SeriesCount(); ++i)
            if (m_chart.Series(i).Look.Active && !m_series->Info(i).IsAlarm)
                pick = i;
        if (pick >= 0) {
            s.Part = TChartPart::Series;
            s.Series = pick;
        }
        break;
    }
    case 4:
    case 5:
    case 6:
        s.Part = TChartPart::Axis;
        s.Axis = index == 4 ? axLeft : index == 5 ? axRight : axBottom;
        break;
    case AnnotationComboItem:
        // The combo cannot tell annotations apart, so the first one is taken.
        if (!m_chart.Annotations.empty())
            s.Annotation = 0;
        break;
    default: break;
    }
    Selection = s;
    OnSelected();
    chMainChart->update();
}

// Reports what lies under the mouse without touching Selection. The hit is used as it comes, so
// marks are still told apart from their series here, unlike in OnSelected.
void TfGraphForm::ShowElementHover(const QPoint &pos)
{
    const TChartHit hit = TChartElementHit::At(*chMainChart, pos, AnnotationAt);
    QString text, hint;
    int hoveredSeries = -1, hoveredPoint = -1;
    const TChartSelection &h = hit.Selection;
    switch (h.Part) {
    case TChartPart::Legend: text = rs(rsid::GrPartLegend); break;
    case TChartPart::Axis: text = axisName(h.Axis); break;
    case TChartPart::Series: {
        // Two-state and alarm series tell nothing here: their values are states.
        const TChartHoverInfo info = TChartHover::At(*chMainChart, *m_series, pos);
        text = info.StatusText;
        hint = info.HintText;
        hoveredSeries = info.Series;
        hoveredPoint = info.Point;
        break;
    }
    case TChartPart::SeriesMarks:
        text = m_chart.Series(h.Series).Look.Title + QLatin1Char(' ') + marksWord();
        break;
    case TChartPart::Title:
    case TChartPart::SubTitle: text = rs(rsid::GrPartTitle); break;
    case TChartPart::Foot:
    case TChartPart::SubFoot: text = footWord(); break;
    default: break;
    }
    SetStatusText(0, text);
    // The colour panel is redrawn only when the hovered series or point has changed, not at each
    // mouse position.
    if (hoveredSeries != HoveredSeries || hoveredPoint != HoveredPoint) {
        HoveredSeries = hoveredSeries;
        HoveredPoint = hoveredPoint;
        stbStatusBarDrawPanel();
    }
    if (Button("sbHints")->isChecked() && !hint.isEmpty()) {
        // Position and text are stored before the timer starts, as its handler reads them when it
        // fires, after this call has returned.
        m_hintPos = pos;
        m_hintText = hint;
        m_hintTimer->start();
    } else {
        m_hintTimer->stop();
        m_hintText.clear();
        if (QToolTip::isVisible())
            QToolTip::hideText();
    }
}

// Colours panel 1 while a series is selected and the mouse is on a point. The colour is that of
// the hovered series, not of the selected one: with series 2 selected and the mouse on series 5,
// series 5 gives it. The range test covers series removed since the last hover.
void TfGraphForm::stbStatusBarDrawPanel()
{
    QLabel *panel = StatusPanels.at(1);
    const bool swatch = Selection.Part == TChartPart::Series && HoveredSeries >= 0 && HoveredPoint >= 0
        && HoveredSeries < m_chart.SeriesCount();
    panel->setAutoFillBackground(swatch);
    // Starting from the status bar's own palette removes the former colour when there is no swatch
    // to show.
    QPalette p = stbStatusBar->palette();
    if (swatch)
        p.setColor(QPalette::Window, ToQColor(m_chart.Series(HoveredSeries).Look.Color));
    panel->setPalette(p);
    panel->update();
}

// Works on Selection as the first press of the double click left it. The text editor marks the
// window modified in any case, the title editor only when its dialog was accepted.
void TfGraphForm::chMainChartDblClick()
{
    switch (DblClickActionFor(Selection, DisplayMode)) {
    case TDblClickAction::AnnotationText:
        if (AnnotationTextEditor) {
            AnnotationTextEditor(Selection.Annotation);
            MarkModified(true);
        }
        break;
    case TDblClickAction::ChartColor: ElementMenus->ChartColor(); break;
    case TDblClickAction::AxisRange: PMAxisRangeClick(); break;
    case TDblClickAction::SeriesColor: ElementMenus->SeriesColor(); break;
    case TDblClickAction::TitleEditor:
        if (EditElement(0)) {
            MarkModified(true);
            RefreshChart();
        }
        break;
    case TDblClickAction::None: break;
    }
}

// Switching hints off also drops a hint still waiting for the timer and hides one already on
// screen.
void TfGraphForm::sbHintsClick(bool down)
{
    if (down) {
        SetToolMode(false, 0);
        return;
    }
    m_hintTimer->stop();
    m_hintText.clear();
    if (QToolTip::isVisible())
        QToolTip::hideText();
}

bool TfGraphForm::EditElement(int kind) { return EditChartElement(kind, chMainChart, Selection, nullptr, this); }

// Returns true only when the title has really changed. Cancelling, an unchanged title and a
// refused one give false and leave series and list as they were. Marking the window modified is
// not done here.
bool TfGraphForm::EditSeriesTitle()
{
    const int s = Selection.Series;
    if (Selection.Part != TChartPart::Series || s < 0 || s >= m_chart.SeriesCount())
        return false;
    QString title = m_chart.Series(s).Look.Title;
    if (!TChartLookDialogs::InputText(this, rs(rsid::GrTitleEditorCaption), rs(rsid::GrTitleEditorPrompt), title))
        return false;
    // Cleaned before both tests, so input that differs from the old title only in what the
    // cleaning removes ends quietly, without the warning.
    title = CleanSeriesTitle(title);
    if (title == m_chart.Series(s).Look.Title)
        return false;
    if (!SeriesTitleAllowed(m_chart, s, title)) {
        TChartLookDialogs::Refuse(this, rs(rsid::GrWarning),
                                  tr("The title \"%1\" cannot be used: a series title holds no \"]\" and no line "
                                     "break, and no other series may have it.")
                                      .arg(title));
        return false;
    }
    m_chart.Series(s).Look.Title = title;
    // The list shows the new title as after a rename in place.
    for (int r = 0; r < bChartListBox->count(); ++r)
        if (bChartListBox->SeriesAt(r) == s) {
            // Without the block the list would emit itemChanged, as if the user had edited the
            // row. Rows are matched through SeriesAt, since a row number need not equal a series
            // index.
            const QSignalBlocker block(bChartListBox);
            bChartListBox->item(r)->setText(title);
        }
    bChartListBox->viewport()->update();
    return true;
}

void TfGraphForm::bChartListBoxClick()
{
    // No return may be put between this and the restore at the end, or the wait cursor would stay.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (bChartListBox->isVisible() && isVisible())
        bChartListBox->setFocus();
    const int s = bChartListBox->SelectedSeries();
    if (s >= 0) {
        // The two -1 values leave axis and annotation unselected.
        Selection = TChartSelection{TChartPart::Series, -1, s, -1};
        OnSelected();
    }
    m_series->ArrangeCustomAxes();
    QGuiApplication::restoreOverrideCursor();
}

// Opens the range dialog for the selected axis. The index is checked first because Selection may
// hold no axis at all.
void TfGraphForm::PMAxisRangeClick()
{
    const int axis = Selection.Axis;
    if (Selection.Part != TChartPart::Axis || axis < 0 || axis >= int(m_chart.Axes.size()))
        return;
    // The live display places the time axis itself.
    if (DisplayMode == gdmOnline && m_chart.Axis(axis).Horizontal)
        return;
    CaptureMouseDownRanges();
    bool rangeSet = false;
    // The dialog kind depends on the direction of the axis: 10 for a horizontal one, 9 for a
    // vertical one.
    bool accepted = EditChartElement(m_chart.Axis(axis).Horizontal ? 10 : 9, chMainChart, Selection, &rangeSet, this);
    if (!accepted)
        return;
    // Read after the dialog, which may have changed it. A fixed range gets zero offsets, and
    // KeepAxisOffsets records that they are to stay; an axis left automatic keeps its offsets.
    if (!m_chart.Axis(axis).Automatic) {
        SetAxisOffsets(axis, 0, 0);
        KeepAxisOffsets = true;
    }
    if (DisplayMode != gdmLoggerLive && DisplayMode != gdmLoggerView)
        ChartZoomEx(false);
    m_chart.Touch();
    RefreshChart();
}
