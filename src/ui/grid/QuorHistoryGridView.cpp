#include "ui/grid/QuorHistoryGridView.h"

#include "ui/grid/QuorHistoryRowWindow.h"
#include "ui/grid/QuorHistoryTableModel.h"

#include <QHeaderView>
#include <QScrollBar>

#include <QSignalBlocker>

#include <algorithm>

namespace {

// The grid's vertical bar. The table view sets it for the window's rows before the grid sets
// it again for the table's; while held, those passing settings neither repaint nor signal.
class RowScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    bool Held = false;

protected:
    void sliderChange(SliderChange AChange) override
    {
        if (!Held)
            QScrollBar::sliderChange(AChange);
    }
};

struct HeldBar {
    explicit HeldBar(RowScrollBar &ABar) : bar(ABar), blocker(&ABar) { bar.Held = true; }
    ~HeldBar() { bar.Held = false; }
    RowScrollBar &bar;
    QSignalBlocker blocker;
};

} // namespace

QuorHistoryGridView::QuorHistoryGridView(QWidget *AParent) : QTableView(AParent)
{
    setVerticalScrollBar(new RowScrollBar(Qt::Vertical, this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int ANewSize) {
        if (!m_settingHeight)
            ApplyRowHeight(ANewSize);
    });
}

void QuorHistoryGridView::SetSourceModel(QuorHistoryTableModel *AModel)
{
    QuorHistoryRowWindow *old = m_window;
    auto *window = AModel ? new QuorHistoryRowWindow(*AModel, this) : nullptr;
    m_window = nullptr;  // until its selection model exists the view is a plain table view
    m_currentRow = m_selectedRow = -1;
    setModel(window);
    m_window = window;
    delete old;
    if (!m_window)
        return;
    UpdateCapacity();
    // A new table forgets the rows of the old one (the selection model is reset silently).
    connect(m_window, &QAbstractItemModel::modelReset, this, [this] { m_currentRow = m_selectedRow = -1; });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_moving)
            TrackSelection();
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &ACurrent) {
        if (!m_moving)
            TrackCurrent(ACurrent);
    });
}

int QuorHistoryGridView::SourceRow(const QModelIndex &AIndex) const
{
    if (!m_window || !AIndex.isValid())
        return -1;
    if (AIndex.model() == m_window)
        return m_window->SourceRow(AIndex.row());
    return AIndex.model() == &m_window->Source() ? AIndex.row() : -1;
}

int QuorHistoryGridView::RowHeight() const { return std::max(1, verticalHeader()->defaultSectionSize()); }

int QuorHistoryGridView::SourceRows() const { return m_window ? m_window->SourceRowCount() : 0; }

bool QuorHistoryGridView::AtBarEnd() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() > 0 && bar->value() == bar->maximum();
}

int QuorHistoryGridView::FullRows() const { return std::max(1, viewport()->height() / RowHeight()); }

void QuorHistoryGridView::TrackSelection()
{
    const QModelIndexList s = selectionModel()->selectedIndexes();
    m_selectedRow = s.isEmpty() ? -1 : m_window->SourceRow(s.first().row());
}

void QuorHistoryGridView::TrackCurrent(const QModelIndex &ACurrent)
{
    m_currentRow = ACurrent.isValid() ? m_window->SourceRow(ACurrent.row()) : -1;
    if (ACurrent.isValid())
        m_currentColumn = ACurrent.column();
}

void QuorHistoryGridView::RestoreSelection()
{
    QItemSelectionModel *sm = selectionModel();
    const int sel = m_window->WindowRow(m_selectedRow);
    if (sel >= 0)
        sm->select(m_window->index(sel, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else if (sm->hasSelection())
        sm->clearSelection();
    const int cur = m_window->WindowRow(m_currentRow);
    const int column = m_currentColumn < m_window->columnCount() ? m_currentColumn : 0;
    sm->setCurrentIndex(cur >= 0 ? m_window->index(cur, column) : QModelIndex(), QItemSelectionModel::NoUpdate);
}

void QuorHistoryGridView::UpdateCapacity()
{
    if (!m_window)
        return;
    // The rows wholly in sight and the one cut by the viewport's edge.
    const int capacity = FullRows() + 1;
    if (capacity == m_window->Capacity())
        return;
    m_moving = true;
    m_window->SetCapacity(capacity);
    RestoreSelection();
    m_moving = false;
}

void QuorHistoryGridView::SetScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int full = FullRows();
    bar->setRange(0, std::max(0, SourceRows() - full));
    bar->setPageStep(full);
    bar->setSingleStep(1);
}

void QuorHistoryGridView::updateGeometries()
{
    if (m_inGeometries || !m_window) {
        QTableView::updateGeometries();
        return;
    }
    // The view sets its bar for the window's rows; it is then set again for the table's, and
    // repaints and signals only when that has changed.
    m_inGeometries = true;
    auto &bar = static_cast<RowScrollBar &>(*verticalScrollBar());
    const int min = bar.minimum(), max = bar.maximum(), page = bar.pageStep(), value = bar.value();
    UpdateCapacity();
    {
        HeldBar held(bar);
        QTableView::updateGeometries();
        bar.setRange(min, max);
        bar.setPageStep(page);
        bar.setValue(value);
    }
    SetScrollRange();
    bar.setValue(value);
    m_inGeometries = false;
    FollowScrollBar();
}

int QuorHistoryGridView::verticalOffset() const
{
    return m_window ? m_window->First() * RowHeight() + verticalHeader()->offset() : QTableView::verticalOffset();
}

void QuorHistoryGridView::scrollContentsBy(int ADx, int ADy)
{
    // Rows do not move in the view: the window moves under it.
    QTableView::scrollContentsBy(ADx, 0);
    if (ADy != 0 && !m_inGeometries && !m_keepRows)
        FollowScrollBar();
}

void QuorHistoryGridView::FollowScrollBar()
{
    if (!m_window)
        return;
    const bool atEnd = AtBarEnd();
    const int first = atEnd ? SourceRows() - m_window->rowCount() : verticalScrollBar()->value();
    bool changed = false;
    if (first != m_window->First()) {
        // What the selection model holds now is the latest word on the selection.
        if (!m_moving) {
            if (currentIndex().isValid())
                TrackCurrent(currentIndex());
            if (selectionModel()->hasSelection())
                TrackSelection();
        }
        const bool moving = m_moving;
        m_moving = true;
        m_window->SetFirst(first);
        RestoreSelection();
        m_moving = moving;
        changed = true;
    }
    const int offset = atEnd ? std::max(0, m_window->rowCount() * RowHeight() - viewport()->height()) : 0;
    if (verticalHeader()->offset() != offset) {
        verticalHeader()->setOffset(offset);
        changed = true;
    }
    if (changed) {
        viewport()->update();
        Q_EMIT RowsScrolled();
    }
}

void QuorHistoryGridView::EnsureRowVisible(int ASourceRow)
{
    QScrollBar *bar = verticalScrollBar();
    const int full = FullRows();
    // At the bar's end the last rows are the wholly visible ones.
    const int top = AtBarEnd() ? SourceRows() - full : bar->value();
    if (ASourceRow < top)
        bar->setValue(ASourceRow);
    else if (ASourceRow > top + full - 1)
        bar->setValue(ASourceRow - full + 1);
}

void QuorHistoryGridView::scrollTo(const QModelIndex &AIndex, ScrollHint AHint)
{
    if (!m_window) {
        QTableView::scrollTo(AIndex, AHint);
        return;
    }
    const int row = SourceRow(AIndex);
    if (m_moving || row < 0)
        return;
    QScrollBar *bar = verticalScrollBar();
    const int full = FullRows();
    switch (AHint) {
    case PositionAtTop: bar->setValue(row); break;
    case PositionAtBottom: bar->setValue(row - full + 1); break;
    case PositionAtCenter: bar->setValue(row - (full - 1) / 2); break;
    default: EnsureRowVisible(row); break;
    }
    // The columns scroll as the view scrolls them, for the row's place in the window; its own
    // idea of the rows is not taken.
    const int inWindow = m_window->WindowRow(row);
    if (inWindow < 0)
        return;
    executeDelayedItemsLayout();  // a layout still due would set the bar on its own
    const int value = bar->value();
    m_keepRows = true;
    QTableView::scrollTo(m_window->index(inWindow, AIndex.column()), EnsureVisible);
    bar->setValue(value);
    m_keepRows = false;
}

QRect QuorHistoryGridView::visualRect(const QModelIndex &AIndex) const
{
    if (!m_window || AIndex.model() != &m_window->Source())
        return QTableView::visualRect(AIndex);
    if (!AIndex.isValid() || m_window->rowCount() == 0)
        return {};
    const int inWindow = m_window->WindowRow(AIndex.row());
    if (inWindow >= 0)
        return QTableView::visualRect(m_window->index(inWindow, AIndex.column()));
    // Out of the window: where the row lies above or below it.
    return QTableView::visualRect(m_window->index(0, AIndex.column()))
        .translated(0, (AIndex.row() - m_window->First()) * RowHeight());
}

QModelIndex QuorHistoryGridView::moveCursor(CursorAction AAction, Qt::KeyboardModifiers AModifiers)
{
    const int rows = SourceRows();
    if (!m_window || rows == 0 || m_window->columnCount() == 0)
        return QTableView::moveCursor(AAction, AModifiers);
    const bool ctrl = AModifiers & Qt::ControlModifier;
    const int page = (RowHeight() - 1 + viewport()->height()) / RowHeight();  // a viewport's height of rows
    const int row = m_currentRow;
    int column = std::min(m_currentColumn, m_window->columnCount() - 1);
    int target = 0;
    if (row < 0) {
        target = 0;  // without a current cell every move starts at the first one
        column = 0;
    } else {
        switch (AAction) {
        case MoveUp: target = row - 1; break;
        case MoveDown: target = row + 1; break;
        case MovePageUp: target = row - page; break;
        case MovePageDown: target = row + page; break;
        case MoveHome:
        case MoveEnd:
            if (!ctrl)
                return QTableView::moveCursor(AAction, AModifiers);
            target = AAction == MoveHome ? 0 : rows - 1;
            column = AAction == MoveHome ? 0 : m_window->columnCount() - 1;
            break;
        default: return QTableView::moveCursor(AAction, AModifiers);
        }
    }
    target = std::clamp(target, 0, rows - 1);
    EnsureRowVisible(target);
    const int inWindow = m_window->WindowRow(target);
    return inWindow < 0 ? QModelIndex() : m_window->index(inWindow, column);
}

void QuorHistoryGridView::ApplyRowHeight(int ASize)
{
    // Rows of the window are places on screen, not rows of the table: they share one height.
    m_settingHeight = true;
    verticalHeader()->setDefaultSectionSize(ASize);
    m_settingHeight = false;
    updateGeometries();
}
