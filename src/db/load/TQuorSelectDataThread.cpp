/*
 * Runs a selection on a worker thread: it copies the requester's channels, counts the records,
 * opens the dataset, fills the flat data lists and, for a history selection, merges them into a
 * final table. Create checks the arguments, builds the object and calls Init, which starts the
 * thread; Execute then drives MainWork of the derived class and turns its end into done, cancelled
 * or error. SetProgress doubles as the cancel check, so a stop request leaves the steps as an
 * exception. NotifyDone comes last, after which the object deletes itself.
 */
#include "db/load/TQuorSelectDataThread.h"

#include "db/load/QuorFlatDataFill.h"
#include "model/QuorExceptions.h"
#include "model/TFlatBulkBlock.h"
#include "model/TQuorViewerSettings.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QtGlobal>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>

namespace {

// Raised by the constructor and lowered by the destructor, which normally runs in the worker,
// hence atomic.
std::atomic<int> g_liveThreads{0};

// The dynamic_cast keeps the full QString of the program's own exceptions; others have only the
// bytes of what(), read as UTF-8.
QString textOf(const std::exception &e)
{
    if (const auto *q = dynamic_cast<const EQuorBase *>(&e))
        return q->message();
    return QString::fromUtf8(e.what());
}

// Runs a callback of the requester in the GUI thread; nothing may escape into the event loop.
template <class F>
void guarded(F &&f) noexcept
{
    // The function is noexcept, so an exception passing this block would end the program; it is
    // logged and dropped instead.
    try {
        f();
    } catch (const std::exception &e) {
        qWarning("Select data thread: a handler raised: %s", e.what());
    } catch (...) {
        qWarning("Select data thread: a handler raised an unknown exception");
    }
}

} // namespace

// What the cancel method shares with its thread; it outlives the thread, so a cancel after the
// end does nothing instead of reaching a freed object, and it never reaches the dataset once the
// thread has let go of it (the data module reuses the dataset for the next selection).
struct TQuorSelectDataThreadBase::Shared {
    // Read by the worker without the lock. Finished and Dataset below are used only with Lock held
    // once the thread runs.
    std::atomic<bool> Cancel{false};
    // Held during AbortQuery too, so the worker cannot let go of the dataset in the middle of an
    // interruption.
    std::mutex Lock;
    bool Finished = false;
    std::shared_ptr<TQuorSelectDataset> Dataset;
};

// Runs in the requester's thread and starts nothing. The virtual calls and the start wait for
// Init, when the derived object is complete and its fields are set.
TQuorSelectDataThreadBase::TQuorSelectDataThreadBase(const TQuorChannelInfoList &ASelectedChannels,
                                                     std::shared_ptr<TFlatDataLists> AFlatDataList,
                                                     std::shared_ptr<TQuorSelectDataset> AProcSelectFlatData,
                                                     const TQuorViewerSettings &AViewerSetings,
                                                     TSelectDoneEvent AOnDone, TSelectConfirmEvent AOnConfirm,
                                                     TSelectProgressEvent AOnProgress)
    : ProcSelectFlatData(std::move(AProcSelectFlatData)), ViewerSettings(TFlatStatSettings::From(AViewerSetings)),
      m_shared(std::make_shared<Shared>()), m_onProgress(std::move(AOnProgress)), m_onConfirm(std::move(AOnConfirm)),
      m_onDone(std::move(AOnDone))
{
    ++g_liveThreads;
    m_flatDataList = std::move(AFlatDataList);
    IdsText = ASelectedChannels.GetIdsText();

    // Own copies of the channels: the worker reads nothing the GUI thread may free meanwhile.
    QHash<const TQuorChannelInfo *, TQuorChannelInfo *> copyOf;
    // Each copy and its original are appended together, so index i means the same channel in
    // m_channelCopies and m_originals; RelinkChannels depends on that. The pair links are not
    // copied here, because they would point at the requester's objects.
    const auto copy = [&](TQuorChannelInfo *orig) {
        auto *c = new TQuorChannelInfo(orig->DeviceChannel);
        c->Selected = orig->Selected;
        c->JoinSelected = orig->JoinSelected;
        m_channelCopies.Add(c);
        m_originals.push_back(orig);
        copyOf.insert(orig, c);
        return c;
    };
    // A channel listed twice is copied once: a selection of A, B, A gives two copies.
    for (TQuorChannelInfo *orig : ASelectedChannels)
        if (!copyOf.contains(orig))
            copy(orig);
    // Pair links among the copies; a twin outside the selection is copied too.
    m_selectedCount = m_channelCopies.Count();
    // The bound was fixed before any twin is added. With A and B selected and A's slave X outside
    // the selection, the copies become A, B, X while m_selectedCount stays 2, so X is linked but
    // gets no turn of its own.
    for (int i = 0; i < m_selectedCount; ++i) {
        TQuorChannelInfo *orig = m_originals[std::size_t(i)];
        if (!orig->JoinSlave)
            continue;
        // A twin that is selected itself, or was already added for another master, is found here
        // and not copied again.
        TQuorChannelInfo *slave = copyOf.value(orig->JoinSlave, nullptr);
        if (!slave)
            slave = copy(orig->JoinSlave);
        TQuorChannelInfo *master = m_channelCopies.GetItem(i);
        master->JoinSlave = slave;
        slave->JoinMaster = master;
    }

    // A QObject belongs to the thread that creates it, so Create has to be called in the GUI
    // thread for the callbacks to run there.
    m_doneWnd = new QObject();
    m_shared->Dataset = ProcSelectFlatData;
}

// Normally runs in the worker through "delete this", or in the caller's thread when Init raises.
// deleteLater hands the completion object back to its own thread in both cases.
TQuorSelectDataThreadBase::~TQuorSelectDataThreadBase()
{
    // The completion object lives in the GUI thread; it is freed there.
    if (m_doneWnd)
        m_doneWnd->deleteLater();
    --g_liveThreads;
}

int TQuorSelectDataThreadBase::LiveCount() { return g_liveThreads.load(); }

void TQuorSelectDataThreadBase::ArgMissing(const char *AName)
{
    throw EQuorAppView(QStringLiteral("Internal error - TSelectDataThread.Create - %1 = nil").arg(QLatin1String(AName)));
}

// Takes pointers so that a null can be reported by name before the constructor needs a reference.
// The count comes last because it reads the list.
void TQuorSelectDataThreadBase::CheckBaseArgs(const TQuorChannelInfoList *ASelectedChannels,
                                              const TFlatDataLists *AFlatDataList,
                                              const TQuorSelectDataset *AProcSelectFlatData,
                                              const TQuorViewerSettings *AViewerSetings)
{
    if (!ASelectedChannels)
        ArgMissing("SelectedChannels");
    if (!AFlatDataList)
        ArgMissing("FlatDataList");
    if (!AProcSelectFlatData)
        ArgMissing("ProcSelectFlatData");
    if (!AViewerSetings)
        ArgMissing("AViewerSetings");
    if (ASelectedChannels->Count() == 0)
        throw EQuorAppView(QStringLiteral("Internal error - TSelectDataThread.Create - SelectedChannels.Count = 0"));
}

// Separate from the constructor because PrepareFlatDataLists is virtual and would not reach the
// derived class from there. All that the worker reads must be set before the call, since the
// thread is running when it returns.
void TQuorSelectDataThreadBase::Init(TSelectCancelProc &ACancel)
{
    // The entries are made over the copies of the selected channels, in their order (the twins
    // copied beyond the selection come after them).
    TQuorChannelInfoList selected(false);
    for (int i = 0; i < m_selectedCount; ++i)
        selected.Add(m_channelCopies.GetItem(i));
    PrepareFlatDataLists(m_flatDataList.get(), selected);
    m_channelCount = m_flatDataList->Count();

    // A cancel left on the dataset by an earlier selection does not stop this one.
    ProcSelectFlatData->ResetAbort();
    std::shared_ptr<Shared> s = m_shared;
    // The function holds only the shared state, not the thread object. The flag is set before the
    // query is interrupted: in the reverse order the worker could see the failed statement first
    // and report an error instead of a cancel.
    ACancel = [s]() {
        s->Cancel.store(true);
        std::lock_guard<std::mutex> l(s->Lock);
        if (!s->Finished && s->Dataset)
            s->Dataset->AbortQuery();
    };

    // Nothing may touch the object after "delete this". The QThread is a separate object and
    // outlives it.
    m_thread = QThread::create([this]() {
        Execute();
        delete this;
    });
    // The QThread cannot be deleted from inside its own run, so its deletion waits for the
    // finished signal.
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

// Gives sdrRunning until Execute stores an outcome. A value read before OnDone may still change,
// as a late cancel turns sdrDone into sdrCancelled.
TSelectDataResult TQuorSelectDataThreadBase::GetResult()
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_result;
}

void TQuorSelectDataThreadBase::SetResult(TSelectDataResult AResult)
{
    std::lock_guard<std::mutex> l(m_lock);
    m_result = AResult;
}

QString TQuorSelectDataThreadBase::GetErrorMessage()
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_errorMessage;
}

void TQuorSelectDataThreadBase::SetErrorMessage(const QString &AMessage)
{
    std::lock_guard<std::mutex> l(m_lock);
    m_errorMessage = AMessage;
}

TSelectDataStep TQuorSelectDataThreadBase::GetStep()
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_step;
}

// Does the same as the function given out by Init, but through this object, so it may be called
// only while the object exists, that is, until OnDone has returned.
void TQuorSelectDataThreadBase::CancelSelect()
{
    m_shared->Cancel.store(true);
    std::lock_guard<std::mutex> l(m_shared->Lock);
    if (!m_shared->Finished && m_shared->Dataset)
        m_shared->Dataset->AbortQuery();
}

bool TQuorSelectDataThreadBase::Cancelled() const { return m_shared->Cancel.load(); }

// Raises EQuorSelectDataAbort once a cancel is requested, so any step that reports progress can be
// stopped there, even when the values have not changed.
void TQuorSelectDataThreadBase::SetProgress(TSelectDataStep AStep, int APercent)
{
    if (Cancelled())
        throw EQuorSelectDataAbort(QStringLiteral("internal: Canceled by user"));
    bool changed = false;
    TSelectDataStep step;
    {
        // The lock is for GetStep, which other threads may call. m_percent needs none, as only
        // this method uses it.
        std::lock_guard<std::mutex> l(m_lock);
        if (AStep != m_step) {
            m_step = AStep;
            changed = true;
        }
        step = m_step;
    }
    if (APercent != m_percent) {
        m_percent = std::clamp(APercent, 0, 100);
        changed = true;
    }
    if (changed && m_onProgress) {
        const int percent = m_percent;
        // The callback and its values are captured by copy, because the worker goes on and the
        // event must not depend on its locals.
        QMetaObject::invokeMethod(
            m_doneWnd, [cb = m_onProgress, step, percent]() { guarded([&] { cb(step, percent); }); },
            Qt::QueuedConnection);
    }
}

// The answer stays false when there is no handler or when the handler raises before setting it, so
// silence counts as a refusal.
bool TQuorSelectDataThreadBase::AskContinue(int ACount, TSelectConfirmKind AKind)
{
    // No question pops up for a selection that is being stopped.
    if (Cancelled() || !m_onConfirm)
        return false;
    bool answer = false;
    // The reference to the local answer is valid because the worker is held here until the handler
    // has returned. A cancel given meanwhile is noticed at the next SetProgress.
    QMetaObject::invokeMethod(
        m_doneWnd, [this, ACount, AKind, &answer]() { guarded([&] { m_onConfirm(ACount, AKind, answer); }); },
        Qt::BlockingQueuedConnection);
    return answer;
}

// Adds up the counts entry by entry and stops as soon as the sum is too large, so the remaining
// channels are not counted. RecordCounts keeps the index of the entries for FeedFlatDataLists.
void TQuorSelectDataThreadBase::CheckRecordCount()
{
    SetProgress(ssCounting, 0);
    qint64 sum = 0;
    bool asked = false;
    const int n = m_flatDataList->Count();
    RecordCounts.assign(std::size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        // A join entry counts its master again: the joined series holds those samples too.
        const int count = CountRecords(m_flatDataList->GetItem(i)->ChannelInfo->GetDbIdChannel());
        RecordCounts[std::size_t(i)] = count;
        // Whole percents limit the events: with 300 entries the first two give 0, the third gives
        // 1 and the last gives 100.
        SetProgress(ssCounting, (i + 1) * 100 / n);
        sum += count;
        // The sum is 64-bit but the question takes an int: 3,000,000,000 is shown as
        // 2,147,483,647.
        const int shown = int(std::min<qint64>(sum, INT_MAX));
        // Tested before the question below, so a single count that jumps over both limits gives
        // only the refusal. The answer is ignored, since the selection ends either way.
        if (sum > kSelectMaxRecords) {
            AskContinue(shown, sckTooMuch);
            throw EQuorSelectDataAbort(QStringLiteral("internal: Continuation not allowed - too much data."));
        }
        // Asked once, with the sum reached so far and not the final total; after a yes only the
        // upper limit can stop the counting.
        if (!asked && sum > kSelectAskRecords) {
            asked = true;
            if (!AskContinue(shown, sckAskContinue))
                throw EQuorSelectDataAbort(QStringLiteral("internal: Continuation not allowed by user."));
        }
    }
    SetProgress(ssCounting, 100);
}

// Open gives no progress of its own, so the step stands at 50 until the rows are there.
void TQuorSelectDataThreadBase::MineData()
{
    SetProgress(ssMining, 50);
    try {
        ProcSelectFlatData->Open();
    } catch (const EQuorSelectDataAbort &) {
        // Passed on unchanged, ahead of the general handler that has to tell a cancel from a
        // failure.
        throw;
    } catch (const std::exception &) {
        // An interrupted query is the user's cancel; any other failure is an error with the
        // server's message.
        if (Cancelled())
            throw EQuorSelectDataAbort(QStringLiteral("internal: Canceled by user"));
        throw;
    }
    // Also catches a cancel that came too late to interrupt the query.
    SetProgress(ssMining, 100);
}

// Works in passes: complete the missing counts, size the shared block, reserve the items, then
// fill. The sizing and the reserving use the same inBlock test, so the block is sized for exactly
// the entries that take a slice.
void TQuorSelectDataThreadBase::FeedFlatDataLists()
{
    // The counts tell how many samples each entry gets: its items are allocated at once, those
    // of the entries that stay in one shared block (the pair parts that go after the join pass
    // are allocated on their own, so that their memory goes with them).
    qint64 expected = 0;
    const auto reservable = [](const TFlatData *e, int c) { return !e->IsJoin() && c > 0 && e->Items.IsEmpty(); };
    const auto inBlock = [&](const TFlatData *e, int c) { return reservable(e, c) && e->ChannelInfo->Selected; };
    const int n = std::min(m_flatDataList->Count(), int(RecordCounts.size()));
    // A server that does not count beforehand has the dataset tell, once it holds the rows.
    for (int i = 0; i < n; ++i) {
        const TFlatData *e = m_flatDataList->GetItem(i);
        // Zero can mean "not counted" as well as "no rows". If the dataset has no positive number
        // either, the entry stays at 0 and nothing is reserved for it.
        if (RecordCounts[std::size_t(i)] == 0 && !e->IsJoin()) {
            const qint64 rows = ProcSelectFlatData->RowsOfChannel(e->ChannelInfo->GetDbIdChannel());
            if (rows > 0)
                RecordCounts[std::size_t(i)] = int(std::min<qint64>(rows, INT_MAX));
        }
    }
    std::size_t shared = 0;
    for (int i = 0; i < n; ++i) {
        const TFlatData *e = m_flatDataList->GetItem(i);
        const int c = RecordCounts[std::size_t(i)];
        if (inBlock(e, c))
            shared += TFlatBulkBlock::SliceBytes(std::size_t(c) * e->Items.ItemSize());
    }
    const std::shared_ptr<TFlatBulkBlock> block = TFlatBulkBlock::Allocate(shared);
    for (int i = 0; i < n; ++i) {
        TFlatData *e = m_flatDataList->GetItem(i);
        if (e->IsJoin())
            continue;
        const int c = RecordCounts[std::size_t(i)];
        // Join entries were skipped above, so the master's rows count once. A master of 1000, a
        // slave of 500 and their join entry give 2500 in CheckRecordCount but 1500 here.
        expected += c;
        if (reservable(e, c)) {
            // Falls back to memory of its own for entries outside the block and when ReserveIn
            // takes no slice.
            if (!inBlock(e, c) || !e->Items.ReserveIn(block, c))
                e->Items.Reserve(c);
            // Until the merge counts them, ItemCount tells the fill how many were reserved.
            e->ItemCount = c;
        }
    }
    // The estimate is given only to a dataset that reports a negative count, so a known number is
    // not overwritten.
    if (expected > 0 && ProcSelectFlatData->RecordCount() < 0)
        ProcSelectFlatData->SetRecordCountHint(int(std::min<qint64>(expected, INT_MAX)));
    // FillFrom and FillTo give the interval of a history selection and 0 for an online one. The
    // progress callback can raise, so a cancel leaves through the fill.
    quorflat::FillFlatDataLists(m_flatDataList.get(), *ProcSelectFlatData,
                                [this](int p) { SetProgress(ssFeedingAuxLists, p); }, ViewerSettings, FillFrom(),
                                FillTo(), m_channelCount);
}

// Static, so rows can be filled without a thread object. AOnProgress may be empty; it is tested at
// each report.
void TQuorSelectDataThreadBase::FillFlatDataLists(TFlatDataLists *AFlatDataList, TQuorSelectDataset &ADataset,
                                                  const std::function<void(TSelectDataStep, int)> &AOnProgress,
                                                  const TFlatStatSettings &ASettings, TDateTime AFrom, TDateTime ATo,
                                                  int &AChannelCount)
{
    quorflat::FillFlatDataLists(
        AFlatDataList, ADataset,
        [&AOnProgress](int p) {
            if (AOnProgress)
                AOnProgress(ssFeedingAuxLists, p);
        },
        ASettings, AFrom, ATo, AChannelCount);
}

// The inner block sorts the expected ends of a selection. The outer one takes a failed BeginThread
// and exceptions not derived from std::exception, so a result is stored on each path before
// NotifyDone.
void TQuorSelectDataThreadBase::Execute()
{
    try {
        ProcSelectFlatData->BeginThread();
        try {
            SetProgress(ssStarting, 0);
            MainWork();
            // Stored before the last progress call, which may still raise for a cancel; the
            // handler below then replaces it with sdrCancelled.
            SetResult(sdrDone);
            SetProgress(ssDone, 100);
        } catch (const EQuorSelectDataAbort &) {
            SetResult(sdrCancelled);
        } catch (const std::exception &e) {
            if (Cancelled()) {
                // The failure came from the interrupted statement.
                SetResult(sdrCancelled);
            } else {
                SetResult(sdrError);
                SetErrorMessage(textOf(e));
            }
        }
    } catch (const std::exception &e) {
        SetErrorMessage(QStringLiteral("[Unexpected exception occured in select data thread]") + textOf(e));
        SetResult(sdrError);
    } catch (...) {
        SetErrorMessage(QStringLiteral("[Unexpected exception occured in select data thread]Unknown exception"));
        SetResult(sdrError);
    }
    // The outcome is already stored, so a failure while closing does not change it. Letting it out
    // would skip NotifyDone and the requester would never learn of the end.
    try {
        ProcSelectFlatData->Close();
        ProcSelectFlatData->EndThread();
    } catch (...) {
    }
    {
        // Waits for an interruption in progress; later cancels only set the flag. This has to
        // precede NotifyDone, because OnDone may already start another selection on the same
        // dataset.
        std::lock_guard<std::mutex> l(m_shared->Lock);
        m_shared->Finished = true;
        m_shared->Dataset.reset();
    }
    // Measured before NotifyDone and by the thread's own clock, so waiting is not counted. 2 s and
    // 500,000,000 ns give 2.5; if the call fails the value stays 0.
    timespec cpu{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
        m_workCpuSeconds = double(cpu.tv_sec) + double(cpu.tv_nsec) / 1e9;
    rusage use{};
    if (getrusage(RUSAGE_THREAD, &use) == 0)
        m_workSystemSeconds = double(use.ru_stime.tv_sec) + double(use.ru_stime.tv_usec) / 1e6;
    NotifyDone();
}

// The copies belong to this object and go with it, so entries and samples must not keep pointing
// at them. Only pointers are exchanged; no original is dereferenced here.
void TQuorSelectDataThreadBase::RelinkChannels()
{
    QHash<const TQuorChannelInfo *, TQuorChannelInfo *> orig;
    for (int i = 0; i < m_channelCopies.Count(); ++i)
        orig.insert(m_channelCopies.GetItem(i), m_originals[std::size_t(i)]);
    // A channel that is not one of the copies maps to itself and stays as it is.
    const auto map = [&orig](TQuorChannelInfo *c) { return orig.value(c, c); };
    for (int i = 0; i < m_flatDataList->Count(); ++i) {
        TFlatData *e = m_flatDataList->GetItem(i);
        TQuorChannelInfo *from = e->ChannelInfo;
        TQuorChannelInfo *to = map(from);
        e->ChannelInfo = to;
        for (TFlatItem &it : e->Items) {
            // The entry's own channel was looked up once already, so the hash is searched only for
            // samples of another channel. A null channel stays null.
            if (it.ChannelInfo == from)
                it.ChannelInfo = to;
            else if (it.ChannelInfo)
                it.ChannelInfo = map(it.ChannelInfo);
        }
    }
}

void TQuorSelectDataThreadBase::NotifyDone()
{
    // A blocking queued call to an object of the calling thread would wait for itself forever.
    Q_ASSERT(m_doneWnd->thread() != QThread::currentThread());
    QMetaObject::invokeMethod(
        m_doneWnd,
        [this]() {
            // Guarded apart from OnDone, so a failure in relinking does not keep the completion
            // from the requester.
            guarded([&] { RelinkChannels(); });
            if (m_onDone)
                guarded([&] { m_onDone(this); });
        },
        Qt::BlockingQueuedConnection);
}

// ---- history -------------------------------------------------------------------------------

TQuorSelectDataThread *TQuorSelectDataThread::Create(
    const TQuorChannelInfoList *SelectedChannels, std::shared_ptr<TFlatDataLists> FlatDataList,
    std::shared_ptr<TFinalDataSet> FinalDataSet, std::shared_ptr<TQuorSelectDataset> ProcSelectFlatData,
    TGetDataCntFunc GetDataCntFunc, TGetLastAlarmStatesFunc GetLastAlarmStates,
    TGetMarginSampleBinDateStateFunc GetMarginSampleBinDateState, const TQuorViewerSettings *AViewerSetings,
    TSelectDoneEvent OnDone, TSelectConfirmEvent OnConfirm, TSelectProgressEvent OnProgress, TDateTime IntervalFrom,
    TDateTime IntervalTo, TSelectCancelProc &ACancel)
{
    // The history arguments are checked before the shared ones, and all of them before the object
    // exists, so a refused call creates no thread and leaves LiveCount unchanged.
    if (!FinalDataSet)
        ArgMissing("FinalDataSet");
    if (!GetDataCntFunc)
        ArgMissing("GetDataCntFunc");
    if (!GetLastAlarmStates)
        ArgMissing("GetLastAlarmStates");
    if (!GetMarginSampleBinDateState)
        ArgMissing("GetMarginSampleBinDateState");
    CheckBaseArgs(SelectedChannels, FlatDataList.get(), ProcSelectFlatData.get(), AViewerSetings);

    // The unique_ptr frees the object if Init raises before the thread starts. The constructor is
    // protected, so make_unique could not call it.
    std::unique_ptr<TQuorSelectDataThread> t(new TQuorSelectDataThread(
        *SelectedChannels, std::move(FlatDataList), std::move(ProcSelectFlatData), *AViewerSetings, std::move(OnDone),
        std::move(OnConfirm), std::move(OnProgress)));
    t->m_finalDataSet = std::move(FinalDataSet);
    t->m_getDataCntFunc = std::move(GetDataCntFunc);
    t->m_getLastAlarmStates = std::move(GetLastAlarmStates);
    t->m_getMarginSampleBinDateState = std::move(GetMarginSampleBinDateState);
    // Set before Init, because the worker reads the interval as soon as it counts.
    t->IntervalFrom = IntervalFrom;
    t->IntervalTo = IntervalTo;
    t->Init(ACancel);
    // From here the worker owns the object and deletes it; the caller must not.
    return t.release();
}

void TQuorSelectDataThread::PrepareFlatDataLists(TFlatDataLists *AFlatDataList, const TQuorChannelInfoList &AChannels)
{
    quorflat::PrepareHistoryFlatDataLists(AFlatDataList, AChannels);
}

int TQuorSelectDataThread::CountRecords(int AChannelId) { return m_getDataCntFunc(AChannelId, IntervalFrom, IntervalTo); }

// Counting goes first so that too large a selection ends before the costly reads, and its counts
// are needed by FeedFlatDataLists. MineData opens the rows that the feed reads, and the final
// fields are defined before the merge fills the table.
void TQuorSelectDataThread::MainWork()
{
    CheckRecordCount();
    SelectLastAlarmStates();
    SelectMarginStates();
    MineData();
    FeedFlatDataLists();
    DefineFinalFields();
    MergeToFinalDataSet();
}

void TQuorSelectDataThread::SelectLastAlarmStates()
{
    // Shares the mining step with MineData, which goes on from 50, so the percentage does not fall
    // back.
    SetProgress(ssMining, 25);
    try {
        m_getLastAlarmStates(IdsText, *m_flatDataList, IntervalFrom);
    } catch (const std::exception &e) {
        if (Cancelled())
            throw EQuorSelectDataAbort(QStringLiteral("internal: Canceled by user"));
        // The prefix tells this failure from one of the main query, as both reach the requester
        // through the same error message.
        throw EQuorBase(QStringLiteral("Getting last alarm states failed: ") + textOf(e));
    }
}

// Reads the states for both ends of the interval, true with its start and false with its end. A
// failure goes to Execute without a prefix.
void TQuorSelectDataThread::SelectMarginStates()
{
    // No progress here, but a cancel between the two reads is honoured.
    m_getMarginSampleBinDateState(*m_flatDataList, true, IntervalFrom);
    if (Cancelled())
        throw EQuorSelectDataAbort(QStringLiteral("internal: Canceled by user"));
    m_getMarginSampleBinDateState(*m_flatDataList, false, IntervalTo);
}

void TQuorSelectDataThread::DefineFinalFields()
{
    quorflat::DefineFinalFields(*m_flatDataList, *m_finalDataSet, [this](int p) { SetProgress(ssPreparingDataset, p); });
}

// Progress is reported from inside the merge, so a cancel can still stop the selection this late.
void TQuorSelectDataThread::MergeToFinalDataSet()
{
    quorflat::MergeToFinalDataSet(m_flatDataList, *m_finalDataSet, [this](int p) { SetProgress(ssFeedingDataset, p); });
}

// ---- online --------------------------------------------------------------------------------

TQuorSelectOnlineDataThread *TQuorSelectOnlineDataThread::Create(
    const TQuorChannelInfoList *SelectedChannels, std::shared_ptr<TFlatDataLists> FlatDataList,
    std::shared_ptr<TQuorSelectDataset> ProcSelectFlatData, TGetOnlineDataCntFunc GetDataCntFunc, int HistLenInSec,
    const TQuorViewerSettings *AViewerSetings, TSelectDoneEvent OnDone, TSelectConfirmEvent OnConfirm,
    TSelectProgressEvent OnProgress, TSelectCancelProc &ACancel)
{
    if (!GetDataCntFunc)
        ArgMissing("GetDataCntFunc");
    CheckBaseArgs(SelectedChannels, FlatDataList.get(), ProcSelectFlatData.get(), AViewerSetings);

    // No final table is set, so FinalDataSet() of an online selection stays null.
    std::unique_ptr<TQuorSelectOnlineDataThread> t(new TQuorSelectOnlineDataThread(
        *SelectedChannels, std::move(FlatDataList), std::move(ProcSelectFlatData), *AViewerSetings, std::move(OnDone),
        std::move(OnConfirm), std::move(OnProgress)));
    t->m_getDataCntFunc = std::move(GetDataCntFunc);
    t->HistLenInSec = HistLenInSec;
    t->Init(ACancel);
    return t.release();
}

void TQuorSelectOnlineDataThread::PrepareFlatDataListsOf(TFlatDataLists *AFlatDataList, const TQuorChannelInfoList &AChannels)
{
    quorflat::PrepareOnlineFlatDataLists(AFlatDataList, AChannels);
}

// The virtual hook for Init; the work is in the static method, which can be called without a
// thread.
void TQuorSelectOnlineDataThread::PrepareFlatDataLists(TFlatDataLists *AFlatDataList, const TQuorChannelInfoList &AChannels)
{
    PrepareFlatDataListsOf(AFlatDataList, AChannels);
}

// Counts over a length of history in seconds, where the history thread passes a fixed interval.
int TQuorSelectOnlineDataThread::CountRecords(int AChannelId) { return m_getDataCntFunc(AChannelId, HistLenInSec); }

// Leaves out the alarm states, margin states and final table of the history thread; the filled
// flat data lists are the whole result.
void TQuorSelectOnlineDataThread::MainWork()
{
    CheckRecordCount();
    MineData();
    FeedFlatDataLists();
}
