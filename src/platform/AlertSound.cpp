/*
 * Routes alert sounds and task-bar attention through one process-wide output pointer, with a
 * silent object standing in while none is installed. Separately, the theme functions turn a stored
 * alias into a file: ThemeNameOf gives the theme name, and ThemeFile searches the ThemeDirs
 * folders for it. SystemSounds lists those same folders, so the names it offers are ones ThemeFile
 * can look up.
 */
#include "platform/AlertSound.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace {

class TSilentAlertOutput : public IAlertOutput {
public:
    void PlaySystemSound(const QString &) override {}
    void PlaySoundFile(const QString &) override {}
    void StopSound() override {}
    bool SoundPlaying() const override { return false; }
    void SetAttention(bool) override {}
};

TSilentAlertOutput g_silent;
IAlertOutput *g_output = nullptr;
QStringList g_themeDirs;

} // namespace

IAlertOutput &alertOutput()
{
    // Chosen anew on each call: a caller that keeps the reference stays with the old output after
    // setAlertOutput swaps it.
    return g_output ? *g_output : g_silent;
}

bool alertOutputInstalled()
{
    return g_output != nullptr;
}

IAlertOutput *setAlertOutput(IAlertOutput *AOutput)
{
    IAlertOutput *prev = g_output;
    g_output = AOutput;
    return prev;
}

namespace AlertSounds {

QStringList ThemeDirs()
{
    if (!g_themeDirs.isEmpty())
        return g_themeDirs;
    return {QStringLiteral("/usr/share/sounds/freedesktop/stereo")};
}

void SetThemeDirs(const QStringList &ADirs)
{
    g_themeDirs = ADirs;
}

QString ThemeNameOf(const QString &AAlias)
{
    // Keys are in lower case because the alias is trimmed and lowered before the lookup: "
    // SystemHand " gives "dialog-error".
    static const QHash<QString, QString> map = {
        {QStringLiteral("systemexclamation"), QStringLiteral("dialog-warning")},
        {QStringLiteral("systemhand"), QStringLiteral("dialog-error")},
        {QStringLiteral("systemasterisk"), QStringLiteral("dialog-information")},
        {QStringLiteral("systemquestion"), QStringLiteral("dialog-question")},
        {QStringLiteral("systemdefault"), QStringLiteral("bell")},
        {QStringLiteral(".default"), QStringLiteral("bell")},
        {QStringLiteral("systemnotification"), QStringLiteral("message")},
        {QStringLiteral("mailbeep"), QStringLiteral("message-new-instant")},
    };
    const QString key = AAlias.trimmed().toLower();
    const auto it = map.constFind(key);
    return it != map.constEnd() ? it.value() : key;
}

QString ThemeFile(const QString &AThemeName)
{
    // A name is one file name of the theme, never a path.
    if (AThemeName.isEmpty() || AThemeName.contains(QLatin1Char('/')) || AThemeName.startsWith(QLatin1Char('.')))
        return {};
    // The folder outranks the extension: a ".wav" in the first folder is taken before an ".oga" in
    // the second.
    for (const QString &dir : ThemeDirs())
        for (const char *ext : {".oga", ".ogg", ".wav"}) {
            const QString f = QDir(dir).filePath(AThemeName + QLatin1String(ext));
            if (QFileInfo(f).isFile())
                return f;
        }
    return {};
}

std::vector<TSoundEntry> SystemSounds()
{
    std::vector<TSoundEntry> out;
    QStringList seen;
    for (const QString &dir : ThemeDirs()) {
        const QFileInfoList files = QDir(dir).entryInfoList({"*.oga", "*.ogg", "*.wav"}, QDir::Files, QDir::Name);
        for (const QFileInfo &fi : files) {
            // Only the last suffix is cut, so "a.b.oga" gives "a.b", to which ThemeFile can add
            // the extension again.
            const QString name = fi.completeBaseName();
            // A name found with several extensions or in several folders is offered once, as
            // ThemeFile resolves it to a single file.
            if (seen.contains(name))
                continue;
            seen << name;
            out.push_back({name, name});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const TSoundEntry &a, const TSoundEntry &b) { return a.DisplayName < b.DisplayName; });
    return out;
}

} // namespace AlertSounds

TRecordingAlertOutput::TRecordingAlertOutput(bool AInstall)
{
    if (AInstall) {
        // The earlier output is kept for the destructor, so nested recorders must be destroyed in
        // reverse order of construction.
        m_previous = setAlertOutput(this);
        m_installed = true;
    }
}

TRecordingAlertOutput::~TRecordingAlertOutput()
{
    // The flag decides, not m_previous, because a null m_previous is valid and brings back the
    // silent output.
    if (m_installed)
        setAlertOutput(m_previous);
}

void TRecordingAlertOutput::PlaySystemSound(const QString &AAlias)
{
    // Logged even when the start is refused: two plays without a stop between them add two Calls
    // but one to Starts.
    Calls << QStringLiteral("alias:") + AAlias;
    if (!Playing) {
        Playing = true;
        ++Starts;
    }
}

void TRecordingAlertOutput::PlaySoundFile(const QString &AFileName)
{
    Calls << QStringLiteral("file:") + AFileName;
    if (!Playing) {
        Playing = true;
        ++Starts;
    }
}

void TRecordingAlertOutput::StopSound()
{
    Calls << QStringLiteral("stop");
    Playing = false;
}

void TRecordingAlertOutput::SetAttention(bool AOn)
{
    Calls << QStringLiteral("attention:%1").arg(AOn ? 1 : 0);
    Attention = AOn;
}
