/*
 * Runs a loop in its own thread that decides when a handler is due and has the GUI thread execute
 * it. Execute paces the loop, Tick picks the refresh or the time report, and RunInGui queues the
 * call and blocks until it is done or the monitor is stopped. Flags, handler slots and call
 * results are all guarded by the one mutex in Shared, which queued calls keep alive through their
 * own shared_ptr.
 */
#include "kernel/TMonitorThread.h"

#include "model/QuorExceptions.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>

#include <cmath>
#include <exception>

Q_LOGGING_CATEGORY(lcMonitor, "quor.monitor")

struct TMonitorThread::Shared {
    std::mutex Lock;
    // Signals three events to the monitor thread: resumed, stopped and queued call done. Each wait
    // therefore tests its own condition.
    std::condition_variable Wake;
    bool Suspended = true;
    bool Stop = false;
    TRefreshProc OnRefresh;
    TTimeInfoProc OnTimeInfo;
    TErrorProc OnError;
};

namespace {

// One queued call the monitor thread waits for.
struct PendingCall {
    bool Done = false;
    QString Error;
};

QString textOf(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const EQuorBase &x) {
        return x.message();
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

} // namespace

TMonitorThread::TMonitorThread(int ARefreshPeriodMs, int ATimeInfoPeriodMs, int ASleepMs)
    : m_refreshPeriod(ARefreshPeriodMs), m_timeInfoPeriod(ATimeInfoPeriodMs), m_sleep(ASleepMs),
      m_shared(std::make_shared<Shared>()), m_gui(new QObject)
{
    m_clock.start();
    // Both marks start at the current tick, so the first refresh is due a full period after
    // construction. Time spent suspended counts, so a late Resume can bring a refresh on the first
    // tick.
    LastRefreshTick = NowTick = m_clock.elapsed();
    LastTimeInfoTick = LastRefreshTick;
    // Started last, because Execute uses the members set up above.
    m_thread = std::thread([this] { Execute(); });
}

TMonitorThread::~TMonitorThread()
{
    // The stop must come before the join: it also ends a wait in RunInGui, whose queued call could
    // not run while this thread is blocked in join. m_gui is deleted after the join because the
    // loop posts to it.
    Terminate();
    if (m_thread.joinable())
        m_thread.join();
    // Calls still queued for the GUI thread go with their context.
    delete m_gui;
}

void TMonitorThread::SetOnRefresh(TRefreshProc AProc)
{
    std::lock_guard<std::mutex> g(m_shared->Lock);
    m_shared->OnRefresh = std::move(AProc);
}

void TMonitorThread::SetOnTimeInfo(TTimeInfoProc AProc)
{
    std::lock_guard<std::mutex> g(m_shared->Lock);
    m_shared->OnTimeInfo = std::move(AProc);
}

void TMonitorThread::SetOnError(TErrorProc AProc)
{
    std::lock_guard<std::mutex> g(m_shared->Lock);
    m_shared->OnError = std::move(AProc);
}

void TMonitorThread::Resume()
{
    {
        std::lock_guard<std::mutex> g(m_shared->Lock);
        m_shared->Suspended = false;
    }
    m_shared->Wake.notify_all();
}

void TMonitorThread::Suspend()
{
    // No wake-up is needed: the loop tests the flag after its pause, and a queued call tests it
    // before running. A handler already running is not interrupted.
    std::lock_guard<std::mutex> g(m_shared->Lock);
    m_shared->Suspended = true;
}

bool TMonitorThread::Suspended() const
{
    std::lock_guard<std::mutex> g(m_shared->Lock);
    return m_shared->Suspended;
}

void TMonitorThread::Terminate()
{
    {
        std::lock_guard<std::mutex> g(m_shared->Lock);
        m_shared->Stop = true;
    }
    m_shared->Wake.notify_all();
}

void TMonitorThread::Execute()
{
    Shared &s = *m_shared;
    for (;;) {
        {
            std::unique_lock<std::mutex> lk(s.Lock);
            s.Wake.wait(lk, [&] { return s.Stop || !s.Suspended; });
            if (s.Stop)
                return;
            // Only Stop cuts this pause short. The lock is free meanwhile, so Suspend may have
            // come in and is tested again below.
            s.Wake.wait_for(lk, std::chrono::milliseconds(m_sleep), [&] { return s.Stop; });
            if (s.Stop)
                return;
            if (s.Suspended)
                continue;
        }
        // Nothing may end the loop: monitoring that stops silently would leave the user
        // believing that the online values and alarms are still watched.
        try {
            // Called after the lock's scope has ended, since RunInGui takes the same non-recursive
            // mutex.
            Tick();
        } catch (...) {
            qCWarning(lcMonitor) << "Online monitor tick failed:" << textOf(std::current_exception());
        }
    }
}

template <class TProc, class... TArgs>
bool TMonitorThread::RunHandlerInGui(TProc Shared::*ASlot, QString &AError, TArgs... AArgs)
{
    return RunInGui(
        [sh = m_shared, ASlot, AArgs...] {
            // The slot is read when the call runs: a handler set meanwhile is the one called.
            TProc proc;
            {
                std::lock_guard<std::mutex> g(sh->Lock);
                // Copied under the lock but called without it, so a handler can replace itself or
                // call Suspend without deadlock.
                proc = (*sh).*ASlot;
            }
            if (proc)
                proc(AArgs...);
        },
        AError);
}

void TMonitorThread::Tick()
{
    NowTick = m_clock.elapsed();
    QString error;
    if (NowTick - LastRefreshTick > m_refreshPeriod) {
        // The marks move before the handler runs, so a failing refresh is retried only after a
        // full period, and the period counts from the start of the refresh. Moving both also
        // delays the next time report.
        LastRefreshTick = LastTimeInfoTick = NowTick;
        if (RunHandlerInGui(&Shared::OnRefresh, error) && !error.isEmpty())
            ReportError(QStringLiteral("[On refresh] ") + error);
    } else if (NowTick - LastTimeInfoTick > m_timeInfoPeriod) {
        LastTimeInfoTick = NowTick;
        // Rounded to the nearest second: 2600 ms after the last refresh is reported as 3.
        const int seconds = int(std::lround(double(NowTick - LastRefreshTick) / 1000.0));
        if (RunHandlerInGui(&Shared::OnTimeInfo, error, seconds) && !error.isEmpty())
            ReportError(QStringLiteral("[On time info] ") + error);
    }
}

void TMonitorThread::ReportError(const QString &AErrorText)
{
    ErrorText = AErrorText;
    const QString msg = QStringLiteral("[Online monitoring error] ") + ErrorText;
    QString error;
    // A report that fails is logged; the ticks go on.
    if (RunHandlerInGui(&Shared::OnError, error, msg) && !error.isEmpty())
        qCWarning(lcMonitor).noquote() << "Reporting an online monitoring error failed:" << error
                                       << "- the report was:" << msg;
}

bool TMonitorThread::RunInGui(const std::function<void()> &AProc, QString &AError)
{
    AError.clear();
    // Shared with the queued call, which may still write its result after this function has
    // returned because of a stop.
    auto call = std::make_shared<PendingCall>();
    auto sh = m_shared;
    QMetaObject::invokeMethod(
        m_gui,
        [sh, call, AProc] {
            bool run = false;
            {
                std::lock_guard<std::mutex> g(sh->Lock);
                // Monitoring switched off (or stopped) after the call was queued: no tick.
                run = !sh->Suspended && !sh->Stop;
            }
            QString error;
            if (run) {
                try {
                    AProc();
                } catch (...) {
                    error = textOf(std::current_exception());
                    // Callers take an empty text for success, so an exception without a message
                    // needs a substitute.
                    if (error.isEmpty())
                        error = QStringLiteral("Unknown exception");
                }
            }
            {
                std::lock_guard<std::mutex> g(sh->Lock);
                call->Done = true;
                call->Error = error;
            }
            sh->Wake.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock<std::mutex> lk(sh->Lock);
    sh->Wake.wait(lk, [&] { return call->Done || sh->Stop; });
    // A call dropped because of suspension still sets Done and returns true with an empty error;
    // false means only that the stop came before the call was done.
    if (!call->Done)
        return false;
    AError = call->Error;
    return true;
}
