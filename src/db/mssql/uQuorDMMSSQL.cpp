#include "db/mssql/uQuorDMMSSQL.h"
#include "db/QuorColumnTime.h"
#include "db/mssql/QuorMssqlStatements.h"

#include "db/load/TQuorSelectDataThreadMSSQL.h"
#include "db/load/QuorFlatDataFill.h"
#include "model/QuorExceptions.h"
#include "model/QuorVersioning.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/OsHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <chrono>
#include <future>
#include <QtDebug>

namespace {

using quormssql::causeOf;

QVariant nullInt() { return QVariant(QMetaType::fromType<int>()); }

bool isAlarmKind(TDataType t)
{
    return IsAlarmType(t);
}

} // namespace

// ---- the prepared select procedures (for a caller that opens them in a thread of its own) ----

class TQuorDMMSSQL::TSelectProc : public TQuorSelectProc {
public:
    struct Request {
        TSessionMaker Maker;
        const char *Proc = nullptr;
        QVariantMap Inputs;
    };
    void Prepare(Request r)
    {
        QMutexLocker l(&m_lock);
        m_request = std::move(r);
        m_prepared = true;
        m_cancelled = false;
    }
    bool IsPrepared() const override
    {
        QMutexLocker l(&m_lock);
        return m_prepared;
    }
    Request Current() const
    {
        QMutexLocker l(&m_lock);
        return m_request;
    }
    TQuorRowSet Open() override
    {
        const Request r = Current();
        if (!IsPrepared() || !r.Maker)
            throw EQuorOdbc(QStringLiteral("The select procedure is not prepared."));
        std::unique_ptr<TQuorMssqlSession> s = r.Maker();
        {
            QMutexLocker l(&m_lock);
            if (m_cancelled)
                throw EQuorOdbc(QStringLiteral("interrupted"));
            m_running = s.get();
        }
        struct Clear {
            TSelectProc *p;
            ~Clear() { QMutexLocker l(&p->m_lock); p->m_running = nullptr; }
        } clear{this};
        return s->Call(r.Proc, r.Inputs).Rows;
    }
    void Cancel() override
    {
        QMutexLocker l(&m_lock);
        m_cancelled = true;
        if (m_running)
            m_running->Cancel();
    }

private:
    mutable QMutex m_lock;
    Request m_request;
    bool m_prepared = false;
    bool m_cancelled = false;
    TQuorMssqlSession *m_running = nullptr;
};

// ---- the main session: its statements run in the GUI thread under the busy indication ----

namespace {

// The statement runs on a helper thread while the GUI thread waits without handling events
// (nothing re-enters the module); only a statement that takes longer than a moment shows the
// indication, so the quick ones of every refresh do not flash it.
class TIndicatedSession : public TQuorMssqlSession {
public:
    explicit TIndicatedSession(std::unique_ptr<TQuorMssqlSession> s) : m(std::move(s)) {}
    TQuorRowSet Select(const QString &sql, const QVariantList &binds) override
    {
        return indicated([&] { return m->Select(sql, binds); });
    }
    TQuorProcResult Call(const char *procName, const QVariantMap &inputs) override
    {
        return indicated([&] { return m->Call(procName, inputs); });
    }
    void ExecDirect(const QString &sql) override
    {
        indicated([&] {
            m->ExecDirect(sql);
            return 0;
        });
    }
    void BeginTransaction() override { m->BeginTransaction(); }
    void Commit() override { m->Commit(); }
    void Rollback() override { m->Rollback(); }
    void Cancel() override { m->Cancel(); }

    static constexpr std::chrono::milliseconds ShowDelay{250};

private:
    template <class F> std::invoke_result_t<F> indicated(F &&f)
    {
        const auto hook = TQuorDMBase::AcquiringDataHook;
        if (!hook)
            return f();
        auto done = std::async(std::launch::async, std::forward<F>(f));
        if (done.wait_for(ShowDelay) != std::future_status::ready) {
            hook(true);
            done.wait();
            hook(false);
        }
        return done.get();
    }
    std::unique_ptr<TQuorMssqlSession> m;
};

} // namespace

// ---- construction and sessions ----

std::unique_ptr<TQuorDMBase> TQuorDMMSSQL::Create(bool AApplyUvFilter)
{
    std::unique_ptr<TQuorDMMSSQL> m(new TQuorDMMSSQL(AApplyUvFilter));
    m->InitModule();
    m->CreateScriptFileName = DefaultScriptFileName();
    return m;
}

TQuorDMMSSQL::TQuorDMMSSQL(bool AApplyUvFilter)
    : TQuorDMBase(AApplyUvFilter, 0), m_selectFlat(std::make_unique<TSelectProc>()),
      m_selectOnline(std::make_unique<TSelectProc>()), m_ownerThread(QThread::currentThread())
{
    // The online values keep their inputs current: they are read when the dataset opens.
    m_onlineValues.SetRunner([this] {
        return MainSession()
            .Call("procSelectOnlineValues",
                  {{"time_shift", TimeShift}, {"id_user", CurrentUserId}, {"apply_uv_filter", ApplyUvFilter()}})
            .Rows;
    });
    m_onlineValues.BeforeOpen = [this] {
        // The monitor check follows the main connection; a changed connection opens anew.
        if (m_monitorDefParams != m_connDefParams)
            m_monitor.reset();
        m_monitorDefParams = m_connDefParams;
    };
}

TQuorDMMSSQL::~TQuorDMMSSQL()
{
    OnDataReset = nullptr;
    ResetSelection();
    FreeOnlineFlatDataLists();
}

QString TQuorDMMSSQL::DefaultScriptFileName()
{
    return LocateScript(QStringLiteral("quor_mssql_script.sql"));
}

TQuorDMMSSQL::TSessionMaker TQuorDMMSSQL::SessionMaker(const TConnParams &AParams) const
{
    const QString cs = quorodbc::connectionString(AParams, Options);
    const int timeout = Options.LoginTimeoutSec;
    return [cs, timeout]() -> std::unique_ptr<TQuorMssqlSession> {
        return std::make_unique<TQuorMssqlOdbcSession>(cs, timeout);
    };
}

TQuorDMMSSQL::TSessionMaker TQuorDMMSSQL::MainSessionMaker() const
{
    TConnParams p;
    ReadConnDefParams(p);
    return SessionMaker(p);
}

bool TQuorDMMSSQL::mainThread() const { return QThread::currentThread() == m_ownerThread; }

TQuorMssqlSession &TQuorDMMSSQL::MainSession()
{
    if (!mainThread())
        throw EQuorOdbc(QStringLiteral("The main connection belongs to the module's own thread."));
    if (!m_main) {
        TConnParams p;
        ReadConnDefParams(p);
        m_main = std::make_unique<TIndicatedSession>(NewSession(p));
    }
    return *m_main;
}

template <class F> auto TQuorDMMSSQL::WithSession(F &&f)
{
    if (mainThread())
        return f(MainSession());
    TConnParams p;
    ReadConnDefParams(p);
    std::unique_ptr<TQuorMssqlSession> s = NewSession(p);
    return f(*s);
}

// The module talks to the driver manager itself: there is no Qt connection to hand out.
QSqlDatabase TQuorDMMSSQL::GetConn() { return {}; }

void TQuorDMMSSQL::CloseConn()
{
    m_onlineValues.Close();
    m_main.reset();
}

void TQuorDMMSSQL::CloseMonitorConn() { m_monitor.reset(); }
void TQuorDMMSSQL::CloseSettingsConn() {}

int TQuorDMMSSQL::GetSpid()
{
    try {
        const TQuorRowSet r = MainSession().Select(quormssql::statement("Spid"));
        if (r.RecordCount() != 1)
            throw EQuorOdbc(QStringLiteral("No result set returned."));
        return r.Value(0, QStringLiteral("SPID")).toInt();
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot get SPID]") + causeOf(e));
    }
}

// ---- times ----

// The database keeps naive wall-clock times: the fields go as they stand, carried in UTC so
// that no local zone (where a spring-forward hour does not exist) touches them.
QVariant TQuorDMMSSQL::SqlTime(TDateTime ATime)
{
    return QDateTime(dt::toQDate(ATime), dt::toQTime(ATime), Qt::UTC);
}

TDateTime TQuorDMMSSQL::FromSqlTime(const QVariant &AValue) { return quordb::timeOf(AValue); }

// ---- reading ----

void TQuorDMMSSQL::SelectDevicesVirtChans(bool AOnMonitorConn, TQuorChannelInfoList *AList, int ASerialNumber,
                                          bool AAllDevices, bool ADisableFilter, int AOrder)
{
    TQuorDMBase::SelectDevicesVirtChans(AOnMonitorConn, AList, ASerialNumber, AAllDevices, ADisableFilter, AOrder);
    try {
        TQuorMssqlSession *s = &MainSession();
        if (AOnMonitorConn) {
            if (!m_monitor) {
                TConnParams p;
                ParseConnDefParams(m_monitorDefParams.isEmpty() ? m_connDefParams : m_monitorDefParams, p);
                m_monitor = NewSession(p);
            }
            s = m_monitor.get();
        }
        const TQuorRowSet rows =
            s->Call("procSelectDevicesVirtChans",
                    {{"serial_number", AAllDevices ? nullInt() : QVariant(ASerialNumber)},
                     {"disable_filter", ADisableFilter}, {"order", AOrder == 1 ? 2 : 1}, {"id_user", CurrentUserId},
                     {"apply_uv_filter", ApplyUvFilter()}})
                .Rows;
        FillChannelList(AList, rows);
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot select devices and channels]") + causeOf(e));
    }
}

void TQuorDMMSSQL::SelectDevicesVirtChansDataBounds(TQuorChannelInfoList *AList, bool ADisableFilter, int AOrder)
{
    try {
        const TQuorRowSet rows = MainSession()
            .Call("procSelectDevicesVirtChansDataBounds", {{"disable_filter", ADisableFilter}, {"order", AOrder == 1 ? 2 : 1}})
            .Rows;
        if (!AList)
            return;
        AList->Clear();
        for (int i = 0; i < rows.RecordCount(); ++i) {
            TDeviceChannel c;
            ReadChannelRecord(c, TQuorRowRef(rows, i));
            const QVariant mn = rows.Value(i, "min_data_date"), mx = rows.Value(i, "max_data_date");
            const bool has = !mn.isNull() && !mx.isNull();
            AList->Add(std::make_unique<TQuorChannelInfoDataBounds>(c, has ? FromSqlTime(mn) : 0, has ? FromSqlTime(mx) : 0, has));
        }
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot select devices and channels]") + causeOf(e));
    }
}

bool TQuorDMMSSQL::GetFirstLastDataDate(const QString &AIds, TDateTime &AFirst, TDateTime &ALast)
{
    TQuorDMBase::GetFirstLastDataDate(AIds, AFirst, ALast);
    try {
        const TQuorProcResult r =
            MainSession().Call("procGetFirstLastDataDate", {{"id_virt_chan_enum", AIds}, {"time_shift", TimeShift}});
        if (r.Out["first_date"].isNull() || r.Out["last_date"].isNull())
            return false;
        AFirst = FromSqlTime(r.Out["first_date"]);
        ALast = FromSqlTime(r.Out["last_date"]);
        return true;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot select first and last date of data]") + causeOf(e));
        return false;
    }
}

bool TQuorDMMSSQL::IsAnyData(const QString &AIds)
{
    TQuorDMBase::IsAnyData(AIds);
    try {
        const TQuorProcResult r = MainSession().Call("procIsAnyData", {{"id_virt_chan_enum", AIds}});
        if (r.Out["data_exists"].isNull())
            throw EQuorOdbc(QStringLiteral("SP procIsAnyData returned NULL in output parameter data_exists."));
        return r.Out["data_exists"].toBool();
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot check if any data exists]") + causeOf(e));
        return false;
    }
}

void TQuorDMMSSQL::PrepareSelectFlatData(const QString &AIds, TDateTime AFrom, TDateTime ATo)
{
    TConnParams p;
    ReadConnDefParams(p);
    m_selectFlat->Prepare({SessionMaker(p), "procSelectFlatData",
                           {{"id_virt_chan_enum", AIds}, {"first_date", SqlTime(AFrom)}, {"last_date", SqlTime(ATo)},
                            {"time_shift", TimeShift}}});
}

void TQuorDMMSSQL::PrepareSelectOnlineFlatData(const QString &AIds, int AHistLenInSec)
{
    TConnParams p;
    ReadConnDefParams(p);
    m_selectOnline->Prepare({SessionMaker(p), "procSelectOnlineFlatData",
                             {{"id_virt_chan_enum", AIds}, {"hist_len_in_sec", AHistLenInSec}, {"time_shift", TimeShift}}});
}

TQuorSelectProc *TQuorDMMSSQL::GetSelectFlatDataProc() { return m_selectFlat.get(); }
TQuorSelectProc *TQuorDMMSSQL::GetSelectOnlineFlatDataProc() { return m_selectOnline.get(); }

TQuorSelectThreadForm TQuorDMMSSQL::SelectThreadForm(const TQuorSelectDataRequest &ARequest)
{
    // The server's rows come on a session the worker opens; the callbacks use it too. The
    // server does not count records cheaply, so the record-count questions never arise.
    auto ds = std::make_shared<TQuorMssqlSelectDataset>(MainSessionMaker());
    const QString ids = ARequest.Channels ? ARequest.Channels->GetIdsText() : QString();
    TQuorSelectThreadForm f = WorkerSelectForm(ds, ids, ARequest);
    f.GetDataCnt = [](int, TDateTime, TDateTime) { return 0; };
    f.GetOnlineDataCnt = [](int, int) { return 0; };
    return f;
}

void TQuorDMMSSQL::ReadLastSQLServerUTCTime()
{
    try {
        const TQuorRowSet r = MainSession().Select(quormssql::statement("ServerUtcTime"));
        if (r.RecordCount() != 1)
            throw EQuorOdbc(QStringLiteral("No result set returned."));
        LastServerUtcTime = FromSqlTime(r.Value(0, 0));
    } catch (const std::exception &e) {
        throw EQuorBase(QStringLiteral("TQuorDMMSSQL.ReadLastSQLServerUTCTime - ") + causeOf(e));
    }
}

// The server counts no records ahead of a selection: the selection goes straight on.
int TQuorDMMSSQL::GetDataCntForChannelInterval(int, TDateTime, TDateTime) { return 0; }
int TQuorDMMSSQL::GetDataCntForChannelOnlineHist(int, int) { return 0; }

void TQuorDMMSSQL::ApplyLastAlarmStates(const TQuorRowSet &ARows, TFlatDataLists &ALists)
{
    for (int i = 0; i < ALists.Count(); ++i) {
        TFlatData *e = ALists.GetItem(i);
        const TDataType t = e->ChannelInfo->GetDataType();
        if (!isAlarmKind(t))
            continue;
        QByteArray state;
        for (int r = 0; r < ARows.RecordCount(); ++r) {
            if (ARows.Value(r, 0).toInt() != e->ChannelInfo->GetDbIdChannel())
                continue;
            const QVariant v = ARows.Value(r, 1);
            if (v.metaType().id() == QMetaType::QByteArray)
                state = v.toByteArray();
            else if (!v.isNull())
                state = quorflat::StatesFromValue(QVariant(v.toLongLong()), t);
            break;
        }
        e->SetStartStates(state);
    }
}

void TQuorDMMSSQL::GetLastAlarmStates(const QString &AIds, TFlatDataLists &ALists, TDateTime AIntervalFrom)
{
    try {
        const QVariantMap in{{"id_virt_chan_enum", AIds}, {"first_date", SqlTime(AIntervalFrom)}, {"time_shift", TimeShift}};
        const TQuorRowSet rows =
            WithSession([&](TQuorMssqlSession &s) { return s.Call("procSelectLastAlarmStates", in).Rows; });
        ApplyLastAlarmStates(rows, ALists);
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Cannot select last alarm states]") + causeOf(e));
    }
}

void TQuorDMMSSQL::SelectMarginSampleBinDateState(TFlatDataLists &ALists, bool APreMargin, TDateTime AMarginTime)
{
    const int shift = TimeShift;
    WithSession([&](TQuorMssqlSession &s) {
        for (int i = 0; i < ALists.Count(); ++i) {
            TFlatData *e = ALists.GetItem(i);
            if (!e->ChannelInfo->IsBinary())
                continue;
            const TQuorProcResult r = s.Call("procSelectMarginSampleBinDateState",
                                             {{"id_virtual_channel", e->ChannelInfo->GetDbIdChannel()},
                                              {"margin_date", SqlTime(AMarginTime)}, {"time_shift", shift},
                                              {"pre_margin", APreMargin}});
            const bool found = r.ReturnValue == 0;
            e->SetMarginState(APreMargin, found, found && r.Out["state"].toBool(),
                              found ? FromSqlTime(r.Out["date_time"]) : 0, found && r.Out["interrupt"].toBool());
        }
        return 0;
    });
}

TQuorProcDataset *TQuorDMMSSQL::GetOnlineValuesProc() { return &m_onlineValues; }
