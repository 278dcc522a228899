// The viewer frame on the demo database, wired to its own kernel: starting viewing fills the
// channel tree with the demo devices, and "View history data from database" loads the chosen
// interval into the history grid. A picture of the result is kept for people to look at.
#include "db/uQuorDBKernel.h"
#include "kernel/TQuorViewerKernel.h"
#include "model/QuorAppFolders.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/UiSeam.h"
#include "ui/QuorHistoryTableModel.h"
#include "ui/TfrQuorChannelTreeSelector.h"
#include "ui/TfrQuorHistoryGrid.h"
#include "ui/TfrQuorInterval.h"
#include "ui/TfrQuorViewer.h"

#include "TestEnv.h"

#include <QToolButton>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using quortest::ScratchDir;

namespace {
// Milliseconds, used as the limit for creating the database and for loading the history. It is an
// upper bound only: both waits end as soon as their condition is met.
constexpr int Generous = 120000;
}

TEST(ViewerWiring, DemoDatabaseShowsDevicesAndLoadsHistoryIntoTheGrid)
{
    const QString demo = QStringLiteral(QUOR_BINARY_DIR "/tools/quor-demo/quor-demo");
    ASSERT_TRUE(QFileInfo::exists(demo)) << demo.toStdString();
    ScratchDir dir;
    const QString out = dir.file("demo");
    QProcess make;
    make.start(demo, {"--out", out, "--days", "1"});
    ASSERT_TRUE(make.waitForFinished(Generous));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

    const QString appData = dir.path() + "/appdata/";
    // The folder for the alert logs is created and the global application data folder is pointed
    // into the scratch directory before the viewer exists, so what the viewer writes there stays
    // in the test's own directory. The path keeps its trailing slash because names are appended to
    // it directly.
    QDir().mkpath(appData + "AccousticAlertingLogs");
    QuorAppFolders::AppDataFolder = appData;

    ScriptedUiSeam seam;
    // Answers every message box with Yes, so none waits for a user. The boxes are recorded and
    // examined after the load.
    seam.onBox = [](const UiBoxRequest &) { return UiAnswer::Yes; };

    TQuorDBKernel db(true, true);
    db.ReadDbConnPars({"quorviewer", "-read_db_conn_pars_from_file", out + "/quor-demo.ini"}, nullptr);
    ASSERT_TRUE(db.Connected);

    {
        // The viewer lives in an inner block and is destroyed before the database kernel it was
        // attached to.
        TfrQuorViewer f;
        f.resize(1200, 800);
        f.show();
        // Attaching gives the viewer its data module, which logging in and starting depend on, so
        // the order matters.
        f.AttachDBKernel(&db);
        ASSERT_NE(f.DM(), nullptr);
        f.LogInAndStart();
        ASSERT_TRUE(f.IsInService());
        TQuorViewerKernel &k = *f.Kernel();
        EXPECT_TRUE(k.Monitoring());

        // Every demo device is a top node of the tree.
        QTreeWidget *tree = f.frChannelTree->tvChannels;
        ASSERT_GT(k.AllChannels.Count(), 0);
        ASSERT_GT(tree->topLevelItemCount(), 0);
        // Channels of one device share a serial number, so the number of distinct serials is the
        // number of top nodes to expect.
        QStringList serials;
        for (TQuorChannelInfo *c : k.AllChannels)
            if (!serials.contains(c->GetSerialNumberText()))
                serials << c->GetSerialNumberText();
        EXPECT_EQ(tree->topLevelItemCount(), serials.size());

        // Two stored analog channels, chosen by toggling their tree nodes.
        int picked = 0;
        // Both loops test the count, so the search stops at exactly two channels, which may belong
        // to two devices. Only direct children of a device are looked at.
        for (int d = 0; d < tree->topLevelItemCount() && picked < 2; ++d) {
            QTreeWidgetItem *dev = tree->topLevelItem(d);
            for (int i = 0; i < dev->childCount() && picked < 2; ++i) {
                // The result is checked for null before use, as a node need not stand for a single
                // channel.
                TQuorChannelInfo *c = TfrQuorChannelTree::NodeChannel(dev->child(i));
                if (c && !c->IsOnline() && c->IsAnalog()) {
                    f.frChannelTree->ChangeChannelState(dev->child(i));
                    ASSERT_TRUE(c->Selected);
                    ++picked;
                }
            }
        }
        ASSERT_EQ(picked, 2);
        // Called after the channels are chosen, and it must come before the interval is built:
        // LastDataDate is read from the kernel below.
        k.RefreshFirstLastDates();
        ASSERT_TRUE(k.DataExist);
        EXPECT_TRUE(f.bShow->isEnabled());

        // The interval through its frame reaches the kernel.
        const TDateTime to = k.LastDataDate, from = to - 6 * dt::OneHour;
        f.frInterval->RestoreInterval(nullptr, from, to);
        EXPECT_NEAR(k.IntervalFrom, from, dt::OneSecond);
        EXPECT_NEAR(k.IntervalTo, to, dt::OneSecond);

        // The online page is brought to the front first, so that the change to the history page
        // can only come from the button.
        f.pgViewerData->setCurrentWidget(f.tsOnlineData);
        f.bShow->click();
        EXPECT_EQ(f.pgViewerData->currentWidget(), f.tsHistoryData);
        // The load goes on after the click returns. qWaitFor keeps the event loop running
        // meanwhile, and both the kernel and the frame must have finished before the grid is read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !k.Busy && !f.HistoryLoading; }, Generous));
        EXPECT_TRUE(f.HistoryShown);
        EXPECT_TRUE(f.IsInService());
        ASSERT_GT(f.frDataGrid->Model()->rowCount(), 10);
        EXPECT_GT(f.frDataGrid->Model()->columnCount(), 2);
        // The scripted answers let the viewer go on after an error box, so an error would pass
        // unnoticed without this check.
        for (const UiBoxRequest &b : seam.boxes)
            EXPECT_NE(b.kind, UiBoxKind::Error) << b.text.toStdString();

        QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
        EXPECT_TRUE(f.grab().save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/viewer_demo.png")));

        // The CSV button exports the shown table.
        ASSERT_TRUE(f.sbExportCsv->isEnabled());
        // The process id keeps test runs at the same time from sharing a file. A leftover of that
        // name is removed first, so a successful open proves that this click wrote it.
        const QString csv = QDir(QDir::tempPath()).filePath(
            QStringLiteral("quor-wiring-%1.csv").arg(QCoreApplication::applicationPid()));
        QFile::remove(csv);
        // The name must be queued before the click, because the export asks for it while the click
        // is being handled.
        seam.queueFileName(csv);
        f.sbExportCsv->click();
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        // These three bytes are the UTF-8 byte order mark, from which spreadsheet programs
        // recognise the encoding.
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_GT(bytes.count('\n'), 10);
        out.close();
        QFile::remove(csv);

        // A new interval drops the shown table.
        f.frInterval->RestoreInterval(nullptr, from - dt::OneHour, to);
        EXPECT_FALSE(f.HistoryShown);

        // The viewer is logged out before it is detached. k refers to the viewer's own kernel and
        // is read for the last time before the detaching.
        f.LogOut();
        EXPECT_FALSE(f.IsInService());
        EXPECT_FALSE(k.Monitoring());
        f.AttachDBKernel(nullptr);
    }
}
