#pragma once
// The rows of the online values as the online grid shows them: a table model over the fetched
// rows with the columns the viewer options choose, and a proxy that keeps the restrict filter
// and the order of the grid's index field names, so neither ever becomes SQL text.
#include "db/QuorRowSet.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <vector>

struct TQuorOnlineColumn {
    QString FieldName;
    QString Title;
    int Width = 0;
    bool AutoToggle = true;  // a title click toggles the order
    bool BoldTitle = false;
};

class TQuorOnlineValuesModel : public QAbstractTableModel {
public:
    static constexpr int IdRole = Qt::UserRole + 1;     // id_virtual_channel of the row
    static constexpr int FieldRole = Qt::UserRole + 2;  // the column's field name

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

    void SetColumns(std::vector<TQuorOnlineColumn> AColumns);
    const std::vector<TQuorOnlineColumn> &Columns() const { return m_columns; }
    int ColumnOf(const QString &AFieldName) const;
    void SetRows(const TQuorRowSet &ARows);
    void ClearRows();
    const TQuorRowSet &Rows() const { return m_rows; }
    QVariant Field(int ARow, const QString &AFieldName) const { return m_rows.Value(ARow, AFieldName); }
    int RowId(int ARow) const;

private:
    std::vector<TQuorOnlineColumn> m_columns;
    TQuorRowSet m_rows;
};

class TQuorOnlineValuesProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The dataset filter: "id_virtual_channel in (1, 2)" or "1 = 0"; Filtered switches it.
    void SetFilter(const QString &AFilter, bool AFiltered);
    QString Filter() const { return m_filter; }
    bool Filtered() const { return m_filtered; }
    // "serial_number;phys_chan_number:D": fields in order, ":D" descending, ":A" ascending.
    void SetIndexFieldNames(const QString &ANames);
    QString IndexFieldNames() const { return m_indexFieldNames; }

protected:
    bool filterAcceptsRow(int ASourceRow, const QModelIndex &ASourceParent) const override;
    bool lessThan(const QModelIndex &ALeft, const QModelIndex &ARight) const override;

private:
    struct TKey {
        QString Field;
        bool Desc = false;
    };
    QString m_filter;
    bool m_filtered = false;
    bool m_none = false;
    QSet<int> m_ids;
    QString m_indexFieldNames;
    std::vector<TKey> m_keys;
};

namespace QuorOnline {
// The grid's order text as index field names: "," -> ";", " DESC" -> ":D", " ASC" -> ":A"
// (letter case ignored); with the order by name (1) "serial_number" -> "order_dev_name".
QString OrderToIndexFieldNames(const QString &AOrderFields, int ASelectDevChansOrder);
// "1h 2m 5s": days, hours and minutes only when positive, the seconds always.
QString FormatAge(qint64 ASeconds);
// Lesser-than of two field values: numbers by value, texts without letter case.
int CompareValues(const QVariant &A, const QVariant &B);
} // namespace QuorOnline
