// The TDS test server through the real driver stack: Qt's ODBC driver (or the driver
// manager's own calls where a test must choose the parameter types), unixODBC and FreeTDS.
#include "OdbcRaw.h"
#include "TdsFixture.h"

#include "db/mssql/uQuorDMMSSQLProcs.h"

#include <QElapsedTimer>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
#include <thread>

using namespace quortest;

namespace {

class TdsServerTest : public TdsFixture {};

// These helpers pair the C type of the buffer with the SQL type announced to the server. Passing
// another SQL type changes only the second, so the same text can go out as nvarchar, varchar or a
// long type.
OdbcParam wide(const QString &s, SQLSMALLINT sqlType = SQL_WVARCHAR) { return {SQL_C_WCHAR, sqlType, s}; }
OdbcParam integer(qint64 v, SQLSMALLINT sqlType = SQL_INTEGER) { return {SQL_C_SBIGINT, sqlType, v}; }
// 23 is the length of "yyyy-MM-dd HH:mm:ss.zzz" and 3 its fractional digits, so milliseconds are
// kept.
OdbcParam stamp(const QDateTime &d) { return {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, d, 23, 3}; }

// Built in UTC so that no local clock change can move a value: 02:30 on 31 March 2024, used below,
// does not exist in much of Europe's local time.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

TEST_F(TdsServerTest, LogsInAndAnswersABatch)
{
    QString error;
    QSqlDatabase db = open(QString::fromLatin1(TdsDbName), &error);
    ASSERT_TRUE(db.isValid()) << error.toStdString();
    QSqlQuery q = forwardQuery(db);
    ASSERT_TRUE(q.exec("select @@spid as SPID")) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    // SQL Server keeps session numbers up to 50 for itself, so a client's starts at 51.
    EXPECT_GE(q.value(0).toInt(), 51);
    ASSERT_EQ(received("login").size(), 1u);
    EXPECT_EQ(received("login")[0].name, "quor");
    EXPECT_EQ(received("login")[0].database, TdsDbName);
    // Only the last batch is compared, so batches sent before it do not matter.
    EXPECT_EQ(received("batch").back().name, "select @@spid as SPID");
}

// Each form the driver sends a procedure call in reaches the procedure with its arguments,
// and its outputs and return value come back.
TEST_F(TdsServerTest, EveryCallFormReachesTheProcedure)
{
    const QString t0 = "2026-03-01 12:00:00.000";
    const QString t4 = "2026-03-01 12:04:00.000";
    // The module's call batch, sent in one request with its parameters (sp_executesql).
    {
        TQuorMssqlOdbcSession s(connString(), 5);
        // The shift is in minutes and is added to the stored dates: 12:00 and 12:04 with 60 come
        // back as 13:00 and 13:04. The calls below use 0 and get the stored times.
        const TQuorProcResult r = s.Call("procGetFirstLastDataDate", {{"id_virt_chan_enum", "10"}, {"time_shift", 60}});
        EXPECT_EQ(r.ReturnValue, 0);
        EXPECT_EQ(r.Out.value("first_date").toDateTime().toString("yyyy-MM-dd HH:mm:ss"), "2026-03-01 13:00:00");
        EXPECT_EQ(r.Out.value("last_date").toDateTime().toString("yyyy-MM-dd HH:mm:ss"), "2026-03-01 13:04:00");
    }
    EXPECT_EQ(received("rpc").back().name, "sp_executesql");
    OdbcRaw raw(connString());
    ASSERT_TRUE(raw.connected()) << raw.error().toStdString();
    // Only the two inputs are parameter markers. The outputs and the return value land in local
    // variables, and the closing SELECT returns them as one row in the order rv, f, l, which is
    // the order compared below.
    const QString batch = "DECLARE @f datetime2(3), @l datetime2(3), @rv int; "
                          "EXEC @rv = dbo.procGetFirstLastDataDate @id_virt_chan_enum = ?, @time_shift = ?, "
                          "@first_date = @f OUTPUT, @last_date = @l OUTPUT; SELECT @rv AS rv, @f AS f, @l AS l";
    struct Case {
        const char *form;
        QString sql;
        bool prepared;
        // The name of the request on the wire. A batch with parameters travels inside a system
        // procedure, a different one when it is prepared first, while the call escape sends the
        // procedure's own name.
        const char *arrivesAs;
    } cases[] = {
        {"sp_executesql", batch, false, "sp_executesql"},
        {"prepared", batch, true, "sp_prepexec"},
        {"by name", "{call dbo.procGetFirstLastDataDate(?, ?)}", false, "dbo.procGetFirstLastDataDate"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        // Without this, a request recorded for an earlier case could satisfy the search below.
        server->clearReceived();
        ASSERT_TRUE(raw.run(c.sql, {wide("10", SQL_VARCHAR), integer(0)}, c.prepared)) << raw.error().toStdString();
        const auto rpcs = received("rpc");
        // Searched rather than taken from a fixed position, so other requests around the call do
        // not matter.
        const auto it = std::find_if(rpcs.begin(), rpcs.end(), [&](const tds::Received &r) { return r.name == c.arrivesAs; });
        ASSERT_NE(it, rpcs.end());
        EXPECT_TRUE(it->params.contains(QVariant(QStringLiteral("10"))));
        // The by-name form binds no outputs and has no closing SELECT, so there is no row to
        // compare and only its arrival is checked.
        if (QString(c.form) != "by name") {
            ASSERT_EQ(raw.results().size(), 1u);
            EXPECT_EQ(raw.results()[0][0], (QStringList{"0", t0, t4}));
        }
    }
    // A by-name call with its outputs bound through Qt.
    QSqlDatabase db = open();
    QSqlQuery q = forwardQuery(db);
    // Markers are matched by position: 0 is the return value, 1 and 2 the inputs, 3 and 4 the
    // outputs, in the script's parameter order.
    ASSERT_TRUE(q.prepare("{? = call dbo.procGetFirstLastDataDate(?, ?, ?, ?)}"));
    q.bindValue(0, 0, QSql::Out);
    q.bindValue(1, "10");
    q.bindValue(2, 0);
    // The empty QDateTime gives the output its type; its value is not sent as an input.
    q.bindValue(3, QDateTime(), QSql::Out);
    q.bindValue(4, QDateTime(), QSql::Out);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    EXPECT_EQ(q.boundValue(0).toInt(), 0);
    EXPECT_EQ(q.boundValue(3).toDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz"), t0);
    EXPECT_EQ(q.boundValue(4).toDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz"), t4);
}

// Every type the module uses goes out as a parameter and comes back as a column unchanged.
TEST_F(TdsServerTest, TypesRoundTrip)
{
    OdbcRaw raw(connString());
    ASSERT_TRUE(raw.connected()) << raw.error().toStdString();
    // 5003 characters are 10006 bytes in UTF-16, over the 8000 that a sized nvarchar can hold, so
    // the value needs the max form.
    const QString longText = QString(5000, QChar(0x0394)) + "end";
    // 7 + 9000 bytes, again over 8000. The zero bytes at the start show that the value is carried
    // by length and does not end at the first zero.
    const QByteArray bytes = QByteArray::fromHex("00ff10200000ab") + QByteArray(9000, 'x');
    // Sent with braces, 38 characters, and expected back without them, hence mid(1, 36). Upper
    // case is how the server writes a uniqueidentifier as text.
    const QString guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    // Several values sit on an edge: the smallest int, smallint's lower and tinyint's upper limit,
    // and 9007199254740993, which is 2^53 + 1 and would come back as ...992 had it passed through
    // a double.
    struct Case {
        const char *type;
        OdbcParam param;
        QString expected;
    } cases[] = {
        {"int", integer(-2147483647 - 1), "-2147483648"},
        {"bigint", integer(9007199254740993LL, SQL_BIGINT), "9007199254740993"},
        {"smallint", integer(-32768, SQL_SMALLINT), "-32768"},
        {"tinyint", integer(255, SQL_TINYINT), "255"},
        {"bit", integer(1, SQL_BIT), "1"},
        {"float", {SQL_C_DOUBLE, SQL_DOUBLE, 0.1}, "0.10000000000000001"},
        {"nvarchar(100)", wide("Δ 中 ř"), "Δ 中 ř"},
        {"nvarchar(max)", wide(longText, SQL_WLONGVARCHAR), longText},
        {"varchar(100)", wide("Grüße €", SQL_VARCHAR), "Grüße €"},
        {"varchar(max)", wide(QString(9000, 'a'), SQL_LONGVARCHAR), QString(9000, 'a')},
        {"varbinary(max)", {SQL_C_BINARY, SQL_LONGVARBINARY, bytes}, QString::fromLatin1(bytes.toHex())},
        {"datetime2(3)", stamp(utc(2024, 3, 31, 2, 30, 0, 7)), "2024-03-31 02:30:00.007"},
        {"uniqueidentifier", wide(guid), guid.mid(1, 36)},
        {"int", {SQL_C_SBIGINT, SQL_INTEGER, QVariant()}, "<null>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The type is written into the text while the value travels as a parameter, as in "DECLARE
        // @v int = ?; SELECT @v AS v".
        ASSERT_TRUE(raw.run(QStringLiteral("DECLARE @v %1 = ?; SELECT @v AS v").arg(c.type), {c.param})) << raw.error().toStdString();
        // A failure prints at most 60 characters of a long value. The size check then catches one
        // that was cut: the 9007 bytes must return as 18014 hex digits.
        EXPECT_EQ(raw.firstValue().left(60), c.expected.left(60));
        EXPECT_EQ(raw.firstValue().size(), c.expected.size());
    }
}

// What SQL Server refuses, this server refuses with the server's message.
TEST_F(TdsServerTest, RefusesWhatTheServerRefuses)
{
    // Held by pointer so that the loop can replace the connection after a case that leaves it
    // unusable.
    auto fresh = [this] { return std::make_unique<OdbcRaw>(connString()); };
    std::unique_ptr<OdbcRaw> raw = fresh();
    ASSERT_TRUE(raw->connected()) << raw->error().toStdString();
    struct Case {
        const char *what;
        QString sql;
        std::vector<OdbcParam> params;
        const char *message;
        bool driverSide = false;   // the driver refuses it, and its connection is not usable after
    } cases[] = {
        {"unknown procedure", "{call dbo.procNoSuch(?)}", {integer(1)}, "Could not find stored procedure 'dbo.procNoSuch'"},
        {"unknown parameter", "EXEC dbo.procIsAnyData @id_virt_chan_enum = ?, @nope = ?", {wide("10"), integer(1)},
         "@nope is not a parameter for procedure procIsAnyData"},
        {"missing parameter", "EXEC dbo.procIsAnyData", {}, "expects parameter '@id_virt_chan_enum', which was not supplied"},
        {"too many arguments", "{call dbo.procIsAnyData(?, ?, ?)}", {wide("10"), integer(1), integer(2)},
         "has too many arguments specified"},
        {"type clash", "EXEC dbo.procSelectNote @id_virtual_channel = ?, @date_time = ?", {integer(10), integer(5)},
         "Operand type clash: int is incompatible with datetime2"},
        {"conversion", "EXEC dbo.procSelectNote @id_virtual_channel = ?, @date_time = ?", {wide("ten"), stamp(utc(2026, 3, 1, 12, 0, 0, 0))},
         "Conversion failed when converting the nvarchar value 'ten' to data type int"},
        // Refused by the driver before it is sent, and by the server for bytes the code page lacks.
        {"varchar outside the code page", "EXEC dbo.procIsAnyData @id_virt_chan_enum = ?", {wide("1\xce\x94 中", SQL_VARCHAR)},
         "Error converting characters into server's character set", true},
        {"varchar bytes outside the code page", "EXEC dbo.procIsAnyData @id_virt_chan_enum = ?",
         {{SQL_C_BINARY, SQL_VARCHAR, QByteArray("1\x81")}}, "Error converting characters into server's character set"},
        {"unknown statement", "SELECT * FROM nowhere", {}, "does not know the statement"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Statements with parameters arrive as rpc and those without as batch, so the sum covers
        // both. It must grow by one when the server refuses and stay the same when the driver
        // does.
        const size_t before = received("rpc").size() + received("batch").size();
        EXPECT_FALSE(raw->run(c.sql, c.params));
        EXPECT_TRUE(raw->error().contains(c.message)) << raw->error().toStdString();
        EXPECT_EQ(received("rpc").size() + received("batch").size(), before + (c.driverSide ? 0 : 1));
        if (c.driverSide)
            raw = fresh();
        // The session stays usable after a refusal.
        ASSERT_TRUE(raw->run("select @@spid as SPID")) << raw->error().toStdString();
    }
}

// Log-ins the server refuses: wrong password (18456), a database it will not open (4060),
// one it does not have.
TEST_F(TdsServerTest, RefusedLogInsCarryTheServersNumbers)
{
    struct Case {
        const char *what;
        std::function<void(tds::Behaviour &)> set;
        QString database;
        // In ascending order, since the numbers found are sorted before the comparison.
        std::vector<int> natives;
    } cases[] = {
        {"wrong password", [](tds::Behaviour &b) { b.login = "quor"; b.password = "other"; }, TdsDbName, {18456}},
        {"refused database", [](tds::Behaviour &b) { b.refusedDatabase = TdsDbName; }, TdsDbName, {4060, 18456}},
        {"unknown database", [](tds::Behaviour &) {}, "NoSuchDb", {4060, 18456}},
        {"every log-in refused", [](tds::Behaviour &b) { b.refuseLogins = true; }, TdsDbName, {18456}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from default behaviour, so no setting carries over from the one before.
        tds::Behaviour b;
        c.set(b);
        server->setBehaviour(b);
        std::vector<TQuorOdbcDiagRecord> records;
        ASSERT_FALSE(quorodbc::probeConnect(connString(c.database), 5, &records));
        std::vector<int> natives;
        // Records with native number 0 carry no server error number and are left out.
        for (const TQuorOdbcDiagRecord &r : records)
            if (r.NativeError)
                natives.push_back(r.NativeError);
        std::sort(natives.begin(), natives.end());
        EXPECT_EQ(natives, c.natives) << quorodbc::recordsText(records).toStdString();
        // All four refusals fall into class 2, whichever numbers they carry. The TLS tests expect
        // 3 where the connection fails before a log-in.
        EXPECT_EQ(quorodbc::classifyConnectFailure(records), 2);
    }
    // With the defaults back, the same probe succeeds, which ties the failures above to the
    // settings.
    server->setBehaviour(tds::Behaviour{});
    std::vector<TQuorOdbcDiagRecord> records;
    EXPECT_TRUE(quorodbc::probeConnect(connString(), 5, &records)) << quorodbc::recordsText(records).toStdString();
}

// The product version the server is told to report, in the log-in and in xp_msver.
TEST_F(TdsServerTest, ReportsTheChosenVersion)
{
    // The text must come back exactly as set: the three-part version is not padded to four.
    for (const char *version : {"9.0.5000", "11.0.2100.60", "16.0.1000.6"}) {
        SCOPED_TRACE(version);
        tds::Behaviour b;
        b.version = version;
        // Set before connecting, because the log-in already reports the version.
        server->setBehaviour(b);
        OdbcRaw raw(connString());
        ASSERT_TRUE(raw.connected()) << raw.error().toStdString();
        ASSERT_TRUE(raw.run("execute xp_msver ProductVersion")) << raw.error().toStdString();
        ASSERT_EQ(raw.results().size(), 1u);
        // Column 3 of an xp_msver row is Character_Value. value(3) yields an empty string for a
        // shorter row, so the check fails without reading past the end.
        EXPECT_EQ(raw.results()[0][0].value(3), version);
        ASSERT_TRUE(raw.run("SELECT SERVERPROPERTY('ProductVersion')"));
        EXPECT_EQ(raw.firstValue(), version);
    }
}

// A cancel reaches the server as an attention and ends a slow select at once; the session
// goes on.
TEST_F(TdsServerTest, AttentionEndsASlowStatement)
{
    tds::Behaviour b;
    b.delayPattern = "procSelectFlatData";
    b.delayMs = 60000;  // an answer no cancel can outwait: ending before it is the cancel's doing
    server->setBehaviour(b);
    OdbcRaw raw(connString());
    ASSERT_TRUE(raw.connected()) << raw.error().toStdString();
    QElapsedTimer t;
    t.start();
    // Starts as true so that the check for false proves the run returned a failure. The worker
    // writes it and this thread reads it only after join().
    bool ok = true;
    std::thread worker([&] {
        ok = raw.run("EXEC dbo.procSelectFlatData @id_virt_chan_enum = ?, @first_date = ?, @last_date = ?, @time_shift = 0",
                     {wide("10"), stamp(utc(2026, 2, 1, 0, 0, 0, 0)), stamp(utc(2026, 4, 1, 0, 0, 0, 0))});
    });
    // Cancel once the statement is on the server, not before it was sent.
    while (received("rpc").empty() && t.elapsed() < b.delayMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Called from this thread while run() still blocks in the worker. The wait above also ends
    // after delayMs, so a statement that never arrives cannot hang the test.
    raw.cancel();
    worker.join();
    EXPECT_FALSE(ok);
    EXPECT_LT(t.elapsed(), b.delayMs) << "the statement ran until the server answered";
    EXPECT_EQ(received("attention").size(), 1u);
    server->setBehaviour(tds::Behaviour{});
    // Run on the same connection, so it also shows that the cancel left nothing unread on it.
    ASSERT_TRUE(raw.run("select @@spid as SPID")) << raw.error().toStdString();
}

// A restart on the same port ends the old connections; new ones log in again. A drop ends
// the connection that sends the named statement.
TEST_F(TdsServerTest, RestartAndDropEndConnections)
{
    OdbcRaw before(connString());
    ASSERT_TRUE(before.connected()) << before.error().toStdString();
    const quint16 port = server->port();
    ASSERT_TRUE(server->restart());
    // Clients keep their connection string across a restart, so the port has to stay the same.
    EXPECT_EQ(server->port(), port);
    EXPECT_FALSE(before.run("select @@spid as SPID"));
    OdbcRaw after(connString());
    ASSERT_TRUE(after.connected()) << after.error().toStdString();
    EXPECT_TRUE(after.run("select @@spid as SPID")) << after.error().toStdString();
    tds::Behaviour b;
    b.dropPattern = "GETUTCDATE";
    server->setBehaviour(b);
    EXPECT_FALSE(after.run("SELECT GETUTCDATE() as utcdate"));
    // This text does not match the drop pattern, so its failure shows that the connection itself
    // is gone.
    EXPECT_FALSE(after.run("select @@spid as SPID"));
    // One log-in each for before and after: the count runs on across the restart, and the failed
    // statements do not log in again.
    EXPECT_EQ(server->logins(), 2);
}

} // namespace
