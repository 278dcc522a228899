// Selections started through the SQLite data module: the results arrive in the completion and
// become the module's there, a reset or newer selection meanwhile keeps stale results out (of the
// module and of the completion), and a reader's table snapshot outlives a reset. A module that
// delivers whole result sets runs through the base's prepared-procedure form.
#include "DbFixture.h"
#include "TestEnv.h"
#include "db/load/TQuorSelectDataThread.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/uQuorDMBase.h"
#include "model/QuorExceptions.h"
#include "model/TQuorViewerSettings.h"
#include "test_SelectDataSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace seltest;

namespace {

// Runs selections asynchronously against a scratch database and checks what the data module
// publishes. A test starts a selection with a completion callback, then waitDone() processes this
// thread's events until the callback has raised done and no selection thread is live, and the
// checks follow. The callbacks write to the fixture's shared done and result, so done must go back
// to 0 before a second selection in the same test. The later tests swap the SQLite module for a
// stub that counts the base class's calls.
bool pumpUntil(const std::function<bool()> &cond)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        // The limit of ten minutes is tested only between rounds, so a condition that already
        // holds returns true without processing an event.
        if (t.elapsed() > 600000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Sleeping a millisecond per round keeps the wait from spinning when no events are
        // pending.
        QThread::msleep(1);
    }
    return true;
}

class SelectDataDM : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = dir.file("dm.sqlite");
        quortest::createFixtureDb(file);
        dm = quortest::sqliteModule(file);
        // Shown times are the stored ones unless a test sets a shift (not the machine's zone).
        settings.FlgTimeShiftFromOS = false;
        dm->SetViewerSettings(&settings);
        for (int id : {int(quortest::chRec), int(quortest::chBin), int(quortest::chAlarm)}) {
            TQuorChannelInfo *c = makeChannel(id, id == quortest::chRec ? dtRqAnlg : id == quortest::chBin ? dtRqBin : dtRqAlrm);
            c->Selected = true;
            channels.Add(c);
        }
    }
    // Waiting for done alone could let a test end while a thread still uses the module or locals
    // captured by reference. ASSERT_TRUE returns only from this helper, so after a timeout the
    // test body continues.
    void waitDone() { ASSERT_TRUE(pumpUntil([this] { return done > 0 && TQuorSelectDataThreadBase::LiveCount() == 0; })); }

    quortest::ScratchDir dir;
    QString file;
    TQuorViewerSettings settings;
    // Declared after dir and settings, and therefore destroyed before them: the module was given
    // the address of settings and works on a file in dir.
    std::unique_ptr<TQuorDMBase> dm;
    TQuorChannelInfoList channels{true};
    TSelectCancelProc cancel;
    int done = 0;
    // Starts as sdrRunning so that a completion that never ran cannot pass for sdrDone.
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
            // Copied inside the callback, because reading the module after waitDone() would not
            // show whether it held the results by the time the completion ran.
            seenLists = dm->HistFlatDataLists;
            seenTable = dm->GetMtDataSet();
            // The completion carries the same results.
            EXPECT_EQ(s->FlatDataList(), seenLists);
            EXPECT_EQ(s->FinalDataSet(), seenTable);
        },
        {}, {}, t0, dt::incMinute(t0, 10));
    EXPECT_FALSE(dm->GetMtDataSet()) << "no table while the selection runs";
    waitDone();
    EXPECT_EQ(done, 1);
    ASSERT_EQ(result, sdrDone);
    ASSERT_TRUE(seenLists);
    ASSERT_TRUE(seenTable);
    EXPECT_EQ(seenLists->Count(), 3);
    EXPECT_EQ(seenLists->GetItem(0)->Items.Count(), 5);
    // chRec alone has five points and chBin has more in the same range, yet the table has five
    // rows: samples of different channels can share a row.
    EXPECT_EQ(seenTable->RowCount(), 5);
    EXPECT_EQ(seenTable->Lists(), seenLists);

    // A reset lets go of the table; a reader that kept it still reads every cell.
    dm->ResetSelection();
    EXPECT_FALSE(dm->GetMtDataSet());
    EXPECT_FALSE(dm->HistFlatDataLists);
    // Drops the test's own reference, so the table has to keep the lists alive itself. Row 4 below
    // is the last of the five.
    seenLists.reset();
    EXPECT_DOUBLE_EQ(seenTable->Value(4, seenTable->FieldIndex("10_anlg")).toDouble(), 5.0);
}

TEST_F(SelectDataDM, AResetDuringTheSelectionKeepsItsResultsOut)
{
    // Starts true, so the final check passes only if the completion ran and found both results
    // empty.
    bool carried = true;
    dm->SelectDataStart(
        &channels, cancel,
        [&](TSelectDataThreadResult *s) {
            ++done;
            result = s->GetResult();
            carried = s->FlatDataList() || s->FinalDataSet();
        },
        [&](int, TSelectConfirmKind, bool &) {}, {}, t0, dt::incMinute(t0, 10));
    // Called before any event is pumped after the start, so the reset comes while the selection is
    // still outstanding.
    dm->ResetSelection();
    waitDone();
    // A reset does not swallow the completion: it still runs exactly once, only without results.
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(dm->HistFlatDataLists);
    EXPECT_FALSE(dm->GetMtDataSet());
    EXPECT_FALSE(carried) << "the requester gets no stale results either";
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
    // The entry points at the very channel object that was passed in, not at a copy.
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
        // The previous pass left done at 1, which would already meet half of the wait condition.
        done = 0;
        std::shared_ptr<TFlatDataLists> lists;
        // Shown time is stored time plus the shift in minutes. With 120 the request runs from
        // t0+121 to t0+123 min, which is again t0+1 to t0+3 in stored time.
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
        // Only the change at t0+2 min lies inside the range; the samples at t0 and t0+4 min serve
        // as margins and are not items.
        ASSERT_EQ(d->Items.Count(), 1) << shift;
        EXPECT_TRUE(d->PreMarginKnown && d->PostMarginKnown);
        const double minute = 1.0 / 1440;
        // State 0 holds from t0+1 to t0+2 min and state 1 from t0+2 to t0+3, one minute each.
        // Durations are in days, so the tolerance of 1e-7 is about 9 ms.
        EXPECT_NEAR(d->State0Duration, minute, 1e-7) << "shift " << shift;
        EXPECT_NEAR(d->State1Duration, minute, 1e-7) << "shift " << shift;
        EXPECT_NEAR(d->PreMarginDate, t0 + shift * minute, 1e-7);
    }
}

TEST_F(SelectDataDM, NotesJoinTheirSamplesWhetherTheChannelHasNotesInTheRangeOrNot)
{
    // Over t0 .. t0+3 min: chRec has a note on a sample, an empty one on another and one at a
    // time without a sample; chBin only one after the range (on its sample at t0+4 min); chAlarm
    // one on its first sample. Every loaded sample must carry what the joined statement gives.
    const qint64 ms0 = quorsqlite::toDbTime(t0), minute = 60000;
    {
        // The block ends this connection's life before the selection starts.
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(file, false));
        const QString ins = QStringLiteral("INSERT INTO tabNotes (id_virtual_channel, date_time, note, insert_date) VALUES (?, ?, ?, 0)");
        for (const auto &[id, ms, text] : {std::tuple{int(quortest::chRec), ms0 + 2 * minute, "warm"},
                                            std::tuple{int(quortest::chRec), ms0 + 3 * minute, ""},
                                            std::tuple{int(quortest::chRec), ms0 + minute / 2, "between"},
                                            std::tuple{int(quortest::chBin), ms0 + 4 * minute, "later"},
                                            std::tuple{int(quortest::chAlarm), ms0 + minute, "alarm"}})
            quorsqlite::execSql(c.Db(), ins, {id, ms, QString::fromUtf8(text)});
    }
    const TDateTime to = dt::incMinute(t0, 3);
    std::shared_ptr<TFlatDataLists> lists;
    dm->SelectDataStart(&channels, cancel, [&](TSelectDataThreadResult *s) {
        ++done;
        result = s->GetResult();
        lists = s->FlatDataList();
    }, {}, {}, t0, to);
    waitDone();
    ASSERT_EQ(result, sdrDone);
    ASSERT_TRUE(lists);

    TQuorSqliteConn c;
    ASSERT_TRUE(c.Open(file, true));
    // The reference is the procedure's own row set for the same channels and range, read directly
    // without the loading thread.
    const TQuorRowSet ref = TQuorSqliteProcs(c.Db()).procSelectFlatData(channels.GetIdsText(), t0, to, 0).Rows;
    int samples = 0, withNote = 0, exists = 0;
    for (int e = 0; e < lists->Count(); ++e) {
        const TFlatData *d = lists->GetItem(e);
        const int id = d->ChannelInfo->GetDbIdChannel();
        for (const TFlatItem &it : d->Items) {
            // Matches on channel and column 2, the second time, within 1e-9 day (under 0.1 ms).
            // Columns 6, 10, 13 and 14 used below are value, state, note and note_exists, in the
            // order rowSet() lists them.
            const auto row = std::find_if(ref.Rows.begin(), ref.Rows.end(), [&](const QVariantList &r) {
                return r[0].toInt() == id && std::abs(r[2].toDouble() - it.DateTime()) < 1e-9;
            });
            // Must stop the test here, since the next lines dereference row.
            ASSERT_NE(row, ref.Rows.end()) << id << " " << it.DateTime();
            EXPECT_EQ(it.Note(), (*row)[13].toString()) << id;
            EXPECT_EQ(it.NoteExists, (*row)[14].toBool()) << id;
            // As() gives null for another kind of item, so alarm points are compared by their
            // notes alone.
            if (const auto *a = it.As<TFlatItemAnlg>()) {
                EXPECT_EQ(a->Value, (*row)[6].toDouble());
            }
            if (const auto *b = it.As<TFlatItemBin>()) {
                EXPECT_EQ(b->State, (*row)[10].toBool());
            }
            ++samples;
            withNote += it.HasNote();
            exists += it.NoteExists;
        }
    }
    // The loop only proves that each loaded sample has a row; equal counts also reveal rows that
    // were not loaded.
    EXPECT_EQ(samples, int(ref.Rows.size()));
    EXPECT_EQ(withNote, 2) << "warm and alarm";
    // Counts "warm", the empty note and "alarm". "between" has no sample at its time and "later"
    // lies after the range, so neither is joined.
    EXPECT_EQ(exists, 3) << "the empty note exists too";
}

namespace {

// A module whose select procedure delivers its whole result set (as a server's driver does): it
// only prepares the procedure and answers the thread's callbacks.
class WholeSetModule : public TQuorDMBase {
public:
    // Open() runs in the worker while Cancel() may come from the requester's thread, hence the
    // atomic flags. Cancelled is never cleared, so a cancelled load has to be the last one on a
    // module.
    struct Proc : TQuorSelectProc {
        bool Prepared = false;
        QString Ids;
        TQuorRowSet Rows;
        std::atomic<bool> Cancelled{false};
        std::atomic<bool> OpenedInWorker{false};
        bool IsPrepared() const override { return Prepared; }
        TQuorRowSet Open() override
        {
            OpenedInWorker = QThread::currentThread() != QCoreApplication::instance()->thread();
            if (Cancelled)
                throw EQuorBase(QStringLiteral("interrupted"));
            return Rows;
        }
        void Cancel() override { Cancelled = true; }
    };

    WholeSetModule() : TQuorDMBase(true, 0) { InitModule(); }
    // Keeps only the ids and ignores the dates, so Open() returns Rows unfiltered.
    void PrepareSelectFlatData(const QString &AIds, TDateTime, TDateTime) override
    {
        proc.Prepared = true;
        proc.Ids = AIds;
    }
    TQuorSelectProc *GetSelectFlatDataProc() override { return &proc; }
    int GetDataCntForChannelInterval(int, TDateTime, TDateTime) override
    {
        ++counts;
        // A count that lasts until the requester cancels.
        for (int i = 0; holdUntilCancelled && !proc.Cancelled && i < 10000; ++i)
            QThread::msleep(1);
        // A count of 0 does not prevent loading: the test below still receives its two rows.
        return 0;
    }
    void GetLastAlarmStates(const QString &, TFlatDataLists &, TDateTime) override { ++lastStates; }
    void SelectMarginSampleBinDateState(TFlatDataLists &, bool, TDateTime) override { ++margins; }

    Proc proc;
    std::atomic<int> counts{0}, lastStates{0}, margins{0};
    std::atomic<bool> holdUntilCancelled{false};
};

} // namespace

TEST_F(SelectDataDM, AModuleWithAPreparedProcedureLoadsThroughTheBaseForm)
{
    WholeSetModule m;
    m.SetViewerSettings(&settings);
    m.proc.Rows = rowSet({anlg(quortest::chRec, t0, 1.5), anlg(quortest::chRec, dt::incMinute(t0, 1), 2.5)});
    TQuorChannelInfoList one(true);
    TQuorChannelInfo *c = makeChannel(quortest::chRec, dtRqAnlg);
    c->Selected = true;
    one.Add(c);
    std::shared_ptr<TFinalDataSet> carried;
    m.SelectDataStart(
        &one, cancel,
        [&](TSelectDataThreadResult *s) {
            ++done;
            result = s->GetResult();
            carried = s->FinalDataSet();
        },
        {}, {}, t0, dt::incMinute(t0, 10));
    // Checked before the wait: the procedure is prepared within SelectDataStart() itself, not
    // later in the worker.
    EXPECT_EQ(m.proc.Ids, one.GetIdsText());
    waitDone();
    ASSERT_EQ(result, sdrDone);
    EXPECT_TRUE(m.proc.OpenedInWorker);
    EXPECT_EQ(m.counts, 1);
    EXPECT_EQ(m.lastStates, 1);
    // The last-state and margin steps run even though the only channel is analog, the margin step
    // twice per selection.
    EXPECT_EQ(m.margins, 2);
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried, m.GetMtDataSet());
    EXPECT_EQ(carried->RowCount(), 2);
    ASSERT_TRUE(m.HistFlatDataLists);
    EXPECT_EQ(m.HistFlatDataLists->GetItem(0)->Items.Count(), 2);

    // The cancel reaches the prepared procedure: the next load ends cancelled.
    done = 0;
    // Set before the start so the count step holds the load open, for at least ten seconds if need
    // be; otherwise it could finish before cancel() is called.
    m.holdUntilCancelled = true;
    m.SelectDataStart(
        &one, cancel,
        [&](TSelectDataThreadResult *s) {
            ++done;
            result = s->GetResult();
        },
        {}, {}, t0, dt::incMinute(t0, 10));
    // The second SelectDataStart() was handed this same object, so the call reaches the running
    // load. Setting proc.Cancelled also releases the waiting count.
    cancel();
    waitDone();
    EXPECT_TRUE(m.proc.Cancelled);
    EXPECT_EQ(result, sdrCancelled);
}

// What a module does not offer is refused with the operation's own name.
TEST(DMBaseNotSupported, TheRefusalNamesTheOperation)
{
    WholeSetModule m;
    // Returns the refusal's message for comparison. An exception that is not an EQuor passes
    // through and fails the test.
    const auto refusal = [&](const std::function<void()> &ACall) {
        try {
            ACall();
        } catch (const EQuor &e) {
            return e.message();
        }
        // Matches none of the expected messages, so an operation that returns normally fails the
        // comparison.
        return QStringLiteral("no refusal");
    };
    const QString tail = QStringLiteral(" - not supported by the %1 data module").arg(m.GetDriverID());
    // WholeSetModule overrides none of these three operations, so the base versions answer and the
    // argument values do not matter.
    EXPECT_EQ(refusal([&] { m.InsertRqDataAnalog(1, 0, 0, 0, 0, 1.0, false, false, false); }),
              "[Quor]Internal error - TQuorDMBase.InsertRqDataAnalog" + tail);
    EXPECT_EQ(refusal([&] { m.NewUpgradeConnection(); }), "[Quor]Internal error - TQuorDMBase.NewUpgradeConnection" + tail);
    EXPECT_EQ(refusal([&] { m.InsertEvent(QString(), 0, 0); }), "[Quor]Internal error - TQuorDMBase.InsertEvent" + tail);
}
