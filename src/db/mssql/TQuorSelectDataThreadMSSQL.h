#pragma once
// The select procedures of the SQL Server module as select-data thread datasets. The dataset
// opens a session of its own inside the worker thread (BeginThread), runs procSelectFlatData or
// procSelectOnlineFlatData on it, and is aborted from the GUI thread by cancelling the running
// statement. Its rows are fetched in row arrays into typed columns. The thread's other database
// callbacks (last alarm states, margin states) run on the same worker session; the record
// counts are 0, as the module's.
#include "db/mssql/TQuorOdbcColumnsDataset.h"
#include "db/mssql/uQuorDMMSSQL.h"

#include <mutex>

class TFlatDataLists;

class TQuorMssqlSelectDataset : public TQuorOdbcColumnsDataset {
public:
    // AMaker makes sessions on the module's connection; it is called in the worker.
    explicit TQuorMssqlSelectDataset(std::function<std::unique_ptr<TQuorMssqlSession>()> AMaker);

    void PrepareHistory(const QString &AIds, TDateTime AFrom, TDateTime ATo, int ATimeShift);
    void PrepareOnline(const QString &AIds, int AHistLenInSec, int ATimeShift);

    void BeginThread() override;
    void EndThread() override;

    // ---- the thread callbacks, on the worker session (after BeginThread) ----
    void GetLastAlarmStates(const QString &AIds, TFlatDataLists &ALists, TDateTime AFrom);
    void SelectMarginSampleBinDateState(TFlatDataLists &ALists, bool APreMargin, TDateTime AMarginTime);

protected:
    void DoAbortQuery() override;

private:
    TQuorMssqlSession &session();
    TQuorOdbcColumnSet run();

    std::function<std::unique_ptr<TQuorMssqlSession>()> m_maker;
    const char *m_proc = nullptr;
    QVariantMap m_inputs;
    int m_timeShift = 0;
    std::mutex m_lock;   // guards m_session against an abort while it opens or closes
    std::unique_ptr<TQuorMssqlSession> m_session;
};
