#include "ui/online/QuorAlertSound.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

TQuorAlertSound::TQuorAlertSound(QWidget *AWindow, TQuorSoundPlayer::BackendFactory AFactory,
                                 TQuorSoundPlayer::LogFn ALog)
    : m_window(AWindow), m_player(std::move(AFactory), std::move(ALog))
{
}

TQuorAlertSound::~TQuorAlertSound()
{
    StopSound();
}

bool TQuorAlertSound::SoundPlaying() const
{
    return m_player.Playing();
}

void TQuorAlertSound::PlaySystemSound(const QString &AAlias)
{
    if (SoundPlaying())
        return;
    QString file = AlertSounds::ThemeFile(AlertSounds::ThemeNameOf(AAlias));
    if (file.isEmpty())
        file = AlertSounds::ThemeFile(QStringLiteral("dialog-warning"));
    if (file.isEmpty()) {
        QApplication::beep();
        return;
    }
    m_player.Play({file, {}});
}

void TQuorAlertSound::PlaySoundFile(const QString &AFileName)
{
    if (SoundPlaying())
        return;
    // A missing file still alerts: the theme's warning sound stands in, as the system's default did.
    if (!QFileInfo(AFileName).isFile()) {
        PlaySystemSound(QStringLiteral("SystemExclamation"));
        return;
    }
    m_player.Play({AFileName, {}});
}

void TQuorAlertSound::StopSound()
{
    m_player.Stop();
}

void TQuorAlertSound::SetAttention(bool AOn)
{
    // Qt has no call that withdraws an alert; it ends when the window is activated.
    if (!AOn)
        return;
    QWidget *w = m_window ? m_window->window() : QApplication::activeWindow();
    if (!w && !QApplication::topLevelWidgets().isEmpty())
        w = QApplication::topLevelWidgets().first();
    if (w)
        QApplication::alert(w, 0);
}
