// The select-data threads on real SQLite databases and real threads: a whole history load, the
// online load, the record-count question and refusal, cancels at each stage, every failure, and
// the completion in the GUI thread exactly once.
#include "DbFixture.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/load/TQuorSelectDataThread.h"
#include "db/sqlite/TQuorSelectDataThreadSqlite.h"
#include "model/QuorExceptions.h"
#include "model/TQuorViewerSettings.h"
#include "TestEnv.h"
#include "load/test_SelectDataSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace seltest;

namespace {

// Processes events until the condition holds; the cap only keeps a broken build from hanging.
bool pumpUntil(const std::function<bool()> &cond, int capMs = 600000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > capMs)
            return false;
        // The thread's reports and questions are delivered through this event loop. A worker that
        // waits for an answer would stay blocked if the test merely slept.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// A part reader that counts its rows for the probe below.
class CountingReader : public TQuorSelectDataset {
public:
    // Takes over the wrapped reader; the callback is run in the thread that reads.
    CountingReader(std::unique_ptr<TQuorSelectDataset> d, std::function<void()> onRow)
        : m_d(std::move(d)), m_onRow(std::move(onRow)) {}
    // Everything is passed straight on to the wrapped reader except NextFlatRow, which adds the
    // callback. Next is not counted.
    void BeginThread() override { m_d->BeginThread(); }
    void EndThread() override { m_d->EndThread(); }
    void Open() override { m_d->Open(); }
    void Close() override { m_d->Close(); }
    bool Active() const override { return m_d->Active(); }
    bool Next() override { return m_d->Next(); }
    bool NextFlatRow(TQuorSelectRow &r) override
    {
        // The callback follows a successful read, so the final call that finds no more rows is not
        // counted.
        const bool ok = m_d->NextFlatRow(r);
        if (ok)
            m_onRow();
        return ok;
    }
    TQuorColKind Kind(int c) const override { return m_d->Kind(c); }
    qint64 AsInteger(int c) const override { return m_d->AsInteger(c); }
    double AsFloat(int c) const override { return m_d->AsFloat(c); }
    QString AsText(int c) const override { return m_d->AsText(c); }
    QByteArray AsBytes(int c) const override { return m_d->AsBytes(c); }
    bool AsBoolean(int c) const override { return m_d->AsBoolean(c); }
private:
    std::unique_ptr<TQuorSelectDataset> m_d;
    std::function<void()> m_onRow;
};

// A SQLite dataset that tells when its query starts and can act on every row (in whichever
// thread reads it).
class ProbeDataset : public TQuorSqliteSelectDataset {
public:
    using TQuorSqliteSelectDataset::TQuorSqliteSelectDataset;
    // The counters are atomic because the worker and several part readers raise them while the
    // test's thread looks at them.
    std::atomic<int> Opens{0};
    std::atomic<int> Rows{0};
    std::atomic<int> PartReaders{0};
    bool Sequential = false;            // read by the select thread alone
    std::function<void(int)> OnRow;
    void Open() override
    {
        // Counted before the base class runs the query, so a test can see that the query is
        // starting while the worker is still inside the call.
        ++Opens;
        TQuorSqliteSelectDataset::Open();
    }
    bool Next() override
    {
        // On this path Rows moves only when OnRow is set, while the part readers below count in
        // any case.
        const bool r = TQuorSqliteSelectDataset::Next();
        if (r && OnRow)
            OnRow(++Rows);
        return r;
    }
    // Reporting no parts keeps the rows with the select thread, which then reads them through
    // Next.
    int PartCount() const override { return Sequential ? 0 : TQuorSqliteSelectDataset::PartCount(); }
    std::unique_ptr<TQuorSelectDataset> CreatePartReader(const std::vector<int> &parts) override
    {
        ++PartReaders;
        // The callback points back to this dataset, so the dataset has to outlive the readers it
        // creates.
        return std::make_unique<CountingReader>(TQuorSqliteSelectDataset::CreatePartReader(parts), [this] {
            // The counter is shared by the readers of all parts. Taking the number from the
            // increment itself gives each row its own, so a test waiting for n == 1000 is
            // triggered once even with several threads.
            const int n = ++Rows;
            if (OnRow)
                OnRow(n);
        });
    }
};

// Holds everything one load needs and records what comes back from it. The events point to this
// object, so it must stay alive until the threads are gone, which is what wait() ensures. Use one
// object for one load, since the counters are not reset.
struct Selection {
    std::shared_ptr<TFlatDataLists> lists = std::make_shared<TFlatDataLists>();
    std::shared_ptr<TFinalDataSet> table = std::make_shared<TFinalDataSet>();
    std::shared_ptr<ProbeDataset> ds;
    TQuorViewerSettings settings;
    // Filled in when the thread is created; it can be called from then on.
    TSelectCancelProc cancel;

    int doneCalls = 0;
    bool doneInGui = false;
    TSelectDataResult result = sdrRunning;
    QString error;
    bool listsAtDone = false;
    std::vector<std::pair<int, TSelectConfirmKind>> asks;
    std::vector<std::pair<TSelectDataStep, int>> progress;
    // The answer is no unless a test sets another one, so a load that asks without being expected
    // to ends as cancelled.
    std::function<bool(int, TSelectConfirmKind)> answer = [](int, TSelectConfirmKind) { return false; };
    std::function<void(TSelectDataStep, int)> onProgress;
    // The constructor points these three at the real dataset; a test may replace any of them
    // before the start to make that step fail or to bypass it.
    TGetDataCntFunc count;
    TGetLastAlarmStatesFunc lastStates;
    TGetMarginSampleBinDateStateFunc margins;

    explicit Selection(const QString &file)
    {
        ds = std::make_shared<ProbeDataset>(file, true);
        // The functions keep a plain pointer; the dataset is held by ds for as long as this object
        // lives.
        ProbeDataset *d = ds.get();
        count = [d](int id, TDateTime f, TDateTime t) { return d->CountRecordsInterval(id, f, t); };
        lastStates = [d](const QString &ids, TFlatDataLists &l, TDateTime f) { d->GetLastAlarmStates(ids, l, f); };
        margins = [d](TFlatDataLists &l, bool pre, TDateTime t) { d->SelectMarginSampleBinDateState(l, pre, t); };
    }

    TSelectDoneEvent doneEvent()
    {
        return [this](TSelectDataThreadResult *s) {
            ++doneCalls;
            // Compares the thread of the call with the one the application object lives in, as the
            // completion must not run in the worker.
            doneInGui = QThread::currentThread() == QCoreApplication::instance()->thread();
            result = s->GetResult();
            error = s->GetErrorMessage();
            // The accessor sits on the thread base class, hence the cast. The thread must still
            // hold the very list object it was given, not a copy.
            listsAtDone = static_cast<TQuorSelectDataThreadBase *>(s)->FlatDataList() == lists;
        };
    }
    TSelectConfirmEvent confirmEvent()
    {
        return [this](int n, TSelectConfirmKind k, bool &go) {
            // The question is noted before it is answered, so refused loads show what they asked,
            // too.
            asks.emplace_back(n, k);
            go = answer(n, k);
        };
    }
    TSelectProgressEvent progressEvent()
    {
        return [this](TSelectDataStep s, int p) {
            // Recorded first, then handed to the test's hook, which may cancel the load or pump
            // events itself.
            progress.emplace_back(s, p);
            if (onProgress)
                onProgress(s, p);
        };
    }

    void startHistory(const TQuorChannelInfoList &channels, TDateTime from, TDateTime to, bool prepare = true)
    {
        // Pass false for prepare when the test has prepared its own query, since preparing the
        // history here would replace it.
        if (prepare)
            ds->PrepareHistory(channels.GetIdsText(), from, to, 0);
        TQuorSelectDataThread::Create(&channels, lists, table, ds, count, lastStates, margins, &settings, doneEvent(),
                                      confirmEvent(), progressEvent(), from, to, cancel);
    }
    void wait()
    {
        // Two conditions, because the completion may arrive while the thread object still exists.
        // Leaving before LiveCount is 0 would let a thread outlive the data of the test.
        ASSERT_TRUE(pumpUntil([this] { return doneCalls > 0 && TQuorSelectDataThreadBase::LiveCount() == 0; }));
        // Nothing more arrives after the end.
        QCoreApplication::processEvents();
        EXPECT_EQ(doneCalls, 1);
        EXPECT_TRUE(doneInGui);
        EXPECT_TRUE(listsAtDone);
    }
};

// Big database of the record-count cases: channel 101 with 500000 samples, 102 with one,
// 103 with 1000001, all dtRqAnlg, one sample a second from T0.
const TDateTime T0 = dt::encodeDateTime(2026, 1, 1);

void insertMany(sqlite3 *db, int id, int n)
{
    sqlite3_stmt *s = nullptr;
    // Prepared once and reused: each round binds new values, steps and resets, which spares
    // parsing the statement 1.5 million times.
    sqlite3_prepare_v2(db, "INSERT INTO tabRqDataAnalog (id_virtual_channel, date_time, value) VALUES (?, ?, ?)", -1, &s, nullptr);
    const qint64 t0 = quorsqlite::toDbTime(T0);
    for (int i = 0; i < n; ++i) {
        sqlite3_bind_int(s, 1, id);
        // Stored times count milliseconds, so 1000 a step makes one sample a second.
        sqlite3_bind_int64(s, 2, t0 + qint64(i) * 1000);
        sqlite3_bind_double(s, 3, 20.0 + (i % 100) * 0.1);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

// The database is built once for the suite because filling it is costly. The tests share it and
// must not change it; the one that needs a damaged database works on a copy.
class SelectDataBig : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new quortest::ScratchDir;
        file = dir->file("big.sqlite");
        quortest::createEmptyDb(file);
        TQuorSqliteConn c;
        c.Open(file, false);
        TQuorSqliteWriter w(c.Db());
        TQuorDbDevice d;
        d.SerialNumber = 5000;
        d.DevName = "Big";
        w.InsertDevice(d);
        for (int id : {101, 102, 103}) {
            TQuorDbChannel ch;
            ch.IdVirtualChannel = id;
            ch.SerialNumber = 5000;
            // Gives the channels the physical numbers 1, 2 and 3 on the one device.
            ch.PhysChanNumber = id - 100;
            ch.IdDataType = 1;
            w.InsertChannel(ch);
        }
        sqlite3 *h = c.Handle();
        // One transaction around all the inserts. Without it SQLite would commit every row
        // separately, which would take far too long for this many.
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        insertMany(h, 101, 500000);
        insertMany(h, 102, 1);
        insertMany(h, 103, 1000001);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // The caller takes over the returned list; the tests put it into a unique_ptr.
    static TQuorChannelInfoList *channels(std::initializer_list<int> ids)
    {
        auto *l = new TQuorChannelInfoList(true);
        for (int id : ids) {
            TQuorChannelInfo *c = makeChannel(id, dtRqAnlg);
            c->Selected = true;
            l->Add(c);
        }
        return l;
    }
    static inline quortest::ScratchDir *dir = nullptr;
    static inline QString file;
    // Times count in days, so this is 2592000 seconds after T0. The last sample of 103 comes at
    // second 1000000, so the range covers the channels completely.
    const TDateTime to = T0 + 30.0;
};

} // namespace

TEST_F(SelectDataBig, ExactlyFiveHundredThousandRecordsAskNothingAndLoad)
{
    std::unique_ptr<TQuorChannelInfoList> ch(channels({101}));
    Selection r(file);
    r.startHistory(*ch, T0, to);
    r.wait();
    EXPECT_EQ(r.result, sdrDone) << r.error.toStdString();
    // 500000 is still within the limit that needs no question; the next test adds the one record
    // that crosses it.
    EXPECT_TRUE(r.asks.empty());
    ASSERT_EQ(r.lists->Count(), 1);
    EXPECT_EQ(r.lists->GetItem(0)->Items.Count(), 500000);
    EXPECT_EQ(r.table->RowCount(), 500000);
    EXPECT_EQ(r.lists->GetItem(0)->ChannelInfo, ch->GetItem(0)) << "linked back to the requester's channel";
    EXPECT_EQ(r.lists->GetItem(0)->Items[0].ChannelInfo, ch->GetItem(0));
    // back() on an empty vector is undefined, so the test has to stop here if nothing was
    // reported.
    ASSERT_FALSE(r.progress.empty());
    EXPECT_EQ(r.progress.back(), std::make_pair(ssDone, 100));
    for (std::size_t i = 1; i < r.progress.size(); ++i)
        EXPECT_NE(r.progress[i], r.progress[i - 1]) << "reported only on a change";
}

TEST_F(SelectDataBig, OneRecordMoreAsksOnceAndNoEndsAsCancelled)
{
    std::unique_ptr<TQuorChannelInfoList> ch(channels({101, 102}));
    Selection r(file);
    r.startHistory(*ch, T0, to);
    r.wait();
    ASSERT_EQ(r.asks.size(), 1u);
    // The question carries the sum over the channels counted so far: 500000 of 101 and 1 of 102.
    EXPECT_EQ(r.asks[0], std::make_pair(500001, sckAskContinue));
    EXPECT_EQ(r.result, sdrCancelled);
    // A refusal counts as a cancel and not as a failure, so no error text may be set.
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.ds->Opens, 0) << "the main query never ran";
}

TEST_F(SelectDataBig, YesGoesOnAndTheLoadHoldsEveryRecord)
{
    std::unique_ptr<TQuorChannelInfoList> ch(channels({101, 102}));
    Selection r(file);
    r.answer = [](int, TSelectConfirmKind) { return true; };
    r.startHistory(*ch, T0, to);
    r.wait();
    // Agreeing once is enough; the load does not ask again before it reads.
    EXPECT_EQ(r.asks.size(), 1u);
    EXPECT_EQ(r.result, sdrDone) << r.error.toStdString();
    EXPECT_EQ(r.lists->GetItem(0)->Items.Count() + r.lists->GetItem(1)->Items.Count(), 500001);
    EXPECT_EQ(r.table->RowCount(), 500000) << "the single sample of 102 shares the first time";
}

TEST_F(SelectDataBig, AboveOneAndAHalfMillionIsRefusedEvenAfterYes)
{
    std::unique_ptr<TQuorChannelInfoList> ch(channels({101, 102, 103}));
    Selection r(file);
    r.answer = [](int, TSelectConfirmKind) { return true; };
    r.startHistory(*ch, T0, to);
    r.wait();
    // First 500000 + 1 = 500001 passes the asking limit, then 1000001 more make 1500002 and pass
    // the hard one. The second call tells rather than asks: the yes given to it changes nothing.
    ASSERT_EQ(r.asks.size(), 2u);
    EXPECT_EQ(r.asks[0], std::make_pair(500001, sckAskContinue));
    EXPECT_EQ(r.asks[1], std::make_pair(1500002, sckTooMuch));
    EXPECT_EQ(r.result, sdrCancelled);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.ds->Opens, 0);
}

TEST_F(SelectDataBig, ChannelsAfterTheRefusingOneAreNeverCounted)
{
    // A copy with a two-state channel 104 whose data table is gone: counting it fails. 103 (one
    // sample a second) and 101 (500000) are selected first; the range decides whether they are
    // more than a selection may hold. At the limit 104 is counted with them, before the first
    // question, and its failure ends the load; above it the selection is refused at 101 with
    // the exact sum, and 104 is never counted.
    const QString copy = dir->file("big-refused.sqlite");
    // QFile::copy does not overwrite an existing file, so a leftover from an earlier run in the
    // same process has to go first.
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(file, copy));
    {
        // The connection is confined to this block, so it is gone before the loads open theirs.
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(copy, false));
        TQuorDbChannel ch;
        ch.IdVirtualChannel = 104;
        ch.SerialNumber = 5000;
        ch.PhysChanNumber = 4;
        ch.IdDataType = 2;
        TQuorSqliteWriter(c.Db()).InsertChannel(ch);
        // The channel stays registered while its table goes away, so counting it is what fails,
        // with SQLite's "no such table".
        quorsqlite::execSql(c.Db(), QStringLiteral("DROP TABLE %1").arg(quorsqlite::dataTableOf(2)));
    }
    TQuorChannelInfoList ch(true);
    // The order matters: 104 has to come last for the refusal at 101 to be reached before it.
    for (const auto &[id, type] : {std::pair{103, dtRqAnlg}, std::pair{101, dtRqAnlg}, std::pair{104, dtRqBin}}) {
        TQuorChannelInfo *c = makeChannel(id, type);
        c->Selected = true;
        ch.Add(c);
    }
    // Up to 999999.5 seconds 103 has 1000000 samples, with 101 exactly 1500000, which is still
    // allowed. Up to 1000000.5 it has 1000001, and the sum 1500001 is refused. The half seconds
    // keep the end of the range between two samples, so rounding of the day fraction cannot change
    // a count.
    const struct {
        double seconds;     // the range's end after T0
        TSelectDataResult result;
        std::vector<std::pair<int, TSelectConfirmKind>> asks;
    } cases[] = {{999999.5, sdrError, {}},
                 {1000000.5, sdrCancelled, {{1000001, sckAskContinue}, {1500001, sckTooMuch}}}};
    for (const auto &k : cases) {
        Selection r(copy);
        r.answer = [](int, TSelectConfirmKind) { return true; };
        r.startHistory(ch, T0, T0 + k.seconds / 86400.0);
        r.wait();
        EXPECT_EQ(r.asks, k.asks) << k.seconds;
        EXPECT_EQ(r.result, k.result) << k.seconds << " " << r.error.toStdString();
        // The table error has to appear in the first case and must be absent in the second, where
        // 104 is not reached.
        EXPECT_EQ(r.error.contains(QStringLiteral("no such table")), k.result == sdrError) << r.error.toStdString();
        EXPECT_EQ(r.ds->Opens, 0);
    }
}

TEST_F(SelectDataBig, ACancelBeforeTheMainQueryKeepsItFromRunning)
{
    std::unique_ptr<TQuorChannelInfoList> ch(channels({101, 102}));
    Selection r(file);
    // The question is a blocking call: the cancel lands while the worker waits before the query.
    r.answer = [&r](int, TSelectConfirmKind) {
        // The answer after it is yes, so nothing but the cancel can keep the query from running.
        r.cancel();
        return true;
    };
    r.startHistory(*ch, T0, to);
    r.wait();
    EXPECT_EQ(r.result, sdrCancelled);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.ds->Opens, 0);
}

TEST_F(SelectDataBig, ACancelDuringTheMainQueryInterruptsIt)
{
    std::unique_ptr<TQuorChannelInfoList> ch(channels({101}));
    Selection r(file);
    // Zero records mean no question, so the load goes straight to the main query, whose length is
    // what this test is about.
    r.count = [](int, TDateTime, TDateTime) { return 0; };
    // One row after a computation far longer than any test: only an interrupt ends it early.
    r.ds->PrepareCustom(QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) "
        "SELECT 101, MAX(x), 0, 0, 0, 1.0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0 FROM c"), {});
    r.onProgress = [&r](TSelectDataStep s, int p) {
        // The report is made shortly before the query. The handler keeps pumping until the dataset
        // counts its opening, which works because the worker carries on while the report is
        // handled. Cancelling without that wait would test the stage before the query instead.
        if (s == ssMining && p == 50) {
            ASSERT_TRUE(pumpUntil([&r] { return r.ds->Opens > 0; }));
            r.cancel();
        }
    };
    // The prepared custom query must stay, hence false.
    r.startHistory(*ch, T0, to, false);
    r.wait();
    EXPECT_EQ(r.result, sdrCancelled);
    EXPECT_TRUE(r.error.isEmpty());
    // The query was really started, which tells this case from a cancel before it.
    EXPECT_EQ(r.ds->Opens, 1);
    EXPECT_EQ(r.lists->GetItem(0)->Items.Count(), 0);
}

TEST_F(SelectDataBig, ACancelDuringTheFillingEndsAtTheNextReport)
{
    std::unique_ptr<TQuorChannelInfoList> ch(channels({101}));
    Selection r(file);
    // With a single reader the rows pass through Next, and the cancel below comes from the select
    // thread itself while it fills the lists.
    r.ds->Sequential = true;
    r.ds->OnRow = [&r](int n) {
        if (n == 1000)
            r.cancel();
    };
    r.startHistory(*ch, T0, to);
    r.wait();
    EXPECT_EQ(r.result, sdrCancelled);
    EXPECT_TRUE(r.error.isEmpty());
    // No exact number is expected, because rows read between the cancel and the next report may
    // still be added.
    EXPECT_LT(r.lists->GetItem(0)->Items.Count(), 500000);
    // The table is built after the lists, so a load stopped during the filling leaves it without
    // rows.
    EXPECT_EQ(r.table->RowCount(), 0);
}

TEST_F(SelectDataBig, SeveralReadersFillTheSameDataAndACancelStopsThemAll)
{
    std::unique_ptr<TQuorChannelInfoList> ch(channels({101, 102, 103}));
    const TDateTime end = T0 + 1.0;   // 86401 rows of 101 and 103, one of 102
    {
        Selection r(file);
        r.startHistory(*ch, T0, end);
        r.wait();
        ASSERT_EQ(r.result, sdrDone) << r.error.toStdString();
        EXPECT_EQ(r.ds->PartReaders, 3) << "one reader per channel here";
        // Both ends of the day belong to the range: seconds 0 to 86400 make 86401 samples.
        EXPECT_EQ(r.lists->GetItem(0)->Items.Count(), 86401);
        EXPECT_EQ(r.lists->GetItem(1)->Items.Count(), 1);
        EXPECT_EQ(r.lists->GetItem(2)->Items.Count(), 86401);
        EXPECT_EQ(r.lists->GetItem(2)->StatCount, 86401);
        // The last entry lies exactly on the end of the range, so the rows of this channel arrived
        // complete and in time order.
        EXPECT_DOUBLE_EQ(r.lists->GetItem(2)->Items[86400].DateTime(), dt::incSecond(T0, 86400));
        // 101 and 103 have samples at the same seconds and share their rows, as does the single
        // one of 102.
        EXPECT_EQ(r.table->RowCount(), 86401);
    }
    {
        Selection r(file);
        // Runs in whichever reader thread reads row 5000 of the common count, and the cancel has
        // to stop the other readers too.
        r.ds->OnRow = [&r](int n) {
            if (n == 5000)
                r.cancel();
        };
        r.startHistory(*ch, T0, end);
        r.wait();
        EXPECT_EQ(r.result, sdrCancelled);
        EXPECT_TRUE(r.error.isEmpty());
        EXPECT_LT(r.ds->Rows, 3 * 86401);
    }
}

namespace {

// A small database made anew for each test, with a list of five channels of different kinds. The
// online channel has the record channel joined to it, so a history load yields one entry more than
// there are channels.
class SelectDataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = dir.file("fixture.sqlite");
        quortest::createFixtureDb(file);
        // Hands the channel over to the list and returns it, so that the two needed later can be
        // kept as plain pointers.
        const auto add = [this](TQuorChannelInfo *c, bool sel = true) {
            c->Selected = sel;
            channels.Add(c);
            return c;
        };
        online = add(makeChannel(quortest::chOnline, dtRqAnlg, true, false, quortest::chRec));
        rec = add(makeChannel(quortest::chRec, dtRqAnlg));
        add(makeChannel(quortest::chBin, dtRqBin));
        add(makeChannel(quortest::chAlarm, dtRqAlrm));
        add(makeChannel(quortest::chMul, dtMulAnlg, false, true));
        online->SetJoinSlave(rec);
        // The join has to be selected as well as set up for the joined entry to be built.
        online->SetJoinSelected(true);
    }
    quortest::ScratchDir dir;
    QString file;
    TQuorChannelInfoList channels{true};
    TQuorChannelInfo *online = nullptr, *rec = nullptr;
    const TDateTime t0 = quortest::fixtureT0();
};

} // namespace

TEST_F(SelectDataFixture, AHistoryLoadBuildsFlatDataJoinsStatesMarginsAndTheTable)
{
    Selection r(file);
    // Starts after the first samples on purpose: there has to be something before the interval for
    // the margin and the last alarm states to find.
    const TDateTime from = dt::incMinute(t0, 2), to = dt::incMinute(t0, 10);
    r.startHistory(channels, from, to);
    r.wait();
    ASSERT_EQ(r.result, sdrDone) << r.error.toStdString();
    const TFlatDataLists &l = *r.lists;
    // Five channels and the joined entry, which comes first at index 0. The online channel follows
    // at 1, record at 2, two-state at 3, alarm at 4.
    ASSERT_EQ(l.Count(), 6);
    EXPECT_TRUE(l[0]->IsJoin());
    EXPECT_EQ(l[0]->ChannelInfo, online);
    EXPECT_EQ(l[1]->ChannelInfo, online);
    EXPECT_EQ(l[2]->ChannelInfo, rec);
    for (int i = 0; i < l.Count(); ++i)
        EXPECT_EQ(channels.IndexOf(l[i]->ChannelInfo) >= 0, true) << "entry " << i << " links the requester's channel";
    // The join: the record samples at 2, 3 and the online one at 4 minutes (equal time: online).
    ASSERT_EQ(l[0]->Items.Count(), 3);
    EXPECT_DOUBLE_EQ(l[0]->Items[2].As<TFlatItemAnlg>()->Value, 10.0);
    EXPECT_EQ(l[0]->Items[2].ChannelInfo, online);
    // Items of a joined entry keep the channel they came from, so the earlier samples still point
    // to the record channel.
    EXPECT_EQ(l[0]->Items[0].ChannelInfo, rec);
    // Two-state margins: the state before the interval is known, none after it.
    EXPECT_TRUE(l[3]->PreMarginKnown);
    // Known and false: the flag checked before it is needed to tell a state that is off from one
    // that was not found.
    EXPECT_FALSE(l[3]->PreMarginState);
    EXPECT_FALSE(l[3]->PostMarginKnown);
    // Last alarm states before the interval.
    EXPECT_EQ(l[4]->StartStates, QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(l[4]->LastStates, QByteArray("\x05\x06\x07\x08", 4));

    const TFinalDataSet &d = *r.table;
    // One row for each distinct time, here minutes 2, 3 and 4, whichever channels have a sample
    // there.
    ASSERT_EQ(d.RowCount(), 3);
    EXPECT_DOUBLE_EQ(d.RowTime(0), from);
    // Looks a column up by its name, so the checks do not depend on the order of the columns.
    const auto val = [&](int row, const char *f) { return d.Value(row, d.FieldIndex(QString::fromLatin1(f))); };
    EXPECT_DOUBLE_EQ(val(2, "11_j_anlg").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(val(0, "10_anlg").toDouble(), 3.0);
    // Row 1 is minute 3, where the alarm sample lies; its bytes are also the LastStates checked
    // above.
    EXPECT_EQ(val(1, "13_states").toByteArray(), QByteArray("\x05\x06\x07\x08", 4));
    // There is no alarm sample at minute 2. The start states are known for it but are not filled
    // into the table, and the cell stays NULL.
    EXPECT_TRUE(val(0, "13_states").isNull());
    EXPECT_DOUBLE_EQ(val(0, "30_analog_min").toDouble(), 21.0);
    EXPECT_EQ(val(2, "10_flgs").toInt(), 4) << "alarm 2 of the last record sample";

    // A step can report several percentages in a row, so repeats are folded together and the order
    // of the steps is left to compare.
    std::vector<TSelectDataStep> steps;
    for (const auto &p : r.progress)
        if (steps.empty() || steps.back() != p.first)
            steps.push_back(p.first);
    EXPECT_EQ(steps, (std::vector<TSelectDataStep>{ssCounting, ssMining, ssFeedingAuxLists, ssPreparingDataset,
                                                   ssFeedingDataset, ssDone}));
}

TEST_F(SelectDataFixture, AnEmptyIntervalEndsDoneWithEmptyFlatDataAndATableWithoutRows)
{
    // Ten to nine days before the fixture's start there are no samples. That is a normal result,
    // not an error.
    Selection r(file);
    r.startHistory(channels, dt::incDay(t0, -10), dt::incDay(t0, -9));
    r.wait();
    EXPECT_EQ(r.result, sdrDone);
    for (int i = 0; i < r.lists->Count(); ++i)
        EXPECT_TRUE(r.lists->GetItem(i)->Items.IsEmpty());
    // The columns come from the selected channels and not from the data, so they exist without any
    // rows.
    EXPECT_GT(r.table->FieldCount(), 2);
    EXPECT_EQ(r.table->RowCount(), 0);
}

TEST_F(SelectDataFixture, AnOnlineLoadFillsOnePlainEntryPerChannel)
{
    Selection r(file);
    TQuorChannelInfoList sel(true);
    TQuorChannelInfo *c = makeChannel(quortest::chOnline, dtRqAnlg, true);
    sel.Add(c);
    // The query has to be prepared before the thread is created, as for the history. The 3600
    // seconds are given again below, so that the count and the query cover the same span.
    r.ds->PrepareOnline(sel.GetIdsText(), 3600, 0);
    ProbeDataset *d = r.ds.get();
    TQuorSelectOnlineDataThread::Create(&sel, r.lists, r.ds, [d](int id, int s) { return d->CountRecordsOnline(id, s); },
                                        3600, &r.settings, r.doneEvent(), r.confirmEvent(), r.progressEvent(), r.cancel);
    r.wait();
    EXPECT_EQ(r.result, sdrDone) << r.error.toStdString();
    ASSERT_EQ(r.lists->Count(), 1);
    ASSERT_EQ(r.lists->GetItem(0)->Items.Count(), 1);
    EXPECT_DOUBLE_EQ(r.lists->GetItem(0)->Items[0].As<TFlatItemAnlg>()->Value, 11.0);
    // The entry links to the channel object of the list passed in, so the caller can compare
    // pointers.
    EXPECT_EQ(r.lists->GetItem(0)->ChannelInfo, c);
}

TEST_F(SelectDataFixture, EveryFailureEndsAsAnErrorWithItsTextAndCompletesOnce)
{
    struct Case {
        // Shown by SCOPED_TRACE, so a failing check names the case it belongs to.
        const char *name;
        std::function<void(Selection &)> setup;
        QString starts;       // the message starts with this
        QString contains;
    };
    // Each setup spoils one part of a selection that otherwise works, so the error can be traced
    // to that step. In the second case the context texts stand between the step's own text and the
    // thrown message.
    const std::vector<Case> cases = {
        {"main query fails", [](Selection &r) { r.ds->PrepareCustom("SELECT * FROM tabNoSuchTable", {}); }, "", "tabNoSuchTable"},
        {"last alarm states fail",
         [](Selection &r) { r.lastStates = [](const QString &, TFlatDataLists &, TDateTime) { throw EQuorSrvView("[Cannot select last alarm states]boom"); }; },
         "Getting last alarm states failed: [Quor][Database][Selecting data][Cannot select last alarm states]boom", ""},
        {"margins fail",
         [](Selection &r) { r.margins = [](TFlatDataLists &, bool, TDateTime) { throw EQuorBase("margin broke"); }; },
         "margin broke", ""},
        {"count fails", [](Selection &r) { r.count = [](int, TDateTime, TDateTime) -> int { throw EQuorBase("no count"); }; },
         "no count", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Selection r(file);
        // Prepared before the setup, because the first case replaces the query; the start is then
        // told not to prepare again, or the broken query would be lost.
        r.ds->PrepareHistory(channels.GetIdsText(), t0, dt::incMinute(t0, 10), 0);
        c.setup(r);
        r.startHistory(channels, t0, dt::incMinute(t0, 10), false);
        // Also checks that a failed load completes exactly once and in the GUI thread.
        r.wait();
        EXPECT_EQ(r.result, sdrError);
        EXPECT_TRUE(r.error.startsWith(c.starts)) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(c.contains)) << r.error.toStdString();
    }
    {
        // The worker's own connection cannot be opened: outside the steps of the selection.
        SCOPED_TRACE("no connection");
        // The path uses a regular file as if it were a directory, so no database can be opened
        // there. Preparing the query does not need one, so the failure appears in the worker.
        Selection r(dir.file("fixture.sqlite/inside-a-file.sqlite"));
        r.startHistory(channels, t0, dt::incMinute(t0, 10));
        r.wait();
        EXPECT_EQ(r.result, sdrError);
        EXPECT_TRUE(r.error.startsWith("[Unexpected exception occured in select data thread]")) << r.error.toStdString();
    }
}

TEST_F(SelectDataFixture, WrongConstructorArgumentsRaiseTheirTextsAndStartNothing)
{
    Selection r(file);
    // Prepared properly, so the arguments under test are the only thing that can be wrong.
    r.ds->PrepareHistory(channels.GetIdsText(), t0, t0 + 1, 0);
    TQuorChannelInfoList none(true);
    struct Case {
        const char *missing;
        std::function<void()> call;
    };
    // Returns the call without making it, so the table below can list the arguments and the loop
    // can catch what each call throws.
    const auto hist = [&](const TQuorChannelInfoList *ch, std::shared_ptr<TFlatDataLists> l, std::shared_ptr<TFinalDataSet> t,
                          std::shared_ptr<TQuorSelectDataset> ds, TGetDataCntFunc cnt, TGetLastAlarmStatesFunc last,
                          TGetMarginSampleBinDateStateFunc marg, const TQuorViewerSettings *s) {
        return [=, this, &r]() {
            TQuorSelectDataThread::Create(ch, l, t, ds, cnt, last, marg, s, r.doneEvent(), {}, {}, t0, t0 + 1, r.cancel);
        };
    };
    const auto online = [&](const TQuorChannelInfoList *ch, std::shared_ptr<TFlatDataLists> l,
                            std::shared_ptr<TQuorSelectDataset> ds, TGetOnlineDataCntFunc cnt) {
        return [=, &r]() {
            TQuorSelectOnlineDataThread::Create(ch, l, ds, cnt, 60, &r.settings, r.doneEvent(), {}, {}, r.cancel);
        };
    };
    const TGetOnlineDataCntFunc ocnt = [](int, int) { return 0; };
    // Several cases leave out more than one argument to pin down the order of the checks. With
    // everything nil the final data set is named first for the history and the count function for
    // the online load; a nil list is named before a nil dataset, and a nil dataset before nil
    // settings.
    const std::vector<Case> cases = {
        {"FinalDataSet = nil", hist(&channels, r.lists, nullptr, r.ds, r.count, r.lastStates, r.margins, &r.settings)},
        {"FinalDataSet = nil", hist(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)},
        {"GetDataCntFunc = nil", hist(&channels, r.lists, r.table, r.ds, nullptr, r.lastStates, r.margins, nullptr)},
        {"GetLastAlarmStates = nil", hist(&channels, r.lists, r.table, r.ds, r.count, nullptr, r.margins, &r.settings)},
        {"GetMarginSampleBinDateState = nil", hist(&channels, r.lists, r.table, r.ds, r.count, r.lastStates, nullptr, &r.settings)},
        {"SelectedChannels = nil", hist(nullptr, nullptr, r.table, r.ds, r.count, r.lastStates, r.margins, &r.settings)},
        {"FlatDataList = nil", hist(&channels, nullptr, r.table, nullptr, r.count, r.lastStates, r.margins, &r.settings)},
        {"ProcSelectFlatData = nil", hist(&channels, r.lists, r.table, nullptr, r.count, r.lastStates, r.margins, nullptr)},
        {"AViewerSetings = nil", hist(&channels, r.lists, r.table, r.ds, r.count, r.lastStates, r.margins, nullptr)},
        {"SelectedChannels.Count = 0", hist(&none, r.lists, r.table, r.ds, r.count, r.lastStates, r.margins, &r.settings)},
        {"GetDataCntFunc = nil", online(nullptr, nullptr, nullptr, nullptr)},
        {"SelectedChannels = nil", online(nullptr, r.lists, r.ds, ocnt)},
        {"FlatDataList = nil", online(&channels, nullptr, r.ds, ocnt)},
        {"SelectedChannels.Count = 0", online(&none, r.lists, r.ds, ocnt)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.missing);
        // Stays empty if the call throws nothing, and the comparison below then fails.
        QString msg;
        try {
            c.call();
        } catch (const EQuorAppView &e) {
            msg = e.message();
        }
        // Both thread classes use the same text, so the online cases expect it as well.
        EXPECT_EQ(msg, QStringLiteral("[Quor][Application][Viewing data]Internal error - TSelectDataThread.Create - ") +
                           QLatin1String(c.missing));
        // The arguments are checked before a thread comes into being, so none may be counted after
        // the exception.
        EXPECT_EQ(TQuorSelectDataThreadBase::LiveCount(), 0);
    }
    // Lets a completion that was wrongly queued arrive before the test concludes that there was
    // none.
    QCoreApplication::processEvents();
    EXPECT_EQ(r.doneCalls, 0);
    EXPECT_EQ(r.lists->Count(), 0);
}

TEST(SelectDataset, AnAbortBeforeOpenMakesOpenFailWithoutRunningTheQuery)
{
    int runs = 0;
    // The query is a function that counts its runs, which makes it visible whether Open got as far
    // as calling it.
    TQuorRowSetDataset ds([&runs] {
        ++runs;
        return TQuorRowSet{};
    });
    // Nothing is running yet, so the request has to be remembered until Open. A cancel that
    // arrives just before the query depends on this.
    ds.AbortQuery();
    EXPECT_THROW(ds.Open(), EQuorBase);
    EXPECT_EQ(runs, 0);
    // The request stays in force after the failed Open, and resetting it makes the same dataset
    // usable again.
    ds.ResetAbort();
    EXPECT_NO_THROW(ds.Open());
    EXPECT_EQ(runs, 1);
}
