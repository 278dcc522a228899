/*
 * Derives the places of program files from the running executable's path and keeps one language
 * code per executable path in an AppRegIni section. Folders are passed around with a trailing
 * slash, so a file name is joined to them by plain concatenation. A language code is checked by
 * isValidLanguageCode before findLanguageModule builds a file name from it, and both when it is
 * stored and when it is read back.
 */
#include "OsHelpers.h"

#include "AppRegIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QString kLocalesSection = QStringLiteral("Locales");

QString exeFilePath()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}
} // namespace

QString withTrailingSlash(const QString &path)
{
    if (path.isEmpty() || path.endsWith(u'/'))
        return path;
    return path + u'/';
}

QString exeFolderPath()
{
    return QCoreApplication::instance() ? withTrailingSlash(QCoreApplication::applicationDirPath())
                                        : QString();
}

QStringList besideExeFolders(const QString &exeFolder)
{
    const QString exe = withTrailingSlash(exeFolder.isEmpty() ? exeFolderPath() : exeFolder);
    if (exe.isEmpty())
        return {};
    // cleanPath drops the trailing slash, so it is put back: "/opt/q/bin/" gives
    // "/opt/q/bin/../share/quorviewer", then "/opt/q/share/quorviewer/".
    return {exe, withTrailingSlash(QDir::cleanPath(exe + QStringLiteral("../share/quorviewer")))};
}

QString locateBesideExe(const QString &name, const QString &exeFolder)
{
    const QStringList folders = besideExeFolders(exeFolder);
    for (const QString &f : folders)
        if (QFileInfo(f + name).isFile())
            return f + name;
    return folders.isEmpty() ? QString() : folders.front() + name;
}

bool isValidLanguageCode(const QString &code)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z]{2,3}(_[A-Za-z]{2})?$"));
    return re.match(code).hasMatch();
}

QString languageModuleFileName(const QString &code)
{
    // Only the last suffix is cut: "viewer.exe" with code "cs" gives "viewer_cs.qm". Without an
    // application object the path is empty and the fixed name steps in.
    const QString base = QFileInfo(exeFilePath()).completeBaseName();
    return (base.isEmpty() ? QStringLiteral("quorviewer") : base) + u'_' + code + QStringLiteral(".qm");
}

QString findLanguageModule(const QString &code, const QStringList &folders)
{
    if (!isValidLanguageCode(code))
        return {};
    const QString name = languageModuleFileName(code);
    for (const QString &f : folders) {
        const QString p = withTrailingSlash(f) + name;
        if (QFileInfo(p).isFile())
            return p;
    }
    return {};
}

QString readLanguageOverride(const AppRegIni &store, const QString &exePath)
{
    const QString key = exePath.isEmpty() ? exeFilePath() : exePath;
    const QString code = store.ReadString(kLocalesSection, key).trimmed();
    return isValidLanguageCode(code) ? code : QString();
}

void writeLanguageOverride(AppRegIni &store, const QString &code, const QString &exePath)
{
    const QString key = exePath.isEmpty() ? exeFilePath() : exePath;
    // An empty code deletes the entry; a malformed one is ignored and leaves the earlier choice in
    // place.
    if (code.isEmpty())
        store.DeleteKey(kLocalesSection, key);
    else if (isValidLanguageCode(code))
        store.WriteString(kLocalesSection, key, code);
}
