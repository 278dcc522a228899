/*
 * Shared base of the database modules: it handles connection text, verification, loading
 * selections, channel rows, notes and upgrades, and leaves the driver work to virtual methods.
 * Most of those virtual methods raise "not supported" here, so a module overrides what it offers.
 * ApplyConnParams stores the connection lines that ConnectAndVerify later reads back, tests step
 * by step and explains when refused. A selection builds a request, hands it to the thread starter
 * and takes the results back through a wrapped done event. Two counters, one for history and one
 * for online data, decide whether finished results still belong to the module.
 */
#include "db/uQuorDMBase.h"
#include "db/load/TQuorSelectDataThread.h"
#include "db/load/TQuorSelectDataThreadStarter.h"

#include "model/QuorExceptions.h"
#include "platform/OsHelpers.h"
#include "platform/ResourceStrings.h"
#include "model/QuorVersioning.h"
#include "model/QuorUtils.h"
#include "model/uUtilsTcpIp.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"
#include "model/TQuorViewerSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

namespace {
// EQuorBase carries its text as a QString, so that text is taken directly; for other exceptions
// what() is read as UTF-8. The upgrade methods put the result behind their own prefix.
QString causeOfError(const std::exception &e)
{
    if (auto q = dynamic_cast<const EQuorBase *>(&e))
        return q->message();
    return QString::fromUtf8(e.what());
}
} // namespace

// The starter and the hooks are static, so one setting serves all modules. The starter has a
// working default, while the hooks begin empty and have to be tested before each call.
TQuorDMBase::TSelectThreadStarter TQuorDMBase::SelectThreadStarter = QuorStartSelectDataThread;
std::function<void(bool)> TQuorDMBase::WaitCursorHook;
std::function<void(const QString &)> TQuorDMBase::ErrorBoxHook;
std::function<void(bool)> TQuorDMBase::AcquiringDataHook;

TQuorDMBase::TQuorDMBase(QObject *AOwner) : QObject(AOwner)
{
    // This overload exists only to fail: a module built with just an owner would have no filter
    // setting.
    throw EQuor(QStringLiteral("TQuorDMBase.Create - bad constructor called"));
}

// The unnamed int carries no data; it only keeps this constructor apart from the one that takes an
// owner, since a pointer also converts to bool.
TQuorDMBase::TQuorDMBase(bool AApplyUvFilter, int) : QObject(nullptr), m_applyUvFilter(AApplyUvFilter) {}

TQuorDMBase::~TQuorDMBase()
{
    // The form's destroy event: the loaded data go with the module. OnDataReset is not called
    // any more; its receiver may already be gone.
    OnDataReset = nullptr;
    // By now the derived part is destroyed, so virtual calls made from here reach the base
    // versions. Advancing the counters and releasing the lists is all that is still needed.
    ResetSelection();
    FreeOnlineFlatDataLists();
}

// Puts the module into its starting state. SetTimeShift is virtual and SetCurrentUser goes on to
// ApplyCurrentUser, so a module that overrides them must be ready to take both calls at this
// point.
void TQuorDMBase::InitModule()
{
    ErrorDepth = 0;
    HistFlatDataLists.reset();
    OnlineFlatDataLists.reset();
    SetTimeShift(0);
    OnError = nullptr;
    LastServerUtcTime = 0;
    SetCurrentUser(-1);
    RestrictedWriteAvail = false;
    ClearComputerInfo();
}

void TQuorDMBase::NotSupported(const char *AOperation) const
{
    // Leaves only by throwing, which is why the stubs below that have a return type need no return
    // statement. The driver name comes from GetDriverID, which is empty unless the module
    // overrides it.
    throw EQuor(QStringLiteral("Internal error - TQuorDMBase.%1 - not supported by the %2 data module")
                    .arg(QString::fromLatin1(AOperation), GetDriverID()));
}

// ---- connection definition lines ----

void TQuorDMBase::FillConnDefParams(const QString &ADriverID, const TConnParams &AParams, QStringList *AList)
{
    // Without a list there is nowhere to write, so the call does nothing. A given list is emptied
    // first, so lines of an earlier connection cannot survive beside the new ones.
    if (!AList)
        return;
    AList->clear();
    *AList << QStringLiteral("DriverID=") + ADriverID;
    // Empty values get no line at all. A reader therefore sees a missing name, not an empty value,
    // and has to start from parameters that are still blank.
    auto add = [&](const char *name, const QString &value) {
        if (!value.isEmpty())
            *AList << QString::fromLatin1(name) + QLatin1Char('=') + value;
    };
    // Only the whole text "(local)" is replaced, ignoring case and surrounding blanks: " (LOCAL) "
    // becomes "localhost", while "(local)" followed by an instance name stays as typed. AParams
    // itself keeps the original.
    QString server = AParams.Server;
    if (server.trimmed().compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        server = QStringLiteral("localhost");
    add("Server", server);
    add("Port", AParams.Port);
    add("OSAuthent", AParams.OSAuthent);
    add("User_Name", AParams.User_Name);
    add("Password", AParams.Password);
    add("Database", AParams.Database);
}

// Reads the lines back into the fields. A name that does not occur leaves its field untouched, a
// repeated name takes the last value, and unknown names, DriverID among them, are passed over.
// Names are compared with case.
void TQuorDMBase::ParseConnDefParams(const QStringList &AList, TConnParams &AParams)
{
    for (const QString &line : AList) {
        // Splits at the first equals sign only, so "Password=a=b" gives the value "a=b". A line
        // without the sign is skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const QString raw = line.mid(eq + 1);
        const QString value = raw.trimmed();
        if (name == QLatin1String("Server"))
            AParams.Server = value;
        else if (name == QLatin1String("Port"))
            AParams.Port = value;
        else if (name == QLatin1String("OSAuthent"))
            AParams.OSAuthent = value;
        else if (name == QLatin1String("User_Name"))
            AParams.User_Name = value;
        else if (name == QLatin1String("Password"))
            AParams.Password = raw; // a password may begin or end with blanks
        else if (name == QLatin1String("Database"))
            AParams.Database = value;
    }
}

void TQuorDMBase::ReadConnDefParams(TConnParams &AParams) const { ParseConnDefParams(m_connDefParams, AParams); }

void TQuorDMBase::ApplyConnParams(const TConnParams &AParams)
{
    // Closes before the definition changes, so that a connection opened with the old parameters is
    // not carried on under the new ones. The base CloseConn does nothing; a module that holds
    // connections overrides it.
    CloseConn();
    FillConnDefParams(AParams, &m_connDefParams);
}

// ---- verification ----

int TQuorDMBase::ConnectAndVerify()
{
    // Guard objects undo both states on every way out, including an exception from a module's
    // test. They are destroyed in reverse order, so error collecting ends first and the wait
    // cursor goes last.
    struct Cursor {
        Cursor() { if (WaitCursorHook) WaitCursorHook(true); }
        ~Cursor() { if (WaitCursorHook) WaitCursorHook(false); }
    } cursor;
    struct Scope {
        TQuorDMBase *m;
        explicit Scope(TQuorDMBase *mm) : m(mm)
        {
            // Errors left from an earlier attempt must go before collecting starts, or StepRefusal
            // would list them as causes of this one.
            m->m_verifyErrors.clear();
            m->m_collectErrors = true;
            m->VerifyScope(true);
        }
        ~Scope()
        {
            m->m_collectErrors = false;
            m->VerifyScope(false);
        }
    } scope(this);
    // Cleared before the tests, so a successful attempt leaves no refusal text behind and a failed
    // one cannot show the step of the attempt before it.
    ConnectRefusal.clear();
    m_refusedStep = 0;
    m_refusedCode = 0;
    TConnParams params;
    ReadConnDefParams(params);
    // The result is 0 for refused, 1 or 2 for accepted. Only a refusal gets a text: the module's
    // own description is asked for first, and the step's general text is used when that is empty.
    const int r = VerifiedAccess(params);
    if (r == 0) {
        ConnectRefusal = DescribeRefusal(params);
        if (ConnectRefusal.isEmpty())
            ConnectRefusal = StepRefusal(params);
    }
    return r;
}

// Runs the three checks in order, server, database access, database objects, and stops at the
// first that fails, since each later one needs what the earlier one established.
int TQuorDMBase::VerifiedAccess(const TConnParams &AParams)
{
    // Notes where the check stopped and returns the 0 that means refused, so each failing branch
    // stays a single return and cannot forget to record its step.
    const auto refused = [this](int AStep, int ACode) {
        m_refusedStep = AStep;
        m_refusedCode = ACode;
        return 0;
    };
    if (const quint8 server = TestServer(AParams); server != 0)
        return refused(1, server);
    const quint8 access = TestDbAccess(AParams);
    // Access codes 3 and 4 are the ones that go on to the object check; any other value is a
    // refusal at step 2 with that value as its code. This differs from the other two tests, where
    // 0 means passed.
    if (access == 3 || access == 4) {
        TConnParams fresh;
        ReadConnDefParams(fresh);
        if (const quint8 verify = VerifyAllObjects(fresh); verify != 0)
            return refused(3, verify);
        // Access 4 becomes result 2 and access 3 becomes result 1, given only after the objects
        // were verified.
        return access == 4 ? 2 : 1;
    }
    return refused(2, access);
}

// Turns a step and its code into text; a pair without a text of its own gives an empty string,
// which StepRefusal takes as "no general reason known".
QString TQuorDMBase::VerifyStepRefusal(int AStep, int ACode)
{
    // Step and code are joined as two decimal digits: step 2 with code 1 gives 21, step 3 with
    // code 4 gives 34. The scheme relies on codes staying below 10, or two steps would share a
    // number.
    switch (AStep * 10 + ACode) {
    case 11: return rs(rsid::DbMssqlTooOld);
    case 12: return rs(rsid::DbMssqlLoginFailed);
    case 13: return rs(rsid::DbServerUnreachable);
    case 20: return rs(rsid::DbNoAccess);
    case 21: return rs(rsid::DbSystemChosen);
    case 22: return rs(rsid::DbNoRights);
    // The text holds a %s placeholder, which is filled with the version this program works with.
    case 31: return rs(rsid::DbOlderVersion).replace(QLatin1String("%s"), TQuorVersioning::GetApiVersionStr());
    case 32: return rs(rsid::DbNewerVersion);
    case 33: return rs(rsid::DbCorrupted);
    case 34: return rs(rsid::DbOtherProject);
    default: return {};
    }
}

QString TQuorDMBase::StepRefusal(const TConnParams &AParams) const
{
    QStringList lines;
    const QString step = VerifyStepRefusal(m_refusedStep, m_refusedCode);
    if (!step.isEmpty())
        lines << step;
    // Which connection was tried, so that a stale or mistyped one is recognised.
    if (m_refusedStep == 1)
        lines << QCoreApplication::translate("TQuorDMBase", "Server: %1").arg(AParams.Server);
    else if (m_refusedStep > 1)
        lines << QCoreApplication::translate("TQuorDMBase", "Server: %1, database: %2").arg(AParams.Server, AParams.Database);
    // Adds what DoError collected during the attempt, leaving out texts already listed, so the
    // same driver error met in several steps appears once.
    for (const QString &e : m_verifyErrors)
        if (!lines.contains(e))
            lines << e;
    // The line naming the server or database is no reason by itself. With neither a step text nor
    // a collected error the answer is empty, even though that line was added.
    return step.isEmpty() && m_verifyErrors.isEmpty() ? QString() : lines.join(u'\n');
}

// The base has nothing special to say; the empty text makes ConnectAndVerify fall back to
// StepRefusal. A module overrides this to give a more exact cause.
QString TQuorDMBase::DescribeRefusal(const TConnParams &) { return {}; }

// ---- selections ----

namespace {

// A module's prepared procedure that fetches all rows at once, as a thread dataset.
class TProcDataset : public TQuorRowSetDataset {
public:
    // The procedure is borrowed, not owned, and it is opened only when the dataset asks for its
    // rows. It therefore has to outlive the dataset, which DoAbortQuery needs too when it cancels
    // the procedure.
    explicit TProcDataset(TQuorSelectProc *AProc)
        : TQuorRowSetDataset([AProc]() { return AProc->Open(); }), m_proc(AProc)
    {}

protected:
    void DoAbortQuery() override { m_proc->Cancel(); }

private:
    TQuorSelectProc *m_proc;
};

} // namespace

void TQuorDMBase::SelectDataStart(TQuorChannelInfoList *AChannels, TSelectCancelProc &ACancel, TSelectDoneEvent AOnDone,
                                  TSelectConfirmEvent AOnConfirm, TSelectProgressEvent AOnProgress,
                                  TDateTime AIntervalFrom, TDateTime AIntervalTo)
{
    // The previous history goes before anything is checked, so it is gone even when the call then
    // throws or finds no channels.
    ResetSelection();
    if (!FViewerSettings)
        throw EQuor(QStringLiteral("Internal: TQuorDMBase.SelectDataStart: FViewerSettings = nil"));
    // An empty channel list ends quietly: no thread is started, AOnDone is not called and ACancel
    // keeps its old value. SelectFlatDataStart, in contrast, treats an empty list as an error.
    if (!AChannels || AChannels->Count() == 0)
        return;
    TQuorSelectDataRequest r =
        SelectRequest(AChannels, std::move(AOnDone), std::move(AOnConfirm), std::move(AOnProgress));
    r.IntervalFrom = AIntervalFrom;
    r.IntervalTo = AIntervalTo;
    ACancel = StartSelection(std::move(r), "SelectDataStart");
}

void TQuorDMBase::SelectFlatDataStart(TQuorChannelInfoList *AChannels, int AHistLenInSec, TSelectCancelProc &ACancel,
                                      TSelectDoneEvent AOnDone, TSelectConfirmEvent AOnConfirm,
                                      TSelectProgressEvent AOnProgress)
{
    // Both checks come before anything changes, so a refused call leaves the current online and
    // history data as they were.
    if (!AChannels || AChannels->Count() == 0)
        throw EQuorAppView(QStringLiteral("[internal] TQuorDMBase.SelectFlatDataStart - SelectedChannels.Count = 0"));
    if (!FViewerSettings)
        throw EQuor(QStringLiteral("Internal: TQuorDMBase.SelectDataStart: FViewerSettings = nil"));
    TQuorSelectDataRequest r =
        SelectRequest(AChannels, std::move(AOnDone), std::move(AOnConfirm), std::move(AOnProgress));
    r.HistLenInSec = AHistLenInSec;
    // This flag steers the rest of the path: which procedure is prepared, which counter is
    // compared and which lists receive the result. The history length is used in place of an
    // interval.
    r.Online = true;
    ACancel = StartSelection(std::move(r), "SelectFlatDataStart");
}

// Gathers what both kinds of selection share. The channel list and the settings are passed as
// plain pointers, so they have to stay alive while the request uses them.
TQuorSelectDataRequest TQuorDMBase::SelectRequest(TQuorChannelInfoList *AChannels, TSelectDoneEvent AOnDone,
                                                  TSelectConfirmEvent AOnConfirm,
                                                  TSelectProgressEvent AOnProgress) const
{
    TQuorSelectDataRequest r;
    r.Channels = AChannels;
    r.ViewerSettings = FViewerSettings;
    r.OnDone = std::move(AOnDone);
    r.OnConfirm = std::move(AOnConfirm);
    r.OnProgress = std::move(AOnProgress);
    return r;
}

TSelectCancelProc TQuorDMBase::StartSelection(TQuorSelectDataRequest ARequest, const char *AOperation)
{
    // The query is prepared first: if that throws, the online lists on display have not been
    // dropped yet.
    ARequest.Form = SelectThreadForm(ARequest);
    // The online chart lists of an earlier selection go; the history selection is not touched.
    if (ARequest.Online)
        FreeOnlineFlatDataLists();
    // Has to follow the release of the online lists, because that advances the counter this call
    // captures. Taken earlier, the number would already be out of date and the selection's own
    // results would be dropped.
    ARequest.OnDone = TakeResultsThen(ARequest.Online, std::move(ARequest.OnDone));
    if (!SelectThreadStarter)
        throw EQuor(
            QStringLiteral("Internal: TQuorDMBase.%1: no select-data thread available").arg(QLatin1String(AOperation)));
    return SelectThreadStarter(std::move(ARequest));
}

TSelectDoneEvent TQuorDMBase::TakeResultsThen(bool AOnline, TSelectDoneEvent AOnDone)
{
    // Remembers the number of this selection. If it is 5 and a new selection or a reset moves the
    // counter to 6 before the thread finishes, the comparison fails and the late results are
    // dropped.
    const quint64 selection = AOnline ? m_onlineSelection : m_historySelection;
    // The module may be destroyed while the thread still works; QPointer then turns null and the
    // done event can notice it instead of using a dead object.
    QPointer<TQuorDMBase> guard(this);
    return [guard, selection, AOnline, onDone = std::move(AOnDone)](TSelectDataThreadResult *s) {
        // A module that is gone, reset or already started a newer selection of the kind keeps
        // these results out, and so does its requester.
        const bool current = guard && selection == (AOnline ? guard->m_onlineSelection : guard->m_historySelection);
        if (!current)
            s->DropResults();
        else if (AOnline)
            guard->OnlineFlatDataLists = s->FlatDataList();
        else {
            guard->HistFlatDataLists = s->FlatDataList();
            guard->mtDataSet = s->FinalDataSet();
        }
        // The requester is told in either case, also when the results were dropped, so that it can
        // finish its own waiting state.
        if (onDone)
            onDone(s);
    };
}

TQuorSelectThreadForm TQuorDMBase::SelectThreadForm(const TQuorSelectDataRequest &ARequest)
{
    const QString ids = ARequest.Channels ? ARequest.Channels->GetIdsText() : QString();
    TQuorSelectProc *proc = nullptr;
    if (ARequest.Online) {
        // Prepare has to come before the getter, since it puts the channel ids and the time range
        // into the procedure that is then handed to the thread form.
        PrepareSelectOnlineFlatData(ids, ARequest.HistLenInSec);
        proc = GetSelectOnlineFlatDataProc();
    } else {
        PrepareSelectFlatData(ids, ARequest.IntervalFrom, ARequest.IntervalTo);
        proc = GetSelectFlatDataProc();
    }
    TQuorSelectThreadForm f;
    // A module may return no procedure; the form then goes out without a dataset and the starter
    // has to cope with that.
    if (proc)
        f.Dataset = std::make_shared<TProcDataset>(proc);
    // These callbacks hold the bare module pointer, without the guard that the done event has, so
    // the module must exist for as long as they can be called.
    f.GetDataCnt = [this](int id, TDateTime from, TDateTime to) { return GetDataCntForChannelInterval(id, from, to); };
    f.GetOnlineDataCnt = [this](int id, int secs) { return GetDataCntForChannelOnlineHist(id, secs); };
    f.GetLastAlarmStates = [this](const QString &AIds, TFlatDataLists &l, TDateTime from) {
        GetLastAlarmStates(AIds, l, from);
    };
    f.GetMarginSampleBinDateState = [this](TFlatDataLists &l, bool pre, TDateTime t) {
        SelectMarginSampleBinDateState(l, pre, t);
    };
    return f;
}

void TQuorDMBase::ResetSelection()
{
    // Called while the old lists still exist, so a receiver can let go of its references into them
    // before they are released below.
    if (OnDataReset)
        OnDataReset(this);
    // Makes any history selection still running out of date; its results will be dropped on
    // arrival. Online selections have their own counter and carry on.
    ++m_historySelection;
    HistFlatDataLists.reset();
    // Readers that still hold the table keep their snapshot; the module lets go of it.
    mtDataSet.reset();
}

void TQuorDMBase::FreeOnlineFlatDataLists()
{
    // The online counterpart of the step in ResetSelection: without the new number, a thread
    // started earlier could put its lists back after they were released.
    ++m_onlineSelection;
    OnlineFlatDataLists.reset();
}

void TQuorDMBase::LoadChannels(TQuorChannelInfoList *AList, bool ADisableFilter, int AOrder)
{
    // The first argument says that this is not the monitor connection, for which the base version
    // also resets the loaded selection. Online channels can be bound to recorded ones only after
    // the list has been filled.
    SelectDevicesVirtChans(false, AList, 0, true, ADisableFilter, AOrder);
    if (AList)
        AList->BindOnlineChansToRecChans();
}

// ---- id maps and the channel row reader ----

TDevType TQuorDMBase::GetDevType(int AId)
{
    // Database ids count from 1 and the enumeration from 0, so id 1 becomes value 0 and the last
    // valid id is DevTypeCount. An id outside that range raises an error and is not cast to a
    // value without meaning.
    if (AId < 1 || AId > DevTypeCount)
        throw EQuor(QStringLiteral("TQuorDMBase.GetDevType - Unknown device type index: %1").arg(AId));
    return TDevType(AId - 1);
}

TDataType TQuorDMBase::GetDataType(int AId)
{
    if (AId < 1 || AId > DataTypeCount)
        throw EQuor(QStringLiteral("TQuorDMBase.GetDataType - Unknown data type index: %1").arg(AId));
    return TDataType(AId - 1);
}

int TQuorDMBase::GetDbIdDataType(TDataType ADataType)
{
    // A value outside the sixteen has no name of its own; its number stands in.
    if (int(ADataType) >= DataTypeCount)
        throw EQuor(QStringLiteral("TQuorDMBase.GetDbIdDataType - Unknown data type: %1").arg(int(ADataType)));
    // The reverse of GetDataType: value 0 is stored as id 1.
    return int(ADataType) + 1;
}

namespace {
// Drivers deliver flags either as booleans or as numbers. Any number except 0 counts as true, and
// null counts as false because it converts to 0.
bool boolOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    return v.toLongLong() != 0;
}
} // namespace

// Copies the current row into C. An unknown device or data type throws from the middle, leaving C
// partly filled, so the record must not be used after an exception.
void TQuorDMBase::ReadChannelRecord(TDeviceChannel &C, const TQuorRowRef &D)
{
    C.SerialNumber = D.Field("serial_number").toInt();
    C.IdVirtualChannel = D.Field("id_virtual_channel").toInt();
    C.DevType = GetDevType(D.Field("id_dev_type").toInt());
    C.DataType = GetDataType(D.Field("id_data_type").toInt());
    C.DevName = D.Field("dev_name").toString();
    C.UserDevName = D.Field("user_dev_name").toString();
    C.UserDevDesc = D.Field("user_dev_desc").toString();
    C.DevTypeDesc = D.Field("dev_type_desc").toString();
    C.ChanName = D.Field("chan_name").toString();
    C.DataUnit = D.Field("data_unit").toString();
    C.UserChanName = D.Field("user_chan_name").toString();
    C.SmsDevChanName = D.Field("sms_dev_chan_name").toString();
    C.UserChanDesc = D.Field("user_chan_desc").toString();
    C.PhysChanNumber = D.Field("phys_chan_number").toInt();
    C.ChanTypeDesc = D.Field("chan_type_desc").toString();
    C.DecimalPlaces = std::uint8_t(D.Field("decimal_places").toInt());
    C.BinDesc0 = D.Field("bin_desc_0").toString();
    C.BinDesc1 = D.Field("bin_desc_1").toString();
    C.IsOnline = boolOf(D.Field("is_online"));
    const QVariant bind = D.Field("bind_online_to_rec");
    // Null means that no binding is stored and becomes -1, which keeps it apart from a stored 0.
    C.BindOnlineToRec = bind.isNull() ? -1 : bind.toInt();

    // Optional columns: a value only when present and not null.
    auto opt = [&](const char *name, bool &isNull) -> QVariant {
        // Assumes null until a real value is found, so a column missing from the query and a
        // column holding null look the same to the caller. In both cases the field in C keeps the
        // value it had.
        isNull = true;
        if (!D.HasField(QString::fromLatin1(name)))
            return {};
        const QVariant v = D.Field(QString::fromLatin1(name));
        if (!v.isNull())
            isNull = false;
        return v;
    };
    QVariant v = opt("sample_rate_in_sec", C.SampleRateInSecIsNull);
    if (!C.SampleRateInSecIsNull) C.SampleRateInSec = v.toInt();
    v = opt("fresh_use_koef", C.FreshUseKoefIsNull);
    if (!C.FreshUseKoefIsNull) C.FreshUseKoef = boolOf(v);
    v = opt("fresh_koef", C.FreshKoefIsNull);
    if (!C.FreshKoefIsNull) C.FreshKoef = v.toDouble();
    v = opt("fresh_delay_in_sec", C.FreshDelayInSecIsNull);
    if (!C.FreshDelayInSecIsNull) C.FreshDelayInSec = v.toInt();
    v = opt("last_sample_from_ip", C.LastSampleFromIpIsNull);
    if (!C.LastSampleFromIpIsNull) C.LastSampleFromIp = v.toString();
    v = opt("is_buffered_mode", C.IsBufferedModeIsNull);
    if (!C.IsBufferedModeIsNull) C.IsBufferedMode = boolOf(v);
    v = opt("buffered_mode_max_msg_cnt", C.BufferedModeMaxMsgCntIsNull);
    if (!C.BufferedModeMaxMsgCntIsNull) C.BufferedModeMaxMsgCnt = v.toInt();
    bool avgNull = true;
    v = opt("is_average_value", avgNull);
    // This column has no separate null flag in the record: missing or null simply means false.
    C.IsAverageValue = !avgNull && boolOf(v);
}

// ---- errors, names, settings, user, computer ----

void TQuorDMBase::DoError(const QString &AMsg)
{
    // Collected before the depth test, so errors raised while the handler is running still reach
    // the refusal text although the handler is not called for them.
    if (m_collectErrors)
        m_verifyErrors << AMsg;
    if (ErrorDepth < 0)
        ErrorDepth = 0;
    if (ErrorDepth > 0)
        return; // an error raised by the handler's own database calls does not come back
    ++ErrorDepth;
    // Lowers the depth again even when the handler throws; otherwise later errors would be taken
    // for nested ones and never be reported to it.
    struct Leave {
        int &d;
        ~Leave() { --d; }
    } leave{ErrorDepth};
    if (OnError)
        OnError(this, AMsg);
}

bool TQuorDMBase::CheckDbObjectName(const QString &AName)
{
    // One letter or underscore, then at most 63 letters, digits or underscores: "_a1" matches,
    // while "1a" and an empty name do not. The expression is static, so it is built once.
    static const QRegularExpression re(QStringLiteral("^[a-zA-Z_][0-9a-zA-Z_]{0,63}$"));
    return re.match(AName).hasMatch();
}

void TQuorDMBase::SetViewerSettings(TQuorViewerSettings *ASettings)
{
    // Stored even when null, and a null pointer leaves the time shift as it was. Selections refuse
    // to start until settings are given.
    FViewerSettings = ASettings;
    if (!ASettings)
        return;
    if (ASettings->FlgTimeShiftFromOS) {
        // The bias has the opposite sign to the shift used here: a bias of -120 minutes becomes a
        // shift of 120.
        SetTimeShift(-TWinAPIUtils::GetTimeZoneBias());
    } else {
        SetTimeShift(ASettings->TimeShift);
    }
}

void TQuorDMBase::SetCurrentUser(int AId)
{
    // The id is stored first because ApplyCurrentUser takes no argument; an override finds the new
    // user in CurrentUserId.
    CurrentUserId = AId;
    ApplyCurrentUser();
}

// Builds a text such as "NAME (addresses)". Failures in either lookup are turned into words, so
// this step cannot stop the caller; having no addresses gives the bare name, which differs from
// failing to read them.
void TQuorDMBase::ReadComputerInfo()
{
    QString name;
    try {
        name = TWinAPIUtils::GetComputerNameText();
    } catch (...) {
        name.clear();
    }
    if (name.isEmpty())
        name = QStringLiteral("Computer name not detected");
    QString addresses;
    bool failed = false;
    try {
        addresses = GetLocalIPsText();
    } catch (...) {
        failed = true;
    }
    if (failed)
        ComputerInfo = name + QStringLiteral(" (Eth. interfaces not detected)");
    else if (addresses.isEmpty())
        ComputerInfo = name;
    else
        ComputerInfo = name + QStringLiteral(" (") + addresses + QLatin1Char(')');
}

QString TQuorDMBase::DateTimeToSqlText(TDateTime ATime)
{
    int y, mo, d, h, mi, s, ms;
    dt::decodeDate(ATime, y, mo, d);
    dt::decodeTime(ATime, h, mi, s, ms);
    // Fixed widths with leading zeros: day 5 is written as 05 and 7 milliseconds as .007. The T
    // between date and time belongs to the ISO 8601 form.
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
}

QString TQuorDMBase::DateTimeToSqlText2(TDateTime ATime) { return DateTimeToSqlText(ATime); }

quint32 TQuorDMBase::StrToVer(const QString &AText) { return StrToVerOrCorrupt(AText); }

// ---- base behaviour of the virtual operations ----

QString TQuorDMBase::GetDriverID() const { return {}; }
void TQuorDMBase::SetTimeShift(int AMinutes) { TimeShift = AMinutes; }
// This and CloseConn do nothing instead of raising "not supported", because the base class itself
// calls them for every module.
void TQuorDMBase::ApplyCurrentUser() {}
void TQuorDMBase::CloseConn() {}

void TQuorDMBase::ApplyDbPatches(int AKind, const TConnParams &AParams, const TPatchNeededProc &ACallback, void *AData)
{
    // The whole attempt is inside the try, including a module that offers no upgrade connection.
    // When a step throws, Close is skipped and the connection object is simply destroyed.
    try {
        const std::unique_ptr<IQuorUpgradeConnection> conn = NewUpgradeConnection();
        conn->Open(AParams);
        ApplyDbPatchesOn(AKind, TQuorVersioning::GetApiVersion(), *conn, ACallback, AData);
        conn->Close();
    } catch (const std::exception &) {
        // Patching never stops the caller.
    }
}

bool TQuorDMBase::UpgradeDbToCurrent(const TConnParams &AParams, QIODevice *AStream, const TUpgradeProgressEvent &AProgress)
{
    // No version limit is set: the flag is false and the 0 is only a filler.
    return UpgradeDbFromTo(AParams, AStream, false, 0, AProgress);
}

bool TQuorDMBase::UpgradeDbFromTo(const TConnParams &AParams, QIODevice *AStream, bool AUseLimit, quint32 ALimitVersion,
                                  const TUpgradeProgressEvent &AProgress)
{
    std::unique_ptr<IQuorUpgradeConnection> conn;
    // Only the making of the connection is guarded here. UpgradeDatabase adds the same prefix to
    // its own errors, so a wider try would put it in front of the message twice.
    try {
        conn = NewUpgradeConnection();
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Error occured database upgrading]") + causeOfError(e));
    }
    return UpgradeDatabase(AParams, AStream, AUseLimit, ALimitVersion, *conn, AProgress);
}

bool TQuorDMBase::UpgradeDatabase(const TConnParams &AParams, QIODevice *AStream, bool AUseLimit, quint32 ALimitVersion,
                                  IQuorUpgradeConnection &AConnection, const TUpgradeProgressEvent &AProgress)
{
    // A destructor that lets an exception out while another is under way ends the program, so an
    // error from Close is swallowed and the original error reaches the caller.
    struct Closer {
        IQuorUpgradeConnection &c;
        ~Closer() { try { c.Close(); } catch (...) {} }
    };
    try {
        // Checked before connecting, so a call without a script never touches the database. The
        // error is raised inside the try and gets the same prefix as the others.
        if (!AStream)
            RaiseCorruptedAlterScript(QStringLiteral("parameter Stream not assigned"));
        AConnection.Open(AParams);
        // Created only after Open succeeded, so Close is called just for a connection that was
        // opened.
        Closer closer{AConnection};
        // The script's bytes as they stand: the parts reach the server verbatim.
        const QByteArray script = AStream->readAll();
        RunAlterScript(script, AUseLimit, ALimitVersion, AConnection, AProgress);
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Error occured database upgrading]") + causeOfError(e));
    }
    // Reached when the script ran without an error. Failure is told by EQuorSrvFeed alone, so
    // false must not be read as a failed upgrade.
    return false;
}

std::unique_ptr<IQuorUpgradeConnection> TQuorDMBase::NewUpgradeConnection() { NotSupported(__func__); }
void TQuorDMBase::GetReservedText(QString &AText) { AText.clear(); }

// An override that wants the loaded selection dropped has to call this version or ResetSelection
// itself. Queries on the monitor connection leave the selection alone, so background refreshing
// does not clear what the user sees.
void TQuorDMBase::SelectDevicesVirtChans(bool AOnMonitorConn, TQuorChannelInfoList *, int, bool, bool, int)
{
    if (!AOnMonitorConn)
        ResetSelection();
}

bool TQuorDMBase::GetFirstLastDataDate(const QString &, TDateTime &AFirst, TDateTime &ALast)
{
    // Even this base answer, "no data" with both dates at 0, drops the loaded history first, as
    // IsAnyData does.
    ResetSelection();
    AFirst = 0;
    ALast = 0;
    return false;
}

bool TQuorDMBase::IsAnyData(const QString &)
{
    ResetSelection();
    return false;
}

// Operations a module does not offer raise "not supported", naming the operation (__func__).
// Writing readings, devices, channels and sources; deleting and compressing readings.
bool TQuorDMBase::InsertRqDataAnalog(int, quint8, TDateTime, int, int, double, bool, bool, bool)
{
    // __func__ gives the bare method name, which NotSupported puts into the message, so each stub
    // names itself without a text that would have to be kept in step.
    NotSupported(__func__);
}
bool TQuorDMBase::InsertRqDataBinary(int, TDateTime, int, bool, bool, bool, bool) { NotSupported(__func__); }
bool TQuorDMBase::InsertRqAlarm(int, TDateTime, int, int, bool, bool, bool, bool, bool, quint16, quint16, bool)
{
    NotSupported(__func__);
}
bool TQuorDMBase::InsertLogger(int, const QString &, int, int) { NotSupported(__func__); }
bool TQuorDMBase::InsertLoggerChannel(int, int, const QString &, const QString &, int, bool, const QString &,
                                      const QString &, int, int, int &, int &)
{
    NotSupported(__func__);
}
bool TQuorDMBase::InsertLoggerDataAnalog(int, TDateTime, int, double, bool) { NotSupported(__func__); }
bool TQuorDMBase::InsertLoggerDataBinary(int, TDateTime, int, bool, bool) { NotSupported(__func__); }
void TQuorDMBase::InsertLoggerDataAnalogBatch(int, int, const QByteArray &, int &, int &) { NotSupported(__func__); }
void TQuorDMBase::InsertLoggerDataBinaryBatch(int, int, const QByteArray &, int &, int &) { NotSupported(__func__); }
bool TQuorDMBase::InsertSourceFile(int, const QString &, TDateTime, TDateTime, int &) { NotSupported(__func__); }
bool TQuorDMBase::InsertRq(const TQuorRqDeviceRec &) { NotSupported(__func__); }
int TQuorDMBase::InsertRqUserPIN(const QString &, quint16, int, int &) { NotSupported(__func__); }
bool TQuorDMBase::InsertRqChannel(const TQuorRqChannelRec &, int &, int &) { NotSupported(__func__); }
bool TQuorDMBase::InsertRqProcess(int, const QString &, int &) { NotSupported(__func__); }
void TQuorDMBase::InsertRqDataAnalogBatch(int, int, const QByteArray &, int &, int &) { NotSupported(__func__); }
void TQuorDMBase::InsertRqDataBinaryBatch(int, int, const QByteArray &, int &, int &) { NotSupported(__func__); }
void TQuorDMBase::InsertRqAlarmBatch(int, int, const QByteArray &, int &, int &) { NotSupported(__func__); }
bool TQuorDMBase::GetExistsSource(int, const QString &) { NotSupported(__func__); }
void TQuorDMBase::DeleteByChannel(int, TDateTime, bool) { NotSupported(__func__); }
void TQuorDMBase::GetDevIdVirtChans(int, std::vector<int> &) { NotSupported(__func__); }
bool TQuorDMBase::CompressDataChannel(TDataType, int, bool, TDateTime, const TCompressProgressFunc &, void *, int &,
                                      int &, int &)
{
    NotSupported(__func__);
}
void TQuorDMBase::CompressDataPart(TDataType, int, std::optional<TDateTime>, std::optional<TDateTime>, TDateTime &,
                                   bool &, int &, int &)
{
    NotSupported(__func__);
}

// Connections and selections.
QSqlDatabase TQuorDMBase::GetConn() { NotSupported(__func__); }
// SelectThreadForm calls a prepare method and then the matching getter, so a module that offers a
// selection overrides them as a pair, together with the counting and alarm state methods that the
// form's callbacks reach.
void TQuorDMBase::PrepareSelectFlatData(const QString &, TDateTime, TDateTime) { NotSupported(__func__); }
void TQuorDMBase::PrepareSelectOnlineFlatData(const QString &, int) { NotSupported(__func__); }
TQuorSelectProc *TQuorDMBase::GetSelectFlatDataProc() { NotSupported(__func__); }
TQuorSelectProc *TQuorDMBase::GetSelectOnlineFlatDataProc() { NotSupported(__func__); }
quint32 TQuorDMBase::ReadDbVersion(const QSqlDatabase &) { NotSupported(__func__); }
void TQuorDMBase::ExecScript(const QSqlDatabase &, const QString &) { NotSupported(__func__); }
int TQuorDMBase::GetSpid() { NotSupported(__func__); }
void TQuorDMBase::SelectDevicesVirtChansDataBounds(TQuorChannelInfoList *, bool, int) { NotSupported(__func__); }
void TQuorDMBase::ReadLastSQLServerUTCTime() { NotSupported(__func__); }
int TQuorDMBase::GetDataCntForChannelInterval(int, TDateTime, TDateTime) { NotSupported(__func__); }
int TQuorDMBase::GetDataCntForChannelOnlineHist(int, int) { NotSupported(__func__); }
void TQuorDMBase::GetLastAlarmStates(const QString &, TFlatDataLists &, TDateTime) { NotSupported(__func__); }
void TQuorDMBase::SelectMarginSampleBinDateState(TFlatDataLists &, bool, TDateTime) { NotSupported(__func__); }
void TQuorDMBase::CloseMonitorConn() { NotSupported(__func__); }
TQuorProcDataset *TQuorDMBase::GetOnlineValuesProc() { NotSupported(__func__); }

// Creating, checking and upgrading a database.
void TQuorDMBase::GetDbGuid(QString &) { NotSupported(__func__); }
// VerifiedAccess depends on this method, TestDbAccess and VerifyAllObjects. A module that lacks
// one of them makes ConnectAndVerify throw when that step is reached; it does not return 0.
quint8 TQuorDMBase::TestServer(const TConnParams &) { NotSupported(__func__); }
quint8 TQuorDMBase::TestDbAccess(const TConnParams &) { NotSupported(__func__); }
void TQuorDMBase::IsRestrictedWriteAvail() { NotSupported(__func__); }
quint8 TQuorDMBase::VerifyAllObjects(const TConnParams &) { NotSupported(__func__); }
quint8 TQuorDMBase::HasCreateDbRights(const TConnParams &) { NotSupported(__func__); }
quint8 TQuorDMBase::DbExists(const TConnParams &) { NotSupported(__func__); }
bool TQuorDMBase::IsDbEmpty(const TConnParams &) { NotSupported(__func__); }
void TQuorDMBase::GetDatabaseList(const TConnParams &, QString &) { NotSupported(__func__); }
void TQuorDMBase::CreateDb(const TConnParams &) { NotSupported(__func__); }
bool TQuorDMBase::CreateDbObjects(const TConnParams &, const TProgressFunc &, void *) { NotSupported(__func__); }
quint32 TQuorDMBase::ReadDbVersionOnSettingsConn(const TConnParams &) { NotSupported(__func__); }
void TQuorDMBase::GetAlterScriptFileName(QString &) { NotSupported(__func__); }

// Device, channel, compression and global properties; the event log.
void TQuorDMBase::GetDeviceProperties(TQuorDeviceProperties &) { NotSupported(__func__); }
void TQuorDMBase::SetDeviceProperties(const TQuorDeviceProperties &) { NotSupported(__func__); }
void TQuorDMBase::GetChannelProperties(TQuorChannelProperties &) { NotSupported(__func__); }
void TQuorDMBase::SetChannelProperties(const TQuorChannelProperties &) { NotSupported(__func__); }
void TQuorDMBase::SelectOacConf(std::vector<TOacConfListItem> &) { NotSupported(__func__); }
void TQuorDMBase::GetOacConf(TQuorOacConf &) { NotSupported(__func__); }
void TQuorDMBase::SetOacConf(const TQuorOacConf &) { NotSupported(__func__); }
bool TQuorDMBase::GetGlobalConf(bool &, bool &, bool &) { NotSupported(__func__); }
void TQuorDMBase::SetGlobalConf(int, int, int) { NotSupported(__func__); }
void TQuorDMBase::CloseSettingsConn() { NotSupported(__func__); }
TQuorRowSet TQuorDMBase::GetEventLogQuery() { NotSupported(__func__); }

// Alarm notifications.
bool TQuorDMBase::DANInsertConf(const TQuorDANConf &, int &) { NotSupported(__func__); }
bool TQuorDMBase::DANUpdateConf(const TQuorDANConf &) { NotSupported(__func__); }
void TQuorDMBase::DANDeleteConf(int) { NotSupported(__func__); }
void TQuorDMBase::DANInsDelConfUserBind(int, int, int, bool) { NotSupported(__func__); }
void TQuorDMBase::DANInsDelConfGroupBind(int, int, int, bool) { NotSupported(__func__); }
void TQuorDMBase::DANInsDelChanRestrict(int, int, bool, int, bool) { NotSupported(__func__); }
void TQuorDMBase::GetDANChanRestricts(int, bool, TQuorChannelInfoList *) { NotSupported(__func__); }
TQuorRowSet TQuorDMBase::GetDANConfsQuery() { NotSupported(__func__); }
TQuorRowSet TQuorDMBase::GetDANConfUserBindsQuery(int) { NotSupported(__func__); }
TQuorRowSet TQuorDMBase::GetDANConfGrpBindsQuery(int) { NotSupported(__func__); }

// User views, users and groups.
TQuorRowSet TQuorDMBase::GetUVViewsQuery() { NotSupported(__func__); }
TQuorRowSet TQuorDMBase::GetUVViewUsersBindsQuery(int) { NotSupported(__func__); }
TQuorRowSet TQuorDMBase::GetUVViewGroupBindsQuery(int) { NotSupported(__func__); }
bool TQuorDMBase::UVInsertView(const QString &, int &) { NotSupported(__func__); }
bool TQuorDMBase::UVUpdateView(int, const QString &) { NotSupported(__func__); }
void TQuorDMBase::UVDeleteView(int) { NotSupported(__func__); }
void TQuorDMBase::UVInsDelViewUserBind(int, int, int, bool) { NotSupported(__func__); }
void TQuorDMBase::GetUVViewDevsBinds(int, TQuorChannelInfoList *) { NotSupported(__func__); }
void TQuorDMBase::UVInsDelViewDevBind(int, int, int, bool) { NotSupported(__func__); }
void TQuorDMBase::UVInsDelViewGroupBind(int, int, int, bool) { NotSupported(__func__); }
bool TQuorDMBase::UVCanLogIn(const QString &, const QString &) { NotSupported(__func__); }
void TQuorDMBase::UVInsertPreDev(int, int) { NotSupported(__func__); }
void TQuorDMBase::UVDeleteAllPreDev(int) { NotSupported(__func__); }
TQuorRowSet TQuorDMBase::GetUVViewPreDevsQuery(int) { NotSupported(__func__); }
TQuorRowSet TQuorDMBase::GetUsersQuery() { NotSupported(__func__); }
TQuorRowSet TQuorDMBase::GetUserGroupsQuery() { NotSupported(__func__); }
TQuorRowSet TQuorDMBase::GetGroupUserBindsQuery(int) { NotSupported(__func__); }
bool TQuorDMBase::InsertUser(const TQuorUserRec &, int &) { NotSupported(__func__); }
bool TQuorDMBase::UpdateUser(const TQuorUserRec &, bool) { NotSupported(__func__); }
void TQuorDMBase::DeleteUser(int) { NotSupported(__func__); }
void TQuorDMBase::InsertUserGroup(const QString &, int &) { NotSupported(__func__); }
void TQuorDMBase::UpdateUserGroup(int, const QString &) { NotSupported(__func__); }
void TQuorDMBase::DeleteUserGroup(int) { NotSupported(__func__); }
void TQuorDMBase::InsDelGroupUserBind(int, int, int, bool) { NotSupported(__func__); }

// Notes and events.
bool TQuorDMBase::InsUpdNote(int, const QString &, TDateTime) { NotSupported(__func__); }
void TQuorDMBase::SearchFlatItemInsUpdNote(int, const QString &, TDateTime) { NotSupported(__func__); }
bool TQuorDMBase::ReadNote(int, bool &, TDateTime, QString &, TDateTime &, QString &, int &) { NotSupported(__func__); }
void TQuorDMBase::SelectNotesHistory(int, std::vector<TNote> *) { NotSupported(__func__); }
void TQuorDMBase::InsertEvent(const QString &, int, int) { NotSupported(__func__); }

// Changes the note of one sample in the loaded history, in the database and in memory together.
// AFlatDataIndex selects the list, ATime the sample in it; online lists are not searched.
void TQuorDMBase::InsUpdNoteOfLoadedSample(const QString &AWhere, int AFlatDataIndex, const QString &ANote,
                                           TDateTime ATime)
{
    if (!HistFlatDataLists)
        throw EQuorBase(AWhere + QStringLiteral(": FlatDataList not assigned"));
    if (AFlatDataIndex < 0 || AFlatDataIndex >= HistFlatDataLists->Count())
        throw EQuorBase(AWhere + QStringLiteral(": idFlatData not found"));
    TFlatData *e = HistFlatDataLists->GetItem(AFlatDataIndex);
    // Binary search, which needs the items in ascending order of time. With 5 items it starts at
    // index 2; for a later time the range becomes 3 to 4 and index 3 is tried next. An empty list
    // gives hi = -1 and skips the loop.
    int lo = 0, hi = e->Items.Count() - 1;
    TFlatItem *found = nullptr;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        TFlatItem &it = e->Items[mid];
        // The times have to be exactly equal, so ATime should be the value taken from a loaded
        // item, not one rebuilt from rounded text. If several items share the time, whichever is
        // met first is used.
        if (it.DateTime() == ATime) {
            found = &it;
            break;
        }
        if (it.DateTime() < ATime)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    if (!found)
        throw EQuorBase(AWhere + QStringLiteral(": flatItem not found by DateTime"));
    // The database comes first: the sample in memory changes only when the module reports success,
    // so the two do not drift apart. An empty note clears the mark that a note exists.
    if (InsUpdNote(found->ChannelInfo->GetDbIdChannel(), ANote, found->DateTime2())) {
        found->SetNote(ANote);
        found->NoteExists = !ANote.isEmpty();
    }
}

QString TQuorDMBase::LocateScript(const QString &AName)
{
    const QString found = locateBesideExe(AName);
    if (QFileInfo::exists(found))
        return found;
#ifdef QUOR_SQL_DIR
    const QString dev = QStringLiteral(QUOR_SQL_DIR "/") + AName;
    if (QFileInfo::exists(dev))
        return dev;
#endif
    // Nothing was found, but the path beside the program is returned all the same. Callers have to
    // be ready for a file that does not exist.
    return found;
}

// Replaces the contents of the list with one entry per row, in row order. If a row cannot be read,
// the exception leaves the rows before it in the list.
void TQuorDMBase::FillChannelList(TQuorChannelInfoList *AList, const TQuorRowSet &ARows)
{
    if (!AList)
        return;
    AList->Clear();
    for (int i = 0; i < ARows.RecordCount(); ++i) {
        // A new record for each row matters: optional columns that are null do not overwrite their
        // fields, so a reused record would carry values over from the previous channel.
        TDeviceChannel c;
        ReadChannelRecord(c, TQuorRowRef(ARows, i));
        AList->Add(std::make_unique<TQuorChannelInfo>(c));
    }
}

// The versions an alter script may step from are the same for every database.
int TQuorDMBase::GetUpgradeVerCount() { return int(UpgradeDbVerList().size()); }

bool TQuorDMBase::IsUpgradeVerAt(int AIndex, quint32 AVersion)
{
    const QList<quint32> &list = UpgradeDbVerList();
    // The range is tested before the element is read, so an index below 0 or past the end answers
    // false and a caller can probe without asking for the count first.
    return AIndex >= 0 && AIndex < list.size() && list[AIndex] == AVersion;
}
