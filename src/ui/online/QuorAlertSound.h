#pragma once
// The real alert output: theme sounds and wave files through the looping sound player (the
// freedesktop event-sound library on a worker thread), task-bar attention through
// QApplication::alert. The player starts only when a sound is first played, and a sound that
// cannot play (no audio device, no sound server, a broken file) leaves the alert visual.
#include "platform/AlertSound.h"
#include "ui/online/QuorSoundPlayer.h"

#include <QObject>
#include <QPointer>

class QWidget;

class TQuorAlertSound : public QObject, public IAlertOutput {
public:
    // AWindow: a widget of the window whose task-bar entry asks for attention (the active window
    // when null). AFactory/ALog: the player's backend and log (tests); default the real ones.
    explicit TQuorAlertSound(QWidget *AWindow = nullptr, TQuorSoundPlayer::BackendFactory AFactory = {},
                             TQuorSoundPlayer::LogFn ALog = {});
    ~TQuorAlertSound() override;

    void PlaySystemSound(const QString &AAlias) override;
    void PlaySoundFile(const QString &AFileName) override;
    void StopSound() override;
    bool SoundPlaying() const override;
    void SetAttention(bool AOn) override;

    const TQuorSoundPlayer &Player() const { return m_player; }

private:
    QPointer<QWidget> m_window;
    TQuorSoundPlayer m_player;
};
