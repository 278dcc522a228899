// The connection settings dialog: the tests of each mode against a scripted data module, the
// parameter frames offscreen, the stored connection (never with the password in the settings
// file), and a new embedded database made from the dialog and connected to.
#include "ui/settings/uQuorUiSettings.h"
#include "ui/settings/uQuorUiSettingsMSSQL.h"
#include "ui/settings/uQuorUiSettingsSQLite.h"

#include "TestEnv.h"
#include "db/uQuorDBKernel.h"
#include "db/sqlite/uQuorDMSQLite.h"
#include "model/QuorExceptions.h"
#include "model/QuorVersioning.h"
#include "platform/AppRegIni.h"
#include "platform/PasswordStore.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QSemaphore>
#include <QProgressBar>
#include <atomic>
#include "UiPictures.h"
#include <gtest/gtest.h>

namespace {

// A data module that answers from fixed codes and records the operations asked.
class FakeDM : public TQuorDMBase {
public:
    FakeDM() : TQuorDMBase(true, 0) {}
    // The codes the module answers with. The defaults lead to success: 4 for the access lets a
    // test go on to the objects, and 0 for the others is the good answer.
    int server = 0, access = 4, verify = 0, rights = 0, exists = 0;
    // Asked for when VerifyAllObjects answered 4, which alone doesn't tell an empty database from
    // one of another project, and again after CreateDb.
    bool empty = true;
    // What CreateDbObjects returns: true stands for a creation the user interrupted.
    bool createObjectsCancelled = false;
    QString dbList;
    // Names of the operations in the order they were asked. It has no lock, so a test reads it
    // only after the click that fills it has returned.
    QStringList calls;

    QString GetDriverID() const override { return QStringLiteral("MSSQL"); }
    quint8 TestServer(const TConnParams &) override { return note("TestServer", server); }
    quint8 TestDbAccess(const TConnParams &) override { return note("TestDbAccess", access); }
    quint8 VerifyAllObjects(const TConnParams &) override { return note("VerifyAllObjects", verify); }
    quint8 HasCreateDbRights(const TConnParams &) override { return note("HasCreateDbRights", rights); }
    quint8 DbExists(const TConnParams &) override { return note("DbExists", exists); }
    bool IsDbEmpty(const TConnParams &) override { return note("IsDbEmpty", empty); }
    // The names come back as one comma separated text, which the frame has to split into list
    // entries.
    void GetDatabaseList(const TConnParams &, QString &AText) override
    {
        calls << "GetDatabaseList";
        AText = dbList;
    }
    // Only records the call. The answer of DbExists stays as scripted, so a case with code 2 still
    // says "doesn't exist" afterwards.
    void CreateDb(const TConnParams &) override { calls << "CreateDb"; }
    bool CreateDbObjects(const TConnParams &, const TProgressFunc &, void *) override
    {
        calls << "CreateDbObjects";
        return createObjectsCancelled;
    }

private:
    // Records the name before answering, so a call counts even when its code makes the frame
    // throw. The int narrows to quint8 or turns into bool in the callers; the codes used here, 0
    // to 9, fit both.
    int note(const char *AName, int ACode)
    {
        calls << QString::fromLatin1(AName);
        return ACode;
    }
};

// The answers for one case, filled by position: {0, 4, 3} sets server, access and verify and
// leaves the rest at their defaults. Moving a member would change the meaning of every case below
// without a compile error.
struct Codes {
    int server = 0, access = 4, verify = 0, rights = 0, exists = 0;
    bool empty = true;
};

struct ChainCase {
    TConnSettingsMode mode;
    Codes codes;
    QString message;
};

// The expected text takes the version from the same function as the program, so a new API version
// needs no change in the cases.
QString older()
{
    return rs(rsid::DbOlderVersion).replace("%s", TQuorVersioning::GetApiVersionStr());
}

} // namespace

// Runs the test button once for each case. A mode asks its questions one after the other and the
// first bad answer decides the message. For example csmCreator with {0, 4, 4, 0, 0, true} passes
// server, rights and existence, gets 4 from the object check and then needs the empty flag to say
// that the database can be created.
TEST(ConnSettingsChains, EachModeShowsTheFirstFailureOrItsSuccess)
{
    // The same code can end differently by mode: access 3 is a success for csmView but viewing
    // only for csmInsert. In csmCreator a rights code of 2 ends the chain, while 1 lets it go on
    // to the existence check.
    const std::vector<ChainCase> cases = {
        {csmView, {}, "Database can be used for viewing."},
        {csmView, {1}, "Older MSSQL Server versions then Microsoft SQL Server 2008 (10.0) are not supported."},
        {csmView, {2}, "Unable to login with entered credentials."},
        {csmView, {3}, "Server is unreachable."},
        {csmView, {0, 0}, "Database doesn't exists or user has insufficient rights."},
        {csmView, {0, 1}, "Database exists but system database choosed."},
        {csmView, {0, 2}, "Database is accesible but user has insufficient rights."},
        {csmView, {0, 3}, "Database can be used for viewing."},
        {csmView, {0, 4, 1}, older()},
        {csmView, {0, 4, 2}, "The database is of an newer version then the program. Use newer version of program."},
        {csmView, {0, 4, 3}, "Database is corrupted."},
        {csmView, {0, 4, 4}, "Entered database is of some different project."},
        {csmInsert, {}, "OK. Database can be used for viewing and inserting."},
        {csmInsert, {0, 3}, "Database is accesible but user's rights allows viewing only."},
        {csmInsert, {0, 4, 3}, "Database is corrupted."},
        {csmCreator, {3}, "Server is unreachable."},
        {csmCreator, {0, 4, 0, 2}, rs(rsid::DbNoCreateRights)},
        {csmCreator, {0, 4, 0, 1, 1}, "Entered database is system database."},
        {csmCreator, {0, 4, 0, 0, 2}, "Database doesn't exists. Can be created"},
        {csmCreator, {0, 4, 0, 0, 0}, "Entered database already exists and it is possible to use it."},
        {csmCreator, {0, 4, 1, 0, 0}, older()},
        {csmCreator, {0, 4, 3, 0, 0}, "Database is corrupted."},
        {csmCreator, {0, 4, 4, 0, 0, true}, "Database is empty. Can be created"},
        {csmCreator, {0, 4, 4, 0, 0, false}, "Entered database is of some different project."},
    };
    // Each case gets its own module and frame, so no recorded call, code or text carries over. The
    // module is declared first because the frame works with its address and has to be destroyed
    // before it.
    for (const ChainCase &c : cases) {
        FakeDM dm;
        dm.server = c.codes.server;
        dm.access = c.codes.access;
        dm.verify = c.codes.verify;
        dm.rights = c.codes.rights;
        dm.exists = c.codes.exists;
        dm.empty = c.codes.empty;
        TfrQuorSettingsMSSQL frame(&dm);
        frame.SetSettingsMode(c.mode);
        frame.cbDatabase->setEditText("quor");
        // Has to exist before the click: it collects the message boxes that would otherwise wait
        // for a user.
        ScriptedUiSeam seam;
        frame.bTestClick();
        // An assertion that ends the test, because the checks below index the first box.
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].text, c.message) << "mode " << int(c.mode) << " " << dm.calls.join(",").toStdString();
        // Failures and successes are shown alike, as an information box; only the text differs.
        EXPECT_EQ(seam.boxes[0].caption, "Information");
        EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Information);
        EXPECT_FALSE(frame.ProgressPanel);
    }
}

// Calls the tests directly, without the button. Missing input is an ordinary result, false with a
// message, but a code outside the known set is an exception, so it can't pass for a success.
TEST(ConnSettingsChains, MissingTypeOrNameAndUnknownCodes)
{
    // A frame without a data module is how a server type not yet chosen looks to the test.
    TfrQuorSettingsMSSQL none(nullptr);
    QString msg;
    EXPECT_FALSE(none.ViewerTest(msg));
    EXPECT_EQ(msg, "Server type is not selected.");

    FakeDM dm;
    TfrQuorSettingsMSSQL frame(&dm);
    EXPECT_FALSE(frame.ViewerTest(msg));
    EXPECT_EQ(msg, "Database name is not entered.");
    frame.cbDatabase->setEditText("quor");
    // One code at a time is set to 9 and then put back. Without the restore, the bad server code
    // would throw in every round and the access and verify checks would not be reached.
    for (int *code : {&dm.server, &dm.access, &dm.verify}) {
        const int keep = *code;
        *code = 9;
        EXPECT_THROW(frame.ViewerTest(msg), EQuorApp);
        *code = keep;
    }
    // Unexpected codes of the creator's test name what was unexpected.
    const auto creatorFault = [&] {
        // An empty result means that nothing was thrown, which then fails the comparison with the
        // expected message.
        try {
            frame.CreatorTest(msg);
        } catch (const EQuorApp &e) {
            return e.message();
        }
        return QString();
    };
    dm.exists = 7;
    EXPECT_EQ(creatorFault(), "[Quor][Application][Internal] TfrQuorSettingsMySQL.CreatorTest - unknown DBExistsResult");
    // Existence is good again, so the chain gets past it to the object check, where the 9 is met.
    dm.exists = 0;
    dm.verify = 9;
    EXPECT_EQ(creatorFault(), "[Quor][Application][Internal] TfrQuorSettingsMySQL.CreatorTest - unknown VerifyDbIsQuorResult");
}

// A name is checked before anything is asked of the server. The names fail for a leading digit, a
// length of 65, a semicolon, a space and being empty; the empty call list proves that no such text
// gets as far as a database command.
TEST(ConnSettingsCreate, RefusedNamesReachNoDataModule)
{
    for (const QString &name : {QString("1quor"), QString(65, 'a'), QString("quor;drop"), QString("a b"), QString()}) {
        FakeDM dm;
        TfrQuorSettingsMSSQL frame(&dm);
        frame.SetSettingsMode(csmCreator);
        frame.cbDatabase->setEditText(name);
        ScriptedUiSeam seam;
        frame.bCreateDBClick();
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].text, rs(rsid::DbBadName)) << name.toStdString();
        EXPECT_TRUE(dm.calls.isEmpty()) << dm.calls.join(",").toStdString();
    }
}

// Checks the exact sequence of operations behind the create button, since a wrong order could
// write tables into a database that is already in use.
TEST(ConnSettingsCreate, CreationOrderAndResults)
{
    // The call list is compared whole, so an extra or repeated operation fails a case as much as a
    // missing one.
    struct Case {
        Codes codes;
        bool cancelled;
        QStringList calls;
        QString message;
    };
    const QStringList head = {"TestServer", "HasCreateDbRights", "DbExists"};
    // Existence 2 creates the database, then asks whether it is empty before making the objects.
    // Existence 0 creates nothing and verifies what is there: verify 0 means usable, verify 4 asks
    // IsDbEmpty, and a false there stops before CreateDbObjects. Existence 1 stops at once.
    const std::vector<Case> cases = {
        {{0, 4, 0, 0, 2}, false, head + QStringList{"CreateDb", "IsDbEmpty", "CreateDbObjects"}, "Database was succesfully created."},
        {{0, 4, 0, 0, 2}, true, head + QStringList{"CreateDb", "IsDbEmpty", "CreateDbObjects"}, "Interrupted by user"},
        {{0, 4, 0, 0, 1}, false, head, "Entered database is system database."},
        {{0, 4, 0, 0, 0}, false, head + QStringList{"VerifyAllObjects"}, "Entered database already exists and it is possible to use it."},
        {{0, 4, 4, 0, 0, false}, false, head + QStringList{"VerifyAllObjects", "IsDbEmpty"}, "Database isn't empty"},
        {{0, 4, 0, 2}, false, {"TestServer", "HasCreateDbRights"}, rs(rsid::DbNoCreateRights)},
    };
    for (const Case &c : cases) {
        FakeDM dm;
        // The access code isn't copied, because no expected sequence contains TestDbAccess.
        dm.server = c.codes.server;
        dm.verify = c.codes.verify;
        dm.rights = c.codes.rights;
        dm.exists = c.codes.exists;
        dm.empty = c.codes.empty;
        dm.createObjectsCancelled = c.cancelled;
        TfrQuorSettingsMSSQL frame(&dm);
        frame.SetSettingsMode(csmCreator);
        frame.cbDatabase->setEditText("quor_1");
        ScriptedUiSeam seam;
        frame.bCreateDBClick(); // the real progress dialog and worker thread
        EXPECT_EQ(dm.calls, c.calls);
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].text, c.message);
    }
}

// Takes one frame through the authentication choice, the server list and the database list. The
// steps share the frame, so their order matters.
TEST(ConnSettingsFrames, AuthenticationServersAndDatabases)
{
    FakeDM dm;
    TfrQuorSettingsMSSQL frame(&dm);
    frame.show();
    frame.eUser->setText("sa");
    frame.ePassword->setText("secret");
    EXPECT_EQ(frame.ePassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(frame.eUser->maxLength(), 77);
    EXPECT_EQ(frame.ePassword->maxLength(), 41);
    // Setting the index in code isn't a user's choice for a QComboBox, which sends no activated
    // signal then, so the handler is called by hand.
    frame.cbAuthType->setCurrentIndex(1);
    frame.cbAuthTypeSelect();
    // Choosing Windows authentication empties both fields as well as disabling them, so no typed
    // password is left behind in a field the user can't edit.
    EXPECT_EQ(frame.eUser->text(), "");
    EXPECT_EQ(frame.ePassword->text(), "");
    EXPECT_FALSE(frame.eUser->isEnabled());
    EXPECT_FALSE(frame.ePassword->isEnabled());
    TConnParams p;
    frame.GetConnParams(p);
    EXPECT_EQ(p.OSAuthent, "Yes");

    // Only the exact "Yes" means Windows authentication; a stored user stays visible there.
    TConnParams in;
    // Lower case on purpose: it must select index 0, the server's own login.
    in.OSAuthent = "yes";
    in.User_Name = "reader";
    frame.SetConnParams(in);
    EXPECT_EQ(frame.cbAuthType->currentIndex(), 0);
    in.OSAuthent = "Yes";
    frame.SetConnParams(in);
    EXPECT_EQ(frame.cbAuthType->currentIndex(), 1);
    EXPECT_EQ(frame.eUser->text(), "reader");
    EXPECT_FALSE(frame.eUser->isEnabled());

    // Instance names keep their "," and ";".
    frame.EnumSqlServers = [] { return QStringList{"host\\a,b", "host2\\c;d", "127.0.0.1,1433"}; };
    // The search goes on after this call returns, so the list is read only once the search reports
    // its end, with 20 seconds as the limit.
    frame.cbServerDropDown();
    ASSERT_TRUE(QTest::qWaitFor([&frame] { return !frame.ServerSearchRunning(); }, 20000));
    // Three names must give three rows. Splitting a joined text at the commas would give five,
    // because the first and the last name each contain one.
    ASSERT_EQ(frame.cbServer->count(), 3);
    EXPECT_EQ(frame.cbServer->itemText(0), "host\\a,b");
    EXPECT_EQ(frame.cbServer->itemText(1), "host2\\c;d");

    dm.dbList = "quor,archive";
    ScriptedUiSeam seam;
    frame.cbDatabaseDropDown();
    EXPECT_EQ(frame.cbDatabase->count(), 2);
    // With the server gone the old names must go too, instead of offering databases that can't be
    // reached. The single box also shows that the first, successful drop down reported nothing.
    dm.server = 3;
    frame.cbDatabaseDropDown();
    EXPECT_EQ(frame.cbDatabase->count(), 0);
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].text, "Server is unreachable.");
}

namespace {

// A kernel and a settings file in a scratch folder of their own. The members depend on their
// order: the folder must exist before the store takes its path, and it is destroyed last, after
// the kernel and the store.
struct SettingsEnv {
    quortest::ScratchDir dir;
    AppRegIni store{dir.file("settings.ini")};
    TQuorDBKernel kernel{true, false};
    SettingsEnv()
    {
        // Set before any password is written, so that writing and reading back go to the same
        // place.
        PasswordStore::SetFileOnly(true);
        // The embedded database is created from this script, so the path has to be known before a
        // test presses the create button.
        kernel.DMSQLite->CreateScriptFileName = quortest::sqliteScriptPath();
    }
    // The raw bytes, not the parsed settings, so a value stored under an unexpected key is found
    // too. A file that can't be opened gives an empty array.
    QByteArray settingsText()
    {
        QFile f(dir.file("settings.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST(ConnSettingsDialog, RefusesTheOwnerOnlyConstructor)
{
    // The cast selects the overload that takes only an owner.
    EXPECT_THROW(TfQuorSettings(static_cast<QWidget *>(nullptr)), EQuorApp);
}

// A connection lies in the store but the kernel isn't using one. The dialog goes by the kernel and
// shows none, and accepting that choice removes what was stored.
TEST(ConnSettingsDialog, NoConnectionShowsNoneAndOkClearsTheStoredOne)
{
    SettingsEnv env;
    TConnParams stored;
    stored.DriverID = "SQLite";
    stored.Server = env.dir.path();
    stored.Database = "old.sqlite";
    stored.Password = "pw";
    ASSERT_TRUE(TQuorDBKernel::WriteStoredConnPars(env.store, stored));

    TfQuorSettings dlg(nullptr, csmView, &env.kernel, &env.store);
    dlg.show();
    EXPECT_EQ(dlg.frQuorSettings->cbServerType->currentText(), "None - Choose database server");
    EXPECT_EQ(dlg.frQuorSettings->pEdits->currentWidget(), dlg.frQuorSettings->lChooseType);
    EXPECT_EQ(dlg.frQuorSettings->lChooseType->text(), "Choose server type first\r\nthen connection settings will be shown here.");
    dlg.bOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    TConnParams after;
    TQuorDBKernel::ReadStoredConnPars(env.store, after);
    EXPECT_EQ(after.DriverID, "");
    EXPECT_EQ(after.Database, "");
    // No value at all, not an empty one: the password entry itself has to be gone.
    EXPECT_EQ(PasswordStore::Read(QString::fromLatin1(TQuorDBKernel::PasswordKey)), std::nullopt);
    EXPECT_FALSE(env.settingsText().contains("old.sqlite"));
}

TEST(ConnSettingsDialog, TypeChangeKeepsValuesAndStoreKeepsThePasswordOutOfTheFile)
{
    SettingsEnv env;
    auto mssql = std::make_unique<FakeDM>();
    // The kernel takes over the fake before InitFrames makes the frames, so the MSSQL frame works
    // without a server.
    env.kernel.DMMSSQL = std::move(mssql);
    TfrQuorSettings fr(&env.kernel, &env.store);
    fr.InitFrames();
    fr.SetServerType(TQuorDBKernel::dmkMSSQL);
    fr.cbServerTypeSelect();
    // An unchecked cast, valid only because this kind of server has this class of frame.
    auto *ms = static_cast<TfrQuorSettingsMSSQL *>(fr.GetEditsFr(TQuorDBKernel::dmkMSSQL));
    // The text looks like an extra connection option. It must stay part of the server name, and
    // the authentication read back below must still be "No".
    ms->cbServer->setEditText("db.example;Trusted_Connection=yes");
    ms->eUser->setText("viewer");
    // Contains characters that separate or quote values in settings files and connection strings,
    // so a faulty quoting step would change it.
    ms->ePassword->setText("p;w}d=1");
    ms->cbDatabase->setEditText("quor");

    // Away to another type and back: the entered values come back.
    fr.SetServerType(TQuorDBKernel::dmkSQLite);
    fr.cbServerTypeSelect();
    fr.SetServerType(TQuorDBKernel::dmkMSSQL);
    fr.cbServerTypeSelect();
    EXPECT_EQ(ms->cbServer->currentText(), "db.example;Trusted_Connection=yes");
    EXPECT_EQ(ms->eUser->text(), "viewer");
    EXPECT_EQ(ms->ePassword->text(), "p;w}d=1");
    EXPECT_EQ(ms->cbDatabase->currentText(), "quor");
    fr.show();
    QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
    fr.grab().save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/connection_settings_mssql.png"));

    ASSERT_TRUE(fr.StoreConnParams(false));
    const QByteArray text = env.settingsText();
    // Finding the user name proves that the file was written and read, which gives the two
    // absences below their meaning.
    EXPECT_TRUE(text.contains("viewer"));
    EXPECT_FALSE(text.contains("p;w}d=1"));
    // A piece without ";" or "=" is searched as well, since a file that escaped those would no
    // longer contain the whole password as typed.
    EXPECT_FALSE(text.contains("w}d"));
    TConnParams back;
    TQuorDBKernel::ReadStoredConnPars(env.store, back);
    EXPECT_EQ(back.DriverID, "MSSQL");
    EXPECT_EQ(back.Server, "db.example;Trusted_Connection=yes");
    EXPECT_EQ(back.OSAuthent, "No");
    EXPECT_EQ(back.Password, "p;w}d=1"); // from the password store

    // The password stored by the previous call has to be removed, not just left unwritten, or the
    // read would still return it.
    ASSERT_TRUE(fr.StoreConnParams(true)); // without the password
    TQuorDBKernel::ReadStoredConnPars(env.store, back);
    EXPECT_EQ(back.Password, "");

    fr.ClearConnParams();
    TQuorDBKernel::ReadStoredConnPars(env.store, back);
    EXPECT_EQ(back.DriverID, "");
    EXPECT_EQ(back.User_Name, "");
    EXPECT_EQ(env.kernel.ActiveDM, nullptr);
    EXPECT_FALSE(env.settingsText().contains("viewer"));
}

// One run through the whole path: choose a file, find nothing, create it, test it, accept,
// connect, and open the dialog again. Each step uses what the one before left in the frame or on
// disk.
TEST(ConnSettingsDialog, CreatesAnEmbeddedDatabaseAndConnectsToIt)
{
    SettingsEnv env;
    TfQuorSettings dlg(nullptr, csmView, &env.kernel, &env.store);
    dlg.show();
    TfrQuorSettings *fr = dlg.frQuorSettings;
    fr->SetServerType(TQuorDBKernel::dmkSQLite);
    fr->cbServerTypeSelect();
    auto *sq = static_cast<TfrQuorSettingsSQLite *>(fr->GetEditsFr(TQuorDBKernel::dmkSQLite));
    EXPECT_TRUE(sq->isVisibleTo(&dlg));
    EXPECT_TRUE(sq->bCreateDB->isVisibleTo(&dlg));
    const QString folder = env.dir.file("data");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // This seam ends with the block, so its boxes don't count in the check after OK, which
        // expects none.
        ScriptedUiSeam seam;
        // Queued before the click, as the answer of the file dialog. The frame splits the path
        // into the folder and the name.
        seam.queueFileName(folder + "/plant_1.sqlite");
        sq->sbDatabaseFileClick();
        EXPECT_EQ(sq->eFolder->text(), folder);
        EXPECT_EQ(sq->cbDatabase->currentText(), "plant_1.sqlite");
        sq->bTestClick();
        EXPECT_EQ(seam.boxes.back().text, rs(rsid::DbNoAccess)); // nothing there yet
        sq->bCreateDBClick();
        EXPECT_EQ(seam.boxes.back().text, "Database was succesfully created.");
        sq->bTestClick();
        EXPECT_EQ(seam.boxes.back().text, "Database can be used for viewing.");
        // A leading digit is refused here too, and no file may be left behind by the attempt.
        sq->cbDatabase->setEditText("9plant.sqlite");
        sq->bCreateDBClick();
        EXPECT_EQ(seam.boxes.back().text, rs(rsid::DbBadName));
        EXPECT_FALSE(QFile::exists(folder + "/9plant.sqlite"));
        // The good name goes back in, because OK connects with whatever the frame holds.
        sq->cbDatabase->setEditText("plant_1.sqlite");
    }
    // Its grab is kept with the test pictures.
    QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
    dlg.grab().save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/connection_settings.png"));

    // Stays in place to the end of the test, so the one box expected later also proves that the
    // first OK showed none.
    ScriptedUiSeam seam;
    dlg.bOK->click();
    EXPECT_TRUE(seam.boxes.empty()) << (seam.boxes.empty() ? "" : seam.boxes[0].text.toStdString());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(env.kernel.Connected);
    EXPECT_EQ(env.kernel.ActiveDM, env.kernel.DMSQLite.get());
    EXPECT_FALSE(env.kernel.DbGuid.isEmpty());
    TConnParams stored;
    TQuorDBKernel::ReadStoredConnPars(env.store, stored);
    EXPECT_EQ(stored.DriverID, "SQLite");
    // Folder and name are stored separately and must join to the same path as the chosen file.
    EXPECT_EQ(TQuorDMSQLite::DatabaseFileOf(stored), QDir(folder).filePath("plant_1.sqlite"));

    // Opened again, the dialog shows the connection in use.
    TfQuorSettings again(nullptr, csmView, &env.kernel, &env.store);
    // Unlike the first opening, the kernel now has an active connection and the dialog starts from
    // it.
    EXPECT_EQ(again.frQuorSettings->GetServerType(), TQuorDBKernel::dmkSQLite);
    auto *sq2 = static_cast<TfrQuorSettingsSQLite *>(again.frQuorSettings->GetEditsFr(TQuorDBKernel::dmkSQLite));
    EXPECT_EQ(sq2->cbDatabase->currentText(), "plant_1.sqlite");

    // A connection that fails is a warning that says why; the parameters are stored anyway.
    sq2->cbDatabase->setEditText("missing.sqlite");
    again.bOK->click();
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_TRUE(seam.boxes[0].text.startsWith(rs(rsid::DbConnTestFailed) + "\n\n")) << seam.boxes[0].text.toStdString();
    EXPECT_TRUE(seam.boxes[0].text.contains("missing.sqlite\" does not exist.")) << seam.boxes[0].text.toStdString();
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Warning);
    TQuorDBKernel::ReadStoredConnPars(env.store, stored);
    EXPECT_EQ(stored.Database, "missing.sqlite");
}

// The search function runs on another thread and holds references to locals of this test, so the
// test has to see the search end before it returns.
TEST(ConnSettingsFrames, TheServerSearchRunsInTheBackgroundWithABusyRow)
{
    FakeDM dm;
    TfrQuorSettingsMSSQL frame(&dm);
    frame.show();
    frame.cbServer->setEditText("typed");
    // A search that answers only when the test lets it (or after a long wait): while it
    // waits, the window must go on working.
    QSemaphore answer;
    // Written by the search and read by the test's thread, hence atomic.
    std::atomic<int> searches{0};
    std::atomic<bool> answered{false};
    frame.EnumSqlServers = [&] {
        ++searches;
        // The limit turns a search that blocks the window into a failure: showPopup would return
        // after 15 seconds with answered already true, instead of hanging for good.
        answer.tryAcquire(1, 15000);
        answered = true;
        return QStringList{"127.0.0.1\\A", "127.0.0.1\\B"};
    };
    frame.cbServer->showPopup();
    // Back in the window before the answer: busy row shown, list not open, nothing stale.
    EXPECT_FALSE(answered.load());
    EXPECT_TRUE(frame.ServerSearchRunning());
    EXPECT_TRUE(frame.pServerSearch->isVisible());
    EXPECT_EQ(frame.pbServerSearch->maximum(), 0);  // a busy bar, not a percentage
    uipics::savePictureOf(frame, "connection_settings_server_search");
    // Asking again while it runs starts no second search.
    frame.cbServer->showPopup();
    // Lets anything the second request has queued run while the first search is still waiting, so
    // a second search would be counted.
    QCoreApplication::processEvents();
    answer.release();
    // Waits longer than the 15 seconds the search itself may take.
    ASSERT_TRUE(QTest::qWaitFor([&frame] { return !frame.ServerSearchRunning(); }, 20000));
    EXPECT_EQ(searches.load(), 1);
    EXPECT_FALSE(frame.pServerSearch->isVisible());
    ASSERT_EQ(frame.cbServer->count(), 2);
    EXPECT_EQ(frame.cbServer->itemText(1), "127.0.0.1\\B");
    // Filling the list must not replace what the user typed.
    EXPECT_EQ(frame.cbServer->currentText(), "typed");
    frame.cbServer->hidePopup();
}

TEST(ConnSettingsDialog, TheDialogShrinksBackWhenTheTypeNeedsLessRoom)
{
    SettingsEnv env;
    env.kernel.DMMSSQL = std::make_unique<FakeDM>();
    TfQuorSettings dlg(nullptr, csmView, &env.kernel, &env.store);
    dlg.show();
    TfrQuorSettings &fr = *dlg.frQuorSettings;
    // Switches the type as a user would and gives the dialog's size. The events are processed
    // first because a layout change reaches the window through the event loop.
    const auto showType = [&](int AType) {
        fr.SetServerType(AType);
        fr.cbServerTypeSelect();
        QCoreApplication::processEvents();
        return dlg.size();
    };
    const QSize sqlite = showType(TQuorDBKernel::dmkSQLite);
    uipics::savePictureOf(dlg, "connection_settings_sqlite_first");
    const QSize mssql = showType(TQuorDBKernel::dmkMSSQL);
    // Without this difference in height the last check would pass even if the dialog could not
    // shrink.
    EXPECT_GT(mssql.height(), sqlite.height());
    const QSize back = showType(TQuorDBKernel::dmkSQLite);
    uipics::savePictureOf(dlg, "connection_settings_sqlite_after_mssql");
    EXPECT_EQ(back, sqlite);
}
