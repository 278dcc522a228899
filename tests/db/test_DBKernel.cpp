// The database kernel: where the connection comes from, which module it picks, and what it
// remembers of the connection.
#include "DbFixture.h"
#include "TestEnv.h"
#include "db/uQuorDBKernel.h"
#include "platform/AppRegIni.h"
#include "platform/PasswordStore.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace quortest;

namespace {

class DBKernel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before anything is stored, because WriteStoredConnPars puts the password into
        // PasswordStore.
        PasswordStore::SetFileOnly(true);
        db = dir.file("m.db");
        createFixtureDb(db);
        store = std::make_unique<AppRegIni>(dir.file("settings.ini"));
    }
    // The file deliberately has a comment line, a lower-case section and key, blanks around one
    // equals sign and an empty password. Tests that connect through it thus also check that the
    // reader accepts these. A second call overwrites the file of the first.
    QString connFile(const QString &driver, const QString &database)
    {
        const QString f = dir.file("conn.ini");
        QFile out(f);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failure here is
        // recorded and the function goes on.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        // The stream is a temporary and flushes at the end of the statement. The file is closed
        // when the function returns, so the caller gets a complete file.
        QTextStream(&out) << "; connection of the demo\n[quor]\ndriverid=" << driver << "\nDatabase = " << database
                          << "\nPassword=\n";
        return f;
    }
    void storeConnection(const QString &driver, const QString &database)
    {
        TConnParams p = sqliteParams(database);
        // The name is stored as it is given, so a test can store a driver the kernel does not
        // know.
        p.DriverID = driver;
        TQuorDBKernel::WriteStoredConnPars(*store, p);
    }
    // Declared first and so destroyed last: the directory outlives the settings store that works
    // on a file inside it.
    ScratchDir dir;
    QString db;
    std::unique_ptr<AppRegIni> store;
};

} // namespace

TEST_F(DBKernel, ConnectionFileNamedOnTheCommandLine)
{
    // The stored driver is unusable, so a connection can only have come from the file on the
    // command line.
    storeConnection("nothing", db);
    const QString f = connFile("SQLite", db);
    // The switch is accepted bare, with a slash or with a hyphen, and in any letter case.
    for (const QString &sw : QStringList{"read_db_conn_pars_from_file", "/READ_DB_CONN_PARS_FROM_FILE",
                                         "-Read_Db_Conn_Pars_From_File"}) {
        TQuorDBKernel k(true, true);
        k.ReadDbConnPars({"quorviewer", sw, f}, store.get());
        EXPECT_EQ(k.ActiveDMKind(), TQuorDBKernel::dmkSQLite) << sw.toStdString();
        EXPECT_TRUE(k.Connected);
        EXPECT_TRUE(k.WriteAccess);
        // 38 characters is a GUID in braces: 32 digits, four hyphens and two braces.
        EXPECT_EQ(k.DbGuid.size(), 38);
        EXPECT_EQ(k.GetActiveDM(), k.DMSQLite.get());
        EXPECT_EQ(k.ConnParams.Port, "3306"); // the default of a missing port
        EXPECT_TRUE(k.ActiveDM->RestrictedWriteAvail);
    }
}

TEST_F(DBKernel, SwitchWithoutAUsableFileReadsNothing)
{
    storeConnection("SQLite", db); // a usable stored connection, which must not be consulted
    // The switch comes without a file name, with a file that does not exist, and with an empty
    // name. Once the switch is given, none of these falls back to the stored connection.
    for (const QStringList &args : {QStringList{"p", "read_db_conn_pars_from_file"},
                                    QStringList{"p", "read_db_conn_pars_from_file", dir.file("missing.ini")},
                                    QStringList{"p", "read_db_conn_pars_from_file", ""}}) {
        TQuorDBKernel k(true, true);
        k.ReadDbConnPars(args, store.get());
        EXPECT_EQ(k.ActiveDMKind(), TQuorDBKernel::dmkNone);
        EXPECT_TRUE(k.ConnParams.DriverID.isEmpty());
        EXPECT_FALSE(k.Connected);
        EXPECT_EQ(k.GetActiveDM(), nullptr);
        // Without a chosen module ConnectDb has nothing to open and must return 0 instead of using
        // a null pointer.
        EXPECT_EQ(k.ConnectDb(), 0);
    }
}

TEST_F(DBKernel, StoredConnectionAndItsDriver)
{
    storeConnection("SQLite", db);
    {
        TQuorDBKernel k(true, true);
        k.ReadDbConnPars({"p"}, store.get());
        EXPECT_EQ(k.ActiveDMKind(), TQuorDBKernel::dmkSQLite);
        EXPECT_TRUE(k.Connected);
    }
    // Driver names are compared with their letter case, so only "SQLite" as spelled above picks
    // the module. This is stricter than the section and key names of a connection file.
    for (const char *driver : {"sqlite", "SQLITE", "MySQL", ""}) {
        storeConnection(driver, db);
        TQuorDBKernel k(true, true);
        k.ReadDbConnPars({"p"}, store.get());
        EXPECT_EQ(k.ActiveDMKind(), TQuorDBKernel::dmkNone) << driver;
    }
    storeConnection("MSSQL", db); // a SQL Server connection without a server name
    TQuorDBKernel k(true, true);
    k.ReadDbConnPars({"p"}, store.get());
    // Choosing the module and connecting are separate steps: the driver name alone decides the
    // kind, which stays set even though the connection fails.
    EXPECT_EQ(k.ActiveDMKind(), TQuorDBKernel::dmkMSSQL);
    EXPECT_FALSE(k.Connected);
    // With false as the first argument the kernel creates no SQLite module, even though the stored
    // connection is read as before.
    TQuorDBKernel off(false, true);
    off.ReadDbConnPars({"p"}, store.get());
    EXPECT_EQ(off.DMSQLite, nullptr);
}

TEST_F(DBKernel, PasswordsStayOutOfTheSettingsFile)
{
    TConnParams p = sqliteParams(db);
    // The semicolon and the blank can end a value in settings files and connection strings, so
    // they show whether the password survives the round trip whole.
    p.Password = "s3cret; x";
    ASSERT_TRUE(TQuorDBKernel::WriteStoredConnPars(*store, p));
    EXPECT_FALSE(store->ReadString("Quor", "Password").contains("s3cret"));
    QFile f(store->fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw file is searched as well, which covers the password turning up under some other key.
    EXPECT_FALSE(f.readAll().contains("s3cret"));
    TConnParams back;
    TQuorDBKernel::ReadStoredConnPars(*store, back);
    // The comparison includes the password, so it must have been put back from PasswordStore.
    EXPECT_EQ(back, p);
    // Writing an empty password has to remove the stored entry. If it were merely skipped, the
    // next read would bring back the old password.
    p.Password.clear();
    TQuorDBKernel::WriteStoredConnPars(*store, p);
    TQuorDBKernel::ReadStoredConnPars(*store, back);
    EXPECT_TRUE(back.Password.isEmpty());
    EXPECT_FALSE(PasswordStore::Read(TQuorDBKernel::PasswordKey).has_value());
    store->WriteString("Quor", "Password", "\x11\x12scrambled");
    TQuorDBKernel::ReadStoredConnPars(*store, back);
    EXPECT_TRUE(back.Password.isEmpty()); // a password kept in the settings file is not used
}

TEST_F(DBKernel, ReadOnlyDatabaseAndTheIdentityOfEachConnection)
{
    // With only read permission left, the database can still be opened and its identity read, but
    // not written. This relies on the tests running as a user bound by permission bits, which root
    // is not.
    ASSERT_TRUE(QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    TQuorDBKernel k(true, true);
    k.ReadDbConnPars({"p", "read_db_conn_pars_from_file", connFile("SQLite", db)}, store.get());
    EXPECT_TRUE(k.Connected);
    EXPECT_FALSE(k.WriteAccess);
    EXPECT_EQ(k.DbGuid.size(), 38);
    EXPECT_FALSE(k.ActiveDM->RestrictedWriteAvail);
    // Connecting to another, unusable database forgets the first one's identity.
    k.ActiveDM->ApplyConnParams(sqliteParams(dir.file("missing.db")));
    // A failed connect must reset what the earlier one left behind. If DbGuid stayed, later code
    // would take the first database's identity for the current one.
    EXPECT_EQ(k.ConnectDb(), 0);
    EXPECT_FALSE(k.Connected);
    EXPECT_TRUE(k.DbGuid.isEmpty());
    EXPECT_EQ(k.GetActiveDM(), nullptr);
}

TEST(QuorMisc, AppTitleCarriesTheApiVersion)
{
    QString text;
    TQuorMisc::SetAppTitle("Quorscope", text);
    // Only both ends are checked; what stands between the two double blanks is left open.
    EXPECT_TRUE(text.startsWith("Quorscope  ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("  (DB API version 20.2)")) << text.toStdString();
}

TEST_F(DBKernel, ConnectionValuesOfAbsurdLengthAreRefusedWhenRead)
{
    const QString huge(100000, 'S');
    {   // the command-line connection file
        const QString f = dir.file("conn.ini");
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        QTextStream(&out) << "[Quor]\nDriverID=SQLite\nServer=" << huge << "\nDatabase=" << db << "\n";
        // Closed by hand because the kernel reads the file while out is still in scope.
        out.close();
        TQuorDBKernel k(true, true);
        k.ReadDbConnPars({"p", "read_db_conn_pars_from_file", f}, store.get());
        EXPECT_FALSE(k.Connected);
        EXPECT_EQ(k.ActiveDM, nullptr);
        EXPECT_TRUE(k.ConnParams.Server.isEmpty());
        EXPECT_TRUE(k.ConnParams.Database.isEmpty()) << "a refused connection is not used in part";
        EXPECT_TRUE(k.ConnRefusal.contains("Server")) << k.ConnRefusal.toStdString();
        // The text names the value that was refused but must not repeat its 100000 characters,
        // since it is meant to be shown.
        EXPECT_LT(k.ConnRefusal.size(), 200);
        // The file reader is also called directly, to show that it refuses by itself and leaves
        // the caller's parameters without the long value.
        TConnParams p;
        EXPECT_FALSE(TQuorDBKernel::ReadConnParsFile(f, p));
        EXPECT_TRUE(p.Server.isEmpty());
    }
    {   // the settings store
        TConnParams p = sqliteParams(db);
        p.DriverID = "SQLite";
        p.User_Name = huge;
        // Writing goes ahead with the long name; the limit is expected to act when the connection
        // is read.
        TQuorDBKernel::WriteStoredConnPars(*store, p);
        TQuorDBKernel k(true, true);
        k.ReadDbConnPars({"p"}, store.get());
        EXPECT_FALSE(k.Connected);
        EXPECT_TRUE(k.ConnParams.User_Name.isEmpty());
        EXPECT_TRUE(k.ConnRefusal.contains("User_Name")) << k.ConnRefusal.toStdString();
        // A long but real path is taken.
        p.User_Name.clear();
        p.Database = db;
        // A value of exactly the maximum length must be accepted, so the limit is inclusive.
        p.Server = QString(TQuorDBKernel::MaxConnValueLength, 'x');
        TQuorDBKernel::WriteStoredConnPars(*store, p);
        TQuorDBKernel ok(true, true);
        ok.ReadDbConnPars({"p"}, store.get());
        EXPECT_TRUE(ok.ConnRefusal.isEmpty());
        EXPECT_EQ(ok.ConnParams.Server.size(), TQuorDBKernel::MaxConnValueLength);
    }
}

TEST_F(DBKernel, ARefusedDatabaseSaysWhy)
{
    const QString missing = dir.file("missing.db");
    storeConnection("SQLite", missing);
    TQuorDBKernel k(true, true);
    k.ReadDbConnPars({"p"}, store.get());
    EXPECT_FALSE(k.Connected);
    EXPECT_TRUE(k.ConnRefusal.contains(missing)) << k.ConnRefusal.toStdString();
    EXPECT_TRUE(k.ConnRefusal.contains("does not exist"));
    storeConnection("SQLite", db);
    // The same kernel object reads again, so the reason left by the first attempt has to be
    // cleared by the success.
    k.ReadDbConnPars({"p"}, store.get());
    EXPECT_TRUE(k.Connected);
    EXPECT_TRUE(k.ConnRefusal.isEmpty());
}

TEST_F(DBKernel, AConnectionFileIsFoundAmongManyKeysAndRefusedByNameWhenTooLarge)
{
    struct Case {
        const char *what;
        int fillerKeys;  // in a section of another program, before [Quor]
        bool taken;
    };
    // A filler line takes 12 to 17 bytes, so the two files come to about 309 KB and 1.93 MB. The
    // largest size taken lies somewhere between them.
    for (const Case &c : {Case{"twenty thousand other keys", 20000, true},
                          Case{"larger than a connection file can be", 120000, false}}) {
        const QString f = dir.file("shared.ini");
        {
            QFile out(f);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QByteArray text = "[Other]\r\n";
            for (int i = 0; i < c.fillerKeys; ++i)
                text += "Key" + QByteArray::number(i) + "=value\r\n";
            // The section comes last, so the reader has to get through every filler key to find
            // it. Its name is in capitals, which must not matter.
            text += "[QUOR]\r\nDriverID=SQLite\r\nDatabase=" + db.toUtf8() + "\r\n";
            out.write(text);
        }
        TQuorDBKernel k(true, true);
        k.ReadDbConnPars({"p", "read_db_conn_pars_from_file", f}, store.get());
        EXPECT_EQ(k.Connected, c.taken) << c.what;
        if (c.taken) {
            EXPECT_EQ(k.ConnParams.Database, db) << c.what;
            EXPECT_TRUE(k.ConnRefusal.isEmpty()) << c.what;
        } else {
            EXPECT_TRUE(k.ConnParams.Database.isEmpty()) << c.what;
            // A file that is too large is refused by its own name, so the user can tell which one
            // is meant.
            EXPECT_TRUE(k.ConnRefusal.contains(f)) << k.ConnRefusal.toStdString();
        }
    }
}

// A connection file that is no usable connection file, or a stored connection of a server type
// this program does not have, keeps the reason for the window; a first start with nothing
// stored has none.
TEST_F(DBKernel, AnUnusableConnectionSourceSaysWhy)
{
    const auto write = [&](const QString &name, const QByteArray &data) {
        const QString f = dir.file(name);
        QFile out(f);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(data);
        return f;
    };
    QByteArray binary;
    // 37 is odd, so the 256 byte values each come up once in every 256 steps, starting with 11, 48
    // and 85. The data therefore contains zero bytes and line breaks as well.
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 37 + 11) % 256);
    const QString plain = write("plain.ini", "[Quor]\nDriverID=SQLite\nDatabase=" + db.toUtf8() + "\n");
    struct Case {
        const char *what;
        QStringList args;
        QString says;
    };
    // The expected texts are fragments, because the message also carries the file name. An unknown
    // or absent server type is told apart from a file without the section, so the user learns
    // which of them to correct.
    const std::vector<Case> cases = {
        {"bytes of another kind", {"p", "read_db_conn_pars_from_file", write("binary.ini", binary)}, "has no section [Quor]."},
        {"text without the section",
         {"p", "read_db_conn_pars_from_file", write("other.ini", "[Other]\nDriverID=SQLite\nDatabase=x\n")},
         "has no section [Quor]."},
        {"an unknown server type",
         {"p", "read_db_conn_pars_from_file", write("oracle.ini", "[Quor]\nDriverID=Oracle\nServer=db1\n")},
         "names the server type \"Oracle\", which this program cannot use."},
        {"no server type", {"p", "read_db_conn_pars_from_file", write("none.ini", "[Quor]\nServer=db1\n")},
         "names no server type (DriverID)."},
        {"a folder", {"p", "read_db_conn_pars_from_file", dir.path()}, "is a folder."},
        {"a path under a regular file", {"p", "read_db_conn_pars_from_file", plain + "/conn.ini"}, "does not exist."},
        {"no file name", {"p", "read_db_conn_pars_from_file"}, "No connection file is named after \"read_db_conn_pars_from_file\"."},
    };
    storeConnection("SQLite", db); // usable, and not consulted
    for (const Case &c : cases) {
        TQuorDBKernel k(true, true);
        k.ReadDbConnPars(c.args, store.get());
        EXPECT_EQ(k.ActiveDMKind(), TQuorDBKernel::dmkNone) << c.what;
        EXPECT_FALSE(k.Connected) << c.what;
        EXPECT_TRUE(k.ConnRefusal.contains(c.says)) << c.what << ": " << k.ConnRefusal.toStdString();
        // The case without a file name has only two arguments; the others must name the file in
        // the platform's own path spelling.
        if (c.args.size() > 2) {
            EXPECT_TRUE(k.ConnRefusal.contains(QDir::toNativeSeparators(c.args[2]))) << c.what;
        }
    }

    storeConnection("sqlite", db);
    TQuorDBKernel stored(true, true);
    stored.ReadDbConnPars({"p"}, store.get());
    // Compared in full, since no file name takes part in this text. It also quotes the driver as
    // stored, in lower case, which is the reason it is refused.
    EXPECT_EQ(stored.ConnRefusal, "The stored server type \"sqlite\" is not one this program can use.");
    AppRegIni fresh(dir.file("fresh.ini"));
    TQuorDBKernel first(true, true);
    first.ReadDbConnPars({"p"}, &fresh);
    EXPECT_FALSE(first.Connected);
    // Nothing stored is not an error, so a first start has no message to show.
    EXPECT_TRUE(first.ConnRefusal.isEmpty()) << first.ConnRefusal.toStdString();
}

// A database whose identity cannot be read is used: its identity is empty, so that its
// presets go to the section of no database.
TEST_F(DBKernel, ADatabaseWithoutAReadableIdentityIsUsed)
{
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "no_identity");
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        // Only the column is renamed: the table and the rest of the schema stay usable, so reading
        // the identity is the one thing that fails.
        ASSERT_TRUE(QSqlQuery(c).exec("ALTER TABLE keyDbIdentification RENAME COLUMN db_guid TO other_guid"));
        c.close();
    }
    // Must come after the block, when the handle c is gone. Qt warns about removing a connection
    // that is still in use, and its queries stop working.
    QSqlDatabase::removeDatabase("no_identity");
    storeConnection("SQLite", db);
    TQuorDBKernel k(true, true);
    k.ReadDbConnPars({"p"}, store.get());
    EXPECT_TRUE(k.Connected) << k.ConnRefusal.toStdString();
    EXPECT_TRUE(k.WriteAccess);
    EXPECT_EQ(k.GetActiveDM(), k.DMSQLite.get());
    // An empty identity goes together with an empty refusal, so code that needs an identity has to
    // test DbGuid itself and cannot rely on Connected.
    EXPECT_TRUE(k.DbGuid.isEmpty());
    EXPECT_TRUE(k.ConnRefusal.isEmpty());
}
