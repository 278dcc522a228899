// The procedures of the SQLite measurement database, on files made by the creation script.
#include "DbFixture.h"
#include "TestEnv.h"
#include "db/sqlite/QuorSqliteProcs.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace quortest;
using namespace quorsqlite;

namespace {

// Test bed for the TEST_F cases: googletest builds a new object for each one and SetUp makes the
// database again, so a test may delete rows, drop tables or change the configuration without
// upsetting the next. The tests work on conn.Db() directly and build their own TQuorSqliteProcs on
// it.
class SqliteProcs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file has to exist before Open is called. A failed ASSERT in SetUp makes googletest
        // skip the test body, so no test runs on a closed connection.
        file = dir.file("m.db");
        createFixtureDb(file);
        ASSERT_TRUE(conn.Open(file, false)) << conn.LastError().toStdString();
    }
    // Keeps the row order of the result, so comparing with a list checks the sorting as well as
    // which channels came back.
    QList<int> ids(const TQuorRowSet &r) const
    {
        QList<int> out;
        for (int i = 0; i < r.RecordCount(); ++i)
            out << r.Value(i, "id_virtual_channel").toInt();
        return out;
    }
    // Members are destroyed in reverse order, so conn goes before dir, the directory its database
    // file lies in.
    ScratchDir dir;
    QString file;
    TQuorSqliteConn conn;
};

} // namespace

TEST(SqliteScript, BatchesSplitAtGoLinesOnly)
{
    // A separator is a line holding just "go" in either case, with blanks or tabs around it
    // ignored: " GO " and "Go\t" split, while "go;", "GOTO x" and "go 2" stay in the batch as
    // text. Each kept line gets a "\n" of its own.
    const QStringList b = splitScriptBatches({"a", " GO ", "b", "Go\t", "go;", "GOTO x", "go 2", "-- only a comment",
                                              "go", "go", "last"});
    // the empty batch between the two "go" lines is left out
    EXPECT_EQ(b, (QStringList{"a\n", "b\n", "go;\nGOTO x\ngo 2\n-- only a comment\n", "last\n"}));
    EXPECT_EQ(splitScriptBatches({"x", "go", "y"}).last(), "y\n"); // a last batch without "go" counts
}

TEST(SqliteScript, IdsTextAcceptsIntegersOnly)
{
    EXPECT_EQ(parseIdsText("12, 15, 3"), (QList<int>{12, 15, 3}));
    EXPECT_EQ(parseIdsText("7"), QList<int>{7});
    // Empty text means no ids and is accepted, but an empty element between commas, as in "1,,2"
    // below, throws.
    EXPECT_TRUE(parseIdsText("").isEmpty());
    for (const char *bad : {"1, x", "1; DROP TABLE tabDevices", "1,,2", "1.5", "+3", "1, 2)"})
        EXPECT_THROW(parseIdsText(bad), EQuorSqlite) << bad;
    EXPECT_THROW(parseIdsText(QString(2501, '1')), EQuorSqlite);
}

TEST(SqliteScript, PasswordHashesAreSaltedAndChecked)
{
    // The same password gives two different texts because of the salt, so stored values can't be
    // compared as strings; verifyPassword has to do it.
    const QString a = hashPassword("secret"), b = hashPassword("secret");
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains("secret"));
    EXPECT_TRUE(verifyPassword("secret", a));
    EXPECT_FALSE(verifyPassword("Secret", a));
    // A stored value that can't be taken apart counts as a wrong password: the result is false,
    // not an exception.
    EXPECT_FALSE(verifyPassword("secret", "nosalt"));
}

TEST(SqliteScript, PasswordHashesAreStretchedAndOlderValuesStillVerify)
{
    // New values: the stretched form with its iteration count beside the hash.
    const QStringList parts = hashPassword("secret").split('$');
    // Fatal, because the lines below index into parts.
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], "pbkdf2-sha256");
    EXPECT_GE(parts[1].toInt(), 100000);
    // A value stored with another count verifies with that count (RFC 6070 style vector:
    // PBKDF2-HMAC-SHA256, "password"/"salt", 1 iteration).
    const QString one = "pbkdf2-sha256$1$" + QString::fromLatin1(QByteArray("salt").toHex()) +
                        "$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b";
    EXPECT_TRUE(verifyPassword("password", one));
    EXPECT_FALSE(verifyPassword("Password", one));
    // The older single salted SHA-256 "<salt hex>$<hash hex>".
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // The salt is written as hex but hashed as its raw 16 bytes, placed before the password.
    // Hashing the hex text instead would give another value and lock out users stored in this
    // form.
    const QString older = QString::fromLatin1(salt.toHex()) + '$' +
                          QString::fromLatin1(QCryptographicHash::hash(salt + QByteArray("secret"), QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(verifyPassword("secret", older));
    EXPECT_FALSE(verifyPassword("secreT", older));
    for (const char *bad : {"pbkdf2-sha256$0$00$00", "pbkdf2-sha256$x$00$00", "pbkdf2-sha256$99999999999$00$00",
                            "pbkdf2-sha256$1$$00", "$", ""})
        EXPECT_FALSE(verifyPassword("secret", bad)) << bad;
}

TEST_F(SqliteProcs, FreshDatabasePassesItsOwnVerification)
{
    TQuorSqliteProcs p(conn.Db());
    const TQuorProcResult r = p.procVerifyAllObjects(20, 2);
    EXPECT_EQ(r.ReturnValue, 0);
    EXPECT_TRUE(r.Out["all_exists"].toBool());
    EXPECT_TRUE(r.Out["keys_ok"].toBool());
    EXPECT_EQ(r.Out["version_check_result"].toInt(), 0);
    // The first number outweighs the second: 21, 0 counts as newer than the matching 20, 2
    // although 0 is below 2.
    EXPECT_GT(p.procVerifyAllObjects(21, 0).Out["version_check_result"].toInt(), 0); // db older
    EXPECT_LT(p.procVerifyAllObjects(20, 1).Out["version_check_result"].toInt(), 0); // db newer
    const QString guid = p.procSelectDbGuid().Rows.Value(0, 0).toString();
    // 38 characters are the 36 of a GUID with its hyphens plus the two braces.
    EXPECT_TRUE(guid.startsWith('{') && guid.endsWith('}') && guid.size() == 38) << guid.toStdString();
}

TEST_F(SqliteProcs, VerificationNoticesMissingObjectsAndKeys)
{
    execSql(conn.Db(), "DELETE FROM keyDataTypes WHERE id_data_type = 16");
    TQuorSqliteProcs p(conn.Db());
    EXPECT_FALSE(p.procVerifyAllObjects(20, 2).Out["keys_ok"].toBool());
    execSql(conn.Db(), "DROP TABLE tabNotesHist");
    // The same p is asked again after the table is dropped, so the answer must come from the
    // database as it is now and not from the earlier call.
    EXPECT_FALSE(p.procVerifyAllObjects(20, 2).Out["all_exists"].toBool());
}

TEST_F(SqliteProcs, ChannelListOrdersKeepOnlineChannelBeforeItsRecordTwin)
{
    TQuorSqliteProcs p(conn.Db());
    // Order 1 sorts by device id: chMul of 999 first, then the four channels of 1001, then the two
    // of 1002.
    EXPECT_EQ(ids(p.procSelectDevicesVirtChans(std::nullopt, false, 1, -1, true).Rows),
              (QList<int>{chMul, chOnline, chRec, chBin, chAlarm, chSens, chSensAlrm}));
    // by name: "Alpha" (1002), "Logger A" (1001), "Zeta" (999)
    EXPECT_EQ(ids(p.procSelectDevicesVirtChans(std::nullopt, false, 2, -1, true).Rows),
              (QList<int>{chSens, chSensAlrm, chOnline, chRec, chBin, chAlarm, chMul}));
    // With the second argument true the list also has chHidden, which the lists above leave out.
    EXPECT_EQ(ids(p.procSelectDevicesVirtChans(999, true, 1, -1, true).Rows), (QList<int>{chMul, chHidden}));
}

TEST_F(SqliteProcs, UserViewsFilterDevicesAndFailClosed)
{
    TQuorSqliteWriter w(conn.Db());
    const int alice = w.InsertUser("alice", "pw");
    const int bob = w.InsertUser("bob", "pw");
    const int view = w.InsertView("North");
    w.BindViewDevice(view, 1002);
    w.BindViewUser(view, alice);
    const int grp = w.InsertUserGroup("Night shift");
    w.BindGroupUser(grp, bob);
    const int view2 = w.InsertView("Zeta only");
    w.BindViewDevice(view2, 999);
    w.BindViewGroup(view2, grp);
    w.SetGlobalConf(false, false, true);

    TQuorSqliteProcs p(conn.Db());
    // User -1 has no view and gets no rows here, while the same call in the test above, without
    // this setup, lists seven channels.
    EXPECT_EQ(p.procSelectDevicesVirtChans(std::nullopt, false, 1, -1, true).Rows.RecordCount(), 0);
    EXPECT_EQ(ids(p.procSelectDevicesVirtChans(std::nullopt, false, 1, alice, true).Rows), (QList<int>{chSens, chSensAlrm}));
    // Bob is bound to no view himself; he reaches device 999 through his group, which is bound to
    // view2.
    EXPECT_EQ(ids(p.procSelectDevicesVirtChans(std::nullopt, false, 1, bob, true).Rows), (QList<int>{chMul}));
    // With the last argument false the views are not applied, and all seven channels return.
    EXPECT_EQ(p.procSelectDevicesVirtChans(std::nullopt, false, 1, -1, false).Rows.RecordCount(), 7);
    EXPECT_EQ(p.procSelectOnlineValues(0, alice, true).Rows.RecordCount(), 0);
    EXPECT_EQ(p.procSelectOnlineValues(0, -1, false).Rows.RecordCount(), 1);
}

TEST_F(SqliteProcs, FlatDataComesGroupedByChannelInTimeOrderWithShiftedFirstTime)
{
    TQuorSqliteProcs p(conn.Db());
    const TDateTime t0 = fixtureT0();
    const int shift = 60;
    // The bounds are in shifted time: minutes 61 to 64 less the shift of 60 select the samples
    // stored at minutes 1 to 4. Column 1 gives the shifted time and column 2 the stored one.
    const TQuorRowSet r = p.procSelectFlatData(QString("%1, %2").arg(chBin).arg(chRec), dt::incMinute(t0, shift + 1),
                                               dt::incMinute(t0, shift + 4), shift).Rows;
    ASSERT_EQ(r.Columns.size(), 15);
    QList<int> chans;
    for (int i = 0; i < r.RecordCount(); ++i)
        chans << r.Value(i, 0).toInt();
    EXPECT_EQ(chans, (QList<int>{chBin, chBin, chRec, chRec, chRec, chRec})); // bounds inclusive
    EXPECT_TRUE(dt::sameMSec(r.Value(2, 1).toDouble(), dt::incMinute(t0, shift + 1)));
    EXPECT_TRUE(dt::sameMSec(r.Value(2, 2).toDouble(), dt::incMinute(t0, 1))); // stored UTC time
    EXPECT_DOUBLE_EQ(r.Value(2, 6).toDouble(), 2.0);
    EXPECT_EQ(r.Value(0, 10).toInt(), 1);
    EXPECT_TRUE(r.Value(5, 5).toBool()); // alarm 2 of the last record sample
    EXPECT_THROW(p.procSelectFlatData("10, 1 OR 1=1", t0, t0, 0), EQuorSqlite);
}

TEST_F(SqliteProcs, NotesKeepTheirHistoryAndCheckSampleAndChannel)
{
    TQuorSqliteProcs p(conn.Db());
    const TDateTime t = dt::incMinute(fixtureT0(), 2);
    EXPECT_EQ(p.procInsUpdNote(999999, t, "x", std::nullopt).ReturnValue, -2);
    // A note belongs to an existing sample, and the time must match it: one second off is refused
    // with -3, an unknown channel with -2.
    EXPECT_EQ(p.procInsUpdNote(chRec, dt::incSecond(t, 1), "x", std::nullopt).ReturnValue, -3);
    EXPECT_EQ(p.procSelectNote(chRec, t).ReturnValue, 1);
    EXPECT_EQ(p.procInsUpdNote(chRec, t, "first", std::nullopt).ReturnValue, 0);
    EXPECT_EQ(p.procInsUpdNote(chRec, t, "second", std::nullopt).ReturnValue, 0);
    const TQuorProcResult n = p.procSelectNote(chRec, t);
    EXPECT_EQ(n.ReturnValue, 0);
    EXPECT_EQ(n.Out["note"].toString(), "second");
    // History takes the text being replaced, so after two writes it holds one row, "first", while
    // the current text is only in the note itself.
    const TQuorRowSet hist = selectSql(conn.Db(), "SELECT note FROM tabNotesHist WHERE id_note = ?", {n.Out["id_note"]});
    ASSERT_EQ(hist.RecordCount(), 1);
    EXPECT_EQ(hist.Value(0, 0).toString(), "first");
    // From and to are the same time; as both bounds are inclusive, this selects the one sample
    // with the note.
    const TQuorRowSet flat = p.procSelectFlatData(QString::number(chRec), t, t, 0).Rows;
    EXPECT_EQ(flat.Value(0, 13).toString(), "second");
    EXPECT_TRUE(flat.Value(0, 14).toBool());
    EXPECT_EQ(p.procInsUpdNote(chRec, t, "", std::nullopt).ReturnValue, 0); // empty deletes
    EXPECT_EQ(p.procSelectNote(chRec, t).ReturnValue, 1);
    EXPECT_EQ(p.procInsUpdNote(chRec, t, QString(4001, 'n'), std::nullopt).ReturnValue, -4);
}

TEST_F(SqliteProcs, ADeletedNotesIdIsNeverGivenToANewNote)
{
    // "older": the notes table as databases made before ids were kept unique had it.
    for (bool older : {false, true}) {
        if (older) {
            execSql(conn.Db(), "DELETE FROM tabNotes");
            execSql(conn.Db(), "DELETE FROM tabNotesHist");
            execSql(conn.Db(), "DROP TABLE tabNotes");
            // Without AUTOINCREMENT, SQLite gives a new row the largest id in the table plus one,
            // so the id of a deleted last note would come round again. In this pass the table
            // alone can't keep ids unique.
            execSql(conn.Db(), "CREATE TABLE tabNotes (id_note INTEGER PRIMARY KEY, id_virtual_channel INTEGER NOT NULL, "
                               "date_time INTEGER NOT NULL, note TEXT NOT NULL, insert_date REAL NOT NULL, id_user INTEGER, "
                               "user_str TEXT NOT NULL DEFAULT '', UNIQUE (id_virtual_channel, date_time))");
        }
        TQuorSqliteProcs p(conn.Db());
        const TDateTime tRec = dt::incMinute(fixtureT0(), 2), tBin = dt::incMinute(fixtureT0(), 4);
        ASSERT_EQ(p.procInsUpdNote(chRec, tRec, "first", std::nullopt).ReturnValue, 0);
        ASSERT_EQ(p.procInsUpdNote(chRec, tRec, "second", std::nullopt).ReturnValue, 0);
        // Read before the delete, since afterwards procSelectNote finds no note to take the id
        // from.
        const QVariant deletedId = p.procSelectNote(chRec, tRec).Out["id_note"];
        ASSERT_EQ(p.procInsUpdNote(chRec, tRec, "", std::nullopt).ReturnValue, 0);

        ASSERT_EQ(p.procInsUpdNote(chBin, tBin, "other channel", std::nullopt).ReturnValue, 0);
        const TQuorProcResult n = p.procSelectNote(chBin, tBin);
        ASSERT_EQ(n.ReturnValue, 0);
        EXPECT_NE(n.Out["id_note"], deletedId) << "older " << older;
        // History is tied to a note by id_note alone, so a reused id would show the deleted note's
        // texts as the past of the new one.
        EXPECT_TRUE(selectSql(conn.Db(), "SELECT 1 FROM tabNotesHist WHERE id_note = ?", {n.Out["id_note"]}).IsEmpty())
            << "the new note starts without history";
        // Two rows: "first" went in when "second" replaced it, and "second" when the empty text
        // deleted the note.
        EXPECT_EQ(selectSql(conn.Db(), "SELECT COUNT(*) FROM tabNotesHist WHERE id_note = ?", {deletedId}).Value(0, 0).toInt(), 2)
            << "the deleted note keeps its own";
        // A second new note after that still gets an id of its own.
        ASSERT_EQ(p.procInsUpdNote(chRec, tRec, "again", std::nullopt).ReturnValue, 0);
        const QVariant again = p.procSelectNote(chRec, tRec).Out["id_note"];
        // Even a note on the same channel and sample time as the deleted one counts as new and
        // doesn't take up the old id or its history.
        EXPECT_NE(again, deletedId);
        EXPECT_NE(again, n.Out["id_note"]);
    }
}
