#pragma once
// Writes alert-log records on a thread of its own, so that the window never waits for the log's
// lock or disk. Each record is put together when it is posted (its time and text are those of
// that moment) and queued; the thread appends the queue in order. A record that cannot be
// written (the lock held by a busy writer, a full disk, a missing folder) stays at the head of
// the queue and is tried again, at growing intervals, until it is written: audit records are
// never dropped while the program runs. Such a record is also kept on disk elsewhere at once
// (TPanicLogKeep) before anyone is told that it is kept, so that neither a quit nor a crash loses
// it; the next run writes the kept records into the log before its own. At the end the queue is
// given a bounded time to drain; what is still unwritten and could not be kept anywhere goes to
// the diagnostic log in full.
#include "kernel/TPanicLog.h"
#include "kernel/TPanicLogKeep.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TPanicLogWriter {
public:
    // Told, on the thread that made the writer (through its event loop), what went wrong with a
    // record: that it could not be written yet, or a warning of an append that did write it.
    using TTroubleEvent = std::function<void(const QString &AText)>;

    static const QString TextNotWrittenYet;  // %1: why the log cannot be written
    static const QString TextNotKept;        // %1: why the log cannot be written, %2: why not kept

    // Records are composed with ALog's head sources and go to its folder as it is when posted.
    // AKeepFolders: where records that wait are kept on disk (TPanicLogKeep).
    explicit TPanicLogWriter(TPanicLog &ALog, const QStringList &AKeepFolders = TPanicLogKeep::DefaultFolders());
    // Drains the queue for at most ShutdownWaitMs, then reports what is left (DiagLog).
    ~TPanicLogWriter();
    TPanicLogWriter(const TPanicLogWriter &) = delete;
    TPanicLogWriter &operator=(const TPanicLogWriter &) = delete;

    // Composes the record now and queues it. False (with AError) only when the record cannot be
    // composed at all; nothing is queued then. Calls of AOnTrouble still on their way when the
    // writer goes are dropped.
    bool Post(const TPanicLog::TWriteRecProc &AWriteRecProc, void *AData, QString &AError,
              TTroubleEvent AOnTrouble = {});
    bool PostMessage(const QString &AMsg);

    // Queues the records kept by runs that have ended, to be written into the log's folder as it
    // is now: called at the start, before the run's own first record. Returns how many.
    int PostKeptRecords();

    // Waits until every record posted so far is written, at most AWaitMs; true when written.
    bool Flush(int AWaitMs);
    // Records posted and not yet written.
    int Pending() const;

    // Where records still unwritten at the end are reported; default: the program's warnings
    // and the diagnostic log file "alert_log.log" in the application data folder.
    std::function<void(const QString &ALine)> DiagLog;
    int ShutdownWaitMs = 3000;
    // Pause before the first retry of a record; doubled after each failure up to RetryMaxMs.
    int RetryFirstMs = 250;
    int RetryMaxMs = 10000;
    // A record held up only by another writer's lock is reported once it has waited this long.
    int TellBusyAfterMs = 10000;

private:
    using TClock = std::chrono::steady_clock;
    struct TEntry {
        TPanicLog::TTarget Target;
        QByteArray Record;
        TTroubleEvent OnTrouble;
        TClock::time_point Posted;
        bool Reported = false;   // told once that it is waiting (and kept on disk first)
        QString KeptPath;        // its copy on disk while it waits; empty: none
        QString LastError;
    };

    void Run();
    void KeepWaiting(std::unique_lock<std::mutex> &ALock);
    void Tell(TEntry &AEntry, const QString &AText);
    void ReportLeft();
    static void DefaultDiagLog(const QString &ALine);

    TPanicLog &m_log;
    std::unique_ptr<QObject> m_relay;   // lives in the maker's thread; carries the troubles there
    mutable std::mutex m_lock;
    std::condition_variable m_wake;     // new record, stop, flush
    std::condition_variable m_written;  // the queue got shorter
    std::deque<TEntry> m_queue;
    bool m_stop = false;
    int m_flushing = 0;
    bool m_failed = false;              // the head record failed at m_lastFailure
    bool m_lockBusy = false;            // ... because another writer held the log
    std::mutex m_keepLock;              // guards m_keep (the writer's thread and PostKeptRecords)
    std::unique_ptr<TPanicLogKeep> m_keep;
    TClock::time_point m_lastFailure;
    std::thread m_thread;
};
