#include "ui/RunWithProgress.h"

#include "model/QuorExceptions.h"
#include "ui/TfQuorProgress.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <memory>

TDoThread::TDoThread(QObject *AGuiContext, std::function<void(TDoThread &)> AOnTerminate,
                     TWorkProgressFunc AProgressFunc, TDoProc ADoProc)
    : m_context(AGuiContext), m_progressFunc(std::move(AProgressFunc)), m_doProc(std::move(ADoProc))
{
    if (!m_doProc)
        throw EQuorBase(QStringLiteral("[Internal] TDoThread.Create - parameter DoProc not assigned"));
    if (!m_progressFunc || !m_context)
        throw EQuorBase(QStringLiteral("[Internal] TDoThread.Create - parameter ProgressFunc not assigned"));
    if (!AOnTerminate)
        throw EQuorBase(QStringLiteral("[Intenal] TDoThread.Create - parameter OnTerminate"));
    // finished() is emitted by the worker; with the GUI object as context the handler is
    // queued into the GUI thread and runs after the work has returned.
    connect(this, &QThread::finished, m_context,
            [this, onTerminate = std::move(AOnTerminate)] { onTerminate(*this); });
    start();
}

TDoThread::~TDoThread()
{
    wait();
}

void TDoThread::run()
{
    try {
        m_result = m_doProc([this](int APercent, const QString &AText) {
            return ThreadProgress(APercent, AText);
        });
        m_finished = true;
    } catch (const std::exception &e) {
        m_errorText = QString::fromUtf8(e.what());
    } catch (...) {
        m_errorText = QStringLiteral("Unknown exception");
    }
}

bool TDoThread::ThreadProgress(int APercent, const QString &AText)
{
    // A report that would show the same as the last one is only a cancellation point: a
    // row-by-row export then costs one GUI round trip per percent, not one per row.
    if (m_haveLast && APercent == m_lastPercent && AText == m_lastText)
        return m_lastAnswer || m_cancel.load();
    bool answer = false;
    QMetaObject::invokeMethod(
        m_context, [this, APercent, &AText] { return m_progressFunc(APercent, AText); },
        Qt::BlockingQueuedConnection, &answer);
    m_haveLast = true;
    m_lastPercent = APercent;
    m_lastText = AText;
    m_lastAnswer = answer;
    return answer;
}

bool RunWithProgress(const QString &ACaption, bool ACancelable, const TDoProc &ADoProc,
                     QWidget *ACentreOn)
{
    auto dlg = std::make_unique<TfGuiProgress>();
    dlg->setWindowTitle(ACaption);
    dlg->bCancel->setEnabled(ACancelable);
    QWidget *centre = ACentreOn ? ACentreOn : QApplication::activeWindow();
    if (centre) {
        QRect r = dlg->geometry();
        r.moveCenter(centre->frameGeometry().center());
        dlg->move(r.topLeft());
    }

    TfGuiProgress *d = dlg.get();
    std::unique_ptr<TDoThread> thread;
    thread = std::make_unique<TDoThread>(
        d,
        [d](TDoThread &t) {
            d->ErrorText = t.ErrorText();
            if (t.Finished())
                d->Outcome = t.Result() ? TfGuiProgress::OutcomeStopped : TfGuiProgress::OutcomeFinished;
            d->FinishWork();
        },
        [d](int APercent, const QString &AText) { return d->ProgressFunc(APercent, AText); },
        ADoProc);
    TDoThread *t = thread.get();
    QObject::connect(d, &TfGuiProgress::cancelRequested, d, [t] { t->SetCancelRequested(); });

    dlg->exec();
    thread.reset();  // the work has ended; joins the finished thread
    const int outcome = dlg->Outcome;
    const QString errorText = dlg->ErrorText;
    dlg.reset();

    if (outcome == TfGuiProgress::OutcomeFinished)
        return false;
    if (outcome == TfGuiProgress::OutcomeStopped)
        return true;
    throw EQuorBase(errorText);
}
