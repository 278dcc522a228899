/*
 * Checks how SetAppFolders turns a program folder, a common data root and an optional branding
 * file into names, folders and a settings store, and how the OsHelpers functions find files and
 * language modules. The folder tests set up a Sandbox, place files in it and then call
 * SetAppFolders, whose results are read back from variables of the namespace. Those variables
 * outlive a test, so a FoldersReleased guard calls FreeAppFolders when the test ends. The settings
 * path follows the environment and not the Sandbox, so a value stored there has to be deleted
 * again.
 */
#include "model/QuorAppFolders.h"
#include "model/QuorExceptions.h"
#include "platform/OsHelpers.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace qaf = QuorAppFolders;

namespace {

// The ASSERT needs a void function and leaves only this helper: when the open fails, the calling
// test goes on without the file.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A file that cannot be opened reads as empty, so a comparison with non-empty text also proves
// that the file exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder and a common data root inside a scratch folder: tests never touch the
// machine's shared folders.
struct Sandbox {
    quortest::ScratchDir dir;
    qaf::TAppFolderSources sources;
    Sandbox()
    {
        QDir(dir.path()).mkpath("bin");
        QDir(dir.path()).mkpath("common");
        sources.ExeFolder = dir.file("bin");
        sources.CommonAppDataRoot = dir.file("common");
    }
    QString exe(const QString &name) const { return dir.file("bin/" + name); }
};

// Runs FreeAppFolders even when an ASSERT returns early or an exception ends the test. Declared
// after a Sandbox, it is destroyed first, so the folders are released while the scratch folder
// still exists.
struct FoldersReleased {
    ~FoldersReleased() { qaf::FreeAppFolders(); }
};

} // namespace

TEST(AppFolders, WithoutBrandingFileTheDefaultsApply)
{
    Sandbox box;
    FoldersReleased release;
    qaf::SetAppFolders(box.sources);

    EXPECT_EQ(qaf::CompanyName, "VIREO");
    EXPECT_EQ(qaf::CompanyFolder, "VireoLoggers");
    EXPECT_EQ(qaf::AppName, "Quorscope");
    EXPECT_EQ(qaf::AppDescription, "Quorscope");
    EXPECT_FALSE(qaf::CompanyLongName.isEmpty());
    EXPECT_EQ(qaf::AppRegKey, "\\Software\\VireoLoggers\\Quorscope");
    EXPECT_EQ(qaf::BrandingIniFile, box.exe("QuorViewer.ini"));
    // exe("") yields the bin path with a slash at its end; folder values carry that slash, so
    // callers can append a file name directly.
    EXPECT_EQ(qaf::ExeFolder, box.exe(""));

    EXPECT_EQ(qaf::AppDataFolder, box.dir.file("common/VireoLoggers/Quorscope/"));
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    EXPECT_EQ(qaf::LocalAppDataFolder, dataHome + "/VireoLoggers/Quorscope/");
    // The documents root depends on the machine, so only the tail that SetAppFolders appends is
    // compared.
    EXPECT_TRUE(qaf::DocumentsFolder.endsWith("/VireoLoggers/Quorscope/")) << qaf::DocumentsFolder.toStdString();
    EXPECT_EQ(qaf::FilesFolder, qaf::DocumentsFolder);
    for (const QString *f : {&qaf::AppDataFolder, &qaf::LocalAppDataFolder, &qaf::DocumentsFolder})
        EXPECT_TRUE(QFileInfo(*f).isDir()) << f->toStdString();
    // The writability probe leaves nothing behind; the alert log's folder is made with the others.
    EXPECT_EQ(QDir(qaf::AppDataFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"AccousticAlertingLogs"});

    // The settings store is the one of organisation "VireoLoggers", application "Quorscope".
    ASSERT_TRUE(qaf::AppRegIni);
    EXPECT_EQ(qaf::AppRegIni->fileName(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + "/VireoLoggers/Quorscope.conf");
}

TEST(AppFolders, BrandingNamesBecomeFolderNamesOnlyWhenSafe)
{
    // The first two fields are the raw values for the branding file, the last two the folder names
    // expected from them.
    struct Case { QByteArray company, appname; const char *companyFolder, *appName; };
    const Case cases[] = {
        {"Acme", "Viewer", "Acme", "Viewer"},
        {"vireo", "Viewer", "VireoLoggers", "Viewer"},   // VIREO in any letter case
        {"ViReO", "", "VireoLoggers", "Quorscope"},
        {"A:B", "Quorscope", "VireoLoggers", "Quorscope"}, // not a valid file name
        {"..", "..", "VireoLoggers", "Quorscope"},
        {".", ".", "VireoLoggers", "Quorscope"},
        {"a/b", "x/y", "VireoLoggers", "Quorscope"},
        {"a\\b", "x\\y", "VireoLoggers", "Quorscope"},
        {"", "App", "VireoLoggers", "App"},
    };
    for (const Case &c : cases) {
        Sandbox box;
        FoldersReleased release;
        // The section and key names differ in letter case from those in the installed-folder test
        // below, and the line ends are CRLF here but LF there; both forms have to be read.
        writeFile(box.exe("QuorViewer.ini"), "[Label]\r\nCompany=" + c.company + "\r\nAppName=" +
                                                 c.appname + "\r\ncompanylong=Acme Industries\r\n");
        qaf::SetAppFolders(box.sources);
        SCOPED_TRACE(c.company.toStdString() + " / " + c.appname.toStdString());
        // The display name keeps the text as written even where the folder name falls back: "A:B"
        // stays the company name while the folder becomes VireoLoggers.
        EXPECT_EQ(qaf::CompanyName, QString::fromUtf8(c.company));
        EXPECT_EQ(qaf::CompanyLongName, "Acme Industries");
        EXPECT_EQ(qaf::CompanyFolder, c.companyFolder);
        EXPECT_EQ(qaf::AppName, c.appName);
        // Branding does not move the registry key: it stays the same for a company such as Acme.
        EXPECT_EQ(qaf::AppRegKey, "\\Software\\VireoLoggers\\Quorscope");
        EXPECT_EQ(qaf::AppDataFolder,
                  box.dir.file(QStringLiteral("common/%1/%2/").arg(c.companyFolder, c.appName)));
    }
}

TEST(AppFolders, BrandingFileIsAlsoFoundInTheInstalledDataFolder)
{
    Sandbox box;
    FoldersReleased release;
    // The second search place is share/quorviewer beside bin, reached from the parent of the
    // program folder. Nothing is written to bin, so the search has to go on to it.
    writeFile(box.dir.file("share/quorviewer/QuorViewer.ini"), "[label]\ncompany=Acme\n");
    qaf::SetAppFolders(box.sources);
    EXPECT_EQ(qaf::CompanyFolder, "Acme");
    EXPECT_EQ(qaf::BrandingIniFile, box.dir.file("share/quorviewer/QuorViewer.ini"));
}

TEST(AppFolders, UnusableCommonFolderFallsBackToTheLocalOne)
{
    Sandbox box;
    FoldersReleased release;
    // A path below a regular file cannot be created whatever rights the user has, so the failure
    // does not depend on permissions.
    writeFile(box.dir.file("plain"), "x");
    box.sources.CommonAppDataRoot = box.dir.file("plain/common"); // below a regular file
    qaf::SetAppFolders(box.sources);
    EXPECT_EQ(qaf::AppDataFolder, qaf::LocalAppDataFolder);
    EXPECT_FALSE(QFileInfo::exists(qaf::AppDataFolder + "test.txt"));
}

TEST(AppFolders, TheProbeLeavesAUsersTestFileAlone)
{
    Sandbox box;
    FoldersReleased release;
    const QString mine = box.dir.file("common/VireoLoggers/Quorscope/test.txt");
    writeFile(mine, "my own notes");
    qaf::SetAppFolders(box.sources);
    EXPECT_EQ(qaf::AppDataFolder, box.dir.file("common/VireoLoggers/Quorscope/"));
    EXPECT_EQ(readFile(mine), "my own notes");
    // Hidden files are listed too, so a probe file left under another name would show up as a
    // second entry.
    EXPECT_EQ(QDir(qaf::AppDataFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"test.txt"});
    EXPECT_TRUE(qaf::IsAppDataWritable());
    EXPECT_FALSE(qaf::IsFolderWritable(box.dir.file("missing")));
}

TEST(AppFolders, FilesFolderComesFromTheSettings)
{
    Sandbox box;
    FoldersReleased release;
    {
        // This unqualified AppRegIni is a type, while qaf::AppRegIni is the store that
        // SetAppFolders opens. The inner block destroys the writer first, so the value is in place
        // before SetAppFolders reads it.
        AppRegIni store;
        store.WriteString("Files", "Folder", box.dir.file("exports"));
    }
    qaf::SetAppFolders(box.sources);
    EXPECT_EQ(qaf::FilesFolder, box.dir.file("exports/"));
    // The key lies in the shared settings and would redirect FilesFolder in later tests. It is
    // deleted before the guard releases the store.
    qaf::AppRegIni->DeleteKey("Files", "Folder");
}

TEST(AppFolders, AFailureCarriesTheSetAppFoldersPrefix)
{
    Sandbox box;
    FoldersReleased release;
    writeFile(box.dir.file("plain"), "x");
    box.sources.CommonAppDataRoot = box.dir.file("plain/common");
    // With the local root below the plain file too, the fallback of the earlier test is closed and
    // SetAppFolders has to throw.
    box.sources.LocalAppDataRoot = box.dir.file("plain/local");
    try {
        qaf::SetAppFolders(box.sources);
        FAIL() << "no error";
    } catch (const EQuorBase &e) {
        EXPECT_TRUE(e.message().startsWith("Error occured in SetAppFolders: Cannot create the folder"))
            << e.message().toStdString();
    }

    // SetAppFolders is called again without FreeAppFolders in between, so a failed call must not
    // block the next one.
    Sandbox unreadable;
    QDir().mkpath(unreadable.exe("QuorViewer.ini")); // a folder where the branding file should be
    try {
        qaf::SetAppFolders(unreadable.sources);
        // A folder is not a branding file: the defaults apply.
        EXPECT_EQ(qaf::CompanyFolder, "VireoLoggers");
    } catch (const EQuorBase &e) {
        FAIL() << e.message().toStdString();
    }
}

TEST(OsHelpers, FilesBesideTheProgramAndLanguageModules)
{
    quortest::ScratchDir dir;
    const QString exe = dir.file("bin");
    QDir().mkpath(exe);
    // The order is the search priority: the program folder comes first, then the shared one. The
    // checks below walk through it with the file in neither place, in the shared folder only, and
    // in both, where the program folder wins.
    EXPECT_EQ(besideExeFolders(exe), (QStringList{exe + "/", dir.file("share/quorviewer/")}));
    EXPECT_EQ(locateBesideExe("cil.cnf", exe), exe + "/cil.cnf"); // none: the program folder
    writeFile(dir.file("share/quorviewer/cil.cnf"), "");
    EXPECT_EQ(locateBesideExe("cil.cnf", exe), dir.file("share/quorviewer/cil.cnf"));
    writeFile(exe + "/cil.cnf", "");
    EXPECT_EQ(locateBesideExe("cil.cnf", exe), exe + "/cil.cnf");

    // Accepted are two or three letters, optionally with a region as in pt_BR. Dots and slashes
    // are refused because the code becomes part of a file name.
    for (const char *ok : {"cs", "de", "pt_BR", "fil"})
        EXPECT_TRUE(isValidLanguageCode(ok)) << ok;
    for (const char *bad : {"", "c", "../../etc/x", "cs.qm", "cs/../de", "toolong", "cs_"})
        EXPECT_FALSE(isValidLanguageCode(bad)) << bad;

    const QString name = languageModuleFileName("cs");
    EXPECT_TRUE(name.endsWith("_cs.qm"));
    writeFile(dir.file("share/" + name), "");
    // The folder list is searched in order; bin holds no module, so the hit comes from the second
    // entry.
    EXPECT_EQ(findLanguageModule("cs", {exe, dir.file("share")}), dir.file("share/" + name));
    EXPECT_EQ(findLanguageModule("de", {exe, dir.file("share")}), "");
    EXPECT_EQ(findLanguageModule("../share/cs", {exe}), "");

    // This store is given its own file in the scratch folder, so the override tests leave the
    // normal settings alone.
    AppRegIni store(dir.file("reg.ini"));
    EXPECT_EQ(readLanguageOverride(store), "");
    writeLanguageOverride(store, "cs");
    EXPECT_EQ(readLanguageOverride(store), "cs");
    writeLanguageOverride(store, "../x"); // refused: the choice stays
    EXPECT_EQ(readLanguageOverride(store), "cs");
    writeLanguageOverride(store, "");
    EXPECT_EQ(readLanguageOverride(store), "");
}
