#pragma once
// Procedure datasets as the callers of the data module see them: prepared by the module,
// opened by their reader (the online grid, the alarm evaluation, a select-data thread).
#include "db/QuorRowSet.h"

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
    // Runs the procedure again; a failure raises and leaves the rows read before.
    void Refresh()
    {
        if (BeforeOpen)
            BeforeOpen();
        TQuorRowSet rows = m_runner ? m_runner() : TQuorRowSet{};
        Rows = std::move(rows);
        m_active = true;
    }
    void Close() { Rows.Clear(); m_active = false; }
    bool Active() const { return m_active; }
    void SetRunner(TRunner runner) { m_runner = std::move(runner); }

    TQuorRowSet Rows;

private:
    TRunner m_runner;
    bool m_active = false;
};

// The prepared select procedure of a history or online chart selection. A select-data thread
// opens it in its own thread (on its own connection) and may be cancelled from another.
class TQuorSelectProc {
public:
    virtual ~TQuorSelectProc() = default;
    virtual bool IsPrepared() const = 0;
    // Runs the procedure in the calling thread; raises on failure or when cancelled.
    virtual TQuorRowSet Open() = 0;
    // Stops a running Open; safe from any thread.
    virtual void Cancel() = 0;
};
