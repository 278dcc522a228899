// History selections through the SQL Server module: the select-data thread opens a session of
// its own in the worker, reads the last alarm states and the margins on it before the rows,
// and a cancel stops the running statement.
#include "MssqlFake.h"
#include "TestEnv.h"
#include "db/load/TQuorSelectDataThread.h"
#include "model/TFlatData.h"
#include "model/TQuorViewerSettings.h"
#include "load/test_SelectDataSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace seltest;

namespace {

// Polls the condition while turning this thread's event loop, so that work the select thread
// queues back to it can run; a plain wait would block that delivery. Each round handles events for
// at most about 20 ms and then sleeps 1 ms. After 60 seconds it gives up with false, so a callback
// that never comes fails the test instead of hanging it.
bool pumpUntil(const std::function<bool()> &cond)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Builds one row of procSelectFlatData by position: the 15 values must stay in the order of the
// column list the fake sets in the first test. The caller gives id, both times, value, state and
// states; the three flags and note_exists are false, and the minimum, maximum, text, counted
// states and note are null.
QVariantList flatRow(int id, TDateTime shown, TDateTime utc, const QVariant &value, const QVariant &state,
                     const QVariant &states)
{
    return {id, TQuorDMMSSQL::SqlTime(shown), TQuorDMMSSQL::SqlTime(utc), false, false, false, value, QVariant(), QVariant(),
            QVariant(QMetaType::fromType<QString>()), state, states, QVariant(), QVariant(QMetaType::fromType<QString>()), false};
}

class MSSQLSelectThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        m.ApplyConnParams([] {
            TConnParams p;
            p.DriverID = "MSSQL";
            p.Server = "db1";
            p.User_Name = "viewer";
            p.Database = "Quor";
            return p;
        }());
        m.SetViewerSettings(&settings);
        // The shift is in minutes. The same 60 is expected back as the time_shift parameter, and
        // the rows of the first test place date_time_2 60 minutes before date_time.
        m.SetTimeShift(60);
        // One channel of each kind, because the reads before the rows depend on it: the last
        // states are answered for alarm channel 2 and the margins are expected for binary channel
        // 3 alone.
        for (auto [id, type] : {std::pair{1, dtRqAnlg}, std::pair{2, dtRqAlrm}, std::pair{3, dtRqBin}}) {
            TQuorChannelInfo *c = makeChannel(id, type);
            c->Selected = true;
            channels.Add(c);
        }
    }
    // Starts the selection over the ten minutes from t0 and returns at once. The outcome arrives
    // later through the callback, which counts in done and keeps the result, so a test has to pump
    // events before it looks at either.
    void start()
    {
        m.SelectDataStart(&channels, cancel, [&](TSelectDataThreadResult *s) { ++done; result = s->GetResult(); }, {}, {},
                          t0, dt::incMinute(t0, 10));
    }

    MssqlFakeModule m;
    TQuorViewerSettings settings;
    TQuorChannelInfoList channels{true};
    TSelectCancelProc cancel;
    int done = 0;
    TSelectDataResult result = sdrRunning;
    const TDateTime t0 = dt::encodeDate(2026, 3, 1) + dt::encodeTime(8, 0, 0, 0);
};

} // namespace

TEST_F(MSSQLSelectThread, RowsStatesAndMarginsComeOnTheWorkersSession)
{
    Qt::HANDLE worker = nullptr;
    // This handler runs on the worker's thread while the test pumps events. The captured thread
    // handle is read only after the worker has ended.
    m.script->onCall = [&](const QString &proc, const QVariantMap &in) {
        worker = QThread::currentThreadId();
        TQuorProcResult r;
        if (proc == "procSelectLastAlarmStates") {
            EXPECT_EQ(in.value("id_virt_chan_enum").toString(), "1, 2, 3");
            EXPECT_EQ(in.value("time_shift").toInt(), 60);
            EXPECT_EQ(TQuorDMMSSQL::FromSqlTime(in.value("first_date")), t0);
            r.Rows = mssqlRows({"id_virtual_channel", "states"}, {{2, 0x01020304}});
        } else if (proc == "procSelectMarginSampleBinDateState") {
            EXPECT_EQ(in.value("id_virtual_channel").toInt(), 3);
            r.ReturnValue = 1;
        } else if (proc == "procSelectFlatData") {
            r.Rows.Columns = QStringList{"id_virtual_channel", "date_time", "date_time_2", "interrupt", "alarm_1", "alarm_2",
                                         "value", "value_min", "value_max", "text", "state", "states", "counted_states",
                                         "note", "note_exists"};
            const TDateTime t1 = dt::incMinute(t0, 1), t2 = dt::incMinute(t0, 2);
            // Two analog rows for channel 1 and one row each for channels 2 and 3. The analog rows
            // carry a value and a null state, the other two a state and a null value.
            r.Rows.Rows = {flatRow(1, t1, dt::incMinute(t1, -60), 21.5, QVariant(), QVariant()),
                           flatRow(1, t2, dt::incMinute(t2, -60), 22.5, QVariant(), QVariant()),
                           flatRow(2, t1, dt::incMinute(t1, -60), QVariant(), true, QByteArray(4, '\0')),
                           flatRow(3, t2, dt::incMinute(t2, -60), QVariant(), true, QVariant())};
        }
        return r;
    };
    start();
    // Waiting for the callback alone is not enough: the thread may still be finishing, and the
    // checks below read data it writes. LiveCount at zero says that no select thread is left.
    ASSERT_TRUE(pumpUntil([this] { return done > 0 && TQuorSelectDataThreadBase::LiveCount() == 0; }));
    ASSERT_EQ(result, sdrDone);
    EXPECT_NE(worker, QThread::currentThreadId()) << "the procedures ran in the worker";
    {
        std::lock_guard<std::mutex> l(m.script->lock);
        ASSERT_EQ(m.script->opened.size(), 1u) << "one session, opened by the worker";
        EXPECT_EQ(m.script->opened[0].Database, "Quor");
        const QStringList calls = m.script->log.filter("CALL");
        // The first and last calls are fixed below, so at least two more calls, the margin reads
        // among them, have to lie between the states and the rows.
        ASSERT_GE(calls.size(), 4);
        EXPECT_EQ(calls.first(), "CALL procSelectLastAlarmStates");
        EXPECT_EQ(calls.last(), "CALL procSelectFlatData");
    }
    ASSERT_TRUE(m.HistFlatDataLists);
    ASSERT_EQ(m.HistFlatDataLists->Count(), 3);
    TFlatData *analog = nullptr, *alarm = nullptr;
    // The lists are found by channel id, so the test does not depend on the order in which they
    // were built.
    for (int i = 0; i < 3; ++i) {
        TFlatData *e = m.HistFlatDataLists->GetItem(i);
        if (e->ChannelInfo->GetDbIdChannel() == 1)
            analog = e;
        if (e->ChannelInfo->GetDbIdChannel() == 2)
            alarm = e;
    }
    ASSERT_TRUE(analog && alarm);
    EXPECT_EQ(analog->Items.Count(), 2);
    // 0x01020304 splits into the low word 0x0304 and the high word 0x0102. The low word comes
    // first, which gives the bytes 03 04 01 02.
    EXPECT_EQ(alarm->StartStates, QByteArray("\x03\x04\x01\x02", 4)) << "the integer state, high byte of each word first";
}

TEST_F(MSSQLSelectThread, ACancelStopsTheRunningStatement)
{
    m.script->onCall = [&](const QString &proc, const QVariantMap &) {
        TQuorProcResult r;
        if (proc == "procSelectFlatData") {
            QElapsedTimer t;
            t.start();
            // Stands in for a long statement: it blocks the worker until the cancel reaches the
            // session, then fails with an error as a driver does. The 20 second limit lets the
            // worker end even if the cancel never arrives.
            while (!m.script->cancelled && t.elapsed() < 20000)
                QThread::msleep(5);
            throw EQuorOdbc("[FreeTDS][SQL Server]The query was cancelled");
        }
        return r;
    };
    start();
    // The cancel has to hit a statement that is already running, so the test first waits until the
    // call is in the log. The lock is needed because the worker appends to that log at the same
    // time.
    ASSERT_TRUE(pumpUntil([this] {
        std::lock_guard<std::mutex> l(m.script->lock);
        return m.script->log.contains("CALL procSelectFlatData");
    }));
    ASSERT_TRUE(cancel);
    cancel();
    ASSERT_TRUE(pumpUntil([this] { return done > 0 && TQuorSelectDataThreadBase::LiveCount() == 0; }));
    EXPECT_TRUE(m.script->cancelled.load());
    // The statement ended in an exception, yet the selection has to finish as cancelled and not as
    // failed.
    EXPECT_EQ(result, sdrCancelled);
}
