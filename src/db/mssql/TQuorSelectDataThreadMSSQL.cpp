/*
 * Runs the flat-data select procedures on a session private to a worker thread. A Prepare method
 * stores the procedure and its inputs, BeginThread opens the session, run fetches the rows as
 * columns, and EndThread closes the session; the alarm and margin lookups must fall between the
 * last two. DoAbortQuery may come from another thread, so m_session is reached under m_lock, while
 * the statements themselves run outside it.
 */
#include "db/mssql/TQuorSelectDataThreadMSSQL.h"

#include "model/QuorExceptions.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"

namespace {
using quormssql::causeOf;
} // namespace

TQuorMssqlSelectDataset::TQuorMssqlSelectDataset(std::function<std::unique_ptr<TQuorMssqlSession>()> AMaker)
    : m_maker(std::move(AMaker))
{
    SetRunner([this] { return run(); });
}

void TQuorMssqlSelectDataset::PrepareHistory(const QString &AIds, TDateTime AFrom, TDateTime ATo, int ATimeShift)
{
    m_proc = "procSelectFlatData";
    // Kept apart from the inputs because the alarm and margin lookups pass the same shift later.
    m_timeShift = ATimeShift;
    m_inputs = {{"id_virt_chan_enum", AIds}, {"first_date", TQuorDMMSSQL::SqlTime(AFrom)},
                {"last_date", TQuorDMMSSQL::SqlTime(ATo)}, {"time_shift", ATimeShift}};
}

void TQuorMssqlSelectDataset::PrepareOnline(const QString &AIds, int AHistLenInSec, int ATimeShift)
{
    m_proc = "procSelectOnlineFlatData";
    m_timeShift = ATimeShift;
    m_inputs = {{"id_virt_chan_enum", AIds}, {"hist_len_in_sec", AHistLenInSec}, {"time_shift", ATimeShift}};
}

void TQuorMssqlSelectDataset::BeginThread()
{
    // The log-in happens before the lock is taken, so an abort does not have to wait for it.
    std::unique_ptr<TQuorMssqlSession> s = m_maker();
    std::lock_guard<std::mutex> l(m_lock);
    m_session = std::move(s);
}

void TQuorMssqlSelectDataset::EndThread()
{
    // Declared outside the locked block, so the session is destroyed after the lock is released
    // and a slow close does not hold up DoAbortQuery.
    std::unique_ptr<TQuorMssqlSession> s;
    {
        std::lock_guard<std::mutex> l(m_lock);
        s = std::move(m_session);
    }
}

// The lock covers the check, not the use: holding it during a statement would keep DoAbortQuery
// from cancelling. The reference is good until EndThread.
TQuorMssqlSession &TQuorMssqlSelectDataset::session()
{
    std::lock_guard<std::mutex> l(m_lock);
    if (!m_session)
        throw EQuorOdbc(QStringLiteral("The select connection is not open."));
    return *m_session;
}

TQuorOdbcColumnSet TQuorMssqlSelectDataset::run()
{
    if (!m_proc)
        throw EQuorOdbc(QStringLiteral("The select procedure is not prepared."));
    TQuorOdbcColumnSet rows;
    session().CallColumns(m_proc, m_inputs, rows);
    return rows;
}

void TQuorMssqlSelectDataset::DoAbortQuery()
{
    std::lock_guard<std::mutex> l(m_lock);
    if (m_session)
        m_session->Cancel();
}

void TQuorMssqlSelectDataset::GetLastAlarmStates(const QString &AIds, TFlatDataLists &ALists, TDateTime AFrom)
{
    try {
        const TQuorRowSet rows = session()
            .Call("procSelectLastAlarmStates",
                  {{"id_virt_chan_enum", AIds}, {"first_date", TQuorDMMSSQL::SqlTime(AFrom)}, {"time_shift", m_timeShift}})
            .Rows;
        TQuorDMMSSQL::ApplyLastAlarmStates(rows, ALists);
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Cannot select last alarm states]") + causeOf(e));
    }
}

void TQuorMssqlSelectDataset::SelectMarginSampleBinDateState(TFlatDataLists &ALists, bool APreMargin, TDateTime AMarginTime)
{
    for (int i = 0; i < ALists.Count(); ++i) {
        TFlatData *e = ALists.GetItem(i);
        if (!e->ChannelInfo->IsBinary())
            continue;
        const TQuorProcResult r = session().Call(
            "procSelectMarginSampleBinDateState",
            {{"id_virtual_channel", e->ChannelInfo->GetDbIdChannel()}, {"margin_date", TQuorDMMSSQL::SqlTime(AMarginTime)},
             {"time_shift", m_timeShift}, {"pre_margin", APreMargin}});
        // A return value other than 0 means no sample, and the output parameters are then not
        // read.
        const bool found = r.ReturnValue == 0;
        e->SetMarginState(APreMargin, found, found && r.Out["state"].toBool(),
                          found ? TQuorDMMSSQL::FromSqlTime(r.Out["date_time"]) : 0, found && r.Out["interrupt"].toBool());
    }
}
