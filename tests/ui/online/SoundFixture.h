#pragma once
// Real sound files and the question whether this machine can play sound at all.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtEndian>
#include <cmath>

namespace soundfix {

// A short 16-bit mono PCM wave file with a tone.
inline bool writeWave(const QString &AFile, int AMsecs = 200)
{
    const int rate = 8000;
    const int samples = rate * AMsecs / 1000;
    QByteArray data(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(i * 0.35)), data.data() + 2 * i);
    QByteArray h;
    auto u32 = [&h](quint32 v) { char b[4]; qToLittleEndian(v, b); h.append(b, 4); };
    auto u16 = [&h](quint16 v) { char b[2]; qToLittleEndian(v, b); h.append(b, 2); };
    h += "RIFF"; u32(36 + data.size()); h += "WAVEfmt "; u32(16); u16(1); u16(1); u32(rate);
    u32(rate * 2); u16(2); u16(16); h += "data"; u32(data.size());
    QFile f(AFile);
    return f.open(QIODevice::WriteOnly) && f.write(h + data) == h.size() + data.size();
}

// True when a sound card or a sound server is there (then "no device" cases cannot be shown).
inline bool audioPresent()
{
    if (QDir(QStringLiteral("/dev/snd")).exists() && !QDir(QStringLiteral("/dev/snd")).isEmpty(QDir::System | QDir::AllEntries | QDir::NoDotAndDotDot))
        return true;
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    const QString rt = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !rt.isEmpty() && (QFileInfo::exists(rt + QStringLiteral("/pulse/native")) ||
                             QFileInfo::exists(rt + QStringLiteral("/pipewire-0")));
}

// The installed theme's warning sound (a real compressed .oga), empty when no theme is installed.
inline QString themeWarningSound()
{
    const QString f = QStringLiteral("/usr/share/sounds/freedesktop/stereo/dialog-warning.oga");
    return QFileInfo(f).isFile() ? f : QString();
}

} // namespace soundfix
