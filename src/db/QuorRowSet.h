#pragma once
// A fetched result set: column names and all rows, read by name or by position. It holds
// every row at once; it owns its values
// and is tied to no connection, so it may be handed between threads.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class TQuorRowSet {
public:
    QStringList Columns;
    std::vector<QVariantList> Rows;

    int RecordCount() const { return int(Rows.size()); }
    bool IsEmpty() const { return Rows.empty(); }
    // Column index by name (case-insensitive); -1 when absent.
    int FieldIndex(const QString &name) const
    {
        for (int i = 0; i < Columns.size(); ++i)
            if (Columns[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    bool HasField(const QString &name) const { return FieldIndex(name) >= 0; }
    // Value of a row's column; an invalid QVariant for an absent column or row.
    QVariant Value(int row, int col) const
    {
        if (row < 0 || row >= RecordCount() || col < 0 || col >= int(Rows[std::size_t(row)].size()))
            return {};
        return Rows[std::size_t(row)][col];
    }
    QVariant Value(int row, const QString &name) const { return Value(row, FieldIndex(name)); }
    void Clear() { Columns.clear(); Rows.clear(); }

    // Every row of a query's current result, with its column names (the caller checks the
    // query's error afterwards).
    static TQuorRowSet Fetch(QSqlQuery &AQuery)
    {
        TQuorRowSet out;
        const QSqlRecord rec = AQuery.record();
        for (int i = 0; i < rec.count(); ++i)
            out.Columns << rec.fieldName(i);
        while (AQuery.next()) {
            QVariantList row;
            row.reserve(rec.count());
            for (int i = 0; i < rec.count(); ++i)
                row << AQuery.value(i);
            out.Rows.push_back(std::move(row));
        }
        return out;
    }
};

// One row of a rowset as the channel row reader sees it: values by column name, absent
// columns told apart from null ones.
class TQuorRowRef {
public:
    TQuorRowRef(const TQuorRowSet &set, int row) : m_set(&set), m_row(row) {}
    bool HasField(const QString &name) const { return m_set->HasField(name); }
    QVariant Field(const QString &name) const { return m_set->Value(m_row, name); }
    QVariant Field(int col) const { return m_set->Value(m_row, col); }
    int FieldCount() const { return int(m_set->Columns.size()); }
private:
    const TQuorRowSet *m_set;
    int m_row;
};
