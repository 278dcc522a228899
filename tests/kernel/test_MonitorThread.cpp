/*
 * Drives TMonitorThread with short periods and records what its handlers do. The monitor's own
 * thread decides when a tick is due, queues the call to the GUI thread and waits for it, so
 * handlers run only while a test processes events through qWait or qWaitFor. A monitor starts
 * suspended, and the tests set its handlers before Resume. They cover order, suspending, failing
 * handlers, nested event loops and destruction.
 */
#include "kernel/TMonitorThread.h"

#include "model/QuorExceptions.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Short periods so that a test sees many ticks; counts are checked after generous waits,
// never against the clock.
constexpr int RefreshMs = 150;
// A fifth of the refresh period, so several time reports fall due between two refreshes.
constexpr int TimeInfoMs = 30;
constexpr int SleepMs = 5;
constexpr int Generous = 30000;

// Events in the order the GUI thread saw them: 'R' refresh, 'T' time report, 'E' error.
struct Recorder {
    // The lists have no lock, because handlers are expected in the GUI thread only; note checks
    // that on each call.
    std::vector<char> events;
    std::vector<QString> errors;
    bool offGuiThread = false;

    void note(char c)
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offGuiThread = true;
        events.push_back(c);
    }
    int count(char c) const { return int(std::count(events.begin(), events.end(), c)); }
    // The handlers hold a pointer to this recorder, so it must outlive the monitor. The tests
    // declare it first, which makes it the last to be destroyed.
    void wire(TMonitorThread &m)
    {
        m.SetOnRefresh([this] { note('R'); });
        m.SetOnTimeInfo([this](int) { note('T'); });
        m.SetOnError([this](const QString &msg) { note('E'); errors.push_back(msg); });
    }
};

// Waits while processing events, so queued handler calls are delivered. sleep_for is used where
// they must stay in the queue.
void pumpFor(int ms)
{
    QTest::qWait(ms);
}

TEST(MonitorThread, RefreshesWithTimeReportsInBetweenInTheGuiThread)
{
    Recorder r;
    TMonitorThread m(RefreshMs, TimeInfoMs, SleepMs);
    r.wire(m);
    m.Resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.count('R') >= 4; }, Generous));
    m.Suspend();
    EXPECT_FALSE(r.offGuiThread);
    EXPECT_EQ(r.count('E'), 0);
    // Between the first and the last refresh there are time reports.
    const auto first = std::find(r.events.begin(), r.events.end(), 'R');
    // base() of a reverse iterator points one past the element found, hence the step back. With at
    // least four refreshes recorded, first and last are different entries.
    const auto last = std::find(r.events.rbegin(), r.events.rend(), 'R').base() - 1;
    EXPECT_GT(std::count(first, last, 'T'), 0);
}

TEST(MonitorThread, NoTickWhileSuspended)
{
    Recorder r;
    TMonitorThread m(RefreshMs, TimeInfoMs, SleepMs);
    r.wire(m);
    EXPECT_TRUE(m.Suspended());
    // Four refresh periods, 600 ms, would give several ticks if the monitor were running.
    pumpFor(RefreshMs * 4);
    EXPECT_TRUE(r.events.empty()); // created suspended

    m.Resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.count('R') >= 1; }, Generous));
    m.Suspend();
    const std::size_t seen = r.events.size();
    pumpFor(RefreshMs * 4);
    EXPECT_EQ(r.events.size(), seen);

    // The clock ran on while off: the first tick after the pause refreshes.
    m.Resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.events.size() > seen; }, Generous));
    // The pause lasted 600 ms against a period of 150 ms, so a refresh is already due and comes
    // before any time report.
    EXPECT_EQ(r.events[seen], 'R');
}

TEST(MonitorThread, CallQueuedBeforeSuspendIsDropped)
{
    Recorder r;
    TMonitorThread m(RefreshMs, TimeInfoMs, SleepMs);
    r.wire(m);
    m.Resume();
    // The GUI thread does not take messages: the monitor queues its refresh and waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(RefreshMs * 3));
    // By now 450 ms have passed without events, so a refresh is waiting in the queue. Suspend must
    // cancel it, or the pump below would still deliver it.
    m.Suspend();
    pumpFor(RefreshMs * 2);
    EXPECT_TRUE(r.events.empty());
}

TEST(MonitorThread, FailingRefreshIsReportedAndTicksGoOn)
{
    Recorder r;
    TMonitorThread m(RefreshMs, TimeInfoMs, SleepMs);
    r.wire(m);
    // Replaces the handler set by wire; the event is noted before the throw, so the failed refresh
    // is counted too.
    m.SetOnRefresh([&] {
        r.note('R');
        throw EQuorAppView(QStringLiteral("boom"));
    });
    m.Resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.count('E') >= 3; }, Generous));
    m.Suspend();
    for (const QString &e : r.errors) {
        // The monitor puts its own prefix and the failing step in front; the other brackets belong
        // to the exception class.
        EXPECT_EQ(e, "[Online monitoring error] [On refresh] [Quor][Application][Viewing data]boom");
    }
    EXPECT_GE(r.count('T'), 1);
    // Each failing refresh is followed by its report.
    for (std::size_t i = 0; i + 1 < r.events.size(); ++i) {
        if (r.events[i] == 'R') {
            EXPECT_EQ(r.events[i + 1], 'E');
        }
    }
}

TEST(MonitorThread, FailingTimeReportIsReportedWithItsPrefix)
{
    Recorder r;
    TMonitorThread m(RefreshMs, TimeInfoMs, SleepMs);
    r.wire(m);
    m.SetOnTimeInfo([](int) { throw std::runtime_error("no label"); });
    m.Resume();
    // Waiting for a second refresh shows that a failing time report does not stop the monitor.
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.count('E') >= 1 && r.count('R') >= 2; }, Generous));
    m.Suspend();
    EXPECT_EQ(r.errors.front(), "[Online monitoring error] [On time info] no label");
}

QStringList g_logged;
std::mutex g_logLock;
// Qt may call a message handler from different threads, so the list is guarded by a lock.
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    std::lock_guard<std::mutex> g(g_logLock);
    g_logged << msg;
}

TEST(MonitorThread, FailingErrorReportIsLoggedAndTicksContinue)
{
    // The message handler is global to the process, so the previous one is kept and put back
    // below. The monitor lives in an inner scope and is gone by then.
    const auto previous = qInstallMessageHandler(captureMessages);
    Recorder r;
    {
        TMonitorThread m(RefreshMs, TimeInfoMs, SleepMs);
        r.wire(m);
        m.SetOnRefresh([&] {
            r.note('R');
            throw EQuor(QStringLiteral("refresh down"));
        });
        // With the error report failing as well, the log is the last place left, and the logged
        // line must carry both the failed report and the original error.
        m.SetOnError([&](const QString &) {
            r.note('E');
            throw EQuor(QStringLiteral("report down"));
        });
        m.Resume();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.count('R') >= 3 && r.count('T') >= 1; }, Generous));
        m.Suspend();
    }
    qInstallMessageHandler(previous);
    EXPECT_GE(r.count('E'), 2);
    std::lock_guard<std::mutex> g(g_logLock);
    const QStringList hits = g_logged.filter("Reporting an online monitoring error failed");
    ASSERT_FALSE(hits.isEmpty());
    EXPECT_TRUE(hits.front().contains("report down"));
    EXPECT_TRUE(hits.front().contains("[Online monitoring error] [On refresh] [Quor]refresh down"));
}

TEST(MonitorThread, HandlerWithNestedEventLoopGetsNoSecondTick)
{
    // A modal window inside a refresh: the monitor waits for it, nothing re-enters.
    int depth = 0;
    int maxDepth = 0;
    int refreshes = 0;
    TMonitorThread m(RefreshMs, TimeInfoMs, SleepMs);
    const auto enter = [&] {
        // Counts entries not yet left; more than 1 means that a handler started inside another.
        maxDepth = std::max(maxDepth, ++depth);
    };
    m.SetOnRefresh([&] {
        enter();
        ++refreshes;
        if (refreshes == 1) {
            QEventLoop loop;
            // The nested loop processes events for 600 ms, long enough for several ticks to fall
            // due. The monitor must not queue one until the outer handler has returned.
            QTimer::singleShot(RefreshMs * 4, &loop, &QEventLoop::quit);
            loop.exec();
        }
        --depth;
    });
    m.SetOnTimeInfo([&](int) {
        enter();
        --depth;
    });
    m.Resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes >= 2; }, Generous));
    m.Suspend();
    EXPECT_EQ(maxDepth, 1);
}

TEST(MonitorThread, HandlerMayCallSettersAndDestructionNeverHangs)
{
    auto m = std::make_unique<TMonitorThread>(RefreshMs, TimeInfoMs, SleepMs);
    int refreshes = 0;
    int reports = 0;
    m->SetOnRefresh([&] {
        ++refreshes;
        // A handler may replace another one while it runs; this would block if the monitor held a
        // plain lock on its handlers during the call.
        m->SetOnTimeInfo([&](int) { ++reports; });
    });
    m->Resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes >= 1 && reports >= 1; }, Generous));
    // Destroyed while its thread waits for a queued call the GUI thread never took.
    std::this_thread::sleep_for(std::chrono::milliseconds(RefreshMs * 3));
    // No events were processed for 450 ms, so the thread is waiting for its queued call.
    // Destruction must release it and drop the call, which would otherwise run during the pump
    // below.
    m.reset();
    const int seen = refreshes;
    pumpFor(RefreshMs);
    EXPECT_EQ(refreshes, seen);
}

// After Terminate, Resume and Suspend must still return normally, and three refresh periods pass
// without a tick.
TEST(MonitorThread, TerminatedMonitorStaysUsable)
{
    Recorder r;
    TMonitorThread m(RefreshMs, TimeInfoMs, SleepMs);
    r.wire(m);
    m.Terminate();
    m.Resume();
    pumpFor(RefreshMs * 3);
    m.Suspend();
    EXPECT_TRUE(r.events.empty());
}

} // namespace
