/*
 * Builds the viewer's user interface and decides when it may be used: a two-page stack shows
 * either a hint about connection settings or the working area. Database work goes through
 * callbacks in m_session, set by SetSession or filled in by AttachDBKernel, and LogInAndStart does
 * nothing until they report a data module. A completed start shows the working page and LogOut
 * leaves it, while kernel errors are shown first and then end viewing through a queued log-out.
 * HistoryLoading, OnlineLoading, HistoryShown and Busy feed UpdateControls, so it has to run after
 * any of them changes.
 */
#include "ui/TfrQuorViewer.h"

#include "db/uQuorDBKernel.h"
#include "db/uQuorDMBase.h"
#include "platform/ResourceStrings.h"
#include "ui/uNwLogIn.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"
#include "ui/TfQuorAlertStrip.h"
#include "ui/TfrQuorAlarmTable.h"
#include "ui/TfrQuorChannelTreeSelector.h"
#include "ui/TfrQuorHistoryGrid.h"
#include "ui/TfrQuorOnlineValues.h"
#include "ui/TfrQuorInterval.h"

#include <QAction>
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

namespace {

// Makes a flat, text-only button owned by AParent's counterpart here, parent; the caller still has
// to add it to a layout and connect it.
QToolButton *historyTool(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QWidget *placeholder(QWidget *parent, const char *name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

} // namespace

// Builds both pages, connects the signals last, and finishes with UpdateControls. Because
// currentChanged is connected after the tabs exist, adding and selecting them here does not run
// pgViewerDataChange on a half-built widget.
TfrQuorViewer::TfrQuorViewer(QWidget *AParent) : QWidget(AParent)
{
    setObjectName("frQuorViewer");
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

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
    // The layout keeps a menu bar above its ordinary items, so the stack added next gets the
    // remaining height.
    root->setMenuBar(tbMenu);

    pStack = new QStackedWidget(this);
    root->addWidget(pStack, 1);

    pNotInService = new QWidget(pStack);
    pNotInService->setObjectName("pNotInService");
    // A plain child widget does not fill its own background, so both this flag and the palette
    // change below are needed to paint the page in the Base colour.
    pNotInService->setAutoFillBackground(true);
    QPalette np = pNotInService->palette();
    np.setColor(QPalette::Window, np.color(QPalette::Base));
    pNotInService->setPalette(np);
    auto *nl = new QVBoxLayout(pNotInService);
    lNotInService = new QLabel(tr("Adjust connection settings for connecting viewer to some existing database"), pNotInService);
    lNotInService->setObjectName("lNotInService");
    lNotInService->setAlignment(Qt::AlignCenter);
    lNotInService->setWordWrap(true);
    nl->addWidget(lNotInService);
    pStack->addWidget(pNotInService);

    pAll = new QWidget(pStack);
    pAll->setObjectName("pAll");
    auto *al = new QHBoxLayout(pAll);
    al->setContentsMargins(2, 2, 2, 2);
    auto *split = new QSplitter(Qt::Horizontal, pAll);
    al->addWidget(split);

    // QSplitter takes in a widget created with it as parent, so creation order makes this pane
    // index 0 and the right one index 1, which the stretch factor further down relies on.
    auto *left = new QWidget(split);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    frChannelTree = new TfrQuorChannelTreeSelector(left);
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

    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    frQuorAlerting = new TfrQuorAlerting(right);
    frQuorAlerting->setObjectName("frQuorAlerting");
    frQuorAlerting->HideAlert();  // height 0 until an evaluation shows it
    rl->addWidget(frQuorAlerting);
    pgViewerData = new QTabWidget(right);
    pgViewerData->setObjectName("pgViewerData");
    rl->addWidget(pgViewerData, 1);

    tsHistoryData = new QWidget(pgViewerData);
    tsHistoryData->setObjectName("tsHistoryData");
    auto *hl = new QVBoxLayout(tsHistoryData);
    auto *tools = new QWidget(tsHistoryData);
    auto *tl = new QHBoxLayout(tools);
    tl->setContentsMargins(0, 0, 0, 0);
    sbPrintPreview = historyTool(tools, "sbPrintPreview", tr("Preview"), tr("Preview and print table data"));
    sbPrint = historyTool(tools, "sbPrint", tr("Print"), tr("Print table data"));
    sbExportPDF = historyTool(tools, "sbExportPDF", tr("PDF"), tr("Export table data to *.PDF"));
    sbGraph = historyTool(tools, "sbGraph", tr("Chart"), tr("Show current data in chart"));
    sbExportCsv = historyTool(tools, "sbExportCsv", tr("CSV"), tr("Export table data to *.CSV (MS Excel)"));
    sbStatistics = historyTool(tools, "sbStatistics", tr("Statistics"), tr("Show current data statistics"));
    for (QToolButton *b : {sbPrintPreview, sbPrint, sbExportPDF, sbGraph, sbExportCsv, sbStatistics})
        tl->addWidget(b);
    tl->addStretch(1);
    hl->addWidget(tools);
    frDataGrid = new TfrQuorDataGrid(tsHistoryData);
    frDataGrid->setObjectName("frDataGrid");
    hl->addWidget(frDataGrid, 1);
    pgViewerData->addTab(tsHistoryData, tr("History data from database"));

    tsOnlineData = new QWidget(pgViewerData);
    tsOnlineData->setObjectName("tsOnlineData");
    auto *ol = new QVBoxLayout(tsOnlineData);
    frOnlineValues = new TfrQuorOnlineValues(tsOnlineData);
    frOnlineValues->setObjectName("frOnlineValues");
    ol->addWidget(frOnlineValues);
    pgViewerData->addTab(tsOnlineData, tr("Online data"));

    tsPanics = new QWidget(pgViewerData);
    tsPanics->setObjectName("tsPanics");
    auto *pl = new QVBoxLayout(tsPanics);
    frQuorPanics = new TfrQuorPanics(tsPanics);
    frQuorPanics->setObjectName("frQuorPanics");
    pl->addWidget(frQuorPanics);
    pgViewerData->addTab(tsPanics, QString());
    pgViewerData->setTabVisible(pgViewerData->indexOf(tsPanics), false); // never shown
    pgViewerData->setCurrentWidget(tsHistoryData);

    pStack->addWidget(pAll);
    // Extra width goes to the pane at index 1, the one with the data tabs, when the window grows.
    split->setStretchFactor(1, 1);
    // The viewer starts out of service; LogInAndStart switches to pAll once its steps have
    // succeeded.
    pStack->setCurrentWidget(pNotInService);

    // Turns a member function into a slot that runs inside SlotGuard, so the handlers below need
    // no exception handling of their own for calls that come from signals.
    const auto g = [this](void (TfrQuorViewer::*f)()) {
        return [this, f] { SlotGuard::run([this, f] { (this->*f)(); }); };
    };
    connect(bShow, &QPushButton::clicked, this, g(&TfrQuorViewer::bShowClick));
    connect(mExit, &QAction::triggered, this, g(&TfrQuorViewer::mExitClick));
    connect(mConnSettings, &QAction::triggered, this, g(&TfrQuorViewer::mConnSettingsClick));
    connect(mViewerSettings, &QAction::triggered, this, g(&TfrQuorViewer::mViewerSettingsClick));
    connect(mAbout, &QAction::triggered, this, g(&TfrQuorViewer::mAboutClick));
    connect(pgViewerData, &QTabWidget::currentChanged, this, g(&TfrQuorViewer::pgViewerDataChange));
    // Does the same for the history tools, whose actions are callbacks rather than members.
    const auto tool = [this](QToolButton *b, std::function<void()> run) {
        connect(b, &QToolButton::clicked, this, [run] { SlotGuard::run(run); });
    };
    // PrintTable's argument selects the output: 0 for the preview, 1 for the printer, 2 for PDF.
    // The callbacks are looked up at click time, so they may be assigned after construction, but
    // the buttons become enabled only when UpdateControls runs again.
    tool(sbPrintPreview, [this] { if (PrintTable) PrintTable(0); });
    tool(sbPrint, [this] { if (PrintTable) PrintTable(1); });
    tool(sbExportPDF, [this] { if (PrintTable) PrintTable(2); });
    tool(sbGraph, [this] { if (ShowChart) ShowChart(); });
    tool(sbExportCsv, [this] { if (ExportCsv) ExportCsv(); });
    tool(sbStatistics, [this] { if (ShowStatistics) ShowStatistics(); });

    UpdateControls();
}

TfrQuorViewer::~TfrQuorViewer() = default;

// Replaces the whole set of callbacks at once. The controls are refreshed because the new
// CanShowData may answer differently from the old one.
void TfrQuorViewer::SetSession(TQuorViewerSession ASession)
{
    m_session = std::move(ASession);
    UpdateControls();
}

// Binds the viewer to the kernel's active data module, or unbinds it when given null. It works on
// a copy of m_session and replaces just the callbacks that need the module, so others, such as
// CanShowData and StopViewing, stay as they were set.
void TfrQuorViewer::AttachDBKernel(TQuorDBKernel *ADBKernel)
{
    // The outgoing module must still exist at this point. Its handler is removed before m_dm
    // changes, otherwise its later errors would still log this viewer out.
    if (m_dm)
        m_dm->OnError = nullptr;
    m_dm = ADBKernel ? ADBKernel->GetActiveDM() : nullptr;
    TQuorViewerSession s = m_session;
    TQuorDMBase *dm = m_dm;
    // This callback reads m_dm at call time, while those below hold the module of this attach.
    // After a null attach, callbacks from an earlier one can remain in the session; the false
    // answer here keeps LogInAndStart and LogOut from calling them.
    s.HasDataModule = [this] { return m_dm != nullptr; };
    if (dm) {
        dm->OnError = [this](QObject *Sender, const QString &Msg) { HandleKernelError(Sender, Msg); };
        s.ReadGlobalConf = [dm](bool &AUserViews) {
            // These two results are required by the call and then dropped; the user-views flag
            // alone is passed on.
            bool compress = false, storeAll = false;
            return dm->GetGlobalConf(compress, storeAll, AUserViews);
        };
        s.LogIn = [dm](QWidget *AParent) { return TfNwUVLogIn::CanLogIn(dm, AParent); };
        // Copied out by value because SetSession below overwrites the member. The new callback
        // runs this one first and then the data module's own steps.
        const auto start = m_session.StartViewing;
        s.StartViewing = [dm, start] {
            if (start)
                start();
            dm->ReadComputerInfo();
            dm->IsRestrictedWriteAvail();
        };
        s.InsertViewerEvent = [dm](const QString &AText) { dm->InsertEvent(AText, 1, 2); };
        s.EndUserSession = [dm] {
            dm->SetCurrentUser(-1);
            dm->ClearComputerInfo();
        };
    }
    // The online grid shows the rows of the data module's online-values dataset.
    TQuorProcDataset *online = nullptr;
    // Online values are optional for attaching: if the dataset cannot be obtained because of a
    // standard exception, online stays null and the session is still installed.
    if (dm) {
        try {
            online = dm->GetOnlineValuesProc();
        } catch (const std::exception &) {
        }
    }
    frOnlineValues->SetDataSource(online);
    SetSession(std::move(s));
}

// The page on show is itself the in-service state; no separate flag has to be kept in step with
// it.
bool TfrQuorViewer::IsInService() const
{
    return pStack->currentWidget() == pAll;
}

void TfrQuorViewer::SetInService(bool AOn)
{
    pStack->setCurrentWidget(AOn ? pAll : pNotInService);
    UpdateControls();
}

// Runs the start sequence: read the configuration, log in if user views are on, start viewing,
// record the event, show the working page. Kernel errors arrive through HandleKernelError rather
// than as return values, so m_startFailed is tested between steps. For example, an error during
// StartViewing sets the flag, the start event is not written, and the page is not switched.
void TfrQuorViewer::LogInAndStart()
{
    if (!m_session.HasDataModule || !m_session.HasDataModule())
        return;
    // A new start gets a fresh allowance of one tree failure that GuardTreeRebuild passes on to
    // its caller.
    m_treeFailures = 0;
    m_startFailed = false;
    m_starting = true;
    // Clears m_starting on every way out, including exceptions. If it stayed set, later errors
    // during normal viewing would be counted as failures of a start.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_starting};

    bool userViews = false;
    // A configuration that cannot be read must not let viewing start without the log-in
    // it may require: the viewer stays out of service (the error has been shown).
    if (m_session.ReadGlobalConf && !m_session.ReadGlobalConf(userViews))
        return;
    if (m_startFailed)
        return;
    // With user views on, a missing LogIn callback counts as a refusal, just like a cancelled
    // log-in. With them off, no log-in is asked for.
    if (userViews && !(m_session.LogIn && m_session.LogIn(this))) {
        LogOut();
        return;
    }
    if (m_session.StartViewing)
        m_session.StartViewing();
    if (m_startFailed)
        return; // the queued log-out ends what was started
    if (m_session.InsertViewerEvent)
        m_session.InsertViewerEvent(QStringLiteral("Quorscope started (user logged in)."));
    if (m_startFailed)
        return;
    SetInService(true);
}

// Ends viewing and returns to the hint page. It can be called when viewing has not started or no
// data module is attached: the database steps are then skipped, and the rest still runs.
void TfrQuorViewer::LogOut()
{
    if (m_session.HasDataModule && m_session.HasDataModule()) {
        // The event goes first because the callback that AttachDBKernel installs for
        // EndUserSession resets the current user and clears the computer information.
        if (m_session.InsertViewerEvent)
            m_session.InsertViewerEvent(QStringLiteral("Quorscope closed (user logged out)."));
        if (m_session.EndUserSession)
            m_session.EndUserSession();
    }
    // No alarm sound or strip outlives viewing: nothing could confirm it while logged out.
    frQuorAlerting->HideAlert();
    if (m_session.StopViewing)
        m_session.StopViewing();
    SetInService(false);
}

// The strip is hidden outside the try block, so it is cleared even if writing to the alert log
// then fails.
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

void TfrQuorViewer::AlertLogQuit()
{
    try {
        if (m_session.AlertLogQuit)
            m_session.AlertLogQuit();
    } catch (...) {
    }
}

// Derives the state of the controls from the flags, the callbacks and the current tab, so it can
// be called repeatedly. Hiding the current tab makes QTabWidget select another one, which can
// re-enter this method through pgViewerDataChange.
void TfrQuorViewer::UpdateControls()
{
    const bool free = !(HistoryLoading || OnlineLoading || Busy);
    bShow->setEnabled(free && m_session.CanShowData && m_session.CanShowData());
    // A menu in the bar is disabled through its menuAction, which greys out the title and prevents
    // it from opening.
    mProgram->menuAction()->setEnabled(free);
    mOptions->menuAction()->setEnabled(free);
    mExit->setEnabled(free);
    mConnSettings->setEnabled(free && bool(ShowConnSettings));
    mViewerSettings->setEnabled(free && bool(ShowViewerSettings));
    frChannelTree->SetControlsEnabled(free);
    frInterval->SetControlsEnabled(free);
    // While history loads or a report runs, the online tab is hidden; while online data loads, the
    // history tab is. With HistoryLoading set and OnlineLoading clear, the user therefore stays on
    // the history tab.
    pgViewerData->setTabVisible(pgViewerData->indexOf(tsOnlineData), !(HistoryLoading || Busy));
    pgViewerData->setTabVisible(pgViewerData->indexOf(tsHistoryData), !OnlineLoading);
    // The tools need a completed selection, and HistoryShown stays true while a later one loads,
    // until HandleSelectDataEnd or HandleDataReset changes it.
    const bool tools = HistoryShown && !Busy;
    sbPrint->setEnabled(tools && bool(PrintTable));
    sbPrintPreview->setEnabled(tools && bool(PrintTable));
    sbExportPDF->setEnabled(tools && bool(PrintTable));
    sbExportCsv->setEnabled(tools && bool(ExportCsv));
    sbGraph->setEnabled(tools && bool(ShowChart));
    sbStatistics->setEnabled(tools && bool(ShowStatistics));
    // Read after the tab visibility has been set, because hiding a tab may have changed the
    // current page.
    const bool historyPage = pgViewerData->currentWidget() == tsHistoryData;
    frInterval->setVisible(historyPage);
    pShowButton->setVisible(historyPage);
    // A log-out asked for during a table report runs once the report is done.
    if (m_logOutHeld && !Busy) {
        // Cleared before queuing, so a further call of this method does not act on the same
        // request again.
        m_logOutHeld = false;
        QueueLogOut();
    }
}

void TfrQuorViewer::UpdateShowButton()
{
    bShow->setEnabled(m_session.CanShowData && m_session.CanShowData());
}

// The flag is set before the refresh so that the controls are already locked when the grid begins
// loading.
void TfrQuorViewer::HandleBeforeSelectData()
{
    HistoryLoading = true;
    UpdateControls();
    frDataGrid->BeginLoading();
}

void TfrQuorViewer::HandleBeforeSelectOnlineData()
{
    OnlineLoading = true;
    UpdateControls();
}

// Tells the user how many records were found and answers through AContinue whether to load them.
// sckInfo warns and goes on, sckAskContinue depends on the reply with No preselected, and
// sckTooMuch warns and refuses.
void TfrQuorViewer::AskRecordCount(int ACount, TSelectConfirmKind AKind, bool &AContinue)
{
    // Refusal is the starting value, so a kind that does not set it, such as sckTooMuch, loads
    // nothing.
    AContinue = false;
    switch (AKind) {
    case sckInfo:
        // The resource text is used as a printf format, so it must contain exactly one integer
        // conversion for ACount. The temporary UTF-8 buffer lives until the end of the full
        // expression, long enough for asprintf.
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
        r.defaultAnswer = UiAnswer::No;
        AContinue = uiSeam().messageBox(r) == UiAnswer::Yes;
        break;
    }
    case sckTooMuch:
        uiSeam().warning(this, rs(rsid::Warning), QString::asprintf(rs(rsid::RecordsTooMany).toUtf8().constData(), ACount));
        break;
    }
}

// A cancelled selection leaves HistoryShown false, which keeps the print, export, chart and
// statistics tools disabled.
void TfrQuorViewer::HandleSelectDataEnd(bool ACancelled)
{
    HistoryLoading = false;
    HistoryShown = !ACancelled;
    UpdateControls();
}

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

// Defers LogOut to the event loop, so that the code reporting an error can return before its
// session is ended. Requests made before the timer fires are merged: three errors in a row give
// one log-out.
void TfrQuorViewer::QueueLogOut()
{
    if (m_logOutQueued)
        return;
    m_logOutQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_logOutQueued = false;
        // Busy is tested when the timer fires, not when the request is made. The request is then
        // parked in m_logOutHeld, and UpdateControls queues it again once Busy is clear.
        if (Busy) {
            m_logOutHeld = true;
            return;
        }
        SlotGuard::run([this] { LogOut(); });
    });
}

void TfrQuorViewer::HandleKernelError(QObject *, const QString &AMsg)
{
    if (m_starting)
        m_startFailed = true;
    // The message comes before the queuing; if the box runs its own event loop, a log-out queued
    // earlier could fire while it is still open.
    uiSeam().error(this, rs(rsid::Error), AMsg);
    QueueLogOut();
}

// Runs a tree rebuild and tolerates one failure in a row. The first exception raises
// m_treeFailures to 1 and is rethrown; the next raises it to 2, is shown to the user, queues a
// log-out and yields false. A success in between sets the count back to 0.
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

// Switches to the history tab, then selects data unless the interval is reversed. Equal bounds are
// accepted, and without an interval from GetInterval the check is skipped.
void TfrQuorViewer::bShowClick()
{
    pgViewerData->setCurrentWidget(tsHistoryData);
    TDateTime from = 0, to = 0;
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

// Takes the viewer out of service around a dialog. SlotGuard surrounds the action alone, so an
// exception from it does not skip the new start, which reads the configuration again and may ask
// for a log-in.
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

// Goes through the same log-out and restart as the settings dialogs.
void TfrQuorViewer::mAboutClick()
{
    RunConfigAction([this] {
        if (OnAbout)
            OnAbout();
    });
}

void TfrQuorViewer::pgViewerDataChange()
{
    UpdateControls();
}
