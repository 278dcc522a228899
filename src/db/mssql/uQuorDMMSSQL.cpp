/*
 * Reads measuring data from SQL Server through stored procedures and keeps the connections they
 * run on. In the module's own thread the calls go through MainSession to a waiting session, which
 * logs in and runs each statement on a worker and records whether the server was out of reach.
 * Selections meant for other threads take a session maker instead, which holds copies of the
 * connection settings and opens a separate session where it is called. Rows and output parameters
 * are then turned into channel lists, dates and start states.
 */
#include "db/mssql/uQuorDMMSSQL.h"
#include "db/QuorColumnTime.h"
#include "db/mssql/QuorMssqlStatements.h"

#include "db/QuorDbWait.h"
#include "db/mssql/TQuorSelectDataThreadMSSQL.h"
#include "db/load/QuorFlatDataFill.h"
#include "model/QuorExceptions.h"
#include "model/QuorVersioning.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/OsHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <chrono>
#include <mutex>
#include <QtDebug>

namespace {

using quormssql::causeOf;

// A null that still carries the int type, which a default QVariant would not.
QVariant nullInt() { return QVariant(QMetaType::fromType<int>()); }

bool isAlarmKind(TDataType t)
{
    return IsAlarmType(t);
}

} // namespace

// ---- the prepared select procedures (for a caller that opens them in a thread of its own) ----

class TQuorDMMSSQL::TSelectProc : public TQuorSelectProc {
public:
    // Everything one run needs. Proc is a bare pointer and is not copied, so the name must outlive
    // the request; the prepare methods pass string literals.
    struct Request {
        TSessionMaker Maker;
        const char *Proc = nullptr;
        QVariantMap Inputs;
    };
    // Replaces the whole request and clears an earlier cancel. A Cancel that comes after this and
    // before Open makes Open raise "interrupted".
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
    // Returns a copy, so that Open works on one consistent request even when Prepare stores
    // another meanwhile.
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
        // The log-in runs without the lock, so Cancel can set its flag in the meantime; the flag
        // is tested right after.
        std::unique_ptr<TQuorMssqlSession> s = r.Maker();
        {
            // Testing the flag and publishing the session under one lock leaves no gap: a Cancel
            // either came before and is seen here, or comes later and finds m_running.
            QMutexLocker l(&m_lock);
            if (m_cancelled)
                throw EQuorOdbc(QStringLiteral("interrupted"));
            m_running = s.get();
        }
        // Declared after s and so destroyed before it, on a normal return and on an exception
        // alike: m_running is null again before the session it points to is freed.
        struct Clear {
            TSelectProc *p;
            ~Clear() { QMutexLocker l(&p->m_lock); p->m_running = nullptr; }
        } clear{this};
        return s->Call(r.Proc, r.Inputs).Rows;
    }
    // The flag stays set until the next Prepare, so opening the same request again raises as well.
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

// ---- the main session: its statements run on a worker while the window waits ----

namespace {

// What a statement of the window's sessions shares with the worker that runs it: the session
// (opened by the first statement, in the worker, so that a log-in does not hold the window
// either) and the one-at-a-time lock. Shared, so that a session closed from a handler reached
// during a wait is freed only when its statement is done.
struct TWaitCore {
    TQuorDMMSSQL::TSessionMaker Maker;
    int QueryTimeoutSec = 0;
    std::mutex Use;  // one statement at a time (a call from inside a wait waits for it)
    std::unique_ptr<TQuorMssqlSession> Inner;
    std::mutex InnerLock;  // guards Inner against a Cancel from another thread
};

// A failure that says the server is out of reach for now, rather than that it refused or
// found fault with the statement. ALogIn: the failure came from the log-in.
bool isLinkFailure(const EQuorOdbc &e, bool ALogIn)
{
    if (e.TimedOut() || e.ConnectionLost())
        return true;
    // The connect classification counts for a failed log-in alone; the same records from a later
    // statement do not make it a link failure.
    return ALogIn && quorodbc::classifyConnectFailure(e.Records) == 3;
}

// The failure in words a user understands, the driver's own text kept behind.
EQuorOdbc plainFailure(const EQuorOdbc &e, int AQueryTimeoutSec)
{
    // The time-out is tested first, so a failure that is both a time-out and a lost connection
    // reads as a time-out. With a limit of 30 the text is "The database server did not answer
    // within 30 seconds." followed by the driver's message in parentheses. The records go along,
    // so the new exception can still be classified.
    QString text;
    if (e.TimedOut())
        text = QCoreApplication::translate("TQuorDMMSSQL", "The database server did not answer within %1 seconds.")
                   .arg(AQueryTimeoutSec);
    else if (e.ConnectionLost())
        text = QCoreApplication::translate("TQuorDMMSSQL", "The connection to the database server was lost.");
    else
        text = QCoreApplication::translate("TQuorDMMSSQL", "The database server cannot be reached.");
    return EQuorOdbc(text + QStringLiteral(" (") + e.message() + QStringLiteral(")"), e.Records);
}

// A session of the window's thread: every statement runs on a worker while the GUI thread
// waits (QuorDbWait), with the statement time-out. Whether the server was out of reach at the
// last statement goes to ALinkState.
class TWaitingSession : public TQuorMssqlSession {
public:
    TWaitingSession(TQuorDMMSSQL::TSessionMaker AMaker, int AQueryTimeoutSec, std::function<void(bool)> ALinkState)
        : m_core(std::make_shared<TWaitCore>()), m_linkState(std::move(ALinkState))
    {
        m_core->Maker = std::move(AMaker);
        m_core->QueryTimeoutSec = AQueryTimeoutSec;
    }
    // Logs in now (still on the worker); raises as the log-in does.
    void Open()
    {
        // The empty statement is enough, because run logs in whenever there is no inner session
        // yet. It returns 0 because run stores the result in a variable, which a void result would
        // not allow; the other statements without a result do the same.
        run([](TQuorMssqlSession &) { return 0; });
    }
    TQuorRowSet Select(const QString &sql, const QVariantList &binds) override
    {
        return run([&](TQuorMssqlSession &s) { return s.Select(sql, binds); });
    }
    TQuorProcResult Call(const char *procName, const QVariantMap &inputs) override
    {
        return run([&](TQuorMssqlSession &s) { return s.Call(procName, inputs); });
    }
    void ExecDirect(const QString &sql) override
    {
        run([&](TQuorMssqlSession &s) {
            s.ExecDirect(sql);
            return 0;
        });
    }
    void BeginTransaction() override
    {
        run([](TQuorMssqlSession &s) {
            s.BeginTransaction();
            return 0;
        });
    }
    void Commit() override
    {
        run([](TQuorMssqlSession &s) {
            s.Commit();
            return 0;
        });
    }
    void Rollback() override
    {
        run([](TQuorMssqlSession &s) {
            s.Rollback();
            return 0;
        });
    }
    void Cancel() override
    {
        // Takes InnerLock and not Use, since Use is held for the whole statement and Cancel would
        // wait for the very thing it should stop. During the log-in Inner is still null, and
        // nothing is cancelled.
        std::lock_guard<std::mutex> l(m_core->InnerLock);
        if (m_core->Inner)
            m_core->Inner->Cancel();
    }

private:
    // The path of every statement: the worker takes Use, logs in if needed and calls f, while the
    // calling thread waits in quordbwait::Run. The outcome is then reported to the link state on
    // the calling thread. The lambda refers to f and to locals of this call, so it relies on Run
    // not returning before the work is done.
    template <class F> std::invoke_result_t<F, TQuorMssqlSession &> run(F &&f)
    {
        // Taken by value: the session may be closed from a handler that runs during the wait.
        const std::shared_ptr<TWaitCore> core = m_core;
        const std::function<void(bool)> linkState = m_linkState;
        // True just while Maker runs. If Maker throws, it stays true, and the handler below knows
        // that the failure came from the log-in.
        bool logIn = false;
        try {
            auto result = quordbwait::Run([&] {
                // Held across log-in and statement, so two first statements cannot both log in:
                // the second waits and then finds Inner set.
                std::lock_guard<std::mutex> use(core->Use);
                if (!core->Inner) {
                    logIn = true;
                    // Inner is assigned after the log-in has succeeded. A failed log-in leaves it
                    // null, and the next statement tries again.
                    std::unique_ptr<TQuorMssqlSession> s = core->Maker();
                    logIn = false;
                    s->SetQueryTimeout(core->QueryTimeoutSec);
                    // Held just for the assignment, so that Cancel can get the lock while f runs.
                    std::lock_guard<std::mutex> l(core->InnerLock);
                    core->Inner = std::move(s);
                }
                return f(*core->Inner);
            });
            // A statement that succeeds clears an earlier link failure.
            if (linkState)
                linkState(false);
            return result;
        } catch (const EQuorOdbc &e) {
            const bool link = isLinkFailure(e, logIn);
            // Settings sessions have no link state, and their callers get the driver's exception
            // unchanged.
            if (!linkState)
                throw;
            // Also reports false: a statement the server refused shows that the server was
            // reached. Exceptions of other types pass by this handler and leave the state as it
            // was.
            linkState(link);
            if (link)
                throw plainFailure(e, core->QueryTimeoutSec);
            throw;
        }
    }
    std::shared_ptr<TWaitCore> m_core;
    std::function<void(bool)> m_linkState;
};

} // namespace

std::unique_ptr<TQuorMssqlSession> TQuorDMMSSQL::WaitingSession(const TConnParams &AParams, bool AMain)
{
    auto s = std::make_unique<TWaitingSession>(SessionMaker(AParams), AMain ? Options.QueryTimeoutSec : 0,
                                               AMain ? std::function<void(bool)>([this](bool ALost) { m_linkLost = ALost; })
                                                     : std::function<void(bool)>());
    // A settings session logs in here, so wrong parameters raise from this call. A viewing session
    // raises at its first statement instead.
    if (!AMain)
        s->Open();
    return s;
}

// ---- construction and sessions ----

std::unique_ptr<TQuorDMBase> TQuorDMMSSQL::Create(bool AApplyUvFilter)
{
    // The constructor is protected, so std::make_unique cannot call it.
    std::unique_ptr<TQuorDMMSSQL> m(new TQuorDMMSSQL(AApplyUvFilter));
    m->InitModule();
    m->CreateScriptFileName = DefaultScriptFileName();
    return m;
}

// The thread that constructs the module becomes its owner, and MainSession refuses calls from
// other threads.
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
    // Cleared first, so that the clean-up below cannot call back into a handler while the module
    // is being destroyed.
    OnDataReset = nullptr;
    ResetSelection();
    FreeOnlineFlatDataLists();
}

QString TQuorDMMSSQL::DefaultScriptFileName()
{
    return LocateScript(QStringLiteral("quor_mssql_script.sql"));
}

// The connection string and log-in time-out are fixed when the maker is created. A later change to
// Options reaches new makers, not those already handed out.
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

// Creating the session does not log in; that happens at the first statement, so connection errors
// surface there. The session is kept until CloseConn, and the call after that reads the definition
// lines again.
TQuorMssqlSession &TQuorDMMSSQL::MainSession()
{
    if (!mainThread())
        throw EQuorOdbc(QStringLiteral("The main connection belongs to the module's own thread."));
    if (!m_main) {
        TConnParams p;
        ReadConnDefParams(p);
        m_main = WaitingSession(p, true);
    }
    return *m_main;
}

// In a thread other than the owner's, the session lives just for this call, so f must return a
// value and nothing that refers to the session. That session is a plain one: its statements run in
// the calling thread and do not touch the link state.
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
    // The online values are read through the main session, so they are closed before it goes.
    m_onlineValues.Close();
    m_main.reset();
}

void TQuorDMMSSQL::CloseMonitorConn() { m_monitor.reset(); }
void TQuorDMMSSQL::CloseSettingsConn() {}

int TQuorDMMSSQL::GetSpid()
{
    try {
        const TQuorRowSet r = MainSession().Select(quormssql::statement("Spid"));
        // Raised inside the try, so the caller gets it as EQuorSrvFeed with the same prefix as a
        // failed query.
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
    // UTC is a label here and nothing is converted: 02:30 is bound as 02:30, whatever the local
    // zone.
    return QDateTime(dt::toQDate(ATime), dt::toQTime(ATime), Qt::UTC);
}

TDateTime TQuorDMMSSQL::FromSqlTime(const QVariant &AValue) { return quordb::timeOf(AValue); }

// ---- reading ----

void TQuorDMMSSQL::SelectDevicesVirtChans(bool AOnMonitorConn, TQuorChannelInfoList *AList, int ASerialNumber,
                                          bool AAllDevices, bool ADisableFilter, int AOrder)
{
    TQuorDMBase::SelectDevicesVirtChans(AOnMonitorConn, AList, ASerialNumber, AAllDevices, ADisableFilter, AOrder);
    try {
        // Asked for even when the monitor session is used, so the thread check in MainSession
        // covers both paths.
        TQuorMssqlSession *s = &MainSession();
        if (AOnMonitorConn) {
            if (!m_monitor) {
                TConnParams p;
                // The monitor parameters are empty until the online values are first opened; until
                // then the main definition serves.
                ParseConnDefParams(m_monitorDefParams.isEmpty() ? m_connDefParams : m_monitorDefParams, p);
                m_monitor = WaitingSession(p, true);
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
        // Without a list the procedure has still run, so its errors are reported, but the rows are
        // dropped.
        if (!AList)
            return;
        // Cleared after the call has succeeded, so a failed query leaves the former entries in
        // place.
        AList->Clear();
        for (int i = 0; i < rows.RecordCount(); ++i) {
            TDeviceChannel c;
            ReadChannelRecord(c, TQuorRowRef(rows, i));
            const QVariant mn = rows.Value(i, "min_data_date"), mx = rows.Value(i, "max_data_date");
            // Bounds count when both dates are present. With one of them NULL, both are passed as
            // 0 and the flag is false.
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
        // One missing date is enough for false, and neither output is then assigned here, so a
        // caller must test the result before using them.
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
        // A NULL answer is an error and not "no data": it goes to the handler below.
        if (r.Out["data_exists"].isNull())
            throw EQuorOdbc(QStringLiteral("SP procIsAnyData returned NULL in output parameter data_exists."));
        return r.Out["data_exists"].toBool();
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot check if any data exists]") + causeOf(e));
        return false;
    }
}

// Stores the request without opening anything. Connection parameters and time shift are taken now,
// so later changes need a new prepare; the session is made in Open, in the thread that calls it.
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

// The module owns both procedure objects. The pointers are valid as long as the module is, and
// callers must not delete them.
TQuorSelectProc *TQuorDMMSSQL::GetSelectFlatDataProc() { return m_selectFlat.get(); }
TQuorSelectProc *TQuorDMMSSQL::GetSelectOnlineFlatDataProc() { return m_selectOnline.get(); }

TQuorSelectThreadForm TQuorDMMSSQL::SelectThreadForm(const TQuorSelectDataRequest &ARequest)
{
    // The server's rows come on a session the worker opens; the callbacks use it too. The
    // server does not count records cheaply, so the record-count questions never arise.
    auto ds = std::make_shared<TQuorMssqlSelectDataset>(MainSessionMaker());
    const QString ids = ARequest.Channels ? ARequest.Channels->GetIdsText() : QString();
    TQuorSelectThreadForm f = WorkerSelectForm(ds, ids, ARequest);
    // Set after WorkerSelectForm has filled the form, so that these replace whatever count
    // callbacks it put there.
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
        // Assigned after the row count is checked, so a failed read keeps the previous time.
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
    // Matches rows to entries by channel id, with the id in column 0 and the state in column 1.
    // For an entry of channel 7 and rows for channels 5 and 7, the first row is skipped and the
    // second is used. Entries that are not of an alarm type are left untouched.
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
            // Bytes are taken as they are, while a number is converted according to the entry's
            // data type. A NULL leaves the state empty.
            if (v.metaType().id() == QMetaType::QByteArray)
                state = v.toByteArray();
            else if (!v.isNull())
                state = quorflat::StatesFromValue(QVariant(v.toLongLong()), t);
            // The first row of a channel counts; further rows with the same id are ignored.
            break;
        }
        // Also called when no row matched, so an entry without a stored state gets an empty one
        // and does not keep an old one.
        e->SetStartStates(state);
    }
}

// May be called from any thread, as WithSession picks the session. A failure is raised as
// EQuorSrvView and does not go through DoError.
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
    // Read once, so that all channels of this pass are asked with the same shift.
    const int shift = TimeShift;
    // One session serves the whole loop, with one call for each binary channel. Nothing is caught
    // here: an exception reaches the caller, and the entries handled before it keep their new
    // margin state.
    WithSession([&](TQuorMssqlSession &s) {
        for (int i = 0; i < ALists.Count(); ++i) {
            TFlatData *e = ALists.GetItem(i);
            if (!e->ChannelInfo->IsBinary())
                continue;
            const TQuorProcResult r = s.Call("procSelectMarginSampleBinDateState",
                                             {{"id_virtual_channel", e->ChannelInfo->GetDbIdChannel()},
                                              {"margin_date", SqlTime(AMarginTime)}, {"time_shift", shift},
                                              {"pre_margin", APreMargin}});
            // A return value of 0 means that a sample was found. Otherwise the entry gets false
            // flags and a time of 0, and the output parameters are not read.
            const bool found = r.ReturnValue == 0;
            e->SetMarginState(APreMargin, found, found && r.Out["state"].toBool(),
                              found ? FromSqlTime(r.Out["date_time"]) : 0, found && r.Out["interrupt"].toBool());
        }
        return 0;
    });
}

// The dataset is a member of the module, so the caller must neither delete it nor keep the pointer
// beyond the module's life.
TQuorProcDataset *TQuorDMMSSQL::GetOnlineValuesProc() { return &m_onlineValues; }
