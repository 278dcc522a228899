// The SQLite data module on files made by the creation script: connection tests and
// verification, the channel list, data bounds, the select-thread callbacks, online values,
// notes, events, log-in and configuration.
#include "SqliteModuleFixture.h"
#include "TestEnv.h"
#include "db/load/QuorFlatDataFill.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/sqlite/TQuorSelectDataThreadSqlite.h"
#include "model/QuorExceptions.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using namespace quortest;

namespace {

class DMSQLite : public SqliteModuleTest {
protected:
    DMSQLite() : SqliteModuleTest("m.db") {}
    // Gives the ids in list order, so that comparing the result checks the sorting as well as the
    // content.
    QList<int> ids(const TQuorChannelInfoList &l) const
    {
        QList<int> out;
        for (int i = 0; i < l.Count(); ++i)
            out << l[i]->GetDbIdChannel();
        return out;
    }
};

} // namespace

TEST_F(DMSQLite, ConnectAndVerifyGivesViewingAndWriting)
{
    // The codes do not share one scale. TestServer and VerifyAllObjects give 0 for success, while
    // TestDbAccess gives 4 for a writable file and 3 for a read-only one. ConnectAndVerify gives 2
    // for viewing and writing, 1 for viewing only and 0 for a refusal.
    EXPECT_EQ(dm->TestServer(sqliteParams(file)), 0);
    EXPECT_EQ(dm->TestDbAccess(sqliteParams(file)), 4);
    EXPECT_EQ(dm->VerifyAllObjects(sqliteParams(file)), 0);
    EXPECT_EQ(dm->ConnectAndVerify(), 2);
    QString guid;
    dm->GetDbGuid(guid);
    // A GUID in braces has 32 digits, 4 hyphens and 2 braces, together 38 characters.
    EXPECT_EQ(guid.size(), 38);
    // The method returns nothing to the test; its answer is left in RestrictedWriteAvail, so it
    // must be called before the field is read.
    dm->IsRestrictedWriteAvail();
    EXPECT_TRUE(dm->RestrictedWriteAvail);
}

TEST_F(DMSQLite, ReadOnlyFileIsForViewingOnly)
{
    // The write permission goes for the owner too. The test needs a user bound by file
    // permissions, as root could still write.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(dm->TestDbAccess(sqliteParams(file)), 3);
    EXPECT_EQ(dm->ConnectAndVerify(), 1);
    dm->IsRestrictedWriteAvail();
    EXPECT_FALSE(dm->RestrictedWriteAvail);
    TQuorChannelInfoList list;
    dm->LoadChannels(&list, false, 0);
    EXPECT_EQ(list.Count(), 7);
    // A failed write returns false and reports exactly one message instead of raising.
    EXPECT_FALSE(dm->InsUpdNote(chRec, "read-only", fixtureT0()));
    ASSERT_EQ(errors.Messages.size(), 1);
    EXPECT_TRUE(errors.Messages[0].startsWith("[Insert/Update note failed] ")) << errors.Messages[0].toStdString();
}

TEST_F(DMSQLite, UnusableDatabasesAreRefused)
{
    // This file serves two cases: as a file that is not a database, and as a path part in
    // "plain.txt/m.db" where a folder would be needed.
    QFile regular(dir.file("plain.txt"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.write("not a database, just text that is long enough to not look like SQLite");
    regular.close();
    // A proper SQLite file with a foreign table. It can be opened and written, so only the check
    // of its objects can refuse it.
    TQuorSqliteConn empty;
    ASSERT_TRUE(empty.Open(dir.file("empty.db"), false));
    quorsqlite::execSql(empty.Db(), "CREATE TABLE other (x INTEGER)");
    empty.Close();
    int boxes = 0;
    // The hook is static and holds a reference to the local counter, so it must be cleared before
    // this test returns.
    TQuorDMBase::ErrorBoxHook = [&](const QString &) { ++boxes; };

    struct Case { QString path; int server; int access; int verdict; };
    const Case cases[] = {
        {dir.file("nofolder/m.db"), 3, 0, 0},       // missing folder: unreachable
        {dir.file("plain.txt/m.db"), 2, 0, 0},      // a path through a regular file: refused
        {dir.file("missing.db"), 0, 0, 0},          // missing file: no access
        {dir.file("plain.txt"), 0, 2, 0},           // not a database: no rights
        {dir.file("empty.db"), 0, 4, 0},            // a database of another kind
    };
    for (const Case &c : cases) {
        auto m = sqliteModule(c.path);
        EXPECT_EQ(m->TestServer(sqliteParams(c.path)), c.server) << c.path.toStdString();
        // The access test is asked only where the folder could be reached; for the other rows the
        // 0 in the access column is not compared.
        if (c.server == 0) {
            EXPECT_EQ(m->TestDbAccess(sqliteParams(c.path)), c.access) << c.path.toStdString();
        }
        EXPECT_EQ(m->ConnectAndVerify(), c.verdict) << c.path.toStdString();
    }
    // Both files give 4, so the number of error boxes is what tells them apart: none for a
    // readable database of another kind, one for a file that cannot be read as a database.
    EXPECT_EQ(dm->VerifyAllObjects(sqliteParams(dir.file("empty.db"))), 4);
    EXPECT_EQ(boxes, 0); // a database of another kind is no error
    EXPECT_EQ(dm->VerifyAllObjects(sqliteParams(dir.file("plain.txt"))), 4);
    EXPECT_EQ(boxes, 1);
    TQuorDMBase::ErrorBoxHook = nullptr;
}

TEST_F(DMSQLite, VerificationComparesTheNewestVersionRow)
{
    // The row with the highest version_order counts as the version of the database. Order 10 makes
    // 20.1 the current one, and later order 11 puts 21.0 above it.
    exec("INSERT INTO keyVersion (major, minor, version_order) VALUES (20, 1, 10)");
    EXPECT_EQ(dm->VerifyAllObjects(sqliteParams(file)), 1); // older database
    EXPECT_EQ(dm->ConnectAndVerify(), 0);
    exec("INSERT INTO keyVersion (major, minor, version_order) VALUES (21, 0, 11)");
    EXPECT_EQ(dm->VerifyAllObjects(sqliteParams(file)), 2); // newer database
    // Both added rows go, so the fixture's own version counts again and the result 3 can only come
    // from the missing device type.
    exec("DELETE FROM keyVersion WHERE version_order >= 10");
    exec("DELETE FROM keyDevTypes WHERE id_dev_type = 13");
    EXPECT_EQ(dm->VerifyAllObjects(sqliteParams(file)), 3); // keys missing
}

TEST_F(DMSQLite, ChannelListInBothOrdersWithJoinBinding)
{
    TQuorChannelInfoList list;
    dm->LoadChannels(&list, false, 0);
    ASSERT_EQ(ids(list), (QList<int>{chMul, chOnline, chRec, chBin, chAlarm, chSens, chSensAlrm}));
    TQuorChannelInfo *online = list.GetByDbIdChannel(chOnline);
    EXPECT_TRUE(online->IsJoinMaster());
    // The pointers are compared, so the slave must be the very object held by the same list and
    // not a copy with the same id.
    EXPECT_EQ(online->JoinSlave, list.GetByDbIdChannel(chRec));
    EXPECT_EQ(list.GetByDbIdChannel(chSens)->GetDeviceText(), "Alpha");
    EXPECT_EQ(list.GetByDbIdChannel(chSens)->DeviceChannel.DevTypeDesc, "Dunmo transmitter");
    EXPECT_FALSE(list.GetByDbIdChannel(chRec)->DeviceChannel.SampleRateInSecIsNull);
    EXPECT_TRUE(list.GetByDbIdChannel(chMul)->IsAverageValue());

    // The same list is filled again. The ids must be replaced and not appended, and the join must
    // be bound anew to the new objects.
    dm->LoadChannels(&list, false, 1);
    EXPECT_EQ(ids(list), (QList<int>{chSens, chSensAlrm, chOnline, chRec, chBin, chAlarm, chMul}));
    EXPECT_TRUE(list.GetByDbIdChannel(chOnline)->IsJoinMaster());
    dm->LoadChannels(&list, true, 0);
    EXPECT_EQ(list.Count(), 8); // the channel hidden from the viewer too
    TQuorChannelInfoList one;
    // With a device id given, only the two channels of that device come back; the 0 used further
    // down asks for all devices.
    dm->SelectDevicesVirtChans(false, &one, 1002, false, false, 0);
    EXPECT_EQ(ids(one), (QList<int>{chSens, chSensAlrm}));
    EXPECT_TRUE(errors.Messages.isEmpty());
}

TEST_F(DMSQLite, ChannelListFailuresKeepThePreviousList)
{
    TQuorChannelInfoList list;
    dm->LoadChannels(&list, false, 0);
    ASSERT_EQ(list.Count(), 7);
    // A failing open leaves the list as it was.
    exec("DROP TABLE tabUVViewDeviceBind");
    // The dropped table is needed only while user views are enabled, so this setting is what makes
    // the next load fail.
    exec("UPDATE tabGlobalConf SET user_views_enabled = 1");
    dm->LoadChannels(&list, false, 0);
    ASSERT_EQ(errors.Messages.size(), 1);
    EXPECT_TRUE(errors.Messages[0].startsWith("[Cannot select devices and channels]")) << errors.Messages[0].toStdString();
    EXPECT_TRUE(errors.Messages[0].contains("tabUVViewDeviceBind")) << errors.Messages[0].toStdString();
    EXPECT_EQ(list.Count(), 7);
    // A row of an unknown data type stops the reading there, with the rows read so far.
    exec("UPDATE tabGlobalConf SET user_views_enabled = 0");
    {
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(file, false));
        // Foreign keys are switched per connection, so both statements must share one; exec would
        // open a new connection for each. Data type 17 has no key row, and with the check on the
        // update would be refused.
        quorsqlite::execSql(c.Db(), "PRAGMA foreign_keys = OFF");
        quorsqlite::execSql(c.Db(), "UPDATE tabVirtualChannels SET id_data_type = 17 WHERE id_virtual_channel = ?", {chBin});
    }
    dm->SelectDevicesVirtChans(false, &list, 0, true, false, 0);
    ASSERT_EQ(errors.Messages.size(), 2);
    EXPECT_EQ(errors.Messages[1], "[Cannot select devices and channels][Quor]TQuorDMBase.GetDataType - Unknown data type index: 17");
    // The order of this load is chMul, chOnline, chRec, chBin and so on. Reading breaks at chBin,
    // so three channels remain and the seven of the earlier load are gone.
    EXPECT_EQ(ids(list), (QList<int>{chMul, chOnline, chRec}));
}

TEST_F(DMSQLite, DataBoundsAndAnyData)
{
    // The shift is in minutes and is added to the stored times, so samples from minute 0 to minute
    // 4 appear at 120 and 124.
    dm->SetTimeShift(120);
    TDateTime first = 1, last = 1;
    EXPECT_TRUE(dm->GetFirstLastDataDate(QString("%1, %2").arg(chRec).arg(chBin), first, last));
    EXPECT_TRUE(dt::sameMSec(first, dt::incMinute(fixtureT0(), 120)));
    EXPECT_TRUE(dt::sameMSec(last, dt::incMinute(fixtureT0(), 124)));
    // Without data the result is false and both dates are set to 0, overwriting the bounds found
    // just before. This is no error, so no message may appear.
    EXPECT_FALSE(dm->GetFirstLastDataDate(QString::number(chSens), first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_FALSE(dm->IsAnyData(QString::number(chSens)));
    // One channel with data is enough, even when another in the list has none.
    EXPECT_TRUE(dm->IsAnyData(QString("%1, %2").arg(chSens).arg(chMul)));
    EXPECT_TRUE(errors.Messages.isEmpty());
    // The text must be a plain list of ids. Anything else is reported and answered with false, and
    // the statement hidden in it must not run.
    EXPECT_FALSE(dm->IsAnyData("20; DELETE FROM tabDevices"));
    ASSERT_EQ(errors.Messages.size(), 1);
    EXPECT_TRUE(errors.Messages[0].startsWith("[Cannot check if any data exists]")) << errors.Messages[0].toStdString();
    EXPECT_TRUE(dm->IsAnyData(QString::number(chMul))); // nothing was deleted
    TQuorChannelInfoList bounds;
    dm->SelectDevicesVirtChansDataBounds(&bounds, false, 0);
    ASSERT_EQ(bounds.Count(), 7);
    // The bounds list holds objects of a derived class behind the common pointer type, so the cast
    // also checks that the right class was created.
    auto *b = dynamic_cast<TQuorChannelInfoDataBounds *>(bounds.GetByDbIdChannel(chMul));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->HasDataBounds);
    EXPECT_FALSE(dynamic_cast<TQuorChannelInfoDataBounds *>(bounds.GetByDbIdChannel(chSens))->HasDataBounds);
}

TEST_F(DMSQLite, LastAlarmStatesAndMarginsForAWorkerThread)
{
    TQuorChannelInfoList list;
    dm->LoadChannels(&list, false, 0);
    // The entries are found by position below: 0 is chRec, 1 chBin, 2 chAlarm and 3 chSensAlrm.
    TFlatDataLists lists;
    for (int id : {chRec, chBin, chAlarm, chSensAlrm})
        lists.Add(std::make_unique<TFlatData>(list.GetByDbIdChannel(id)));
    const TDateTime t0 = fixtureT0();
    const QString idsText = QString("%1, %2, %3, %4").arg(chRec).arg(chBin).arg(chAlarm).arg(chSensAlrm);
    // The callbacks run in the select-data thread, on a connection of their own.
    std::exception_ptr failure;
    // An exception leaving the thread function would end the whole program. It is kept in failure
    // and looked at only after wait, when the worker can no longer write to it.
    QThread *worker = QThread::create([&] {
        try {
            dm->GetLastAlarmStates(idsText, lists, dt::incMinute(t0, 2));
            // The flag true asks for the last sample before the time and fills the PreMargin
            // fields; false asks for the first one after it and fills the PostMargin fields.
            dm->SelectMarginSampleBinDateState(lists, true, dt::incMinute(t0, 1));
            dm->SelectMarginSampleBinDateState(lists, false, dt::incMinute(t0, 4));
            // Both ends of the interval count: samples at minutes 0, 1 and 2 make 3.
            EXPECT_EQ(dm->GetDataCntForChannelInterval(chRec, t0, dt::incMinute(t0, 2)), 3);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker->start();
    worker->wait();
    delete worker;
    ASSERT_FALSE(failure);
    // The length is given because state bytes are binary data, which may hold zeros.
    EXPECT_EQ(lists[2]->StartStates, QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(lists[3]->StartStates, QByteArray("\x0a\x0b", 2));
    // chRec is in the id list but has no alarm states, so its entry must stay untouched.
    EXPECT_TRUE(lists[0]->StartStates.isEmpty());
    const TFlatData *bin = lists[1];
    EXPECT_TRUE(bin->PreMarginKnown);
    EXPECT_FALSE(bin->PreMarginState);
    EXPECT_TRUE(dt::sameMSec(bin->PreMarginDate, t0));
    EXPECT_FALSE(bin->PostMarginKnown); // nothing after the last sample
    // The same question from minute 1 finds a later sample, so the entry must change from unknown
    // to known.
    dm->SelectMarginSampleBinDateState(lists, false, dt::incMinute(t0, 1));
    EXPECT_TRUE(bin->PostMarginKnown);
    EXPECT_TRUE(bin->PostMarginState);
    // Before the first alarm sample there is no state.
    dm->GetLastAlarmStates(idsText, lists, t0);
    // The result is four zero bytes and not an empty array, and it must replace the states left
    // from the earlier call.
    EXPECT_EQ(lists[2]->StartStates, QByteArray(4, '\0'));
    EXPECT_THROW(dm->GetLastAlarmStates("1, a", lists, t0), EQuorSrvView);
}

namespace {

// The select of a form read in a worker thread, as a select-data thread reads it: per row the
// channel id, the time and the value columns 6 and 7. Raises what the dataset raised.
struct FormRow {
    int id;
    TDateTime time;
    double value, minValue;
};
// Returns only when the worker has ended, so the caller may use or destroy the dataset straight
// afterwards.
std::vector<FormRow> readInWorker(TQuorSelectDataset &ds)
{
    std::vector<FormRow> rows;
    std::exception_ptr failure;
    QThread *worker = QThread::create([&] {
        try {
            ds.BeginThread();
            // The destructor closes the dataset and ends its thread use even when Open or Next
            // raises. It runs inside the worker, and Close must come before EndThread. It is
            // declared after BeginThread, so a failed begin is not followed by an end.
            struct End {
                TQuorSelectDataset &d;
                ~End()
                {
                    d.Close();
                    d.EndThread();
                }
            } end{ds};
            ds.Open();
            while (ds.Next())
                rows.push_back({int(ds.AsInteger(0)), ds.AsFloat(1), ds.AsFloat(6), ds.AsFloat(7)});
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker->start();
    worker->wait();
    delete worker;
    // Raises the worker's exception again in the calling thread, where EXPECT_THROW can see it.
    if (failure)
        std::rethrow_exception(failure);
    return rows;
}

// Only the channel id is set; the other fields keep their defaults, so the select must get by with
// the id alone.
void addChannels(TQuorChannelInfoList &l, std::initializer_list<int> ids)
{
    for (int id : ids) {
        TDeviceChannel d;
        d.IdVirtualChannel = id;
        l.Add(new TQuorChannelInfo(d));
    }
}

} // namespace

TEST_F(DMSQLite, TheSelectFormRunsInTheWorkerAndCanBeCancelled)
{
    const TDateTime t0 = fixtureT0();
    // Request times are shown times. With a shift of 30 minutes the interval from 30 to 32 stands
    // for the stored minutes 0 to 2.
    dm->SetTimeShift(30);
    TQuorChannelInfoList history(true);
    addChannels(history, {chMul, chRec});
    TQuorSelectDataRequest r;
    r.Channels = &history;
    r.IntervalFrom = dt::incMinute(t0, 30);
    r.IntervalTo = dt::incMinute(t0, 32);
    TQuorSelectThreadForm form = dm->SelectThreadForm(r);
    ASSERT_TRUE(form.Dataset);
    // The callbacks must come filled with the dataset, since the thread works from the form alone.
    ASSERT_TRUE(form.GetDataCnt && form.GetOnlineDataCnt && form.GetLastAlarmStates &&
                form.GetMarginSampleBinDateState);
    std::vector<FormRow> rows = readInWorker(*form.Dataset);
    ASSERT_EQ(rows.size(), 6u); // 3 averages, 3 record samples
    EXPECT_EQ(rows[0].id, chMul);
    EXPECT_DOUBLE_EQ(rows[0].minValue, 19.0);
    // Rows come channel by channel, so index 3 is the first sample of chRec. Its stored minute 0
    // is returned already shifted to 30.
    EXPECT_TRUE(dt::sameMSec(rows[3].time, dt::incMinute(t0, 30)));
    // The abort comes while nothing is running and must still be remembered, so that the next read
    // raises instead of giving rows.
    form.Dataset->AbortQuery();
    EXPECT_THROW(readInWorker(*form.Dataset), EQuorBase);

    TQuorChannelInfoList online(true);
    addChannels(online, {chOnline});
    r.Channels = &online;
    // The request still holds the interval of the history case. Online makes the select go by the
    // last HistLenInSec seconds instead.
    r.Online = true;
    r.HistLenInSec = 3600;
    // The form is a temporary that lives until the end of the statement. As readInWorker waits for
    // its thread, the dataset outlives the reading.
    rows = readInWorker(*dm->SelectThreadForm(r).Dataset);
    ASSERT_EQ(rows.size(), 1u); // only the sample of the last hour
    EXPECT_DOUBLE_EQ(rows[0].value, 11.0);
    EXPECT_EQ(dm->GetDataCntForChannelOnlineHist(chOnline, 3600), 1);
}

TEST_F(DMSQLite, OnlineValuesAreFreshAndFollowTheTimeShift)
{
    ASSERT_EQ(dm->ConnectAndVerify(), 2);
    dm->SetTimeShift(60);
    TQuorProcDataset *ds = dm->GetOnlineValuesProc();
    ds->Open();
    ASSERT_EQ(ds->Rows.RecordCount(), 1);
    EXPECT_EQ(ds->Rows.Value(0, "id_virtual_channel").toInt(), chOnline);
    EXPECT_EQ(ds->Rows.Value(0, "is_fresh").toInt(), 1);
    EXPECT_EQ(ds->Rows.Value(0, "alarm_1_lo").toInt(), 1);
    EXPECT_DOUBLE_EQ(ds->Rows.Value(0, "anlg_value").toDouble(), 11.0);
    EXPECT_LT(ds->Rows.Value(0, "freshness_in_sec").toInt(), 130);
    const TDateTime shown = ds->Rows.Value(0, "sample_date_time").toDouble();
    // The sample is recent, so its shown time lies about one hour, the shift of 60 minutes, ahead
    // of the present UTC time. Ten minutes are left as tolerance.
    EXPECT_NEAR(shown - quorsqlite::utcNow(), dt::OneHour, 10 * dt::OneMinute);
    // An old newest sample is no longer fresh (60 s rate x 2 + 10 s).
    quorsqlite::setClock([] { return dt::incDay(dt::fromQDateTime(QDateTime::currentDateTimeUtc()), 1); });
    // The replaced clock stands one day ahead, and the same dataset must work out the freshness
    // again from it.
    ds->Refresh();
    EXPECT_EQ(ds->Rows.Value(0, "is_fresh").toInt(), 0);
    // The replacement clock is not part of the fixture, so it must be taken back here or later
    // tests would run a day ahead.
    quorsqlite::setClock(nullptr);
}

TEST_F(DMSQLite, NotesWithTheirHistory)
{
    const TDateTime t = dt::incMinute(fixtureT0(), 3);
    // The variables start with values that a missing note must not leave behind, so the checks
    // prove that ReadNote has reset them.
    bool found = true;
    QString note = "x", user = "x";
    TDateTime when = 0;
    int idNote = 0;
    // True means that the sample was found and read; whether it has a note is told by found alone.
    EXPECT_TRUE(dm->ReadNote(chRec, found, t, note, when, user, idNote));
    EXPECT_FALSE(found);
    EXPECT_EQ(idNote, -1);
    EXPECT_TRUE(note.isEmpty());
    EXPECT_EQ(when, dt::encodeDate(1, 1, 1));

    EXPECT_TRUE(dm->InsUpdNote(chRec, "first", t));
    {
        TQuorSqliteConn c;
        c.Open(file, false);
        EXPECT_TRUE(quorsqlite::selectSql(c.Db(), "SELECT id_user FROM tabNotes").Value(0, 0).isNull()); // nobody logged in
    }
    TQuorSqliteConn c;
    c.Open(file, false);
    const int uid = TQuorSqliteWriter(c.Db()).InsertUser("eve", "pw", "Eve", "Doe");
    // The log-in sets the module's current user, and the next note is stored under that id.
    ASSERT_TRUE(dm->UVCanLogIn("eve", "pw"));
    // The same sample gets a new text: its one note is replaced and the old text moves to the
    // history.
    EXPECT_TRUE(dm->InsUpdNote(chRec, "second", t));
    EXPECT_TRUE(dm->ReadNote(chRec, found, t, note, when, user, idNote));
    EXPECT_TRUE(found);
    EXPECT_EQ(note, "second");
    // The user is shown as the log-in name followed by the full name in brackets.
    EXPECT_EQ(user, "eve (Eve Doe)");
    EXPECT_EQ(quorsqlite::selectSql(c.Db(), "SELECT id_user FROM tabNotes").Value(0, 0).toInt(), uid);
    std::vector<TNote> hist;
    dm->SelectNotesHistory(idNote, &hist);
    ASSERT_EQ(hist.size(), 1u);
    EXPECT_EQ(hist[0].NoteText, "first");
    // A missing target list is an error of the caller, so it raises instead of going to the error
    // messages.
    EXPECT_THROW(dm->SelectNotesHistory(idNote, nullptr), EQuorBase);

    // A note belongs to an exact sample time, so one second beside it already counts as no sample.
    EXPECT_FALSE(dm->InsUpdNote(chRec, "x", dt::incSecond(t, 1)));
    EXPECT_FALSE(dm->InsUpdNote(4242, "x", t));
    EXPECT_FALSE(dm->ReadNote(chRec, found, dt::incSecond(t, 1), note, when, user, idNote));
    // An unknown channel is told apart from an unknown sample time, and the messages stand in the
    // order of the three calls.
    EXPECT_EQ(errors.Messages, (QStringList{"[Insert/Update note failed] Sample not found",
                                            "[Insert/Update note failed] Channel not found",
                                            "[Read note failed] Sample not found"}));
}

TEST_F(DMSQLite, NoteOfAGraphSampleFoundByItsTime)
{
    EXPECT_THROW(dm->SearchFlatItemInsUpdNote(0, "x", 0), EQuorBase); // no history loaded
    TQuorChannelInfoList list;
    dm->LoadChannels(&list, false, 0);
    // The search works on the module's loaded history, so the test builds one with a single entry.
    // Index 0 is the only valid one.
    dm->HistFlatDataLists = std::make_unique<TFlatDataLists>();
    auto *e = new TFlatData(list.GetByDbIdChannel(chRec));
    dm->HistFlatDataLists->Add(e);
    // The search goes by the shown DateTime, while the database is written with the stored
    // DateTime2. The shift makes sure that mixing them up fails.
    const TDateTime shift = dt::OneHour; // shown times are an hour later than the stored ones
    for (int i = 0; i < 5; ++i) {
        TFlatItem &it = e->Items.Add();
        it.SetDateTime(dt::incMinute(fixtureT0(), i) + shift);
        it.SetDateTime2(dt::incMinute(fixtureT0(), i));
        it.ChannelInfo = e->ChannelInfo;
    }
    // Returns the text of the exception, or an empty string when nothing was raised.
    auto text = [&](int index, TDateTime t) {
        try { dm->SearchFlatItemInsUpdNote(index, "n", t); } catch (const EQuorBase &ex) { return ex.message(); }
        return QString();
    };
    EXPECT_EQ(text(-1, e->Items[0].DateTime()), "TQuorDMSQLite.SearchFlatItemInsUpdNote: idFlatData not found");
    EXPECT_EQ(text(1, e->Items[0].DateTime()), "TQuorDMSQLite.SearchFlatItemInsUpdNote: idFlatData not found");
    // The three times lie after the last item, halfway between two items and before the first, so
    // the search must neither take the nearest item nor run off either end.
    for (TDateTime t : {dt::incMinute(e->Items[4].DateTime(), 1), dt::incSecond(e->Items[1].DateTime(), 30),
                        dt::incMinute(e->Items[0].DateTime(), -1)})
        EXPECT_EQ(text(0, t), "TQuorDMSQLite.SearchFlatItemInsUpdNote: flatItem not found by DateTime");
    dm->SearchFlatItemInsUpdNote(0, "door open", e->Items[3].DateTime());
    // The loaded item is updated together with the database, so the note shows without a new load.
    EXPECT_EQ(e->Items[3].Note(), "door open");
    EXPECT_TRUE(e->Items[3].NoteExists);
    bool found = false;
    QString note, user;
    TDateTime when = 0;
    int idNote = 0;
    EXPECT_TRUE(dm->ReadNote(chRec, found, e->Items[3].DateTime2(), note, when, user, idNote));
    EXPECT_EQ(note, "door open");
    // A note the database refuses is not shown as saved.
    e->Items[2].SetDateTime2(dt::incSecond(e->Items[2].DateTime2(), 1));
    // The shown time still finds item 2, but its stored time is now a second off and matches no
    // sample. The refusal comes as a message and not as an exception.
    dm->SearchFlatItemInsUpdNote(0, "lost", e->Items[2].DateTime());
    EXPECT_TRUE(e->Items[2].Note().isEmpty());
    EXPECT_EQ(errors.Messages, QStringList{"[Insert/Update note failed] Sample not found"});
}

TEST_F(DMSQLite, EventsNeedTheRestrictedWriterRight)
{
    // The right has not been asked for yet, so the event is dropped without a row and without an
    // error.
    dm->InsertEvent("Quorscope started (user logged in).", 1, 2);
    TQuorSqliteConn c;
    c.Open(file, false);
    EXPECT_EQ(quorsqlite::selectSql(c.Db(), "SELECT COUNT(*) FROM tabEventLog").Value(0, 0).toInt(), 0);
    EXPECT_TRUE(errors.Messages.isEmpty());
    // From here on RestrictedWriteAvail is set, and InsertEvent may write.
    dm->IsRestrictedWriteAvail();
    dm->ComputerInfo = "host (10.0.0.1)";
    dm->InsertEvent("Alarm(s) confirmed.", 1, 3);
    const TQuorRowSet r = quorsqlite::selectSql(c.Db(), "SELECT description, id_event_level, id_event_type, id_user, origin FROM tabEventLog");
    ASSERT_EQ(r.RecordCount(), 1);
    EXPECT_EQ(r.Value(0, 0).toString(), "Alarm(s) confirmed.");
    EXPECT_EQ(r.Value(0, 2).toInt(), 3);
    // With nobody logged in the event is stored with the user id -1, whereas a note leaves that
    // column null.
    EXPECT_EQ(r.Value(0, 3).toInt(), -1);
    EXPECT_EQ(r.Value(0, 4).toString(), "host (10.0.0.1)");
    EXPECT_EQ(dm->GetEventLogQuery().RecordCount(), 1);
}

namespace {
// A module whose log-in procedure answers with a given code.
class TLogInCode : public TQuorDMSQLite {
public:
    explicit TLogInCode(int rv) : TQuorDMSQLite(true), m_rv(rv) { InitModule(); }
protected:
    // Replaces the real password check, so that UVCanLogIn can be tested with any return code and
    // without a database.
    TQuorProcResult RunUVCanLogIn(const QString &, const QString &) override
    {
        TQuorProcResult r;
        r.ReturnValue = m_rv;
        return r;
    }
    int m_rv;
};
} // namespace

TEST_F(DMSQLite, LogInWithRightAndWrongPassword)
{
    TQuorSqliteConn c;
    c.Open(file, false);
    const int uid = TQuorSqliteWriter(c.Db()).InsertUser("op", "Right pass");
    // The password differs only in the case of one letter and must still be refused.
    EXPECT_FALSE(dm->UVCanLogIn("op", "right pass"));
    EXPECT_EQ(dm->CurrentUserId, -1);
    EXPECT_TRUE(dm->UVCanLogIn("op", "Right pass"));
    EXPECT_EQ(dm->CurrentUserId, uid);
    // The quotes belong to the user name and must not change the condition of the query.
    EXPECT_FALSE(dm->UVCanLogIn("op' OR '1'='1", "x"));
    // A failed attempt also clears the user of the successful log-in before it.
    EXPECT_EQ(dm->CurrentUserId, -1);
    // A wrong password is an ordinary answer and not an error to report.
    EXPECT_TRUE(errors.Messages.isEmpty());
    EXPECT_FALSE(quorsqlite::selectSql(c.Db(), "SELECT password_hash FROM tabUsers").Value(0, 0).toString().contains("Right pass"));

    // The code 2 is no answer the module knows, so it must refuse the log-in and report it.
    TLogInCode odd(2);
    ErrorSink sink;
    sink.attach(odd);
    EXPECT_FALSE(odd.UVCanLogIn("a", "b"));
    EXPECT_EQ(sink.Messages, QStringList{"[procUVCanLogIn failed]Unknown proc result"});
}

TEST_F(DMSQLite, GlobalConfigurationAndItsFailure)
{
    // The flags start as true, so a false afterwards must have come from the database.
    bool a = true, b = true, uv = true;
    EXPECT_TRUE(dm->GetGlobalConf(a, b, uv));
    EXPECT_FALSE(a);
    EXPECT_FALSE(uv);
    dm->SetGlobalConf(2, 2, 0);
    EXPECT_TRUE(dm->GetGlobalConf(a, b, uv));
    EXPECT_TRUE(uv);
    EXPECT_FALSE(a);
    exec("DELETE FROM tabGlobalConf");
    // Set to false first, so that the true below can only come from the failed read.
    uv = false;
    EXPECT_FALSE(dm->GetGlobalConf(a, b, uv));
    EXPECT_TRUE(uv); // a failed read asks for the log-in rather than skipping it
    ASSERT_EQ(errors.Messages.size(), 1);
    EXPECT_TRUE(errors.Messages[0].startsWith("[Cannot get global database configuration]"));
}

// Uses no fixture, because the database file must not exist at the start.
TEST(DMSQLiteCreate, CreationOfANewDatabase)
{
    ScratchDir dir;
    auto dm = sqliteModule(dir.file("new.db"));
    const TConnParams p = sqliteParams(dir.file("new.db"));
    // A new file in an existing folder gives 0, while a path whose folder is missing gives 2.
    EXPECT_EQ(dm->HasCreateDbRights(p), 0);
    EXPECT_EQ(dm->HasCreateDbRights(sqliteParams(dir.file("plain/x.db"))), 2);
    // DbExists gives 2 while the file is missing and 0 once it is there.
    EXPECT_EQ(dm->DbExists(p), 2);
    dm->CreateDb(p);
    EXPECT_THROW(dm->CreateDb(p), EQuorBase); // never over an existing file
    EXPECT_EQ(dm->DbExists(p), 0);
    // CreateDb makes only the file; the tables come with CreateDbObjects, which needs that file to
    // be there.
    EXPECT_TRUE(dm->IsDbEmpty(p));
    QList<int> seen;
    // A cancel leaves the file as empty as it was.
    EXPECT_TRUE(dm->CreateDbObjects(p, [&](void *data, int pct, const QString &) {
        // The last argument of CreateDbObjects is handed back to the callback unchanged.
        EXPECT_EQ(data, &seen);
        seen << pct;
        // A true answer asks for the cancel, and CreateDbObjects then returns true as well. A
        // complete run returns false.
        return pct >= 50;
    }, &seen));
    EXPECT_TRUE(dm->IsDbEmpty(p));
    seen.clear();
    EXPECT_FALSE(dm->CreateDbObjects(p, [&](void *, int pct, const QString &) { seen << pct; return false; }, nullptr));
    EXPECT_EQ(seen.last(), 100);
    // Progress may repeat a value but must not go back, and it ends at 100.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FALSE(dm->IsDbEmpty(p));
    EXPECT_EQ(dm->ConnectAndVerify(), 2);
    EXPECT_EQ(dm->ReadDbVersionOnSettingsConn(p), 131092u);
    EXPECT_THROW(dm->CreateDbObjects(p, {}, nullptr), EQuorSrvFeed); // the objects exist already
    QString list;
    dm->GetDatabaseList(p, list);
    // The list names the file without its folder.
    EXPECT_EQ(list, "new.db");
    TConnParams other = p;
    other.Database = dir.file("missing.db");
    // A missing file must raise and not pass for an empty database.
    EXPECT_THROW(dm->IsDbEmpty(other), EQuorSrvView);
}

TEST_F(DMSQLite, IntegerLastAlarmStatesAreDecodedAsTheHistoryRowsAre)
{
    // States stored as integers (as older acquisition services wrote them).
    exec("UPDATE tabRqAlarms SET states = ? WHERE id_virtual_channel = ?", {qint64(0x01020304), int(chAlarm)});
    exec("UPDATE tabSensAlarms SET states = ? WHERE id_virtual_channel = ?", {qint64(0x0A0B), int(chSensAlrm)});
    TQuorChannelInfoList list;
    dm->LoadChannels(&list, false, 0);
    const TDateTime t0 = fixtureT0();
    const QString idsText = QString("%1, %2").arg(chAlarm).arg(chSensAlrm);
    // The low 16-bit word comes first, and within each word the high byte: 0x01020304 splits into
    // 0x0304 and 0x0102, which gives the bytes 03 04 01 02. The fixed value in the assertion keeps
    // the expectation from resting on the function alone.
    const QByteArray rq = quorflat::StatesFromInteger(0x01020304, 4), sens = quorflat::StatesFromInteger(0x0A0B, 2);
    ASSERT_EQ(rq, QByteArray("\x03\x04\x01\x02", 4));

    // The module's own read and the select dataset's read, each in a worker thread.
    for (bool dataset : {false, true}) {
        // New lists for each pass, so that the second read cannot pass on the states left by the
        // first.
        TFlatDataLists lists;
        for (int id : {chAlarm, chSensAlrm})
            lists.Add(std::make_unique<TFlatData>(list.GetByDbIdChannel(id)));
        std::exception_ptr failure;
        QThread *worker = QThread::create([&] {
            try {
                if (dataset) {
                    TQuorSqliteSelectDataset ds(file, true);
                    // The dataset is prepared before BeginThread, and its read of the states comes
                    // between BeginThread and EndThread.
                    ds.PrepareHistory(idsText, dt::incMinute(t0, 2), dt::incMinute(t0, 5), 0);
                    ds.BeginThread();
                    ds.GetLastAlarmStates(idsText, lists, dt::incMinute(t0, 2));
                    ds.EndThread();
                } else {
                    dm->GetLastAlarmStates(idsText, lists, dt::incMinute(t0, 2));
                }
            } catch (...) {
                failure = std::current_exception();
            }
        });
        worker->start();
        worker->wait();
        delete worker;
        ASSERT_FALSE(failure) << "dataset " << dataset;
        EXPECT_EQ(lists[0]->StartStates, rq) << "dataset " << dataset;
        EXPECT_EQ(lists[1]->StartStates, sens) << "dataset " << dataset;
    }
}

TEST_F(DMSQLite, ARefusedDatabaseTellsTheFileAndWhatIsWrong)
{
    const QByteArray fixture = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // The SQLite header keeps the page size in bytes 16 and 17, high byte first: the bytes 0x10
    // and 0x00 give 16 << 8 = 4096.
    const int pageSize = (quint8(fixture[16]) << 8) | quint8(fixture[17]);
    // Returns the full path, so that a damaged copy can be made right inside the table of cases.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.file(name);
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.db"));
    // A copy of a good database with one table dropped, so the missing table is the only thing to
    // complain about.
    const QString noTable = write("notable.db", fixture);
    {
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(noTable, false));
        quorsqlite::execSql(c.Db(), "DROP TABLE tabNotesHist");
    }
    struct Case { QString path; const char *says; };
    // The three cut files differ: one lacks a whole page and still ends on a page border, one ends
    // inside a page, and one with 50 bytes is shorter than the 100-byte SQLite header. Each must
    // be called "cut short" and not be taken for some other file.
    const Case cases[] = {
        {dir.file("folder.db"), "is a folder"},
        {dir.file("nofolder/m.db"), "folder of the database file"},
        {dir.file("missing.db"), "does not exist"},
        {write("empty.db", {}), "is empty"},
        {write("text.db", "just some text that is not a database at all, but long enough"), "not a SQLite database"},
        {write("cut.db", fixture.left(fixture.size() - pageSize)), "cut short"},
        {write("half-page.db", fixture.left(fixture.size() - 100)), "cut short"},
        {write("header.db", fixture.left(50)), "cut short"},
        {noTable, "tables missing: tabNotesHist"},
    };
    for (const Case &c : cases) {
        auto m = sqliteModule(c.path);
        EXPECT_EQ(m->ConnectAndVerify(), 0) << c.path.toStdString();
        EXPECT_TRUE(m->ConnectRefusal.contains(QDir::toNativeSeparators(c.path))) << m->ConnectRefusal.toStdString();
        EXPECT_TRUE(m->ConnectRefusal.contains(c.says)) << m->ConnectRefusal.toStdString();
    }
    // The high version_order makes this row the one that counts, ahead of the fixture's own
    // version.
    exec("INSERT INTO keyVersion (major, minor, version_order) VALUES (999, 0, 99)");
    EXPECT_EQ(dm->ConnectAndVerify(), 0);
    EXPECT_TRUE(dm->ConnectRefusal.contains("newer version")) << dm->ConnectRefusal.toStdString();
    exec("DELETE FROM keyVersion WHERE version_order = 99");
    EXPECT_EQ(dm->ConnectAndVerify(), 2);
    // A successful connect on the same module must clear the text of the earlier refusal.
    EXPECT_TRUE(dm->ConnectRefusal.isEmpty());
}

TEST_F(DMSQLite, ReadOnlyAndRefusedDatabasesLeaveNoWalFilesBehind)
{
    // True as soon as either of the two files that SQLite keeps beside a WAL database is there.
    auto sidecars = [](const QString &f) { return QFile::exists(f + "-wal") || QFile::exists(f + "-shm"); };
    // WAL mode is stored in the database file, so it also holds for the connections opened later.
    exec("PRAGMA journal_mode = WAL");
    ASSERT_FALSE(sidecars(file)) << "the writer's close removes them";
    {   // a read-only connection of a WAL database
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(file, true));
        // SQLite opens the log and its index only when something is read, so the select is needed
        // for the files to come into play.
        EXPECT_EQ(quorsqlite::selectSql(c.Db(), "SELECT COUNT(*) FROM tabDevices").Value(0, 0).toInt() > 0, true);
        TQuorSqliteConn second;
        ASSERT_TRUE(second.Clone(c.Db()));
        // Closing the clone must not clear away files that the first connection still uses.
        second.Close();
        EXPECT_TRUE(QFile::exists(file + "-shm")) << "still in use by the first connection";
    }
    EXPECT_FALSE(sidecars(file));
    {   // a refused one (a table missing)
        exec("DROP TABLE tabNotesHist");
        // The module lives only in this block, so it is gone before the files are looked for.
        auto m = sqliteModule(file);
        EXPECT_EQ(m->ConnectAndVerify(), 0);
    }
    EXPECT_FALSE(sidecars(file));
    {   // a writer's files stay while it is open, and a reader in between leaves them alone
        TQuorSqliteConn w;
        ASSERT_TRUE(w.Open(file, false));
        // The new row stays in the log while the writer is open, which is why the files must be
        // there.
        quorsqlite::execSql(w.Db(), "INSERT INTO tabEventLog (date_time, id_event_level, id_event_type, description) VALUES (1, 1, 1, 'x')");
        ASSERT_TRUE(sidecars(file));
        {
            TQuorSqliteConn r;
            ASSERT_TRUE(r.Open(file, true));
            // The row may still be only in the log, so the reader must take the log into account
            // to find it.
            EXPECT_EQ(quorsqlite::selectSql(r.Db(), "SELECT COUNT(*) FROM tabEventLog WHERE description = 'x'").Value(0, 0).toInt(), 1);
        }
        EXPECT_TRUE(QFile::exists(file + "-wal"));
        EXPECT_TRUE(QFile::exists(file + "-shm"));
        // Writing again after the reader has gone shows that the writer's log still works, and not
        // just that the files exist.
        quorsqlite::execSql(w.Db(), "INSERT INTO tabEventLog (date_time, id_event_level, id_event_type, description) VALUES (2, 1, 1, 'y')");
    }
    {   // a writer that comes after the reader keeps its files when the reader goes
        // Held by a pointer so that the reader can be closed before the writer, against the usual
        // order at the end of a block.
        auto r = std::make_unique<TQuorSqliteConn>();
        ASSERT_TRUE(r->Open(file, true));
        // The reader must have touched the files before the writer comes, or the order under test
        // would not arise.
        ASSERT_EQ(quorsqlite::selectSql(r->Db(), "SELECT COUNT(*) FROM tabEventLog").RecordCount(), 1);
        TQuorSqliteConn w;
        ASSERT_TRUE(w.Open(file, false));
        ASSERT_EQ(quorsqlite::selectSql(w.Db(), "SELECT COUNT(*) FROM tabEventLog").RecordCount(), 1);
        r.reset();
        EXPECT_TRUE(QFile::exists(file + "-shm"));
        quorsqlite::execSql(w.Db(), "INSERT INTO tabEventLog (date_time, id_event_level, id_event_type, description) VALUES (3, 1, 1, 'z')");
        // The row is read back through the writer, which fails if the reader's close has upset its
        // files.
        EXPECT_EQ(quorsqlite::selectSql(w.Db(), "SELECT COUNT(*) FROM tabEventLog WHERE description = 'z'").Value(0, 0).toInt(), 1);
    }
}

TEST_F(DMSQLite, ATooLongNoteIsRefusedInWords)
{
    // The limit lies at 4000 characters: 4001 are refused, and exactly 4000 for the same sample
    // are accepted below.
    EXPECT_FALSE(dm->InsUpdNote(chRec, QString(4001, 'n'), dt::incMinute(fixtureT0(), 2)));
    ASSERT_EQ(errors.Messages.size(), 1);
    EXPECT_TRUE(errors.Messages[0].contains("longer than 4000 characters")) << errors.Messages[0].toStdString();
    // The refusal must name its reason and not fall through to the general text for unexpected
    // results.
    EXPECT_FALSE(errors.Messages[0].contains("Unknown result"));
    EXPECT_TRUE(dm->InsUpdNote(chRec, QString(4000, 'n'), dt::incMinute(fixtureT0(), 2)));
}
