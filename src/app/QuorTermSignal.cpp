#include "QuorTermSignal.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace {

int g_pipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

// A refused close (a load or report still running) is tried again this often.
constexpr int RetryMs = 200;
// Time for a dialog's own loop to end before the next one is answered.
constexpr int ModalRetryMs = 20;

} // namespace

QuorTermSignal::QuorTermSignal(std::function<bool()> AClose) : m_close(std::move(AClose))
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("SIGTERM will end the program without its quit records: no pipe");
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { Handle(); });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
}

QuorTermSignal::~QuorTermSignal()
{
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &sa, nullptr);
    delete m_notifier;
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void QuorTermSignal::Handle()
{
    char buf[64];
    while (::read(g_pipe[0], buf, sizeof buf) > 0) {
    }
    TryClose();
}

void QuorTermSignal::TryClose()
{
    // Open dialogs and message boxes are answered as with Escape first: the main window's close
    // then runs outside their loops.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dlg = qobject_cast<QDialog *>(modal))
            dlg->reject();
        else
            modal->close();
        QTimer::singleShot(ModalRetryMs, this, [this] { TryClose(); });
        return;
    }
    if (!m_close())
        QTimer::singleShot(RetryMs, this, [this] { TryClose(); });
}
