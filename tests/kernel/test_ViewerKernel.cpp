// The viewer kernel on a real SQLite measurement database, with a real monitor thread (short
// periods) and a real alert-confirmation log.
#include "kernel/TQuorViewerKernel.h"
#include "FakeSelect.h"
#include "KernelDb.h"
#include "KernelFixture.h"
#include "TestEnv.h"

#include "db/QuorProcDataset.h"
#include "db/sqlite/QuorSqliteConn.h"
#include "model/QuorAppFolders.h"
#include "model/QuorExceptions.h"
#include "model/TFlatData.h"
#include "platform/UiSeam.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr int Generous = 30000;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A select-data thread stand-in: a real thread that waits until it is cancelled or released,
// then reports its end to the GUI thread and waits for the completion, as the real one does.
struct FakeJob {
    std::mutex m;
    std::condition_variable cv;
    bool cancelled = false;
    bool released = false;
    bool ignoreCancel = false;   // ends as it was told even after a cancel (a race)
    int result = sdrDone;
    QString msg;
    int cancels = 0;
    std::thread t;

    void release(int r, const QString &text = {})
    {
        std::lock_guard<std::mutex> g(m);
        result = r;
        msg = text;
        released = true;
        cv.notify_all();
    }
};

class ViewerKernel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's folder set-up on folders of this test (it makes the alert log's).
        QDir(dir.path()).mkpath("common");
        QuorAppFolders::TAppFolderSources sources;
        sources.ExeFolder = dir.path();
        sources.CommonAppDataRoot = dir.path() + "/common";
        QuorAppFolders::SetAppFolders(sources);
        appData = QuorAppFolders::AppDataFolder;
        dbFile = dir.file("quor.sqlite");
        kdb::createDb(dbFile);
        dm = kdb::module(dbFile);
        k = std::make_unique<TQuorViewerKernel>(150, 30, 5);
        TQuorViewerSettings s;
        s.FlgTimeShiftFromOS = false;
        s.TimeShift = 0;
        k->SetDM(dm.get());
        k->ApplyViewerSettings(nullptr, s);
        wireLikeTheViewerFrame();
        previousStarter = TQuorDMBase::SelectThreadStarter;
        TQuorDMBase::SelectThreadStarter = [this](TQuorSelectDataRequest r) { return startFake(r); };
    }

    void TearDown() override
    {
        for (auto &j : jobs)
            j->release(sdrCancelled);
        // Let every fake thread deliver its completion before it is joined.
        EXPECT_TRUE(QTest::qWaitFor([&] { return finishedJobs == int(jobs.size()); }, Generous))
            << finishedJobs << " of " << jobs.size() << " selections completed";
        for (auto &j : jobs)
            if (j->t.joinable())
                j->t.join();
        TQuorDMBase::SelectThreadStarter = previousStarter;
        k.reset();
        dm.reset();
        QuorAppFolders::FreeAppFolders();
    }

    void wireLikeTheViewerFrame()
    {
        k->OnStartViewing = [this](QObject *) { events << "start"; };
        k->OnLoadChannels = [this](TQuorChannelInfoList *l) { events << QString("load %1").arg(l->Count()); };
        k->OnRestoreInterval = [this](QObject *, TDateTime f, TDateTime t) {
            events << "restore";
            k->SetInterval(nullptr, f, t);
        };
        k->OnDataReset = [this](QObject *) { ++dataResets; };
        k->OnDataBounds = [this](QObject *, bool known, TDateTime f, TDateTime l) {
            boundsKnown = known;
            first = f;
            last = l;
            events << "bounds";
        };
        k->OnNoData = [this](QObject *) { events << "nodata"; };
        k->OnNoChannels = [this](QObject *) { events << "nochannels"; };
        k->OnError = [this](QObject *, const QString &m) { errors << m; };
        k->OnPanicsEvaluated = [this](TQuorPanicEvaluator *, TQuorViewerSettings *) { ++evaluations; };
        // The kernel reads the online rows at every refresh; a read can be made to fail.
        k->OnMonitorRefresh = [this](QObject *) { ++refreshes; };
        TQuorProcDataset *online = dm->GetOnlineValuesProc();
        online->BeforeOpen = [this, before = online->BeforeOpen] {
            if (failRefresh)
                throw EQuorSrvView(QStringLiteral("server gone"));
            if (before)
                before();
        };
        k->OnMonitorError = [this](QObject *, const QString &m) { monitorErrors << m; };
        // The grid: builds its columns after the table arrived, then reports the end.
        k->OnSelectDataFinish = [this](QObject *, std::shared_ptr<TFinalDataSet>, int, TSelectDataResult r,
                                       const QString &) {
            finishes << int(r);
            connOpenAtFinish = dm->GetOnlineValuesProc()->Active();
            if (r == sdrDone || r == sdrCancelled)
                QTimer::singleShot(20, [this, r] { k->EndSelectData(r == sdrCancelled); });
        };
        k->OnCancelColumnsBuild = [this](QObject *) { ++columnCancels; };
        k->OnSelectDataEnd = [this](bool c) { events << (c ? "end cancelled" : "end"); };
        k->OnSelectOnlineDataFinish = [this](QObject *, int, TSelectDataResult r, const QString &) {
            onlineFinishes << int(r);
        };
    }

    TSelectCancelProc startFake(const TQuorSelectDataRequest &r)
    {
        auto job = std::make_shared<FakeJob>();
        job->ignoreCancel = nextIgnoresCancel;
        jobs.push_back(job);
        const TSelectDoneEvent onDone = r.OnDone;
        job->t = std::thread([this, job, onDone] {
            std::unique_lock<std::mutex> lk(job->m);
            job->cv.wait(lk, [&] { return job->cancelled || job->released; });
            const int res = (job->cancelled && !job->released && !job->ignoreCancel) ? int(sdrCancelled) : job->result;
            const QString msg = job->msg;
            lk.unlock();
            TSelectDataThreadResult *result = fakeselect::newResult(res, msg);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&] {
                    try {
                        onDone(result);
                    } catch (...) {
                    }
                    ++finishedJobs;
                },
                Qt::BlockingQueuedConnection);
            fakeselect::deleteResult(result);
        });
        return [job] {
            std::lock_guard<std::mutex> g(job->m);
            job->cancelled = true;
            ++job->cancels;
            job->cv.notify_all();
        };
    }

    TQuorChannelInfo *ch(int id) { return k->AllChannels.GetByDbIdChannel(id); }
    QList<int> shownIds() const
    {
        QList<int> ids;
        for (auto *c : k->ShownChannels)
            ids << c->GetDbIdChannel();
        return ids;
    }
    // The log as written so far (the records are written off the test's thread).
    QByteArray logText()
    {
        EXPECT_TRUE(k->PanicEvaluator->Writer->Flush(Generous));
        return readFile(k->PanicEvaluator->Log->CurrentFilePath());
    }
    // The log verifies when another writer appends to it without setting it aside.
    void expectLogVerifies()
    {
        EXPECT_TRUE(k->PanicEvaluator->Writer->Flush(Generous));
        TPanicLog other(k->PanicEvaluator->Log->Folder);
        QString err;
        other.WriteMessage("check", err);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        const QStringList aside = QDir(k->PanicEvaluator->Log->Folder).entryList({"alert_confirm_log_inconsistent*"});
        EXPECT_TRUE(aside.isEmpty());
    }
    void selectAndBound(std::initializer_list<int> ids)
    {
        for (int id : ids)
            ch(id)->SetSelected(true);
        k->HandleSelectionChanged();
    }

    quortest::ScratchDir dir;
    ScriptedUiSeam seam;
    QString appData, dbFile;
    std::unique_ptr<TQuorDMBase> dm;
    std::unique_ptr<TQuorViewerKernel> k;
    TQuorDMBase::TSelectThreadStarter previousStarter;
    std::vector<std::shared_ptr<FakeJob>> jobs;
    std::atomic<int> finishedJobs{0};
    bool nextIgnoresCancel = false;

    QStringList events, errors, monitorErrors;
    QList<int> finishes, onlineFinishes;
    int dataResets = 0, evaluations = 0, refreshes = 0, columnCancels = 0;
    bool failRefresh = false;
    bool boundsKnown = false;
    bool connOpenAtFinish = false;
    TDateTime first = 0, last = 0;
};

TEST_F(ViewerKernel, StartViewingLoadsChannelsMonitorsAndLogs)
{
    k->Settings->LoadLastIntervalOnFullRefresh = true;
    k->SettingsAuto->IntervalFrom = kdb::t0();
    k->SettingsAuto->IntervalTo = dt::incHour(kdb::t0(), 1);
    k->SaveAutoSettings();
    k->SettingsAuto->IntervalFrom = 0;

    k->StartViewing();
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events[0], "restore");
    EXPECT_EQ(events[1], "start");
    EXPECT_TRUE(events.contains("load 7"));
    EXPECT_EQ(k->IntervalFrom, kdb::t0());
    EXPECT_EQ(ch(kdb::chOnline)->JoinSlave, ch(kdb::chRec));
    EXPECT_TRUE(k->Monitoring());
    // Monitoring on refreshes at once, before any tick of the thread.
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(k->PanicEvaluator->Alerting);
    EXPECT_FALSE(k->PanicEvaluator->AllConfirmed);

    const QByteArray log = logText();
    EXPECT_TRUE(log.contains("Online monitoring started."));
    EXPECT_TRUE(log.contains("Connection to database was re-established\r\n\r\nDatabase connection parameters:\r\n"
                             "DriverID = SQLite\r\n"));
    EXPECT_TRUE(log.contains(("Database = " + dbFile + "\r\n").toUtf8()));
    EXPECT_FALSE(log.contains("s3cret-pass"));
    k->StopViewing();
}

TEST_F(ViewerKernel, TickedChannelBringsItsCompanionAndTheDataBounds)
{
    k->StartViewing();
    selectAndBound({kdb::chRec});
    EXPECT_EQ(shownIds(), (QList<int>{kdb::chRec, kdb::chComp}));
    EXPECT_FALSE(ch(kdb::chComp)->Selected);
    EXPECT_TRUE(k->DataExist);
    EXPECT_FALSE(boundsKnown); // existence only
    EXPECT_TRUE(k->CanShowData());

    k->RefreshFirstLastDates();
    EXPECT_TRUE(boundsKnown);
    EXPECT_TRUE(dt::sameMSec(first, kdb::t0()));
    EXPECT_TRUE(dt::sameMSec(last, dt::incMinute(kdb::t0(), 4)));

    // A second device: its own companion follows it; the online twin (delivered before its
    // record channel) is an online channel.
    ch(kdb::chOnline)->SetJoinSelected(true);
    selectAndBound({kdb::chSens});
    EXPECT_EQ(shownIds(), (QList<int>{kdb::chOnline, kdb::chRec, kdb::chComp, kdb::chSens, kdb::chSensComp}));
    ASSERT_EQ(k->OnlineChannels.Count(), 1);
    EXPECT_EQ(k->OnlineChannels[0]->GetDbIdChannel(), kdb::chOnline);

    k->AllChannels.ClearSelection();
    selectAndBound({kdb::chLone});
    EXPECT_EQ(events.last(), "nodata");
    EXPECT_FALSE(k->CanShowData());
    k->AllChannels.ClearSelection();
    k->HandleSelectionChanged();
    EXPECT_EQ(events.last(), "nochannels");
    k->StopViewing();
}

TEST_F(ViewerKernel, NewIntervalDropsTheLoadedHistoryAndIsRemembered)
{
    k->StartViewing();
    const int before = dataResets;
    k->SetInterval(nullptr, kdb::t0(), dt::incMinute(kdb::t0(), 10));
    EXPECT_GT(dataResets, before);
    EXPECT_EQ(k->SettingsAuto->IntervalTo, dt::incMinute(kdb::t0(), 10));
    k->StopViewing();

    TQuorViewerKernel other(150, 30, 5);
    other.LoadAutoSettings();
    EXPECT_EQ(other.SettingsAuto->IntervalFrom, kdb::t0());
    EXPECT_EQ(other.SettingsAuto->IntervalTo, dt::incMinute(kdb::t0(), 10));
}

TEST_F(ViewerKernel, MonitorTicksWhileViewingAndStopsWithIt)
{
    k->StartViewing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes >= 3; }, Generous));
    k->StopViewing();
    EXPECT_FALSE(k->Monitoring());
    const int seen = refreshes;
    QTest::qWait(150 * 4);
    EXPECT_EQ(refreshes, seen);
    EXPECT_TRUE(logText().contains("Online monitoring stopped."));
    EXPECT_TRUE(monitorErrors.isEmpty());
}

TEST_F(ViewerKernel, FailingOnlineRefreshRaisesAMonitorAlarmAndIsReported)
{
    k->StartViewing();
    k->ConfirmAlarms();
    EXPECT_TRUE(k->PanicEvaluator->AllConfirmed);
    failRefresh = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitorErrors.isEmpty(); }, Generous));
    EXPECT_TRUE(monitorErrors.front().startsWith("[Online monitoring error] [On refresh] "));
    EXPECT_TRUE(monitorErrors.front().contains("server gone"));
    EXPECT_TRUE(k->PanicEvaluator->MonitorError);
    EXPECT_FALSE(k->PanicEvaluator->AllConfirmed);
    EXPECT_TRUE(k->PanicEvaluator->Alerting);
    failRefresh = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !k->PanicEvaluator->MonitorError; }, Generous));
    k->StopViewing();
}

TEST_F(ViewerKernel, TheRefreshReadsTheRowsTellsTheFramesAndThenEvaluatesTheAlarms)
{
    QStringList order;
    k->OnOnlineRowsRefreshed = [&](QObject *, const TQuorRowSet &ARows, bool AFirstRead) {
        order << QString("rows %1%2").arg(ARows.RecordCount()).arg(AFirstRead ? " first" : "");
    };
    k->OnPanicsEvaluated = [&](TQuorPanicEvaluator *, TQuorViewerSettings *) { order << "alarms"; };
    k->StartViewing();
    ASSERT_NE(k->OnlineRows(), nullptr);
    const int rows = k->OnlineRows()->RecordCount();
    ASSERT_GT(rows, 0);
    EXPECT_TRUE(order.contains(QString("rows %1 first").arg(rows)));

    order.clear();
    k->HandleMonitorRefresh();
    EXPECT_EQ(order, (QStringList{QString("rows %1").arg(rows), "alarms"}));

    // A failed read tells the frames nothing, is the monitor error and still evaluates; the
    // report of it drops the rows, so the next refresh reads them as new.
    order.clear();
    failRefresh = true;
    EXPECT_THROW(k->HandleMonitorRefresh(), EQuorSrvView);
    EXPECT_EQ(order, QStringList{"alarms"});
    EXPECT_TRUE(k->PanicEvaluator->MonitorError);
    k->HandleMonitorError("[Online monitoring error] [On refresh] server gone");
    EXPECT_EQ(k->OnlineRows(), nullptr);
    EXPECT_FALSE(dm->GetOnlineValuesProc()->Active());
    failRefresh = false;
    order.clear();
    k->HandleMonitorRefresh();
    EXPECT_EQ(order, (QStringList{QString("rows %1 first").arg(rows), "alarms"}));
    EXPECT_FALSE(k->PanicEvaluator->MonitorError);

    // A frame that cannot show the rows fails the refresh as well.
    k->OnOnlineRowsRefreshed = [](QObject *, const TQuorRowSet &, bool) { throw EQuorAppView("grid gone"); };
    EXPECT_THROW(k->HandleMonitorRefresh(), EQuorAppView);
    EXPECT_TRUE(k->PanicEvaluator->MonitorError);
    k->OnOnlineRowsRefreshed = nullptr;
    k->StopViewing();
}

TEST_F(ViewerKernel, AlarmIsEvaluatedConfirmedAndLoggedInAVerifyingLog)
{
    k->StartViewing();
    TPanicsOfChan *p = k->PanicEvaluator->Panics[0];
    ASSERT_EQ(p->IdVirtualChannel, kdb::chOnline);
    EXPECT_TRUE(p->Alarm1.Active);
    EXPECT_FALSE(p->Alarm1.Confirmed);
    const int before = evaluations;

    k->ConfirmAlarms();
    EXPECT_TRUE(k->PanicEvaluator->AllConfirmed);
    EXPECT_TRUE(k->PanicEvaluator->Alerting); // still active, but confirmed
    EXPECT_GT(evaluations, before);
    EXPECT_TRUE(seam.boxes.empty());

    const QByteArray log = logText();
    const int at = log.indexOf("Accoustic/visual alarming was confirmed.");
    ASSERT_GE(at, 0);
    EXPECT_TRUE(log.mid(at).contains("\"00001001 - #1 : Temperature\";\"On\";\"Yes\";"));
    EXPECT_TRUE(log.mid(at).contains("Online Monitor;No;Yes\r\n"));
    expectLogVerifies();

    const TQuorRowSet ev = dm->GetEventLogQuery();
    bool found = false;
    for (int r = 0; r < ev.RecordCount(); ++r)
        for (const QVariant &v : ev.Rows[std::size_t(r)])
            found = found || v.toString() == "Alarm(s) confirmed.";
    EXPECT_TRUE(found);
    k->StopViewing();
}

TEST_F(ViewerKernel, ConfirmationStillHappensWhenTheLogCannotBeWritten)
{
    k->StartViewing();
    QFile blocker(dir.file("plainfile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString logs = dir.file("plainfile") + "/logs/";
    k->PanicEvaluator->Log->Folder = logs;
    k->ConfirmAlarms();
    EXPECT_TRUE(k->PanicEvaluator->AllConfirmed);
    // The warning comes when the writer has tried; the record is kept meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seam.boxes.empty(); }, Generous));
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].caption, "Writing to log warning");
    EXPECT_TRUE(seam.boxes[0].text.contains("could not be written to the log yet")) << seam.boxes[0].text.toStdString();
    EXPECT_TRUE(seam.boxes[0].text.contains("Unable to create/open log file."));
    EXPECT_EQ(k->PanicEvaluator->Writer->Pending(), 1);

    // Once the folder can be made, the kept record is written there.
    ASSERT_TRUE(QFile::remove(dir.file("plainfile")));
    ASSERT_TRUE(QDir().mkpath(logs));
    ASSERT_TRUE(k->PanicEvaluator->Writer->Flush(Generous));
    EXPECT_TRUE(readFile(logs + "alert_confirm_log_current.csv").contains("Accoustic/visual alarming was confirmed."));
    EXPECT_EQ(seam.boxes.size(), 1u);
    k->StopViewing();
}

// Another writer (a second instance, a backup tool) holding the log's lock longer than a
// writer waits for it: the confirmation is neither lost nor does it hold the window.
TEST_F(ViewerKernel, AConfirmationWhileTheLogIsHeldIsWrittenOnceItIsFree)
{
    k->StartViewing();
    const QString path = k->PanicEvaluator->Log->CurrentFilePath();
    ASSERT_TRUE(k->PanicEvaluator->Writer->Flush(Generous));  // the start's records are in
    QLockFile other(path + ".lock");
    ASSERT_TRUE(other.tryLock(0));
    k->ConfirmAlarms();
    EXPECT_TRUE(k->PanicEvaluator->AllConfirmed);
    QTest::qWait(1500);
    EXPECT_FALSE(readFile(path).contains("Accoustic/visual alarming was confirmed."));
    other.unlock();
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(path).contains("Accoustic/visual alarming was confirmed."); },
                                Generous));
    // A lock held for a moment is not worth a box.
    EXPECT_TRUE(seam.boxes.empty());
    expectLogVerifies();
    k->StopViewing();
}

TEST_F(ViewerKernel, ReloadKeepsTheSelection)
{
    k->StartViewing();
    selectAndBound({kdb::chRec, kdb::chSens});
    TQuorChannelInfo *old = ch(kdb::chRec);
    k->RefreshChannels();
    EXPECT_NE(ch(kdb::chRec), old);
    EXPECT_TRUE(ch(kdb::chRec)->Selected);
    EXPECT_TRUE(ch(kdb::chSens)->Selected);
    EXPECT_EQ(shownIds(), (QList<int>{kdb::chRec, kdb::chComp, kdb::chSens, kdb::chSensComp}));
    EXPECT_EQ(k->PanicEvaluator->Panics[0]->ChannelInfo, ch(kdb::chOnline));
    k->StopViewing();
}

TEST_F(ViewerKernel, VanishedAlarmChannelMakesTheViewerReconnect)
{
    k->StartViewing();
    ASSERT_EQ(k->PanicEvaluator->Panics.Count(), 1);
    kdb::exec(dbFile, "UPDATE tabVirtualChannels SET enabled_for_viewer = 0 WHERE id_virtual_channel = 11");
    events.clear();
    k->RefreshChannels();
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].caption, "Information");
    EXPECT_EQ(seam.boxes[0].text, "Some device(s)/channel(s) was deleted or disabled from viewing or from user view. "
                                  "Viewer must reconnect to the database.");
    // Stopped and started again: channels loaded without the vanished one, monitoring on.
    EXPECT_TRUE(events.contains("start"));
    EXPECT_EQ(k->AllChannels.Count(), 6);
    EXPECT_TRUE(k->Monitoring());
    k->StopViewing();
}

TEST_F(ViewerKernel, ChannelListCheckOnRefresh)
{
    QList<bool> checks;
    k->OnChannelListChecked = [&](bool same) { checks << same; };
    k->Settings->OnlineCheckNewDevChansFromHistory = true;
    k->StartViewing();
    ASSERT_FALSE(checks.isEmpty());
    EXPECT_TRUE(checks.last());
    kdb::exec(dbFile, "UPDATE tabVirtualChannels SET enabled_for_viewer = 0 WHERE id_virtual_channel = 30");
    k->HandleMonitorRefresh();
    EXPECT_FALSE(checks.last());
    k->StopViewing();
}

TEST_F(ViewerKernel, SettingsAreAppliedSavedAndLoaded)
{
    TQuorViewerSettings s;
    s.FlgTimeShiftFromOS = false;
    s.TimeShift = 90;
    s.ShowThousandthsSecs = true;
    s.AlertBehaviour = 1;
    k->ApplyViewerSettings(nullptr, s);
    EXPECT_EQ(dm->TimeShift, 90);
    EXPECT_TRUE(TimeDisplayFormat.contains("ss.zzz"));
    k->SetSelectDevChansOrder(1);

    TQuorViewerKernel other(150, 30, 5);
    other.LoadViewerSettings();
    EXPECT_EQ(other.Settings->TimeShift, 90);
    EXPECT_EQ(other.Settings->AlertBehaviour, 1);
    EXPECT_EQ(other.Settings->SelectDevChansOrder, 1);
}

// ---- selections: stopping, deferred reloads, failures ----

TEST_F(ViewerKernel, StoppingDuringAHistoryLoadCancelsAndWaitsBeforeClosing)
{
    k->StartViewing();
    k->SetInterval(nullptr, kdb::t0(), dt::incMinute(kdb::t0(), 10));
    selectAndBound({kdb::chRec});
    k->SelectData();
    EXPECT_TRUE(k->Busy);
    EXPECT_FALSE(k->CanShowData());
    ASSERT_EQ(jobs.size(), 1u);

    events.clear();
    k->StopViewing();
    EXPECT_FALSE(k->Busy);
    EXPECT_EQ(jobs[0]->cancels, 1);
    EXPECT_EQ(finishes, QList<int>{int(sdrCancelled)});
    EXPECT_TRUE(connOpenAtFinish); // the connection closed only after the selection ended
    EXPECT_FALSE(dm->GetOnlineValuesProc()->Active());
    // The grid's end came before the channels were cleared.
    ASSERT_GE(events.size(), 2);
    EXPECT_EQ(events[0], "end cancelled");
    EXPECT_EQ(events.last(), "load 0");
}

TEST_F(ViewerKernel, StoppingCancelsTheColumnBuildToo)
{
    k->StartViewing();
    selectAndBound({kdb::chRec});
    // The grid reports its end only when its column build is cancelled.
    k->OnSelectDataFinish = [this](QObject *, std::shared_ptr<TFinalDataSet>, int, TSelectDataResult r, const QString &) {
        finishes << int(r);
    };
    k->OnCancelColumnsBuild = [this](QObject *) {
        ++columnCancels;
        QTimer::singleShot(10, [this] { k->EndSelectData(true); });
    };
    k->SelectData();
    jobs[0]->release(sdrDone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finishes.isEmpty(); }, Generous));
    EXPECT_TRUE(k->Busy); // the column build runs
    k->StopViewing();
    EXPECT_FALSE(k->Busy);
    EXPECT_EQ(columnCancels, 1);
}

TEST_F(ViewerKernel, ReloadDuringALoadWaitsForItsEnd)
{
    k->StartViewing();
    selectAndBound({kdb::chRec});
    TQuorChannelInfo *old = ch(kdb::chRec);
    k->SelectData();
    k->RefreshChannels();
    EXPECT_TRUE(k->ReloadPending());
    EXPECT_EQ(ch(kdb::chRec), old); // nothing freed under the running selection

    jobs[0]->release(sdrDone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !k->Busy; }, Generous));
    EXPECT_FALSE(k->ReloadPending());
    EXPECT_NE(ch(kdb::chRec), old);
    EXPECT_TRUE(ch(kdb::chRec)->Selected);
    EXPECT_EQ(finishes, QList<int>{int(sdrDone)});
    EXPECT_TRUE(events.contains("end"));
    k->StopViewing();
}

TEST_F(ViewerKernel, FailedHistorySelectionReportsAndEndsBusy)
{
    k->StartViewing();
    selectAndBound({kdb::chRec});
    k->SelectData();
    jobs[0]->release(sdrError, "Getting last alarm states failed: disk");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !k->Busy; }, Generous));
    EXPECT_EQ(errors, QStringList{"Getting last alarm states failed: disk"});
    EXPECT_EQ(finishes, QList<int>{int(sdrError)});
    k->StopViewing();
}

TEST_F(ViewerKernel, OnlineChartSelectionEndsAndIsNotOpenedWhileStopping)
{
    k->StartViewing();
    k->OnlineChartChannels.Add(ch(kdb::chOnline));
    k->SelectOnlineFlatData(600);
    EXPECT_TRUE(k->Busy);
    jobs[0]->release(sdrDone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !k->Busy; }, Generous));
    EXPECT_EQ(onlineFinishes, QList<int>{int(sdrDone)});
    EXPECT_EQ(dm->OnlineFlatDataLists, nullptr);

    // Stopping: the selection is cancelled, and even one that ends as done opens no chart.
    k->OnlineChartChannels.Add(ch(kdb::chOnline));
    nextIgnoresCancel = true;
    k->SelectOnlineFlatData(600);
    k->StopViewing();
    EXPECT_FALSE(k->Busy);
    EXPECT_EQ(jobs[1]->cancels, 1);
    EXPECT_EQ(onlineFinishes, (QList<int>{int(sdrDone), int(sdrCancelled)}));
}

TEST_F(ViewerKernel, SelectionGuards)
{
    try {
        k->SelectData();
        FAIL();
    } catch (const EQuorAppView &e) {
        EXPECT_EQ(e.message(), "[Quor][Application][Viewing data][internal] TQuorViewerKernel.SelectData - CanShowData = False");
    }
    try {
        k->SelectOnlineFlatData(0);
        FAIL();
    } catch (const EQuorAppView &e) {
        EXPECT_TRUE(e.message().endsWith("[internal] TQuorViewerKernel.SelectOnlineFlatData - AHistLenInSec <= 0"));
    }
    try {
        k->SelectOnlineFlatData(60);
        FAIL();
    } catch (const EQuorAppView &e) {
        EXPECT_TRUE(e.message().endsWith("[internal] TQuorViewerKernel.SelectOnlineFlatData - No channels choosed"));
    }
    EXPECT_FALSE(k->Busy);
    EXPECT_THROW(k->HandleSelectDataFinish(nullptr), EQuorAppView);
}

} // namespace

namespace {

// Runs statements on one connection that does not enforce the references, as a damaged
// database may hold them.
void runSql(const QString &AFile, const QStringList &AStatements)
{
    TQuorSqliteConn c;
    ASSERT_TRUE(c.Open(AFile, false)) << c.LastError().toStdString();
    QSqlQuery q(c.Db());
    ASSERT_TRUE(q.exec("PRAGMA foreign_keys = OFF"));
    for (const QString &s : AStatements)
        ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
}

} // namespace

TEST_F(ViewerKernel, ChannelListThatKeepsFailingEndsViewingOnceWithoutReconnectingForEver)
{
    struct Case {
        const char *name;
        QStringList sql;
    } cases[] = {
        {"record channel disabled, online twin enabled",
         {"UPDATE tabVirtualChannels SET enabled_for_viewer = 0 WHERE id_virtual_channel = 10"}},
        {"type code 999", {"UPDATE tabVirtualChannels SET id_data_type = 999 WHERE id_virtual_channel = 12"}},
        {"type code -1", {"UPDATE tabVirtualChannels SET id_data_type = -1 WHERE id_virtual_channel = 12"}},
        {"type code 0", {"UPDATE tabVirtualChannels SET id_data_type = 0 WHERE id_virtual_channel = 12"}},
        {"online channel bound to itself",
         {"UPDATE tabVirtualChannels SET bind_online_to_rec = NULL WHERE id_virtual_channel = 11",
          "UPDATE tabVirtualChannels SET bind_online_to_rec = 11 WHERE id_virtual_channel = 11"}},
        {"online channel bound to a missing id",
         {"UPDATE tabVirtualChannels SET bind_online_to_rec = 4711 WHERE id_virtual_channel = 11"}},
        {"NULL name", {"UPDATE tabVirtualChannels SET chan_name = NULL WHERE id_virtual_channel = 12"}},
        {"NULL type", {"UPDATE tabVirtualChannels SET id_data_type = NULL WHERE id_virtual_channel = 12"}},
        {"NULL number", {"UPDATE tabVirtualChannels SET phys_chan_number = NULL WHERE id_virtual_channel = 12"}},
        {"NULL serial", {"UPDATE tabVirtualChannels SET serial_number = NULL WHERE id_virtual_channel = 12"}},
    };
    // The NULL cases need a table without its NOT NULL rules: the same table, rebuilt loose.
    const QStringList loosen = {
        "CREATE TABLE loose AS SELECT * FROM tabVirtualChannels",
        "DROP TABLE tabVirtualChannels",
        "ALTER TABLE loose RENAME TO tabVirtualChannels",
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a database of its own.
        k.reset();
        dm.reset();
        dbFile = dir.file(QString("broken-%1.sqlite").arg(QString(c.name).replace(' ', '_')));
        kdb::createDb(dbFile);
        if (QString(c.name).startsWith("NULL"))
            runSql(dbFile, loosen);
        dm = kdb::module(dbFile);
        k = std::make_unique<TQuorViewerKernel>(150, 30, 5);
        TQuorViewerSettings s;
        s.FlgTimeShiftFromOS = false;
        k->SetDM(dm.get());
        k->ApplyViewerSettings(nullptr, s);
        wireLikeTheViewerFrame();
        k->StartViewing();
        ASSERT_TRUE(k->Monitoring());
        seam.boxes.clear();
        errors.clear();
        events.clear();
        const int logSize = logText().size();

        runSql(dbFile, c.sql);
        k->RefreshChannels();
        EXPECT_LE(errors.size(), 1);
        if (seam.boxes.empty()) {
            // Damage the data module copes with (viewing goes on) or reports itself once (the
            // viewer frame then logs out); either way no reconnect.
            if (errors.isEmpty()) {
                EXPECT_TRUE(k->Monitoring());
            }
        } else {
            // One reconnect, then viewing ends with the error shown once.
            EXPECT_EQ(seam.boxes.size(), 1u);
            EXPECT_EQ(events.count("start"), 1);
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].contains("Online channel 11 (device 1001)")) << errors[0].toStdString();
            EXPECT_FALSE(k->Monitoring());
            EXPECT_EQ(k->AllChannels.Count(), 0);
            // A bounded number of alert-log records, not one per round.
            EXPECT_LT(logText().size() - logSize, 4000);
            // Later refreshes ask for nothing more until viewing starts again.
            k->RefreshChannels();
            k->HandleMonitorRefresh();
            EXPECT_EQ(seam.boxes.size(), 1u);
            EXPECT_EQ(errors.size(), 1);
        }
        k->StopViewing();
    }
}

TEST_F(ViewerKernel, FirstStartOnAListThatCannotBeLoadedEndsWithoutMonitoring)
{
    kdb::exec(dbFile, "UPDATE tabVirtualChannels SET enabled_for_viewer = 0 WHERE id_virtual_channel = 10");
    k->StartViewing();
    EXPECT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(k->Monitoring());
    EXPECT_EQ(k->AllChannels.Count(), 0);
    // Mended, the next start views again.
    kdb::exec(dbFile, "UPDATE tabVirtualChannels SET enabled_for_viewer = 1 WHERE id_virtual_channel = 10");
    k->StopViewing();
    k->StartViewing();
    EXPECT_TRUE(k->Monitoring());
    EXPECT_EQ(k->AllChannels.Count(), 7);
    EXPECT_EQ(seam.boxes.size(), 1u);
    k->StopViewing();
}

TEST_F(ViewerKernel, FailingSelectionHandlerStillLetsViewingStop)
{
    // The grid never starts its column build when its handler fails: the selection ends
    // anyway, so stopping cannot wait for ever.
    k->OnSelectDataFinish = [](QObject *, std::shared_ptr<TFinalDataSet>, int, TSelectDataResult, const QString &) {
        throw EQuorAppView(QStringLiteral("grid failed"));
    };
    k->StartViewing();
    selectAndBound({kdb::chRec});
    k->SelectData();
    jobs[0]->release(sdrDone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finishedJobs == 1; }, Generous));
    EXPECT_FALSE(k->Busy);
    EXPECT_TRUE(events.contains("end cancelled"));
    if (!k->Busy)
        k->StopViewing();
}

TEST_F(ViewerKernel, SecondOnlineChartSelectionIsRefusedWhileOneRuns)
{
    k->StartViewing();
    k->OnlineChartChannels.Add(ch(kdb::chOnline));
    k->SelectOnlineFlatData(600);
    ASSERT_TRUE(k->Busy);
    try {
        k->SelectOnlineFlatData(600);
        ADD_FAILURE() << "second selection started";
    } catch (const EQuorAppView &e) {
        EXPECT_TRUE(e.message().endsWith("[internal] TQuorViewerKernel.SelectOnlineFlatData - A selection is running"));
    }
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(k->Busy); // the running one keeps its busy state
    EXPECT_EQ(k->OnlineChartChannels.Count(), 1);
    jobs[0]->release(sdrDone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !k->Busy; }, Generous));
    EXPECT_EQ(onlineFinishes, QList<int>{int(sdrDone)});
    k->StopViewing();
}

TEST_F(ViewerKernel, AlarmRowOfAnUnknownChannelIsSkippedAndReportedOnceWhileTheReloadWaits)
{
    k->PanicEvaluator->OnReloadChannels = [this](void *) { k->RefreshChannels(); };
    k->StartViewing();
    selectAndBound({kdb::chRec});
    k->SelectData(); // the reload is put off while this runs
    TQuorRowSet rows = kfix::onlineRows();
    kfix::addRow(rows, 5, 1, true, false, 20.0);          // not in the list
    kfix::addRow(rows, kdb::chSens, 1, false, true, 20.0); // evaluated all the same
    k->PanicEvaluator->Reset();
    k->PanicEvaluator->Evaluate(&rows, k->AllChannels);
    k->PanicEvaluator->Evaluate(&rows, k->AllChannels);
    EXPECT_TRUE(k->ReloadPending());
    ASSERT_EQ(k->PanicEvaluator->Panics.Count(), 1);
    EXPECT_EQ(k->PanicEvaluator->Panics[0]->IdVirtualChannel, kdb::chSens);
    EXPECT_TRUE(k->PanicEvaluator->Panics[0]->Alarm2.Active);
    EXPECT_TRUE(k->PanicEvaluator->Alerting);
    ASSERT_EQ(monitorErrors.size(), 1);
    EXPECT_TRUE(monitorErrors[0].contains("[After reload channels]")) << monitorErrors[0].toStdString();
    jobs[0]->release(sdrDone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !k->Busy; }, Generous));
    k->StopViewing();
}

TEST_F(ViewerKernel, NotesGoThroughTheKernelAndARefusalComesBackToTheAsker)
{
    const TDateTime t = dt::incMinute(kdb::t0(), 3);
    bool found = true;
    QString note, user, refusal = "stale";
    TDateTime when = 0;
    int idNote = 0;
    EXPECT_TRUE(k->RestrictedWriteAvail());
    ASSERT_TRUE(k->ReadNote(kdb::chRec, found, t, note, when, user, idNote));
    EXPECT_FALSE(found);
    EXPECT_TRUE(k->InsUpdNote(kdb::chRec, "first", t, refusal));
    EXPECT_TRUE(refusal.isEmpty());
    EXPECT_TRUE(k->InsUpdNote(kdb::chRec, "second", t, refusal));
    ASSERT_TRUE(k->ReadNote(kdb::chRec, found, t, note, when, user, idNote));
    EXPECT_TRUE(found);
    EXPECT_EQ(note, "second");
    std::vector<TNote> hist;
    k->SelectNotesHistory(idNote, hist);
    ASSERT_EQ(hist.size(), 1u);
    EXPECT_EQ(hist[0].NoteText, "first");

    // The database refuses: the asker gets the reason, the kernel reports no error (which
    // would end the session).
    EXPECT_FALSE(k->InsUpdNote(kdb::chRec, "x", dt::incSecond(t, 1), refusal));
    EXPECT_EQ(refusal, "[Insert/Update note failed] Sample not found");
    EXPECT_TRUE(errors.isEmpty());

    // The same for a note of a loaded sample (the graph's way).
    TQuorChannelInfoList list;
    dm->LoadChannels(&list, false, 0);
    dm->HistFlatDataLists = std::make_shared<TFlatDataLists>();
    auto *e = new TFlatData(list.GetByDbIdChannel(kdb::chRec));
    dm->HistFlatDataLists->Add(e);
    for (int i = 0; i < 2; ++i) {
        TFlatItem &it = e->Items.Add();
        it.SetTimes(dt::incMinute(kdb::t0(), i), dt::incMinute(kdb::t0(), i));
        it.ChannelInfo = e->ChannelInfo;
    }
    EXPECT_TRUE(k->SearchFlatItemInsUpdNote(0, "loaded", e->Items[1].DateTime(), refusal));
    EXPECT_EQ(e->Items[1].Note(), "loaded");
    e->Items[0].SetDateTime2(dt::incSecond(e->Items[0].DateTime2(), 1)); // no such stored sample
    EXPECT_FALSE(k->SearchFlatItemInsUpdNote(0, "lost", e->Items[0].DateTime(), refusal));
    EXPECT_EQ(refusal, "[Insert/Update note failed] Sample not found");
    EXPECT_TRUE(e->Items[0].Note().isEmpty());
    EXPECT_THROW(k->SearchFlatItemInsUpdNote(0, "x", dt::incSecond(e->Items[1].DateTime(), 30), refusal), EQuorBase);
    EXPECT_TRUE(errors.isEmpty());

    // Outside a write a failing read is the kernel's error again.
    EXPECT_FALSE(k->ReadNote(kdb::chRec, found, dt::incSecond(t, 1), note, when, user, idNote));
    EXPECT_EQ(errors, QStringList{"[Read note failed] Sample not found"});

    // Without a data module nothing is read or written.
    k->SetDM(nullptr);
    EXPECT_FALSE(k->RestrictedWriteAvail());
    EXPECT_FALSE(k->ReadNote(kdb::chRec, found, t, note, when, user, idNote));
    EXPECT_FALSE(k->InsUpdNote(kdb::chRec, "x", t, refusal));
    hist.assign(1, TNote{});
    k->SelectNotesHistory(idNote, hist);
    EXPECT_EQ(hist.size(), 1u);
}

namespace {

// A second connection to the database holding a lock (as the acquisition service writing a
// rollback-journal database does) for its lifetime.
class LockHolder {
public:
    LockHolder(const QString &AFile, const QString &ABegin)
        : m_name(QStringLiteral("lock-holder-%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
        db.setDatabaseName(AFile);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(ABegin)) << q.lastError().text().toStdString();
    }
    ~LockHolder()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name);
            QSqlQuery(db).exec("ROLLBACK");
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

private:
    static inline int s_count = 0;
    QString m_name;
};

} // namespace

TEST_F(ViewerKernel, ARefreshOfALockedDatabaseIsSkippedWithoutWaitingAndTriedAgain)
{
    QStringList notices;
    k->OnMonitorNotice = [&](QObject *, const QString &m) { notices << m; };
    QList<bool> checks;
    k->OnChannelListChecked = [&](bool ASame) { checks << ASame; };
    k->Settings->OnlineCheckNewDevChansFromHistory = true;  // the refresh also reads the channel list
    k->StartViewing();
    const auto onlineValue = [&] {
        const TQuorRowSet *rows = k->OnlineRows();
        for (int r = 0; rows && r < rows->RecordCount(); ++r)
            if (rows->Value(r, "id_virtual_channel").toInt() == kdb::chOnline)
                return rows->Value(r, "anlg_value");
        return QVariant();
    };
    ASSERT_EQ(onlineValue().toDouble(), 30.0);

    struct Case {
        const char *begin;
        bool blocksReaders;  // in a rollback-journal database only an exclusive lock keeps readers out
    };
    for (const Case c : {Case{"BEGIN IMMEDIATE", false}, Case{"BEGIN EXCLUSIVE", true}}) {
        SCOPED_TRACE(c.begin);
        notices.clear();
        // A fresh list, not a cleared one: this Qt's == on lists of plain values passes memcmp a
        // null pointer when a cleared list (storage kept) meets one that never had storage.
        checks = {};
        {
            LockHolder other(dbFile, c.begin);
            QElapsedTimer took;
            took.start();
            EXPECT_NO_THROW(k->HandleMonitorRefresh());
            // Ending before the connection's busy wait could have run out is the sign that the
            // refresh did not wait for the lock (a bound of meaning, not of speed).
            EXPECT_LT(took.elapsed(), TQuorSqliteConn::DefaultBusyTimeoutMs);
            EXPECT_FALSE(k->PanicEvaluator->MonitorError);
            EXPECT_EQ(onlineValue().toDouble(), 30.0);  // the rows of the last read stay
            ASSERT_EQ(notices.size(), c.blocksReaders ? 1 : 0);
            if (c.blocksReaders) {
                EXPECT_TRUE(notices[0].startsWith("Database busy: this refresh was skipped")) << notices[0].toStdString();
            }
            // The channel list is not compared with a list that could not be read.
            EXPECT_EQ(checks, c.blocksReaders ? QList<bool>() : QList<bool>{true});
            EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
        }
        // The next refresh reads again and takes the note back.
        EXPECT_NO_THROW(k->HandleMonitorRefresh());
        EXPECT_EQ(notices, c.blocksReaders ? QStringList({notices.value(0), QString()}) : QStringList());
    }

    // A lock that outlasts the grace fails the refresh as any failure does: the monitor alarm.
    k->BusyGraceMs = 0;
    {
        LockHolder other(dbFile, "BEGIN EXCLUSIVE");
        EXPECT_THROW(k->HandleMonitorRefresh(), EQuorDbBusy);
        EXPECT_TRUE(k->PanicEvaluator->MonitorError);
    }
    k->StopViewing();
}

namespace {

QStringList eventDescriptions(const QString &AFile)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "event-reader");
        db.setDatabaseName(AFile);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("SELECT description FROM tabEventLog ORDER BY id_event"));
        while (q.next())
            out << q.value(0).toString();
    }
    QSqlDatabase::removeDatabase("event-reader");
    return out;
}

} // namespace

// Confirming while another program holds the database locked: the confirmation is made, the
// event-log entry waits (said once, no error that would end viewing) and is written, in its
// order, by the first refresh after the lock is gone.
TEST_F(ViewerKernel, AnEventTheLockedDatabaseCannotTakeIsWrittenWhenTheLockIsGone)
{
    QStringList notices;
    k->OnMonitorNotice = [&](QObject *, const QString &m) { notices << m; };
    k->StartViewing();
    ASSERT_TRUE(dm->RestrictedWriteAvail);
    const QStringList before = eventDescriptions(dbFile);
    {
        LockHolder other(dbFile, "BEGIN EXCLUSIVE");
        k->ConfirmAlarms();
        k->InsertEvent("second", 1, 3);
        EXPECT_TRUE(k->PanicEvaluator->AllConfirmed);
        EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
        EXPECT_EQ(k->PendingEventCount(), 2);
        ASSERT_EQ(notices.size(), 1) << notices.join("; ").toStdString();
        EXPECT_TRUE(notices[0].contains("kept and written when the database answers again")) << notices[0].toStdString();
        // A refresh while the lock lasts writes nothing and says nothing more about it.
        EXPECT_NO_THROW(k->HandleMonitorRefresh());
        EXPECT_EQ(k->PendingEventCount(), 2);
    }
    EXPECT_NO_THROW(k->HandleMonitorRefresh());
    EXPECT_EQ(k->PendingEventCount(), 0);
    EXPECT_EQ(eventDescriptions(dbFile), before + QStringList({"Alarm(s) confirmed.", "second"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    k->StopViewing();
}

// A database file replaced by one that another program holds locked: the refresh that opens
// it does not wait for the lock; it is skipped, and the next one after the lock reads it.
TEST_F(ViewerKernel, AReplacementFileThatIsLockedIsNotWaitedFor)
{
    k->StartViewing();
    ASSERT_NO_THROW(k->HandleMonitorRefresh());
    const QString otherFile = dir.file("other.sqlite");
    kdb::createDb(otherFile);
    ASSERT_EQ(::rename(QFile::encodeName(otherFile).constData(), QFile::encodeName(dbFile).constData()), 0);
    {
        LockHolder other(dbFile, "BEGIN EXCLUSIVE");
        EXPECT_NO_THROW(k->HandleMonitorRefresh());
        EXPECT_FALSE(k->PanicEvaluator->MonitorError);
    }
    EXPECT_NO_THROW(k->HandleMonitorRefresh());
    EXPECT_FALSE(k->PanicEvaluator->MonitorError);
    EXPECT_NE(k->OnlineRows(), nullptr);
    k->StopViewing();
}

TEST_F(ViewerKernel, ADatabaseFileDeletedReplacedOrCutShortIsNoticedAndReadAfresh)
{
    QStringList notices;
    k->OnMonitorNotice = [&](QObject *, const QString &m) { notices << m; };
    k->StartViewing();
    const auto onlineValue = [&] {
        const TQuorRowSet *rows = k->OnlineRows();
        for (int r = 0; rows && r < rows->RecordCount(); ++r)
            if (rows->Value(r, "id_virtual_channel").toInt() == kdb::chOnline)
                return rows->Value(r, "anlg_value").toDouble();
        return -1.0;
    };
    const QByteArray original = readFile(dbFile);
    const QString otherFile = dir.file("other.sqlite");
    kdb::createDb(otherFile);
    kdb::exec(otherFile, "UPDATE tabRqDataAnalog SET value = 77 WHERE id_virtual_channel = 11");
    const QByteArray replacement = readFile(otherFile);
    // A new file put in the old one's place, as a restore from a backup does.
    const auto replaceWith = [&](const QByteArray &AData) {
        const QString tmp = dbFile + ".new";
        QFile f(tmp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(AData), AData.size());
        f.close();
        ASSERT_EQ(::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(dbFile).constData()), 0);
    };
    const auto writeInPlace = [&](const QByteArray &AData) {
        QFile f(dbFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(AData), AData.size());
    };

    struct Case {
        const char *name;
        std::function<void()> change;
        const char *notice;
        double valueAfter;  // read at once from the new file; < 0: nothing readable until restored
    };
    const Case cases[] = {
        {"replaced", [&] { replaceWith(replacement); }, "was replaced; the viewer reconnected to it.", 77},
        {"cut short", [&] { writeInPlace({}); }, "was cut short; the viewer reconnected to it.", -1},
        {"deleted", [&] { QFile::remove(dbFile); }, "was deleted.", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        replaceWith(original);
        ASSERT_NO_THROW(k->HandleMonitorRefresh());
        ASSERT_EQ(onlineValue(), 30.0);
        notices.clear();

        c.change();
        for (int refresh = 0; refresh < 2; ++refresh) {
            if (c.valueAfter >= 0) {
                EXPECT_NO_THROW(k->HandleMonitorRefresh());
                EXPECT_EQ(onlineValue(), c.valueAfter);
            } else {
                EXPECT_ANY_THROW(k->HandleMonitorRefresh());
                EXPECT_TRUE(k->PanicEvaluator->MonitorError);
            }
            // Said once, at the refresh that noticed it.
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices[0].endsWith(c.notice)) << notices[0].toStdString();
            EXPECT_TRUE(notices[0].contains(dbFile));
        }
        if (c.valueAfter < 0) {
            // Back in place: the next refresh reads it without a restart.
            writeInPlace(original);
            EXPECT_NO_THROW(k->HandleMonitorRefresh());
            EXPECT_EQ(onlineValue(), 30.0);
            EXPECT_FALSE(k->PanicEvaluator->MonitorError);
            EXPECT_EQ(notices.size(), 1);
        }
    }
    k->StopViewing();
}
