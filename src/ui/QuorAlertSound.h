#pragma once
// The real alert output: wave files through QSoundEffect, theme sounds (compressed .oga)
// through a media player, task-bar attention through QApplication::alert. Players are made
// only when a sound is first played, so a machine without an audio device pays nothing.
#include "platform/AlertSound.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QSoundEffect;
class QWidget;

class TQuorAlertSound : public QObject, public IAlertOutput {
public:
    // AWindow: a widget of the window whose task-bar entry asks for attention (the active window
    // when null).
    explicit TQuorAlertSound(QWidget *AWindow = nullptr);
    ~TQuorAlertSound() override;

    void PlaySystemSound(const QString &AAlias) override;
    void PlaySoundFile(const QString &AFileName) override;
    void StopSound() override;
    bool SoundPlaying() const override;
    void SetAttention(bool AOn) override;

private:
    void PlayMedia(const QString &AFile);
    void PlayWave(const QString &AFile);

    QPointer<QWidget> m_window;
    QSoundEffect *m_effect = nullptr;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
};
