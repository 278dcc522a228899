#pragma once
// The alarm's sound and the task-bar attention behind one small interface, so that the alert
// strip and the options dialog share one player (a test loop and an alarm never fight over the
// output) and tests run with a recording fake and no audio device.
//
// System sounds are named by their alias as stored in the viewer options; on this platform they
// are the events of the freedesktop sound theme. The aliases of the older Windows-style settings
// ("SystemExclamation", ...) map to theme names.
#include <QString>
#include <QStringList>
#include <vector>

class IAlertOutput {
public:
    virtual ~IAlertOutput() = default;
    // Starts the system sound of an alias looping; a sound already playing is not restarted.
    virtual void PlaySystemSound(const QString &AAlias) = 0;
    // Starts a wave file looping; a sound already playing is not restarted.
    virtual void PlaySoundFile(const QString &AFileName) = 0;
    // Stops any sound.
    virtual void StopSound() = 0;
    virtual bool SoundPlaying() const = 0;
    // Flashing of the main window's task-bar entry: on, or stop.
    virtual void SetAttention(bool AOn) = 0;
};

// The installed output (a silent one that does nothing until the user interface installs its own).
IAlertOutput &alertOutput();
// Installs an output (not owned; nullptr restores the silent one); returns the previous one.
IAlertOutput *setAlertOutput(IAlertOutput *AOutput);
// True when an output other than the silent one is installed.
bool alertOutputInstalled();

namespace AlertSounds {
// Folders searched for theme sounds, in order.
QStringList ThemeDirs();
// Replaces the folders (tests); an empty list restores the default.
void SetThemeDirs(const QStringList &ADirs);
// Theme name of an alias: an older Windows alias maps to its theme event, a theme name stays.
QString ThemeNameOf(const QString &AAlias);
// File of a theme event (".oga", ".ogg" or ".wav"); empty when no theme holds it.
QString ThemeFile(const QString &AThemeName);
// The system sounds to offer: (display name, alias) pairs of the theme's events, sorted.
struct TSoundEntry {
    QString DisplayName;
    QString Alias;
};
std::vector<TSoundEntry> SystemSounds();
} // namespace AlertSounds

// Records every call; what tests install.
class TRecordingAlertOutput : public IAlertOutput {
public:
    explicit TRecordingAlertOutput(bool AInstall = true);
    ~TRecordingAlertOutput() override;
    TRecordingAlertOutput(const TRecordingAlertOutput &) = delete;
    TRecordingAlertOutput &operator=(const TRecordingAlertOutput &) = delete;

    void PlaySystemSound(const QString &AAlias) override;
    void PlaySoundFile(const QString &AFileName) override;
    void StopSound() override;
    bool SoundPlaying() const override { return Playing; }
    void SetAttention(bool AOn) override;

    QStringList Calls;   // "alias:<name>", "file:<path>", "stop", "attention:1", "attention:0"
    int Starts = 0;      // sounds actually started (not counting the refused restarts)
    bool Playing = false;
    bool Attention = false;

private:
    bool m_installed = false;
    IAlertOutput *m_previous = nullptr;
};
