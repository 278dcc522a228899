#pragma once
// A request to end the program from outside (SIGTERM: a shutdown, a log-out, a service manager)
// closes it the way the menu's Exit does, so that viewing stops and the alert log gets its
// "stopped" and quit records. The signal only writes a byte to a pipe; the window's thread reads
// it and does the closing.
#include <QObject>

#include <functional>

class QSocketNotifier;

class QuorTermSignal : public QObject {
public:
    // AClose: closes the main window (false while it refuses, e.g. during a load); tried again
    // until it succeeds.
    explicit QuorTermSignal(std::function<bool()> AClose);
    ~QuorTermSignal() override;

private:
    void Handle();
    void TryClose();

    std::function<bool()> m_close;
    QSocketNotifier *m_notifier = nullptr;
};
