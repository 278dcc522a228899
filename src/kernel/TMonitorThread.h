#pragma once
// The clock of online mode. A thread of its own that wakes every few milliseconds and asks the
// GUI thread to run the online refresh about every five seconds and, in between, to show how
// many seconds have passed since the last refresh. It does no database work itself.
//
// Every handler runs in the thread that created the monitor (the GUI thread), through a queued
// call the monitor thread waits for; no lock is held while it waits, so a handler may run a
// nested event loop or call back into the monitor. While suspended no tick runs (a call already
// queued when monitoring went off is dropped), but the clock runs on.
#include <QString>
#include <QElapsedTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

class TMonitorThread {
public:
    using TRefreshProc = std::function<void()>;
    using TTimeInfoProc = std::function<void(int ASeconds)>;
    using TErrorProc = std::function<void(const QString &AMsg)>;

    // Created suspended. The periods are milliseconds: refresh, time report, wake-up.
    explicit TMonitorThread(int ARefreshPeriodMs = 5000, int ATimeInfoPeriodMs = 1000, int ASleepMs = 50);
    // Ends the loop and waits for the thread; never waits for a handler.
    ~TMonitorThread();
    TMonitorThread(const TMonitorThread &) = delete;
    TMonitorThread &operator=(const TMonitorThread &) = delete;

    void SetOnRefresh(TRefreshProc AProc);
    void SetOnTimeInfo(TTimeInfoProc AProc);
    void SetOnError(TErrorProc AProc);

    // Monitoring on / off.
    void Resume();
    void Suspend();
    bool Suspended() const;
    // Ends the loop for good (the object stays valid; Resume and Suspend then do nothing).
    void Terminate();

    // Milliseconds of the monitor's clock (monotonic, from the construction).
    qint64 CurrentTick() const { return m_clock.elapsed(); }

private:
    struct Shared;

    void Execute();
    void Tick();
    // Runs the handler of ASlot with AArgs in the GUI thread and waits for it; AError gets the
    // text of its exception, or is empty. Returns false when the monitor was stopped meanwhile.
    template <class TProc, class... TArgs> bool RunHandlerInGui(TProc Shared::*ASlot, QString &AError, TArgs... AArgs);
    // The one queued call the monitor thread waits for.
    bool RunInGui(const std::function<void()> &AProc, QString &AError);
    void ReportError(const QString &AErrorText);

    const int m_refreshPeriod;
    const int m_timeInfoPeriod;
    const int m_sleep;

    std::shared_ptr<Shared> m_shared; // lock, flags and handler slots (shared with queued calls)
    QObject *m_gui = nullptr;          // context of the queued calls; lives in the GUI thread
    QElapsedTimer m_clock;

    // Touched only by the monitor thread.
    qint64 LastRefreshTick = 0;
    qint64 LastTimeInfoTick = 0;
    qint64 NowTick = 0;
    QString ErrorText;

    std::thread m_thread;
};
