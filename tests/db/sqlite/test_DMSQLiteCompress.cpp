// Compression of stored readings by the SQLite module, on a real measurement file: which readings
// stay, runs over several parts, limits, progress and a part that fails half way.
#include "SqliteModuleFixture.h"
#include "TestEnv.h"
#include "model/QuorExceptions.h"

#include <array>
#include <gtest/gtest.h>

using namespace quortest;

namespace {

// Stores known series of readings, runs the module's compression over them and compares the
// minutes that survive with the expected ones. A test describes its series as TRow entries, store
// writes them through a separate connection, ownSettings sets the channel's tolerance and gap, and
// minutesOf reads back what is left. Settings have to be in place before the compression call,
// since it takes the bias and gap from the channel. CompressDataChannel works through a whole
// channel in parts, while CompressDataPart handles a single part. Both return their counts through
// reference arguments.
struct TRow {
    int Minute;
    double Value;
    // The defaults let a plain reading be written as {3, 10.6}. The flags are filled by position,
    // so {5, 10.4, false, true} sets Alarm2, and reordering the fields would silently change the
    // test tables.
    bool Interrupt = false;
    bool Alarm2 = false;
    bool Note = false;
    // The expected outcome, never written to the file; only keptOf reads it.
    bool Kept = true;
};

class DMSQLiteCompress : public SqliteModuleTest {
protected:
    DMSQLiteCompress() : SqliteModuleTest("c.db") {}
    static TDateTime at(int minutes) { return dt::incMinute(fixtureT0(), minutes); }
    void store(int channel, int dbType, const std::vector<TRow> &rows)
    {
        TQuorSqliteConn c;
        // A failed ASSERT leaves only this helper, not the calling test, which would then go on
        // with nothing stored.
        ASSERT_TRUE(c.Open(file, false));
        TQuorSqliteWriter w(c.Db());
        w.Begin();
        for (const TRow &r : rows) {
            TQuorDbSample s;
            s.UtcTime = at(r.Minute);
            s.Value = r.Value;
            // Value and state are both filled from the same number, so one helper serves analog
            // and two-state channels; for analog rows the state is merely the truncated value, 10
            // for 10.6.
            s.State = int(r.Value);
            s.Interrupt = r.Interrupt;
            s.Alarm2 = r.Alarm2;
            w.InsertSample(channel, dbType, s);
            // The note is tied to its reading by channel and time alone, so it must use exactly
            // the sample's time. It is written on the same connection, inside the open
            // transaction.
            if (r.Note)
                quorsqlite::execSql(c.Db(), QStringLiteral(
                    "INSERT INTO tabNotes (id_virtual_channel, date_time, note, insert_date) VALUES (?, ?, 'checked', 0)"),
                    {channel, quorsqlite::toDbTime(s.UtcTime)});
        }
        w.Commit();
    }
    std::vector<int> minutesOf(const char *table, int channel)
    {
        // The table name goes in as text because SQL placeholders can stand only for values; the
        // channel is bound normally.
        const TQuorRowSet r = select(QStringLiteral("SELECT date_time FROM %1 WHERE id_virtual_channel = ? ORDER BY date_time")
                                         .arg(QLatin1String(table)), {channel});
        std::vector<int> out;
        // The difference is a fraction of a day in floating point, so it is rounded: three minutes
        // might come out as 2.9999999, which a plain cast would turn into 2.
        for (int i = 0; i < r.RecordCount(); ++i)
            out.push_back(int(std::llround((quorsqlite::fromDbTime(r.Value(i, 0).toLongLong()) - fixtureT0()) * 1440)));
        return out;
    }
    void ownSettings(int channel, double bias, int gap)
    {
        TQuorChannelProperties p;
        p.IdChannel = channel;
        // The current properties are loaded first so that writing them back changes only the
        // compression fields and leaves the channel's other settings alone.
        dm->GetChannelProperties(p);
        p.OacConfExists = true;
        p.OacEnabled = true;
        p.OacAnalogBias = bias;
        p.OacMaxGapSec = gap;
        dm->SetChannelProperties(p);
    }
    static std::vector<int> keptOf(const std::vector<TRow> &rows)
    {
        std::vector<int> out;
        for (const TRow &r : rows)
            if (r.Kept)
                out.push_back(r.Minute);
        return out;
    }
};

} // namespace

TEST_F(DMSQLiteCompress, AnalogReadingsWithinTheBiasGoUnlessAGapAlarmInterruptionOrNoteKeepsThem)
{
    // A bias of 0.5 and a start of 10.0 are exact in binary, so 10.5 really lies on the limit and
    // is dropped, while 10.6 is kept and becomes the new reference. Minute 7 is 60 s after the
    // kept minute 6 and goes; minute 17 is 660 s after it, past the 600 s gap, and stays. Five of
    // the 14 rows are marked as dropped.
    ownSettings(chSens, 0.5, 600);
    const std::vector<TRow> rows = {
        {0, 10.0},                                  // the first
        {1, 10.2, false, false, false, false},
        {2, 10.5, false, false, false, false},      // exactly the bias: still within
        {3, 10.6},                                  // beyond the bias
        {4, 10.4, false, false, false, false},
        {5, 10.4, false, true},                     // an alarm
        {6, 10.4},                                  // the alarm ends
        {7, 10.4, false, false, false, false},
        {17, 10.4},                                 // ten minutes since the last kept one
        {18, 10.4, true},                           // an interruption
        {19, 10.4},
        {20, 10.45, false, false, false, false},
        {21, 10.41, false, false, true},            // a note is on it
        {22, 10.4},                                 // the newest
    };
    store(chSens, 4, rows);
    int total = 0, processed = 0, erased = 0;
    // False means the run was not cancelled. The counters are set anew by each call, which is why
    // the second run can report 0 erased after the 5 of the first.
    EXPECT_FALSE(dm->CompressDataChannel(dtSensAnlg, chSens, false, 0, {}, nullptr, total, processed, erased));
    EXPECT_EQ(total, 14);
    EXPECT_EQ(processed, 14);
    EXPECT_EQ(erased, 5);
    EXPECT_EQ(minutesOf("tabSensDataAnalog", chSens), keptOf(rows));
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();

    // A second run finds nothing more to drop.
    EXPECT_FALSE(dm->CompressDataChannel(dtSensAnlg, chSens, false, 0, {}, nullptr, total, processed, erased));
    EXPECT_EQ(erased, 0);
}

// No own settings are written here, so the defaults apply. Minutes 5 and 6 repeat the 0 of minute
// 4, and 8 and 9 repeat the 1 of minute 7, which makes the four erased. Minute 30 comes 1380 s
// after minute 7 and is kept by the gap; 31 is kept as the newest.
TEST_F(DMSQLiteCompress, TwoStateChannelsKeepEveryChange)
{
    // The fixture's states 0, 1, 0 at minutes 0, 2, 4; the data type's default gap is 600 s.
    store(chBin, 2, {{5, 0}, {6, 0}, {7, 1}, {8, 1}, {9, 1}, {30, 1}, {31, 1}});
    int total = 0, processed = 0, erased = 0;
    dm->CompressDataChannel(dtRqBin, chBin, false, 0, {}, nullptr, total, processed, erased);
    EXPECT_EQ(total, 10);
    EXPECT_EQ(erased, 4);
    EXPECT_EQ(minutesOf("tabRqDataBinary", chBin), (std::vector<int>{0, 2, 4, 7, 30, 31}));
}

TEST_F(DMSQLiteCompress, ALimitLeavesLaterReadingsAndTheNewestIsNeverDropped)
{
    ownSettings(chSens, 1.0, 0);
    store(chSens, 4, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    int total = 0, processed = 0, erased = 0;
    // The limit is inclusive: minutes 0 to 3 are counted, giving 4. Minute 3 is dropped although
    // it is the last one in range, because the protected newest reading is that of the whole
    // channel, minute 5. A gap of 0 sets no time limit, so the second run can drop minute 4 too.
    dm->CompressDataChannel(dtSensAnlg, chSens, true, at(3), {}, nullptr, total, processed, erased);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(minutesOf("tabSensDataAnalog", chSens), (std::vector<int>{0, 4, 5}));
    dm->CompressDataChannel(dtSensAnlg, chSens, false, 0, {}, nullptr, total, processed, erased);
    EXPECT_EQ(minutesOf("tabSensDataAnalog", chSens), (std::vector<int>{0, 5}));
}

TEST_F(DMSQLiteCompress, RunsGoPartByPartAndTheProgressCanCancel)
{
    // 12000 equal readings a second apart: parts of 5000; one kept every 600 s and the newest.
    {
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(file, false));
        TQuorSqliteWriter w(c.Db());
        w.Begin();
        for (int i = 0; i < 12000; ++i) {
            TQuorDbSample s;
            s.UtcTime = dt::incSecond(fixtureT0(), i);
            s.Value = 1;
            w.InsertSample(chSens, 4, s);
        }
        w.Commit();
    }
    ownSettings(chSens, 0.1, 600);
    std::vector<std::array<int, 3>> calls;
    // The module passes the caller's pointer through unchanged and reports running totals after
    // each part of 5000, 5000 and 2000 readings. Returning false lets the run continue, true
    // cancels it.
    auto progress = [&](void *data, int total, int processed, int erased) {
        EXPECT_EQ(data, this);
        calls.push_back({total, processed, erased});
        return false;
    };
    int total = 0, processed = 0, erased = 0;
    EXPECT_FALSE(dm->CompressDataChannel(dtSensAnlg, chSens, false, 0, progress, this, total, processed, erased));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::array<int, 3>{12000, 5000, 5000 - 9}));  // kept: 0, 600, ..., 4800
    EXPECT_EQ(calls[2][1], 12000);
    // Kept are 0, 600, ..., 11400, which is 20 readings, plus the newest at 11999. The last kept
    // reading must carry over between parts: after 4800 comes 5400, whereas a part starting afresh
    // would also keep 5000 and end with more than 21.
    EXPECT_EQ(erased, 12000 - 21);
    EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM tabSensDataAnalog WHERE id_virtual_channel = ?"), {chSens})
                  .Value(0, 0).toInt(), 21);

    // Cancelled after the first part of a new run.
    int n = 0;
    // Only 21 readings are left, so a single part covers them; a cancel from the callback after
    // that part is still reported as true.
    EXPECT_TRUE(dm->CompressDataChannel(dtSensAnlg, chSens, false, 0,
                                        [&](void *, int, int, int) { return ++n == 1; }, nullptr, total, processed, erased));
    EXPECT_EQ(n, 1);
}

TEST_F(DMSQLiteCompress, APartThatFailsLeavesItsReadingsAsTheyWere)
{
    ownSettings(chSens, 0.5, 0);
    store(chSens, 4, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}});
    // The store refuses to delete one of the readings the part would drop.
    exec(QStringLiteral("CREATE TRIGGER tFail BEFORE DELETE ON tabSensDataAnalog WHEN old.date_time = %1 "
                        "BEGIN SELECT RAISE(ABORT, 'disk says no'); END").arg(quorsqlite::toDbTime(at(3))));
    TDateTime last = 0;
    bool completed = false;
    int processed = 0, erased = 0;
    try {
        dm->CompressDataPart(dtSensAnlg, chSens, std::nullopt, std::nullopt, last, completed, processed, erased);
        FAIL() << "no error";
    } catch (const EQuorBase &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("[Compress data part failed (IdVirtCh: 20)]"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("disk says no")));
    }
    EXPECT_EQ(minutesOf("tabSensDataAnalog", chSens), (std::vector<int>{0, 1, 2, 3, 4}));
    // The same failure persists: a whole run fails the same way and still drops nothing.
    int total = 0;
    EXPECT_THROW(dm->CompressDataChannel(dtSensAnlg, chSens, false, 0, {}, nullptr, total, processed, erased), EQuorBase);
    EXPECT_EQ(minutesOf("tabSensDataAnalog", chSens).size(), 5u);

    exec(QStringLiteral("DROP TRIGGER tFail"));
    // Once the trigger is gone the same channel compresses normally, which shows that the failed
    // attempts left no open transaction or half-finished state in the way.
    dm->CompressDataChannel(dtSensAnlg, chSens, false, 0, {}, nullptr, total, processed, erased);
    EXPECT_EQ(minutesOf("tabSensDataAnalog", chSens), (std::vector<int>{0, 4}));
}

TEST_F(DMSQLiteCompress, EmptyChannelsAndKindsWithoutCompression)
{
    // Starting at -1 proves that the call itself writes the zeros. The callback would cancel if it
    // ran, so the false result and calls staying 0 both show that an empty channel never reaches
    // it.
    int total = -1, processed = -1, erased = -1, calls = 0;
    EXPECT_FALSE(dm->CompressDataChannel(dtSensAnlg, chSens, false, 0, [&](void *, int, int, int) { return ++calls > 0; },
                                         nullptr, total, processed, erased));
    EXPECT_EQ(total, 0);
    EXPECT_EQ(processed, 0);
    EXPECT_EQ(erased, 0);
    EXPECT_EQ(calls, 0);
    // Both entry points must refuse these kinds with an exception instead of returning zero
    // counts, so a caller can tell "not supported" from "nothing to drop". The number streamed
    // after the check shows which kind failed.
    for (TDataType kind : {dtRqAlrm, dtSensAlrm, dtLoggerAnlg, dtLoggerBin, dtMulAlrm, dtTarnAlrm, dtWifiSensAlrm}) {
        EXPECT_THROW(dm->CompressDataChannel(kind, chAlarm, false, 0, {}, nullptr, total, processed, erased), EQuor) << int(kind);
        TDateTime last = 0;
        bool completed = false;
        EXPECT_THROW(dm->CompressDataPart(kind, chAlarm, std::nullopt, std::nullopt, last, completed, processed, erased), EQuor);
    }
}
