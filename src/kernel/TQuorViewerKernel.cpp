#include "kernel/TQuorViewerKernel.h"

#include "db/QuorDbWait.h"
#include "db/QuorProcDataset.h"
#include "model/QuorAppFolders.h"
#include "model/QuorExceptions.h"
#include "platform/AppRegIni.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"

#include "kernel/QuorSelectOutcome.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <array>
#include <utility>

namespace {

// Companion channel type codes: a shown device always brings the channel of its device type's
// last type code into the history selection.
constexpr std::array<int, 9> CompanionCodes = {17, 22, 27, 37, 55, 63, 100, 109, 118};

int companionCodeOf(TDevType ADevType)
{
    switch (ADevType) {
    case 0: return 17;
    case 1: return 22;
    case 2: return 27;
    case 3: return 37;
    case 5: return 55;
    case 6: return 63;
    case 10: return 100;
    case 11: return 109;
    case 12: return 118;
    default: return 0;
    }
}

TDateTime nowDateTime()
{
    return dt::now();
}

} // namespace

TQuorViewerKernel::TQuorViewerKernel(int ARefreshPeriodMs, int ATimeInfoPeriodMs, int ASleepMs)
    : Settings(std::make_unique<TQuorViewerSettings>()), SettingsAuto(std::make_unique<TQuorViewerSettingsAuto>()),
      PanicEvaluator(std::make_unique<TQuorPanicEvaluator>(TPanicLog::DefaultFolderIn(QuorAppFolders::AppDataFolder))),
      MonitorThread(std::make_unique<TMonitorThread>(ARefreshPeriodMs, ATimeInfoPeriodMs, ASleepMs))
{
    // Set once, before the thread ever runs.
    MonitorThread->SetOnRefresh([this] { HandleMonitorRefresh(); });
    MonitorThread->SetOnTimeInfo([this](int s) { HandleMonitorTimeInfo(s); });
    MonitorThread->SetOnError([this](const QString &m) { HandleMonitorError(m); });
    // A skipped alarm row is shown where the monitor's failures are shown.
    PanicEvaluator->OnUnknownChannel = [this](const QString &m) { HandleMonitorError(m); };
}

TQuorViewerKernel::~TQuorViewerKernel()
{
    // The monitor first: no tick may reach a kernel that is half gone.
    MonitorThread.reset();
    if (DM) {
        DM->OnDataReset = nullptr;
        DM->OnError = nullptr;
    }
    ShownChannels.Clear();
    OnlineChannels.Clear();
    OnlineChartChannels.Clear();
    AllChannels.Clear();
}

void TQuorViewerKernel::SetRegKey(const QString &AKey)
{
    RegKey = AKey + QStringLiteral("\\") + QStringLiteral("Quor");
}

void TQuorViewerKernel::SetDM(TQuorDMBase *ADM)
{
    ClearChannels();
    if (DM && DM != ADM) {
        // The previous module must not call into this kernel any more.
        DM->OnDataReset = nullptr;
        DM->OnError = nullptr;
    }
    DM = ADM;
    if (DM) {
        DM->OnDataReset = [this](QObject *s) { HandleDMDataReset(s); };
        DM->OnError = [this](QObject *s, const QString &m) { HandleDMError(s, m); };
    }
}

// ---- viewing ----

void TQuorViewerKernel::StartViewing()
{
    LoadAutoSettings();
    if (Settings->LoadLastIntervalOnFullRefresh && OnRestoreInterval)
        OnRestoreInterval(this, SettingsAuto->IntervalFrom, SettingsAuto->IntervalTo);
    m_viewingFailed = false;
    if (OnStartViewing)
        OnStartViewing(this);
    ReloadChannels();
    // The reload of a reconnect failed again (the round that asked for it ends viewing), or
    // this start's own reload has ended viewing: nothing may start monitoring here.
    if ((m_reconnecting && !m_reconnectError.isEmpty()) || m_viewingFailed)
        return;
    SetMonitoring(true);
    QString text;
    if (DM)
        text = QStringLiteral("Connection to database was re-established\r\n\r\n");
    try {
        text += GetDbConnParsViewerSettingsText();
    } catch (const EQuorBase &e) {
        text += e.message();
    }
    PanicEvaluator->Writer->PostMessage(text);
    WritePendingEvents();
}

void TQuorViewerKernel::StopViewing()
{
    SaveAutoSettings();
    SetMonitoring(false);
    // A running selection still uses the connection: cancel it and let it end before the
    // connection closes.
    m_stopping = true;
    try {
        WaitWhileBusy();
        if (DM)
            DM->CloseConn();
        ClearChannels();
    } catch (...) {
        m_stopping = false;
        throw;
    }
    m_stopping = false;
    m_reloadPending = false;
}

void TQuorViewerKernel::WaitWhileBusy()
{
    TNotifyEvent calledHistory;
    TNotifyEvent calledOnline;
    bool first = true;
    while (Busy) {
        // Each stage of a load has its own cancel (the thread's, then the grid's column build):
        // cancel every stage that shows up while waiting.
        if (first || (HistoryCancelProc && !calledHistory)) {
            if (HistoryCancelProc) {
                calledHistory = HistoryCancelProc;
                CancelSelectData(nullptr);
            }
        }
        if (OnlineCancelProc && !calledOnline) {
            calledOnline = OnlineCancelProc;
            CancelSelectOnlineData(nullptr);
        }
        first = false;
        if (!Busy)
            break;
        // The completion and the column build arrive as messages; the user's input waits.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        if (Busy)
            QThread::msleep(10);
        if (!HistoryCancelProc)
            calledHistory = nullptr;
        if (!OnlineCancelProc)
            calledOnline = nullptr;
    }
}

void TQuorViewerKernel::ClearChannels()
{
    if (Busy)
        WaitWhileBusy();
    OnlineChartChannels.Clear();
    AllChannels.Clear();
    RecomputeSelection();
    PanicEvaluator->Reset();
    if (OnPanicsEvaluated)
        OnPanicsEvaluated(PanicEvaluator.get(), Settings.get());
    if (OnLoadChannels)
        OnLoadChannels(&AllChannels);
}

void TQuorViewerKernel::ReloadChannels()
{
    if (!DM)
        return;
    // The running selection and the online chart use the channel objects: reloading now
    // would free them under their feet. The reload runs when they have ended.
    if (SelectionActive() || m_reloadHolds > 0) {
        m_reloadPending = true;
        return;
    }
    m_reloadPending = false;
    // Viewing ended on a list that cannot be loaded: only a new start tries again.
    if (m_viewingFailed)
        return;
    QString error;
    if (LoadChannelList(error))
        return;
    if (m_reconnecting) {
        // The reload of the reconnect below: it reports, the round that reconnects decides.
        m_reconnectError = error;
        return;
    }
    uiSeam().information(nullptr, rs(rsid::Information), rs(rsid::ChannelsChangedReconnect));
    // One reconnect. The same list failing again would reconnect for ever, so the second
    // failure ends viewing and is reported once.
    m_reconnecting = true;
    m_reconnectError.clear();
    try {
        StopViewing();
        StartViewing();
    } catch (...) {
        m_reconnecting = false;
        m_reconnectError.clear();
        throw;
    }
    m_reconnecting = false;
    const QString again = std::exchange(m_reconnectError, QString());
    if (again.isEmpty())
        return;
    m_viewingFailed = true;
    ClearChannels();
    if (OnError)
        OnError(this, again);
}

bool TQuorViewerKernel::LoadChannelList(QString &AError)
{
    try {
        const TSelChIdentArr kept = AllChannels.GetSelection();
        OnlineChartChannels.Clear();
        AllChannels.Clear();
        RecomputeSelection();
        DM->LoadChannels(&AllChannels, false, Settings->SelectDevChansOrder);
        AllChannels.SetSelection(kept);
        PanicEvaluator->RelinkChannels(AllChannels);
        RecomputeSelection();
        if (OnLoadChannels)
            OnLoadChannels(&AllChannels);
        return true;
    } catch (const EQuorBase &e) {
        AError = e.message();
    } catch (const std::exception &e) {
        AError = QString::fromUtf8(e.what());
    }
    // Whatever part of the list was read is not shown.
    OnlineChartChannels.Clear();
    AllChannels.Clear();
    return false;
}

void TQuorViewerKernel::RefreshChannels()
{
    ReloadChannels();
}

void TQuorViewerKernel::BusyEnded()
{
    if (m_reloadPending && !m_stopping && !SelectionActive() && m_reloadHolds == 0)
        ReloadChannels();
}

void TQuorViewerKernel::BeginReloadHold()
{
    ++m_reloadHolds;
}

void TQuorViewerKernel::EndReloadHold()
{
    if (m_reloadHolds == 0 || --m_reloadHolds > 0 || !m_reloadPending)
        return;
    // Not inside the closing window's unwinding: the reload may ask and reconnect.
    QTimer::singleShot(0, this, [this] { SlotGuard::run([this] { BusyEnded(); }); });
}

void TQuorViewerKernel::HandleSelectionChanged()
{
    RecomputeSelection();
    if (OnSelectionRecomputed)
        OnSelectionRecomputed(this);
}

// ---- selection ----

void TQuorViewerKernel::RecomputeSelection()
{
    ShownChannels.Clear();
    OnlineChannels.Clear();
    TQuorChannelInfo *last = nullptr;
    for (TQuorChannelInfo *c : AllChannels) {
        const bool joinShown = (c->IsJoinMaster() && c->JoinSelected) ||
                               (c->IsJoinSlave() && c->JoinMaster->JoinSelected);
        if (c->Selected || joinShown) {
            if (last && last->GetSerialNumber() != c->GetSerialNumber())
                AddJoinChannels(last);
            ShownChannels.Add(c);
            last = c;
        }
        if ((c->Selected || (c->IsJoinMaster() && c->JoinSelected)) && c->IsOnline())
            OnlineChannels.Add(c);
    }
    if (last)
        AddJoinChannels(last);
    if (OnStateChanged)
        OnStateChanged(this);
    RefreshDataBounds(true);
}

void TQuorViewerKernel::AddJoinChannels(const TQuorChannelInfo *ALast)
{
    const int serial = ALast->GetSerialNumber();
    const TChannelTypeCodeSet present = AllChannels.GetTypeCodeSet(serial);
    bool any = false;
    for (int code : CompanionCodes)
        any = any || present.test(std::size_t(code));
    if (!any)
        return;
    const int code = companionCodeOf(ALast->GetDeviceType());
    if (code == 0 || !present.test(std::size_t(code)))
        return;
    for (TQuorChannelInfo *c = AllChannels.FindFirst(serial, code); c; c = AllChannels.FindNext())
        if (ShownChannels.IndexOf(c) < 0)
            ShownChannels.Add(c);
}

void TQuorViewerKernel::RefreshDataBounds(bool AExistenceOnly)
{
    if (ShownChannels.IsEmpty()) {
        if (DM)
            DM->ResetSelection();
        DataExist = false;
        if (OnNoChannels)
            OnNoChannels(this);
    } else {
        const QString ids = ShownChannels.GetIdsText();
        bool found = false;
        if (AExistenceOnly) {
            found = DM && DM->IsAnyData(ids);
            FirstDataDate = LastDataDate = 0;
        } else if (DM) {
            found = DM->GetFirstLastDataDate(ids, FirstDataDate, LastDataDate);
        }
        if (found) {
            DataExist = true;
            if (OnDataBounds)
                OnDataBounds(this, !AExistenceOnly, FirstDataDate, LastDataDate);
        } else {
            DataExist = false;
            if (OnNoData)
                OnNoData(this);
        }
    }
    if (OnDataBoundsUpdated)
        OnDataBoundsUpdated(this);
    if (OnStateChanged)
        OnStateChanged(this);
}

void TQuorViewerKernel::RefreshFirstLastDates()
{
    RefreshDataBounds(false);
}

void TQuorViewerKernel::SetInterval(QObject *, TDateTime AFrom, TDateTime ATo)
{
    IntervalFrom = AFrom;
    IntervalTo = ATo;
    SettingsAuto->IntervalFrom = AFrom;
    SettingsAuto->IntervalTo = ATo;
    if (OnStateChanged)
        OnStateChanged(this);
    if (DM)
        DM->ResetSelection();
}

bool TQuorViewerKernel::CanShowData() const
{
    return !ShownChannels.IsEmpty() && DataExist && !Busy;
}

// ---- history selection ----

int TQuorViewerKernel::DurationSec() const
{
    return m_selectClock.isValid() ? int(m_selectClock.elapsed() / 1000) : 0;
}

void TQuorViewerKernel::SelectData()
{
    if (!CanShowData())
        throw EQuorAppView(QStringLiteral("[internal] TQuorViewerKernel.SelectData - CanShowData = False"));
    HistoryCancelProc = nullptr;
    if (OnBeforeSelectData)
        OnBeforeSelectData(this);
    Busy = true;
    SelectStart = nowDateTime();
    m_selectClock.start();
    try {
        TSelectCancelProc cancel;
        DM->SelectDataStart(
            &ShownChannels, cancel, [this](TSelectDataThreadResult *s) { HandleSelectDataFinish(s); },
            [this](int c, TSelectConfirmKind k, bool &go) { HandleSelectDataConfirm(c, k, go); },
            [this](TSelectDataStep st, int p) { HandleSelectDataProgress(st, p); }, IntervalFrom, IntervalTo);
        if (cancel && Busy)
            HistoryCancelProc = [cancel](QObject *) { cancel(); };
    } catch (...) {
        // Nothing was started: nothing will ever end the selection.
        Busy = false;
        HistoryCancelProc = nullptr;
        throw;
    }
}

void TQuorViewerKernel::CancelSelectData(QObject *Sender)
{
    if (HistoryCancelProc) {
        const TNotifyEvent proc = HistoryCancelProc; // it may replace itself
        proc(Sender);
    }
}

void TQuorViewerKernel::HandleSelectDataFinish(TSelectDataThreadResult *Sender)
{
    int code = 0;
    QString msg;
    if (!QuorSelectOutcome::Read(Sender, code, msg))
        throw EQuorAppView(QStringLiteral("Internal error - TQuorViewerKernel.HandleSelectDataFinish - Unknown Sender"));
    const auto result = TSelectDataResult(code);
    if (result == sdrError || result == sdrRunning) {
        Busy = false;
        HistoryCancelProc = nullptr;
        if (OnLoadFailed)
            OnLoadFailed(this, msg);
        else if (OnError)
            OnError(this, msg);
    } else {
        HistoryCancelProc = OnCancelColumnsBuild;
    }
    // From here the grid's column build ends the selection. A handler that fails (or none)
    // never starts that build: the selection ends here, or nothing would end Busy and
    // stopping viewing would wait for ever.
    const bool waitsForGrid = Busy;
    try {
        if (OnSelectDataFinish)
            OnSelectDataFinish(this, QuorSelectOutcome::FinalDataSet(Sender), DurationSec(), result, msg);
    } catch (...) {
        if (waitsForGrid && Busy)
            EndSelectData(true);
        throw;
    }
    if (waitsForGrid && Busy && !OnSelectDataFinish)
        EndSelectData(result == sdrCancelled);
    if (!Busy)
        BusyEnded();
}

void TQuorViewerKernel::EndSelectData(bool ACancelled)
{
    HistoryCancelProc = nullptr;
    Busy = false;
    if (OnSelectDataEnd)
        OnSelectDataEnd(ACancelled);
    BusyEnded();
}

// ---- online chart selection ----

void TQuorViewerKernel::SelectOnlineFlatData(int AHistLenInSec)
{
    if (AHistLenInSec <= 0)
        throw EQuorAppView(QStringLiteral("[internal] TQuorViewerKernel.SelectOnlineFlatData - AHistLenInSec <= 0"));
    if (OnlineChartChannels.IsEmpty())
        throw EQuorAppView(QStringLiteral("[internal] TQuorViewerKernel.SelectOnlineFlatData - No channels choosed"));
    // One selection at a time: a second one would take the running one's busy state and
    // lists, and the first chart would open over them.
    if (SelectionActive())
        throw EQuorAppView(QStringLiteral("[internal] TQuorViewerKernel.SelectOnlineFlatData - A selection is running"));
    OnlineCancelProc = nullptr;
    if (OnBeforeSelectOnlineData)
        OnBeforeSelectOnlineData(this);
    Busy = true;
    SelectStart = nowDateTime();
    m_selectClock.start();
    try {
        if (!DM)
            throw EQuorAppView(QStringLiteral("[internal] TQuorViewerKernel.SelectOnlineFlatData - DM not assigned"));
        DM->ReadLastSQLServerUTCTime();
        TSelectCancelProc cancel;
        DM->SelectFlatDataStart(
            &OnlineChartChannels, AHistLenInSec, cancel,
            [this](TSelectDataThreadResult *s) { HandleSelectOnlineDataFinish(s); },
            [this](int c, TSelectConfirmKind k, bool &go) { HandleSelectDataConfirm(c, k, go); },
            [this](TSelectDataStep st, int p) { HandleSelectOnlineDataProgress(st, p); });
        if (cancel && Busy)
            OnlineCancelProc = [cancel](QObject *) { cancel(); };
    } catch (...) {
        Busy = false;
        OnlineCancelProc = nullptr;
        throw;
    }
}

void TQuorViewerKernel::CancelSelectOnlineData(QObject *Sender)
{
    if (OnlineCancelProc) {
        const TNotifyEvent proc = OnlineCancelProc;
        proc(Sender);
    }
}

void TQuorViewerKernel::HandleSelectOnlineDataFinish(TSelectDataThreadResult *Sender)
{
    int code = 0;
    QString msg;
    if (!QuorSelectOutcome::Read(Sender, code, msg))
        throw EQuorAppView(
            QStringLiteral("Internal error - TQuorViewerKernel.HandleSelectOnlineDataFinish - Unknown Sender"));
    OnlineCancelProc = nullptr;
    Busy = false;
    auto result = TSelectDataResult(code);
    // While viewing stops the chart must not open: the selection counts as cancelled.
    if (m_stopping) {
        result = sdrCancelled;
        msg.clear();
    }
    // The chart that opens now takes its new points from the server's time of the selection on.
    if (result == sdrDone && DM && DM->OnlineFlatDataLists)
        OnlineChartFeed.Start(dt::incMinute(DM->LastServerUtcTime, DM->TimeShift), *DM->OnlineFlatDataLists);
    m_onlineChartRunning = true;
    try {
        if (OnSelectOnlineDataFinish)
            OnSelectOnlineDataFinish(this, DurationSec(), result, msg);
    } catch (...) {
        m_onlineChartRunning = false;
        if (DM)
            DM->FreeOnlineFlatDataLists();
        BusyEnded();
        throw;
    }
    m_onlineChartRunning = false;
    if (DM)
        DM->FreeOnlineFlatDataLists();
    BusyEnded();
}

void TQuorViewerKernel::SelectOnlineFlatDataAddition(TFlatDataLists &ALists)
{
    quorflat::SelectOnlineFlatDataAddition(ALists, OnlineChartChannels, OnlineRows(), OnlineChartFeed);
}

const TFlatDataLists *TQuorViewerKernel::OnlineChartLists() const
{
    return DM ? DM->OnlineFlatDataLists.get() : nullptr;
}

int TQuorViewerKernel::TimeShift() const
{
    return DM ? DM->TimeShift : 0;
}

// ---- relays ----

void TQuorViewerKernel::HandleSelectDataProgress(TSelectDataStep AStep, int APercent)
{
    if (OnSelectDataProgress)
        OnSelectDataProgress(AStep, APercent);
}

void TQuorViewerKernel::HandleSelectOnlineDataProgress(TSelectDataStep AStep, int APercent)
{
    if (OnSelectOnlineDataProgress)
        OnSelectOnlineDataProgress(AStep, APercent);
}

void TQuorViewerKernel::HandleSelectDataConfirm(int ACount, TSelectConfirmKind AKind, bool &AContinue)
{
    // No question while viewing stops: the selection is being cancelled anyway.
    if (m_stopping) {
        AContinue = false;
        return;
    }
    if (OnConfirmRecordCount)
        OnConfirmRecordCount(ACount, AKind, AContinue);
}

void TQuorViewerKernel::HandleDMDataReset(QObject *)
{
    if (OnDataReset)
        OnDataReset(this);
}

void TQuorViewerKernel::HandleDMError(QObject *, const QString &AMsg)
{
    // A refused note is the asking window's to show; it does not end the session.
    if (m_noteRefusal) {
        *m_noteRefusal = AMsg;
        return;
    }
    if (OnError)
        OnError(this, AMsg);
}

void TQuorViewerKernel::HandleMonitorRefresh()
{
    // The window waits for a statement of the same connection: this tick is left out (the
    // next one comes in a refresh period).
    if (quordbwait::Waiting())
        return;
    if (OnMonitorRefresh)
        OnMonitorRefresh(this);
    RefreshOnlineValues();
    // A refresh skipped for a locked database does not wait for the lock in the check either.
    if (Settings->OnlineCheckNewDevChansFromHistory && !m_busySince.isValid())
        CheckChannelListChanged();
}

void TQuorViewerKernel::HandleMonitorTimeInfo(int ASeconds)
{
    if (OnMonitorTimeInfo)
        OnMonitorTimeInfo(this, ASeconds);
}

void TQuorViewerKernel::HandleMonitorError(const QString &AMsg)
{
    // The rows of a failed refresh are not shown any more; the next refresh reads them afresh.
    if (TQuorProcDataset *ds = OnlineValuesProc())
        ds->Close();
    if (OnMonitorError)
        OnMonitorError(this, AMsg);
}

void TQuorViewerKernel::CheckChannelListChanged()
{
    if (!DM)
        return;
    TQuorChannelInfoList temp(true);
    try {
        DM->SelectDevicesVirtChans(true, &temp, 0, true, false, Settings->SelectDevChansOrder);
    } catch (const EQuorDbBusy &) {
        return;  // locked by another program: checked again at the next refresh
    }
    const bool same = TQuorChannelInfoList::SameChannels(AllChannels, temp);
    if (OnChannelListChecked)
        OnChannelListChecked(same);
}

// ---- settings ----

::AppRegIni &TQuorViewerKernel::SettingsStore()
{
    if (QuorAppFolders::AppRegIni)
        return *QuorAppFolders::AppRegIni;
    if (!m_ownStore)
        m_ownStore = std::make_unique<::AppRegIni>();
    return *m_ownStore;
}

void TQuorViewerKernel::LoadViewerSettings()
{
    Settings->ReadFromIni(SettingsStore());
}

void TQuorViewerKernel::SaveViewerSettings()
{
    ::AppRegIni &ini = SettingsStore();
    Settings->WriteToIni(ini);
    ini.UpdateFile();
}

void TQuorViewerKernel::LoadAutoSettings()
{
    SettingsAuto->ReadFromIni(SettingsStore());
}

void TQuorViewerKernel::SaveAutoSettings()
{
    ::AppRegIni &ini = SettingsStore();
    SettingsAuto->WriteToIni(ini);
    ini.UpdateFile();
}

void TQuorViewerKernel::LoadAndApplyViewerSettings()
{
    LoadViewerSettings();
    if (DM)
        DM->SetViewerSettings(Settings.get());
    BuildDateTimeFormats(Settings->ShowThousandthsSecs);
}

void TQuorViewerKernel::ApplyViewerSettings(QObject *, const TQuorViewerSettings &ASettings)
{
    Settings->Assign(ASettings);
    if (DM)
        DM->SetViewerSettings(Settings.get());
    SaveViewerSettings();
    BuildDateTimeFormats(Settings->ShowThousandthsSecs);
}

void TQuorViewerKernel::SetSelectDevChansOrder(int AOrder)
{
    Settings->SelectDevChansOrder = AOrder;
    SaveViewerSettings();
}

// ---- monitoring and alarms ----

void TQuorViewerKernel::SetMonitoring(bool AOn)
{
    if (AOn) {
        MonitorThread->Resume();
        HandleMonitorRefresh();
    } else {
        MonitorThread->Suspend();
        if (DM)
            DM->CloseMonitorConn();
    }
    PanicEvaluator->Writer->PostMessage(
        QStringLiteral("Online monitoring %1.").arg(MonitorThread->Suspended() ? QStringLiteral("stopped")
                                                                                : QStringLiteral("started")));
}

bool TQuorViewerKernel::Monitoring() const
{
    return !MonitorThread->Suspended();
}

TQuorProcDataset *TQuorViewerKernel::OnlineValuesProc() const
{
    try {
        return DM ? DM->GetOnlineValuesProc() : nullptr;
    } catch (const std::exception &) {
        return nullptr;
    }
}

const TQuorRowSet *TQuorViewerKernel::OnlineRows() const
{
    const TQuorProcDataset *ds = OnlineValuesProc();
    return ds && ds->Active() ? &ds->Rows : nullptr;
}

void TQuorViewerKernel::ReadOnlineRows()
{
    TQuorProcDataset *ds = DM->GetOnlineValuesProc();
    // A closed dataset (the first refresh, or the first after a failure) is opened; the data
    // module keeps the procedure's parameters current.
    const bool firstRead = !ds->Active();
    try {
        if (firstRead)
            ds->Open();
        else
            ds->Refresh();
    } catch (const EQuorDbBusy &) {
        throw;  // skipped: the rows of the last read stay
    } catch (...) {
        ds->Close();
        throw;
    }
    if (OnOnlineRowsRefreshed)
        OnOnlineRowsRefreshed(this, ds->Rows, firstRead);
}

void TQuorViewerKernel::RefreshOnlineValues()
{
    if (!DM)
        return;
    // A database file deleted or replaced under the viewer is noticed here; the module then
    // reads it afresh.
    const QString changed = DM->CheckDatabaseChanged();
    if (!changed.isEmpty()) {
        qInfo("%s", qPrintable(changed));
        ShowMonitorNotice(changed, false);
    }
    // A failure of the read (or of showing the rows) is the monitor error; the alarms are
    // evaluated afterwards in any case.
    const bool wasError = PanicEvaluator->MonitorError;
    const bool wasConfirmed = PanicEvaluator->MonitorErrorConfirmed;
    try {
        PanicEvaluator->RunOnlineRefresh(
            this, [](QObject *, TQuorViewerKernel *AKernel) { AKernel->ReadOnlineRows(); }, nullptr);
    } catch (const EQuorDbBusy &e) {
        if (!SkipBusyRefresh(e.message())) {
            EvaluatePanics();
            throw;
        }
        // Skipped: the monitor's state stays as the last read left it.
        PanicEvaluator->MonitorError = wasError;
        PanicEvaluator->MonitorErrorConfirmed = wasConfirmed;
        EvaluatePanics();
        return;
    } catch (...) {
        m_busySince.invalidate();
        EvaluatePanics();
        throw;
    }
    m_busySince.invalidate();
    if (m_noticeIsBusy)
        ShowMonitorNotice(QString(), false);
    EvaluatePanics();
    // The database answers again: what it could not take meanwhile goes in now.
    WritePendingEvents();
}

bool TQuorViewerKernel::SkipBusyRefresh(const QString &AMsg)
{
    // Another program holds the database locked (a write in a rollback-journal database): the
    // window does not wait for it, the refresh is skipped with the rows of the last read kept,
    // and the next refresh tries again. A lock that outlasts BusyGraceMs fails the refresh as
    // any other failure does, so that a database that stays locked still raises the alarm.
    if (!m_busySince.isValid())
        m_busySince.start();
    if (m_busySince.elapsed() >= BusyGraceMs)
        return false;
    ShowMonitorNotice(
        QCoreApplication::translate("TQuorViewerKernel", "Database busy: this refresh was skipped (%1)").arg(AMsg), true);
    return true;
}

void TQuorViewerKernel::ShowMonitorNotice(const QString &AText, bool ABusy)
{
    m_noticeIsBusy = ABusy && !AText.isEmpty();
    if (OnMonitorNotice)
        OnMonitorNotice(this, AText);
}

void TQuorViewerKernel::EvaluatePanics()
{
    TQuorProcDataset *ds = DM ? DM->GetOnlineValuesProc() : nullptr;
    PanicEvaluator->Evaluate(ds && ds->Active() ? &ds->Rows : nullptr, AllChannels);
    if (OnPanicsEvaluated)
        OnPanicsEvaluated(PanicEvaluator.get(), Settings.get());
}

void TQuorViewerKernel::ConfirmAlarms()
{
    // The record is written off the window's thread: a busy or full log neither holds the window
    // nor loses the record. What goes wrong with it is shown when the writer hears of it.
    const auto warn = [](const QString &AText) {
        uiSeam().information(nullptr, QStringLiteral("Writing to log warning"), AText);
    };
    QString error;
    PanicEvaluator->PostConfirmationRecord(error, warn);
    PanicEvaluator->ConfirmAll();
    if (!error.isEmpty())
        warn(error);
    InsertEvent(QStringLiteral("Alarm(s) confirmed."), 1, 3);
    EvaluatePanics();
}

// ---- the database's event log ----

bool TQuorViewerKernel::TryInsertEvent(const TPendingEvent &AEvent, QString &AError)
{
    return RunNoteWrite([&] { DM->InsertEvent(AEvent.Description, AEvent.Level, AEvent.Type); }, AError);
}

void TQuorViewerKernel::InsertEvent(const QString &ADescription, int ALevel, int AType)
{
    if (!DM)
        return;
    // The entries keep their order: a new one goes behind those still waiting.
    WritePendingEvents();
    const TPendingEvent event{ADescription, ALevel, AType};
    QString error;
    if (m_pendingEvents.empty() && TryInsertEvent(event, error))
        return;
    if (!m_pendingEvents.empty() || DM->TransientFailure()) {
        m_pendingEvents.push_back(event);
        qWarning("The event log entry waits for the database: %s (%s)", qPrintable(ADescription), qPrintable(error));
        if (!std::exchange(m_pendingReported, true))
            ShowMonitorNotice(QCoreApplication::translate("TQuorViewerKernel",
                                                          "The database did not take the event log entry (%1); it is "
                                                          "kept and written when the database answers again.")
                                  .arg(error.isEmpty() ? QCoreApplication::translate("TQuorViewerKernel", "no answer")
                                                       : error),
                              false);
        return;
    }
    if (OnError)
        OnError(this, error);
}

void TQuorViewerKernel::WritePendingEvents()
{
    if (!DM || m_pendingEvents.empty())
        return;
    while (!m_pendingEvents.empty()) {
        QString error;
        if (!TryInsertEvent(m_pendingEvents.front(), error))
            return;
        m_pendingEvents.erase(m_pendingEvents.begin());
    }
    m_pendingReported = false;
    ShowMonitorNotice(
        QCoreApplication::translate("TQuorViewerKernel", "The event log entries kept while the database did not answer are written."),
        false);
}

// ---- notes ----

bool TQuorViewerKernel::ReadNote(int AChannelId, bool &AFound, TDateTime ASampleTime, QString &ANote,
                                 TDateTime &AInsertDate, QString &AUserStr, int &AIdNote)
{
    if (!DM)
        return false;
    return DM->ReadNote(AChannelId, AFound, ASampleTime, ANote, AInsertDate, AUserStr, AIdNote);
}

void TQuorViewerKernel::SelectNotesHistory(int AIdNote, std::vector<TNote> &AList)
{
    if (DM)
        DM->SelectNotesHistory(AIdNote, &AList);
}

bool TQuorViewerKernel::RunNoteWrite(const std::function<void()> &AWrite, QString &AError)
{
    AError.clear();
    struct Reset {
        QString *&sink;
        QString *outer;
        ~Reset() { sink = outer; }
    } reset{m_noteRefusal, std::exchange(m_noteRefusal, &AError)};
    AWrite();
    return AError.isEmpty();
}

bool TQuorViewerKernel::InsUpdNote(int AChannelId, const QString &ANote, TDateTime ASampleTime, QString &AError)
{
    if (!DM)
        return false;
    bool ok = false;
    RunNoteWrite([&] { ok = DM->InsUpdNote(AChannelId, ANote, ASampleTime); }, AError);
    return ok && AError.isEmpty();
}

bool TQuorViewerKernel::SearchFlatItemInsUpdNote(int AChannelIndex, const QString &ANote, TDateTime ASampleTime,
                                                 QString &AError)
{
    if (!DM)
        throw EQuorBase(QStringLiteral("TQuorViewerKernel.SearchFlatItemInsUpdNote: DM not assigned."));
    return RunNoteWrite([&] { DM->SearchFlatItemInsUpdNote(AChannelIndex, ANote, ASampleTime); }, AError);
}

bool TQuorViewerKernel::RestrictedWriteAvail() const
{
    return DM && DM->RestrictedWriteAvail;
}

// ---- connection and alerting text ----

void TQuorViewerKernel::LogDbConnParsViewerSettings(QIODevice *AStream) const
{
    if (!AStream)
        throw EQuorBase(QStringLiteral("[Internal] TQuorViewerKernel.LogDbConnParsViewerSettings - AStrem not assigned"));
    const auto onOff = [](bool b) { return b ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); };
    QString s;
    if (DM) {
        TConnParams p;
        DM->ReadConnDefParams(p);
        // The password is never written.
        s += QStringLiteral("Database connection parameters:\r\n");
        s += QStringLiteral("DriverID = %1\r\nServer = %2\r\nPort = %3\r\nOSAuth = %4\r\nUser = %5\r\nDatabase = %6\r\n")
                 .arg(DM->GetDriverID(), p.Server, p.Port, p.OSAuthent, p.User_Name, p.Database);
    } else {
        s += QStringLiteral("Connection to database couldn't be re-established. Unable to connect to the database "
                            "with entered database connection parameters.");
    }
    const TQuorViewerSettings &v = *Settings;
    s += QStringLiteral("\r\nAlerting options:\r\n");
    s += QStringLiteral("Accoustic alerting: %1\r\n").arg(onOff(v.AccAlert));
    switch (v.AccType) {
    case 0: s += QStringLiteral("System sound choosed: %1\r\n").arg(v.AccSysSnd); break;
    case 1: s += QStringLiteral("Other sound choosed. File: %1\r\n").arg(v.AccFile); break;
    default:
        throw EQuor(QStringLiteral("[Internal] TQuorViewerKernel.LogDbConnParsViewerSettings - unknown AccType"));
    }
    s += QStringLiteral("Visual alerting: %1\r\n").arg(onOff(v.VisualAlert));
    if (v.VisualAlert) {
        s += QStringLiteral("Red panel is blinking: %1\r\n").arg(onOff(v.VisPnlBlink));
        s += QStringLiteral("Application icon in tray is blinking: %1\r\n").arg(onOff(v.VisAppIcoBlink));
    }
    switch (v.AlertBehaviour) {
    case 0: s += QStringLiteral("Alerting behaviour: Alerting is ON until user confirm"); break;
    case 1: s += QStringLiteral("Alerting behaviour: Alerting is ON during any danger exists"); break;
    default:
        throw EQuor(QStringLiteral("[Internal] TQuorViewerKernel.LogDbConnParsViewerSettings - unknown AlertBehaviour"));
    }
    AStream->write(s.toUtf8());
}

QString TQuorViewerKernel::GetDbConnParsViewerSettingsText() const
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    LogDbConnParsViewerSettings(&buf);
    return QString::fromUtf8(buf.data());
}
