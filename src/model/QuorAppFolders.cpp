/*
 * Works out the program's names and data folders at start and creates those folders. The order in
 * SetAppFolders matters: the names come first, because subFolder builds each path from
 * CompanyFolder and AppName, then the settings store, then the data folders, and last the export
 * folder, which needs both the store and DocumentsFolder. Results go straight into the namespace
 * globals with no locking, and the helpers read them back from there. Failures in the helpers are
 * raised as exceptions, which SetAppFolders wraps with its own prefix.
 */
#include "QuorAppFolders.h"

#include "model/QuorExceptions.h"
#include "model/QuorUtils.h"
#include "platform/IniFile.h"
#include "platform/OsHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifndef QUOR_COMPANY_LONG_NAME
#define QUOR_COMPANY_LONG_NAME "Vireo Loggers"
#endif

namespace QuorAppFolders {

QString CompanyName;
QString CompanyLongName;
QString AppName;
QString AppDescription;
QString CompanyFolder;
QString BrandingIniFile;
QString AppRegKey;
std::unique_ptr<::AppRegIni> AppRegIni;
QString AppDataFolder;
QString LocalAppDataFolder;
QString DocumentsFolder;
QString FilesFolder;
QString ExeFolder;

namespace {

const QString kDefaultCompany = QStringLiteral("VIREO");
const QString kDefaultCompanyFolder = QStringLiteral("VireoLoggers");
const QString kDefaultAppName = QStringLiteral("Quorscope");
const QString kBrandingFile = QStringLiteral("QuorViewer.ini");

// A name from the branding file becomes one level of every data folder path: it must not be
// able to leave that level.
bool isSingleFolderName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\');
}

QString brandingPath(const QString &exeFolder)
{
    return locateBesideExe(kBrandingFile, exeFolder);
}

// Reads the globals at the time of the call, so SetAppSpecifics must have run before. With the
// default names, the root "/var/lib" gives "/var/lib/VireoLoggers/Quorscope/".
QString subFolder(const QString &root)
{
    return withTrailingSlash(root) + CompanyFolder + u'/' + AppName + u'/';
}

void forceFolder(const QString &path)
{
    // mkpath also succeeds for a folder that already exists, so later starts pass here too.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw EQuorBase(QStringLiteral("Cannot create the folder \"%1\"").arg(path));
}

QString standardRoot(QStandardPaths::StandardLocation loc, const char *what)
{
    const QString p = QStandardPaths::writableLocation(loc);
    // Qt gives an empty string when it cannot determine the location; raising here keeps a path
    // from being built on an empty root.
    if (p.isEmpty())
        throw EQuorBase(QStringLiteral("The %1 folder is not known").arg(QLatin1String(what)));
    return p;
}

} // namespace

QString DefaultCommonAppDataRoot()
{
    const QString env = qEnvironmentVariable("QUOR_COMMON_DATA_DIR");
    return env.isEmpty() ? QStringLiteral("/var/lib") : env;
}

void ReadAppSpecifics(const QString &AExeFolder)
{
    // Defaults are set first, so the early return for a missing branding file still leaves a full
    // set of names, and nothing stays from an earlier call.
    CompanyName = kDefaultCompany;
    CompanyLongName = QStringLiteral(QUOR_COMPANY_LONG_NAME);
    AppName = kDefaultAppName;
    const QString path = brandingPath(AExeFolder);
    if (!QFileInfo(path).isFile())
        return;
    TIniFile ini(path);
    CompanyName = ini.ReadString(QStringLiteral("label"), QStringLiteral("company"), kDefaultCompany);
    CompanyLongName = ini.ReadString(QStringLiteral("label"), QStringLiteral("companylong"),
                                     QStringLiteral(QUOR_COMPANY_LONG_NAME));
    AppName = ini.ReadString(QStringLiteral("label"), QStringLiteral("appname"), kDefaultAppName);
}

void SetAppSpecifics(const QString &AExeFolder)
{
    ReadAppSpecifics(AExeFolder);
    AppDescription = QStringLiteral("Quorscope");
    // An unusable AppName is replaced in the global itself, while an unusable CompanyName is kept
    // as read and just CompanyFolder falls back.
    if (!isSingleFolderName(AppName))
        AppName = kDefaultAppName;
    // IsValidFileName lets "." and ".." through, so isSingleFolderName is needed as well. The
    // default company in any letter case keeps the default folder: "vireo" becomes "VIREO",
    // matches, and gives "VireoLoggers".
    const bool ownCompany = !CompanyName.isEmpty() && IsValidFileName(CompanyName) &&
                            isSingleFolderName(CompanyName) &&
                            UpperCaseShortStr(CompanyName) != kDefaultCompany;
    CompanyFolder = ownCompany ? CompanyName : kDefaultCompanyFolder;
    BrandingIniFile = brandingPath(AExeFolder);
    AppRegKey = QStringLiteral("\\Software\\VireoLoggers\\Quorscope");
}

bool IsFolderWritable(const QString &AFolder)
{
    if (AFolder.isEmpty() || !QFileInfo(AFolder).isDir())
        return false;
    QTemporaryFile probe(withTrailingSlash(AFolder) + QStringLiteral("quor-write-test-XXXXXX"));
    if (!probe.open())
        return false;
    const QByteArray line("test\r\n");
    // write may only fill a buffer; flush brings out an error such as a full disk while it can
    // still count.
    const bool ok = probe.write(line) == line.size() && probe.flush();
    probe.close();
    // A folder where the probe cannot be deleted again counts as not writable. If the write
    // failed, remove is skipped and the QTemporaryFile destructor deletes the probe.
    return ok && probe.remove();
}

bool IsAppDataWritable()
{
    return IsFolderWritable(AppDataFolder);
}

void SetAppFolders(const TAppFolderSources &ASources)
{
    try {
        SetAppSpecifics(ASources.ExeFolder);
        AppRegIni = std::make_unique<::AppRegIni>();

        const QString localRoot = ASources.LocalAppDataRoot.isEmpty()
                                      ? standardRoot(QStandardPaths::GenericDataLocation, "local data")
                                      : ASources.LocalAppDataRoot;
        const QString commonRoot = ASources.CommonAppDataRoot.isEmpty() ? DefaultCommonAppDataRoot()
                                                                        : ASources.CommonAppDataRoot;
        // Shared data when that folder can be made and written; any failure there only means
        // the user's own folder is used instead.
        bool usable = false;
        try {
            // Assigned before the test because IsAppDataWritable looks at this global. The result
            // of mkpath is not needed, since the isDir test decides.
            AppDataFolder = subFolder(commonRoot);
            QDir().mkpath(AppDataFolder);
            usable = QFileInfo(AppDataFolder).isDir() && IsAppDataWritable();
        } catch (...) {
            usable = false;
        }
        // After this fallback AppDataFolder and LocalAppDataFolder are the same path. From here on
        // a folder that cannot be made is an error, not a reason to try another.
        if (!usable)
            AppDataFolder = subFolder(localRoot);
        forceFolder(AppDataFolder);
        // The alert log writes into this folder from the first start on; it does not make it.
        forceFolder(AppDataFolder + QLatin1String(AlertLogSubFolder) + u'/');

        LocalAppDataFolder = subFolder(localRoot);
        forceFolder(LocalAppDataFolder);

        const QString docsRoot = ASources.DocumentsRoot.isEmpty()
                                     ? standardRoot(QStandardPaths::DocumentsLocation, "documents")
                                     : ASources.DocumentsRoot;
        DocumentsFolder = subFolder(docsRoot);
        forceFolder(DocumentsFolder);

        // Unlike the folders above, this one is not created here.
        FilesFolder = withTrailingSlash(
            AppRegIni->ReadString(QStringLiteral("Files"), QStringLiteral("Folder"), DocumentsFolder));
        if (FilesFolder.isEmpty())
            FilesFolder = DocumentsFolder;

        ExeFolder = withTrailingSlash(ASources.ExeFolder.isEmpty() ? exeFolderPath() : ASources.ExeFolder);
    } catch (const std::exception &e) {
        // EQuorBase::what() is UTF-8, so the text of an inner error survives the round trip.
        // Globals assigned before the failure keep their new values.
        throw EQuorBase(QStringLiteral("Error occured in SetAppFolders: ") + QString::fromUtf8(e.what()));
    }
}

void FreeAppFolders()
{
    // Resetting an empty pointer does nothing, so a second call, or one without SetAppFolders
    // before it, has no effect.
    try {
        AppRegIni.reset();
    } catch (...) {
    }
}

} // namespace QuorAppFolders
