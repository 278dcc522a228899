// Readings, devices and channels written through the SQLite module, singly and in batches, on a
// real measurement file.
#include "SqliteModuleFixture.h"
#include "TestEnv.h"
#include "db/QuorBatchBlob.h"
#include "model/QuorExceptions.h"

#include <functional>
#include <gtest/gtest.h>

using namespace quortest;
using namespace QuorBatchBlob;

namespace {

// Helpers for the write tests. Unlike the property calls, the write operations throw EQuorSrvFeed
// when they refuse something; a reading that exists already is no error and shows in the return
// value or in the skipped count.
class DMSQLiteWriter : public SqliteModuleTest {
protected:
    DMSQLiteWriter() : SqliteModuleTest("w.db") {}
    int count(const char *table, int channel)
    {
        // A table name cannot be a bound parameter, so it is put into the text; callers must pass
        // a plain table name. The channel id is bound.
        return select(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_virtual_channel = ?").arg(QLatin1String(table)),
                      {channel}).Value(0, 0).toInt();
    }
    // Times are minutes after the fixture's start. The fixture's own readings on chRec fill the
    // first minutes, so tests that expect an insert to succeed there use 10 and later.
    static TDateTime at(int minutes) { return dt::incMinute(fixtureT0(), minutes); }
    // A logger and its two channels, made through the writer operations.
    void makeLogger(int &analog, int &binary)
    {
        // A failed ASSERT leaves this helper only, not the calling test, which would then run on
        // with the ids it passed in. The name is longer than 32 characters on purpose, for the
        // truncation test.
        ASSERT_TRUE(dm->InsertLogger(5005, QStringLiteral("Logger of the boiler house, the long name"), 3, 1));
        int type = 0;
        // The ninth argument picks the kind of channel: 0 here gives the analog type 7, 1 in the
        // next call the two-state type 8.
        ASSERT_TRUE(dm->InsertLoggerChannel(5005, 1, QStringLiteral("Flow temperature of pump 1"), QStringLiteral("degC"), 1,
                                            false, {}, {}, 0, 1, analog, type));
        EXPECT_EQ(type, 7);
        ASSERT_TRUE(dm->InsertLoggerChannel(5005, 2, QStringLiteral("Pump"), {}, 0, false, QStringLiteral("off"),
                                            QStringLiteral("on"), 1, 1, binary, type));
        EXPECT_EQ(type, 8);
    }
};

} // namespace

TEST_F(DMSQLiteWriter, SingleReadingsAreStoredOnceOnChannelsOfTheirKind)
{
    // The fixture already holds readings of this channel, so the test compares with the count
    // before and not with a fixed number.
    const int before = count("tabRqDataAnalog", chRec);
    EXPECT_TRUE(dm->InsertRqDataAnalog(chRec, 1, at(10), 1, 0, 7.25, false, false, true));
    // A duplicate time answers false and does not throw; the different value 8.0 is there to show
    // below that the first reading was not overwritten.
    EXPECT_FALSE(dm->InsertRqDataAnalog(chRec, 1, at(10), 1, 0, 8.0, false, false, false)); // same time: kept as it was
    EXPECT_EQ(count("tabRqDataAnalog", chRec), before + 1);
    const TQuorRowSet r = select(QStringLiteral(
        "SELECT value, alarm_2, id_rq_process FROM tabRqDataAnalog WHERE id_virtual_channel = ? AND date_time = ?"),
        {chRec, quorsqlite::toDbTime(at(10))});
    // 7.25 is exact in binary, so strict equality is fine, and it is the first value, not the 8.0
    // of the refused duplicate.
    EXPECT_EQ(r.Value(0, 0).toDouble(), 7.25);
    EXPECT_EQ(r.Value(0, 1).toInt(), 1);
    EXPECT_TRUE(r.Value(0, 2).isNull()); // process 0 is none

    EXPECT_TRUE(dm->InsertRqDataBinary(chBin, at(10), 1, true, false, false, false));
    // Same time as the two readings before, but another channel and table, so it is no duplicate.
    // The two words at the end become the four bytes checked below.
    EXPECT_TRUE(dm->InsertRqAlarm(chAlarm, at(10), 1, 0, true, false, true, false, false, 0x1234, 0x0005, false));
    const TQuorRowSet a = select(QStringLiteral("SELECT states, pwr_dn, id_rq_user_pin FROM tabRqAlarms WHERE date_time = ?"),
                                 {quorsqlite::toDbTime(at(10))});
    EXPECT_EQ(a.Value(0, 0).toByteArray(), QByteArray("\x12\x34\x00\x05", 4)); // each word high byte first
    EXPECT_EQ(a.Value(0, 1).toInt(), 1);
    // The PIN was passed as 0, which is stored as NULL in the same way as process 0 above.
    EXPECT_TRUE(a.Value(0, 2).isNull());

    // A reading on a channel of another kind is refused with the operation's text.
    try {
        dm->InsertRqDataAnalog(chBin, 1, at(11), 1, 0, 1, false, false, false);
        FAIL() << "no error";
    } catch (const EQuorSrvFeed &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("[Cannot insert RQ analog data]"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("not a RQ analog channel")));
    }
    // Both sides are analog here, yet an RQ channel is refused by the logger operation: the family
    // of the device counts as well as the kind of value.
    EXPECT_THROW(dm->InsertLoggerDataAnalog(chRec, at(11), 1, 1, false), EQuorSrvFeed);
}

TEST_F(DMSQLiteWriter, LoggersAndChannelsAreGetOrCreateWithTruncatedTexts)
{
    int analog = 0, binary = 0;
    makeLogger(analog, binary);
    const TQuorRowSet d = select(QStringLiteral("SELECT id_dev_type, dev_name, dev_code FROM tabDevices WHERE serial_number = 5005"));
    EXPECT_EQ(d.Value(0, 0).toInt(), 5);
    // The name is cut to 32 characters without an error; the module does not refuse long texts.
    EXPECT_EQ(d.Value(0, 1).toString().size(), 32);
    EXPECT_EQ(d.Value(0, 2).toInt(), 3);
    // The channel name is cut to 20 characters, which here ends just after a blank, and that
    // trailing blank is kept.
    EXPECT_EQ(select(QStringLiteral("SELECT chan_name FROM tabVirtualChannels WHERE id_virtual_channel = ?"), {analog})
                  .Value(0, 0).toString(), QStringLiteral("Flow temperature of "));

    int again = 0, type = 0;
    // Serial number and physical channel identify the channel, so another name and another fifth
    // argument still lead to the existing id.
    ASSERT_TRUE(dm->InsertLoggerChannel(5005, 1, QStringLiteral("Flow"), QStringLiteral("degC"), 2, false, {}, {}, 0, 1, again, type));
    EXPECT_EQ(again, analog);
    // The same physical channel as a two-state one would no longer fit its readings.
    EXPECT_THROW(dm->InsertLoggerChannel(5005, 1, QStringLiteral("Flow"), {}, 0, false, {}, {}, 1, 1, again, type), EQuorSrvFeed);
    // A logger under the serial number of an RQ device is refused.
    EXPECT_THROW(dm->InsertLogger(1001, QStringLiteral("x"), 1, 1), EQuorSrvFeed);

    TQuorRqChannelRec rc;
    rc.SerialNumber = 1001;
    rc.PhysChanNumber = 3;
    rc.Description = QStringLiteral("Humidity");
    rc.DataUnit = QStringLiteral("%RH");
    // 0xBEEF is 48879, above the largest signed 16-bit value 32767. Kept in a signed 16-bit number
    // it would come back negative.
    rc.ProcessNumEnabled = 0xBEEF;
    int rqId = 0;
    ASSERT_TRUE(dm->InsertRqChannel(rc, rqId, type));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(select(QStringLiteral("SELECT process_num_enabled FROM tabVirtualChannels WHERE id_virtual_channel = ?"), {rqId})
                  .Value(0, 0).toInt(), 0xBEEF);
    // The rest of the record stays the same, so the change from type 1 to type 3 comes from the
    // physical channel number alone: 3 gives 1, 17 gives 3.
    rc.PhysChanNumber = 17;
    ASSERT_TRUE(dm->InsertRqChannel(rc, rqId, type));
    EXPECT_EQ(type, 3);
}

TEST_F(DMSQLiteWriter, ProcessesAndUserPinsAnswerWhatTheyDid)
{
    int p1 = 0, p2 = 0;
    ASSERT_TRUE(dm->InsertRqProcess(1001, QStringLiteral("Pasteurising"), p1));
    // Asking again for the same name on the same device succeeds and hands back the first id
    // instead of adding a second process.
    ASSERT_TRUE(dm->InsertRqProcess(1001, QStringLiteral("Pasteurising"), p2));
    EXPECT_EQ(p1, p2);
    // A process belongs to a device, so an unknown serial number is an error and not a reason to
    // create one.
    EXPECT_THROW(dm->InsertRqProcess(4242, QStringLiteral("x"), p1), EQuorSrvFeed);

    int pin = 0, pin2 = 0;
    // The return value tells the three outcomes apart: 0 for a new entry, 1 when the same name and
    // PIN are there already, 2 when the name is there with a different PIN.
    EXPECT_EQ(dm->InsertRqUserPIN(QStringLiteral("A user name of twenty"), 1234, 1001, pin), 0);
    EXPECT_EQ(dm->InsertRqUserPIN(QStringLiteral("A user name of tw"), 1234, 1001, pin2), 1); // same first 15 characters
    EXPECT_EQ(pin2, pin);
    EXPECT_EQ(dm->InsertRqUserPIN(QStringLiteral("A user name of twenty"), 4321, 1001, pin2), 2);
    // Names are compared and stored by their first 15 characters, which for this name include the
    // trailing blank.
    EXPECT_EQ(select(QStringLiteral("SELECT user_name, pin FROM tabRqUserPins WHERE id_rq_user_pin = ?"), {pin}).Value(0, 0).toString(),
              QStringLiteral("A user name of "));

    // A process and a PIN referenced by a reading are stored with it.
    EXPECT_TRUE(dm->InsertRqDataAnalog(chRec, 2, at(20), 1, p1, 3, false, false, false));
    EXPECT_EQ(select(QStringLiteral("SELECT id_rq_process, id_rq_analog_record_type FROM tabRqDataAnalog WHERE date_time = ?"),
                     {quorsqlite::toDbTime(at(20))}).Value(0, 0).toInt(), p1);
}

TEST_F(DMSQLiteWriter, BatchesStoreEveryRowAndCountTheDuplicates)
{
    int analog = 0, binary = 0;
    makeLogger(analog, binary);
    // Stored ahead of the batch, so the batch meets one time that is already in the table besides
    // the one it repeats itself.
    ASSERT_TRUE(dm->InsertLoggerDataAnalog(analog, at(1), 1, 5.0, false));

    std::vector<TLoggerAnalogRow> rows;
    // Row i lies at minute i, with the value 20 + i and the interrupt mark on minute 3, so the
    // checks below can tell the rows apart by index.
    for (int i = 0; i < 5; ++i)
        rows.push_back({analog, at(i), 20.0 + i, i == 3});
    rows.push_back({analog, at(2), 99.0, false}); // the same time twice in one batch
    int inserted = -1, skipped = -1;
    // The first argument is the source written to every inserted row, and the second has to equal
    // the number of rows encoded in the blob.
    dm->InsertLoggerDataAnalogBatch(7, int(rows.size()), Encode(rows), inserted, skipped);
    // Six rows are sent, for minutes 0 to 4 and 2 again. Minute 1 was stored before and the second
    // minute 2 repeats the first, so 4 go in and 2 are skipped, and together they account for the
    // whole batch.
    EXPECT_EQ(inserted, 4);
    EXPECT_EQ(skipped, 2);
    const TQuorRowSet r = select(QStringLiteral(
        "SELECT value, interrupt, id_source FROM tabLoggerDataAnalog WHERE id_virtual_channel = ? ORDER BY date_time"), {analog});
    // Minutes 0 to 4 exist once each, so in time order the row index below equals the minute.
    ASSERT_EQ(r.RecordCount(), 5);
    EXPECT_EQ(r.Value(1, 0).toDouble(), 5.0);   // stored before the batch: left as it was
    EXPECT_EQ(r.Value(2, 0).toDouble(), 22.0);  // the first of the two rows at one time
    EXPECT_EQ(r.Value(3, 1).toInt(), 1);
    EXPECT_EQ(r.Value(4, 2).toInt(), 7);

    std::vector<TRqAlarmRow> alarms(2);
    alarms[0].IdVirtualChannel = alarms[1].IdVirtualChannel = chAlarm;
    alarms[0].DateTime = at(30);
    alarms[1].DateTime = at(31);
    // Set for the second alarm alone; with the other word left at zero it gives the bytes 01 02 00
    // 00 checked below.
    alarms[1].Alarms1 = 0x0102;
    alarms[1].IdRqUserPin = 0;
    dm->InsertRqAlarmBatch(1, 2, Encode(alarms), inserted, skipped);
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(select(QStringLiteral("SELECT states FROM tabRqAlarms WHERE date_time = ?"), {quorsqlite::toDbTime(at(31))})
                  .Value(0, 0).toByteArray(), QByteArray("\x01\x02\x00\x00", 4));
}

TEST_F(DMSQLiteWriter, ARefusedBatchWritesNothing)
{
    // Taken before anything is tried, since both channels have fixture readings and the test is
    // about nothing being added.
    const int analogBefore = count("tabRqDataAnalog", chRec), binBefore = count("tabRqDataBinary", chBin);
    std::vector<TRqAnalogRow> rows(3);
    for (int i = 0; i < 3; ++i)
        rows[size_t(i)] = {chRec, 1, at(40 + i), 0, double(i), false, false, false};
    // Values no successful batch could leave, so a refused one that touched the outputs would be
    // seen.
    int inserted = -1, skipped = -1;

    // Blob and row count disagree.
    struct Case { int rows; QByteArray data; };
    // Three encoded rows. The cases claim one too many, one too few, the right number with the
    // last byte missing, and a negative number of the right size.
    const QByteArray blob = Encode(rows);
    for (const Case &c : {Case{4, blob}, Case{2, blob}, Case{3, blob.left(blob.size() - 1)}, Case{-3, blob}}) {
        try {
            dm->InsertRqDataAnalogBatch(1, c.rows, c.data, inserted, skipped);
            FAIL() << "accepted " << c.rows;
        } catch (const EQuorSrvFeed &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("[Cannot insert batch of analog RQ data]")));
        }
    }
    // Both outputs are left alone when the size check refuses a batch; callers cannot read counts
    // from a failed call.
    EXPECT_EQ(inserted, -1);
    EXPECT_EQ(count("tabRqDataAnalog", chRec), analogBefore);

    // A row of the wrong channel kind in the middle: the rows before it are not kept either.
    rows[1].IdVirtualChannel = chBin;
    // Row 0 is valid and comes before the refused row 1, so an unchanged count means that its
    // insert was taken back.
    EXPECT_THROW(dm->InsertRqDataAnalogBatch(1, 3, Encode(rows), inserted, skipped), EQuorSrvFeed);
    EXPECT_EQ(count("tabRqDataAnalog", chRec), analogBefore);
    // The same for two-state readings: a valid first row, then one on an alarm channel.
    std::vector<TRqBinaryRow> bins{{chBin, at(50), true, false, false, false}, {chAlarm, at(51), true, false, false, false}};
    EXPECT_THROW(dm->InsertRqDataBinaryBatch(1, 2, Encode(bins), inserted, skipped), EQuorSrvFeed);
    EXPECT_EQ(count("tabRqDataBinary", chBin), binBefore);

    // The module is still usable afterwards (no transaction left open).
    rows[1].IdVirtualChannel = chRec;
    dm->InsertRqDataAnalogBatch(1, 3, Encode(rows), inserted, skipped);
    // These are the times of the refused batch. If row 0 had survived that failure, it would be
    // skipped as a duplicate here and the count would be 2.
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(count("tabRqDataAnalog", chRec), analogBefore + 3);
}

TEST_F(DMSQLiteWriter, EveryRefusedWriteRaisesWithItsOperationsText)
{
    // Ids that belong to no channel and no device, used to provoke most of the refusals below.
    const int noChan = 777, noDev = 4242;
    int id = 0, type = 0, a = 0, b = 0;
    TQuorRqDeviceRec dev;   // under the serial number of a Dunmo below
    TQuorRqChannelRec rc;
    rc.SerialNumber = noDev;
    // One byte can hold no encoded row, so a batch call that claims one row has to refuse it.
    const QByteArray bad("x");
    // The lambdas below all have different types; std::function lets them share one array.
    struct Case { const char *text; std::function<void()> call; };
    // The calls run in the loop further down, not here, and work on the locals by reference. That
    // is why dev gets its serial number inside its own call.
    const Case cases[] = {
        {"[Cannot insert RQ analog data]", [&] { dm->InsertRqDataAnalog(noChan, 1, at(1), 1, 0, 1, false, false, false); }},
        {"[Cannot insert RQ binary data]", [&] { dm->InsertRqDataBinary(noChan, at(1), 1, true, false, false, false); }},
        {"[Cannot insert RQ alarm]", [&] { dm->InsertRqAlarm(noChan, at(1), 1, 0, true, false, false, false, false, 0, 0, false); }},
        {"[Cannot insert Logger]", [&] { dm->InsertLogger(1002, QStringLiteral("x"), 1, 1); }},
        {"[Cannot insert channel of Logger]", [&] { dm->InsertLoggerChannel(noDev, 1, {}, {}, 1, false, {}, {}, 0, 1, id, type); }},
        {"[Cannot insert analog data of Logger]", [&] { dm->InsertLoggerDataAnalog(noChan, at(1), 1, 1, false); }},
        {"[Cannot insert binary data of Logger]", [&] { dm->InsertLoggerDataBinary(noChan, at(1), 1, true, false); }},
        {"[Cannot insert batch of analog Logger data]", [&] { dm->InsertLoggerDataAnalogBatch(1, 1, bad, a, b); }},
        {"[Cannot insert batch of binary Logger data]", [&] { dm->InsertLoggerDataBinaryBatch(1, 1, bad, a, b); }},
        {"[Cannot insert RQ]", [&] { dev.SerialNumber = 1002; dm->InsertRq(dev); }},
        {"[Cannot insert RQ user and PIN]", [&] { dm->InsertRqUserPIN(QStringLiteral("ann"), 1, noDev, id); }},
        {"[Cannot RQ insert channel]", [&] { dm->InsertRqChannel(rc, id, type); }},
        {"[Cannot insert RQ process]", [&] { dm->InsertRqProcess(noDev, QStringLiteral("p"), id); }},
        {"[Cannot insert batch of analog RQ data]", [&] { dm->InsertRqDataAnalogBatch(1, 1, bad, a, b); }},
        {"[Cannot insert batch of binary RQ data]", [&] { dm->InsertRqDataBinaryBatch(1, 1, bad, a, b); }},
        {"[Cannot insert batch of RQ alarms]", [&] { dm->InsertRqAlarmBatch(1, 1, bad, a, b); }},
    };
    for (const Case &c : cases) {
        // Each case is caught on its own, and ADD_FAILURE does not leave the test as FAIL would,
        // so one accepted write does not hide the result of the cases after it.
        try {
            c.call();
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EQuorSrvFeed &e) {
            // The general context has to stand directly before the operation's own text, with
            // nothing in between.
            EXPECT_TRUE(e.message().contains(QStringLiteral("[Inserting data]") + QLatin1String(c.text)))
                << e.message().toStdString();
            // 16 is the length of "[Inserting data]", so the message must hold more than the
            // context and the operation's text together.
            EXPECT_GT(e.message().size(), QByteArray(c.text).size() + 16) << "no cause: " << c.text;
        }
    }
    // Write failures go to the caller as exceptions and are not reported a second time through the
    // error event.
    EXPECT_TRUE(errors.Messages.isEmpty());
}

TEST_F(DMSQLiteWriter, TheModulesTimeShiftDoesNotMoveWrittenReadings)
{
    // Set before the writes: a shift applied while storing would move both readings away from the
    // times searched for below, and the counts would be 0.
    dm->SetTimeShift(-150);
    ASSERT_TRUE(dm->InsertRqDataAnalog(chRec, 1, at(10), 1, 0, 1, false, false, false));
    int inserted = 0, skipped = 0;
    // The batch path takes its times from the blob and not from an argument, so it is checked
    // apart from the single insert.
    dm->InsertRqDataBinaryBatch(1, 1, Encode(std::vector<TRqBinaryRow>{{chBin, at(11), true, false, false, false}}),
                                inserted, skipped);
    EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM tabRqDataAnalog WHERE date_time = ?"), {quorsqlite::toDbTime(at(10))})
                  .Value(0, 0).toInt(), 1);
    EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM tabRqDataBinary WHERE date_time = ?"), {quorsqlite::toDbTime(at(11))})
                  .Value(0, 0).toInt(), 1);
    int total = 0, processed = 0, erased = 0;
    // The limit is minute 4, and the reading written at minute 10 lies beyond it. A limit moved by
    // the shift would no longer end at the fifth reading.
    dm->CompressDataChannel(dtRqAnlg, chRec, true, at(4), {}, nullptr, total, processed, erased);
    EXPECT_EQ(total, 5); // the fixture's five readings up to minute 4, in UTC
}
