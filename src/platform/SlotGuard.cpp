#include "SlotGuard.h"

#include "ResourceStrings.h"
#include "UiSeam.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <mutex>

Q_LOGGING_CATEGORY(lcSlotGuard, "quor.guard")

namespace SlotGuard {
namespace {

std::mutex g_lock; // the guard may catch in a worker thread too
Handler g_handler;
SilentFilter g_silent;
bool g_boxShowing = false; // GUI thread only

void showBox(const QString &message)
{
    // A box opened while another report is on screen (for instance a paint handler failing
    // again under the box) is only logged, so one fault cannot stack up endless boxes.
    if (g_boxShowing)
        return;
    g_boxShowing = true;
    QString caption = rs(rsid::Error);
    if (caption.isEmpty())
        caption = QStringLiteral("Error");
    try {
        uiSeam().error(nullptr, caption, message);
    } catch (...) {
        qCCritical(lcSlotGuard) << "the error box failed";
    }
    g_boxShowing = false;
}

void defaultHandler(const QString &message)
{
    qCCritical(lcSlotGuard).noquote() << message;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [message] { showBox(message); }, Qt::QueuedConnection);
}

} // namespace

Handler setHandler(Handler handler)
{
    std::lock_guard<std::mutex> l(g_lock);
    Handler prev = std::move(g_handler);
    g_handler = std::move(handler);
    return prev;
}

SilentFilter setSilentFilter(SilentFilter filter)
{
    std::lock_guard<std::mutex> l(g_lock);
    SilentFilter prev = std::move(g_silent);
    g_silent = std::move(filter);
    return prev;
}

QString messageOf(std::exception_ptr e)
{
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown exception");
}

void reportCurrentException() noexcept
{
    try {
        const std::exception_ptr e = std::current_exception();
        Handler handler;
        SilentFilter silent;
        {
            std::lock_guard<std::mutex> l(g_lock);
            handler = g_handler;
            silent = g_silent;
        }
        if (silent) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &x) {
                if (silent(x))
                    return;
            } catch (...) {
            }
        }
        const QString msg = messageOf(e);
        if (handler)
            handler(msg);
        else
            defaultHandler(msg);
    } catch (...) {
        // Reporting must never raise out of a guard.
    }
}

} // namespace SlotGuard
