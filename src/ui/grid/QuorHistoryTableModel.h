#pragma once
// The history grid's model: the rows of the final history table under the columns the column
// builder made. It reads a cell only when the view asks for it, so a table of any length opens
// at once; it never edits.
#include "db/load/QuorFinalDataSet.h"
#include "ui/grid/TQuorGridColumnBuilder.h"

#include <QAbstractTableModel>
#include <QString>

class TFlatItem;

class QuorHistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QuorHistoryTableModel(QObject *AParent = nullptr);

    // Attaches a table (no columns yet) or, with nullptr, detaches it and drops the columns.
    void SetTable(TFinalDataSetPtr ATable);
    const TFinalDataSetPtr &Table() const { return m_table; }
    // Installs a (grown or retitled) column layout; new columns are inserted at the end.
    void SetLayout(const TQuorGridLayout &ALayout);
    const TQuorGridLayout &Layout() const { return m_layout; }
    const TQuorGridColumn *Column(int AColumn) const;

    // Qt date-time format of the "date_time" column.
    void SetDateTimeFormat(const QString &AFormat) { m_dateTimeFormat = AFormat; }
    const QString &DateTimeFormat() const { return m_dateTimeFormat; }

    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    // Display role: the cell's text as the grid shows it (empty for pictures and nulls).
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

    // The text of a cell by its column's kind; empty for lamps, nulls and undrawn fields.
    QString CellText(int ARow, const TQuorGridColumn &AColumn) const;
    // The sample behind a column in a row (through the channel's "note" field), or nullptr.
    TFlatItem *NoteItem(int ARow, const TQuorGridColumn &AColumn) const;

private:
    TFinalDataSetPtr m_table;
    TQuorGridLayout m_layout;
    QString m_dateTimeFormat = QStringLiteral("dd.MM.yyyy  hh:mm:ss");
};
