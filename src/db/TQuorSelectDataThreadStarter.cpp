/*
 * Turns a chart request into a running select-data thread. The kind of module decides the dataset
 * that delivers the rows and the callbacks for counts, last alarm states and margin samples. The
 * rest is common: a completion that hands the results to the module and then calls the requester,
 * fresh flat data lists for the thread to fill, and the online or history thread itself. The
 * request is taken by value, and its callbacks are moved out of it on their way to the thread.
 */
#include "db/TQuorSelectDataThreadStarter.h"

#include "db/TQuorSelectDataThread.h"
#include "db/TQuorSelectDataThreadMSSQL.h"
#include "db/TQuorSelectDataThreadSqlite.h"
#include "db/uQuorDMSQLite.h"
#include "model/TQuorChannelInfoList.h"

#include <QPointer>

namespace {

// A module's prepared procedure that fetches all rows at once, as a thread dataset.
class TProcDataset : public TQuorRowSetDataset {
public:
    // The base is built before m_proc, so the lambda captures the argument and not the member. The
    // procedure is not owned and must outlive the dataset.
    explicit TProcDataset(TQuorSelectProc *AProc)
        : TQuorRowSetDataset([AProc]() { return AProc->Open(); }), m_proc(AProc)
    {
    }

protected:
    void DoAbortQuery() override { m_proc->Cancel(); }

private:
    TQuorSelectProc *m_proc;
};

} // namespace

TSelectCancelProc QuorStartSelectDataThread(TQuorDMBase &ADM, TQuorSelectDataRequest r)
{
    const bool online = r.Online;
    std::shared_ptr<TQuorSelectDataset> ds;
    TGetDataCntFunc count;
    TGetOnlineDataCntFunc onlineCount;
    TGetLastAlarmStatesFunc lastStates;
    TGetMarginSampleBinDateStateFunc margins;
    if (auto *sqlite = dynamic_cast<TQuorDMSQLite *>(&ADM); sqlite && r.Channels) {
        // The embedded database streams its rows on connections of the worker; every callback
        // runs there, and nothing of the module is touched by the worker.
        auto s = std::make_shared<TQuorSqliteSelectDataset>(sqlite->GetConn().databaseName(), true);
        if (online)
            s->PrepareOnline(r.Channels->GetIdsText(), r.HistLenInSec, ADM.TimeShift);
        else
            s->PrepareHistory(r.Channels->GetIdsText(), r.IntervalFrom, r.IntervalTo, ADM.TimeShift);
        // The callbacks hold a plain pointer and do not keep the dataset alive, so they may be
        // called only while the dataset given to the thread with them lives.
        TQuorSqliteSelectDataset *p = s.get();
        count = [p](int id, TDateTime f, TDateTime t) { return p->CountRecordsInterval(id, f, t); };
        onlineCount = [p](int id, int secs) { return p->CountRecordsOnline(id, secs); };
        lastStates = [p](const QString &ids, TFlatDataLists &l, TDateTime f) { p->GetLastAlarmStates(ids, l, f); };
        margins = [p](TFlatDataLists &l, bool pre, TDateTime t) { p->SelectMarginSampleBinDateState(l, pre, t); };
        ds = s;
    } else if (auto *mssql = dynamic_cast<TQuorDMMSSQL *>(&ADM); mssql && r.Channels) {
        // The server's rows come on a session the worker opens; the callbacks use it too.
        auto s = std::make_shared<TQuorMssqlSelectDataset>(mssql->MainSessionMaker());
        if (online)
            s->PrepareOnline(r.Channels->GetIdsText(), r.HistLenInSec, ADM.TimeShift);
        else
            s->PrepareHistory(r.Channels->GetIdsText(), r.IntervalFrom, r.IntervalTo, ADM.TimeShift);
        TQuorMssqlSelectDataset *p = s.get();
        count = [](int, TDateTime, TDateTime) { return 0; };
        onlineCount = [](int, int) { return 0; };
        lastStates = [p](const QString &ids, TFlatDataLists &l, TDateTime f) { p->GetLastAlarmStates(ids, l, f); };
        margins = [p](TFlatDataLists &l, bool pre, TDateTime t) { p->SelectMarginSampleBinDateState(l, pre, t); };
        ds = s;
    } else {
        // Other modules, and requests without a channel list, are served through the module's own
        // methods; without a prepared procedure ds stays null.
        TQuorDMBase *dm = &ADM;
        if (r.ProcSelectFlatData)
            ds = std::make_shared<TProcDataset>(r.ProcSelectFlatData);
        count = [dm](int id, TDateTime f, TDateTime t) { return dm->GetDataCntForChannelInterval(id, f, t); };
        onlineCount = [dm](int id, int secs) { return dm->GetDataCntForChannelOnlineHist(id, secs); };
        lastStates = [dm](const QString &ids, TFlatDataLists &l, TDateTime f) { dm->GetLastAlarmStates(ids, l, f); };
        margins = [dm](TFlatDataLists &l, bool pre, TDateTime t) { dm->SelectMarginSampleBinDateState(l, pre, t); };
    }

    // The module's list of this selection: the results replace it only while it is still the
    // module's (no reset and no newer selection meanwhile).
    const std::shared_ptr<TFlatDataLists> placeholder = online ? ADM.OnlineFlatDataLists : ADM.HistFlatDataLists;
    QPointer<TQuorDMBase> guard(&ADM);
    // Holding the placeholder keeps its address from being reused, so the pointer comparison below
    // cannot take a newer list for the old one.
    TSelectDoneEvent done = [guard, placeholder, online, userDone = std::move(r.OnDone)](TSelectDataThreadResult *s) {
        auto *t = static_cast<TQuorSelectDataThreadBase *>(s);
        if (guard) {
            std::shared_ptr<TFlatDataLists> &slot = online ? guard->OnlineFlatDataLists : guard->HistFlatDataLists;
            if (slot == placeholder) {
                slot = t->FlatDataList();
                // Only a history selection has a final table. The cast fits because the same flag
                // picks the thread class below.
                if (!online)
                    guard->mtDataSet = static_cast<TQuorSelectDataThread *>(t)->FinalDataSet();
            }
        }
        // Comes after the hand-over, so the requester finds the results in the module; it is also
        // called when the module is gone or holds another selection's list.
        if (userDone)
            userDone(s);
    };

    auto lists = std::make_shared<TFlatDataLists>();
    TSelectCancelProc cancel;
    if (online)
        TQuorSelectOnlineDataThread::Create(r.Channels, lists, ds, onlineCount, r.HistLenInSec, r.ViewerSettings,
                                            std::move(done), std::move(r.OnConfirm), std::move(r.OnProgress), cancel);
    else
        TQuorSelectDataThread::Create(r.Channels, lists, std::make_shared<TFinalDataSet>(), ds, count, lastStates,
                                      margins, r.ViewerSettings, std::move(done), std::move(r.OnConfirm),
                                      std::move(r.OnProgress), r.IntervalFrom, r.IntervalTo, cancel);
    return cancel;
}
