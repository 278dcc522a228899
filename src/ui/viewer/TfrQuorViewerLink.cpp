// The viewer frame when the database goes out of reach: a lost link ends viewing once, with one
// box, and the frame connects again by itself until viewing runs again where it was; a failed
// history load is one box and viewing goes on.
#include "ui/viewer/TfrQuorViewer.h"

#include "db/QuorDbWait.h"
#include "db/uQuorDMBase.h"
#include "kernel/TQuorViewerKernel.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"
#include "ui/online/TfQuorAlertStrip.h"
#include "ui/online/TfrQuorOnlineValues.h"

#include <QDateTime>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

namespace {

QString wallClockText()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

void TfrQuorViewer::HandleLoadFailed(QObject *, const QString &AMsg)
{
    uiSeam().error(this, rs(rsid::Error), tr("Loading the history data failed.\n\n%1").arg(AMsg));
}

void TfrQuorViewer::LinkLost(const QString &AMsg)
{
    m_linkError = AMsg;
    if (m_linkDown) {
        // Already reconnecting: the reason goes to the status, no further box.
        ShowLinkStatus();
        return;
    }
    m_linkDown = true;
    m_linkStopped = false;
    m_linkLostAt = wallClockText();
    m_lastTryAt.clear();
    m_resumeOnline = pgViewerData->currentWidget() == tsOnlineData;
    qWarning("The link to the database was lost: %s", qPrintable(AMsg));
    // Viewing ends when the handler that reported the error has returned; the box may wait
    // for the user meanwhile.
    QTimer::singleShot(0, this, [this] { SlotGuard::run([this] { EndViewingForLostLink(); }); });
    uiSeam().error(this, rs(rsid::Error),
                   tr("The connection to the database was lost, so viewing has stopped. The viewer connects again "
                      "by itself and goes on where it was.\n\n%1")
                       .arg(AMsg));
}

void TfrQuorViewer::EndViewingForLostLink()
{
    if (!m_linkDown || m_linkStopped)
        return;
    // Not under a statement's wait, a table report or a modal window over the data: tried
    // again shortly.
    if (quordbwait::Waiting() || Busy || m_holds > 0) {
        QTimer::singleShot(200, this, [this] { SlotGuard::run([this] { EndViewingForLostLink(); }); });
        return;
    }
    m_linkStopped = true;
    frQuorAlerting->HideAlert();
    // The user stays logged in: the session goes on when the link is back.
    if (m_session.StopViewing)
        m_session.StopViewing();
    SetInService(false);
    ShowLinkStatus();
    if (!m_reconnectTimer) {
        m_reconnectTimer = new QTimer(this);
        connect(m_reconnectTimer, &QTimer::timeout, this, [this] { SlotGuard::run([this] { TryReconnect(); }); });
    }
    m_reconnectTimer->start(ReconnectPeriodMs);
}

void TfrQuorViewer::TryReconnect()
{
    if (!m_linkDown) {
        if (m_reconnectTimer)
            m_reconnectTimer->stop();
        return;
    }
    if (!m_linkStopped || quordbwait::Waiting() || Busy || m_holds > 0)
        return; // the next tick
    m_lastTryAt = wallClockText();
    m_startFailed = false;
    m_starting = true;
    m_quietErrors = true;
    struct Reset {
        TfrQuorViewer *f;
        ~Reset()
        {
            f->m_starting = false;
            f->m_quietErrors = false;
        }
    } reset{this};
    bool userViews = false;
    bool ok = !m_session.ReadGlobalConf || m_session.ReadGlobalConf(userViews);
    if (ok && !m_startFailed && m_session.StartViewing)
        m_session.StartViewing();
    ok = ok && !m_startFailed;
    if (!ok) {
        // Whatever of viewing started is stopped again before the next try.
        if (m_session.StopViewing)
            m_session.StopViewing();
        ShowLinkStatus();
        return;
    }
    const bool online = m_resumeOnline;
    EndLinkLoss();
    SetInService(true);
    if (online)
        pgViewerData->setCurrentWidget(tsOnlineData);
    UpdateControls();
    const QString text = online ? tr("The connection to the database was re-established at %1; online monitoring goes on.")
                                 : tr("The connection to the database was re-established at %1.");
    frOnlineValues->ShowRefreshNotice(this, text.arg(wallClockText()));
    qInfo("The link to the database is back.");
}

void TfrQuorViewer::EndLinkLoss()
{
    if (m_reconnectTimer)
        m_reconnectTimer->stop();
    if (!m_linkDown)
        return;
    m_linkDown = false;
    m_linkStopped = false;
    lNotInService->setText(m_notInServiceText);
}

void TfrQuorViewer::ShowLinkStatus()
{
    QString text = tr("The connection to the database was lost at %1.").arg(m_linkLostAt);
    if (!m_linkError.isEmpty())
        text += QStringLiteral("\n") + m_linkError;
    text += QStringLiteral("\n\n") + tr("Connecting again every %1 seconds...").arg(ReconnectPeriodMs / 1000);
    if (!m_lastTryAt.isEmpty())
        text += QStringLiteral(" ") + tr("(last try at %1)").arg(m_lastTryAt);
    lNotInService->setText(text);
}
