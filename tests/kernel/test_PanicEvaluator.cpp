/*
 * Checks how monitoring rows become per-channel alert flags, and how those flags are confirmed,
 * summarised and logged. A transition table covers the single flag; the fixture then feeds rows
 * through Evaluate, which looks up each row's channel and updates one entry per channel in Panics.
 * Alerting and AllConfirmed sum up these entries together with the monitor error that
 * RunOnlineRefresh records. After ConfirmAll or a monitor refresh, the tests call Evaluate again
 * before they read that summary. Entries point into the channel list, so a replaced list has to be
 * followed by RelinkChannels.
 */
#include "kernel/TQuorPanicEvaluator.h"
#include "KernelFixture.h"
#include "TestEnv.h"

#include "model/QuorExceptions.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <stdexcept>

namespace {

// One transition: the flag is put into the start state, a single operation is applied, and both
// bits are compared with the end state.
struct FlgCase {
    bool active, confirmed;   // start state
    int op;                   // 0 Update(true), 1 Update(false), 2 Confirm
    bool endActive, endConfirmed;
};

TEST(PanicFlg, StateMachineTable)
{
    // All four start states times three operations, one state per row. Only a rise from inactive
    // to active clears Confirmed: {false, true} with Update(true) ends {true, false}, while {true,
    // true} with the same call stays confirmed. Update(false) clears Active and leaves Confirmed
    // alone; Confirm sets Confirmed and leaves Active alone.
    const FlgCase cases[] = {
        {false, true, 0, true, false},  {false, true, 1, false, true},  {false, true, 2, false, true},
        {true, false, 0, true, false},  {true, false, 1, false, false}, {true, false, 2, true, true},
        {true, true, 0, true, true},    {true, true, 1, false, true},   {true, true, 2, true, true},
        {false, false, 0, true, false}, {false, false, 1, false, false}, {false, false, 2, false, true},
    };
    for (const auto &c : cases) {
        TPanicFlg f;
        f.Active = c.active;
        f.Confirmed = c.confirmed;
        if (c.op == 2)
            f.Confirm();
        else
            f.Update(c.op == 0);
        EXPECT_EQ(f.Active, c.endActive) << c.active << c.confirmed << " op " << c.op;
        EXPECT_EQ(f.Confirmed, c.endConfirmed) << c.active << c.confirmed << " op " << c.op;
    }
    // A new flag starts as confirmed, so a channel that never had an alarm does not hold
    // AllConfirmed at false.
    TPanicFlg fresh;
    EXPECT_FALSE(fresh.Active);
    EXPECT_TRUE(fresh.Confirmed);
}

class PanicEvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first argument is the channel id that rows refer to. Ids go in as 5, 7, 3, 1, so a
        // position in this list says nothing about the position in ev.Panics, which is ordered by
        // id.
        channels.Add(kfix::channel(5, dtRqAnlg, 1001, 0, 1, "Temp"));
        channels.Add(kfix::channel(7, dtRqBin, 1001, 0, 2, "Door"));
        channels.Add(kfix::channel(3, dtRqAnlg, 1002, 0, 1, "Hum"));
        channels.Add(kfix::channel(1, dtRqAnlg, 1003, 0, 1, "Press"));
    }
    // One refresh with a single row.
    bool evalOne(int id, bool fresh, bool a1, bool a2, double value = 20.0)
    {
        // The row set is new on each call, but ev keeps its entries, so successive calls act as
        // successive refreshes of the same channel. That is how the tests make an alarm rise and
        // fall.
        TQuorRowSet rows = kfix::onlineRows();
        kfix::addRow(rows, id, fresh ? 1 : 0, a1, a2, value);
        return ev.Evaluate(&rows, channels);
    }

    // Must stay declared before ev: members are built in order of declaration, and ev's
    // initializer already needs dir.path(). It also means the folder outlives the evaluator.
    quortest::ScratchDir dir;
    TQuorPanicEvaluator ev{dir.path() + "/"};
    TQuorChannelInfoList channels;
};

TEST_F(PanicEvaluatorTest, AlarmThatCameAndWentStillAsksForConfirmation)
{
    EXPECT_TRUE(evalOne(5, true, true, false));
    EXPECT_TRUE(ev.Alerting);
    EXPECT_FALSE(ev.AllConfirmed);

    // The result follows what is active now, not what is unconfirmed: with the alarm gone it is
    // false, although AllConfirmed is still false too.
    EXPECT_FALSE(evalOne(5, true, false, false));
    EXPECT_FALSE(ev.Alerting);
    EXPECT_FALSE(ev.AllConfirmed); // gone, but never confirmed

    ev.ConfirmAll();
    // Refreshes the summary after ConfirmAll, with the alarm still off, so the confirmation is the
    // only thing that can have changed AllConfirmed.
    evalOne(5, true, false, false);
    EXPECT_TRUE(ev.AllConfirmed);
}

TEST_F(PanicEvaluatorTest, ConfirmedAlarmThatStaysDoesNotAskAgainUntilItReturns)
{
    evalOne(5, true, false, true);
    ev.ConfirmAll();
    // The alarm was already active, so this Update(true) is no new rise and the confirmation
    // holds. Alerting stays true all the same: confirming does not switch an active alarm off.
    evalOne(5, true, false, true);
    EXPECT_TRUE(ev.AllConfirmed);
    EXPECT_TRUE(ev.Alerting);

    evalOne(5, true, false, false);  // falls
    EXPECT_TRUE(ev.AllConfirmed);
    evalOne(5, true, false, true);   // rises again
    EXPECT_FALSE(ev.AllConfirmed);
}

TEST_F(PanicEvaluatorTest, NotFreshAndValueErrorFlags)
{
    // A value below the analog limit is no measurement; a digital channel never has that error.
    evalOne(5, true, false, false, -2e9);
    // Same value as for channel 5, but on a digital channel and not fresh, so the old-value flag
    // rises where channel 5 gets the value error.
    evalOne(7, false, false, false, -2e9);
    // An assertion that ends the test, because the lines below index into Panics and dereference
    // the entries.
    ASSERT_EQ(ev.Panics.Count(), 2);
    const TPanicsOfChan *analog = ev.Panics[0];
    const TPanicsOfChan *digital = ev.Panics[1];
    EXPECT_EQ(analog->IdVirtualChannel, 5);
    EXPECT_TRUE(analog->ValueError.Active);
    EXPECT_FALSE(analog->OldValue.Active);
    EXPECT_FALSE(digital->ValueError.Active);
    EXPECT_TRUE(digital->OldValue.Active);
    EXPECT_EQ(digital->ChannelInfo, channels.GetByDbIdChannel(7));
}

TEST_F(PanicEvaluatorTest, EntriesStaySortedWithoutDuplicates)
{
    TQuorRowSet rows = kfix::onlineRows();
    // Five rows but four distinct ids: the second row for 3 updates the entry made by the first,
    // and the result is 1, 3, 5, 7 whatever the order of the rows.
    for (int id : {5, 1, 3, 3, 7})
        kfix::addRow(rows, id, 1, false, false, 1.0);
    ev.Evaluate(&rows, channels);
    ASSERT_EQ(ev.Panics.Count(), 4);
    EXPECT_EQ(ev.Panics[0]->IdVirtualChannel, 1);
    EXPECT_EQ(ev.Panics[1]->IdVirtualChannel, 3);
    EXPECT_EQ(ev.Panics[2]->IdVirtualChannel, 5);
    EXPECT_EQ(ev.Panics[3]->IdVirtualChannel, 7);
}

TEST_F(PanicEvaluatorTest, EmptyOrClosedDatasetChangesNothing)
{
    evalOne(5, true, true, false);
    TQuorRowSet empty = kfix::onlineRows();
    // No rows means no news, not that the alarms are over. The entry for channel 5 keeps its
    // active alarm 1, so the result is still true.
    EXPECT_TRUE(ev.Evaluate(&empty, channels));
    EXPECT_TRUE(ev.Evaluate(nullptr, channels));
    EXPECT_EQ(ev.Panics.Count(), 1);
    EXPECT_TRUE(ev.Panics[0]->Alarm1.Active);
}

TEST_F(PanicEvaluatorTest, FlagColumnsBooleanOrIntegerOne)
{
    // A Boolean column as it is; an integer column only for the value 1.
    TQuorRowSet rows = kfix::onlineRows();
    // Ids 1, 3 and 5 come in ascending order, so they end up as Panics[0], [1] and [2] below. In
    // this row Boolean true raises alarm 1, while the integer 2 does not raise alarm 2.
    kfix::addRow(rows, 1, 1, QVariant(true), QVariant(2), 0.0);
    kfix::addRow(rows, 3, 1, QVariant(1), QVariant(false), 0.0);
    kfix::addRow(rows, 5, QVariant(), QVariant(), QVariant(0), 0.0);
    ev.Evaluate(&rows, channels);
    EXPECT_TRUE(ev.Panics[0]->Alarm1.Active);
    EXPECT_FALSE(ev.Panics[0]->Alarm2.Active);
    EXPECT_TRUE(ev.Panics[1]->Alarm1.Active);
    EXPECT_FALSE(ev.Panics[2]->Alarm1.Active);
    EXPECT_TRUE(ev.Panics[2]->OldValue.Active); // a null "is_fresh" is not 1
}

TEST_F(PanicEvaluatorTest, MissingChannelWithoutReloadHandler)
{
    try {
        // With neither a reload handler nor an unknown-channel handler set, the failed lookup
        // leaves Evaluate as an exception, and no half-made entry stays behind.
        evalOne(99, true, false, false);
        FAIL() << "no exception";
    } catch (const EQuorAppView &e) {
        EXPECT_TRUE(e.message().startsWith("[Quor][Application][Viewing data][TQuorPanicEvaluator.InsertOrUpdateCh][Quor]"))
            << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("After reload"));
    }
    EXPECT_EQ(ev.Panics.Count(), 0);
}

TEST_F(PanicEvaluatorTest, MissingChannelReloadsOnceThenFindsOrFails)
{
    int reloads = 0;
    // Adds to the same list that Evaluate was given, so the lookup repeated after the reload can
    // find channel 99. Only the first call adds anything; the reload for channel 42 therefore
    // finds nothing new.
    ev.OnReloadChannels = [&](void *) {
        ++reloads;
        if (reloads == 1)
            channels.Add(kfix::channel(99, dtRqAnlg, 1009, 0, 1, "New"));
    };
    evalOne(99, true, true, false);
    EXPECT_EQ(reloads, 1);
    ASSERT_EQ(ev.Panics.Count(), 1);
    EXPECT_EQ(ev.Panics[0]->ChannelInfo->GetDbIdChannel(), 99);
    EXPECT_TRUE(ev.Panics[0]->Alarm1.Active);

    // Still missing after the reload: the second error text, and no entry.
    try {
        evalOne(42, true, false, false);
        FAIL() << "no exception";
    } catch (const EQuorAppView &e) {
        EXPECT_TRUE(e.message().startsWith(
            "[Quor][Application][Viewing data][TQuorPanicEvaluator.InsertOrUpdateCh][After reload channels][Quor]"))
            << e.message().toStdString();
    }
    // One reload for each failed lookup: the first for channel 99, the second for 42. The failure
    // leaves the entry for 99 in place.
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(ev.Panics.Count(), 1);
}

TEST_F(PanicEvaluatorTest, UnknownRowIsSkippedReportedOnceAndTheRestEvaluated)
{
    // The reload is put off (a chart is open): the channel stays unknown.
    int reloads = 0;
    ev.OnReloadChannels = [&](void *) { ++reloads; };
    QStringList reports;
    ev.OnUnknownChannel = [&](const QString &m) { reports << m; };
    TQuorRowSet rows = kfix::onlineRows();
    kfix::addRow(rows, 3, 1, false, false, 20.0);
    kfix::addRow(rows, 42, 1, true, false, 20.0);
    kfix::addRow(rows, 5, 1, true, false, 20.0);
    kfix::addRow(rows, 7, 0, false, false, 0.0);
    for (int refresh = 0; refresh < 3; ++refresh)
        EXPECT_TRUE(ev.Evaluate(&rows, channels));
    // Each of the three refreshes asks for a reload again, since the channel may have become
    // available, but the message is given only once. Otherwise it would be repeated at every
    // refresh.
    EXPECT_EQ(reloads, 3);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("[After reload channels]")) << reports[0].toStdString();
    ASSERT_EQ(ev.Panics.Count(), 3);
    EXPECT_TRUE(ev.Panics[1]->Alarm1.Active);   // channel 5, after the unknown row
    EXPECT_TRUE(ev.Panics[2]->OldValue.Active); // channel 7
    EXPECT_FALSE(ev.AllConfirmed);

    // Found after a later reload, then gone again: told again.
    channels.Add(kfix::channel(42, dtRqAnlg, 1004, 0, 1, "New"));
    ev.Evaluate(&rows, channels);
    EXPECT_EQ(ev.Panics.Count(), 4);
    // Drops the entries before channel 42 is removed from the list, so that none still refers to
    // it and the next Evaluate has to look it up again.
    ev.Reset();
    channels.Delete(channels.IndexOf(channels.GetByDbIdChannel(42)));
    ev.Evaluate(&rows, channels);
    EXPECT_EQ(reports.size(), 2);

    // Without anyone to tell, the failure is raised, but only after every other row was evaluated.
    ev.OnUnknownChannel = nullptr;
    // Starts from no entries, so the count of 3 below proves that channels 3, 5 and 7 were
    // evaluated in the very call that throws.
    ev.Reset();
    EXPECT_THROW(ev.Evaluate(&rows, channels), EQuorAppView);
    EXPECT_EQ(ev.Panics.Count(), 3);
    EXPECT_TRUE(ev.Alerting);
}

TEST_F(PanicEvaluatorTest, RelinkChannelsFollowsANewList)
{
    evalOne(5, true, false, false);
    TQuorChannelInfoList other;
    other.Add(kfix::channel(5, dtRqAnlg, 1001, 0, 1, "Temp"));
    ev.RelinkChannels(other);
    // Pointers are compared, not contents: both lists describe channel 5 alike, and only the
    // address shows which list the entry now refers to.
    EXPECT_EQ(ev.Panics[0]->ChannelInfo, other.GetByDbIdChannel(5));
    // A channel gone from the new list: every entry is relinked first (none keeps a pointer
    // into the old list), then the loss is reported.
    TQuorRowSet rows = kfix::onlineRows();
    kfix::addRow(rows, 5, 1, true, false, 20.0);
    kfix::addRow(rows, 3, 1, true, false, 20.0);
    ev.Evaluate(&rows, channels);
    ASSERT_EQ(ev.Panics.Count(), 2);
    TQuorChannelInfoList onlyThree;
    onlyThree.Add(kfix::channel(3, dtRqAnlg, 1002, 0, 1, "Hum"));
    EXPECT_THROW(ev.RelinkChannels(onlyThree), EQuorAppView);
    for (int i = 0; i < ev.Panics.Count(); ++i) {
        const auto &p = *ev.Panics[i];
        // Channel 3 points into the new list, and channel 5, which is missing there, gets a null
        // ChannelInfo. Code that catches this exception must expect null in the entries that
        // remain.
        EXPECT_EQ(p.ChannelInfo, p.IdVirtualChannel == 3 ? onlyThree.GetByDbIdChannel(3) : nullptr) << p.IdVirtualChannel;
    }
}

TEST_F(PanicEvaluatorTest, MonitorErrorTracking)
{
    const auto fail = [](QObject *, TQuorViewerKernel *) { throw std::runtime_error("offline"); };
    const auto ok = [](QObject *, TQuorViewerKernel *) {};

    // The failure is recorded and then passed on to the caller, so both the exception and
    // MonitorError have to be checked.
    EXPECT_THROW(ev.RunOnlineRefresh(nullptr, fail, nullptr), std::runtime_error);
    EXPECT_TRUE(ev.MonitorError);
    EXPECT_FALSE(ev.MonitorErrorConfirmed);
    // No dataset is needed here: even with nullptr, Evaluate works out Alerting and AllConfirmed
    // anew and includes the monitor error.
    ev.Evaluate(nullptr, channels);
    EXPECT_TRUE(ev.Alerting);
    EXPECT_FALSE(ev.AllConfirmed);

    // Confirmed during a failure that goes on: the next failures do not ask again.
    ev.ConfirmAll();
    EXPECT_THROW(ev.RunOnlineRefresh(nullptr, fail, nullptr), std::runtime_error);
    EXPECT_TRUE(ev.MonitorErrorConfirmed);
    ev.Evaluate(nullptr, channels);
    EXPECT_TRUE(ev.AllConfirmed);
    EXPECT_TRUE(ev.Alerting);

    // A success ends the error state. That makes the next failure a new rise, which clears the
    // confirmation just as it does for a channel flag.
    ev.RunOnlineRefresh(nullptr, ok, nullptr);
    EXPECT_FALSE(ev.MonitorError);
    ev.Evaluate(nullptr, channels);
    EXPECT_FALSE(ev.Alerting);

    // A new failure after a success asks again.
    EXPECT_THROW(ev.RunOnlineRefresh(nullptr, fail, nullptr), std::runtime_error);
    EXPECT_FALSE(ev.MonitorErrorConfirmed);
}

TEST_F(PanicEvaluatorTest, ResetForgetsEverything)
{
    evalOne(5, true, true, true);
    // Throws an int, so the recording must not depend on std::exception, and the original type
    // must still reach the caller.
    EXPECT_THROW(ev.RunOnlineRefresh(nullptr, [](QObject *, TQuorViewerKernel *) { throw 1; }, nullptr), int);
    ev.Reset();
    EXPECT_EQ(ev.Panics.Count(), 0);
    // After Reset both summary fields and the monitor flags are back at rest, inactive and
    // confirmed, without another Evaluate.
    EXPECT_TRUE(ev.AllConfirmed);
    EXPECT_FALSE(ev.Alerting);
    EXPECT_FALSE(ev.MonitorError);
    EXPECT_TRUE(ev.MonitorErrorConfirmed);
}

const char *const kHeaderLine =
    "Device - channel;Alarm 1 current state;Alarm 1 confirmed;Alarm 2 current state;Alarm 2 confirmed;"
    "Value error current state;Value error confirmed;Old value current state;Old value confirmed;\r\n";

TEST_F(PanicEvaluatorTest, ConfirmationRecordText)
{
    evalOne(5, true, true, false);          // alarm 1 on, unconfirmed
    evalOne(7, false, false, false);        // old value on ...
    // Update(false) keeps the flag unconfirmed, so the record must still list this channel
    // although nothing is active on it.
    evalOne(7, true, false, false);         // ... and gone, unconfirmed
    EXPECT_THROW(ev.RunOnlineRefresh(nullptr, [](QObject *, TQuorViewerKernel *) { throw 1; }, nullptr), int);

    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ev.WriteLog(&buf);
    // Channel rows follow the order of Panics, 5 before 7. Device 1001 is padded to eight digits,
    // giving "00001001 - #1 : Temp". In these rows "Yes" marks a flag that is unconfirmed when the
    // record is written, so WriteLog has to run before ConfirmAll to show what is being confirmed.
    const QByteArray expected = QByteArray("Accoustic/visual alarming was confirmed.\r\n\r\n") +
                                "Application alert; Error; Confirmed;\r\n" +
                                "Online Monitor;Yes;No\r\n\r\n" + kHeaderLine +
                                "\"00001001 - #1 : Temp\";\"On\";\"Yes\";\"\";\"\";\"\";\"\";\"\";\"\";\r\n" +
                                "\"00001001 - #2 : Door\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"Yes\";\r\n";
    EXPECT_EQ(buf.data(), expected);

    // After the confirmation nothing is "Yes" any more; the active alarm stays "On".
    ev.ConfirmAll();
    QBuffer after;
    after.open(QIODevice::WriteOnly);
    ev.WriteLog(&after);
    EXPECT_TRUE(after.data().contains("Online Monitor;Yes;Yes\r\n"));
    EXPECT_TRUE(after.data().contains("\"00001001 - #1 : Temp\";\"On\";\"\";"));
    // The quotes matter: the monitor line holds a bare Yes, which this search does not match,
    // while the cells of the channel rows are quoted.
    EXPECT_FALSE(after.data().contains("\"Yes\""));

    try {
        ev.WriteLog(nullptr);
        FAIL();
    } catch (const EQuor &e) {
        EXPECT_EQ(e.message(), "[Quor][Internal] TQuorPanicEvaluator.WriteLog - AStrem not assigned");
    }
}

TEST_F(PanicEvaluatorTest, ConfirmationRecordGoesIntoTheSignedLog)
{
    evalOne(5, true, true, false);
    QString err;
    ev.WriteConfirmationRecord(err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    ev.WriteConfirmationRecord(err); // the second write verifies the first
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    QFile f(ev.Log->CurrentFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // Two occurrences show that the second record was appended and did not replace the first.
    EXPECT_EQ(all.count("Accoustic/visual alarming was confirmed."), 2);
    EXPECT_TRUE(all.contains("\"00001001 - #1 : Temp\";\"On\";\"Yes\";"));
}

} // namespace
