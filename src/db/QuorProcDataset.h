#pragma once
// Procedure datasets as the callers of the data module see them: prepared by the module,
// opened by their reader (the online grid, the alarm evaluation, a select-data thread).
#include "db/QuorRowSet.h"
#include "platform/TDateTime.h"

#include <QByteArray>

#include <functional>

// A dataset that runs its procedure when opened and keeps all rows until the next open.
class TQuorProcDataset {
public:
    using TRunner = std::function<TQuorRowSet()>;
    TQuorProcDataset() = default;
    explicit TQuorProcDataset(TRunner runner) : m_runner(std::move(runner)) {}

    // Called right before every open.
    std::function<void()> BeforeOpen;

    // Runs the procedure; a failure raises and leaves the dataset closed.
    void Open()
    {
        Close();
        if (BeforeOpen)
            BeforeOpen();
        Rows = m_runner ? m_runner() : TQuorRowSet{};
        m_active = true;
    }
    void Refresh() { Open(); }
    void Close() { Rows.Clear(); m_active = false; }
    bool Active() const { return m_active; }
    void SetRunner(TRunner runner) { m_runner = std::move(runner); }

    TQuorRowSet Rows;

private:
    TRunner m_runner;
    bool m_active = false;
};

// One row of the select procedures' 15 columns, typed, for readers that take the rows one at
// a time instead of as a rowset.
struct TQuorProcRow {
    int IdVirtualChannel = 0;          // 0
    TDateTime DateTime = 0;            // 1, shown time
    TDateTime DateTime2 = 0;           // 2, stored time (the note key)
    bool Interrupt = false;            // 3
    bool Alarm1 = false;               // 4
    bool Alarm2 = false;               // 5
    bool HasValue = false;             // 6
    double Value = 0;
    bool HasMinMax = false;            // 7, 8
    double ValueMin = 0;
    double ValueMax = 0;
    QString Text;                      // 9 (empty when null)
    bool HasState = false;             // 10
    bool State = false;
    QByteArray States;                 // 11, as stored (bytes)
    qint64 CountedStates = 0;          // 12
    QString Note;                      // 13
    bool NoteExists = false;           // 14
};
// Receives the rows in order; returns False to stop.
using TQuorProcRowSink = std::function<bool(const TQuorProcRow &)>;

// The prepared select procedure of a history or online chart selection. A select-data thread
// opens it in its own thread (on its own connection) and may be cancelled from another.
class TQuorSelectProc {
public:
    virtual ~TQuorSelectProc() = default;
    virtual bool IsPrepared() const = 0;
    // Runs the procedure in the calling thread; raises on failure or when cancelled.
    virtual TQuorRowSet Open() = 0;
    // The same rows one by one, read without going through variants: ACount first receives
    // the number of rows that will come (for progress). Raises on failure or when cancelled.
    virtual void OpenRows(const std::function<void(int ACount)> &ACount, const TQuorProcRowSink &ASink) = 0;
    // Stops a running Open; safe from any thread.
    virtual void Cancel() = 0;
};
