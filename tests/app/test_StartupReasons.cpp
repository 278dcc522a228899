// A start that cannot use its database: the main window opens on the not-in-service panel,
// and the panel says why under its advice. Over the wire: the SQL Server module, unixODBC and
// FreeTDS against the TDS test server on 127.0.0.1; and a connection file that is none.
#include "DemoViewerFixture.h"
#include "TdsServer.h"
#include "TestEnv.h"

#include "db/uQuorDBKernel.h"
#include "model/QuorAppFolders.h"
#include "platform/AppRegIni.h"
#include "platform/ResourceStrings.h"
#include "ui/shell/TfNwMainForm.h"
#include "ui/viewer/TfrQuorViewer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace quortest;

namespace {

// A picture of the window kept with the test pictures in build/artifacts/.
void savePicture(QWidget &AWidget, const QString &AName)
{
    const QString folder = QStringLiteral(QUOR_BINARY_DIR "/artifacts");
    QDir().mkpath(folder);
    // EXPECT rather than ASSERT, so a picture that cannot be saved marks the test failed but lets
    // its remaining checks run.
    EXPECT_TRUE(AWidget.grab().save(folder + u'/' + AName + QStringLiteral(".png")));
}

// The panel's text has to begin with this sentence; the reason for the refusal is looked for in
// the same text.
const QString kAdvice = QStringLiteral("Adjust connection settings for connecting viewer to some existing database");

// Each test gets its own scratch folder with a freshly generated one-day demo database, which an
// in-process TDS server offers under the name QuorTest. The tests write connection files against
// that server and hand them to startWith, which returns what the panel says.
class StartupReasons : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkpath("bin");
        QDir(dir.path()).mkpath("common");
        QuorAppFolders::TAppFolderSources sources;
        sources.ExeFolder = dir.file("bin");
        sources.CommonAppDataRoot = dir.file("common");
        QuorAppFolders::SetAppFolders(sources);
        QProcess make;
        make.start(demoExe(), {"--out", dir.file("demo"), "--days", "1"});
        // A fatal failure here makes the test framework skip the test body, but TearDown still
        // runs; server is then null and resetting it does nothing.
        ASSERT_TRUE(make.waitForFinished(DemoWait) && make.exitCode() == 0) << make.readAllStandardError().toStdString();
        const QString db = dir.file("demo/quor-demo.db");
        tds::ServerOptions o;
        o.mssqlScript = QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_mssql_script.sql");
        o.sqliteScript = QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_sqlite_script.sql");
        o.dataDir = dir.file("server-data");
        server = std::make_unique<tds::TdsServer>(o);
        server->addDatabase(QStringLiteral("QuorTest"), db);
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
    }
    void TearDown() override
    {
        // The server goes first, while the scratch folder holding its database and data folder
        // still exists.
        server.reset();
        QuorAppFolders::FreeAppFolders();
    }
    // Returns the full path, so a call can stand directly where a connection file is expected.
    QString writeFile(const QString &AName, const QByteArray &AData)
    {
        const QString f = dir.file(AName);
        QFile out(f);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(AData);
        out.close();
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return f;
    }
    QString mssqlFile(const QString &AName, const QString &APassword, const QString &ADatabase, quint16 APort)
    {
        return writeFile(AName, QStringLiteral("[Quor]\nDriverID=MSSQL\nServer=127.0.0.1,%1\nOSAuthent=No\n"
                                                     "User_Name=quor\nPassword=%2\nDatabase=%3\n")
                                          .arg(APort)
                                          .arg(APassword, ADatabase)
                                          .toUtf8());
    }
    // The start as the program makes it: the kernel reads the named file and connects, then
    // the main window opens and attaches it. The panel's text.
    QString startWith(const QString &AConnFile, const char *APicture = nullptr)
    {
        // Declared before the form, so the kernel outlives the window that holds a pointer to it.
        // The first list entry below stands where the program name does on a command line.
        TQuorDBKernel kernel(true, true);
        kernel.ReadDbConnPars({"quorviewer", "read_db_conn_pars_from_file", AConnFile}, nullptr);
        EXPECT_FALSE(kernel.Connected);
        AppRegIni ini(dir.file("placement.ini"));
        TfNwMainForm form(&ini);
        bool attached = false;
        form.OnAttach = [&] {
            form.frQuorViewer->AttachDBKernel(&kernel);
            attached = true;
        };
        form.OnDetach = [&] { form.frQuorViewer->AttachDBKernel(nullptr); };
        form.resize(900, 560);
        form.show();
        // The window starts viewing once it is on screen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return attached; }, 60000));
        TfrQuorViewer &v = *form.frQuorViewer;
        EXPECT_FALSE(v.IsInService());
        // Visibility depends on the window being shown too, so this check, like the picture, must
        // come before close().
        EXPECT_TRUE(v.pNotInService->isVisible());
        const QString text = v.lNotInService->text();
        if (APicture)
            savePicture(form, QString::fromLatin1(APicture));
        form.close();
        return text;
    }

    ScratchDir dir;
    ScriptedUiSeam seam;
    std::unique_ptr<tds::TdsServer> server;
};

} // namespace

TEST_F(StartupReasons, ThePanelSaysWhyTheDatabaseIsNotUsed)
{
    // Starts from the current behaviour, so everything but the login and password stays as it was.
    tds::Behaviour b = server->behaviour();
    b.login = QStringLiteral("quor");
    b.password = QStringLiteral("right");
    server->setBehaviour(b);
    // Kept in a variable because the last case still needs the number after the server has
    // stopped.
    const quint16 port = server->port();
    struct Case {
        const char *what;
        QString connFile;
        QString says;
        // Null when no picture is wanted.
        const char *picture;
    };
    const std::vector<Case> cases = {
        {"a wrong password", mssqlFile("password.ini", "wrong", "QuorTest", port), rs(rsid::DbMssqlLoginFailed), "startup_refused_login"},
        {"a wrong database", mssqlFile("database.ini", "right", "Elsewhere", port), rs(rsid::DbNoAccess), nullptr},
        {"a garbage connection file", writeFile("garbage.ini", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0binary", 20)),
         "has no section [Quor].", "startup_refused_conn_file"},
    };
    for (const Case &c : cases) {
        const QString text = startWith(c.connFile, c.picture);
        EXPECT_TRUE(text.startsWith(kAdvice)) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << c.what << ": " << text.toStdString();
    }
    // A server that is gone: a closed port on this machine.
    server->stop();
    const QString text = startWith(mssqlFile("stopped.ini", "right", "QuorTest", port), "startup_refused_unreachable");
    EXPECT_TRUE(text.contains(rs(rsid::DbServerUnreachable))) << text.toStdString();
    // The panel must also name the server that was tried, written with a comma before the port as
    // in the connection file.
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1,%1").arg(port))) << text.toStdString();
}
