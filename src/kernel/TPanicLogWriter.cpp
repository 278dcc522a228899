/*
 * Moves records from the posting threads to the log through a queue that one background thread
 * empties from the front. Post composes and queues; Run appends the head outside the lock and
 * removes it only once it is written, so a failing head holds back all records behind it and the
 * order is kept. While the head fails, KeepWaiting has the waiting records copied to disk and Tell
 * passes the news to the maker's thread. m_lock guards the queue and its flags, and m_keepLock the
 * kept copies; neither is taken while the other is held.
 */
#include "kernel/TPanicLogWriter.h"

#include "model/QuorAppFolders.h"
#include "model/VireoLog.h"

#include <QDir>
#include <QIODevice>
#include <QMetaObject>
#include <QStandardPaths>

#include <algorithm>

namespace {
// While the queue is being drained on purpose, a failing record is tried again this soon.
constexpr int FlushRetryMs = 100;
} // namespace

const QString TPanicLogWriter::TextNotKept =
    QStringLiteral("The record could not be written to the log, nor kept on disk elsewhere: it is not kept, "
                   "and it is lost if the program ends before the log can be written again.\r\n%1%2\r\n");

const QString TPanicLogWriter::TextNotWrittenYet =
    QStringLiteral("The record could not be written to the log yet; it is kept and written as soon as the log "
                   "can be written again.\r\n%1");

TPanicLogWriter::TPanicLogWriter(TPanicLog &ALog, const QStringList &AKeepFolders)
    : DiagLog(&TPanicLogWriter::DefaultDiagLog), m_log(ALog), m_relay(std::make_unique<QObject>()),
      m_keep(std::make_unique<TPanicLogKeep>(AKeepFolders))
{
    // Started in the body, when all members are initialised, because Run uses the queue and the
    // locks at once.
    m_thread = std::thread([this] { Run(); });
}

// The order matters: Flush needs a running thread, the join needs the stop flag, and ReportLeft
// reads the queue without a lock, which is right only after the join.
TPanicLogWriter::~TPanicLogWriter()
{
    Flush(ShutdownWaitMs);
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    ReportLeft();
}

bool TPanicLogWriter::Post(const TPanicLog::TWriteRecProc &AWriteRecProc, void *AData, QString &AError,
                           TTroubleEvent AOnTrouble)
{
    AError.clear();
    TEntry e;
    // Composing runs the caller's procedure, so it is done before the lock is taken and does not
    // hold up the writer thread.
    if (!m_log.ComposeRecord(AWriteRecProc, AData, e.Record, AError))
        return false;
    e.Target = m_log.Target();
    e.Posted = TClock::now();
    e.OnTrouble = std::move(AOnTrouble);
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_queue.push_back(std::move(e));
    }
    m_wake.notify_all();
    return true;
}

// No trouble event is passed and the error text is dropped; the result tells only whether the
// message was queued.
bool TPanicLogWriter::PostMessage(const QString &AMsg)
{
    QString error;
    const QByteArray text = AMsg.toUtf8();
    return Post([text](void *, QIODevice &AStream) { AStream.write(text); }, nullptr, error);
}

int TPanicLogWriter::PostKeptRecords()
{
    std::vector<TPanicLogKeep::TKept> kept;
    {
        // The disk is read under m_keepLock alone, so posting and the queue go on meanwhile.
        std::lock_guard<std::mutex> g(m_keepLock);
        kept = m_keep->TakeOver();
    }
    if (kept.empty())
        return 0;
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (TPanicLogKeep::TKept &k : kept) {
            TEntry e;
            e.Target = m_log.Target();
            e.Record = std::move(k.Record);
            // The path lets Run delete the copy once the record is in the log.
            e.KeptPath = k.Path;
            e.Reported = true;  // on disk already; nobody waits for news of it
            e.Posted = TClock::now();
            m_queue.push_back(std::move(e));
        }
    }
    m_wake.notify_all();
    return int(kept.size());
}

bool TPanicLogWriter::Flush(int AWaitMs)
{
    std::unique_lock<std::mutex> lk(m_lock);
    // A count, not a flag, so that overlapping calls do not end each other's short retry pauses.
    // The wake-up makes Run work out a pause already begun anew.
    ++m_flushing;
    m_wake.notify_all();
    // The wait ends early only on an empty queue, so records posted during the wait count too. A
    // negative time is taken as 0, which just tests the queue.
    const bool empty = m_written.wait_for(lk, std::chrono::milliseconds(std::max(0, AWaitMs)),
                                          [this] { return m_queue.empty(); });
    --m_flushing;
    return empty;
}

int TPanicLogWriter::Pending() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return int(m_queue.size());
}

void TPanicLogWriter::Run()
{
    std::unique_lock<std::mutex> lk(m_lock);
    int delayMs = RetryFirstMs;
    while (!m_stop) {
        if (m_queue.empty()) {
            // The loop goes back to its top after each wait, so a wake-up without cause does no
            // harm and a stop is seen at once.
            m_wake.wait(lk);
            continue;
        }
        if (m_failed) {
            KeepWaiting(lk);
            // A pause of 4000 ms shrinks to 100 ms during a flush, counted from the last failure,
            // while delayMs itself keeps its value.
            const int pause = m_flushing ? std::min(delayMs, FlushRetryMs) : delayMs;
            const TClock::time_point due = m_lastFailure + std::chrono::milliseconds(pause);
            // KeepWaiting gives up the lock while it writes, so a stop may have come in since the
            // loop's own test.
            if (m_stop)
                break;
            if (TClock::now() < due) {
                // A record posted during the pause wakes the thread, which keeps that record on
                // disk and then waits out the rest.
                m_wake.wait_until(lk, due);
                continue;
            }
        }
        // Only this thread takes records off the queue, so the head stays where it is while
        // the append runs unlocked (new records go to the back).
        TEntry &head = m_queue.front();
        // Adding to the back of a deque leaves references to its elements valid, so head can be
        // used again after relocking. The copies serve the append while the lock is open.
        const TPanicLog::TTarget target = head.Target;
        const QByteArray record = head.Record;
        const QString keptPath = head.KeptPath;
        lk.unlock();
        QString error;
        bool lockBusy = false;
        const bool written = TPanicLog::AppendRecord(target, record, error, nullptr, &lockBusy);
        // The copy goes only after the append has succeeded, so a crash before that still finds
        // the record on disk.
        if (written && !keptPath.isEmpty()) {
            std::lock_guard<std::mutex> g(m_keepLock);
            m_keep->Drop(keptPath);
        }
        lk.lock();
        if (written) {
            // A written record can still carry a warning; the entry must be told before it is
            // popped.
            if (!error.isEmpty())
                Tell(head, error);
            m_queue.pop_front();
            m_failed = false;
            delayMs = RetryFirstMs;
            m_written.notify_all();
        } else {
            head.LastError = error;
            m_lockBusy = lockBusy;
            // m_failed still holds the previous outcome here. A first failure gives 250 ms,
            // further ones 500, 1000 and so on; after 8000 the limit makes it 10000.
            delayMs = m_failed ? std::min(delayMs * 2, RetryMaxMs) : RetryFirstMs;
            m_failed = true;
            m_lastFailure = TClock::now();
        }
    }
}

// Called and left with ALock held, but opened around each disk write. The queue size is read anew
// each round, so records posted meanwhile are covered.
void TPanicLogWriter::KeepWaiting(std::unique_lock<std::mutex> &ALock)
{
    // Every record that waits behind a log that cannot be written is kept on disk before it is
    // reported, each once; another writer holding the log a while is no news.
    for (std::size_t i = 0; i < m_queue.size() && !m_stop; ++i) {
        if (m_queue[i].Reported)
            continue;
        // With the default of 10000 ms, a record posted 4 seconds ago is passed over and looked at
        // again in a later round, while one posted 12 seconds ago is kept and reported.
        if (m_lockBusy && TClock::now() - m_queue[i].Posted < std::chrono::milliseconds(TellBusyAfterMs))
            continue;
        const QByteArray record = m_queue[i].Record;
        const QString folder = m_queue[i].Target.Folder;
        ALock.unlock();
        QString why;
        QString path;
        {
            std::lock_guard<std::mutex> g(m_keepLock);
            path = m_keep->Keep(record, folder, why);
        }
        ALock.lock();
        // Records are only taken off the front by this thread: index i is the same record.
        TEntry &e = m_queue[i];
        e.KeptPath = path;
        // Set even when no copy could be made, so the user is told once, not at every retry. The
        // empty KeptPath makes ReportLeft try once more at the end.
        e.Reported = true;
        // Records behind the head have not been tried and have no error of their own, so the
        // head's is given as the cause.
        const QString cause = m_queue.front().LastError;
        Tell(e, path.isEmpty() ? TextNotKept.arg(cause, why) : TextNotWrittenYet.arg(cause));
    }
}

// Runs under m_lock. Queueing the call means the event never runs inside that lock and may post
// again; it holds its own copies, as the entry may be gone by then.
void TPanicLogWriter::Tell(TEntry &AEntry, const QString &AText)
{
    if (!AEntry.OnTrouble)
        return;
    // Queued to the relay: the event is dropped with the relay if the writer goes first.
    QMetaObject::invokeMethod(
        m_relay.get(), [cb = AEntry.OnTrouble, AText] { cb(AText); }, Qt::QueuedConnection);
}

void TPanicLogWriter::ReportLeft()
{
    // The thread has ended: the queue is this thread's alone.
    for (TEntry &e : m_queue) {
        // A record that was never tried has no error; it was merely still queued when the time ran
        // out.
        const QString why = e.LastError.trimmed().isEmpty() ? QStringLiteral("no time left to write it")
                                                            : e.LastError.trimmed();
        QString notKept;
        // Records without a copy get a last chance here, among them those whose earlier Keep
        // failed.
        if (e.KeptPath.isEmpty())
            e.KeptPath = m_keep->Keep(e.Record, e.Target.Folder, notKept);
        if (!DiagLog)
            continue;
        if (!e.KeptPath.isEmpty()) {
            DiagLog(QStringLiteral("Alert log: a record could not be written (%1); it is kept in %2 and is "
                                   "written into the log at the next start.")
                        .arg(why, QDir::toNativeSeparators(e.KeptPath)));
            continue;
        }
        DiagLog(QStringLiteral("Alert log: a record could not be written (%1) and is lost from the log; its text "
                               "follows.")
                    .arg(why));
        DiagLog(QString::fromUtf8(e.Record));
    }
    m_queue.clear();
}

void TPanicLogWriter::DefaultDiagLog(const QString &ALine)
{
    qWarning("%s", qPrintable(ALine));
    QString folder = QuorAppFolders::AppDataFolder;
    // The file name is joined on directly, so the fallback folder is given its slash here.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/');
    TVireoLog(folder + QStringLiteral("alert_log.log")).WriteLog(ALine);
}
