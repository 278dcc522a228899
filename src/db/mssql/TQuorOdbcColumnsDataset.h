#pragma once
// A select-data thread dataset over a result held in typed columns (TQuorOdbcColumnSet): the
// runner fetches every row at Open, in the thread that opens, and the rows are then read in
// place, with no variant per value. Every accessor gives what a dataset over the same rows as
// variants (TQuorRowSetDataset) gives.
#include "db/load/TQuorSelectDataThreadDataset.h"
#include "db/mssql/QuorOdbcColumns.h"

#include <functional>
#include <utility>
#include <vector>

class TQuorOdbcColumnsDataset : public TQuorSelectDataset {
public:
    using TRunner = std::function<TQuorOdbcColumnSet()>;
    TQuorOdbcColumnsDataset() = default;
    explicit TQuorOdbcColumnsDataset(TRunner ARunner) : m_runner(std::move(ARunner)) {}

    void SetRunner(TRunner ARunner) { m_runner = std::move(ARunner); }

    void Open() override;
    void Close() override;
    bool Active() const override { return m_active; }
    bool Next() override;
    int RecordCount() const override { return m_active ? int(m_rows.RowCount()) : -1; }

    TQuorColKind Kind(int ACol) const override;
    bool NextFlatRow(TQuorSelectRow &ARow) override;
    // The rows of one group at a time, column by column: each column's kind and null flags
    // are looked at once per call instead of once per row and field.
    int NextFlatRows(TQuorSelectRow *ARows, int AMax) override;
    qint64 RowsOfChannel(int AId) const override;
    qint64 AsInteger(int ACol) const override;
    double AsFloat(int ACol) const override;
    QString AsText(int ACol) const override;
    QByteArray AsBytes(int ACol) const override;
    bool AsBoolean(int ACol) const override;

private:
    // The column of the current row, or null when there is no such cell.
    const TQuorOdbcColumn *column(int ACol) const;
    bool null(const TQuorOdbcColumn &AColumn) const { return AColumn.NullAt(m_r); }
    QVariant variant(int ACol) const;
    void countRowsPerId();
    // Column 11 (the state bytes) of the current row, as the generic reading takes it.
    void readStates(TQuorSelectRow &ARow) const;
    // The select procedure's columns of a group that are of the kinds read from their arrays.
    void typeFlatColumns(const TQuorOdbcRowGroup &AGroup);
    // Rows [AFirst, AFirst + ACount) of the current group into ARows, column by column: a typed
    // column from its arrays, any other the generic way, the current row moved to each row.
    void readFlatColumns(std::size_t AFirst, std::size_t ACount, TQuorSelectRow *ARows);
    template <class Typed, class Generic>
    void readColumn(int ACol, std::size_t AFirst, std::size_t ACount, Typed &&ATyped, Generic &&AGeneric);
    void readRealColumn(int ACol, std::size_t AFirst, std::size_t ACount, TQuorSelectRow *ARows,
                        double TQuorSelectRow::*AField);
    void readFlagColumn(int ACol, bool AOne, std::size_t AFirst, std::size_t ACount, TQuorSelectRow *ARows,
                        bool TQuorSelectRow::*AField);
    void readTextColumn(int ACol, std::size_t AFirst, std::size_t ACount, TQuorSelectRow *ARows,
                        QString TQuorSelectRow::*AField);
    static constexpr int FlatColumns = 15;

    TRunner m_runner;
    TQuorOdbcColumnSet m_rows;
    bool m_active = false;
    qint64 m_row = -1;
    std::size_t m_group = 0;   // the current row's group and its place in it
    std::size_t m_r = 0;
    std::vector<std::pair<int, qint64>> m_rowsPerId;   // runs of the id column, counted at Open
    const TQuorOdbcRowGroup *m_flatGroup = nullptr;    // the group m_flat was looked up for
    const TQuorOdbcColumn *m_flat[FlatColumns] = {};
};
