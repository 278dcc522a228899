/*
 * Starts the online or the history thread for a prepared request and returns the cancel method
 * obtained from Create. The request is taken by value, so its dataset and callbacks can be moved
 * on to the thread. Each start gets flat data lists of its own, so two selections share none.
 */
#include "db/load/TQuorSelectDataThreadStarter.h"

#include "db/load/TQuorSelectDataThread.h"

TSelectCancelProc QuorStartSelectDataThread(TQuorSelectDataRequest r)
{
    auto lists = std::make_shared<TFlatDataLists>();
    TQuorSelectThreadForm &f = r.Form;
    TSelectCancelProc cancel;
    if (r.Online)
        TQuorSelectOnlineDataThread::Create(r.Channels, lists, std::move(f.Dataset), std::move(f.GetOnlineDataCnt),
                                            r.HistLenInSec, r.ViewerSettings, std::move(r.OnDone),
                                            std::move(r.OnConfirm), std::move(r.OnProgress), cancel);
    else
        TQuorSelectDataThread::Create(
            r.Channels, lists, std::make_shared<TFinalDataSet>(), std::move(f.Dataset), std::move(f.GetDataCnt),
            std::move(f.GetLastAlarmStates), std::move(f.GetMarginSampleBinDateState), r.ViewerSettings,
            std::move(r.OnDone), std::move(r.OnConfirm), std::move(r.OnProgress), r.IntervalFrom, r.IntervalTo, cancel);
    return cancel;
}
