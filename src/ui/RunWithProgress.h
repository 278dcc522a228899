#pragma once
// Runs a long piece of work in a worker thread under the modal progress dialog.
//
// The Boolean of the work means "cancelled": true when it stopped early because the progress
// function told it the user asked to cancel, false when it ran to its end. RunWithProgress hands
// that value to its caller unchanged, so a caller can tell "Interrupted by user" from
// "Process finished completely." without inverting anything.
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class QWidget;

// Progress report of the work: percent and text; returns true when the user asked to cancel.
// Called in the worker thread; every call is a cancellation point.
using TWorkProgressFunc = std::function<bool(int APercent, const QString &AText)>;
// The work: receives the progress function; returns true when it stopped because of a cancel.
using TDoProc = std::function<bool(const TWorkProgressFunc &AProgressFunc)>;

class TDoThread : public QThread {
    Q_OBJECT
public:
    // AProgressFunc is the GUI side of a report and runs in AGuiContext's thread (a blocking
    // queued call); AOnTerminate runs there too, once the work has returned. Missing arguments
    // raise before anything starts; otherwise the thread starts at once.
    TDoThread(QObject *AGuiContext, std::function<void(TDoThread &)> AOnTerminate,
              TWorkProgressFunc AProgressFunc, TDoProc ADoProc);
    ~TDoThread() override;

    // Set by the GUI thread when Cancel is pressed: a report that changes nothing on screen
    // answers from it without a round trip to the GUI thread.
    void SetCancelRequested() { m_cancel.store(true); }

    bool Finished() const { return m_finished; }  // the work returned without an exception
    bool Result() const { return m_result; }      // the work's Boolean (cancelled)
    QString ErrorText() const { return m_errorText; }

protected:
    void run() override;

private:
    bool ThreadProgress(int APercent, const QString &AText);

    QObject *m_context;
    TWorkProgressFunc m_progressFunc;
    TDoProc m_doProc;
    std::atomic<bool> m_cancel{false};
    int m_lastPercent = -1;
    QString m_lastText;
    bool m_lastAnswer = false;
    bool m_haveLast = false;
    // Written by the worker before it ends; read in the GUI thread after finished().
    bool m_finished = false;
    bool m_result = false;
    QString m_errorText;
};

// Shows the dialog with ACaption (Cancel enabled only when ACancelable), runs ADoProc in a
// worker and returns when the work has ended: the work's Boolean (true: cancelled). An
// exception of the work is raised again here, after the dialog has closed, as EQuorBase with
// the same message.
bool RunWithProgress(const QString &ACaption, bool ACancelable, const TDoProc &ADoProc,
                     QWidget *ACentreOn = nullptr);
