/*
 * Joins the viewer's controls to its kernel and runs the user's session. AttachDBKernel takes the
 * data module of a database, builds a fresh set of session callbacks and wires the kernel's
 * events; LogInAndStart then logs in and starts viewing, and LogOut ends both. Kernel events reach
 * the Handle methods, which keep the loading flags and pass data to the child frames, while
 * UpdateControls turns the flags into enabled and visible states. A log-out caused by an error is
 * queued, and waits for running statements, reports and dialogs that hold it back.
 */
#include "ui/viewer/TfrQuorViewer.h"

#include "db/QuorDbWait.h"
#include "db/uQuorDBKernel.h"
#include "db/load/QuorFinalDataSet.h"
#include "db/uQuorDMBase.h"
#include "ui/grid/QuorHistoryCsvExport.h"
#include "kernel/TQuorViewerKernel.h"
#include "model/QuorExceptions.h"
#include "platform/ResourceStrings.h"
#include "ui/shell/uNwLogIn.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"
#include "ui/QuorGuiUtils.h"
#include "ui/online/TfQuorAlertStrip.h"
#include "ui/online/TfrQuorAlarmTable.h"
#include "ui/viewer/TfrQuorChannelTreeForViewer.h"
#include "ui/shell/uLang.h"
#include "ui/settings/uQuorUiSettings.h"
#include "ui/grid/TfQuorNote.h"
#include "ui/settings/TfQuorViewerOptions.h"
#include "ui/grid/TfrQuorHistoryGrid.h"
#include "ui/online/TfrQuorOnlineValues.h"
#include "ui/viewer/TfrQuorInterval.h"
#include "ui/report/QuorViewerReports.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The kernel is made after the controls, because its set-up fills the language menu.
// UpdateControls comes last, since it reads the session and the callbacks that CreateKernel
// assigns.
TfrQuorViewer::TfrQuorViewer(QWidget *AParent) : QWidget(AParent)
{
    setObjectName("frQuorViewer");
    // Starts counting at the first call; the callers use differences alone. The timer sits behind
    // a shared pointer so that copies of the callback read one clock.
    ClockMsecs = [clock = std::make_shared<QElapsedTimer>()] {
        if (!clock->isValid())
            clock->start();
        return clock->elapsed();
    };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    BuildMenu(root);

    pStack = new QStackedWidget(this);
    root->addWidget(pStack, 1);
    BuildNotInServicePanel();
    BuildViewingPanel();
    pStack->setCurrentWidget(pNotInService);

    ConnectControls();
    CreateKernel();
    UpdateControls();
}

void TfrQuorViewer::BuildMenu(QVBoxLayout *ARoot)
{
    tbMenu = new QMenuBar(this);
    tbMenu->setObjectName("tbMenu");
    mProgram = tbMenu->addMenu(tr("Program"));
    mProgram->setObjectName("mProgram");
    mConnSettings = mProgram->addAction(tr("Connection settings"));
    mConnSettings->setObjectName("mConnSettings");
    mLanguage = mProgram->addMenu(tr("Language"));
    mLanguage->setObjectName("mLanguage");
    mProgram->addSeparator();
    mExit = mProgram->addAction(tr("Exit"));
    mExit->setObjectName("mExit");
    mOptions = tbMenu->addMenu(tr("Options"));
    mOptions->setObjectName("mOptions");
    mViewerSettings = mOptions->addAction(tr("Viewer properties"));
    mViewerSettings->setObjectName("mViewerSettings");
    mHelp = tbMenu->addMenu(tr("Help"));
    mHelp->setObjectName("mHelp");
    mAbout = mHelp->addAction(tr("About program"));
    mAbout->setObjectName("mAbout");
    ARoot->setMenuBar(tbMenu);
}

void TfrQuorViewer::BuildNotInServicePanel()
{
    pNotInService = new QWidget(pStack);
    pNotInService->setObjectName("pNotInService");
    // Without this Qt would not paint the panel's own background, and the colour set below would
    // have no effect.
    pNotInService->setAutoFillBackground(true);
    QPalette np = pNotInService->palette();
    np.setColor(QPalette::Window, np.color(QPalette::Base));
    pNotInService->setPalette(np);
    auto *nl = new QVBoxLayout(pNotInService);
    // AttachDBKernel replaces this text when it has a reason to add.
    lNotInService = new QLabel(tr("Adjust connection settings for connecting viewer to some existing database"), pNotInService);
    lNotInService->setObjectName("lNotInService");
    lNotInService->setAlignment(Qt::AlignCenter);
    lNotInService->setWordWrap(true);
    nl->addWidget(lNotInService);
    pStack->addWidget(pNotInService);
}

void TfrQuorViewer::BuildViewingPanel()
{
    pAll = new QWidget(pStack);
    pAll->setObjectName("pAll");
    auto *al = new QHBoxLayout(pAll);
    al->setContentsMargins(2, 2, 2, 2);
    splMain = new QSplitter(Qt::Horizontal, pAll);
    splMain->setObjectName("splMain");
    al->addWidget(splMain);
    BuildSelectionColumn(splMain);
    BuildDataColumn(splMain);
    pStack->addWidget(pAll);
    // The data column takes the width gained when the window grows. Index 1 exists only after both
    // columns are built, the selection column being index 0.
    splMain->setStretchFactor(1, 1);
}

void TfrQuorViewer::BuildSelectionColumn(QSplitter *ASplit)
{
    auto *left = new QWidget(ASplit);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    // Must stay this derived class: HandleStartViewing casts the tree to it without a check.
    frChannelTree = new TfrQuorChannelTreeForViewer(left);
    ll->addWidget(frChannelTree, 1);
    frInterval = new TfrQuorInterval(left);
    ll->addWidget(frInterval);
    pShowButton = new QWidget(left);
    pShowButton->setObjectName("pShowButton");
    auto *sl = new QHBoxLayout(pShowButton);
    bShow = new QPushButton(tr("View history data from database"), pShowButton);
    bShow->setObjectName("bShow");
    bShow->setDefault(true);
    sl->addStretch(1);
    sl->addWidget(bShow);
    sl->addStretch(1);
    ll->addWidget(pShowButton);
}

void TfrQuorViewer::BuildDataColumn(QSplitter *ASplit)
{
    auto *right = new QWidget(ASplit);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    // The strip's row keeps its height whether the strip shows or not: an alarm that comes or
    // goes must not move the pages below, or a click aimed at a button would land elsewhere.
    auto *alertRow = new QWidget(right);
    alertRow->setObjectName("pAlertRow");
    alertRow->setFixedHeight(TfrQuorAlerting::ShownHeight);
    auto *arl = new QVBoxLayout(alertRow);
    arl->setContentsMargins(0, 0, 0, 0);
    frQuorAlerting = new TfrQuorAlerting(alertRow);
    frQuorAlerting->setObjectName("frQuorAlerting");
    frQuorAlerting->HideAlert();  // height 0 until an evaluation shows it
    arl->addWidget(frQuorAlerting, 0, Qt::AlignTop);
    rl->addWidget(alertRow);
    pgViewerData = new QTabWidget(right);
    pgViewerData->setObjectName("pgViewerData");
    rl->addWidget(pgViewerData, 1);
    BuildHistoryPage();
    BuildOnlinePage();
    BuildPanicsPage();
    pgViewerData->setCurrentWidget(tsHistoryData);
}

void TfrQuorViewer::BuildHistoryPage()
{
    tsHistoryData = new QWidget(pgViewerData);
    tsHistoryData->setObjectName("tsHistoryData");
    auto *hl = new QVBoxLayout(tsHistoryData);
    hl->addWidget(BuildHistoryTools(tsHistoryData));
    frDataGrid = new TfrQuorDataGrid(tsHistoryData);
    frDataGrid->setObjectName("frDataGrid");
    hl->addWidget(frDataGrid, 1);
    pgViewerData->addTab(tsHistoryData, tr("History data from database"));
}

// The buttons carry no state of their own. UpdateControls enables each one when history is shown,
// nothing is busy and the callback behind it is set.
QWidget *TfrQuorViewer::BuildHistoryTools(QWidget *AParent)
{
    auto *tools = new QWidget(AParent);
    auto *tl = new QHBoxLayout(tools);
    tl->setContentsMargins(0, 0, 0, 0);
    sbPrintPreview = MakeToolButton(tools, "sbPrintPreview", tr("Preview"), tr("Preview and print table data"));
    sbPrint = MakeToolButton(tools, "sbPrint", tr("Print"), tr("Print table data"));
    sbExportPDF = MakeToolButton(tools, "sbExportPDF", tr("PDF"), tr("Export table data to *.PDF"));
    sbGraph = MakeToolButton(tools, "sbGraph", tr("Chart"), tr("Show current data in chart"));
    sbExportCsv = MakeToolButton(tools, "sbExportCsv", tr("CSV"), tr("Export table data to *.CSV (MS Excel)"));
    sbStatistics = MakeToolButton(tools, "sbStatistics", tr("Statistics"), tr("Show current data statistics"));
    for (QToolButton *b : {sbPrintPreview, sbPrint, sbExportPDF, sbGraph, sbExportCsv, sbStatistics})
        tl->addWidget(b);
    tl->addStretch(1);
    return tools;
}

void TfrQuorViewer::BuildOnlinePage()
{
    tsOnlineData = new QWidget(pgViewerData);
    tsOnlineData->setObjectName("tsOnlineData");
    auto *ol = new QVBoxLayout(tsOnlineData);
    frOnlineValues = new TfrQuorOnlineValues(tsOnlineData);
    frOnlineValues->setObjectName("frOnlineValues");
    ol->addWidget(frOnlineValues);
    pgViewerData->addTab(tsOnlineData, tr("Online data"));
}

void TfrQuorViewer::BuildPanicsPage()
{
    tsPanics = new QWidget(pgViewerData);
    tsPanics->setObjectName("tsPanics");
    auto *pl = new QVBoxLayout(tsPanics);
    // Filled by HandlePanicsEvaluated along with the alert strip, although its page stays hidden.
    frQuorPanics = new TfrQuorPanics(tsPanics);
    frQuorPanics->setObjectName("frQuorPanics");
    pl->addWidget(frQuorPanics);
    pgViewerData->addTab(tsPanics, QString());
    // Has to follow addTab, as the index is unknown before the page is in the tab widget.
    pgViewerData->setTabVisible(pgViewerData->indexOf(tsPanics), false); // never shown
}

// Runs after the pages are built, so that adding tabs and choosing the first one does not yet call
// UpdateControls.
void TfrQuorViewer::ConnectControls()
{
    const auto g = [this](void (TfrQuorViewer::*f)()) {
        return [this, f] { SlotGuard::run([this, f] { (this->*f)(); }); };
    };
    connect(bShow, &QPushButton::clicked, this, g(&TfrQuorViewer::bShowClick));
    connect(mExit, &QAction::triggered, this, g(&TfrQuorViewer::mExitClick));
    connect(mConnSettings, &QAction::triggered, this, g(&TfrQuorViewer::mConnSettingsClick));
    connect(mViewerSettings, &QAction::triggered, this, g(&TfrQuorViewer::mViewerSettingsClick));
    connect(mAbout, &QAction::triggered, this, g(&TfrQuorViewer::mAboutClick));
    connect(pgViewerData, &QTabWidget::currentChanged, this, g(&TfrQuorViewer::pgViewerDataChange));
    // Each button's action looks its callback up at the moment of the click. This matters because
    // PrintTable and its fellows are assigned later, and ExportCsv comes and goes with the
    // database.
    const auto tool = [this](QToolButton *b, std::function<void()> run) {
        connect(b, &QToolButton::clicked, this, [run] { SlotGuard::run(run); });
    };
    // The mode tells the report what to do with the table: 0 previews it, 1 prints it, 2 exports
    // it to PDF.
    tool(sbPrintPreview, [this] { if (PrintTable) PrintTable(0); });
    tool(sbPrint, [this] { if (PrintTable) PrintTable(1); });
    tool(sbExportPDF, [this] { if (PrintTable) PrintTable(2); });
    tool(sbGraph, [this] { if (ShowChart) ShowChart(); });
    tool(sbExportCsv, [this] { if (ExportCsv) ExportCsv(); });
    tool(sbStatistics, [this] { if (ShowStatistics) ShowStatistics(); });
}

// Makes the one kernel that serves the frame for its whole life, with or without a database;
// AttachDBKernel later changes its data module, not the kernel. The callbacks set here are the
// defaults and may be replaced from outside.
void TfrQuorViewer::CreateKernel()
{
    m_kernel = std::make_unique<TQuorViewerKernel>();
    // The organization and application names must be set before the frame is built, because the
    // key is put together once, here.
    m_kernel->SetRegKey(QCoreApplication::organizationName() + QStringLiteral("\\") +
                        QCoreApplication::applicationName());
    // Assigned directly rather than through SetSession; the constructor updates the controls
    // itself once this method has returned.
    m_session = KernelSession();
    SelectData = [this] { m_kernel->SelectData(); };
    // The result true says that an interval is available. bShowClick skips its check of the order
    // when a replacement returns false.
    GetInterval = [this](TDateTime &AFrom, TDateTime &ATo) {
        AFrom = m_kernel->IntervalFrom;
        ATo = m_kernel->IntervalTo;
        return true;
    };

    // The options dialog hands what OK leaves to the kernel, which applies and saves it; the
    // log-in that follows the menu item brings the new online columns.
    // Viewing is stopped while the dialog is open; the database kernel is attached again
    // afterwards, whatever the dialog did.
    ShowConnSettings = [this](QWidget *AParent) {
        // Declared first and so released last: the dialog is destroyed, then the kernel is
        // attached again, and only then may a held log-out be queued. The same order holds when
        // the dialog throws.
        const TQuorLogOutHold hold(*this);
        struct Reattach {
            TfrQuorViewer *f;
            // QuorDBKernel is read when the dialog has ended, so a kernel exchanged in the
            // meantime is the one attached.
            ~Reattach() { f->AttachDBKernel(QuorDBKernel); }
        } reattach{this};
        TfQuorSettings d(AParent, csmView);
        d.exec();
    };
    new TLang(mLanguage, nullptr, {}, this);
    ShowViewerSettings = [this](QWidget *AParent) {
        TfQuorViewerSettings d(AParent);
        // The dialog starts from the settings the kernel uses now; changes come back through
        // OnApply.
        d.LoadSettings(*m_kernel->Settings);
        d.OnApply = [this](QObject *Sender, const TQuorViewerSettings &ASettings) {
            m_kernel->ApplyViewerSettings(Sender, ASettings);
            // The settings' copy leaves this choice out; it is the one place the user makes it.
            if (m_kernel->Settings->LoadLastIntervalOnFullRefresh != ASettings.LoadLastIntervalOnFullRefresh) {
                // Needs its own save, because it is set after ApplyViewerSettings has finished.
                m_kernel->Settings->LoadLastIntervalOnFullRefresh = ASettings.LoadLastIntervalOnFullRefresh;
                m_kernel->SaveViewerSettings();
            }
        };
        // A replacement receives the finished dialog, settings and OnApply included, instead of
        // the modal run.
        if (ExecOptionsDialog)
            ExecOptionsDialog(d);
        else
            d.exec();
    };

    // The table report and the statistics read the kernel's loaded history when clicked.
    PrintTable = [this](int AMode) { RunTableReport(*this, AMode); };
    ShowStatistics = [this] { ShowStatisticsDialog(*this); };
}

// The child frames outlive this body, as Qt deletes them in the base class destructor. Their
// callbacks hold a plain pointer to the kernel, so unwiring must come before the reset.
TfrQuorViewer::~TfrQuorViewer()
{
    // The kernel goes first: its events point into the child frames.
    UnwireKernelEvents();
    if (m_kernel)
        m_kernel->SetDM(nullptr);
    m_kernel.reset();
}

// The steps that need no database. AttachDBKernel extends them with log-in, configuration and
// event writing. A step left empty is skipped by the callers, or, for the log-in, counts as
// refused. The kernel pointer is captured as it is, so a session must not be used after the kernel
// is gone.
TQuorViewerSession TfrQuorViewer::KernelSession()
{
    TQuorViewerKernel *k = m_kernel.get();
    TQuorViewerSession s;
    s.HasDataModule = [this] { return m_dm != nullptr; };
    s.StartViewing = [k] { k->StartViewing(); };
    s.StopViewing = [k] { k->StopViewing(); };
    s.CanShowData = [k] { return k->CanShowData(); };
    // The settings are loaded before the folder is taken from them, and the folder is set before
    // the first record is posted.
    s.AlertLogStart = [this, k] {
        frQuorAlerting->HideAlert();
        k->LoadViewerSettings();
        k->PanicEvaluator->Log->SetLogFolder(k->Settings->AlertLogFolder);
        // What earlier runs could not write (a full disk) goes in first, in its order.
        k->PanicEvaluator->Writer->PostKeptRecords();
        k->PanicEvaluator->Writer->PostMessage(QStringLiteral("Quorscope started..."));
    };
    s.AlertLogQuit = [k] {
        // The last record: the writer is given a bounded time to write what is queued.
        k->PanicEvaluator->Writer->PostMessage(QStringLiteral("Quorscope quit..."));
        k->PanicEvaluator->Writer->Flush(k->PanicEvaluator->Writer->ShutdownWaitMs);
    };
    return s;
}

// The controls depend on the session's CanShowData, so a new session needs a new look at them.
void TfrQuorViewer::SetSession(TQuorViewerSession ASession)
{
    m_session = std::move(ASession);
    UpdateControls();
}

// May be called again and again, with another kernel or with none. A null kernel, or one without
// an active data module, detaches the viewer: the session keeps only its basic steps and the
// events are unwired.
void TfrQuorViewer::AttachDBKernel(TQuorDBKernel *ADBKernel)
{
    m_dm = ADBKernel ? ADBKernel->GetActiveDM() : nullptr;
    // A database that was refused says why under the panel's advice (the file and what is wrong).
    QString notInService = tr("Adjust connection settings for connecting viewer to some existing database");
    if (ADBKernel && !m_dm && !ADBKernel->ConnRefusal.isEmpty())
        notInService += "\n\n" + ADBKernel->ConnRefusal;
    m_notInServiceText = notInService;
    lNotInService->setText(notInService);
    TQuorViewerKernel *k = m_kernel.get();
    // The data module reports its errors through the kernel, which passes them on here.
    k->SetDM(m_dm);
    // Built afresh each time, so that no step still points at an earlier data module.
    TQuorViewerSession s = KernelSession();
    // A local copy for the callbacks below: they stay with the module of this call and do not
    // follow m_dm. Each call therefore replaces the whole session.
    TQuorDMBase *dm = m_dm;
    if (dm) {
        k->DbGuid = ADBKernel->DbGuid;
        s.ReadGlobalConf = [dm](bool &AUserViews) {
            // The call delivers three settings; the session asks for the user log-in alone and
            // drops the other two.
            bool compress = false, storeAll = false;
            return dm->GetGlobalConf(compress, storeAll, AUserViews);
        };
        s.LogIn = [dm](QWidget *AParent) { return TfNwUVLogIn::CanLogIn(dm, AParent); };
        // Replaces the plain step of KernelSession: the computer information and the check for
        // restricted writing follow once viewing has started.
        s.StartViewing = [dm, k] {
            k->StartViewing();
            dm->ReadComputerInfo();
            dm->IsRestrictedWriteAvail();
        };
        // Through the kernel: an entry the database cannot take now is written when it can.
        s.InsertViewerEvent = [k](const QString &AText) { k->InsertEvent(AText + k->GetDbConnParsViewerSettingsText(), 1, 2); };
        s.EndUserSession = [dm] {
            dm->SetCurrentUser(-1);
            dm->ClearComputerInfo();
        };
    }
    // The online grid shows the online rows the kernel has read.
    frOnlineValues->SetOnlineRows(k->OnlineRows());
    // Most of this link points into the kernel's own lists and settings, so it must be emptied
    // before the kernel is destroyed; UnwireKernelEvents does that.
    TQuorOnlineKernelLink link;
    link.AllChannels = &k->AllChannels;
    link.OnlineChannels = &k->OnlineChannels;
    link.OnlineChartChannels = &k->OnlineChartChannels;
    link.Settings = k->Settings.get();
    link.OnlineChartLists = [k] { return k->OnlineChartLists(); };
    link.TimeShift = [k] { return k->TimeShift(); };
    // Left empty without a data module, as there is nothing to read the data from.
    if (dm)
        link.SelectOnlineFlatData = [k](int AHistLenInSec) { k->SelectOnlineFlatData(AHistLenInSec); };
    frOnlineValues->SetKernelLink(std::move(link));
    SetSession(std::move(s));
    if (dm) {
        // Wiring twice does no harm to the count of calls: each event holds one handler, and a new
        // one takes the place of the old.
        WireKernelEvents();
    } else {
        // Also takes back the online rows and the link handed over above.
        UnwireKernelEvents();
        k->DbGuid.clear();
    }
}

// Connects both directions: kernel events to the frames, and the frames' requests to the kernel.
// An event added here needs its line in UnwireKernelEvents too, or a frame could call into a
// kernel that is gone.
void TfrQuorViewer::WireKernelEvents()
{
    TQuorViewerKernel *k = m_kernel.get();
    // The export writes what the grid shows: its table (a shared handle, so a log-out during it
    // cannot pull the rows away) under its columns, which stay as loaded when channels are
    // ticked or unticked afterwards.
    ExportCsv = [this] {
        if (!m_kernel)
            return;
        RunHistoryCsvExport(this, *frDataGrid->Model(),
                            TQuorCsvOptions::FromDisplayFormats(m_kernel->Settings->CsvExport2ColsForDateTime));
    };
    WireNoteOps();
    k->OnLoadChannels = [this](TQuorChannelInfoList *AList) {
        // An exception from the rebuild is counted there and may be passed on to the kernel.
        GuardTreeRebuild([this, AList] { frChannelTree->HandleLoadChannels(AList); });
    };
    k->OnDataBounds = [this](QObject *Sender, bool AKnown, TDateTime AFirst, TDateTime ALast) {
        frInterval->HandleDataBounds(Sender, AKnown, AFirst, ALast);
    };
    k->OnNoData = [this](QObject *Sender) { frInterval->HandleNoData(Sender); };
    k->OnNoChannels = [this](QObject *Sender) { frInterval->HandleNoChannels(Sender); };
    k->OnStateChanged = [this](QObject *) { HandleStateChanged(); };
    k->OnDataBoundsUpdated = [this](QObject *) { UpdateShowButton(); };
    k->OnBeforeSelectData = [this](QObject *) { HandleBeforeSelectData(); };
    k->OnBeforeSelectOnlineData = [this](QObject *) { HandleBeforeSelectOnlineData(); };
    k->OnSelectDataProgress = [this](TSelectDataStep AStep, int APercent) { frDataGrid->DrawStepProgress(AStep, APercent); };
    k->OnSelectOnlineDataProgress = [this](TSelectDataStep AStep, int APercent) {
        frOnlineValues->ShowSelectStep(AStep, APercent);
    };
    k->OnConfirmRecordCount = [this](int ACount, TSelectConfirmKind AKind, bool &AContinue) {
        AskRecordCount(ACount, AKind, AContinue);
    };
    k->OnSelectDataFinish = [this](QObject *Sender, std::shared_ptr<TFinalDataSet> ADataSet, int ADurationSec,
                                   TSelectDataResult AResult, const QString &AMsg) {
        HandleSelectDataFinish(Sender, std::move(ADataSet), ADurationSec, AResult, AMsg);
    };
    k->OnSelectDataEnd = [this](bool ACancelled) { HandleSelectDataEnd(ACancelled); };
    k->OnSelectOnlineDataFinish = [this](QObject *Sender, int ADurationSec, TSelectDataResult AResult,
                                         const QString &AMsg) {
        HandleSelectOnlineDataFinish(Sender, ADurationSec, AResult, AMsg);
    };
    frDataGrid->OnCancelSelectData = [this, k] { k->CancelSelectData(frDataGrid); };
    // A history load goes on after its data set has arrived: the grid still builds its columns and
    // reports here when it is through or was cancelled. The kernel learns of the end from this
    // call.
    frDataGrid->OnColumnsBuilt = [k](bool ACancelled) { k->EndSelectData(ACancelled); };
    frOnlineValues->OnCancelSelectData = [k](QObject *Sender) { k->CancelSelectOnlineData(Sender); };
    // The opposite direction of the cancel above: here the kernel stops the grid's work.
    k->OnCancelColumnsBuild = [this](QObject *) { frDataGrid->CancelColumnsBuild(); };
    k->OnDataReset = [this](QObject *) { HandleDataReset(); };
    frChannelTree->OnBeforeStateChange = [k](QObject *) { k->HandleBeforeStateChange(); };
    frChannelTree->OnSelectionChanged = [k](QObject *) { k->HandleSelectionChanged(); };
    frChannelTree->OnReloadChannels = [k](QObject *) { k->RefreshChannels(); };
    // The frame reports its current interval as soon as it gets the handler, so the kernel knows
    // the interval from this line on.
    frInterval->SetOnChange([k](QObject *Sender, TDateTime AFrom, TDateTime ATo) { k->SetInterval(Sender, AFrom, ATo); });
    frInterval->SetOnRefreshBounds([k](QObject *) { k->RefreshFirstLastDates(); });
    // The restored interval comes back to the kernel through the handler set above, because
    // RestoreInterval applies it like a change by the user.
    k->OnRestoreInterval = [this](QObject *Sender, TDateTime AFrom, TDateTime ATo) {
        frInterval->RestoreInterval(Sender, AFrom, ATo);
    };
    k->OnOnlineRowsRefreshed = [this](QObject *, const TQuorRowSet &ARows, bool AFirstRead) {
        frOnlineValues->ShowOnlineRows(ARows, AFirstRead);
    };
    k->OnMonitorTimeInfo = [this](QObject *Sender, int ASeconds) { frOnlineValues->ShowRefreshAge(Sender, ASeconds); };
    k->OnMonitorError = [this](QObject *Sender, const QString &AMsg) { frOnlineValues->ShowOnlineError(Sender, AMsg); };
    k->OnMonitorNotice = [this](QObject *Sender, const QString &AMsg) { frOnlineValues->ShowRefreshNotice(Sender, AMsg); };
    k->OnChannelListChecked = [this](bool ASame) { frChannelTree->HandleChannelListChecked(ASame); };
    frOnlineValues->OnReloadChannels = [k](QObject *) { k->RefreshChannels(); };
    k->OnStartViewing = [this](QObject *) { HandleStartViewing(); };
    k->OnSelectionRecomputed = [this](QObject *Sender) { frOnlineValues->HandleSelectionRecomputed(Sender); };
    k->OnError = [this](QObject *Sender, const QString &AMsg) { HandleKernelError(Sender, AMsg); };
    k->OnLoadFailed = [this](QObject *Sender, const QString &AMsg) { HandleLoadFailed(Sender, AMsg); };
    k->PanicEvaluator->OnReloadChannels = [k](void *) { k->RefreshChannels(); };
    k->OnPanicsEvaluated = [this](TQuorPanicEvaluator *AEvaluator, TQuorViewerSettings *ASettings) {
        HandlePanicsEvaluated(AEvaluator, ASettings);
    };
    frQuorAlerting->OnConfirm = [k](QObject *) { k->ConfirmAlarms(); };
    frChannelTree->OnOrderChanged = [this](int AOrder) { HandleTreeOrderChanged(AOrder); };

    // Comes after the wiring, so that events raised while the settings are applied find their
    // handlers. The tree order and the log folder are read from the settings and must follow.
    k->LoadAndApplyViewerSettings();
    frChannelTree->SetTreeOrder(k->Settings->SelectDevChansOrder);
    k->PanicEvaluator->Log->SetLogFolder(k->Settings->AlertLogFolder);
}

void TfrQuorViewer::WireNoteOps()
{
    // Through the kernel, as the graph's note edits go: it reaches the data module of the
    // moment, and a refused write comes back to the dialog instead of logging out.
    TQuorViewerKernel *k = m_kernel.get();
    TQuorGridNoteOps ops;
    // The database stamps a note with its own UTC time, while the samples arrive shifted by the
    // viewer's time shift: the insert dates take the same shift so that both read on one clock.
    ops.ReadNote = [k](int AChannelId, TDateTime ASampleTime, bool &AFound, QString &ANote, TDateTime &AInsertDate,
                       QString &AUserStr, int &AIdNote) {
        const bool ok = k->ReadNote(AChannelId, AFound, ASampleTime, ANote, AInsertDate, AUserStr, AIdNote);
        // Only a note that was found has a date to move. The shift counts in minutes: with 120, a
        // note stamped 08:00 reads 10:00.
        if (ok && AFound)
            AInsertDate = dt::incMinute(AInsertDate, k->TimeShift());
        return ok;
    };
    ops.SelectNotesHistory = [k](int AIdNote, std::vector<TNote> &AList) {
        k->SelectNotesHistory(AIdNote, AList);
        // The list is changed in place, each entry by the same shift, so the history agrees with
        // the single note.
        for (TNote &n : AList)
            n.InsertDate = dt::incMinute(n.InsertDate, k->TimeShift());
    };
    ops.InsUpdNote = [k](int AChannelId, const QString &ANote, TDateTime ASampleTime, QString &AError) {
        return k->InsUpdNote(AChannelId, ANote, ASampleTime, AError);
    };
    ops.RestrictedWriteAvail = [k] { return k->RestrictedWriteAvail(); };
    frDataGrid->NoteOps = std::move(ops);
    frDataGrid->ExecNoteDialog = [this](TfInsertNote &d) {
        // While the dialog is open, a log-out or a channel reload waits, so neither takes the
        // grid's samples away under it. ExecNoteDialog is looked up when a dialog opens, so it can
        // be replaced at any time before.
        const TQuorLogOutHold hold(*this);
        return ExecNoteDialog ? ExecNoteDialog(d) : d.exec();
    };
}

// The mirror of WireKernelEvents, used when no database is attached and before the kernel is
// destroyed.
void TfrQuorViewer::UnwireKernelEvents()
{
    TQuorViewerKernel *k = m_kernel.get();
    ExportCsv = nullptr;
    frDataGrid->NoteOps = TQuorGridNoteOps{};
    // The grid keeps a working way to run the dialog, but without the hold, which needs the
    // kernel.
    frDataGrid->ExecNoteDialog = [](TfInsertNote &d) { return d.exec(); };
    if (!k)
        return;
    k->OnLoadChannels = nullptr;
    k->OnDataBounds = nullptr;
    k->OnNoData = nullptr;
    k->OnNoChannels = nullptr;
    k->OnStateChanged = nullptr;
    k->OnDataBoundsUpdated = nullptr;
    k->OnBeforeSelectData = nullptr;
    k->OnBeforeSelectOnlineData = nullptr;
    k->OnSelectDataProgress = nullptr;
    k->OnSelectOnlineDataProgress = nullptr;
    k->OnConfirmRecordCount = nullptr;
    k->OnSelectDataFinish = nullptr;
    k->OnSelectDataEnd = nullptr;
    k->OnSelectOnlineDataFinish = nullptr;
    frDataGrid->OnCancelSelectData = nullptr;
    frDataGrid->OnColumnsBuilt = nullptr;
    frOnlineValues->OnCancelSelectData = nullptr;
    k->OnCancelColumnsBuild = nullptr;
    k->OnDataReset = nullptr;
    frChannelTree->OnBeforeStateChange = nullptr;
    frChannelTree->OnSelectionChanged = nullptr;
    frChannelTree->OnReloadChannels = nullptr;
    // Applies the interval once more, now with nobody listening; the dates on display stay.
    frInterval->SetOnChange(nullptr);
    frInterval->SetOnRefreshBounds(nullptr);
    k->OnRestoreInterval = nullptr;
    k->OnOnlineRowsRefreshed = nullptr;
    k->OnMonitorTimeInfo = nullptr;
    k->OnMonitorError = nullptr;
    k->OnMonitorNotice = nullptr;
    k->OnChannelListChecked = nullptr;
    frOnlineValues->OnReloadChannels = nullptr;
    k->OnStartViewing = nullptr;
    k->OnSelectionRecomputed = nullptr;
    k->OnError = nullptr;
    k->OnLoadFailed = nullptr;
    k->PanicEvaluator->OnReloadChannels = nullptr;
    k->OnPanicsEvaluated = nullptr;
    frQuorAlerting->OnConfirm = nullptr;
    frChannelTree->OnOrderChanged = nullptr;
    // The online grid must not keep pointers to rows and lists that belong to the kernel.
    frOnlineValues->SetOnlineRows(nullptr);
    frOnlineValues->SetKernelLink(TQuorOnlineKernelLink{});
}

// The page on top is the state itself; there is no second flag that could disagree with it.
bool TfrQuorViewer::IsInService() const
{
    return pStack->currentWidget() == pAll;
}

void TfrQuorViewer::SetInService(bool AOn)
{
    pStack->setCurrentWidget(AOn ? pAll : pNotInService);
    UpdateControls();
}

// Each step may fail in two ways: by its result, or by an error event that arrives while it runs.
// The second kind leaves its mark in m_startFailed, set by HandleKernelError or GuardTreeRebuild
// while m_starting is true, and so it is tested after each step. Without a data module nothing
// starts and the page stays as it is.
void TfrQuorViewer::LogInAndStart()
{
    EndLinkLoss();
    if (!m_session.HasDataModule || !m_session.HasDataModule())
        return;
    m_treeFailures = 0;
    m_startFailed = false;
    m_starting = true;
    // Clears m_starting on every way out, exceptions included; otherwise later errors would count
    // as a failed start.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_starting};

    bool userViews = false;
    // A configuration that cannot be read must not let viewing start without the log-in
    // it may require: the viewer stays out of service (the error has been shown).
    if (m_session.ReadGlobalConf && !m_session.ReadGlobalConf(userViews))
        return;
    // The configuration may have been read and an error reported all the same.
    if (m_startFailed)
        return;
    // A database with user views and no log-in step counts as refused. A user who cancels ends up
    // on the not-in-service page.
    if (userViews && !(m_session.LogIn && m_session.LogIn(this))) {
        LogOut();
        return;
    }
    if (m_startFailed) {
        // An error during the log-in (a retry may still have logged the user in): the start
        // has failed, and nothing of it may run behind the not-in-service panel.
        if (m_session.EndUserSession)
            m_session.EndUserSession();
        SetInService(false);
        return;
    }
    // Set before viewing starts, so that LogOut below finds an active session and stops what a
    // failed start has set going.
    m_sessionActive = true;
    // Gives the session its own number. A log-out queued during an earlier one carries the old
    // number and is ignored.
    ++m_sessionGeneration;
    if (m_session.StartViewing)
        m_session.StartViewing();
    // A start that reported an error writes no log-in event.
    if (!m_startFailed && m_session.InsertViewerEvent)
        m_session.InsertViewerEvent(QStringLiteral("Quorscope started (user logged in)."));
    if (m_startFailed) {
        // Ended here, whether or not the queued log-out has already run: a failed start
        // leaves nothing running.
        LogOut();
        return;
    }
    SetInService(true);
}

// Can be called at any time: without an active session it hides the alert and shows the
// not-in-service page, and leaves the session steps out. The flag is cleared before the steps run,
// so a log-out called from within one of them does not repeat them.
void TfrQuorViewer::LogOut()
{
    EndLinkLoss();
    // Once per session: a later log-out (a menu action, a queued one, the close) finds nothing
    // to end and writes no event for a user who is no longer there.
    const bool active = std::exchange(m_sessionActive, false);
    // The event is written while the user is still set; ending the user session first would leave
    // it without one. Both steps need the data module.
    if (active && m_session.HasDataModule && m_session.HasDataModule()) {
        if (m_session.InsertViewerEvent)
            m_session.InsertViewerEvent(QStringLiteral("Quorscope closed (user logged out)."));
        if (m_session.EndUserSession)
            m_session.EndUserSession();
    }
    // No alarm sound or strip outlives viewing: nothing could confirm it while logged out.
    frQuorAlerting->HideAlert();
    // Does not depend on the data module: viewing is stopped even when the database is already
    // gone.
    if (active && m_session.StopViewing)
        m_session.StopViewing();
    SetInService(false);
}

void TfrQuorViewer::AlertLogStart()
{
    frQuorAlerting->HideAlert();
    // Failures of the alert-log writes do not stop the program.
    try {
        if (m_session.AlertLogStart)
            m_session.AlertLogStart();
    } catch (...) {
    }
}

// A failure while writing the last record is dropped as well, so it cannot stop the program from
// closing.
void TfrQuorViewer::AlertLogQuit()
{
    try {
        if (m_session.AlertLogQuit)
            m_session.AlertLogQuit();
    } catch (...) {
    }
}

// Sets every state from the flags alone, so it can be called after any change and as often as
// needed. A handler that changes a flag or a callback must call it, or the controls keep their old
// state.
void TfrQuorViewer::UpdateControls()
{
    const bool free = !(HistoryLoading || OnlineLoading || Busy);
    bShow->setEnabled(free && m_session.CanShowData && m_session.CanShowData());
    mProgram->menuAction()->setEnabled(free);
    mOptions->menuAction()->setEnabled(free);
    mExit->setEnabled(free);
    mConnSettings->setEnabled(free && bool(ShowConnSettings));
    mViewerSettings->setEnabled(free && bool(ShowViewerSettings));
    frChannelTree->SetControlsEnabled(free);
    frInterval->SetControlsEnabled(free);
    // While one kind of data loads, the page of the other is hidden. Hiding the current page can
    // switch pages and so enter this method again through pgViewerDataChange; the inner run works
    // from the same flags.
    pgViewerData->setTabVisible(pgViewerData->indexOf(tsOnlineData), !(HistoryLoading || Busy));
    pgViewerData->setTabVisible(pgViewerData->indexOf(tsHistoryData), !OnlineLoading);
    const bool tools = HistoryShown && !Busy;
    sbPrint->setEnabled(tools && bool(PrintTable));
    sbPrintPreview->setEnabled(tools && bool(PrintTable));
    sbExportPDF->setEnabled(tools && bool(PrintTable));
    sbExportCsv->setEnabled(tools && bool(ExportCsv));
    sbGraph->setEnabled(tools && bool(ShowChart));
    sbStatistics->setEnabled(tools && bool(ShowStatistics));
    // The interval and the show button act on the history page alone and are hidden on the others.
    const bool historyPage = pgViewerData->currentWidget() == tsHistoryData;
    frInterval->setVisible(historyPage);
    pShowButton->setVisible(historyPage);
    // A log-out asked for during a table report runs once the report is done.
    if (m_logOutHeld && !Busy && m_holds == 0) {
        // Cleared before queueing: the log-out itself ends in this method and would otherwise ask
        // for another one.
        m_logOutHeld = false;
        QueueLogOut();
    }
}

void TfrQuorViewer::UpdateShowButton()
{
    bShow->setEnabled(m_session.CanShowData && m_session.CanShowData());
}

void TfrQuorViewer::HandleBeforeSelectData()
{
    // Both kinds of load share this counter, so each one sets it back; time spent on an earlier
    // load's questions must not shorten this one.
    m_questionMsecs = 0;
    HistoryLoading = true;
    UpdateControls();
    frDataGrid->BeginLoading();
}

void TfrQuorViewer::HandleBeforeSelectOnlineData()
{
    m_questionMsecs = 0;
    OnlineLoading = true;
    UpdateControls();
    frOnlineValues->ShowSelectProgress(true);
}

// Takes the user's thinking time out of the duration shown. 12 s with 5200 ms of questions give
// 12000 + 500 - 5200 = 7300 ms, shown as 7. A negative rest becomes 0.
int TfrQuorViewer::LoadSeconds(int ADurationSec) const
{
    // The kernel's whole seconds cut off up to one: its middle is taken before the questions'
    // time is taken away.
    const qint64 msecs = qint64(ADurationSec) * 1000 + 500 - m_questionMsecs;
    return int(std::max<qint64>(0, msecs / 1000));
}

// The default answer is no: a kind that neither informs nor asks leaves AContinue false, and so
// does an exception from a message box.
void TfrQuorViewer::AskRecordCount(int ACount, TSelectConfirmKind AKind, bool &AContinue)
{
    const qint64 asked = ClockMsecs();
    struct Answered {
        TfrQuorViewer *f;
        qint64 asked;
        // Runs however the method is left, and adds up over several questions in one load. A clock
        // that went back counts as no time.
        ~Answered() { f->m_questionMsecs += std::max<qint64>(0, f->ClockMsecs() - asked); }
    } answered{this, asked};
    AContinue = false;
    switch (AKind) {
    case sckInfo:
        // The resource text serves as a printf format and receives one int, so each translation
        // must keep exactly that placeholder.
        uiSeam().warning(this, rs(rsid::Warning), QString::asprintf(rs(rsid::RecordsFound).toUtf8().constData(), ACount));
        AContinue = true;
        break;
    case sckAskContinue: {
        UiBoxRequest r;
        r.kind = UiBoxKind::Warning;
        r.parent = this;
        r.caption = rs(rsid::Warning);
        r.text = QString::asprintf(rs(rsid::RecordsAskContinue).toUtf8().constData(), ACount);
        r.buttons = UiButtons::YesNo;
        // Pressing Enter without reading does not start a large load.
        r.defaultAnswer = UiAnswer::No;
        AContinue = uiSeam().messageBox(r) == UiAnswer::Yes;
        break;
    }
    case sckTooMuch:
        uiSeam().warning(this, rs(rsid::Warning), QString::asprintf(rs(rsid::RecordsTooMany).toUtf8().constData(), ACount));
        break;
    }
}

// The end of the load as the kernel sees it, and the place where HistoryLoading is cleared. After
// a cancelled load the tool buttons stay disabled.
void TfrQuorViewer::HandleSelectDataEnd(bool ACancelled)
{
    HistoryLoading = false;
    HistoryShown = !ACancelled;
    UpdateControls();
}

// The grid is emptied before the buttons are updated, so that no export or report is offered for
// rows that are gone.
void TfrQuorViewer::HandleDataReset()
{
    frDataGrid->ResetGrid();
    HistoryShown = false;
    UpdateControls();
}

void TfrQuorViewer::HandleOnlineSelectEnded()
{
    OnlineLoading = false;
    UpdateControls();
}

void TfrQuorViewer::HandleSelectDataFinish(QObject *, std::shared_ptr<TFinalDataSet> ADataSet, int ADurationSec,
                                           TSelectDataResult AResult, const QString &)
{
    // An error has already been shown through the kernel's error event.
    if (AResult == sdrError)
        AResult = sdrCancelled;
    else if (AResult == sdrRunning)
        throw EQuorAppView(QStringLiteral(
            "Internal error - TFrame1.HandleSelectDataFinish - Selecting data stopped in unknown state"));
    // HistoryLoading stays set here: the grid may still be building columns. The channel list
    // remains the kernel's property, while the grid takes over this handle on the data set.
    frDataGrid->HandleSelectData(&m_kernel->ShownChannels, std::move(ADataSet), AResult, LoadSeconds(ADurationSec));
}

// Unlike its history counterpart, this handler shows the error itself before treating the load as
// cancelled.
void TfrQuorViewer::HandleSelectOnlineDataFinish(QObject *Sender, int ADurationSec, TSelectDataResult AResult,
                                                 const QString &AMsg)
{
    if (AResult == sdrError) {
        uiSeam().error(this, rs(rsid::Error), AMsg);
        AResult = sdrCancelled;
    } else if (AResult == sdrRunning) {
        throw EQuorAppView(QStringLiteral(
            "Internal error - TFrame1.HandleSelectOnlineDataFinish - Selecting data stopped in unknown state"));
    }
    // Ends the loading state after the chart has been started, and also when starting it throws;
    // otherwise the controls would stay locked.
    struct End {
        TfrQuorViewer *f;
        ~End() { f->HandleOnlineSelectEnded(); }
    } end{this};
    frOnlineValues->StartOnlineChart(Sender, LoadSeconds(ADurationSec), AResult);
}

void TfrQuorViewer::HandlePanicsEvaluated(TQuorPanicEvaluator *AEvaluator, TQuorViewerSettings *ASettings)
{
    frQuorAlerting->HandlePanicEvaluated(AEvaluator, ASettings);
    frQuorPanics->ShowPanics(AEvaluator);
}

// Repeated at every start, since presets and online columns may have changed while viewing was
// stopped.
void TfrQuorViewer::HandleStartViewing()
{
    // The frame's tree is the viewer's one, with the presets bar (made in the constructor).
    static_cast<TfrQuorChannelTreeForViewer *>(frChannelTree)->ReloadPresets(m_kernel.get());
    frOnlineValues->SetupOnlineColumns();
}

// The kernel takes the new order first, and the online frame then arranges itself again.
void TfrQuorViewer::HandleTreeOrderChanged(int AOrder)
{
    m_kernel->SetSelectDevChansOrder(AOrder);
    frOnlineValues->ReapplyOrder();
}

// The log-out runs from the event loop, after the error event that asked for it has returned, and
// not in the middle of the kernel's work. Several errors in a row lead to one log-out.
void TfrQuorViewer::QueueLogOut()
{
    if (m_logOutQueued)
        return;
    m_logOutQueued = true;
    const int generation = m_sessionGeneration;
    QTimer::singleShot(0, this, [this, generation] { RunQueuedLogOut(generation); });
}

void TfrQuorViewer::RunQueuedLogOut(int AGeneration)
{
    // The window waits for a statement: the log-out closes its connection, so it follows
    // the wait.
    if (quordbwait::Waiting()) {
        // The request comes back here with the same session number. m_logOutQueued stays true
        // meanwhile, so no second log-out is queued during the wait.
        quordbwait::WhenIdle(this, [this, AGeneration] { RunQueuedLogOut(AGeneration); });
        return;
    }
    // Cleared before the tests below, so that a request that is dropped or held does not block the
    // next one.
    m_logOutQueued = false;
    // Asked for by a session that has ended meanwhile: a newer one is not ended by it.
    if (AGeneration != m_sessionGeneration)
        return;
    if (Busy || m_holds > 0) {
        // Kept for later: UpdateControls or EndLogOutHold queues it again once nothing is busy and
        // no hold is left.
        m_logOutHeld = true;
        return;
    }
    SlotGuard::run([this] { LogOut(); });
}

// Holds are counted, so dialogs may nest; each call needs its EndLogOutHold.
void TfrQuorViewer::BeginLogOutHold()
{
    ++m_holds;
    // A channel reload drops the loaded samples as a log-out does: held alike.
    m_kernel->BeginReloadHold();
}

void TfrQuorViewer::EndLogOutHold()
{
    // An end without a beginning is ignored and is not passed on to the kernel either, which keeps
    // the two counts in step.
    if (m_holds == 0)
        return;
    m_kernel->EndReloadHold();
    if (--m_holds == 0 && m_logOutHeld && !Busy) {
        m_logOutHeld = false;
        QueueLogOut();
    }
}

// A passing failure during a session, or while the link is already down, goes to LinkLost without
// an error box or a log-out, and so does any error while m_quietErrors is set. Other errors are
// shown and end the session.
void TfrQuorViewer::HandleKernelError(QObject *, const QString &AMsg)
{
    // Marked before the two cases part, so a start also fails on an error that is treated as a
    // lost link.
    if (m_starting)
        m_startFailed = true;
    if ((m_dm && m_dm->TransientFailure() && (m_sessionActive || m_linkDown)) || m_quietErrors) {
        LinkLost(AMsg);
        return;
    }
    uiSeam().error(this, rs(rsid::Error), AMsg);
    QueueLogOut();
}

// Tells a single failed rebuild from a lasting one. The first exception goes on to the kernel; a
// second without a success in between is shown and ends the session. A rebuild that works sets the
// count back to 0, and so does a new log-in.
bool TfrQuorViewer::GuardTreeRebuild(const std::function<void()> &ARebuild)
{
    try {
        ARebuild();
        m_treeFailures = 0;
        return true;
    } catch (...) {
        if (++m_treeFailures < 2)
            throw; // the kernel reconnects once
        if (m_starting)
            m_startFailed = true;
        uiSeam().error(this, rs(rsid::Error), SlotGuard::messageOf(std::current_exception()));
        QueueLogOut();
        return false;
    }
}

void TfrQuorViewer::bShowClick()
{
    // Comes first, because the interval that the message below speaks of is visible on this page
    // alone.
    pgViewerData->setCurrentWidget(tsHistoryData);
    TDateTime from = 0, to = 0;
    // Equal bounds pass; only a start after the end stops the request, and then the kernel is not
    // asked.
    if (GetInterval && GetInterval(from, to) && from > to) {
        uiSeam().information(this, rs(rsid::Information), rs(rsid::IntervalFromAfterTo));
        return;
    }
    if (SelectData)
        SelectData();
}

void TfrQuorViewer::mExitClick()
{
    // Through the window's close, so that the log-out and the quit record happen once, in
    // the close handler.
    if (QWidget *w = window(); w && w != this)
        w->close();
    else
        close();
}

// The actions of the menu run with viewing stopped. Afterwards the session starts from the
// beginning, including the log-in where the database requires one.
void TfrQuorViewer::RunConfigAction(const std::function<void()> &AAction)
{
    LogOut();
    // Whatever the dialog does, viewing starts again afterwards.
    SlotGuard::run(AAction);
    LogInAndStart();
}

void TfrQuorViewer::mConnSettingsClick()
{
    RunConfigAction([this] {
        // Tested inside the action, so log-out and new start take place even if no dialog is set.
        if (ShowConnSettings)
            ShowConnSettings(this);
    });
}

void TfrQuorViewer::mViewerSettingsClick()
{
    RunConfigAction([this] {
        if (ShowViewerSettings)
            ShowViewerSettings(this);
    });
}

// The about window follows the same path as the settings: it too ends the session and starts a new
// one.
void TfrQuorViewer::mAboutClick()
{
    RunConfigAction([this] {
        if (OnAbout)
            OnAbout();
    });
}

// The page decides whether the interval and the show button are visible, so each change of page
// needs an update.
void TfrQuorViewer::pgViewerDataChange()
{
    UpdateControls();
}
