/*
 * Turns the cells of the final history table into display text, reading the table anew on each
 * request. A table is attached first and its columns follow through SetLayout, because attaching a
 * table empties the layout. Column() bounds the column lookups, and CellText() chooses the
 * conversion by the column's kind.
 */
#include "ui/grid/QuorHistoryTableModel.h"

#include "model/TFlatData.h"
#include "model/TFlatItem.h"
#include "model/TQuorChannelInfo.h"

QuorHistoryTableModel::QuorHistoryTableModel(QObject *AParent) : QAbstractTableModel(AParent) {}

void QuorHistoryTableModel::SetTable(TFinalDataSetPtr ATable)
{
    beginResetModel();
    m_table = std::move(ATable);
    // A column's Field is a position among the table's fields, so the layout goes with its table,
    // inside the same reset.
    m_layout = {};
    endResetModel();
}

void QuorHistoryTableModel::SetLayout(const TQuorGridLayout &ALayout)
{
    const int had = int(m_layout.Columns.size());
    const int now = int(ALayout.Columns.size());
    // Growing from 3 to 5 columns announces 3 to 4 as new. The whole layout is replaced, so the
    // titles of the older columns are announced as changed further down.
    if (now > had) {
        beginInsertColumns(QModelIndex(), had, now - 1);
        m_layout = ALayout;
        endInsertColumns();
    } else if (now < had) {
        beginResetModel();
        m_layout = ALayout;
        endResetModel();
        // The reset already makes views read the titles again.
        return;
    } else {
        m_layout = ALayout;
    }
    if (now > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, now - 1);
}

const TQuorGridColumn *QuorHistoryTableModel::Column(int AColumn) const
{
    return AColumn >= 0 && AColumn < int(m_layout.Columns.size()) ? &m_layout.Columns[std::size_t(AColumn)] : nullptr;
}

int QuorHistoryTableModel::rowCount(const QModelIndex &AParent) const
{
    return AParent.isValid() || !m_table ? 0 : m_table->RowCount();
}

int QuorHistoryTableModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : int(m_layout.Columns.size());
}

QString QuorHistoryTableModel::CellText(int ARow, const TQuorGridColumn &AColumn) const
{
    if (!m_table || ARow < 0 || ARow >= m_table->RowCount())
        return {};
    // Handled before the channel check, because the date-time column is built without a channel.
    if (AColumn.Kind == TGridCellKind::DateTime)
        return dt::toQDateTime(m_table->RowTime(ARow)).toString(m_dateTimeFormat);
    if (!AColumn.Channel || AColumn.Field < 0)
        return {};
    switch (AColumn.Kind) {
    case TGridCellKind::RightValue: {
        bool isNull = true;
        // Null is reported through the flag, so a null shows as empty text and not as a number.
        const double v = m_table->AsFloat(ARow, AColumn.Field, &isNull);
        return isNull ? QString() : AColumn.Channel->GetValueText(v);
    }
    case TGridCellKind::StateText: {
        const QVariant v = m_table->Value(ARow, AColumn.Field);
        return v.isNull() ? QString() : AColumn.Channel->GetBinDesc(v.toBool());
    }
    case TGridCellKind::LeftText:
        return m_table->Value(ARow, AColumn.Field).toString();
    default:
        return {};
    }
}

// Resolved in two steps: the reference's Entry picks a list, its Item a place in that list. The
// result points into the list's own storage, so the caller must not delete it.
TFlatItem *QuorHistoryTableModel::NoteItem(int ARow, const TQuorGridColumn &AColumn) const
{
    if (!m_table || AColumn.NoteField < 0)
        return nullptr;
    const TFinalItemRef ref = m_table->NoteRef(ARow, AColumn.NoteField);
    const auto &lists = m_table->Lists();
    if (!ref.IsValid() || !lists || ref.Entry >= lists->Count())
        return nullptr;
    TFlatData *d = lists->GetItem(ref.Entry);
    return ref.Item < d->Items.Count() ? &d->Items[ref.Item] : nullptr;
}

QVariant QuorHistoryTableModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (ARole != Qt::DisplayRole || !AIndex.isValid())
        return {};
    const TQuorGridColumn *c = Column(AIndex.column());
    return c ? CellText(AIndex.row(), *c) : QString();
}

QVariant QuorHistoryTableModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (ARole != Qt::DisplayRole || AOrientation != Qt::Horizontal)
        return {};
    const TQuorGridColumn *c = Column(ASection);
    return c ? c->Title : QVariant();
}

Qt::ItemFlags QuorHistoryTableModel::flags(const QModelIndex &AIndex) const
{
    return AIndex.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
