#pragma once
// The select procedures of the embedded database as select-data thread datasets. The dataset
// opens a connection of its own inside the worker thread (BeginThread), streams the rows of
// the selection with SQLite's own calls (one statement per channel, each channel's rows in time
// order), and is aborted from the GUI thread with sqlite3_interrupt on that connection. The
// thread's other database callbacks (record counts, last alarm states, margin states) run on
// the same worker connection.
#include "db/sqlite/QuorSqliteConn.h"
#include "db/load/TQuorSelectDataThreadDataset.h"

#include <QHash>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class TFlatDataLists;

class TQuorSqliteSelectDataset : public TQuorSelectDataset {
public:
    // AFileName and AReadOnly: the database file and the mode of the module's main connection.
    TQuorSqliteSelectDataset(const QString &AFileName, bool AReadOnly);
    ~TQuorSqliteSelectDataset() override;

    // Inputs of the history (procSelectFlatData) and online (procSelectOnlineFlatData) forms.
    void PrepareHistory(const QString &AIds, TDateTime AFrom, TDateTime ATo, int ATimeShift);
    void PrepareOnline(const QString &AIds, int AHistLenInSec, int ATimeShift);
    bool IsPrepared() const { return m_prepared; }

    // A statement of one's own in place of the per-channel selects: its columns are those of a
    // data table row (id, date_time in ms, interrupt, alarm_1, alarm_2, value, value_min,
    // value_max, text, state, states, counted_states, note, note exists). For checks of
    // long-running queries.
    void PrepareCustom(const QString &ASql, const QVariantList &ABinds, int ATimeShift = 0);

    void BeginThread() override;
    void EndThread() override;

    void Open() override;
    void Close() override;
    bool Active() const override { return m_active; }
    bool Next() override;

    TQuorColKind Kind(int ACol) const override;
    qint64 AsInteger(int ACol) const override;
    double AsFloat(int ACol) const override;
    QString AsText(int ACol) const override;
    QByteArray AsBytes(int ACol) const override;
    bool AsBoolean(int ACol) const override;
    bool NextFlatRow(TQuorSelectRow &ARow) override;
    int PartCount() const override { return m_active ? int(m_stmts.size()) : 0; }
    std::unique_ptr<TQuorSelectDataset> CreatePartReader(const std::vector<int> &AParts) override;

    // ---- the thread callbacks, on the worker connection (after BeginThread) ----
    // Rows of a channel over [AFrom, ATo] (shown times), as procSelectFlatData would return.
    int CountRecordsInterval(int AChannelId, TDateTime AFrom, TDateTime ATo);
    // Rows of a channel over the last AHistLenInSec seconds.
    int CountRecordsOnline(int AChannelId, int AHistLenInSec);
    // Start states of the alarm entries from the last states before AFrom.
    void GetLastAlarmStates(const QString &AIds, TFlatDataLists &ALists, TDateTime AFrom);
    // Pre- or post-margin states of the two-state entries.
    void SelectMarginSampleBinDateState(TFlatDataLists &ALists, bool APreMargin, TDateTime AMarginTime);

    // The worker connection (valid between BeginThread and EndThread, in the worker).
    TQuorSqliteConn &Conn() { return m_conn; }

protected:
    void DoAbortQuery() override;

private:
    struct Stmt {
        QString Sql;
        QVariantList Binds;   // channel id, first and last time (ms): also those of the notes probe
        // The same rows without the join to the notes, for a channel that has none in the range
        // (empty for a statement of one's own).
        QString SqlWithoutNotes;
        // Value columns that the statement's table kind selects as constant NULLs.
        std::uint8_t NullColumns = 0;
    };
    TQuorSqliteSelectDataset(const TQuorSqliteSelectDataset &AParent, std::vector<Stmt> AStmts);
    // What every preparation sets: the time shift, the kind of rows, a fresh abort state.
    void prepareKind(int ATimeShift, bool AOnline, bool ACustom);
    void buildStatements();
    bool startStatement(std::size_t AIndex);
    bool channelHasNotes(const Stmt &AStmt);
    void closeRaw(sqlite3 *ARaw);
    void finalizeCurrent();
    [[noreturn]] void fail(int ARc);
    int rawCol(int ACol) const;
    int countRows(int AChannelId, qint64 AFromMs, qint64 AToMs);
    int countOnRaw(int AChannelId, const QString &ATable, qint64 AFromMs, qint64 AToMs);
    int dataTypeOf(int AChannelId);
    QString tableOf(int AChannelId);
    void prefetchCounts(qint64 AFromMs, qint64 AToMs);
    void checkAbort() const;

    QString m_file;
    bool m_readOnly;
    // Part readers of this dataset still reading (guarded by m_handleLock).
    std::vector<TQuorSelectDataset *> m_parts;
    TQuorSqliteSelectDataset *m_parent = nullptr;   // set on a part reader
    TQuorSqliteConn m_conn;
    sqlite3 *m_db = nullptr;           // the worker's Qt connection's handle (the callbacks)
    sqlite3 *m_raw = nullptr;          // the worker's own handle for the rows and the counts
    std::mutex m_handleLock;           // guards both against an abort while they close

    bool m_prepared = false;
    bool m_online = false;
    bool m_custom = false;
    QString m_ids;
    TDateTime m_from = 0, m_to = 0;
    int m_histLen = 0;
    int m_timeShift = 0;
    qint64 m_shiftMs = 0;
    std::vector<Stmt> m_stmts;
    // Counts of the prepared channels over one range, all taken at the first question.
    bool m_countsFetched = false;
    qint64 m_countFrom = 0, m_countTo = 0;
    QHash<int, int> m_counts;
    // Data types of the channels asked for since the last preparation (-1: no such channel).
    QHash<int, int> m_dataTypes;

    bool m_active = false;
    std::size_t m_current = 0;
    sqlite3_stmt *m_stmt = nullptr;
    sqlite3_stmt *m_notesProbe = nullptr;   // on m_raw, prepared at its first use
    std::uint8_t m_nullColumns = 0;    // those of the current statement
    bool m_pendingRow = false;         // Open stepped to the first row already
    bool m_atEnd = false;
};
