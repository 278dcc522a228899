// The SQL Server module's handling of the server's answers, over scripted sessions: the
// connection tests, the verification, the start-up check, the identity, the creation of a
// database and the note, log-in and reading calls.
#include "MssqlFake.h"
#include "TestEnv.h"

#include "db/uQuorDBKernel.h"
#include "model/TQuorChannelInfoList.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The log-in most tests start from. A test changes its own copy, as with OSAuthent, or names
// another database.
TConnParams serverParams(const QString &db = "Quor")
{
    TConnParams p;
    p.DriverID = "MSSQL";
    p.Server = "db1";
    p.Port = "3306";
    p.OSAuthent = "No";
    p.User_Name = "viewer";
    p.Password = "pw";
    p.Database = db;
    return p;
}

// A procedure's answer without rows: out is keyed by the output parameters' names, without the @.
TQuorProcResult procResult(int rv, const QVariantMap &out = {})
{
    TQuorProcResult r;
    r.ReturnValue = rv;
    r.Out = out;
    return r;
}

} // namespace

// The result is 0 for a usable version and 1 otherwise. The major number is read from the text
// before the first dot: "10.50.1600" gives 10 and passes, "9.0.5000" gives 9 and fails. "10" has
// no dot, "x.1" no number, and anything but exactly one row fails too.
TEST(MSSQLModule, ServerVersionRows)
{
    const struct {
        std::vector<QVariantList> rows;
        int want;
    } cases[] = {
        {{{1, "ProductVersion", 589824, "9.0.5000"}}, 1},
        {{{1, "ProductVersion", 655410, "10.50.1600"}}, 0},
        {{{1, "ProductVersion", 655360, "10.0.1600.22"}}, 0},
        {{{1, "ProductVersion", 720896, "11.0.2100.60"}}, 0},
        {{{1, "ProductVersion", 983040, "15.0.2000.5"}}, 0},
        {{{1, "ProductVersion", 0, "10"}}, 1},
        {{{1, "ProductVersion", 0, "x.1"}}, 1},
        {{{1, "ProductVersion", 0, "10.50"}, {2, "ProductVersion", 0, "10.50"}}, 1},
        {{}, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQuorDMMSSQL::ServerVersionResult(mssqlRows({"Index", "Name", "Internal_Value", "Character_Value"}, c.rows)),
                  c.want);
}

// The steps share one module and one script, so their order matters: the switches set by one step
// still hold in the next.
TEST(MSSQLModule, TestServerRefusedUnreachableAndVersions)
{
    MssqlFakeModule m;
    auto &s = *m.script;
    s.probeOk = false;
    // What the driver says of a failed log-in decides, not its text (both are "[SQL Server]").
    const struct {
        TQuorOdbcDiagRecord record;
        // 2 is a refusal by the server, 3 a server not reached. With SQLSTATE 42000 the native
        // numbers 18456 and 4060 mark a refusal; with native number 0 the state alone decides,
        // 28000 for a refusal against 08001 for no connection.
        int want;
    } refusals[] = {
        {{"42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'viewer'."}, 2},
        {{"28000", 0, "[FreeTDS][SQL Server]Login failed."}, 2},
        {{"42000", 4060, "[FreeTDS][SQL Server]Cannot open database \"Gone\" requested by the login. The login failed."}, 2},
        {{"08S01", 20009, "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable"}, 3},
        {{"08001", 0, "[FreeTDS][SQL Server]Unable to connect to data source"}, 3},
    };
    for (const auto &c : refusals) {
        // A harmless notice stands before the telling record, so a test of the first record alone
        // would give the wrong code.
        s.probeRecords = {{"01000", 5701, "[FreeTDS][SQL Server]Changed database context to 'master'."}, c.record};
        EXPECT_EQ(m.TestServer(serverParams()), c.want) << c.record.Message.toStdString();
    }
    // The fake notes a session just after both of its failure switches are passed, so refused
    // log-ins leave the list empty.
    EXPECT_TRUE(s.opened.empty());

    s.probeOk = true;
    s.onSelect = [](const QString &sql, const QVariantList &) {
        EXPECT_EQ(sql, "execute xp_msver ProductVersion");
        return mssqlRows({"Index", "Name", "Internal_Value", "Character_Value"}, {{1, "ProductVersion", 0, "11.0.2100.60"}});
    };
    EXPECT_EQ(m.TestServer(serverParams()), 0);
    ASSERT_EQ(s.opened.size(), 1u);
    EXPECT_TRUE(s.opened[0].Database.isEmpty()) << "the login's default database";
    // The log-in succeeds and the version question fails: that is 1, a server whose version is not
    // accepted, and no exception leaves TestServer.
    s.onSelect = [](const QString &, const QVariantList &) -> TQuorRowSet { throw EQuorOdbc("permission denied"); };
    EXPECT_EQ(m.TestServer(serverParams()), 1);
    s.openFails = true;
    EXPECT_EQ(m.TestServer(serverParams()), 3) << "a log-in without the driver's records: not reachable";

    // The operating system's log-in cannot be made here: refused, and the reason is told.
    QString reported;
    m.OnError = [&](QObject *, const QString &t) { reported = t; };
    TConnParams os = serverParams();
    os.OSAuthent = "Yes";
    // openFails is still set, so getting 2 and not 3 shows that this refusal comes before a
    // session is opened.
    EXPECT_EQ(m.TestServer(os), 2);
    EXPECT_TRUE(reported.contains("Windows authentication")) << reported.toStdString();
}

// The database question must give exactly one row. Its value 0 gives 0 and 1 gives 1; with 2 the
// roles decide: no reader gives 2 even for a writer, reader alone 3, reader and writer 4. No row
// or two rows give 0.
TEST(MSSQLModule, TestDbAccessRowsTimesRoles)
{
    const struct {
        std::vector<QVariantList> caseRows;
        int reader, writer;
        int want;
    } cases[] = {
        {{{0}}, 1, 1, 0}, {{}, 1, 1, 0}, {{{1}}, 1, 1, 1}, {{{2}}, 1, 1, 4}, {{{2}}, 1, 0, 3},
        {{{2}}, 0, 0, 2}, {{{2}}, 0, 1, 2}, {{{2}, {2}}, 1, 1, 0},
    };
    for (const auto &c : cases) {
        MssqlFakeModule m;
        auto &s = *m.script;
        // The questions are told apart by a piece of their text; whatever does not name
        // sys.databases gets the role row.
        s.onSelect = [&](const QString &sql, const QVariantList &) {
            if (sql.contains("sys.databases"))
                return mssqlRows({"v"}, c.caseRows);
            return mssqlRows({"is_reader", "is_writer"}, {{c.reader, c.writer}});
        };
        EXPECT_EQ(m.TestDbAccess(serverParams("we]ird")), c.want);
        ASSERT_FALSE(s.opened.empty());
        EXPECT_TRUE(s.opened[0].Database.isEmpty());
        EXPECT_EQ(s.selectBinds[0], (QVariantList{"we]ird", "we]ird"})) << "the name is bound, never pasted";
        // Results from 2 up need the roles, which are asked inside the database, so the session is
        // moved there first. USE takes no bound value: the name is put in brackets and its closing
        // bracket doubled, so we]ird becomes [we]]ird].
        if (c.want >= 2) {
            EXPECT_TRUE(s.log.contains("EXEC USE [we]]ird]")) << s.log.join(" | ").toStdString();
        } else {
            // With 0 or 1 the test ends before the session is moved, so no USE is sent.
            EXPECT_EQ(s.log.filter("EXEC").size(), 0);
        }
    }
    // A failed log-in is raised here as EQuorSrvView with the driver's text at the end, where
    // TestServer would return a code. FAIL() leaves the test when nothing is raised.
    MssqlFakeModule m;
    m.script->openFails = true;
    try {
        m.TestDbAccess(serverParams());
        FAIL();
    } catch (const EQuorSrvView &e) {
        EXPECT_TRUE(e.message().endsWith("[Error occured when verifying database is accesible][FreeTDS][SQL Server]Unable to connect to data source"))
            << e.message().toStdString();
    }
}

namespace {
struct VerifyCase {
    // Rows given to the INFORMATION_SCHEMA.ROUTINES question; none means the verification
    // procedure is not there, and the result is 4.
    int lookupRows;
    // The procedure's return value; anything but 0 here means its outputs are not to be used.
    int rv;
    bool allExists, keysOk;
    // Sent back as version_check_result: 1 for an older database, -1 for a newer one, 0 for a
    // match.
    int check;
    // Version rows read besides the procedure's own check; exactly one row is accepted.
    std::vector<QVariantList> newest;
    bool throws;
    int want;
    // How many times the error box is expected to be shown.
    int boxes;
};
} // namespace

// Result 0 needs the procedure's outputs and the newest version row to agree with 20.2. With check
// 0 a row of 20.1 still gives 1, and with a row of 20.2 a check of 1 gives 1 as well. A missing
// object, bad keys, or no single version row gives 3.
TEST(MSSQLModule, VerifyAllObjectsCodes)
{
    const VerifyCase cases[] = {
        {0, 0, true, true, 0, {{20, 2}}, false, 4, 0},   // another kind of database
        {1, 1, true, true, 0, {{20, 2}}, false, 3, 0},   // the check did not run
        {1, 0, true, true, 1, {{20, 2}}, false, 1, 0},   // older
        {1, 0, true, true, -1, {{20, 2}}, false, 2, 0},  // newer
        {1, 0, true, true, 0, {{20, 1}}, false, 1, 0},
        {1, 0, true, true, 0, {{21, 0}}, false, 2, 0},
        {1, 0, true, true, 0, {{20, 2}}, false, 0, 0},
        {1, 0, true, false, 0, {{20, 2}}, false, 3, 0},
        {1, 0, false, true, 0, {{20, 2}}, false, 3, 0},
        {1, 0, true, true, 0, {}, false, 3, 0},
        {1, 0, true, true, 0, {{20, 2}, {20, 2}}, false, 3, 0},
        // A failure of the check is told in the box and gives the failure's own code.
        {1, 0, true, true, 0, {{20, 2}}, true, 4, 1},
    };
    for (const VerifyCase &c : cases) {
        MssqlFakeModule m;
        int boxes = 0;
        QString boxText;
        // The hook is static and refers to this pass's locals, so it is cleared at the end of the
        // pass before they are gone.
        TQuorDMBase::ErrorBoxHook = [&](const QString &t) { ++boxes; boxText = t; };
        m.script->onSelect = [&](const QString &sql, const QVariantList &) {
            // Just the number of rows carries the answer; their one column is null.
            if (sql.contains("INFORMATION_SCHEMA.ROUTINES"))
                return mssqlRows({"x"}, std::vector<QVariantList>(std::size_t(c.lookupRows), QVariantList{QVariant()}));
            return mssqlRows({"major", "minor"}, c.newest);
        };
        m.script->onCall = [&](const QString &proc, const QVariantMap &in) {
            EXPECT_EQ(proc, "procVerifyAllObjects");
            EXPECT_EQ(in.value("version_major").toInt(), 20);
            EXPECT_EQ(in.value("version_minor").toInt(), 2);
            if (c.throws)
                throw EQuorOdbc("EXECUTE permission denied");
            return procResult(c.rv, {{"all_exists", c.allExists}, {"keys_ok", c.keysOk}, {"version_check_result", c.check}});
        };
        EXPECT_EQ(m.VerifyAllObjects(serverParams()), c.want) << c.want << " " << c.check;
        EXPECT_EQ(boxes, c.boxes);
        if (c.boxes) {
            EXPECT_TRUE(boxText.endsWith("Error message:\rEXECUTE permission denied")) << boxText.toStdString();
        }
        EXPECT_EQ(m.script->opened.at(0).Database, "Quor") << "verified on the named database";
        TQuorDMBase::ErrorBoxHook = nullptr;
    }
}

// The result joins the three tests: 0 when the database cannot be used, 1 for a reader, 2 for a
// reader who may also write. The third case has both roles but a failed verification, and gets 0.
TEST(MSSQLModule, ConnectAndVerifyOverTheThreeTests)
{
    struct Case {
        int reader, writer;
        bool verifyOk;
        int want;
    } cases[] = {{1, 0, true, 1}, {1, 1, true, 2}, {1, 1, false, 0}, {0, 0, true, 0}};
    for (const Case &c : cases) {
        MssqlFakeModule m;
        // ConnectAndVerify takes no parameters; it works with those applied here.
        m.ApplyConnParams(serverParams());
        m.script->onSelect = [&](const QString &sql, const QVariantList &) {
            if (sql.contains("xp_msver"))
                return mssqlRows({"a", "b", "c", "d"}, {{1, "ProductVersion", 0, "12.0.2000.8"}});
            if (sql.contains("sys.databases"))
                return mssqlRows({"v"}, {{2}});
            if (sql.contains("is_reader"))
                return mssqlRows({"is_reader", "is_writer"}, {{c.reader, c.writer}});
            if (sql.contains("ROUTINES"))
                return mssqlRows({"x"}, {{QVariant()}});
            return mssqlRows({"major", "minor"}, {{20, 2}});
        };
        // all_exists false is what fails the verification; the other outputs stay good so that
        // nothing else can be the cause.
        m.script->onCall = [&](const QString &, const QVariantMap &) {
            return procResult(0, {{"all_exists", c.verifyOk}, {"keys_ok", true}, {"version_check_result", 0}});
        };
        EXPECT_EQ(m.ConnectAndVerify(), c.want);
        // The three checks share one log-in to the login's default database, which moves to
        // the named one for the roles and the objects; the main connection is the second.
        ASSERT_EQ(m.script->opened.size(), 1u);
        EXPECT_TRUE(m.script->opened[0].Database.isEmpty());
        EXPECT_EQ(m.script->log.count("EXEC USE [Quor]"), 1) << m.script->log.join(" | ").toStdString();
        QString guid;
        // The main connection is opened by its first call, which is this one: one session before
        // it, two after. The answer has no rows, and the text read is not looked at.
        m.GetDbGuid(guid);
        EXPECT_EQ(m.script->opened.size(), 2u);
        EXPECT_EQ(m.script->opened.back().Database, "Quor");
    }
    // A raise of the access test goes through, and the wait cursor is back.
    MssqlFakeModule m;
    m.ApplyConnParams(serverParams());
    int on = 0, off = 0;
    TQuorDMBase::WaitCursorHook = [&](bool b) { (b ? on : off)++; };
    // The version question has to succeed, because TestServer turns its failures into codes. The
    // raise then comes from the access test, which lets it through as EQuorSrvView.
    m.script->onSelect = [&](const QString &sql, const QVariantList &) -> TQuorRowSet {
        if (sql.contains("xp_msver"))
            return mssqlRows({"a", "b", "c", "d"}, {{1, "ProductVersion", 0, "12.0"}});
        throw EQuorOdbc("gone");
    };
    EXPECT_THROW(m.ConnectAndVerify(), EQuorSrvView);
    // One on and one off: the cursor is given back on the way out of the exception too.
    EXPECT_EQ(on, 1);
    EXPECT_EQ(off, 1);
    TQuorDMBase::WaitCursorHook = nullptr;
}

// A database whose identity cannot be read is still used; its identity is an empty one.
TEST(MSSQLModule, AnUnreadableIdentityIsAnEmptyOne)
{
    quortest::ScratchDir dir;
    const QString file = dir.file("conn.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Quor]\nDriverID=MSSQL\nServer=db1\nUser_Name=viewer\nDatabase=Quor\n");
    }
    // Points into the module the kernel owns, so it may be used just while k lives.
    MssqlFakeModule *made = nullptr;
    // The scripted call reads this flag each time it runs, so changing it later changes the next
    // identity answer.
    bool guidFails = true;
    // The factory is static and shared with other tests; it is put back after the kernel of this
    // test is gone.
    const auto saved = TQuorDBKernel::MSSQLModuleFactory;
    TQuorDBKernel::MSSQLModuleFactory = [&](bool) -> std::unique_ptr<TQuorDMBase> {
        auto m = std::make_unique<MssqlFakeModule>();
        made = m.get();
        m->script->onSelect = [](const QString &sql, const QVariantList &) {
            if (sql.contains("xp_msver"))
                return mssqlRows({"a", "b", "c", "d"}, {{1, "ProductVersion", 0, "12.0"}});
            if (sql.contains("sys.databases"))
                return mssqlRows({"v"}, {{2}});
            if (sql.contains("is_reader"))
                return mssqlRows({"is_reader", "is_writer"}, {{1, 0}});
            if (sql.contains("is_restricted_writer"))
                return mssqlRows({"is_restricted_writer"}, {{0}});
            if (sql.contains("ROUTINES"))
                return mssqlRows({"x"}, {{QVariant()}});
            return mssqlRows({"major", "minor"}, {{20, 2}});
        };
        // The identity call alone can fail; other calls get the outputs of a verification that
        // passes.
        m->script->onCall = [&](const QString &proc, const QVariantMap &) {
            if (proc == "procSelectDbGuid") {
                if (guidFails)
                    throw EQuorOdbc("EXECUTE permission denied on procSelectDbGuid");
                TQuorProcResult r;
                r.Rows = mssqlRows({"db_guid"}, {{"{6A32B6DF-125E-49FD-A058-C0E03664D905}"}});
                return r;
            }
            return procResult(0, {{"all_exists", true}, {"keys_ok", true}, {"version_check_result", 0}});
        };
        return m;
    };
    {
        TQuorDBKernel k(true, true);
        ASSERT_NE(k.DMMSSQL, nullptr);
        // Reading the parameters also connects: Connected is already true below, before ConnectDb
        // is called.
        k.ReadDbConnPars({"p", "read_db_conn_pars_from_file", file}, nullptr);
        EXPECT_EQ(k.ActiveDMKind(), TQuorDBKernel::dmkMSSQL);
        EXPECT_TRUE(k.Connected);
        EXPECT_EQ(k.GetActiveDM(), k.DMMSSQL.get());
        EXPECT_TRUE(k.DbGuid.isEmpty());
        EXPECT_TRUE(k.ConnRefusal.isEmpty());
        ASSERT_NE(made, nullptr);
        // The same kernel connects again, now with a readable identity. ConnectDb gives 1 because
        // the scripted roles are reader without writer, and DbGuid is filled this time.
        guidFails = false;
        EXPECT_EQ(k.ConnectDb(), 1);
        EXPECT_TRUE(k.Connected);
        EXPECT_EQ(k.DbGuid, "{6A32B6DF-125E-49FD-A058-C0E03664D905}");
    }
    TQuorDBKernel::MSSQLModuleFactory = saved;
}

TEST(MSSQLModule, CreateDbObjectsRunsTheScriptInOneTransaction)
{
    quortest::ScratchDir dir;
    const QString script = dir.file("quor_mssql_script.sql");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Seven lines and three batches to run: the separator counts in either case and with
        // blanks around it, and the batch holding just a comment is not sent.
        f.write("CREATE TABLE a (x int)\ngo\nCREATE TABLE b (y int)\n GO \n-- only a comment\ngo\nCREATE TABLE c (z int)\n");
    }
    {
        MssqlFakeModule m;
        m.CreateScriptFileName = script;
        std::vector<int> percents;
        // The callback gets the percentage done and cancels the creation by returning true.
        const bool cancelled = m.CreateDbObjects(serverParams("NewDb"), [&](void *, int p, const QString &) {
            percents.push_back(p);
            return false;
        }, nullptr);
        EXPECT_FALSE(cancelled);
        EXPECT_EQ(percents, (std::vector<int>{14, 29, 43, 57, 71, 86, 100}));
        const QStringList &log = m.script->log;
        // Two transaction steps, three batches and the identity. The version question is not among
        // them: the fake leaves it out of the log while onSelect is unset.
        ASSERT_EQ(log.size(), 6) << log.join(" | ").toStdString();
        EXPECT_EQ(log[0], "BEGIN");
        EXPECT_EQ(log[1], "EXEC CREATE TABLE a (x int)\n");
        EXPECT_EQ(log[2], "EXEC CREATE TABLE b (y int)\n");
        EXPECT_EQ(log[3], "EXEC CREATE TABLE c (z int)\n") << "the last batch without \"go\" still runs";
        // The identity is written before the commit, so a database is not left with its objects
        // but no identity. It goes through Select, which takes bound values, where ExecDirect
        // takes plain text.
        EXPECT_TRUE(log[4].contains("INSERT INTO keyDbIdentification (db_guid) VALUES (?)"));
        EXPECT_EQ(log[5], "COMMIT");
        const QString guid = m.script->selectBinds.back().value(0).toString();
        // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
        EXPECT_TRUE(guid.startsWith('{') && guid.endsWith('}') && guid.size() == 38) << guid.toStdString();
        EXPECT_EQ(guid, guid.toUpper());
        EXPECT_EQ(m.script->opened.at(0).Database, "NewDb");
    }
    {
        // A cancel in the middle of the second batch sends nothing more and leaves nothing.
        MssqlFakeModule m;
        m.CreateScriptFileName = script;
        int calls = 0;
        EXPECT_TRUE(m.CreateDbObjects(serverParams("NewDb"), [&](void *, int, const QString &) { return ++calls == 3; }, nullptr));
        EXPECT_EQ(m.script->log, (QStringList{"BEGIN", "EXEC CREATE TABLE a (x int)\n", "ROLLBACK"}));
    }
    {
        MssqlFakeModule m;
        m.CreateScriptFileName = script;
        // The fake logs a statement before it runs this function, so the failing batch is in the
        // log, followed by the rollback.
        m.script->onExec = [](const QString &sql) {
            if (sql.contains("TABLE b"))
                throw EQuorOdbc("There is already an object named 'b' in the database.");
        };
        try {
            // The progress callback may be null.
            m.CreateDbObjects(serverParams("NewDb"), nullptr, nullptr);
            FAIL();
        } catch (const EQuorSrvFeed &e) {
            EXPECT_TRUE(e.message().endsWith("[Error occured when creating database objects]There is already an object named 'b' in the database."));
        }
        EXPECT_EQ(m.script->log.last(), "ROLLBACK");
        EXPECT_TRUE(m.script->log.filter("keyDbIdentification").isEmpty());
    }
    {
        // A script named without its folder would be read from the current one: refused.
        MssqlFakeModule m;
        m.CreateScriptFileName = "quor_mssql_script.sql";
        EXPECT_THROW(m.CreateDbObjects(serverParams("NewDb"), nullptr, nullptr), EQuorSrvFeed);
        EXPECT_TRUE(m.script->opened.empty());
    }
}

// A name in CREATE DATABASE cannot be bound, so CreateDb checks it and puts it in brackets.
// DbExists binds its name instead, and so can ask about any text, such as x'y.
TEST(MSSQLModule, CreationNamesAreCheckedQuotedOrBound)
{
    MssqlFakeModule m;
    m.CreateDb(serverParams("Quor_2"));
    EXPECT_EQ(m.script->log, (QStringList{"EXEC CREATE DATABASE [Quor_2]"}));
    // The database does not exist yet, so the session opens on the login's default one.
    EXPECT_TRUE(m.script->opened.at(0).Database.isEmpty());
    // In turn: a closing bracket, a second statement, a leading digit and an empty name. Each
    // raises before a statement is sent.
    for (const char *bad : {"a]b", "x; DROP DATABASE y", "1abc", ""}) {
        m.script->log.clear();
        EXPECT_THROW(m.CreateDb(serverParams(bad)), EQuorOdbc) << bad;
        EXPECT_TRUE(m.script->log.isEmpty());
    }
    m.script->onSelect = [](const QString &, const QVariantList &) { return mssqlRows({"v"}, {{1}}); };
    // 1 means the database was found, 2 that no row came back.
    EXPECT_EQ(m.DbExists(serverParams("master")), 1);
    EXPECT_EQ(m.script->selectBinds.back(), (QVariantList{"master"}));
    m.script->onSelect = [](const QString &, const QVariantList &) { return mssqlRows({"v"}, {}); };
    EXPECT_EQ(m.DbExists(serverParams("x'y")), 2);
    m.script->onSelect = [](const QString &, const QVariantList &) { return mssqlRows({"name"}, {}); };
    // Starts with old text to show that an empty answer clears the list.
    QString list = "old";
    m.GetDatabaseList(serverParams(), list);
    EXPECT_EQ(list, "");
    m.script->onSelect = [](const QString &, const QVariantList &) { return mssqlRows({"name"}, {{"A"}, {"B"}}); };
    m.GetDatabaseList(serverParams(), list);
    EXPECT_EQ(list, "A,B");
}

TEST(MSSQLModule, NotesLogInAndReadingCalls)
{
    MssqlFakeModule m;
    m.ApplyConnParams(serverParams());
    QStringList errors;
    m.OnError = [&](QObject *, const QString &t) { errors << t; };
    // Return values picked for the branches wanted: 2 is no known log-in result, -3 is a missing
    // sample, 1 from procSelectNote is a sample without a note.
    m.script->onCall = [&](const QString &proc, const QVariantMap &) {
        if (proc == "procUVCanLogIn")
            return procResult(2);
        if (proc == "procInsUpdNote")
            return procResult(-3);
        if (proc == "procSelectNote")
            return procResult(1);
        return procResult(0);
    };
    EXPECT_FALSE(m.UVCanLogIn("nick", "secret"));
    EXPECT_EQ(errors.value(0), "[procUVCanLogIn failed]Unknown proc result");
    EXPECT_EQ(m.CurrentUserId, -1);
    EXPECT_FALSE(m.InsUpdNote(7, "n", 45000.5));
    EXPECT_EQ(errors.value(1), "[Insert/Update note failed] Sample not found");
    EXPECT_TRUE(m.script->callInputs.back().value("id_user").isNull()) << "nobody logged in: a null user";
    // The count is taken before the long note: 4001 characters are turned down in the module
    // itself with the code -4, so the number of calls stays the same.
    const int calls = int(m.script->callInputs.size());
    EXPECT_FALSE(m.InsUpdNote(7, QString(4001, 'n'), 45000.5));
    EXPECT_EQ(errors.value(2), "[Insert/Update note failed] Unknown result: (-4)");
    EXPECT_EQ(int(m.script->callInputs.size()), calls) << "a note too long for the column is not sent";
    errors.removeLast();
    // The outputs start with values that must not survive. ReadNote returns true because the call
    // worked; that there is no note is told by found, with id -1 and an empty text.
    bool found = true;
    QString note = "x", user = "y";
    TDateTime ins = 5;
    int id = 3;
    EXPECT_TRUE(m.ReadNote(7, found, 45000.5, note, ins, user, id));
    EXPECT_FALSE(found);
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(note.isEmpty());

    // Without the restricted-writer right no event is sent and nothing is reported.
    const int before = m.script->log.size();
    m.InsertEvent("Alarm(s) confirmed.", 1, 3);
    EXPECT_EQ(m.script->log.size(), before);
    m.RestrictedWriteAvail = true;
    m.ComputerInfo = "host (127.0.0.1)";
    m.InsertEvent("Alarm(s) confirmed.", 1, 3);
    // With nobody logged in an event carries the user -1, where a note carries null.
    EXPECT_EQ(m.script->callInputs.back().value("id_user").toInt(), -1);
    EXPECT_EQ(m.script->callInputs.back().value("origin").toString(), "host (127.0.0.1)");

    // The order option 1 sends @order 2, and a failing call keeps the list.
    TQuorChannelInfoList list;
    // The fake notes the inputs before it runs this function, so they can be checked although each
    // call fails.
    m.script->onCall = [&](const QString &, const QVariantMap &) -> TQuorProcResult { throw EQuorOdbc("deadlock"); };
    // A serial number of 0 means no filter and is sent as null; 1234 below is sent as it is. The
    // order option goes out one higher: 0 as 1, 1 as 2.
    m.SelectDevicesVirtChans(false, &list, 0, true, false, 1);
    EXPECT_EQ(m.script->callInputs.back().value("order").toInt(), 2);
    EXPECT_TRUE(m.script->callInputs.back().value("serial_number").isNull());
    EXPECT_EQ(errors.last(), "[Cannot select devices and channels]deadlock");
    m.SelectDevicesVirtChans(false, &list, 1234, false, false, 0);
    EXPECT_EQ(m.script->callInputs.back().value("order").toInt(), 1);
    EXPECT_EQ(m.script->callInputs.back().value("serial_number").toInt(), 1234);

    // An unreadable configuration asks for the log-in rather than skipping it.
    bool a = true, b = true, views = false;
    // The scripted calls still raise, so this reading fails too.
    EXPECT_FALSE(m.GetGlobalConf(a, b, views));
    EXPECT_TRUE(views);
}

// A statement of the main connection shows the busy indication only when it takes longer than
// a moment; the quick ones of every refresh show nothing.
TEST(MSSQLModule, OnlyASlowMainStatementShowsTheBusyIndication)
{
    MssqlFakeModule m;
    m.ApplyConnParams(serverParams());
    QStringList seen;
    // The hook is static and refers to the local list, so it is cleared at the end of the test.
    TQuorDMBase::AcquiringDataHook = [&](bool on) { seen << (on ? "on" : "off"); };
    // 0 ms must show nothing at all and 600 ms exactly one on and one off, so the module's delay
    // has to lie between the two.
    const struct {
        int sleepMs;
        QStringList want;
    } cases[] = {{0, {}}, {600, {"on", "off"}}};
    for (const auto &c : cases) {
        seen.clear();
        m.script->onCall = [&](const QString &, const QVariantMap &) {
            // The wait is inside the call, so it is the statement itself that is slow.
            QThread::msleep(c.sleepMs);
            TQuorProcResult r;
            r.Rows = mssqlRows({"db_guid"}, {{"{A}"}});
            return r;
        };
        QString guid;
        m.GetDbGuid(guid);
        EXPECT_EQ(guid, "{A}");
        EXPECT_EQ(seen, c.want) << c.sleepMs;
    }
    // A failure still comes through, with the indication ended.
    seen.clear();
    m.script->onCall = [&](const QString &, const QVariantMap &) -> TQuorProcResult {
        QThread::msleep(600);
        throw EQuorOdbc("gone");
    };
    QString err;
    m.OnError = [&](QObject *, const QString &t) { err = t; };
    QString guid;
    // GetDbGuid does not raise: the failure goes to OnError with its heading, and the off still
    // follows the on.
    m.GetDbGuid(guid);
    EXPECT_EQ(err, "[Cannot select database GUID]gone");
    EXPECT_EQ(seen, QStringList({"on", "off"}));
    TQuorDMBase::AcquiringDataHook = nullptr;
}
