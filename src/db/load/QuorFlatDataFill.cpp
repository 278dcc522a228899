#include "db/load/QuorFlatDataFill.h"

#include "db/load/QuorFinalDataSet.h"
#include "db/load/TQuorSelectDataThreadDataset.h"
#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quorflat {

namespace {

inline void fillTwoAlarms(TFlatItem &it, const TQuorSelectRow &r)
{
    auto *p = static_cast<TFlatItemWith2Alarms *>(&it);
    p->Alarm1 = r.Alarm1;
    p->Alarm2 = r.Alarm2;
}

// State bytes of a row: taken as they are, or built from the integer form.
inline QByteArray statesOf(const TQuorSelectRow &r, int ALength)
{
    switch (r.StatesKind) {
    case TQuorColKind::Null: return {};
    case TQuorColKind::Integer: return StatesFromInteger(r.StatesInt, ALength);
    default: return r.States;
    }
}

// Fills a new sample of the entry's class from a row. Returns whether the text of a dtRqAnlg
// sample is non-empty.
bool fillItem(TFlatItem &it, std::uint8_t type, const TQuorSelectRow &r)
{
    it.SetTimes(r.DateTime, r.DateTime2);
    it.Interrupt = r.Interrupt;
    if (!r.Note.isEmpty())
        it.SetNote(r.Note);
    it.NoteExists = r.NoteExists;

    switch (type) {
    case dtRqAnlg: {
        auto &p = static_cast<TFlatItemRqAnlg &>(it);
        fillTwoAlarms(it, r);
        p.Value = r.Value;
        if (!r.Text.isEmpty()) {
            p.SetText(r.Text);
            return true;
        }
        return false;
    }
    case dtSensAnlg: case dtWifiSensAnlg:
        fillTwoAlarms(it, r);
        static_cast<TFlatItemAnlg &>(it).Value = r.Value;
        return false;
    case dtMulAnlg: {
        auto &p = static_cast<TFlatItemMulAnlg &>(it);
        fillTwoAlarms(it, r);
        p.Value = r.Value;
        p.MinValue = r.MinValue;
        p.MaxValue = r.MaxValue;
        return false;
    }
    case dtTarnAnlg: {
        auto &p = static_cast<TFlatItemTarnAnlg &>(it);
        fillTwoAlarms(it, r);
        p.Value = r.Value;
        p.MinValue = r.MinValue;
        p.MaxValue = r.MaxValue;
        return false;
    }
    case dtLoggerAnlg:
        static_cast<TFlatItemLoggerAnlg &>(it).Value = r.Value;
        return false;
    case dtRqBin: case dtSensBin: case dtMulBin: case dtTarnBin:
        fillTwoAlarms(it, r);
        static_cast<TFlatItemBin &>(it).State = r.State;
        return false;
    case dtLoggerBin:
        static_cast<TFlatItemLoggerBin &>(it).State = r.State;
        return false;
    case dtRqAlrm: {
        auto &p = static_cast<TFlatItemRqAlrm &>(it);
        p.SetText(r.Text);
        p.State = r.State;
        p.States = statesOf(r, 4);
        return false;
    }
    case dtSensAlrm:
        static_cast<TFlatItemSensAlrm &>(it).States = statesOf(r, 2);
        return false;
    case dtMulAlrm: {
        auto &p = static_cast<TFlatItemMulAlrm &>(it);
        p.SetText(r.Text);
        p.States = statesOf(r, 4);
        const quint32 c = r.Counted;
        for (int i = 0; i <= 5; ++i)
            p.Flags[i] = ((c >> i) & 1u) != 0;
        p.Flags[7] = ((c >> 6) & 1u) != 0;
        p.Flags[8] = ((c >> 7) & 1u) != 0;
        p.Flags[6] = ((c >> 8) & 1u) != 0;
        return false;
    }
    case dtTarnAlrm: {
        auto &p = static_cast<TFlatItemTarnAlrm &>(it);
        p.SetText(r.Text);
        p.States = statesOf(r, 2);
        p.Flags.setBits(std::uint16_t(r.Counted & 0x0FFFu));
        return false;
    }
    case dtWifiSensAlrm: {
        auto &p = static_cast<TFlatItemWifiSensAlrm &>(it);
        p.SetText(r.Text);
        p.States = statesOf(r, 2);
        p.BinFlag = r.StatesKind == TQuorColKind::Integer && ((r.StatesInt >> 9) & 1u) != 0;
        p.CountedStates = std::int32_t(r.Counted);
        return false;
    }
    default:
        return false;
    }
}

TFlatData *firstPlainEntry(TFlatDataLists &AList, int AId)
{
    for (int i = 0; i < AList.Count(); ++i) {
        TFlatData *d = AList.GetItem(i);
        if (!d->IsJoin() && (AId < 0 || d->ChannelInfo->GetDbIdChannel() == AId))
            return d;
    }
    return nullptr;
}

// Equal times take the online sample for analog and two-state kinds, the record sample for
// alarm kinds.
bool joinTakesMaster(std::uint8_t t)
{
    return t == dtRqAnlg || t == dtRqBin || t == dtMulAnlg || t == dtMulBin || t == dtTarnAnlg || t == dtTarnBin
        || t == dtWifiSensAnlg;
}

bool joinable(std::uint8_t t)
{
    return t == dtRqAnlg || t == dtRqBin || t == dtRqAlrm || t == dtMulAnlg || t == dtMulBin || t == dtMulAlrm
        || t == dtTarnAnlg || t == dtTarnBin || t == dtTarnAlrm || t == dtWifiSensAnlg || t == dtWifiSensAlrm;
}

void joinPair(TFlatDataJoin &J, const TFlatStatSettings &S, TDateTime AFrom, TDateTime ATo,
              const TFillProgress &AProgress, int &ALast)
{
    TFlatData &M = *J.Master;
    TFlatData &Sl = *J.Slave;
    M.ItemCount = M.Items.Count();
    Sl.ItemCount = Sl.Items.Count();
    const int mc = M.ItemCount, sc = Sl.ItemCount;
    const std::uint8_t type = J.ChannelInfo->GetDataType();
    int mi = 0, si = 0;
    bool havePrev = false, prevFromMaster = false;
    while (mi < mc || si < sc) {
        if (!joinable(type))
            throw EQuorAppView(QStringLiteral(
                "TQuorSelectDataThreadBase.FillFlatDataLists - Join channel can only be dtRqAnlg, dtRqBin, dtRqAlrm, "
                "dtMulAnlg, dtMulBin, dtMulAlrm, dtTarnAnlg, dtTarnBin, dtTarnAlrm, dtWifiSensAnlg, dtWifiSensAlrm"));
        const bool mLeft = mi < mc, sLeft = si < sc;
        bool fromMaster;
        bool sameTime = false;
        if (mLeft && !sLeft)
            fromMaster = true;
        else if (!mLeft)
            fromMaster = false;
        else {
            const TDateTime tm = M.Items[mi].DateTime(), ts = Sl.Items[si].DateTime();
            if (tm < ts)
                fromMaster = true;
            else if (ts < tm)
                fromMaster = false;
            else {
                sameTime = true;
                // The sample that carries a note wins: dropping it would hide the note (and
                // its callout) wherever the twin has a sample at the same time.
                const bool mNote = M.Items[mi].HasNote(), sNote = Sl.Items[si].HasNote();
                fromMaster = mNote != sNote ? mNote : joinTakesMaster(type);
            }
        }
        const TFlatItem &src = fromMaster ? M.Items[mi] : Sl.Items[si];
        TFlatItem &it = J.Items.Add();
        it.Assign(src);
        // The joined sample is interrupted only where the other part does not cover the gap:
        // the other part's current sample must be uninterrupted, and the other part must have
        // a sample inside the gap (the joined sample before this one came from it) or one at
        // this very time after earlier ones. Otherwise a record channel's interruption days
        // before its online twin's short history begins would be lost. Decided before the
        // statistics count it, so they agree with what the table shows.
        if (it.Interrupt) {
            const bool otherLeft = fromMaster ? sLeft : mLeft;
            const bool otherInterrupted = otherLeft && (fromMaster ? Sl.Items[si].Interrupt : M.Items[mi].Interrupt);
            const bool otherHadEarlier = fromMaster ? si > 0 : mi > 0;
            const bool covered = !havePrev || prevFromMaster != fromMaster || (sameTime && otherHadEarlier);
            it.Interrupt = !otherLeft || otherInterrupted || !covered;
        }
        havePrev = true;
        prevFromMaster = fromMaster;
        J.AddToStatistics(it, S, AFrom, ATo);
        if (sameTime) {
            ++mi;
            ++si;
        } else if (fromMaster) {
            ++mi;
        } else {
            ++si;
        }
        if (AProgress) {
            const int p = int((qint64(mi + si) * 100 / (mc + sc)) / 2 + 50);
            if (p > ALast) {
                ALast = p;
                AProgress(p);
            }
        }
    }
}


// Loads with at least this many rows, from a dataset of independent parts, are read by several
// threads: each reads whole channels, so every entry is filled by one thread only.
constexpr int kParallelRows = 50000;
// Rows asked of a dataset at a time (one that holds them gives as many).
constexpr int kRowsPerRead = 64;
constexpr int kMaxReaders = 4;

// An entry whose samples were reserved holds them in one block, allocated by its first sample:
// its pages are mapped in one call instead of one fault per page as the samples fill it.
void prefault(TFlatData &e)
{
#ifdef MADV_POPULATE_WRITE
    const std::size_t bytes = e.Items.CapacityBytes();
    if (bytes < (std::size_t(1) << 16) || e.Items.HeadShared())
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(&e.Items[0]) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(&e.Items[0]) + e.Items.ItemSize() * std::size_t(e.ItemCount)) & ~(page - 1);
    if (e.ItemCount > 0 && end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)e;
#endif
}

// The rows of a dataset into their entries. AOnRow(k) after the k-th row may raise.
template <class OnRow>
void rowPass(TFlatDataLists &L, TQuorSelectDataset &ds, const TFlatStatSettings &S, TDateTime AFrom, TDateTime ATo,
             OnRow &&onRow)
{
    TFlatData *cur = nullptr;
    int curId = 0;
    std::uint8_t curType = 0;
    qint64 k = 0;
    std::vector<TQuorSelectRow> rows(kRowsPerRead);
    const auto mkt = std::make_unique<TMktTermCache>();
    for (int n = 0, j = 0;; ++j) {
        if (j == n) {
            n = ds.NextFlatRows(rows.data(), kRowsPerRead);
            j = 0;
            if (n == 0)
                break;
        }
        const TQuorSelectRow &row = rows[std::size_t(j)];
        ++k;
        if (!cur || row.Id != curId) {
            cur = firstPlainEntry(L, row.Id);
            if (!cur)
                throw EQuorAppView(QStringLiteral("Internal error - TQuorSelectDataThreadBase.FillFlatDataLists - unexpected error (2)"));
            curId = row.Id;
            curType = cur->ChannelInfo->GetDataType();
        }
        TFlatItem &it = cur->Items.Add();
        if (cur->Items.Count() == 1)
            prefault(*cur);
        it.ChannelInfo = cur->ChannelInfo;
        if (fillItem(it, curType, row))
            cur->HasText = true;
        cur->AddToStatistics(it, S, AFrom, ATo, mkt.get());
        onRow(k);
    }
}

// The row pass over part readers in several threads. The calling thread reads one share and
// reports the progress of all (its reports may raise: then the others are stopped); a failure
// of any reader stops the others and is raised here.
template <class Report>
void parallelRowPass(TFlatDataLists &L, TQuorSelectDataset &ds, int threads, const TFlatStatSettings &S,
                     TDateTime AFrom, TDateTime ATo, Report &&report)
{
    const int parts = ds.PartCount();
    // Each reader takes a run of neighbouring channels: the entries that the readers fill at
    // one time then lie far apart, and no two of them share a cache line.
    std::vector<std::vector<int>> shares{std::size_t(threads)};
    for (int i = 0; i < parts; ++i)
        shares[std::size_t(qint64(i) * threads / parts)].push_back(i);
    std::vector<std::unique_ptr<TQuorSelectDataset>> readers;
    for (const auto &sh : shares)
        readers.push_back(ds.CreatePartReader(sh));
    // The dataset's own open statement is not needed any more.
    ds.Close();

    std::atomic<qint64> total{0};
    std::atomic<bool> stop{false};
    std::atomic<int> running{threads - 1};
    std::mutex errLock;
    std::exception_ptr firstError;
    const auto noteError = [&](std::exception_ptr e) {
        std::lock_guard<std::mutex> l(errLock);
        if (!firstError)
            firstError = e;
        stop.store(true);
    };
    const auto readShare = [&](TQuorSelectDataset &r, const std::function<void()> &tick) {
        r.BeginThread();
        try {
            r.Open();
            qint64 pending = 0;
            rowPass(L, r, S, AFrom, ATo, [&](qint64) {
                if (++pending == 256) {
                    total.fetch_add(pending);
                    pending = 0;
                    if (stop.load())
                        throw EQuorSelectDataAbort(QStringLiteral("internal: Canceled by user"));
                    if (tick)
                        tick();
                }
            });
            total.fetch_add(pending);
            r.Close();
        } catch (...) {
            r.Close();
            r.EndThread();
            throw;
        }
        r.EndThread();
    };

    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back([&, t]() {
            try {
                readShare(*readers[std::size_t(t)], {});
            } catch (...) {
                noteError(std::current_exception());
            }
            --running;
        });
    const auto stopAll = [&]() {
        stop.store(true);
        ds.AbortQuery();
        for (std::thread &h : helpers)
            h.join();
        helpers.clear();
    };
    try {
        readShare(*readers[0], [&]() { report(total.load()); });
        // The own share is done: keep reporting until the others are.
        while (running.load() > 0 && !stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            report(total.load());
        }
    } catch (...) {
        const bool ownFailure = !stop.load();
        stopAll();
        // A reader's failure is the cause when it came first; else this thread's.
        std::lock_guard<std::mutex> l(errLock);
        if (firstError && !ownFailure)
            std::rethrow_exception(firstError);
        throw;
    }
    for (std::thread &h : helpers)
        h.join();
    if (firstError)
        std::rethrow_exception(firstError);
    report(total.load());
}

} // namespace

QByteArray StatesFromInteger(quint32 v, int ALength)
{
    const auto b = [v](int n) { return char((v >> (8 * n)) & 0xFFu); };
    if (ALength >= 4)
        return QByteArray() + b(1) + b(0) + b(3) + b(2);
    return QByteArray() + b(1) + b(0);
}

QByteArray StatesFromValue(const QVariant &AValue, TDataType ADataType)
{
    if (!AValue.isValid() || AValue.isNull())
        return {};
    const int length = ADataType == dtRqAlrm || ADataType == dtMulAlrm ? 4 : 2;
    switch (AValue.metaType().id()) {
    case QMetaType::QByteArray: return AValue.toByteArray();
    case QMetaType::QString: return AValue.toString().toLatin1();
    default: return StatesFromInteger(quint32(AValue.toLongLong()), length);
    }
}

void SetLastAlarmStates(TFlatDataLists &ALists, const TQuorRowSet &ARows)
{
    for (int e = 0; e < ALists.Count(); ++e) {
        TFlatData *d = ALists.GetItem(e);
        const TDataType t = d->ChannelInfo->GetDataType();
        if (!IsAlarmType(t))
            continue;
        QByteArray state;
        for (int r = 0; r < ARows.RecordCount(); ++r) {
            if (ARows.Value(r, 0).toInt() == d->ChannelInfo->GetDbIdChannel()) {
                state = StatesFromValue(ARows.Value(r, 1), t);
                break;
            }
        }
        d->SetStartStates(state);
    }
}

void PrepareHistoryFlatDataLists(TFlatDataLists *AList, const TQuorChannelInfoList &AChannels)
{
    if (!AList)
        throw EQuorAppView(QStringLiteral("Internal error - TQuorSelectDataThread.PrepareFlatDataLists - FlatDataList is not assinged"));
    AList->Clear();
    std::vector<const TQuorChannelInfo *> seen;
    for (TQuorChannelInfo *c : AChannels) {
        if (c->JoinSelected && c->JoinSlave) {
            auto *j = new TFlatDataJoin(c);
            auto *m = new TFlatData(c);
            auto *s = new TFlatData(c->JoinSlave);
            AList->Add(j);
            AList->Add(m);
            AList->Add(s);
            j->SetJoinParts(m, s);
            seen.push_back(c);
            seen.push_back(c->JoinSlave);
        }
        const auto it = std::find(seen.begin(), seen.end(), c);
        if (it != seen.end())
            seen.erase(it);
        else
            AList->Add(new TFlatData(c));
    }
    AList->Renumber();
}

void PrepareOnlineFlatDataLists(TFlatDataLists *AList, const TQuorChannelInfoList &AChannels)
{
    if (!AList)
        throw EQuorAppView(QStringLiteral("Internal error - TQuorSelectOnlineDataThread.PrepareFlatDataLists - FlatDataList is not assinged"));
    AList->Clear();
    for (TQuorChannelInfo *c : AChannels)
        AList->Add(new TFlatData(c));
    AList->Renumber();
}

void FillFlatDataLists(TFlatDataLists *AList, TQuorSelectDataset &ADataset, const TFillProgress &AProgress,
                       const TFlatStatSettings &ASettings, TDateTime AFrom, TDateTime ATo, int &AChannelCount)
{
    if (AProgress)
        AProgress(0);
    AChannelCount = AList ? AList->Count() : 0;
    if (AChannelCount == 0)
        throw EQuorAppView(QStringLiteral("[internal] TQuorSelectDataThreadBase.FillFlatDataLists AChListCnt = 0"));
    TFlatDataLists &L = *AList;

    if (!firstPlainEntry(L, -1))
        throw EQuorAppView(QStringLiteral("Internal error - TQuorSelectDataThreadBase.FillFlatDataLists - unexpected error (1)"));
    int last = 0;
    try {
        const int rows = ADataset.RecordCount();
        const auto report = [&](qint64 k) {
            if (AProgress && rows > 0) {
                const int p = int(std::min<qint64>(k * 100 / rows, 100) / 2);
                if (p > last) {
                    last = p;
                    AProgress(p);
                }
            }
        };
        const int parts = ADataset.PartCount();
        const int threads = std::min({parts, kMaxReaders, std::max(1, int(std::thread::hardware_concurrency()))});
        if (threads >= 2 && rows >= kParallelRows)
            parallelRowPass(L, ADataset, threads, ASettings, AFrom, ATo, report);
        else
            rowPass(L, ADataset, ASettings, AFrom, ATo, [&](qint64 k) { report(k); });
    } catch (...) {
        ADataset.Close();
        throw;
    }
    ADataset.Close();

    for (int i = 0; i < L.Count(); ++i) {
        TFlatData *d = L.GetItem(i);
        if (d->ChannelInfo->IsBinary())
            d->CloseBinDuration(ATo);
    }

    // Join pass: one forward walk over the master's and the slave's samples per pair.
    std::vector<TFlatData *> remove;
    for (int j = 0; j < L.Count(); ++j) {
        TFlatData *e = L.GetItem(j);
        if (!e->IsJoin())
            continue;
        auto *J = static_cast<TFlatDataJoin *>(e);
        if (!J->Master || !J->Slave)
            throw EQuorAppView(QStringLiteral("Internal error - TQuorSelectDataThreadBase.FillFlatDataLists - unexpected error (3)"));
        joinPair(*J, ASettings, AFrom, ATo, AProgress, last);
        if (!J->Master->ChannelInfo->Selected)
            remove.push_back(J->Master);
        if (!J->Slave->ChannelInfo->Selected)
            remove.push_back(J->Slave);
    }
    for (int j = 0; j < L.Count(); ++j) {
        TFlatData *e = L.GetItem(j);
        if (e->IsJoin() && e->ChannelInfo->IsBinary())
            e->CloseBinDuration(ATo);
    }
    for (TFlatData *r : remove) {
        // A join keeps no link to a part that is gone.
        for (int j = 0; j < L.Count(); ++j) {
            TFlatData *e = L.GetItem(j);
            if (e->IsJoin()) {
                auto *J = static_cast<TFlatDataJoin *>(e);
                if (J->Master == r)
                    J->Master = nullptr;
                if (J->Slave == r)
                    J->Slave = nullptr;
            }
        }
        const int idx = L.IndexOf(r);
        if (idx >= 0)
            L.Delete(idx);
    }
    AChannelCount = L.Count();
    L.Renumber();
}

namespace {

int valueColumnsOf(std::uint8_t t, bool hasText, bool hasMinMax)
{
    switch (t) {
    case dtRqAnlg: return hasText ? 2 : 1;
    case dtRqBin: case dtSensBin: case dtLoggerBin: case dtMulBin: case dtTarnBin: return 1;
    case dtRqAlrm: return 3;
    case dtSensAnlg: case dtLoggerAnlg: case dtWifiSensAnlg: return 1;
    case dtSensAlrm: return 2;
    case dtMulAnlg: case dtTarnAnlg: return hasMinMax ? 3 : 1;
    case dtMulAlrm: case dtTarnAlrm: case dtWifiSensAlrm: return 4;
    default: return 0;
    }
}

} // namespace

void DefineFinalFields(TFlatDataLists &AList, TFinalDataSet &ATable, const TFillProgress &AProgress)
{
    if (AProgress)
        AProgress(0);
    ATable.Clear();
    ATable.AddField(QStringLiteral("date_time"), TFinalFieldType::DateTime, 0, -1, TFinalFieldRole::DateTime);
    ATable.AddField(QStringLiteral("interrupt"), TFinalFieldType::Integer, 0, -1, TFinalFieldRole::Interrupt);
    const int n = AList.Count();
    int last = 0;
    for (int b = 0; b < n; ++b) {
        TFlatData *e = AList.GetItem(b);
        const TQuorChannelInfo *c = e->ChannelInfo;
        const bool join = e->IsJoin();
        const std::uint8_t t = c->GetDataType();
        const auto add = [&](const char *suffix, TFinalFieldType type, int size, TFinalFieldRole role) {
            ATable.AddField(c->GetDSFieldName(join, QString::fromLatin1(suffix)), type, size, b, role);
        };
        e->FirstFieldIndex = ATable.FieldCount();
        // The text column of a request channel exists only for a plain record channel with texts;
        // the cells follow this layout, so nothing is shifted when it is left out.
        const bool textColumn = t == dtRqAnlg && e->HasText && !join && !c->IsOnline();
        const bool minMax = (t == dtMulAnlg || t == dtTarnAnlg) && c->IsAverageValue();
        switch (t) {
        case dtRqAnlg:
            add("anlg", TFinalFieldType::Float, 0, TFinalFieldRole::Anlg);
            if (textColumn)
                add("text", TFinalFieldType::String, 16, TFinalFieldRole::Text);
            break;
        case dtRqBin: case dtSensBin: case dtLoggerBin: case dtMulBin: case dtTarnBin:
            add("bin", TFinalFieldType::Boolean, 0, TFinalFieldRole::Bin);
            break;
        case dtRqAlrm:
            add("text", TFinalFieldType::String, 44, TFinalFieldRole::Text);
            add("states", TFinalFieldType::VarBytes, 4, TFinalFieldRole::States);
            add("stts_counted", TFinalFieldType::VarBytes, 4, TFinalFieldRole::SttsCounted);
            break;
        case dtSensAnlg: case dtLoggerAnlg: case dtWifiSensAnlg:
            add("anlg", TFinalFieldType::Float, 0, TFinalFieldRole::Anlg);
            break;
        case dtSensAlrm:
            add("states", TFinalFieldType::VarBytes, 2, TFinalFieldRole::States);
            add("stts_counted", TFinalFieldType::VarBytes, 2, TFinalFieldRole::SttsCounted);
            break;
        case dtMulAnlg: case dtTarnAnlg:
            add("anlg", TFinalFieldType::Float, 0, TFinalFieldRole::Anlg);
            if (minMax) {
                add("analog_min", TFinalFieldType::Float, 0, TFinalFieldRole::AnalogMin);
                add("analog_max", TFinalFieldType::Float, 0, TFinalFieldRole::AnalogMax);
            }
            break;
        case dtMulAlrm: case dtTarnAlrm: case dtWifiSensAlrm:
            add("stts_mul_alrm", TFinalFieldType::VarBytes, 4, TFinalFieldRole::SttsMulAlrm);
            add("text", TFinalFieldType::String, 100, TFinalFieldRole::Text);
            add("states", TFinalFieldType::VarBytes, 4, TFinalFieldRole::States);
            add("stts_counted", TFinalFieldType::VarBytes, 4, TFinalFieldRole::SttsCounted);
            break;
        default:
            break;
        }
        add("flgs", TFinalFieldType::Word, 0, TFinalFieldRole::Flgs);
        add("note", TFinalFieldType::Integer, 0, TFinalFieldRole::Note);
        ATable.AddEntryLayout(e->FirstFieldIndex, valueColumnsOf(t, textColumn, minMax), TDataType(t), join,
                              textColumn, minMax);
        if (AProgress && (b + 1) * 100 / n > last) {
            last = (b + 1) * 100 / n;
            AProgress(b * 100 / n);
        }
    }
}

namespace {

// The next sample of an entry in the merge, ordered by (time, entry).
struct MergeHead {
    TDateTime t;
    int e;
};

bool mergeLater(const MergeHead &a, const MergeHead &b) { return a.t > b.t || (a.t == b.t && a.e > b.e); }
bool mergeEarlier(const MergeHead &a, const MergeHead &b) { return mergeLater(b, a); }

// The entries' next samples, earliest first, in one sorted run of a buffer. An entry's next
// sample mostly comes after those of all the others (samples at one interval, aligned or not
// across the channels): it is then appended at the end, and taking the earliest just moves the
// start, so a sample costs a comparison or two. A sample that belongs further in is placed by a
// binary search and the shorter side is moved by one.
class MergeQueue {
public:
    explicit MergeQueue(std::vector<MergeHead> AHeads) : m_buf(std::max<std::size_t>(4 * AHeads.size(), 16))
    {
        std::sort(AHeads.begin(), AHeads.end(), mergeEarlier);
        std::copy(AHeads.begin(), AHeads.end(), m_buf.begin());
        m_end = AHeads.size();
    }
    bool Empty() const { return m_begin == m_end; }
    const MergeHead &Front() const { return m_buf[m_begin]; }
    void PopFront() { ++m_begin; }
    void Insert(const MergeHead &h)
    {
        if (m_end == m_buf.size()) {
            // Room at the end again (the buffer holds at least three times the entries).
            std::copy(m_buf.begin() + std::ptrdiff_t(m_begin), m_buf.begin() + std::ptrdiff_t(m_end), m_buf.begin());
            m_end -= m_begin;
            m_begin = 0;
        }
        const auto begin = m_buf.begin() + std::ptrdiff_t(m_begin), end = m_buf.begin() + std::ptrdiff_t(m_end);
        if (m_begin == m_end || !mergeLater(end[-1], h)) {
            m_buf[m_end++] = h;
            return;
        }
        const auto at = std::upper_bound(begin, end, h, mergeEarlier);
        if (m_begin > 0 && at - begin < end - at) {
            std::copy(begin, at, begin - 1);
            --m_begin;
            at[-1] = h;
        } else {
            std::copy_backward(at, end, end + 1);
            ++m_end;
            *at = h;
        }
    }

private:
    std::vector<MergeHead> m_buf;
    std::size_t m_begin = 0, m_end = 0;
};

// Reports the share merged whenever it reaches the next percent, without a division per row.
class MergeProgress {
public:
    MergeProgress(const TFillProgress &AProgress, qint64 ATotal) : m_progress(AProgress), m_total(ATotal) { advance(); }
    void Merged(qint64 AMerged)
    {
        if (AMerged < m_next)
            return;
        m_last = int(AMerged * 100 / m_total);
        m_progress(m_last);
        advance();
    }

private:
    // The first count whose percent is above the last one reported.
    void advance() { m_next = m_progress && m_last < 100 ? (qint64(m_last + 1) * m_total + 99) / 100 : LLONG_MAX; }
    const TFillProgress &m_progress;
    const qint64 m_total;
    int m_last = 0;
    qint64 m_next = 0;
};

// Gives every sample of the entries its row of the table, reporting the share merged.
void mergeRows(const std::vector<TFlatData *> &entries, TFinalDataSet &ATable, qint64 total,
               const TFillProgress &AProgress)
{
    // A k-way merge over (time, entry index) gives every sample its row; the earliest time comes
    // first and equal times share one row, whose first sample is that of the lowest entry.
    const int n = int(entries.size());
    std::vector<MergeHead> heads;
    heads.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        if (entries[std::size_t(i)]->ItemCount > 0)
            heads.push_back({entries[std::size_t(i)]->Items[0].DateTime(), i});
    MergeQueue queue(std::move(heads));
    MergeProgress progress(AProgress, total);
    qint64 merged = 0;
    // Entries whose next sample is not later than the row's time: one sample per entry and row,
    // so they open the next row.
    std::vector<int> deferred;
    deferred.reserve(std::size_t(n));
    while (!queue.Empty()) {
        const TDateTime t = queue.Front().t;
        int row = -1;
        deferred.clear();
        do {
            const int ei = queue.Front().e;
            queue.PopFront();
            TFlatData *e = entries[std::size_t(ei)];
            const bool interrupt = e->Items[e->MergeCursor].Interrupt;
            if (row < 0)
                row = ATable.AppendRow(ei, interrupt);
            else if (interrupt)
                ATable.SetRowInterrupt(row);
            ATable.WriteEntryItem(ei, row);
            ++merged;
            if (++e->MergeCursor < e->ItemCount) {
                const TDateTime next = e->Items[e->MergeCursor].DateTime();
                if (next > t)
                    queue.Insert({next, ei});
                else
                    deferred.push_back(ei);
            }
        } while (!queue.Empty() && queue.Front().t == t);
        for (int ei : deferred) {
            const TFlatData *e = entries[std::size_t(ei)];
            queue.Insert({e->Items[e->MergeCursor].DateTime(), ei});
        }
        progress.Merged(merged);
    }
}

// Each alarm entry keeps the states last written to the table.
void keepLastStates(const std::vector<TFlatData *> &entries)
{
    for (TFlatData *e : entries) {
        const TDataType t = e->ChannelInfo->GetDataType();
        if (e->ItemCount > 0 && IsAlarmType(t)) {
            const TFlatItem &lastItem = e->Items[e->ItemCount - 1];
            QByteArray s;
            if (auto *p = lastItem.As<TFlatItemRqAlrm>()) s = p->States;
            else if (auto *p = lastItem.As<TFlatItemSensAlrm>()) s = p->States;
            else if (auto *p = lastItem.As<TFlatItemMulAlrm>()) s = p->States;
            else if (auto *p = lastItem.As<TFlatItemTarnAlrm>()) s = p->States;
            else if (auto *p = lastItem.As<TFlatItemWifiSensAlrm>()) s = p->States;
            e->SetLastStates(s);
        }
    }
}

} // namespace

void MergeToFinalDataSet(const std::shared_ptr<TFlatDataLists> &ALists, TFinalDataSet &ATable,
                         const TFillProgress &AProgress)
{
    if (AProgress)
        AProgress(0);
    ATable.Open(ALists);
    TFlatDataLists &L = *ALists;
    const int n = L.Count();
    qint64 total = 0;
    std::vector<std::size_t> counts(std::size_t(n), 0);
    std::vector<TFlatData *> entries(std::size_t(n), nullptr);
    for (int i = 0; i < n; ++i) {
        TFlatData *e = entries[std::size_t(i)] = L.GetItem(i);
        e->MergeCursor = 0;
        e->ItemCount = e->Items.Count();
        total += e->ItemCount;
        counts[std::size_t(i)] = std::size_t(e->ItemCount);
    }
    if (n > ATable.EntryCount())
        throw EQuorAppView(QStringLiteral("Internal error - TQuorSelectDataThread.MergeToFinalDataSet - fields are not defined"));
    ATable.ReserveEntries(counts);
    // Rows are at most the samples; pages that stay unused are never mapped.
    ATable.ReserveRows(std::size_t(total));
    mergeRows(entries, ATable, total, AProgress);
    keepLastStates(entries);
}

} // namespace quorflat
