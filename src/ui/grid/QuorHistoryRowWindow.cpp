/*
 * Presents a run of consecutive rows of the history model as a model of its own, answering cell,
 * header and flag requests by adding the run's first row and asking that model. Source resets,
 * column insertions and title changes are passed on so that attached views stay in step. m_rows is
 * the smaller of the capacity and the table's length, and m_first is limited so that the run ends
 * inside the table. A change of size goes out as rows inserted or removed at the bottom, a move as
 * a layout change.
 */
#include "ui/grid/QuorHistoryRowWindow.h"

#include "ui/grid/QuorHistoryTableModel.h"

#include <algorithm>

QuorHistoryRowWindow::QuorHistoryRowWindow(QuorHistoryTableModel &ASource, QObject *AParent)
    : QAbstractTableModel(AParent), m_source(ASource)
{
    // The history model changes its rows only by a reset (a new table) and its columns by
    // insertions at the end, a reset or new titles.
    connect(&m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&m_source, &QAbstractItemModel::modelReset, this, [this] { FollowSourceReset(); });
    connect(&m_source, &QAbstractItemModel::columnsAboutToBeInserted, this,
            [this](const QModelIndex &, int AFirst, int ALast) { beginInsertColumns(QModelIndex(), AFirst, ALast); });
    connect(&m_source, &QAbstractItemModel::columnsInserted, this, [this] { endInsertColumns(); });
    connect(&m_source, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation AOrientation, int AFirst, int ALast) {
                if (AOrientation == Qt::Horizontal)
                    Q_EMIT headerDataChanged(AOrientation, AFirst, ALast);
            });
    // The capacity starts at 1, so the window holds one row at most until SetCapacity is called.
    m_rows = RowsFor(m_capacity);
}

int QuorHistoryRowWindow::SourceRowCount() const { return m_source.rowCount(); }

int QuorHistoryRowWindow::RowsFor(int ACapacity) const { return std::min(ACapacity, SourceRowCount()); }

int QuorHistoryRowWindow::ClampFirst(int ARow) const
{
    // With 100 source rows and a window of 10 the last start is 90. The inner max keeps the upper
    // bound from falling below 0, which std::clamp requires.
    return std::clamp(ARow, 0, std::max(0, SourceRowCount() - m_rows));
}

void QuorHistoryRowWindow::FollowSourceReset()
{
    // Both values must be final before endResetModel(), because views ask for the row count as
    // soon as it signals.
    m_rows = RowsFor(m_capacity);
    m_first = 0;
    endResetModel();
}

void QuorHistoryRowWindow::SetCapacity(int ARows)
{
    ARows = std::max(ARows, 1);
    if (ARows == m_capacity)
        return;
    m_capacity = ARows;
    const int rows = RowsFor(ARows);
    if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
        // For example, with 100 source rows, a start of 90 and a capacity going from 10 to 15,
        // rows 10 to 14 are inserted and the start then drops to 85.
        SetFirst(m_first);  // near the table's end a taller window also starts earlier
    } else if (rows < m_rows) {
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
}

void QuorHistoryRowWindow::SetFirst(int ARow)
{
    const int first = ClampFirst(ARow);
    if (first == m_first)
        return;
    // A move of the window is a new order of its rows: indices that views keep (the current
    // cell, the selection) go with their table rows, or become invalid when these leave it.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal above, since views may create persistent indices in answer to it.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before) {
        // Moving from 10 to 13 turns window row 5 (source row 15) into row 2, while row 1 gives -2
        // and becomes invalid. This needs the old m_first, so the member is assigned only
        // afterwards.
        const int r = m_first + i.row() - first;
        after << (r >= 0 && r < m_rows ? index(r, i.column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    m_first = first;
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int QuorHistoryRowWindow::WindowRow(int ASourceRow) const
{
    const int r = ASourceRow - m_first;
    return r >= 0 && r < m_rows ? r : -1;
}

const QuorHistoryTableModel *QuorHistoryRowWindow::HistoryModelOf(const QAbstractItemModel *AModel)
{
    if (const auto *w = qobject_cast<const QuorHistoryRowWindow *>(AModel))
        return &w->m_source;
    return qobject_cast<const QuorHistoryTableModel *>(AModel);
}

bool QuorHistoryRowWindow::Resolve(const QModelIndex &AIndex, const QuorHistoryTableModel *&AModel, int &ARow)
{
    AModel = HistoryModelOf(AIndex.model());
    const auto *w = qobject_cast<const QuorHistoryRowWindow *>(AIndex.model());
    // Both outputs are written even when the result is false: AModel is then null and ARow is the
    // index's own row.
    ARow = w ? w->SourceRow(AIndex.row()) : AIndex.row();
    return AModel != nullptr;
}

int QuorHistoryRowWindow::rowCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : m_rows; }

int QuorHistoryRowWindow::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : m_source.columnCount();
}

QVariant QuorHistoryRowWindow::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid())
        return {};
    return m_source.data(m_source.index(SourceRow(AIndex.row()), AIndex.column()), ARole);
}

QVariant QuorHistoryRowWindow::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    return m_source.headerData(AOrientation == Qt::Vertical ? SourceRow(ASection) : ASection, AOrientation, ARole);
}

Qt::ItemFlags QuorHistoryRowWindow::flags(const QModelIndex &AIndex) const
{
    return AIndex.isValid() ? m_source.flags(m_source.index(SourceRow(AIndex.row()), AIndex.column())) : Qt::NoItemFlags;
}
