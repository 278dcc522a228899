/*
 * Loops an alert sound until StopSound and flags a window for attention. An alias is resolved to a
 * theme file, which goes to the effect or the media player by its extension; a named file goes to
 * the effect. While either one is playing, new requests are dropped, so the first alert keeps
 * sounding.
 */
#include "ui/QuorAlertSound.h"

#include <QApplication>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>
#include <QWidget>

TQuorAlertSound::TQuorAlertSound(QWidget *AWindow) : m_window(AWindow) {}

TQuorAlertSound::~TQuorAlertSound()
{
    StopSound();
}

bool TQuorAlertSound::SoundPlaying() const
{
    return (m_effect && m_effect->isPlaying()) ||
           (m_player && m_player->playbackState() == QMediaPlayer::PlayingState);
}

void TQuorAlertSound::PlaySystemSound(const QString &AAlias)
{
    if (SoundPlaying())
        return;
    QString file = AlertSounds::ThemeFile(AlertSounds::ThemeNameOf(AAlias));
    if (file.isEmpty())
        file = AlertSounds::ThemeFile(QStringLiteral("dialog-warning"));
    if (file.isEmpty()) {
        // The beep is not looped and SoundPlaying does not see it, so the next request beeps
        // again.
        QApplication::beep();
        return;
    }
    if (file.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
        PlayWave(file);
    else
        PlayMedia(file);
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
    PlayWave(AFileName);
}

void TQuorAlertSound::PlayWave(const QString &AFile)
{
    if (!m_effect)
        m_effect = new QSoundEffect(this);
    m_effect->setSource(QUrl::fromLocalFile(AFile));
    m_effect->setLoopCount(QSoundEffect::Infinite);
    m_effect->play();
}

void TQuorAlertSound::PlayMedia(const QString &AFile)
{
    if (!m_player) {
        // Created together, so m_audio is set whenever m_player is; without an audio output the
        // player would be silent.
        m_player = new QMediaPlayer(this);
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    m_player->setSource(QUrl::fromLocalFile(AFile));
    m_player->setLoops(QMediaPlayer::Infinite);
    m_player->play();
}

void TQuorAlertSound::StopSound()
{
    // Either may be the one playing, or not exist yet. The objects are kept for the next alert.
    if (m_effect)
        m_effect->stop();
    if (m_player)
        m_player->stop();
}

void TQuorAlertSound::SetAttention(bool AOn)
{
    // Qt has no call that withdraws an alert; it ends when the window is activated.
    if (!AOn)
        return;
    // m_window turns null by itself when its widget is destroyed, and the active window is used
    // then.
    QWidget *w = m_window ? m_window->window() : QApplication::activeWindow();
    // No window is active while the user works in another program, so any top-level widget has to
    // do.
    if (!w && !QApplication::topLevelWidgets().isEmpty())
        w = QApplication::topLevelWidgets().first();
    if (w)
        QApplication::alert(w, 0);
}
