/*
 * Brings the alarm strip in line with each alarm evaluation: HandlePanicEvaluated either hides
 * everything through HideAlert or updates height, Confirm button, blinking, task bar and sound
 * from the settings. The strip's fixed height is its shown state, with 0 meaning hidden, while the
 * widget itself stays in the layout. Sound and attention go through the shared alert output, which
 * the constructor installs only if none is there and the destructor takes back only if it is still
 * its own.
 */
#include "ui/online/TfQuorAlertStrip.h"

#include "kernel/TQuorPanicEvaluator.h"
#include "model/QuorExceptions.h"
#include "model/TQuorViewerSettings.h"
#include "platform/AlertSound.h"
#include "platform/SlotGuard.h"
#include "ui/online/QuorAlertSound.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString tra(const char *s)
{
    return QCoreApplication::translate("TfrQuorAlerting", s);
}

void paintPanel(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}
} // namespace

TfrQuorAlerting::TfrQuorAlerting(QWidget *AOwner) : QWidget(AOwner)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    pInfo = new QWidget(this);
    auto *il = new QVBoxLayout(pInfo);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    pInfoTop = new QWidget(pInfo);
    pInfoTop->setFixedHeight(5);
    lInfo = new QLabel(tra(">>> ALARM <<<"), pInfo);
    lInfo->setAlignment(Qt::AlignCenter);
    QFont f = lInfo->font();
    f.setBold(true);
    lInfo->setFont(f);
    il->addWidget(pInfoTop);
    il->addWidget(lInfo, 1);
    lay->addWidget(pInfo, 1);

    pButton = new QWidget(this);
    pButton->setFixedWidth(77);
    auto *bl = new QHBoxLayout(pButton);
    bl->setContentsMargins(1, 1, 1, 1);
    bConfirm = new QPushButton(tra("Confirm"), pButton);
    bConfirm->setFixedSize(75, 20);
    bl->addWidget(bConfirm);
    lay->addWidget(pButton);
    connect(bConfirm, &QPushButton::clicked, this, [this] { SlotGuard::run([this] { bConfirmClick(); }); });

    TmrPanelBlink = new QTimer(this);
    TmrPanelBlink->setInterval(1000);
    connect(TmrPanelBlink, &QTimer::timeout, this, [this] { TmrPanelBlinkTimer(); });
    // The strip starts out shown, red and blinking, before a first evaluation; it stays so until
    // HandlePanicEvaluated or HideAlert says otherwise.
    SetStripColours(false);
    SetStripHeight(ShownHeight);
    TmrPanelBlink->start();
    // The program's sound and attention output; a test's recording output stays in place.
    if (!alertOutputInstalled()) {
        m_sound = new TQuorAlertSound(this);
        m_sound->setParent(this);
        setAlertOutput(m_sound);
    }
}

TfrQuorAlerting::~TfrQuorAlerting()
{
    // The sound object is a child and dies with this widget, so the shared output must let go of
    // it first. An output that someone installed later is left alone.
    if (m_sound && &alertOutput() == m_sound) {
        m_sound->StopSound();
        setAlertOutput(nullptr);
    }
}

void TfrQuorAlerting::SetStripHeight(int AHeight)
{
    // A fixed height sets the minimum and the maximum together, so 0 also makes IsShown false.
    setFixedHeight(AHeight);
    if (OnAlertChanged)
        OnAlertChanged();
}

// isHidden tells only whether the button itself was hidden, so the answer stays right while the
// main window is minimised or not yet shown.
bool TfrQuorAlerting::ConfirmOffered() const { return !bConfirm->isHidden(); }

void TfrQuorAlerting::SetStripColours(bool AInverted)
{
    m_inverted = AInverted;
    const QColor panel = AInverted ? Qt::white : Qt::red;
    const QColor text = AInverted ? Qt::red : Qt::white;
    paintPanel(pInfo, panel);
    paintPanel(pInfoTop, panel);
    paintPanel(pButton, panel);
    QPalette p = lInfo->palette();
    p.setColor(QPalette::WindowText, text);
    lInfo->setPalette(p);
}

void TfrQuorAlerting::TmrPanelBlinkTimer()
{
    if (!TmrPanelBlink->isActive())
        return;
    // Phase 0 paints red and phase 1 white, so the ticks run red, white, red.
    SetStripColours(BlinkPhase == 1);
    BlinkPhase = (BlinkPhase + 1) % 2;
}

void TfrQuorAlerting::FlashTaskbarButton(bool AOn)
{
    alertOutput().SetAttention(AOn);
}

void TfrQuorAlerting::HandlePanicEvaluated(TQuorPanicEvaluator *AEvaluator, const TQuorViewerSettings *ASettings)
{
    if (!AEvaluator || !ASettings)
        return;
    const TQuorViewerSettings &s = *ASettings;
    // Behaviour 0 holds the alert until all is confirmed, even if the alarm has gone; behaviour 1
    // ends it as soon as nothing is alerting.
    if ((s.AlertBehaviour == 0 && AEvaluator->AllConfirmed) || (s.AlertBehaviour == 1 && !AEvaluator->Alerting)) {
        HideAlert();
        return;
    }
    if (s.VisualAlert) {
        if (height() != ShownHeight)
            SetStripHeight(ShownHeight);
        if (bConfirm->isHidden() != (s.AlertBehaviour != 0)) {
            bConfirm->setVisible(s.AlertBehaviour == 0);
            if (OnAlertChanged)
                OnAlertChanged();
        }
        if (!s.VisPnlBlink) {
            TmrPanelBlink->stop();
            SetStripColours(false);
        } else if (!TmrPanelBlink->isActive()) {
            // A restarted blink begins red at once instead of after a second. The timer must run
            // before the direct call, which returns early on a stopped timer.
            BlinkPhase = 0;
            TmrPanelBlink->start();
            TmrPanelBlinkTimer();
        }
        FlashTaskbarButton(s.VisAppIcoBlink);
    }
    if (s.AccAlert) {
        switch (s.AccType) {
        case 0: alertOutput().PlaySystemSound(s.AccSysSnd); break;
        case 1: alertOutput().PlaySoundFile(s.AccFile); break;
        default:
            throw EQuor(QStringLiteral("[internal] TfrQuorAlerting.HandlePanicEvaluated - unknown ASettings.AccType"));
        }
    }
}

void TfrQuorAlerting::HideAlert()
{
    TmrPanelBlink->stop();
    SetStripHeight(0);
    FlashTaskbarButton(false);
    alertOutput().StopSound();
}

void TfrQuorAlerting::bConfirmClick()
{
    if (OnConfirm)
        OnConfirm(nullptr);
}
