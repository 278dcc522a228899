// The graph windows opened from the viewer frame on the demo database: the history graph of a
// loaded interval through the history page's chart button, with its notes written only where
// the login may write them, and the live online graph started on the online page and fed by
// the monitor's refreshes while the simulator appends samples. Pictures of both are kept for
// people to look at.
#include "db/sqlite/QuorSqliteConn.h"
#include "db/uQuorDBKernel.h"
#include "db/uQuorDMBase.h"
#include "graph/chart/ChartView.h"
#include "graph/window/QuorViewerChartLink.h"
#include "graph/window/uLightGraph.h"
#include "graph/window/uQuorViewerChart.h"
#include "kernel/TQuorViewerKernel.h"
#include "model/QuorAppFolders.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/UiSeam.h"
#include "ui/viewer/TfrQuorChannelTreeSelector.h"
#include "ui/viewer/TfrQuorInterval.h"
#include "kernel/TQuorPanicEvaluator.h"
#include "model/TQuorViewerSettings.h"
#include "ui/online/TfQuorAlertStrip.h"
#include "ui/online/TfrQuorOnlineValues.h"
#include "ui/viewer/TfrQuorViewer.h"

#include "GraphDemoFixture.h"
#include "GraphFixture.h"
#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>


namespace {

using graphtest::ExecScope;

constexpr int Generous = quortest::DemoWait;

using quortest::demoExe;

// The viewer frame on a fresh demo database with the graph windows installed, logged in and
// viewing.
struct ViewerCharts : graphtest::DemoGraph {
    void SetUp() override
    {
        DemoGraph::SetUp();
        if (HasFatalFailure())
            return;
        f->resize(1200, 800);
    }

    // Ticks up to n stored channels that the tree shows and that pass the filter.
    int pick(int n, const std::function<bool(TQuorChannelInfo &)> &want) { return Choose(n, want); }

    // Lets the database refuse every change of an existing note, or takes that back.
    void refuseNoteUpdates(bool ARefuse)
    {
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(out + "/quor-demo.db", false));
        QSqlQuery q(c.Db());
        ASSERT_TRUE(q.exec(ARefuse ? "CREATE TRIGGER refuse_notes BEFORE UPDATE ON tabNotes "
                                     "BEGIN SELECT RAISE(ABORT, 'notes are closed'); END"
                                   : "DROP TRIGGER refuse_notes"))
            << q.lastError().text().toStdString();
    }

};

TEST_F(ViewerCharts, HistoryGraphFromTheChartButtonAndItsNotes)
{
    TQuorDMBase *dm = f->DM();
    EXPECT_TRUE(dm->RestrictedWriteAvail);  // the demo file is writable
    EXPECT_FALSE(f->sbGraph->isEnabled());  // nothing shown yet
    ASSERT_EQ(pick(2, [](TQuorChannelInfo &c) { return !c.IsOnline() && c.IsAnalog(); }), 2);
    ASSERT_EQ(pick(1, [](TQuorChannelInfo &c) { return !c.IsOnline() && GraphSeriesKindOf(c.GetDataType(), false).IsBinary; }), 1);
    LoadLastHours();
    ASSERT_TRUE(f->sbGraph->isEnabled());
    const TFlatDataLists &lists = *dm->HistFlatDataLists;
    ASSERT_GE(lists.Count(), 3);

    int opened = 0;
    TFlatItem *noted = nullptr;
    int notedChannel = -1;
    ExecScope exec([&](TfGraphForm *g) {
        ++opened;
        EXPECT_TRUE(f->LogOutHeld()) << "a log-out waits while the graph shows the samples";
        EXPECT_EQ(g->DisplayMode, gdmDatabase);
        EXPECT_TRUE(g->DBNotesWritable());
        TGraphSeriesModel &sm = g->SeriesModel();
        int channelSeries = 0;
        for (int s = 0; s < sm.Count(); ++s) {
            const TSeriesInfo &info = sm.Info(s);
            if (info.IsAlarm)
                continue;
            ++channelSeries;
            const TFlatData &fd = *lists.GetItem(info.ChannelIndex);
            EXPECT_GT(g->Chart().Series(s).Data.Count(), 0) << s;
            EXPECT_LE(g->Chart().Series(s).Data.Count(), fd.Items.Count()) << s;
            EXPECT_EQ(g->Chart().Series(s).Look.Title, fd.ChannelInfo->GetDeviceText() + " " + info.Text2);
        }
        EXPECT_EQ(channelSeries, 3);
        g->resize(1400, 900);
        g->show();
        g->RefreshChart();
        QCoreApplication::processEvents();
        EXPECT_TRUE(g->grab().save(graphtest::Artifact("demo_history_graph.png")));

        // A note of a sample goes to the database through the kernel.
        const TSeriesInfo &first = sm.Info(sm.FirstPlainSeries());
        notedChannel = first.ChannelIndex;
        TFlatData &fd = *lists.GetItem(notedChannel);
        noted = &fd.Items[fd.Items.Count() / 2];
        EXPECT_TRUE(g->DBNoteChanged(notedChannel, "seen in the graph", noted->DateTime()));
        // A sample the lists do not hold is refused with an error over the graph; the
        // session stays.
        const std::size_t boxes = seam.boxes.size();
        EXPECT_TRUE(g->DBNoteChanged(notedChannel, "nowhere", noted->DateTime() + 0.5 * dt::OneSecond));
        EXPECT_EQ(seam.boxes.size(), boxes + 1);
        if (seam.boxes.size() == boxes + 1) {
            EXPECT_EQ(seam.boxes.back().kind, UiBoxKind::Error);
            EXPECT_EQ(seam.boxes.back().caption, "Error");
        }
        // A note the database refuses is shown over the graph as well, and the session stays.
        refuseNoteUpdates(true);
        EXPECT_TRUE(g->DBNoteChanged(notedChannel, "refused", noted->DateTime()));
        refuseNoteUpdates(false);
        EXPECT_EQ(seam.boxes.size(), boxes + 2);
        if (seam.boxes.size() == boxes + 2) {
            EXPECT_EQ(seam.boxes.back().kind, UiBoxKind::Error);
            EXPECT_TRUE(seam.boxes.back().text.contains("notes are closed")) << seam.boxes.back().text.toStdString();
        }
        return 0;
    });
    f->sbGraph->click();
    ASSERT_EQ(opened, 1);
    EXPECT_FALSE(f->LogOutHeld());
    EXPECT_EQ(HistoryGraphForm, nullptr);
    QTest::qWait(50);  // a log-out would have been queued by now
    EXPECT_TRUE(f->IsInService());
    ASSERT_NE(noted, nullptr);
    EXPECT_EQ(noted->Note(), "seen in the graph");
    bool found = false;
    QString text, user;
    TDateTime inserted = 0;
    int idNote = -1;
    ASSERT_TRUE(dm->ReadNote(lists.GetItem(notedChannel)->ChannelInfo->GetDbIdChannel(), found, noted->DateTime2(), text, inserted, user, idNote));
    EXPECT_TRUE(found);
    EXPECT_EQ(text, "seen in the graph");

    // Without the right to write notes the graph offers none and writes nothing.
    dm->RestrictedWriteAvail = false;
    TFlatItem &other = lists.GetItem(notedChannel)->Items[3];
    ExecScope exec2([&](TfGraphForm *g) {
        EXPECT_FALSE(g->DBNotesWritable());
        EXPECT_FALSE(g->DBNoteChanged(notedChannel, "not allowed", other.DateTime()));
        return 0;
    });
    seam.boxes.clear();
    f->sbGraph->click();
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].caption, "Information");
    EXPECT_TRUE(seam.boxes[0].text.startsWith("To be able to add notes into database"));
    EXPECT_TRUE(other.Note().isEmpty());
    found = true;
    ASSERT_TRUE(dm->ReadNote(lists.GetItem(notedChannel)->ChannelInfo->GetDbIdChannel(), found, other.DateTime2(), text, inserted, user, idNote));
    EXPECT_FALSE(found) << "the note never reached the database";
    dm->RestrictedWriteAvail = true;
    EXPECT_TRUE(f->IsInService());
}

TEST_F(ViewerCharts, OnlineGraphFedByTheMonitorWhileTheSimulatorFollows)
{
    TQuorViewerKernel &k = *f->Kernel();
    ASSERT_TRUE(k.Monitoring());
    TfrQuorOnlineValues *online = f->frOnlineValues;
    f->pgViewerData->setCurrentWidget(f->tsOnlineData);
    ASSERT_TRUE(QTest::qWaitFor([&] { return online->Model()->rowCount() > 0; }, Generous));

    QProcess follow;
    follow.start(demoExe(), {"--out", out, "--follow", "--interval-seconds", "1"});
    ASSERT_TRUE(follow.waitForStarted());
    struct Stop {
        QProcess &p;
        ~Stop()
        {
            p.kill();
            p.waitForFinished();
        }
    } stop{follow};

    int opened = 0, fedRefreshes = 0, refreshes = 0;
    bool hooked = false;
    ExecScope exec([&](TfGraphForm *g) {
        ++opened;
        EXPECT_TRUE(f->LogOutHeld());
        EXPECT_EQ(g->DisplayMode, gdmOnline);
        EXPECT_EQ(OnlineGraphForm, g);
        TChartModel &c = g->Chart();
        EXPECT_GT(c.SeriesCount(), 0);
        g->resize(1400, 900);
        g->show();
        // The link feeds the chart at every refresh; count what each one appends.
        hooked = bool(online->OnRefreshChart);
        auto feed = online->OnRefreshChart;
        online->OnRefreshChart = [&, feed](QObject *s) {
            std::vector<int> before;
            for (int i = 0; i < c.SeriesCount(); ++i)
                before.push_back(c.Series(i).Data.Count());
            feed(s);
            ++refreshes;
            bool grew = false;
            for (int i = 0; i < c.SeriesCount(); ++i) {
                const int added = c.Series(i).Data.Count() - before[std::size_t(i)];
                // Trimming may take old points away; a refresh adds at most one per series.
                EXPECT_LE(added, 1) << "series " << i;
                grew = grew || added > 0;
            }
            fedRefreshes += grew;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return fedRefreshes >= 2; }, Generous))
            << refreshes << " refreshes, " << fedRefreshes << " with new points";
        g->RefreshChart();
        QCoreApplication::processEvents();
        EXPECT_EQ(g->width(), 1400) << "the live window keeps its size while it is fed";
        EXPECT_TRUE(g->grab().save(graphtest::Artifact("demo_live_graph.png")));

        // A data-module error while the chart is open: the log-out waits until it has closed,
        // and the refreshes go on feeding it from channels that are still there.
        f->HandleKernelError(nullptr, QStringLiteral("connection lost (test)"));
        const int seen = refreshes;
        EXPECT_TRUE(QTest::qWaitFor([&] { return refreshes > seen; }, Generous));
        EXPECT_TRUE(f->IsInService());
        return 0;
    });
    online->sbChartAll->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1 && !k.Busy; }, Generous));
    EXPECT_TRUE(hooked);
    EXPECT_FALSE(bool(online->OnRefreshChart)) << "unhooked when the chart closed";
    EXPECT_EQ(OnlineGraphForm, nullptr);
    EXPECT_FALSE(f->LogOutHeld());
    // The held log-out runs once the chart is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f->IsInService(); }, Generous));
    for (const UiBoxRequest &b : seam.boxes)
        if (b.text != QStringLiteral("connection lost (test)")) {
            EXPECT_NE(b.kind, UiBoxKind::Error) << b.text.toStdString();
        }
}

// The graph window is modal and covers the main window's alert strip: an alarm that starts
// while it is open shows in its status bar too, its Confirm confirms as the strip's does, and
// the window follows the strip when the alert goes.
TEST_F(ViewerCharts, AnAlarmWhileTheGraphIsOpenShowsThereAndIsConfirmedThere)
{
    ASSERT_EQ(pick(1, [](TQuorChannelInfo &c) { return !c.IsOnline() && c.IsAnalog(); }), 1);
    LoadLastHours();
    TfrQuorAlerting *strip = f->frQuorAlerting;
    ASSERT_TRUE(strip);
    strip->HideAlert();
    quortest::ScratchDir logs;
    TQuorPanicEvaluator ev(logs.path());
    TQuorViewerSettings settings;
    settings.AlertBehaviour = 0;
    settings.VisualAlert = true;
    settings.AccAlert = false;
    int confirmed = 0;
    const auto confirm = strip->OnConfirm;
    strip->OnConfirm = [&](QObject *) {
        ++confirmed;
        ev.AllConfirmed = true;
        strip->HandlePanicEvaluated(&ev, &settings);
    };
    int opened = 0;
    ExecScope exec([&](TfGraphForm *g) {
        ++opened;
        g->resize(1024, 700);
        g->show();
        EXPECT_FALSE(g->AlarmShown()) << "no alert when it opened";
        ev.AllConfirmed = false;
        ev.Alerting = true;
        strip->HandlePanicEvaluated(&ev, &settings);
        EXPECT_TRUE(g->AlarmShown());
        EXPECT_TRUE(g->pAlarm->isVisible());
        EXPECT_EQ(g->lAlarm->text(), strip->lInfo->text());
        EXPECT_TRUE(g->bAlarmConfirm->isVisible());
        EXPECT_TRUE(g->grab().save(graphtest::Artifact("graph_window_alarm.png")));
        // Shown while danger exists: nothing to confirm, so no Confirm.
        settings.AlertBehaviour = 1;
        strip->HandlePanicEvaluated(&ev, &settings);
        EXPECT_TRUE(g->AlarmShown());
        EXPECT_FALSE(g->bAlarmConfirm->isVisible());
        settings.AlertBehaviour = 0;
        strip->HandlePanicEvaluated(&ev, &settings);
        EXPECT_TRUE(g->bAlarmConfirm->isVisible());
        QTest::mouseClick(g->bAlarmConfirm, Qt::LeftButton);
        EXPECT_EQ(confirmed, 1);
        EXPECT_FALSE(strip->IsShown());
        EXPECT_FALSE(g->AlarmShown());
        return 0;
    });
    f->sbGraph->click();
    ASSERT_EQ(opened, 1);
    // A window opened while the alert is up shows it at once.
    ev.AllConfirmed = false;
    strip->HandlePanicEvaluated(&ev, &settings);
    {
        TfGraphForm g;
        EXPECT_TRUE(g.AlarmShown());
        g.bAlarmConfirm->click();
        EXPECT_EQ(confirmed, 2);
    }
    strip->OnConfirm = confirm;
    strip->HideAlert();
}

} // namespace
