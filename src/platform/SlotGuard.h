#pragma once
// Keeps exceptions out of Qt: every slot, event handler and paint() body that can raise runs
// inside SlotGuard::run. An escaped exception is reported the way a desktop application object
// does it: after the handler has unwound, the message loop shows it in the
// "Error" box (through the message seam) and logs it; silent aborts are dropped.
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>

namespace SlotGuard {

// Receives the text of a caught exception. The default logs it and queues the "Error" box to
// the GUI thread's event loop (only the log when no application object exists).
using Handler = std::function<void(const QString &message)>;
// Installs a handler (an empty one restores the default) and returns the previous one.
Handler setHandler(Handler handler);

// Exceptions for which this returns true are swallowed without a report (the cancel of a
// data selection). The program installs it at start, as the exception classes live above
// this layer.
using SilentFilter = std::function<bool(const std::exception &)>;
SilentFilter setSilentFilter(SilentFilter filter);

// Reports the exception being handled; call only inside a catch block. Never raises.
void reportCurrentException() noexcept;

// Text of an exception for the report ("Unknown exception" for non-standard ones).
QString messageOf(std::exception_ptr e);

// Runs f; returns false when it raised (the exception has then been reported).
template <class F>
bool run(F &&f) noexcept
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

// Runs f and returns its result, or fallback when it raised.
template <class F, class T>
T runOr(T fallback, F &&f) noexcept
{
    try {
        return std::forward<F>(f)();
    } catch (...) {
        reportCurrentException();
        return fallback;
    }
}

} // namespace SlotGuard
