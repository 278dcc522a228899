// Runs the built program as a user would start it, offscreen, each run with its own home,
// settings and data folders.
#include "platform/AppRegIni.h"
#include "platform/OsHelpers.h"
#include "platform/ResourceStrings.h"
#include "TestEnv.h"
#include "ui/QuorGuiUtils.h"
#include "ui/shell/TfNwMainForm.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kProgram = QStringLiteral(QUOR_BINARY_DIR "/src/app/quorviewer");

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QString err;
};

// One user's environment inside a scratch folder.
class UserEnv {
public:
    UserEnv()
    {
        for (const char *d : {"home", "config", "data", "cache", "common", "bin"})
            QDir(m_dir.path()).mkpath(d);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", m_dir.file("home"));
        m_env.insert("XDG_CONFIG_HOME", m_dir.file("config"));
        m_env.insert("XDG_DATA_HOME", m_dir.file("data"));
        m_env.insert("XDG_CACHE_HOME", m_dir.file("cache"));
        m_env.insert("QUOR_COMMON_DATA_DIR", m_dir.file("common"));
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        m_env.insert("QUOR_EXIT_AFTER_START", "1"); // the main window closes once started
    }
    QString file(const QString &name) const { return m_dir.file(name); }
    QProcessEnvironment &env() { return m_env; }
    // The settings store the program reads for this user.
    QString settingsFile() const { return m_dir.file("config/VireoLoggers/Quorscope.conf"); }

    ProgramRun run(const QString &program, const QStringList &args = {}) const
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.setWorkingDirectory(m_dir.path());
        p.start(program, args);
        ProgramRun r;
        // A hang guard only: a modal box nobody can answer would block for ever.
        r.finished = p.waitForFinished(120000);
        if (!r.finished)
            p.kill();
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // A copy of the program in its own folder, so that language modules can lie beside it.
    QString copyOfProgram() const
    {
        const QString copy = m_dir.file("bin/quorviewer");
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(kProgram, copy));
        QFile::setPermissions(copy, QFile::permissions(kProgram));
        return QFileInfo(copy).canonicalFilePath();
    }

    bool dataFoldersExist() const
    {
        return QFileInfo(m_dir.file("data/VireoLoggers/Quorscope")).isDir() ||
               QFileInfo(m_dir.file("common/VireoLoggers/Quorscope")).isDir();
    }

private:
    quortest::ScratchDir m_dir;
    QProcessEnvironment m_env;
};

QString lrelease()
{
    for (const char *name : {"lrelease", "lrelease6", "lrelease-qt6"}) {
        QString p = QStandardPaths::findExecutable(name, {"/usr/lib/qt6/bin"});
        if (p.isEmpty())
            p = QStandardPaths::findExecutable(name);
        if (!p.isEmpty())
            return p;
    }
    return {};
}

QString xmlEscaped(const QString &s)
{
    return s.toHtmlEscaped();
}

// A language module "<program>_<code>.qm" beside the program whose API marker is the given text
// (no marker at all for a null text; the module then carries only its language code).
void makeLanguageModule(const QString &programCopy, const QString &code, const QString &marker)
{
    const QString folder = QFileInfo(programCopy).path();
    const QString ts = folder + "/module_" + code + ".ts";
    const QString english = rs(rsid::ApiMarker);
    ASSERT_FALSE(english.isEmpty());
    const QString markerMessage =
        marker.isNull() ? QString()
                        : "<message><source>" + xmlEscaped(english) + "</source><comment>65237</comment>"
                          "<translation>" + xmlEscaped(marker) + "</translation></message>\n";
    writeFile(ts, ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                   "<TS version=\"2.1\" language=\"" + code + "\">\n<context>\n<name>Quor</name>\n" +
                   markerMessage +
                   "<message><source>EN</source><comment>64683</comment>"
                   "<translation>" + code.toUpper() + "</translation></message>\n"
                   "</context>\n</TS>\n").toUtf8());
    const QString tool = lrelease();
    ASSERT_FALSE(tool.isEmpty()) << "lrelease not found";
    const QString qm = folder + "/quorviewer_" + code + ".qm";
    QProcess p;
    p.start(tool, {ts, "-qm", qm});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    ASSERT_TRUE(QFileInfo(qm).isFile());
}

void chooseLanguage(const UserEnv &user, const QString &programCopy, const QString &code)
{
    AppRegIni store(user.settingsFile());
    writeLanguageOverride(store, code, programCopy);
}

} // namespace

TEST(Startup, WithTheBuiltInMessageTableTheFoldersAreSetUp)
{
    UserEnv user;
    const ProgramRun r = user.run(kProgram);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("DBAPI"));
    EXPECT_TRUE(QFileInfo(user.file("common/VireoLoggers/Quorscope")).isDir());
    EXPECT_TRUE(QFileInfo(user.file("data/VireoLoggers/Quorscope")).isDir());
}

TEST(Startup, AFreshInstallWritesTheStartIntoTheDefaultAlertLog)
{
    // Nothing made beforehand: the program makes the alert log's folder with its data folders.
    UserEnv user;
    const QString logs = user.file("common/VireoLoggers/Quorscope/AccousticAlertingLogs");
    ASSERT_FALSE(QFileInfo::exists(logs));
    const ProgramRun r = user.run(kProgram);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_TRUE(QFileInfo(logs).isDir());
    QByteArray all;
    for (const QFileInfo &fi : QDir(logs).entryInfoList(QDir::Files)) {
        QFile f(fi.filePath());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    EXPECT_TRUE(all.contains("Quorscope started...")) << all.toStdString();
}

TEST(Startup, AnUnusableLanguageChoiceFallsBackToTheBuiltInLanguageAndIsCleared)
{
    const QString english = rs(rsid::ApiMarker);
    ASSERT_TRUE(english.endsWith("DBAPI=20.2"));
    // Table: the module's marker (null: no module file at all; empty marker: none in it).
    const struct {
        const char *what;
        bool module;
        QString marker;
        const char *reason;
    } cases[] = {
        {"another API version", true, english.left(english.size() - 4) + "20.3",
         "DBAPI verification failed: DBAPI not synchronized."},
        {"no marker", true, QString(), "DBAPI verification failed: DBAPI not synchronized."},
        {"no module", false, QString(), "The language module is missing."},
    };
    for (const auto &c : cases) {
        UserEnv user;
        const QString program = user.copyOfProgram();
        if (c.module)
            makeLanguageModule(program, "xx", c.marker);
        chooseLanguage(user, program, "xx");

        // The failure persists from start to start unless the choice goes: two starts.
        for (int start = 0; start < 2; ++start) {
            const ProgramRun r = user.run(program);
            ASSERT_TRUE(r.finished) << c.what;
            EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err.toStdString();
            EXPECT_TRUE(user.dataFoldersExist()) << c.what;
            // Said once, on the first start, in the window's words and with the reason.
            EXPECT_EQ(r.err.contains("The chosen language (xx) cannot be used: " + QString(c.reason)), start == 0)
                << c.what << ": " << r.err.toStdString();
            EXPECT_EQ(readLanguageOverride(AppRegIni(user.settingsFile()), program), "") << c.what;
        }
    }
}

TEST(Startup, ALanguageModuleOfThisApiVersionIsAccepted)
{
    UserEnv user;
    const QString program = user.copyOfProgram();
    makeLanguageModule(program, "xx", rs(rsid::ApiMarker));
    chooseLanguage(user, program, "xx");
    const ProgramRun r = user.run(program);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(user.dataFoldersExist());
}

TEST(Startup, AFolderFailureEndsTheStartWithItsCause)
{
    UserEnv user;
    writeFile(user.file("plain"), "x");
    // Neither the common nor the user's data folder can be created (below a regular file).
    user.env().insert("QUOR_COMMON_DATA_DIR", user.file("plain/common"));
    user.env().insert("XDG_DATA_HOME", user.file("plain/data"));
    const ProgramRun r = user.run(kProgram);
    ASSERT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("Error: Error occured in SetAppFolders: Cannot create the folder"))
        << r.err.toStdString();
}

TEST(Startup, TheFirstStartOpensTheMainWindowAtASizeThatFitsContentAndScreen)
{
    // The content's own size, as this build lays it out (fonts and style as in the program).
    const QSize content = [] {
        TfNwMainForm form(nullptr);
        return form.sizeHint();
    }();
    // Table: the screen the program starts on.
    for (const QSize screen : {QSize(1280, 1024), QSize(1024, 700)}) {
        UserEnv user;
        const QString config = user.file("screen.json");
        writeFile(config, QStringLiteral("{\"screens\": [{\"name\": \"main\", \"x\": 0, \"y\": 0, \"width\": %1, "
                                         "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                              .arg(screen.width())
                              .arg(screen.height())
                              .toUtf8());
        user.env().insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
        const ProgramRun r = user.run(kProgram);
        ASSERT_TRUE(r.finished);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const AppRegIni store(user.settingsFile());
        const QRect placed(store.ReadInteger("MainForm", "Left"), store.ReadInteger("MainForm", "Top"),
                           store.ReadInteger("MainForm", "Width"), store.ReadInteger("MainForm", "Height"));
        EXPECT_EQ(placed.size(), MainWindowFirstPlacement(QSize(800, 600), content, QRect(QPoint(0, 0), screen)).size())
            << screen.width() << "x" << screen.height() << ": " << placed.width() << "x" << placed.height();
        EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(placed)) << placed.x() << "," << placed.y();
    }
}

// The database check's own error box is the program's, not only a test's: a database whose
// check fails on the way shows it, ownerless and captioned "Error", before the main window.
TEST(Startup, AFailingDatabaseCheckShowsItsErrorBox)
{
    UserEnv user;
    const QString db = user.file("broken.db");
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "broken");
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        // A version table without its order column, and nothing else: the check fails on the way.
        QSqlQuery(c).exec("CREATE TABLE keyVersion (major int, minor int)");
        c.close();
    }
    QSqlDatabase::removeDatabase("broken");
    writeFile(user.file("conn.ini"), ("[quor]\ndriverid=SQLite\nDatabase=" + db + "\nPassword=\n").toUtf8());
    const ProgramRun r = user.run(kProgram, {"read_db_conn_pars_from_file", user.file("conn.ini")});
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.err.contains("Error: Error occured when verifying if it is possible to use the database"))
        << r.err.toStdString();
}

namespace {

QByteArray alertLogOf(const UserEnv &AUser)
{
    QFile f(AUser.file("common/VireoLoggers/Quorscope/AccousticAlertingLogs/alert_confirm_log_current.csv"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A shutdown asks the program to end with SIGTERM: it ends as the menu's Exit does, so the alert
// log gets the end of monitoring and the quit record, and the program exits normally.
TEST(Startup, ASigtermEndsTheRunAsExitDoesWithTheStopAndQuitRecords)
{
    UserEnv user;
    user.env().remove("QUOR_EXIT_AFTER_START");
    const QString demo = user.file("demo");
    QProcess make;
    make.start(QStringLiteral(QUOR_BINARY_DIR "/tools/quor-demo/quor-demo"), {"--out", demo, "--days", "1"});
    ASSERT_TRUE(make.waitForFinished(120000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

    QProcess p;
    p.setProcessEnvironment(user.env());
    p.setWorkingDirectory(user.file("home"));
    p.start(kProgram, {"read_db_conn_pars_from_file", demo + "/quor-demo.ini"});
    ASSERT_TRUE(p.waitForStarted());
    // Viewing has started once monitoring is in the log.
    QDeadlineTimer deadline(120000);
    while (!alertLogOf(user).contains("Online monitoring started.") && !deadline.hasExpired())
        if (p.waitForFinished(50))
            break;
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    ASSERT_TRUE(alertLogOf(user).contains("Online monitoring started.")) << alertLogOf(user).toStdString();

    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray log = alertLogOf(user);
    const qsizetype stopped = log.lastIndexOf("Online monitoring stopped.");
    const qsizetype quit = log.lastIndexOf("Quorscope quit...");
    EXPECT_GE(stopped, 0) << log.toStdString();
    EXPECT_GT(quit, stopped) << log.toStdString();
}
