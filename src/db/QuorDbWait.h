#pragma once
// The window keeps turning while the database makes it wait. A statement of the main
// connection runs on a worker thread while the GUI thread waits in a local event loop, so the
// window paints and answers the desktop; after a moment the data module's "Acquiring data..."
// indication shows (TQuorDMBase::AcquiringDataHook) and user input is held off
// (BlockInputHook). Nothing else of the database may start meanwhile: work that would (the
// online refresh, a queued log-out, a reconnect) asks Waiting() and comes back through
// WhenIdle() once the wait has ended. A call inside a wait (a handler reached from its event
// loop) does not turn the loop again: it blocks until its own statement is done.
#include <QObject>
#include <functional>
#include <optional>
#include <type_traits>

namespace quordbwait {

// True while the GUI thread waits for the database.
bool Waiting();
// Runs AWork now when nothing waits, else queued on AContext once the outermost wait has ended
// (dropped when AContext is gone by then).
void WhenIdle(QObject *AContext, std::function<void()> AWork);

// The user interface's input guard: true when a wait begins (no click or key may start
// anything meanwhile), false when it ends. Unset: nothing is held off.
extern std::function<void(bool)> BlockInputHook;

// How long a wait goes before the indication shows: quick statements do not flash it.
inline constexpr int ShowDelayMs = 250;

// Runs AWork on a worker thread and waits for it: in the GUI thread in a local event loop
// (blocking inside another wait), blocking in any other thread. An exception of the work is
// raised again here.
void RunWaiting(const std::function<void()> &AWork);

template <class F> auto Run(F &&AWork) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        RunWaiting(std::forward<F>(AWork));
    } else {
        std::optional<R> result;
        RunWaiting([&] { result.emplace(AWork()); });
        return std::move(*result);
    }
}

} // namespace quordbwait
