// The SQLite data module on files made by the creation script: connection tests and
// verification, the channel list, data bounds, the select-thread callbacks, online values,
// notes, events, log-in and configuration.
#include "DbFixture.h"
#include "TestEnv.h"
#include "db/QuorSqliteProcs.h"
#include "model/QuorExceptions.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using namespace quortest;

namespace {

// Gives each test its own database file, a module working on it and a sink that collects what the
// module reports through its error event. The tests change the file through connections of their
// own, beside the module. Members are destroyed in reverse order, so dir, declared first, outlives
// the module whose file lies in it.
class DMSQLite : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = dir.file("m.db");
        createFixtureDb(file);
        dm = sqliteModule(file);
        errors.attach(*dm);
    }
    // Runs one statement on a connection that lives only for this call, so settings made on the
    // connection do not carry over to the next one. A failed open ends this helper but not the
    // calling test, because ASSERT_TRUE returns only from the function it stands in.
    void exec(const QString &sql, const QVariantList &binds = {})
    {
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(file, false));
        quorsqlite::execSql(c.Db(), sql, binds);
    }
    // Keeps the order of the list, so comparing the result checks the sorting as well as the
    // content.
    QList<int> ids(const TQuorChannelInfoList &l) const
    {
        QList<int> out;
        for (int i = 0; i < l.Count(); ++i)
            out << l[i]->GetDbIdChannel();
        return out;
    }
    ScratchDir dir;
    QString file;
    std::unique_ptr<TQuorDMBase> dm;
    ErrorSink errors;
};

} // namespace

TEST_F(DMSQLite, ConnectAndVerifyGivesViewingAndWriting)
{
    // The calls use different scales: 0 is success for TestServer and VerifyAllObjects, while
    // TestDbAccess and ConnectAndVerify give higher numbers for more rights, here 4 and 2.
    EXPECT_EQ(dm->TestServer(sqliteParams(file)), 0);
    EXPECT_EQ(dm->TestDbAccess(sqliteParams(file)), 4);
    EXPECT_EQ(dm->VerifyAllObjects(sqliteParams(file)), 0);
    EXPECT_EQ(dm->ConnectAndVerify(), 2);
    QString guid;
    dm->GetDbGuid(guid);
    // A GUID text in braces has 36 + 2 = 38 characters.
    EXPECT_EQ(guid.size(), 38);
    // The answer is left in the RestrictedWriteAvail field, which has to be read after this call.
    dm->IsRestrictedWriteAvail();
    EXPECT_TRUE(dm->RestrictedWriteAvail);
}

TEST_F(DMSQLite, ReadOnlyFileIsForViewingOnly)
{
    // Without any write permission the access code drops from 4 to 3 and the verdict from 2 to 1,
    // while loading the channels below still works.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(dm->TestDbAccess(sqliteParams(file)), 3);
    EXPECT_EQ(dm->ConnectAndVerify(), 1);
    dm->IsRestrictedWriteAvail();
    EXPECT_FALSE(dm->RestrictedWriteAvail);
    TQuorChannelInfoList list;
    dm->LoadChannels(&list, false, 0);
    EXPECT_EQ(list.Count(), 7);
    // A refused write does not raise an error to the caller: the method returns false and reports
    // the reason once through the error event.
    EXPECT_FALSE(dm->InsUpdNote(chRec, "read-only", fixtureT0()));
    ASSERT_EQ(errors.Messages.size(), 1);
    EXPECT_TRUE(errors.Messages[0].startsWith("[Insert/Update note failed] ")) << errors.Messages[0].toStdString();
}

TEST_F(DMSQLite, UnusableDatabasesAreRefused)
{
    QFile regular(dir.file("plain.txt"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.write("not a database, just text that is long enough to not look like SQLite");
    regular.close();
    TQuorSqliteConn empty;
    // Opening creates the missing file, and the table added next makes it a valid database that
    // has none of the expected objects.
    ASSERT_TRUE(empty.Open(dir.file("empty.db"), false));
    quorsqlite::execSql(empty.Db(), "CREATE TABLE other (x INTEGER)");
    empty.Close();
    int boxes = 0;
    // The hook is static, so it is shared by the modules of all tests in the process.
    TQuorDMBase::ErrorBoxHook = [&](const QString &) { ++boxes; };

    // The numbers are the expected answers of TestServer, TestDbAccess and ConnectAndVerify, in
    // that order.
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
        // The access code is compared only where the server test succeeded; the zeros in the first
        // two cases are fillers.
        if (c.server == 0) {
            EXPECT_EQ(m->TestDbAccess(sqliteParams(c.path)), c.access) << c.path.toStdString();
        }
        EXPECT_EQ(m->ConnectAndVerify(), c.verdict) << c.path.toStdString();
    }
    // Both unusable files give 4, and the counter tells them apart: only the text file, which
    // cannot be read as a database, opens the error box.
    EXPECT_EQ(dm->VerifyAllObjects(sqliteParams(dir.file("empty.db"))), 4);
    EXPECT_EQ(boxes, 0); // a database of another kind is no error
    EXPECT_EQ(dm->VerifyAllObjects(sqliteParams(dir.file("plain.txt"))), 4);
    EXPECT_EQ(boxes, 1);
    // The hook refers to the local counter, so it must be cleared before the test returns.
    TQuorDMBase::ErrorBoxHook = nullptr;
}

TEST_F(DMSQLite, VerificationComparesTheNewestVersionRow)
{
    // The newest row is the one with the highest version_order, not the highest version number.
    // That is why adding 20.1 makes the database count as older although the previous version row
    // is still there.
    exec("INSERT INTO keyVersion (major, minor, version_order) VALUES (20, 1, 10)");
    EXPECT_EQ(dm->VerifyAllObjects(sqliteParams(file)), 1); // older database
    EXPECT_EQ(dm->ConnectAndVerify(), 0);
    exec("INSERT INTO keyVersion (major, minor, version_order) VALUES (21, 0, 11)");
    EXPECT_EQ(dm->VerifyAllObjects(sqliteParams(file)), 2); // newer database
    // Taking out both added rows restores the matching version, so the result 3 below comes from
    // the missing device type alone.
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
    // The binding points at another entry of the same list, so master and slave have to be loaded
    // together.
    EXPECT_EQ(online->JoinSlave, list.GetByDbIdChannel(chRec));
    EXPECT_EQ(list.GetByDbIdChannel(chSens)->GetDeviceText(), "Alpha");
    EXPECT_EQ(list.GetByDbIdChannel(chSens)->DeviceChannel.DevTypeDesc, "Dunmo transmitter");
    EXPECT_FALSE(list.GetByDbIdChannel(chRec)->DeviceChannel.SampleRateInSecIsNull);
    EXPECT_TRUE(list.GetByDbIdChannel(chMul)->IsAverageValue());

    dm->LoadChannels(&list, false, 1);
    // The last argument picks the order: the same seven channels come back in another sequence.
    EXPECT_EQ(ids(list), (QList<int>{chSens, chSensAlrm, chOnline, chRec, chBin, chAlarm, chMul}));
    // The channel is looked up again after the reload; the pointer taken from the first load is
    // not used any more.
    EXPECT_TRUE(list.GetByDbIdChannel(chOnline)->IsJoinMaster());
    dm->LoadChannels(&list, true, 0);
    EXPECT_EQ(list.Count(), 8); // the channel hidden from the viewer too
    TQuorChannelInfoList one;
    // The device id 1002 narrows the result to the channels of one device, while 0 in the other
    // calls leaves the devices unrestricted.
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
    // Switching the user views on makes the channel query need the table dropped just before, so
    // the query fails before any row is read.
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
        // SQLite keeps this setting per connection, so the update must run on the same one, which
        // exec() would not do. With foreign keys enforced, the unknown type 17 could be rejected
        // before the test begins.
        quorsqlite::execSql(c.Db(), "PRAGMA foreign_keys = OFF");
        quorsqlite::execSql(c.Db(), "UPDATE tabVirtualChannels SET id_data_type = 17 WHERE id_virtual_channel = ?", {chBin});
    }
    dm->SelectDevicesVirtChans(false, &list, 0, true, false, 0);
    ASSERT_EQ(errors.Messages.size(), 2);
    EXPECT_EQ(errors.Messages[1], "[Cannot select devices and channels][Quor]TQuorDMBase.GetDataType - Unknown data type index: 17");
    // In this order chBin is the fourth channel. The three rows before it stay in the list and the
    // ones after it are not read, unlike the failed open above, which kept all seven.
    EXPECT_EQ(ids(list), (QList<int>{chMul, chOnline, chRec}));
}

TEST_F(DMSQLite, DataBoundsAndAnyData)
{
    dm->SetTimeShift(120);
    // The values start at 1 so that the zeros expected for a channel without data prove that the
    // method writes them.
    TDateTime first = 1, last = 1;
    EXPECT_TRUE(dm->GetFirstLastDataDate(QString("%1, %2").arg(chRec).arg(chBin), first, last));
    // The results are in shown time: samples stored from T0 to T0 + 4 minutes come back as T0 +
    // 120 and T0 + 124 minutes.
    EXPECT_TRUE(dt::sameMSec(first, dt::incMinute(fixtureT0(), 120)));
    EXPECT_TRUE(dt::sameMSec(last, dt::incMinute(fixtureT0(), 124)));
    EXPECT_FALSE(dm->GetFirstLastDataDate(QString::number(chSens), first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_FALSE(dm->IsAnyData(QString::number(chSens)));
    // One channel with data is enough, even if another in the list has none.
    EXPECT_TRUE(dm->IsAnyData(QString("%1, %2").arg(chSens).arg(chMul)));
    EXPECT_TRUE(errors.Messages.isEmpty());
    // The argument must be a plain list of ids. This text is refused, which gives false and one
    // reported error rather than an exception.
    EXPECT_FALSE(dm->IsAnyData("20; DELETE FROM tabDevices"));
    ASSERT_EQ(errors.Messages.size(), 1);
    EXPECT_TRUE(errors.Messages[0].startsWith("[Cannot check if any data exists]")) << errors.Messages[0].toStdString();
    EXPECT_TRUE(dm->IsAnyData(QString::number(chMul))); // nothing was deleted
    TQuorChannelInfoList bounds;
    dm->SelectDevicesVirtChansDataBounds(&bounds, false, 0);
    ASSERT_EQ(bounds.Count(), 7);
    // The list is filled with the derived class that carries the bounds, so the cast must succeed.
    // A channel without data is still listed, with HasDataBounds false.
    auto *b = dynamic_cast<TQuorChannelInfoDataBounds *>(bounds.GetByDbIdChannel(chMul));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->HasDataBounds);
    EXPECT_FALSE(dynamic_cast<TQuorChannelInfoDataBounds *>(bounds.GetByDbIdChannel(chSens))->HasDataBounds);
}

TEST_F(DMSQLite, LastAlarmStatesAndMarginsForAWorkerThread)
{
    TQuorChannelInfoList list;
    dm->LoadChannels(&list, false, 0);
    TFlatDataLists lists;
    // This order fixes the indexes used below: 0 is chRec, 1 is chBin, 2 is chAlarm and 3 is
    // chSensAlrm.
    for (int id : {chRec, chBin, chAlarm, chSensAlrm})
        lists.Add(std::make_unique<TFlatData>(list.GetByDbIdChannel(id)));
    const TDateTime t0 = fixtureT0();
    const QString idsText = QString("%1, %2, %3, %4").arg(chRec).arg(chBin).arg(chAlarm).arg(chSensAlrm);
    // The callbacks run in the select-data thread, on a connection of their own.
    std::exception_ptr failure;
    QThread *worker = QThread::create([&] {
        try {
            dm->GetLastAlarmStates(idsText, lists, dt::incMinute(t0, 2));
            // True looks for the last sample before the given time and fills the PreMargin fields;
            // false looks for the first one after it and fills the PostMargin fields.
            dm->SelectMarginSampleBinDateState(lists, true, dt::incMinute(t0, 1));
            dm->SelectMarginSampleBinDateState(lists, false, dt::incMinute(t0, 4));
            // Both ends of the interval count: the samples at T0, T0 + 1 and T0 + 2 minutes give
            // 3.
            EXPECT_EQ(dm->GetDataCntForChannelInterval(chRec, t0, dt::incMinute(t0, 2)), 3);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker->start();
    // The worker writes to lists and failure by reference, so they may be read only after it has
    // ended.
    worker->wait();
    delete worker;
    ASSERT_FALSE(failure);
    // The number of bytes follows the data type: four for chAlarm, two for chSensAlrm, and none
    // for chRec, which has no alarm state.
    EXPECT_EQ(lists[2]->StartStates, QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(lists[3]->StartStates, QByteArray("\x0a\x0b", 2));
    EXPECT_TRUE(lists[0]->StartStates.isEmpty());
    const TFlatData *bin = lists[1];
    EXPECT_TRUE(bin->PreMarginKnown);
    EXPECT_FALSE(bin->PreMarginState);
    EXPECT_TRUE(dt::sameMSec(bin->PreMarginDate, t0));
    EXPECT_FALSE(bin->PostMarginKnown); // nothing after the last sample
    // With the limit moved back to T0 + 1 minute a later sample exists, so the same entry changes
    // from unknown to known.
    dm->SelectMarginSampleBinDateState(lists, false, dt::incMinute(t0, 1));
    EXPECT_TRUE(bin->PostMarginKnown);
    EXPECT_TRUE(bin->PostMarginState);
    // Before the first alarm sample there is no state.
    dm->GetLastAlarmStates(idsText, lists, t0);
    // The states found earlier must be replaced by zeros; otherwise the entry would go on showing
    // an alarm from a later time.
    EXPECT_EQ(lists[2]->StartStates, QByteArray(4, '\0'));
    // Here a malformed id list raises an error to the caller, whereas IsAnyData reports it and
    // returns false.
    EXPECT_THROW(dm->GetLastAlarmStates("1, a", lists, t0), EQuorSrvView);
}

TEST_F(DMSQLite, PreparedSelectRunsInTheWorkerAndCanBeCancelled)
{
    const TDateTime t0 = fixtureT0();
    dm->SetTimeShift(30);
    // The limits are given in shown time. With a shift of 30 minutes, T0 + 30 to T0 + 32 selects
    // the samples stored from T0 to T0 + 2 minutes.
    dm->PrepareSelectFlatData(QString("%1, %2").arg(chMul).arg(chRec), dt::incMinute(t0, 30), dt::incMinute(t0, 32));
    TQuorSelectProc *proc = dm->GetSelectFlatDataProc();
    ASSERT_TRUE(proc->IsPrepared());
    TQuorRowSet rows;
    // The parameters are set in the calling thread and only the query itself runs in the worker.
    // The rows are read after wait() has returned.
    QThread *worker = QThread::create([&] { rows = proc->Open(); });
    worker->start();
    worker->wait();
    delete worker;
    ASSERT_EQ(rows.RecordCount(), 6); // 3 averages, 3 record samples
    EXPECT_EQ(rows.Value(0, 0).toInt(), chMul);
    EXPECT_DOUBLE_EQ(rows.Value(0, 7).toDouble(), 19.0);
    // Rows 0 to 2 belong to chMul, so row 3 is the first one of chRec. Its time comes back with
    // the shift added.
    EXPECT_TRUE(dt::sameMSec(rows.Value(3, 1).toDouble(), dt::incMinute(t0, 30)));
    proc->Cancel();
    // A cancel also holds for a later Open, which raises an error instead of returning rows.
    EXPECT_THROW(proc->Open(), EQuorBase);
    // The online selection takes a length in seconds instead of two limits, and has a procedure
    // object of its own, so the cancel above does not affect it.
    dm->PrepareSelectOnlineFlatData(QString::number(chOnline), 3600);
    rows = dm->GetSelectOnlineFlatDataProc()->Open();
    ASSERT_EQ(rows.RecordCount(), 1); // only the sample of the last hour
    EXPECT_DOUBLE_EQ(rows.Value(0, 6).toDouble(), 11.0);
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
    // The limit for this channel is 60 * 2 + 10 = 130 seconds, so a fresh value has to be younger
    // than that.
    EXPECT_LT(ds->Rows.Value(0, "freshness_in_sec").toInt(), 130);
    const TDateTime shown = ds->Rows.Value(0, "sample_date_time").toDouble();
    // The shift of 60 minutes puts the shown time about an hour ahead of UTC. The tolerance of 10
    // minutes covers the age of the sample and the running time of the test.
    EXPECT_NEAR(shown - quorsqlite::utcNow(), dt::OneHour, 10 * dt::OneMinute);
    // An old newest sample is no longer fresh (60 s rate x 2 + 10 s).
    quorsqlite::setClock([] { return dt::incDay(dt::fromQDateTime(QDateTime::currentDateTimeUtc()), 1); });
    ds->Refresh();
    EXPECT_EQ(ds->Rows.Value(0, "is_fresh").toInt(), 0);
    // The clock is shared by the whole process, so it must be put back or later tests would run
    // with tomorrow's time.
    quorsqlite::setClock(nullptr);
}

TEST_F(DMSQLite, NotesWithTheirHistory)
{
    const TDateTime t = dt::incMinute(fixtureT0(), 3);
    // The variables start with wrong values, so the checks below prove that each result is written
    // even if there is no note.
    bool found = true;
    QString note = "x", user = "x";
    TDateTime when = 0;
    int idNote = 0;
    // A sample without a note is a success with found = false. The return value turns false only
    // when the read itself fails, as for the missing sample further down.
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
    ASSERT_TRUE(dm->UVCanLogIn("eve", "pw"));
    // The channel and time are the same as before, so this replaces the text of the existing note
    // and moves "first" to the history. The user logged in just above is stored with it.
    EXPECT_TRUE(dm->InsUpdNote(chRec, "second", t));
    EXPECT_TRUE(dm->ReadNote(chRec, found, t, note, when, user, idNote));
    EXPECT_TRUE(found);
    EXPECT_EQ(note, "second");
    EXPECT_EQ(user, "eve (Eve Doe)");
    EXPECT_EQ(quorsqlite::selectSql(c.Db(), "SELECT id_user FROM tabNotes").Value(0, 0).toInt(), uid);
    std::vector<TNote> hist;
    dm->SelectNotesHistory(idNote, &hist);
    // The history holds replaced texts only; the current one, "second", is not in it.
    ASSERT_EQ(hist.size(), 1u);
    EXPECT_EQ(hist[0].NoteText, "first");
    EXPECT_THROW(dm->SelectNotesHistory(idNote, nullptr), EQuorBase);

    // The time must match a stored sample exactly: one second off is refused.
    EXPECT_FALSE(dm->InsUpdNote(chRec, "x", dt::incSecond(t, 1)));
    EXPECT_FALSE(dm->InsUpdNote(4242, "x", t));
    EXPECT_FALSE(dm->ReadNote(chRec, found, dt::incSecond(t, 1), note, when, user, idNote));
    // The list is complete, so the successful calls above reported nothing, and the null history
    // target raised its error directly instead of through the event.
    EXPECT_EQ(errors.Messages, (QStringList{"[Insert/Update note failed] Sample not found",
                                            "[Insert/Update note failed] Channel not found",
                                            "[Read note failed] Sample not found"}));
}

TEST_F(DMSQLite, NoteOfAGraphSampleFoundByItsTime)
{
    EXPECT_THROW(dm->SearchFlatItemInsUpdNote(0, "x", 0), EQuorBase); // no history loaded
    TQuorChannelInfoList list;
    dm->LoadChannels(&list, false, 0);
    dm->HistFlatDataLists = std::make_unique<TFlatDataLists>();
    auto *e = new TFlatData(list.GetByDbIdChannel(chRec));
    dm->HistFlatDataLists->Add(e);
    const TDateTime shift = dt::OneHour; // shown times are an hour later than the stored ones
    for (int i = 0; i < 5; ++i) {
        TFlatItem &it = e->Items.Add();
        // DateTime is the shown time and serves to find the item; DateTime2 is the stored time and
        // identifies the sample in the database. Mixing them up would address a sample an hour
        // away.
        it.DateTime = dt::incMinute(fixtureT0(), i) + shift;
        it.DateTime2 = dt::incMinute(fixtureT0(), i);
        it.ChannelInfo = e->ChannelInfo;
    }
    auto text = [&](int index, TDateTime t) {
        try { dm->SearchFlatItemInsUpdNote(index, "n", t); } catch (const EQuorBase &ex) { return ex.message(); }
        return QString();
    };
    // The history holds a single entry, so index 0 is the only valid one; -1 and 1 lie just
    // outside.
    EXPECT_EQ(text(-1, e->Items[0].DateTime), "TQuorDMSQLite.SearchFlatItemInsUpdNote: idFlatData not found");
    EXPECT_EQ(text(1, e->Items[0].DateTime), "TQuorDMSQLite.SearchFlatItemInsUpdNote: idFlatData not found");
    // The three times lie after the last sample, between two samples and before the first. None of
    // them may be rounded to a neighbour.
    for (TDateTime t : {dt::incMinute(e->Items[4].DateTime, 1), dt::incSecond(e->Items[1].DateTime, 30),
                        dt::incMinute(e->Items[0].DateTime, -1)})
        EXPECT_EQ(text(0, t), "TQuorDMSQLite.SearchFlatItemInsUpdNote: flatItem not found by DateTime");
    dm->SearchFlatItemInsUpdNote(0, "door open", e->Items[3].DateTime);
    EXPECT_EQ(e->Items[3].Note.toString(), "door open");
    EXPECT_TRUE(e->Items[3].NoteExists);
    bool found = false;
    QString note, user;
    TDateTime when = 0;
    int idNote = 0;
    EXPECT_TRUE(dm->ReadNote(chRec, found, e->Items[3].DateTime2, note, when, user, idNote));
    EXPECT_EQ(note, "door open");
    // A note the database refuses is not shown as saved.
    e->Items[2].DateTime2 = dt::incSecond(e->Items[2].DateTime2, 1);
    dm->SearchFlatItemInsUpdNote(0, "lost", e->Items[2].DateTime);
    EXPECT_TRUE(e->Items[2].Note.isEmpty());
    EXPECT_EQ(errors.Messages, QStringList{"[Insert/Update note failed] Sample not found"});
}

TEST_F(DMSQLite, EventsNeedTheRestrictedWriterRight)
{
    // The right has not been determined yet, so the event is dropped silently: no row and no
    // error.
    dm->InsertEvent("Quorscope started (user logged in).", 1, 2);
    TQuorSqliteConn c;
    c.Open(file, false);
    EXPECT_EQ(quorsqlite::selectSql(c.Db(), "SELECT COUNT(*) FROM tabEventLog").Value(0, 0).toInt(), 0);
    EXPECT_TRUE(errors.Messages.isEmpty());
    dm->IsRestrictedWriteAvail();
    dm->ComputerInfo = "host (10.0.0.1)";
    dm->InsertEvent("Alarm(s) confirmed.", 1, 3);
    const TQuorRowSet r = quorsqlite::selectSql(c.Db(), "SELECT description, id_event_level, id_event_type, id_user, origin FROM tabEventLog");
    ASSERT_EQ(r.RecordCount(), 1);
    EXPECT_EQ(r.Value(0, 0).toString(), "Alarm(s) confirmed.");
    EXPECT_EQ(r.Value(0, 2).toInt(), 3);
    // Without a log-in an event stores -1 as its user, while a note stores null.
    EXPECT_EQ(r.Value(0, 3).toInt(), -1);
    EXPECT_EQ(r.Value(0, 4).toString(), "host (10.0.0.1)");
    EXPECT_EQ(dm->GetEventLogQuery().RecordCount(), 1);
}

namespace {
// A module whose log-in procedure answers with a given code.
class TLogInCode : public TQuorDMSQLite {
public:
    // This object is constructed directly instead of through Create, so it has to call InitModule
    // itself.
    explicit TLogInCode(int rv) : TQuorDMSQLite(true), m_rv(rv) { InitModule(); }
protected:
    // Replaces the database call, so the way UVCanLogIn treats the return code can be tested
    // without a database file.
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
    // The password is compared with regard to case, and a refused log-in leaves nobody logged in.
    EXPECT_FALSE(dm->UVCanLogIn("op", "right pass"));
    EXPECT_EQ(dm->CurrentUserId, -1);
    EXPECT_TRUE(dm->UVCanLogIn("op", "Right pass"));
    EXPECT_EQ(dm->CurrentUserId, uid);
    EXPECT_FALSE(dm->UVCanLogIn("op' OR '1'='1", "x"));
    // A failed attempt also ends the earlier log-in: the id goes from uid back to -1.
    EXPECT_EQ(dm->CurrentUserId, -1);
    // Wrong credentials are a normal answer, not an error, so nothing is reported for them.
    EXPECT_TRUE(errors.Messages.isEmpty());
    EXPECT_FALSE(quorsqlite::selectSql(c.Db(), "SELECT password_hash FROM tabUsers").Value(0, 0).toString().contains("Right pass"));

    // A code of 2 means neither accepted nor refused, so it is reported as an error and the log-in
    // is denied.
    TLogInCode odd(2);
    ErrorSink sink;
    sink.attach(odd);
    EXPECT_FALSE(odd.UVCanLogIn("a", "b"));
    EXPECT_EQ(sink.Messages, QStringList{"[procUVCanLogIn failed]Unknown proc result"});
}

TEST_F(DMSQLite, GlobalConfigurationAndItsFailure)
{
    bool a = true, b = true, uv = true;
    EXPECT_TRUE(dm->GetGlobalConf(a, b, uv));
    EXPECT_FALSE(a);
    EXPECT_FALSE(uv);
    // The arguments are codes rather than flags: after 2, 2, 0 the value uv reads true while a
    // stays false.
    dm->SetGlobalConf(2, 2, 0);
    EXPECT_TRUE(dm->GetGlobalConf(a, b, uv));
    EXPECT_TRUE(uv);
    EXPECT_FALSE(a);
    exec("DELETE FROM tabGlobalConf");
    // Set to false first, so that the true expected below can come only from the failed read.
    uv = false;
    EXPECT_FALSE(dm->GetGlobalConf(a, b, uv));
    EXPECT_TRUE(uv); // a failed read asks for the log-in rather than skipping it
    ASSERT_EQ(errors.Messages.size(), 1);
    EXPECT_TRUE(errors.Messages[0].startsWith("[Cannot get global database configuration]"));
}

TEST(DMSQLiteCreate, CreationOfANewDatabase)
{
    ScratchDir dir;
    auto dm = sqliteModule(dir.file("new.db"));
    const TConnParams p = sqliteParams(dir.file("new.db"));
    EXPECT_EQ(dm->HasCreateDbRights(p), 0);
    // The folder "plain" does not exist, so no file could be created in it.
    EXPECT_EQ(dm->HasCreateDbRights(sqliteParams(dir.file("plain/x.db"))), 2);
    // DbExists answers 0 when the file is there, so the 2 here turns into 0 after CreateDb.
    EXPECT_EQ(dm->DbExists(p), 2);
    // This makes just an empty database; the tables come from CreateDbObjects, which is why
    // IsDbEmpty is still true below.
    dm->CreateDb(p);
    EXPECT_THROW(dm->CreateDb(p), EQuorBase); // never over an existing file
    EXPECT_EQ(dm->DbExists(p), 0);
    EXPECT_TRUE(dm->IsDbEmpty(p));
    QList<int> seen;
    // A cancel leaves the file as empty as it was.
    EXPECT_TRUE(dm->CreateDbObjects(p, [&](void *data, int pct, const QString &) {
        EXPECT_EQ(data, &seen);
        seen << pct;
        return pct >= 50;
    }, &seen));
    EXPECT_TRUE(dm->IsDbEmpty(p));
    seen.clear();
    // The full run uses the file left by the cancelled one, so any remaining table would make it
    // fail. False means that it ran to the end.
    EXPECT_FALSE(dm->CreateDbObjects(p, [&](void *, int pct, const QString &) { seen << pct; return false; }, nullptr));
    EXPECT_EQ(seen.last(), 100);
    // The progress may repeat a value but must not go back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FALSE(dm->IsDbEmpty(p));
    EXPECT_EQ(dm->ConnectAndVerify(), 2);
    EXPECT_EQ(dm->ReadDbVersionOnSettingsConn(p), 131092u);
    EXPECT_THROW(dm->CreateDbObjects(p, {}, nullptr), EQuorSrvFeed); // the objects exist already
    QString list;
    dm->GetDatabaseList(p, list);
    // The list gives the file name without its folder.
    EXPECT_EQ(list, "new.db");
    TConnParams other = p;
    other.Database = dir.file("missing.db");
    // A missing file raises an error; it must not pass for an empty database.
    EXPECT_THROW(dm->IsDbEmpty(other), EQuorSrvView);
}
