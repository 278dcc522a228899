// Selections started through the SQLite data module: the results become the module's in the
// completion, a reset or newer selection meanwhile keeps stale results out, and a reader's table
// snapshot outlives a reset.
#include "DbFixture.h"
#include "TestEnv.h"
#include "db/TQuorSelectDataThread.h"
#include "db/uQuorDMBase.h"
#include "model/TQuorViewerSettings.h"
#include "test_SelectDataSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace seltest;

namespace {

// Runs this thread's event loop until cond holds, giving up after ten minutes. The condition is
// tested first, so one that already holds returns true without handling an event. The short sleep
// leaves the processor to the selection's thread.
bool pumpUntil(const std::function<bool()> &cond)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > 600000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// The module keeps a pointer to settings and works on a file in dir. Both are declared before dm,
// so they are destroyed after it; keep that order.
class SelectDataDM : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = dir.file("dm.sqlite");
        quortest::createFixtureDb(file);
        dm = quortest::sqliteModule(file);
        dm->SetViewerSettings(&settings);
        for (int id : {int(quortest::chRec), int(quortest::chBin), int(quortest::chAlarm)}) {
            TQuorChannelInfo *c = makeChannel(id, id == quortest::chRec ? dtRqAnlg : id == quortest::chBin ? dtRqBin : dtRqAlrm);
            c->Selected = true;
            channels.Add(c);
        }
    }
    // Waits for the completion and also for the selection threads to be gone, since the callbacks
    // hold references to variables of the running test.
    void waitDone() { ASSERT_TRUE(pumpUntil([this] { return done > 0 && TQuorSelectDataThreadBase::LiveCount() == 0; })); }

    quortest::ScratchDir dir;
    QString file;
    TQuorViewerSettings settings;
    std::unique_ptr<TQuorDMBase> dm;
    TQuorChannelInfoList channels{true};
    TSelectCancelProc cancel;
    int done = 0;
    // Starts at a value other than sdrDone, so a completion that never ran cannot look like a
    // success.
    TSelectDataResult result = sdrRunning;
    const TDateTime t0 = quortest::fixtureT0();
};

} // namespace

TEST_F(SelectDataDM, TheModuleHoldsTheResultsWhenOnDoneRuns)
{
    std::shared_ptr<TFlatDataLists> seenLists;
    std::shared_ptr<TFinalDataSet> seenTable;
    dm->SelectDataStart(
        &channels, cancel,
        [&](TSelectDataThreadResult *s) {
            ++done;
            result = s->GetResult();
            // Copied inside the completion to show that the module already holds the results at
            // that moment, not merely some time later. The copies also share ownership, which the
            // reset below relies on.
            seenLists = dm->HistFlatDataLists;
            seenTable = dm->GetMtDataSet();
        },
        {}, {}, t0, dt::incMinute(t0, 10));
    // Checked before any event is pumped, so the completion has had no turn on this thread.
    EXPECT_FALSE(dm->GetMtDataSet()) << "no table while the selection runs";
    waitDone();
    // waitDone is content with any number above 0; this makes sure the completion came just once.
    EXPECT_EQ(done, 1);
    ASSERT_EQ(result, sdrDone);
    ASSERT_TRUE(seenLists);
    ASSERT_TRUE(seenTable);
    EXPECT_EQ(seenLists->Count(), 3);
    EXPECT_EQ(seenLists->GetItem(0)->Items.Count(), 5);
    EXPECT_EQ(seenTable->RowCount(), 5);
    EXPECT_EQ(seenTable->Lists(), seenLists);

    // A reset lets go of the table; a reader that kept it still reads every cell.
    dm->ResetSelection();
    EXPECT_FALSE(dm->GetMtDataSet());
    EXPECT_FALSE(dm->HistFlatDataLists);
    // The test gives up its own reference, so the lists now live on only through the table.
    // Reading the last of the five rows (index 4) then proves that the table keeps them.
    seenLists.reset();
    EXPECT_DOUBLE_EQ(seenTable->Value(4, seenTable->FieldIndex("10_anlg")).toDouble(), 5.0);
}

TEST_F(SelectDataDM, AResetDuringTheSelectionKeepsItsResultsOut)
{
    dm->SelectDataStart(
        &channels, cancel,
        [&](TSelectDataThreadResult *s) {
            ++done;
            result = s->GetResult();
        },
        [&](int, TSelectConfirmKind, bool &) {}, {}, t0, dt::incMinute(t0, 10));
    // Comes before any event is pumped, so the selection is reset ahead of its completion. The
    // completion must still run once, while the module stays empty; how the selection ended is not
    // checked.
    dm->ResetSelection();
    waitDone();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(dm->HistFlatDataLists);
    EXPECT_FALSE(dm->GetMtDataSet());
}

TEST_F(SelectDataDM, AnOnlineSelectionFillsTheOnlineFlatData)
{
    TQuorChannelInfoList sel(true);
    sel.Add(makeChannel(quortest::chOnline, dtRqAnlg, true));
    dm->SelectFlatDataStart(
        &sel, 3600, cancel,
        [&](TSelectDataThreadResult *s) {
            ++done;
            result = s->GetResult();
        },
        {}, {});
    waitDone();
    ASSERT_EQ(result, sdrDone);
    ASSERT_TRUE(dm->OnlineFlatDataLists);
    ASSERT_EQ(dm->OnlineFlatDataLists->Count(), 1);
    EXPECT_EQ(dm->OnlineFlatDataLists->GetItem(0)->Items.Count(), 1);
    // Compares pointers: the flat data refers to the caller's channel object and not to a copy, so
    // sel has to outlive these checks.
    EXPECT_EQ(dm->OnlineFlatDataLists->GetItem(0)->ChannelInfo, sel.GetItem(0));
}

TEST_F(SelectDataDM, TwoStateDurationsAtTheMarginsWithATimeShift)
{
    // chBin: 0 at t0, 1 at t0+2 min, 0 at t0+4 min (stored times). The interval t0+1..t0+3 min,
    // given in shown times, has the value 0 before it and 0 after it.
    for (int shift : {0, 120, -330}) {
        dm->SetTimeShift(shift);
        TQuorChannelInfoList bin{true};
        TQuorChannelInfo *c = makeChannel(quortest::chBin, dtRqBin);
        c->Selected = true;
        bin.Add(c);
        // Left at 1 from the round before, it would let waitDone return without this round's
        // completion.
        done = 0;
        std::shared_ptr<TFlatDataLists> lists;
        // The shift is in minutes, and shown time is stored time plus shift. With 120, from is
        // t0+121 min shown, which is t0+1 min stored, so each round selects the same samples.
        const TDateTime from = dt::incMinute(t0, 1 + shift), to = dt::incMinute(t0, 3 + shift);
        dm->SelectDataStart(&bin, cancel, [&](TSelectDataThreadResult *s) {
            ++done;
            result = s->GetResult();
            lists = dm->HistFlatDataLists;
        }, {}, {}, from, to);
        waitDone();
        ASSERT_EQ(result, sdrDone) << shift;
        ASSERT_TRUE(lists);
        const TFlatData *d = lists->GetItem(0);
        // Only the change at t0+2 min lies inside the interval; the samples at t0 and t0+4 min
        // serve as its margins.
        ASSERT_EQ(d->Items.Count(), 1) << shift;
        EXPECT_TRUE(d->PreMarginKnown && d->PostMarginKnown);
        const double minute = 1.0 / 1440;
        // State 0 is carried in from the sample before and lasts from t0+1 to t0+2 min; state 1
        // lasts from there to the end at t0+3 min. Each is 1/1440 day, and the tolerance of 1e-7
        // day is about 9 ms.
        EXPECT_NEAR(d->State0Duration, minute, 1e-7) << "shift " << shift;
        EXPECT_NEAR(d->State1Duration, minute, 1e-7) << "shift " << shift;
        // The margin sample is stored at t0 but reported in shown time, so it moves with the
        // shift.
        EXPECT_NEAR(d->PreMarginDate, t0 + shift * minute, 1e-7);
    }
}
