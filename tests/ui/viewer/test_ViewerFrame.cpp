// The viewer frame: enabled states, log-in and log-out around configuration, errors that end
// viewing, the record-count questions and the show button.
#include "ui/viewer/TfrQuorViewer.h"

#include "db/uQuorDBKernel.h"
#include "model/QuorExceptions.h"
#include "platform/UiSeam.h"
#include "ui/grid/TfrQuorHistoryGrid.h"
#include "ui/viewer/TfrQuorChannelTreeSelector.h"
#include "ui/viewer/TfrQuorInterval.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "grid/test_HistoryGridFixture.h"

namespace {

// Records the order of the session steps; answers as told.
struct FakeSession {
    std::vector<QString> log;
    bool hasDM = true;
    bool confOk = true;
    bool userViews = false;
    bool logInOk = true;
    bool canShow = true;
    std::function<void()> duringStart;

    TQuorViewerSession make()
    {
        TQuorViewerSession s;
        s.HasDataModule = [this] { return hasDM; };
        s.ReadGlobalConf = [this](bool &uv) {
            log.push_back("conf");
            uv = userViews;
            return confOk;
        };
        s.LogIn = [this](QWidget *) {
            log.push_back("login");
            return logInOk;
        };
        s.StartViewing = [this] {
            log.push_back("start");
            if (duringStart)
                duringStart();
        };
        s.InsertViewerEvent = [this](const QString &t) { log.push_back("event:" + t); };
        s.EndUserSession = [this] { log.push_back("end-user"); };
        s.StopViewing = [this] { log.push_back("stop"); };
        s.CanShowData = [this] { return canShow; };
        s.AlertLogStart = [this] { log.push_back("alert-start"); };
        s.AlertLogQuit = [this] { log.push_back("alert-quit"); };
        return s;
    }
};

void drainEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct Viewer {
    FakeSession fs;
    TfrQuorViewer f;
    Viewer()
    {
        f.SetSession(fs.make());
        f.PrintTable = [](int) {};
        f.ShowChart = [] {};
        f.ExportCsv = [] {};
        f.ShowStatistics = [] {};
        f.ShowConnSettings = [](QWidget *) {};
        f.ShowViewerSettings = [](QWidget *) {};
    }
    bool tabVisible(QWidget *page) { return f.pgViewerData->isTabVisible(f.pgViewerData->indexOf(page)); }
};

const QString kStarted = "event:Quorscope started (user logged in).";
const QString kClosed = "event:Quorscope closed (user logged out).";

} // namespace

TEST(ViewerFrame, UpdateControlsTable)
{
    struct Case {
        bool history, online, busy, shown, historyPage;
        bool show, menus, onlineTab, historyTab, tools, intervalVisible;
    } cases[] = {
        {false, false, false, false, true, true, true, true, true, false, true},
        {false, false, false, true, true, true, true, true, true, true, true},
        {true, false, false, false, true, false, false, false, true, false, true},
        {false, true, false, false, false, false, false, true, false, false, false},
        {false, false, true, true, true, false, false, false, true, false, true},
        {false, false, false, true, false, true, true, true, true, true, false},
    };
    for (const auto &c : cases) {
        Viewer v;
        v.f.HistoryLoading = c.history;
        v.f.OnlineLoading = c.online;
        v.f.Busy = c.busy;
        v.f.HistoryShown = c.shown;
        v.f.pgViewerData->setCurrentWidget(c.historyPage ? v.f.tsHistoryData : v.f.tsOnlineData);
        v.f.UpdateControls();
        const int line = int(&c - cases);
        EXPECT_EQ(v.f.bShow->isEnabled(), c.show) << line;
        for (QAction *a : {v.f.mProgram->menuAction(), v.f.mOptions->menuAction(), v.f.mExit, v.f.mConnSettings, v.f.mViewerSettings})
            EXPECT_EQ(a->isEnabled(), c.menus) << line << " " << a->text().toStdString();
        EXPECT_EQ(v.f.frChannelTree->tvChannels->isEnabled(), c.menus) << line;
        EXPECT_EQ(v.f.frInterval->ControlsEnabled, c.menus) << line;
        EXPECT_EQ(v.tabVisible(v.f.tsOnlineData), c.onlineTab) << line;
        EXPECT_EQ(v.tabVisible(v.f.tsHistoryData), c.historyTab) << line;
        EXPECT_FALSE(v.tabVisible(v.f.tsPanics));
        for (QToolButton *b : {v.f.sbPrint, v.f.sbPrintPreview, v.f.sbExportPDF, v.f.sbExportCsv, v.f.sbGraph, v.f.sbStatistics})
            EXPECT_EQ(b->isEnabled(), c.tools) << line;
        EXPECT_EQ(!v.f.frInterval->isHidden(), c.intervalVisible) << line;
        EXPECT_EQ(!v.f.pShowButton->isHidden(), c.intervalVisible) << line;
    }
    // No data to show: the show button stays off; tools without a dialog stay off.
    Viewer v;
    v.fs.canShow = false;
    v.f.ShowChart = nullptr;
    v.f.HistoryShown = true;
    v.f.UpdateControls();
    EXPECT_FALSE(v.f.bShow->isEnabled());
    EXPECT_FALSE(v.f.sbGraph->isEnabled());
    EXPECT_TRUE(v.f.sbPrint->isEnabled());
}

TEST(ViewerFrame, HistoryStateSequence)
{
    Viewer v;
    v.f.HandleBeforeSelectData();
    EXPECT_FALSE(v.tabVisible(v.f.tsOnlineData));
    EXPECT_FALSE(v.f.mExit->isEnabled());
    v.f.HandleSelectDataEnd(true);
    EXPECT_TRUE(v.tabVisible(v.f.tsOnlineData));
    EXPECT_FALSE(v.f.sbPrint->isEnabled());
    v.f.HandleBeforeSelectData();
    v.f.HandleSelectDataEnd(false);
    EXPECT_TRUE(v.f.sbPrint->isEnabled());
    v.f.HandleDataReset();
    EXPECT_FALSE(v.f.sbPrint->isEnabled());
    v.f.HandleBeforeSelectOnlineData();
    EXPECT_FALSE(v.tabVisible(v.f.tsHistoryData));
    v.f.HandleOnlineSelectEnded();
    EXPECT_TRUE(v.tabVisible(v.f.tsHistoryData));
}

TEST(ViewerFrame, LogInAndStartCases)
{
    {
        Viewer v; // success without user views
        v.f.LogInAndStart();
        EXPECT_EQ(v.fs.log, (std::vector<QString>{"conf", "start", kStarted}));
        EXPECT_TRUE(v.f.IsInService());
    }
    {
        Viewer v; // no data module: nothing happens
        v.fs.hasDM = false;
        v.f.LogInAndStart();
        EXPECT_TRUE(v.fs.log.empty());
        EXPECT_FALSE(v.f.IsInService());
        EXPECT_EQ(v.f.pStack->currentWidget(), v.f.pNotInService);
    }
    {
        Viewer v; // user views on, log-in refused: nobody logged in, so no log-out event
        v.fs.userViews = true;
        v.fs.logInOk = false;
        v.f.LogInAndStart();
        EXPECT_EQ(v.fs.log, (std::vector<QString>{"conf", "login"}));
        EXPECT_FALSE(v.f.IsInService());
    }
    {
        Viewer v; // user views on, log-in accepted
        v.fs.userViews = true;
        v.f.LogInAndStart();
        EXPECT_EQ(v.fs.log, (std::vector<QString>{"conf", "login", "start", kStarted}));
        EXPECT_TRUE(v.f.IsInService());
    }
    {
        Viewer v; // the configuration cannot be read: no viewing without the log-in check
        v.fs.userViews = true;
        v.fs.confOk = false;
        v.f.LogInAndStart();
        EXPECT_EQ(v.fs.log, (std::vector<QString>{"conf"}));
        EXPECT_FALSE(v.f.IsInService());
    }
}

TEST(ViewerFrame, ErrorDuringStartShowsBoxAtOnceAndLogsOutAfterwards)
{
    ScriptedUiSeam seam;
    Viewer v;
    v.fs.duringStart = [&] {
        v.f.HandleKernelError(nullptr, "[Cannot select devices and channels] boom");
        // The box is shown while the failing call still runs; the log-out has not happened.
        EXPECT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(std::count(v.fs.log.begin(), v.fs.log.end(), QString("stop")), 0);
        v.fs.log.push_back("start-continues");
    };
    v.f.LogInAndStart();
    EXPECT_FALSE(v.f.IsInService());
    EXPECT_EQ(std::count(v.fs.log.begin(), v.fs.log.end(), kStarted), 0);
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].caption, "Error");
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Error);
    EXPECT_EQ(seam.boxes[0].text, "[Cannot select devices and channels] boom");
    drainEvents();
    EXPECT_EQ(v.fs.log, (std::vector<QString>{"conf", "start", "start-continues", kClosed, "end-user", "stop"}));

    // Two errors in one handler give one log-out.
    v.fs.duringStart = nullptr;
    v.f.LogInAndStart();
    ASSERT_TRUE(v.f.IsInService());
    v.fs.log.clear();
    v.f.HandleKernelError(nullptr, "a");
    v.f.HandleKernelError(nullptr, "b");
    drainEvents();
    EXPECT_EQ(std::count(v.fs.log.begin(), v.fs.log.end(), QString("stop")), 1);
}

TEST(ViewerFrame, ErrorDuringTheLogInDialogThenASuccessfulRetryLeavesNothingRunning)
{
    ScriptedUiSeam seam;
    Viewer v;
    v.fs.userViews = true;
    // The dialog's first try fails; its nested loop runs the queued log-out; the retry works.
    v.fs.log.clear();
    TQuorViewerSession s = v.fs.make();
    s.LogIn = [&](QWidget *) {
        v.fs.log.push_back("login");
        v.f.HandleKernelError(nullptr, "[Log-in] server gone");
        drainEvents();
        return true;
    };
    v.f.SetSession(s);
    v.f.LogInAndStart();
    drainEvents();
    EXPECT_FALSE(v.f.IsInService());
    ASSERT_EQ(seam.boxes.size(), 1u);
    const auto count = [&](const QString &e) { return std::count(v.fs.log.begin(), v.fs.log.end(), e); };
    // The start and the log-out agree: nothing was started that is not stopped.
    EXPECT_EQ(count("start"), count("stop"));
    EXPECT_EQ(count(kStarted), count(kClosed));
    EXPECT_EQ(count("end-user"), 1); // the user the retry logged in is logged out again

    // On a real error after the start, too: the start is ended at once and once.
    Viewer w;
    w.fs.duringStart = [&] { w.f.HandleKernelError(nullptr, "boom"); };
    w.f.LogInAndStart();
    const auto wcount = [&](const QString &e) { return std::count(w.fs.log.begin(), w.fs.log.end(), e); };
    EXPECT_EQ(wcount("stop"), 1) << "stopped before LogInAndStart returned";
    drainEvents();
    EXPECT_EQ(wcount("stop"), 1);
    EXPECT_FALSE(w.f.IsInService());
}

TEST(ViewerFrame, LogOutIsIdempotent)
{
    ScriptedUiSeam seam;
    Viewer v;
    v.f.LogInAndStart();
    ASSERT_TRUE(v.f.IsInService());
    v.f.LogOut();
    v.f.LogOut();
    v.f.HandleKernelError(nullptr, "late");
    drainEvents();
    // Menu actions while out of service: their log-out finds no user to log out.
    v.fs.confOk = false;
    v.f.mConnSettingsClick();
    v.f.mAboutClick();
    const auto count = [&](const QString &e) { return std::count(v.fs.log.begin(), v.fs.log.end(), e); };
    EXPECT_EQ(count(kClosed), 1);
    EXPECT_EQ(count("end-user"), 1);
    EXPECT_EQ(count("stop"), 1);
    // A new session logs out once again.
    v.fs.confOk = true;
    v.f.LogInAndStart();
    v.f.mAboutClick();
    EXPECT_EQ(count(kClosed), 2);
    EXPECT_TRUE(v.f.IsInService());
}

TEST(ViewerFrame, LogOutHeldBackWhileATableReportRuns)
{
    ScriptedUiSeam seam;
    Viewer v;
    v.f.LogInAndStart();
    v.f.Busy = true;
    v.f.HandleKernelError(nullptr, "x");
    drainEvents();
    EXPECT_TRUE(v.f.IsInService());
    v.f.Busy = false;
    v.f.UpdateControls();
    drainEvents();
    EXPECT_FALSE(v.f.IsInService());
}

TEST(ViewerFrame, FailingTreeRebuildStopsReconnectingAfterTheSecondTry)
{
    ScriptedUiSeam seam;
    Viewer v;
    v.f.LogInAndStart();
    const auto failing = [] { throw EQuorAppView("[internal] bad list"); };
    // First failure: passed on, so the kernel reconnects once.
    EXPECT_THROW(v.f.GuardTreeRebuild(failing), EQuorAppView);
    EXPECT_TRUE(seam.boxes.empty());
    // Second failure in a row: shown here, not passed on, viewing ends.
    EXPECT_FALSE(v.f.GuardTreeRebuild(failing));
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].text, "[Quor][Application][Viewing data][internal] bad list");
    drainEvents();
    EXPECT_FALSE(v.f.IsInService());
    // A rebuild that works in between starts the count again.
    EXPECT_TRUE(v.f.GuardTreeRebuild([] {}));
    EXPECT_THROW(v.f.GuardTreeRebuild(failing), EQuorAppView);
    EXPECT_TRUE(v.f.GuardTreeRebuild([] {}));
    EXPECT_THROW(v.f.GuardTreeRebuild(failing), EQuorAppView);
}

TEST(ViewerFrame, LoadTimeCountsTheLoadNotTheRecordCountQuestion)
{
    // The load waits while the question is open; the kernel's clock runs on meanwhile and
    // reports the whole time. The text tells how long the load took.
    ScriptedUiSeam seam;
    Viewer v;
    qint64 now = 5000000;
    v.f.ClockMsecs = [&now] { return now; };
    seam.onBox = [&now](const UiBoxRequest &ABox) {
        now += 95400;  // the user reads the question for a while
        return ABox.buttons == UiButtons::YesNo ? UiAnswer::Yes : UiAnswer::Ok;
    };
    // A load of no channel: the grid has nothing to look up in the frame's (empty) channel list.
    gridfix::TableFixture t;
    t.prepare();
    const TFinalDataSetPtr table = t.finish();
    int questions = 0;
    struct Case {
        const char *what;
        int questions;
        TSelectConfirmKind kind;
        int kernelSeconds;
        const char *text;
    } cases[] = {
        {"asked to continue", 1, sckAskContinue, 98, "loaded in:   0 min. 3 sec. (0 rows)     "},
        {"told the count", 1, sckInfo, 158, "loaded in:   1 min. 3 sec. (0 rows)     "},
        {"no question: the kernel's time", 0, sckInfo, 98, "loaded in:   1 min. 38 sec. (0 rows)     "},
        {"the answer longer than the kernel saw", 1, sckInfo, 90, "loaded in:   0 min. 0 sec. (0 rows)     "},
    };
    for (const Case &c : cases) {
        v.f.HandleBeforeSelectData();
        for (int q = 0; q < c.questions; ++q) {
            bool go = false;
            v.f.AskRecordCount(600000, c.kind, go);
            EXPECT_TRUE(go) << c.what;
            ++questions;
        }
        v.f.HandleSelectDataFinish(nullptr, table, c.kernelSeconds, sdrDone, QString());
        EXPECT_EQ(v.f.frDataGrid->lStatus->text(), QString::fromLatin1(c.text)) << c.what;
        drainEvents();
    }
    EXPECT_EQ(int(seam.boxes.size()), questions) << "only the questions were shown";
}

TEST(ViewerFrame, AskRecordCountTable)
{
    struct Case {
        TSelectConfirmKind kind;
        UiAnswer answer;
        bool cont;
        const char *start;
        UiButtons buttons;
    } cases[] = {
        {sckInfo, UiAnswer::Ok, true, "1234 records found.", UiButtons::Ok},
        {sckAskContinue, UiAnswer::Yes, true, "Data mining will take a few minutes.", UiButtons::YesNo},
        {sckAskContinue, UiAnswer::No, false, "Data mining will take a few minutes.", UiButtons::YesNo},
        {sckTooMuch, UiAnswer::Ok, false, "Data mining would take too much time", UiButtons::Ok},
    };
    for (const auto &c : cases) {
        ScriptedUiSeam seam;
        seam.queueAnswer(c.answer);
        Viewer v;
        bool cont = !c.cont;
        v.f.AskRecordCount(1234, c.kind, cont);
        EXPECT_EQ(cont, c.cont);
        ASSERT_EQ(seam.boxes.size(), 1u);
        const UiBoxRequest &b = seam.boxes[0];
        EXPECT_EQ(b.kind, UiBoxKind::Warning);
        EXPECT_EQ(b.caption, "Warning");
        EXPECT_TRUE(b.text.startsWith(c.start)) << b.text.toStdString();
        EXPECT_EQ(b.buttons, c.buttons);
        if (c.kind != sckInfo) {
            EXPECT_TRUE(b.text.contains("(1234 records found)"));
        }
        if (c.kind == sckAskContinue) {
            EXPECT_EQ(b.defaultAnswer, UiAnswer::No);
        }
    }
}

TEST(ViewerFrame, ShowButtonRefusesAnIntervalThatEndsBeforeItStarts)
{
    ScriptedUiSeam seam;
    Viewer v;
    int selects = 0;
    TDateTime from = 2, to = 1;
    v.f.GetInterval = [&](TDateTime &a, TDateTime &b) {
        a = from;
        b = to;
        return true;
    };
    v.f.SelectData = [&] { ++selects; };
    v.f.pgViewerData->setCurrentWidget(v.f.tsOnlineData);
    v.f.bShowClick();
    EXPECT_EQ(v.f.pgViewerData->currentWidget(), v.f.tsHistoryData);
    EXPECT_EQ(selects, 0);
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].caption, "Information");
    EXPECT_EQ(seam.boxes[0].text, "Can not show data: Interval bound \"From\" is higher then \"To\".");
    from = 1;
    v.f.bShowClick();
    EXPECT_EQ(selects, 1);
}

TEST(ViewerFrame, ConfigurationMenusLogOutFirstAndInAgainEvenWhenTheDialogFails)
{
    ScriptedUiSeam seam;
    Viewer v;
    v.f.LogInAndStart();
    v.fs.log.clear();
    v.f.ShowViewerSettings = [&](QWidget *) {
        v.fs.log.push_back("dialog");
        throw EQuor("dialog failed");
    };
    v.f.mViewerSettings->trigger();
    EXPECT_EQ(v.fs.log, (std::vector<QString>{kClosed, "end-user", "stop", "dialog", "conf", "start", kStarted}));
    EXPECT_TRUE(v.f.IsInService());
    // The failure is reported in an error box once the menu's handler has returned.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Error);
    EXPECT_TRUE(seam.boxes[0].text.contains("dialog failed")) << seam.boxes[0].text.toStdString();

    v.fs.log.clear();
    int abouts = 0;
    v.f.OnAbout = [&] { ++abouts; };
    v.f.mAbout->trigger();
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(v.fs.log.front(), kClosed);
    EXPECT_EQ(v.fs.log.back(), kStarted);

    // A dialog not built yet leaves its menu disabled.
    v.f.ShowConnSettings = nullptr;
    v.f.UpdateControls();
    EXPECT_FALSE(v.f.mConnSettings->isEnabled());
}

// A database the program refused: the not-in-service panel says which file and what is wrong,
// and a later attach of a connected kernel (or none) shows the plain advice again.
TEST(ViewerFrame, NotInServicePanelSaysWhyTheDatabaseWasRefused)
{
    Viewer v;
    const QString advice = "Adjust connection settings for connecting viewer to some existing database";
    TQuorDBKernel refused(true, true);
    refused.ConnRefusal = "The database file \"/tmp/x.db\" is empty.";
    v.f.AttachDBKernel(&refused);
    EXPECT_TRUE(v.f.lNotInService->text().startsWith(advice));
    EXPECT_TRUE(v.f.lNotInService->text().contains(refused.ConnRefusal));
    v.f.AttachDBKernel(nullptr);
    EXPECT_EQ(v.f.lNotInService->text(), advice);
}
