#include "db/QuorDbWait.h"

#include "db/uQuorDMBase.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtDebug>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quordbwait {

std::function<void(bool)> BlockInputHook;

namespace {

// GUI thread only.
int g_depth = 0;
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> g_idle;

bool guiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// What the worker and the waiting thread share: the end of the work and the loop to end.
struct TShared {
    std::mutex Lock;
    bool Done = false;
    std::exception_ptr Error;
    QEventLoop *Loop = nullptr;  // set while the GUI thread waits in it
};

// A hook of the user interface must not end the wait early by raising.
void callHook(const std::function<void(bool)> &AHook, bool AOn)
{
    if (!AHook)
        return;
    try {
        AHook(AOn);
    } catch (const std::exception &e) {
        qWarning("The wait indication failed: %s", e.what());
    } catch (...) {
        qWarning("The wait indication failed.");
    }
}

void runIdleWork()
{
    auto work = std::exchange(g_idle, {});
    for (auto &[context, f] : work) {
        if (context)
            QTimer::singleShot(0, context.data(), std::move(f));
    }
}

// The local event loop of the GUI thread until the worker is done, with the indication after
// a moment and the user's input held off meanwhile.
void waitInLoop(const std::shared_ptr<TShared> &AShared)
{
    QEventLoop loop;
    {
        std::lock_guard<std::mutex> l(AShared->Lock);
        if (AShared->Done)
            return;
        AShared->Loop = &loop;
    }
    ++g_depth;
    callHook(BlockInputHook, true);
    bool shown = false;
    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, &loop, [&shown] {
        shown = true;
        callHook(TQuorDMBase::AcquiringDataHook, true);
    });
    show.start(ShowDelayMs);
    loop.exec();
    show.stop();
    {
        std::lock_guard<std::mutex> l(AShared->Lock);
        AShared->Loop = nullptr;
    }
    if (shown)
        callHook(TQuorDMBase::AcquiringDataHook, false);
    callHook(BlockInputHook, false);
    if (--g_depth == 0)
        runIdleWork();
}

} // namespace

bool Waiting()
{
    return g_depth > 0;
}

void WhenIdle(QObject *AContext, std::function<void()> AWork)
{
    if (!AWork)
        return;
    if (g_depth == 0 || !guiThread()) {
        AWork();
        return;
    }
    g_idle.emplace_back(AContext, std::move(AWork));
}

void RunWaiting(const std::function<void()> &AWork)
{
    auto shared = std::make_shared<TShared>();
    std::thread worker([shared, &AWork] {
        std::exception_ptr error;
        try {
            AWork();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> l(shared->Lock);
        shared->Done = true;
        shared->Error = error;
        if (shared->Loop)
            QMetaObject::invokeMethod(shared->Loop, "quit", Qt::QueuedConnection);
    });
    // The work refers to the caller's frame: the worker is always joined before leaving.
    struct Join {
        std::thread &t;
        ~Join()
        {
            if (t.joinable())
                t.join();
        }
    } join{worker};
    if (guiThread() && g_depth == 0)
        waitInLoop(shared);
    worker.join();
    if (shared->Error)
        std::rethrow_exception(shared->Error);
}

} // namespace quordbwait
