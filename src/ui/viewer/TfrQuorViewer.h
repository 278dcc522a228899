#pragma once
// The one frame of the main window: channel tree, interval, history and online pages, alarm
// table and alert strip. It logs the user in and out around every configuration change,
// keeps the enabled state of every control, and turns data-module errors into a log-out.
#include "db/load/QuorSelectTypes.h"
#include "platform/TDateTime.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TfrQuorChannelTreeSelector;
class TfrQuorInterval;
class TfrQuorDataGrid;
class TfrQuorOnlineValues;
class TfrQuorAlerting;
class TfrQuorPanics;
class TQuorDBKernel;
class TQuorDMBase;
class TQuorViewerKernel;
class TQuorPanicEvaluator;
class TQuorViewerSettings;
class TFinalDataSet;
class TfInsertNote;
class TfQuorViewerSettings;

// What viewing needs from the data module and the viewer kernel, one step each. An empty
// step is skipped; HasDataModule empty means no data module.
struct TQuorViewerSession {
    std::function<bool()> HasDataModule;
    // Reads the database's global configuration; false when the read failed.
    std::function<bool(bool &AUserViewsEnabled)> ReadGlobalConf;
    // The log-in dialog against the data module; true when a user logged in.
    std::function<bool(QWidget *AParent)> LogIn;
    // Kernel.StartViewing, then the data module's computer information and write rights.
    std::function<void()> StartViewing;
    // Database event: the text, the connection and settings text, level 1, type 2.
    std::function<void(const QString &AText)> InsertViewerEvent;
    // The data module's current user := none, its computer information cleared.
    std::function<void()> EndUserSession;
    std::function<void()> StopViewing;
    std::function<bool()> CanShowData;
    std::function<void()> AlertLogStart;  // load options, choose the folder, "... started..."
    std::function<void()> AlertLogQuit;   // "... quit..."
};

class TfrQuorViewer : public QWidget {
    Q_OBJECT
public:
    explicit TfrQuorViewer(QWidget *AParent = nullptr);
    ~TfrQuorViewer() override;

    void SetSession(TQuorViewerSession ASession);
    // Takes the active data module of a database kernel (none when it is null or not
    // connected) and builds the viewing steps on it.
    void AttachDBKernel(TQuorDBKernel *ADBKernel);
    TQuorDMBase *DM() const { return m_dm; }
    // The viewer kernel of this frame (owned); viewing runs through it once a data module is
    // attached.
    TQuorViewerKernel *Kernel() const { return m_kernel.get(); }
    void WireKernelEvents();
    // The history grid's note read, history and write through the kernel.
    void WireNoteOps();
    void UnwireKernelEvents();
    const TQuorViewerSession &Session() const { return m_session; }

    void LogInAndStart();
    void LogOut();
    void AlertLogStart();
    void AlertLogQuit();
    void UpdateControls();
    bool IsInService() const;
    // A modal window over the frame's data (note dialog, graph window) holds any log-out and
    // any channel reload until it has closed: its nested event loop must not free the samples
    // it shows. Calls nest.
    void BeginLogOutHold();
    void EndLogOutHold();
    bool LogOutHeld() const { return m_holds > 0; }

    // Kernel-event handlers
    void UpdateShowButton();
    void HandleBeforeSelectData();
    void HandleBeforeSelectOnlineData();
    void AskRecordCount(int ACount, TSelectConfirmKind AKind, bool &AContinue);
    void HandleSelectDataEnd(bool ACancelled);
    void HandleDataReset();
    void HandleOnlineSelectEnded();
    void HandleSelectDataFinish(QObject *Sender, std::shared_ptr<TFinalDataSet> ADataSet, int ADurationSec,
                                TSelectDataResult AResult, const QString &AMsg);
    void HandleSelectOnlineDataFinish(QObject *Sender, int ADurationSec, TSelectDataResult AResult,
                                      const QString &AMsg);
    void HandlePanicsEvaluated(TQuorPanicEvaluator *AEvaluator, TQuorViewerSettings *ASettings);
    void HandleStartViewing();
    void HandleTreeOrderChanged(int AOrder);
    void HandleStateChanged() {}
    // A data-module error: the box at once; the log-out follows when the running handler has
    // returned, so nothing frees data under the feet of the code that reported the error.
    // An error that says the database is out of reach for now ends viewing for the lost link
    // instead (LinkLost).
    void HandleKernelError(QObject *Sender, const QString &AMsg);
    // A failed history selection: one box that says so and why; viewing goes on.
    void HandleLoadFailed(QObject *Sender, const QString &AMsg);
    // The link to the database was lost: said once, viewing ends (the user stays logged in),
    // and the viewer connects again by itself every ReconnectPeriodMs, without a box, until
    // viewing runs again in the page it was in. The not-in-service panel says what goes on.
    void LinkLost(const QString &AMsg);
    // One try of that reconnect (the timer's).
    void TryReconnect();
    bool Reconnecting() const { return m_linkDown; }
    int ReconnectPeriodMs = 5000;
    // The channel tree's rebuild, with the reconnect it causes held to one try: a list that
    // fails twice in a row leaves the viewer not in service with the error shown. True when
    // the rebuild worked; false when the second failure was handled here.
    bool GuardTreeRebuild(const std::function<void()> &ARebuild);

    bool MenusHidden = false;
    bool HistoryLoading = false;
    bool OnlineLoading = false;
    bool HistoryShown = false;
    QString CsvFileName;
    bool Busy = false;
    std::function<void()> OnAbout;
    // Dialogs of the configuration menus; unset ones leave their menu disabled.
    std::function<void(QWidget *)> ShowConnSettings;
    std::function<void(QWidget *)> ShowViewerSettings;
    // Starts a history selection once the interval has been checked.
    std::function<void()> SelectData;
    std::function<bool(TDateTime &, TDateTime &)> GetInterval;
    // The history page's tools (table report with mode 0 preview, 1 print, 2 PDF; chart; CSV;
    // statistics); unset ones stay disabled.
    std::function<void(int AMode)> PrintTable;
    std::function<void()> ShowChart;
    std::function<void()> ExportCsv;
    std::function<void()> ShowStatistics;
    // Shows a note dialog of the history grid modally (tests replace it); the frame holds any
    // log-out around it.
    std::function<int(TfInsertNote &ADialog)> ExecNoteDialog;
    // Shows the viewer options dialog modally (tests replace it).
    std::function<int(TfQuorViewerSettings &ADialog)> ExecOptionsDialog;
    // Milliseconds of a steady clock; what the record-count question's time is measured with
    // (tests replace it).
    std::function<qint64()> ClockMsecs;
    // The seconds a load took, told by the kernel, without the time its record-count questions
    // stayed open: the load waits for the answer, the time is the user's, not the load's.
    int LoadSeconds(int ADurationSec) const;

    // Components
    QMenuBar *tbMenu = nullptr;
    QMenu *mProgram = nullptr;
    QAction *mConnSettings = nullptr;
    QMenu *mLanguage = nullptr;
    QAction *mExit = nullptr;
    QMenu *mOptions = nullptr;
    QAction *mViewerSettings = nullptr;
    QMenu *mHelp = nullptr;
    QAction *mAbout = nullptr;
    QStackedWidget *pStack = nullptr;
    QWidget *pNotInService = nullptr;
    QLabel *lNotInService = nullptr;
    QWidget *pAll = nullptr;
    QSplitter *splMain = nullptr;  // channel column | data pages
    TfrQuorChannelTreeSelector *frChannelTree = nullptr;
    TfrQuorInterval *frInterval = nullptr;
    QWidget *pShowButton = nullptr;
    QPushButton *bShow = nullptr;
    TfrQuorAlerting *frQuorAlerting = nullptr;
    QTabWidget *pgViewerData = nullptr;
    QWidget *tsHistoryData = nullptr;
    QWidget *tsOnlineData = nullptr;
    QWidget *tsPanics = nullptr;
    QToolButton *sbPrintPreview = nullptr;
    QToolButton *sbPrint = nullptr;
    QToolButton *sbExportPDF = nullptr;
    QToolButton *sbGraph = nullptr;
    QToolButton *sbExportCsv = nullptr;
    QToolButton *sbStatistics = nullptr;
    TfrQuorDataGrid *frDataGrid = nullptr;
    TfrQuorOnlineValues *frOnlineValues = nullptr;
    TfrQuorPanics *frQuorPanics = nullptr;

public Q_SLOTS:
    void bShowClick();
    void mExitClick();
    void mConnSettingsClick();
    void mViewerSettingsClick();
    void mAboutClick();
    void pgViewerDataChange();

private:
    // The parts of the frame, built in this order by the constructor.
    void BuildMenu(QVBoxLayout *ARoot);
    void BuildNotInServicePanel();
    void BuildViewingPanel();
    void BuildSelectionColumn(QSplitter *ASplit); // channel tree, interval, show button
    void BuildDataColumn(QSplitter *ASplit);      // alert strip and the data pages
    void BuildHistoryPage();
    QWidget *BuildHistoryTools(QWidget *AParent);
    void BuildOnlinePage();
    void BuildPanicsPage();
    void ConnectControls();
    // The kernel and the steps that reach it before a data module is attached.
    void CreateKernel();

    void SetInService(bool AOn);
    void RunConfigAction(const std::function<void()> &AAction);

    // The steps viewing takes through the kernel when no other session is set.
    TQuorViewerSession KernelSession();

    std::unique_ptr<TQuorViewerKernel> m_kernel;
    TQuorViewerSession m_session;
    TQuorDMBase *m_dm = nullptr;
    void QueueLogOut();
    void RunQueuedLogOut(int AGeneration);
    // Viewing ends for the lost link (queued by LinkLost); the reconnect timer starts.
    void EndViewingForLostLink();
    // The reconnect is over (viewing runs again, or a log-out ended the session).
    void EndLinkLoss();
    void ShowLinkStatus();
    bool m_logOutQueued = false;
    QTimer *m_reconnectTimer = nullptr;
    bool m_linkDown = false;       // viewing ended for a lost link; reconnecting
    bool m_linkStopped = false;    // ... and has been stopped
    bool m_quietErrors = false;    // a reconnect try: its errors are the status, not boxes
    bool m_resumeOnline = false;   // the online page was shown when the link was lost
    QString m_linkError;
    QString m_linkLostAt, m_lastTryAt;
    QString m_notInServiceText;    // the panel's own advice
    bool m_logOutHeld = false;    // asked for while a table report was being made
    bool m_startFailed = false;   // an error during LogInAndStart: do not show viewing
    bool m_starting = false;
    bool m_sessionActive = false;  // logged in and viewing started, until the log-out
    int m_sessionGeneration = 0;   // counts the sessions; a queued log-out ends only its own
    int m_treeFailures = 0;
    int m_holds = 0;
    qint64 m_questionMsecs = 0;  // the current load's record-count questions open so long
};

// Holds a frame's log-out while it lives: a modal window over the frame's data keeps one.
class TQuorLogOutHold {
public:
    explicit TQuorLogOutHold(TfrQuorViewer &AFrame) : m_frame(AFrame) { m_frame.BeginLogOutHold(); }
    ~TQuorLogOutHold() { m_frame.EndLogOutHold(); }
    TQuorLogOutHold(const TQuorLogOutHold &) = delete;
    TQuorLogOutHold &operator=(const TQuorLogOutHold &) = delete;

private:
    TfrQuorViewer &m_frame;
};
