#pragma once
// The select procedure as a select-data thread reads it. The data module prepares it in the GUI
// thread (inputs only); the thread opens it and walks its rows forward in its own thread, and
// the GUI thread may abort the running query at any time. Rows are read column by column with
// typed accessors, so a load of millions of rows builds no per-value variants.
#include "db/QuorRowSet.h"
#include "model/QuorExceptions.h"
#include "platform/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What a column of the current row holds (the value kinds the loader tells apart).
enum class TQuorColKind : std::uint8_t { Null, Integer, Float, DateTime, Text, Bytes, Boolean };

// One row of the select procedure in the form the loader reads it (the 15 result columns).
struct TQuorSelectRow {
    int Id = 0;
    TDateTime DateTime = 0;
    TDateTime DateTime2 = 0;
    bool Interrupt = false;      // column 3 by the flag rule (a boolean as is, else integer 1)
    bool Alarm1 = false;
    bool Alarm2 = false;
    double Value = 0;
    double MinValue = 0;
    double MaxValue = 0;
    QString Text;                // null when the column is null
    bool State = false;          // column 10 (a boolean as is, else integer not 0)
    TQuorColKind StatesKind = TQuorColKind::Null;
    QByteArray States;           // when the column holds bytes
    quint32 StatesInt = 0;       // when it holds an integer
    quint32 Counted = 0;
    QString Note;
    bool NoteExists = false;
};

// How the readers of a dataset over variants see a value: its kind, as a float (a date-time as
// TDateTime days), as a Boolean (a text "true" or "1" is true).
TQuorColKind QuorColKindOf(const QVariant &AValue);
double QuorFloatOf(const QVariant &AValue);
bool QuorBooleanOf(const QVariant &AValue);

class TQuorSelectDataset {
public:
    virtual ~TQuorSelectDataset() = default;

    // Worker thread, before and after everything else the thread does with the dataset: a
    // module that needs a connection of the worker's own opens and closes it here.
    virtual void BeginThread() {}
    virtual void EndThread() {}

    // Runs the query; raises on failure (an aborted query fails too).
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool Active() const = 0;
    // Moves to the next row (the first one after Open); false after the last. Raises on failure.
    virtual bool Next() = 0;
    // Number of rows when known, else -1 (a forward-only cursor does not know it).
    virtual int RecordCount() const { return m_countHint; }
    // Lets a reader that counted the rows beforehand give the number for progress reports.
    void SetRecordCountHint(int ACount) { m_countHint = ACount; }
    // After Open, of a dataset that holds all its rows: how many of them belong to the channel
    // of that database id (the loader allocates its samples at once); -1 when not known.
    virtual qint64 RowsOfChannel(int AId) const
    {
        (void)AId;
        return -1;
    }

    virtual TQuorColKind Kind(int ACol) const = 0;
    bool IsNull(int ACol) const { return Kind(ACol) == TQuorColKind::Null; }
    virtual qint64 AsInteger(int ACol) const = 0;
    virtual double AsFloat(int ACol) const = 0;     // also the date-time columns
    virtual QString AsText(int ACol) const = 0;
    virtual QByteArray AsBytes(int ACol) const = 0;
    virtual bool AsBoolean(int ACol) const = 0;

    // Next() and the current row in one call; a dataset that can read its rows faster than
    // column by column overrides it.
    virtual bool NextFlatRow(TQuorSelectRow &ARow);
    // Up to AMax next rows into ARows[0, n); returns n, 0 after the last row. A dataset that
    // holds its rows in memory gives many at a time; the others give one, as NextFlatRow.
    virtual int NextFlatRows(TQuorSelectRow *ARows, int AMax) { return AMax > 0 && NextFlatRow(ARows[0]) ? 1 : 0; }

    // A dataset whose rows come in independent parts (one per channel, each in time order) can
    // be read by several threads at once: PartCount (after Open) tells how many, and
    // CreatePartReader makes a dataset of some of them, to be used (BeginThread, Open, rows,
    // Close, EndThread) in one other thread. An abort of this dataset aborts its part readers.
    virtual int PartCount() const { return 0; }
    virtual std::unique_ptr<TQuorSelectDataset> CreatePartReader(const std::vector<int> &AParts)
    {
        (void)AParts;
        return nullptr;
    }

    // Stops the running query from another thread without waiting for it; the running Open or
    // Next then fails. Calls before Open make the next Open fail at once.
    void AbortQuery()
    {
        m_aborted.store(true);
        DoAbortQuery();
    }
    bool Aborted() const { return m_aborted.load(); }
    // A new preparation clears a past abort.
    void ResetAbort() { m_aborted.store(false); }

protected:
    virtual void DoAbortQuery() {}
    // The query of a dataset whose rows a runner fetches at once: ARun (when set) fills ARows;
    // an abort asked before it or while it ran fails the open (the dataset closed).
    template <class TRows, class TRun> void RunRows(TRows &ARows, const TRun &ARun)
    {
        if (Aborted())
            throw EQuorBase(QStringLiteral("Query aborted."));
        if (ARun)
            ARows = ARun();
        if (Aborted()) {
            Close();
            throw EQuorBase(QStringLiteral("Query aborted."));
        }
    }

private:
    std::atomic<bool> m_aborted{false};
    int m_countHint = -1;
};

// A dataset over rows fetched at once by a runner (modules that deliver whole result sets, and
// tests). The runner is called by Open, in the thread that opens.
class TQuorRowSetDataset : public TQuorSelectDataset {
public:
    using TRunner = std::function<TQuorRowSet()>;
    TQuorRowSetDataset() = default;
    explicit TQuorRowSetDataset(TRunner ARunner) : m_runner(std::move(ARunner)) {}
    explicit TQuorRowSetDataset(TQuorRowSet ARows);

    void SetRunner(TRunner ARunner) { m_runner = std::move(ARunner); }

    void Open() override;
    void Close() override;
    bool Active() const override { return m_active; }
    bool Next() override;
    int RecordCount() const override { return m_active ? m_rows.RecordCount() : -1; }

    TQuorColKind Kind(int ACol) const override;
    qint64 AsInteger(int ACol) const override { return value(ACol).toLongLong(); }
    double AsFloat(int ACol) const override;
    QString AsText(int ACol) const override { return value(ACol).toString(); }
    QByteArray AsBytes(int ACol) const override { return value(ACol).toByteArray(); }
    bool AsBoolean(int ACol) const override;

private:
    const QVariant &value(int ACol) const;

    TRunner m_runner;
    TQuorRowSet m_rows;
    bool m_hasFixedRows = false;
    bool m_active = false;
    int m_row = -1;
};
