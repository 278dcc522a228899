// The alter-script engine: parsing of sections and parts over a fake connection, the version
// texts, the limit, progress, and a real upgrade of a SQLite measurement file.
#include "DbFixture.h"
#include "TestEnv.h"
#include "db/QuorAlterScript.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "model/QuorExceptions.h"
#include "model/QuorVersioning.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace quortest;

namespace {

// The expected texts are built by constructing the exceptions and reading message() back, so
// whatever the exception classes do to a text is in the expectation too. This one ends with an
// open bracket: a test appends the detail and the closing bracket itself.
const QString kCorruptApp = EQuorApp(QStringLiteral("[Internal] TQuorDMBase.UpgradeDatabase - Corrupted ALTER SCRIPT (")).message();
const QString kUpgradeFailed = EQuorSrvFeed(QStringLiteral("[Error occured database upgrading]")).message();
// The error that leaves UpgradeDatabase is the outer text followed directly by the inner one, with
// no separator between them.
const QString kCorrupt = kUpgradeFailed + kCorruptApp;

// The major number sits in the low 16 bits and the minor in the high 16, so v(20, 2) is 20 + 2 *
// 65536 = 131092. Comparing packed values as plain numbers therefore orders them by minor first:
// v(15, 9) is 589839, while v(16, 0) is only 16.
constexpr quint32 v(quint32 major, quint32 minor) { return major | (minor << 16); }

// Records what the engine runs; the database version moves when a part says "SET x.y".
class FakeTarget : public IQuorUpgradeConnection {
public:
    quint32 Version = 0;
    QStringList Log;
    QString FailOn;  // a part holding this text fails
    int Opens = 0, Closes = 0;

    void Open(const TConnParams &) override { ++Opens; }
    void Close() override { ++Closes; }
    quint32 ReadDbVersion() override { return Version; }
    void ExecScript(const QString &AText) override
    {
        const QString t = AText.trimmed();
        // The throw comes before the append, so Log holds only parts that succeeded. The isEmpty
        // test is needed because contains() is true for an empty text, which would make every part
        // fail.
        if (!FailOn.isEmpty() && t.contains(FailOn))
            throw EQuorSqlite(QStringLiteral("server says no"));
        Log << t;
        // Only the exact prefix "SET " moves the version: "SET 20.0" hands "20.0" to StrToVer,
        // which throws EQuorApp for a malformed text.
        if (t.startsWith(QLatin1String("SET ")))
            Version = TQuorDMBase::StrToVer(t.mid(4));
    }
    void BeginSection() override { Log << QStringLiteral("begin"); }
    void CommitSection() override { Log << QStringLiteral("commit"); }
    // A rollback is only logged. Version is not put back, so a test that fails a part after a SET
    // in the same section would still see the new version.
    void RollbackSection() override { Log << QStringLiteral("rollback"); }
    // The count and the lookup answer from the program's real list, so the engine checks a script
    // against the same versions as with a real database. The lookup tests the range first, which
    // makes an index past the end a plain false.
    int UpgradeVerCount() override { return UpgradeDbVerList().size(); }
    bool IsUpgradeVerAt(int i, quint32 ver) override { return i >= 0 && i < UpgradeDbVerList().size() && UpgradeDbVerList()[i] == ver; }
    // Zero rows for any query means that no patch condition looks met; PatchFake overrides this to
    // steer the conditions.
    int CountRows(const QString &) override { return 0; }
    quint32 ReadNewestVersion() override { return Version; }
    void Exec(const QString &) override {}
};

// Builds one section: the header lines, the header end marker, then the parts with a separator
// line between them. The separator stands only between parts, so three parts give two separators.
// A countText replaces partsCnt, which lets a test write a count that is not a number or does not
// match the parts.
QByteArray section(const QString &from, const QString &to, int partsCnt, const QStringList &parts,
                   const QString &countText = {})
{
    QString s = QStringLiteral("-- upgrade\nFROM: %1\nTO: %2\nPARTS_CNT: %3\n").arg(from, to,
                                                                                countText.isEmpty() ? QString::number(partsCnt) : countText);
    s += QLatin1String(kAlterHeaderEnd) + QLatin1Char('\n');
    s += parts.join(QLatin1Char('\n') + QLatin1String(kAlterNextPart) + QLatin1Char('\n'));
    return s.toUtf8();
}

QByteArray script(const QList<QByteArray> &sections)
{
    QByteArray s;
    for (int i = 0; i < sections.size(); ++i) {
        // The splitter goes before each section but the first, so the text has no trailing
        // splitter; a test that wants one adds it.
        if (i)
            s += QByteArray("\n") + kAlterSplitter + "\n";
        s += sections[i];
    }
    return s;
}

// Version i of the list, and beyond its end the versions that would follow 20.2 (20.2, 20.3, ...).
QString listVersion(int i)
{
    const QList<quint32> &l = UpgradeDbVerList();
    // With 22 entries in the list, index 21 is still read from it and gives 20.1, index 22 gives
    // "20.2" and index 23 gives "20.3".
    return i < l.size() ? VerToStr(l[i]) : QStringLiteral("20.%1").arg(2 + i - l.size());
}

// The first sections of the version list, each moving the database one step on; more sections
// than the list has go on past its end.
QList<QByteArray> chain(int count)
{
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i) {
        const QString from = listVersion(i);
        const QString to = listVersion(i + 1);
        // The second part tells FakeTarget to take on the target version, as a real script would
        // do by writing its version row. Since section i starts where section i - 1 ended,
        // chain(22) runs from 0.0 up to 20.2.
        out << section(from, to, 2, {QStringLiteral("step %1").arg(i), QStringLiteral("SET %1").arg(to)});
    }
    return out;
}

// Returns the message of the upgrade error, or "<no error>" when the call returns normally. Only
// EQuorSrvFeed is caught, so an inner EQuorApp or EQuorSqlite that leaves the engine unwrapped
// escapes from here and fails the test.
QString runExpectingError(const QByteArray &text, FakeTarget &t, bool useLimit = false, quint32 limit = 0)
{
    // The path does not exist on purpose: sections run on the target t that is passed in, so the
    // module needs no database of its own.
    auto dm = sqliteModule(QStringLiteral("/nonexistent/none.db"));
    QBuffer buf;
    buf.setData(text);
    buf.open(QIODevice::ReadOnly);
    try {
        dm->UpgradeDatabase(TConnParams{}, &buf, useLimit, limit, t, {});
    } catch (const EQuorSrvFeed &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}



} // namespace

TEST(AlterScript, StrToVerTable)
{
    EXPECT_EQ(TQuorDMBase::StrToVer(QStringLiteral("20.2")), 131092u);
    EXPECT_EQ(TQuorDMBase::StrToVer(QStringLiteral(" 4.1 ")), v(4, 1));
    EXPECT_EQ(TQuorDMBase::StrToVer(QStringLiteral("0.0")), 0u);
    // Each text breaks one rule: a missing minor or major, a letter, a third number, nothing at
    // all, a sign, and 70000, which does not fit the 16 bits of a major number (65535 at most).
    for (const char *bad : {"4", "a.1", "4.1.2", "", ".1", "4.", "-1.0", "70000.0"}) {
        try {
            TQuorDMBase::StrToVer(QString::fromLatin1(bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const EQuorApp &e) {
            EXPECT_EQ(e.message(), kCorruptApp + QStringLiteral("inner proc StrToVer)"));
        }
    }
}

TEST(AlterScript, VersionListHasTheTwentyTwoStartVersions)
{
    const QList<quint32> &l = UpgradeDbVerList();
    // This has to be an ASSERT, because the lines below index up to l[16] and would read out of
    // bounds on a shorter list.
    ASSERT_EQ(l.size(), 22);
    EXPECT_EQ(l.front(), v(0, 0));
    EXPECT_EQ(l[2], v(4, 1));
    EXPECT_EQ(l[16], v(16, 1));
    EXPECT_EQ(l.back(), v(20, 1));
    auto dm = sqliteModule(QStringLiteral("/nonexistent/none.db"));
    EXPECT_EQ(dm->GetUpgradeVerCount(), 22);
    for (int i = 0; i < 22; ++i)
        EXPECT_TRUE(dm->IsUpgradeVerAt(i, l[i])) << i;
    // 20.2 is where the last section leads and not a version to start from, so it is not in the
    // list. Index 22 is one past the end and must be answered with false.
    EXPECT_FALSE(dm->IsUpgradeVerAt(22, v(20, 2)));
}

TEST(AlterScript, RunsEverySectionFromTheDatabaseVersionOnInTransactions)
{
    FakeTarget t;
    // 19.0 is entry 19 of the list, so sections 0 to 18 start below the database version and are
    // passed over. Sections 19, 20 and 21 run.
    t.Version = v(19, 0);
    EXPECT_EQ(runExpectingError(script(chain(22)), t), QStringLiteral("<no error>"));
    EXPECT_EQ(t.Version, v(20, 2));
    // Every section has its own begin and commit, so a later failure can cost no more than the
    // section it happens in.
    EXPECT_EQ(t.Log, (QStringList{"begin", "step 19", "SET 20.0", "commit", "begin", "step 20", "SET 20.1", "commit",
                                  "begin", "step 21", "SET 20.2", "commit"}));
    // The three sections share one connection, opened and closed once around the whole run.
    EXPECT_EQ(t.Opens, 1);
    EXPECT_EQ(t.Closes, 1);
}

TEST(AlterScript, CorruptedScriptDetails)
{
    struct Case {
        const char *name;
        QByteArray text;
        QString detail;
    };
    // The first section is right, but the second claims to start at 4.1 while entry 1 of the list
    // is 4.0. The start version is compared by position, so a version that is in the list at
    // another place is refused as well.
    QList<QByteArray> secondFrom41 = chain(1);
    secondFrom41 << section(QStringLiteral("4.1"), QStringLiteral("5.0"), 1, {QStringLiteral("x")});
    // The 23rd section starts from 20.2, for which the list of 22 has no entry.
    QList<QByteArray> tooMany = chain(23);
    // The header end marker follows "PARTS_CNT:" directly, so there is no text between them to
    // take as the count.
    const QByteArray noHeaderEnd = QByteArray("FROM: 0.0\nTO: 4.0\nPARTS_CNT:") + kAlterHeaderEnd;
    const Case cases[] = {
        {"no from", "nothing here", QStringLiteral("Getting \"from: failed")},
        {"short from", "FROM:1.TO: 4.0 PARTS_CNT: 1", QStringLiteral("Getting \"from: failed")},
        {"no to", "FROM: 0.0 \nTO:4.", QStringLiteral("Getting \"to\" failed")},
        {"bad version", "FROM: zero\nTO: 4.0\nPARTS_CNT: 1", QStringLiteral("inner proc StrToVer")},
        {"nothing before the header end", noHeaderEnd, QStringLiteral("Getting \"parts count\" failed")},
        {"count not a number", section(QStringLiteral("0.0"), QStringLiteral("4.0"), 0, {QStringLiteral("x")}, QStringLiteral("two")),
         QStringLiteral("Convert \"parts count\" to INT failed")},
        {"second section from 4.1", script(secondFrom41),
         QStringLiteral("\"From\" version is different then current in constant array UPGRADE_DB_VER_LIST")},
        {"more sections than the list", script(tooMany),
         QStringLiteral("Upgrades in alter script file are different then entered int constant array UPGRADE_DB_VER_LIST")},
    };
    for (const Case &c : cases) {
        FakeTarget t;
        // At 20.2 the database is past every start version in these scripts, so no section would
        // run. The errors still come, which shows that headers are checked even for sections that
        // are passed over.
        t.Version = v(20, 2);
        EXPECT_EQ(runExpectingError(c.text, t), kCorrupt + c.detail + QLatin1Char(')')) << c.name;
        // The connection has to be closed on the error path too.
        EXPECT_EQ(t.Closes, 1) << c.name;
    }
}

TEST(AlterScript, MissingStreamIsCorrupted)
{
    FakeTarget t;
    auto dm = sqliteModule(QStringLiteral("/nonexistent/none.db"));
    try {
        dm->UpgradeDatabase(TConnParams{}, nullptr, false, 0, t, {});
        FAIL();
    } catch (const EQuorSrvFeed &e) {
        EXPECT_EQ(e.message(), kCorrupt + QStringLiteral("parameter Stream not assigned)"));
    }
    // The stream is checked before the connection is opened, so there is nothing to close here.
    EXPECT_EQ(t.Opens, 0);
}

TEST(AlterScript, MorePartsThanDeclaredStopsBeforeTheExtraPartAndRollsBack)
{
    FakeTarget t;
    t.Version = v(0, 0);
    const QByteArray text = section(QStringLiteral("0.0"), QStringLiteral("4.0"), 2,
                                    {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    // The surplus is noticed only when the third part is reached. By then "one" and "two" have
    // run, and the rollback is what takes them back.
    EXPECT_EQ(runExpectingError(text, t),
              kCorrupt + QStringLiteral("Parts count is different then entered in \"parts count\" in header)"));
    EXPECT_EQ(t.Log, (QStringList{"begin", "one", "two", "rollback"}));
}

TEST(AlterScript, FailingPartNamesItsPlaceAndTheServerText)
{
    FakeTarget t;
    t.Version = v(0, 0);
    t.FailOn = QStringLiteral("bad");
    QList<QByteArray> s = chain(1);
    s << section(QStringLiteral("4.0"), QStringLiteral("4.1"), 2, {QStringLiteral("fine"), QStringLiteral("bad")});
    // Parts are numbered from 1 within their section, so "bad" is part 2 of 4.0 to 4.1. The
    // server's own text follows after a line break, inside the closing bracket.
    EXPECT_EQ(runExpectingError(script(s), t),
              kCorrupt + QStringLiteral("Execution alter script part failed (From: 4.0 To: 4.1 Part: 2.)\r\nserver says no)"));
    // The first section was committed before the second began, so it stays. "bad" is missing from
    // the log because the fake throws before logging.
    EXPECT_EQ(t.Log, (QStringList{"begin", "step 0", "SET 4.0", "commit", "begin", "fine", "rollback"}));
}

TEST(AlterScript, LimitStopsBeforeSectionsAboveIt)
{
    FakeTarget t;
    t.Version = v(14, 0);
    // A section runs while its target version does not exceed the limit, so the one that ends
    // exactly at 16.0 is included.
    EXPECT_EQ(runExpectingError(script(chain(22)), t, true, v(16, 0)), QStringLiteral("<no error>"));
    // 14.0 -> 15.0 and 15.0 -> 16.0 run; 16.0 -> 16.1 and later do not.
    EXPECT_EQ(t.Version, v(16, 0));
    // A limit is compared by major first: 15.9 is below 16.0.
    FakeTarget t2;
    t2.Version = v(14, 0);
    // The section 15.0 to 16.0 must stop here. Compared as packed numbers, 16 is below 589839 and
    // it would run, so the engine has to compare major and minor separately.
    runExpectingError(script(chain(22)), t2, true, v(15, 9));
    EXPECT_EQ(t2.Version, v(15, 0));
}

TEST(AlterScript, EmptyScriptAndTrailingSplitterDoNothing)
{
    FakeTarget t;
    t.Version = v(20, 2);
    EXPECT_EQ(runExpectingError(QByteArray(), t), QStringLiteral("<no error>"));
    // The trailing splitter leaves a last piece with nothing but a line break in it. That piece
    // must be ignored and not reported as a section without FROM. The two real sections are below
    // 20.2 and are passed over.
    EXPECT_EQ(runExpectingError(script(chain(2)) + "\n" + kAlterSplitter + "\n", t), QStringLiteral("<no error>"));
    EXPECT_TRUE(t.Log.isEmpty());
}

TEST(AlterScript, ProgressArguments)
{
    FakeTarget t;
    t.Version = v(4, 0);
    struct Call { int s, p; QString st, pt; };
    QList<Call> calls;
    QList<QByteArray> s = chain(2);
    // This section has three parts so that the part percentages need rounding, which the two parts
    // of a chain section do not.
    s << section(QStringLiteral("4.1"), QStringLiteral("5.0"), 3, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("SET 5.0")});
    auto dm = sqliteModule(QStringLiteral("/nonexistent/none.db"));
    QBuffer buf;
    buf.setData(script(s));
    buf.open(QIODevice::ReadOnly);
    dm->UpgradeDatabase(TConnParams{}, &buf, false, 0, t, [&](int ps, int pp, const QString &st, const QString &pt) {
        calls << Call{ps, pp, st, pt};
    });
    // Each of the three sections reports once while being verified, even the first, which is below
    // 4.0 and does not run. The two and three parts that run then report once each.
    ASSERT_EQ(calls.size(), 3 + 2 + 3);
    EXPECT_EQ(calls[0].s, 5);   // (0 + 1) * 100 / 22
    EXPECT_EQ(calls[0].p, 0);
    EXPECT_EQ(calls[0].st, QStringLiteral("Verifying if upgrade from 0.0 is possible"));
    EXPECT_EQ(calls[0].pt, QString());
    // (1 + 1) * 100 / 22 is 9.09, which rounds to 9. The section percentage counts against the 22
    // entries of the list and not against the three sections in this script.
    EXPECT_EQ(calls[1].s, 9);   // section 1, 4.0: verifying, then its two parts
    EXPECT_EQ(calls[2].p, 50);
    EXPECT_EQ(calls[2].st, QStringLiteral("Upgrading from 4.0"));
    EXPECT_EQ(calls[2].pt, QStringLiteral("Part 1 upgraded"));
    EXPECT_EQ(calls[3].p, 100);
    // (2 + 1) * 100 / 22 is 13.6 and is rounded up to 14, so the value is rounded and not cut off.
    EXPECT_EQ(calls[4].s, 14);
    EXPECT_EQ(calls[5].p, 33);
    // Two of three parts is 66.7 percent, rounded to 67.
    EXPECT_EQ(calls[6].p, 67);
    EXPECT_EQ(calls[7].pt, QStringLiteral("Part 3 upgraded"));
    EXPECT_EQ(t.Version, v(5, 0));
}

// ---- a real SQLite file ----

namespace {

quint32 fileVersion(TQuorDMBase &dm, const QString &file) { return dm.ReadDbVersionOnSettingsConn(sqliteParams(file)); }

QByteArray sqliteStep(const QString &from, const QString &to, int order, const QStringList &extra)
{
    QStringList parts = extra;
    const QStringList t = to.split(QLatin1Char('.'));
    // The version row is written by a part of its own after the extra ones, so a failure in an
    // earlier part means it is not reached. The declared count is taken from the finished list and
    // includes it.
    parts << QStringLiteral("INSERT INTO keyVersion (major, minor, version_order) VALUES (%1, %2, %3)")
                 .arg(t[0], t[1]).arg(order);
    return section(from, to, parts.size(), parts);
}

// A script of all the start versions whose last section leads from 20.1 to 20.2.
QByteArray sqliteScript(const QStringList &partsOf202)
{
    QList<QByteArray> s = chain(21);  // never run on this database: it is past them
    // 21 chain sections plus this one make 22. That puts the step from 20.1 at index 21, where the
    // list has 20.1; with fewer sections before it the position check would refuse the script.
    s << sqliteStep(QStringLiteral("20.1"), QStringLiteral("20.2"), 3, partsOf202);
    return script(s);
}

} // namespace

TEST(AlterScriptSqlite, UpgradeMovesTheVersionAndAFailingPartLeavesTheOldOne)
{
    ScratchDir dir;
    const QString file = dir.file("u.db");
    createEmptyDb(file);
    auto dm = sqliteModule(file);
    // Bring the file back to 20.1 to have something to upgrade.
    {
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(file, false));
        // The version of a file comes from its keyVersion rows, so without the 20.2 row the file
        // counts as 20.1. The tables themselves stay as they are.
        quorsqlite::execSql(c.Db(), QStringLiteral("DELETE FROM keyVersion WHERE major = 20 AND minor = 2"));
    }
    ASSERT_EQ(fileVersion(*dm, file), v(20, 1));

    // A failing second part: the table of the first part and the version stay as they were.
    const QByteArray failing = sqliteScript({QStringLiteral("CREATE TABLE tabUpgradeProbe (x INTEGER)"),
                                             QStringLiteral("INSERT INTO noSuchTable VALUES (1)")});
    QBuffer buf;
    buf.setData(failing);
    buf.open(QIODevice::ReadOnly);
    try {
        dm->UpgradeDbToCurrent(sqliteParams(file), &buf, {});
        FAIL() << "no error";
    } catch (const EQuorSrvFeed &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Execution alter script part failed (From: 20.1 To: 20.2 Part: 2.)\r\n")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("noSuchTable"))) << e.message().toStdString();
    }
    EXPECT_EQ(fileVersion(*dm, file), v(20, 1));
    {
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(file, true));
        // sqlite_master lists the tables of the file, so no row means that the rollback took the
        // new table back as well.
        EXPECT_EQ(quorsqlite::selectSql(c.Db(), QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'tabUpgradeProbe'")).RecordCount(), 0);
    }

    // The sound script: the table is there and the version moved.
    const QByteArray sound = sqliteScript({QStringLiteral("CREATE TABLE tabUpgradeProbe (x INTEGER)\ngo\nINSERT INTO tabUpgradeProbe VALUES (7)")});
    QBuffer buf2;
    buf2.setData(sound);
    buf2.open(QIODevice::ReadOnly);
    EXPECT_FALSE(dm->UpgradeDbToCurrent(sqliteParams(file), &buf2, {}));
    EXPECT_EQ(fileVersion(*dm, file), v(20, 2));
    TQuorSqliteConn c;
    ASSERT_TRUE(c.Open(file, true));
    EXPECT_EQ(quorsqlite::selectSql(c.Db(), QStringLiteral("SELECT x FROM tabUpgradeProbe")).Value(0, 0).toInt(), 7);
}

TEST(AlterScriptSqlite, LimitKeepsTheVersionAndAMissingFileIsAnUpgradeError)
{
    ScratchDir dir;
    const QString file = dir.file("u.db");
    createEmptyDb(file);
    auto dm = sqliteModule(file);
    {
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(file, false));
        quorsqlite::execSql(c.Db(), QStringLiteral("DELETE FROM keyVersion WHERE major = 20 AND minor = 2"));
    }
    QBuffer buf;
    // With no extra parts the last section holds only the version row, so the version alone tells
    // whether it ran.
    buf.setData(sqliteScript({}));
    buf.open(QIODevice::ReadOnly);
    // The limit equals the version the file already has. The one section left leads to 20.2, above
    // the limit, so nothing runs and no error is raised.
    dm->UpgradeDbFromTo(sqliteParams(file), &buf, true, v(20, 1), {});
    EXPECT_EQ(fileVersion(*dm, file), v(20, 1));

    // The first call has read the buffer, so it is rewound to give the second call the same script
    // from its start.
    buf.seek(0);
    try {
        dm->UpgradeDbToCurrent(sqliteParams(dir.file("missing.db")), &buf, {});
        FAIL();
    } catch (const EQuorSrvFeed &e) {
        // Only the beginning is compared, since the rest of the text depends on how opening the
        // missing file fails.
        EXPECT_TRUE(e.message().startsWith(kUpgradeFailed)) << e.message().toStdString();
    }
}

TEST(AlterScriptSqlite, PatchesLeaveACurrentDatabaseAloneAndNeverRaise)
{
    ScratchDir dir;
    const QString file = dir.file("p.db");
    createEmptyDb(file);
    auto dm = sqliteModule(file);
    int called = 0;
    for (int kind : {3, 4, 7})
        dm->ApplyDbPatches(kind, sqliteParams(file), [&](void *) { ++called; }, nullptr);
    // The call must return normally although the file cannot be opened; an exception would fail
    // the test.
    dm->ApplyDbPatches(4, sqliteParams(dir.file("missing.db")), [&](void *) { ++called; }, nullptr);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(fileVersion(*dm, file), v(20, 2));
    // Starting from a text that is not empty shows that GetReservedText clears it, and does not
    // merely leave it untouched.
    QString reserved = QStringLiteral("x");
    dm->GetReservedText(reserved);
    EXPECT_TRUE(reserved.isEmpty());
}

namespace {

class PatchFake : public FakeTarget {
public:
    // Keyed by the exact text of the query; a query that is not in the map counts 0 rows. If the
    // wording of a patch query changes, the patch seems not to apply until the keys in the test
    // are changed with it.
    QMap<QString, int> Rows;
    QStringList Execs;
    bool FailCount = false;
    int CountRows(const QString &ASql) override
    {
        if (FailCount)
            throw EQuorSqlite(QStringLiteral("down"));
        return Rows.value(ASql);
    }
    // Batches are kept apart from Log, so a test can compare the executed text unchanged and
    // untrimmed.
    void Exec(const QString &ASql) override { Execs << ASql; }
};

} // namespace

TEST(AlterScript, PatchKinds)
{
    int called = 0;
    auto cb = [&](void *) { ++called; };
    PatchFake a;  // kind 4 on 9.0 with sensor type 93: the callback
    a.Version = v(9, 0);
    a.Rows[QStringLiteral("select null from keySensTypes where id_sens_type = 93")] = 1;
    // The second argument is the program's version. Kind 4 goes by the database version and the
    // sensor type, so it reaches the callback even with the program at 20.2.
    ApplyDbPatchesOn(4, v(20, 2), a, cb, nullptr);
    EXPECT_EQ(called, 1);
    a.FailCount = true;  // a failing check ends quietly
    ApplyDbPatchesOn(4, v(20, 2), a, cb, nullptr);
    // The count is still 1: the exception from CountRows neither leaves the function nor lets the
    // callback run.
    EXPECT_EQ(called, 1);

    PatchFake b;  // kind 3 runs only when the program is at 9.0 too, on an 8.0 history without type 65
    b.Version = v(9, 0);
    b.Rows[QStringLiteral("select null from keyVersion where major = 8 and minor = 0")] = 1;
    // The database conditions for kind 3 are met here; only the program version of 20.2 holds the
    // batch back.
    ApplyDbPatchesOn(3, v(20, 2), b, cb, nullptr);
    EXPECT_TRUE(b.Execs.isEmpty());
    ApplyDbPatchesOn(3, v(9, 0), b, cb, nullptr);
    ASSERT_EQ(b.Execs.size(), 1);
    EXPECT_EQ(b.Execs[0], Patch90Batch());
    // With type 65 present the patch counts as applied, so a repeated call adds no second batch.
    b.Rows[QStringLiteral("select null from keySensTypes where id_sens_type = 65")] = 1;
    ApplyDbPatchesOn(3, v(9, 0), b, cb, nullptr);
    EXPECT_EQ(b.Execs.size(), 1);
}

TEST(AlterScriptSqlite, Patch90BatchRunsOnTheSchema)
{
    ScratchDir dir;
    const QString file = dir.file("p.db");
    createEmptyDb(file);
    TQuorSqliteConn c;
    ASSERT_TRUE(c.Open(file, false));
    // Splitting at semicolons works as long as no statement has one inside a text literal. Pieces
    // with only white space, such as the one after the last semicolon, are skipped.
    for (const QString &stmt : Patch90Batch().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!stmt.trimmed().isEmpty())
            quorsqlite::execSql(c.Db(), stmt.trimmed());
    // BETWEEN includes both ends, so 65 to 72 is eight types.
    EXPECT_EQ(quorsqlite::selectSql(c.Db(), QStringLiteral("SELECT id_sens_type FROM keySensTypes WHERE id_sens_type BETWEEN 65 AND 72")).RecordCount(), 8);
    // Exact comparison is right here: 0.3 in the SQL and 0.3 in C++ are read as the same nearest
    // double, and no arithmetic happens in between.
    EXPECT_EQ(quorsqlite::selectSql(c.Db(), QStringLiteral("SELECT anlg_bias FROM keyDataTypes WHERE id_data_type = 4")).Value(0, 0).toDouble(), 0.3);
}
