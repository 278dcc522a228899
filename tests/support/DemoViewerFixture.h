#pragma once
// The viewer frame on a fresh demo database, wired to its own kernel as the program wires it,
// logged in and viewing. Boxes are answered Yes and recorded in the seam.
#include "db/uQuorDBKernel.h"
#include "kernel/TQuorViewerKernel.h"
#include "model/QuorAppFolders.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/UiSeam.h"
#include "ui/grid/QuorHistoryTableModel.h"
#include "ui/grid/TfrQuorHistoryGrid.h"
#include "ui/viewer/TfrQuorChannelTree.h"
#include "ui/viewer/TfrQuorChannelTreeSelector.h"
#include "ui/viewer/TfrQuorInterval.h"
#include "ui/viewer/TfrQuorViewer.h"

#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace quortest {

inline constexpr int DemoWait = 120000;

inline QString demoExe()
{
    return QStringLiteral(QUOR_BINARY_DIR "/tools/quor-demo/quor-demo");
}

class DemoViewer {
public:
    ScratchDir dir;
    QString out;
    ScriptedUiSeam seam;
    std::unique_ptr<TQuorDBKernel> db;
    std::unique_ptr<TfrQuorViewer> f;

    // A demo database of a day; the frame (given to APrepare before it is attached) attached,
    // logged in and in service.
    ::testing::AssertionResult Start(const QStringList &ADemoArgs = {"--days", "1"},
                                     const std::function<void(TfrQuorViewer &)> &APrepare = {})
    {
        if (!QFileInfo::exists(demoExe()))
            return ::testing::AssertionFailure() << "no demo tool: " << demoExe().toStdString();
        out = dir.file("demo");
        QProcess make;
        make.start(demoExe(), QStringList{"--out", out} + ADemoArgs);
        if (!make.waitForFinished(DemoWait) || make.exitCode() != 0)
            return ::testing::AssertionFailure() << "demo tool failed: " << make.readAllStandardError().toStdString();
        // The program's own folder set-up, on folders of this test: it makes the data folders
        // (the alert log's among them) as a start on a fresh install does.
        QDir(dir.path()).mkpath("bin");
        QDir(dir.path()).mkpath("common");
        QuorAppFolders::TAppFolderSources sources;
        sources.ExeFolder = dir.path() + "/bin";
        sources.CommonAppDataRoot = dir.path() + "/common";
        QuorAppFolders::SetAppFolders(sources);
        m_foldersSet = true;
        seam.onBox = [](const UiBoxRequest &) { return UiAnswer::Yes; };
        db = std::make_unique<TQuorDBKernel>(true, true);
        db->ReadDbConnPars({"quorviewer", "-read_db_conn_pars_from_file", out + "/quor-demo.ini"}, nullptr);
        if (!db->Connected)
            return ::testing::AssertionFailure() << "demo database not connected";
        f = std::make_unique<TfrQuorViewer>();
        if (APrepare)
            APrepare(*f);
        f->resize(1400, 850);
        f->show();
        f->AttachDBKernel(db.get());
        if (!f->DM())
            return ::testing::AssertionFailure() << "no data module";
        f->LogInAndStart();
        if (!f->IsInService())
            return ::testing::AssertionFailure() << "viewer not in service";
        return ::testing::AssertionSuccess();
    }

    TQuorViewerKernel &k() const { return *f->Kernel(); }

    // Chooses up to AMax channels that pass AWanted by toggling their tree nodes; the count chosen.
    int Choose(int AMax, const std::function<bool(TQuorChannelInfo &)> &AWanted)
    {
        QTreeWidget *tree = f->frChannelTree->tvChannels;
        int picked = 0;
        for (int d = 0; d < tree->topLevelItemCount() && picked < AMax; ++d) {
            QTreeWidgetItem *dev = tree->topLevelItem(d);
            for (int i = 0; i < dev->childCount() && picked < AMax; ++i) {
                TQuorChannelInfo *c = TfrQuorChannelTree::NodeChannel(dev->child(i));
                if (c && !c->Selected && AWanted(*c)) {
                    f->frChannelTree->ChangeChannelState(dev->child(i));
                    picked += c->Selected ? 1 : 0;
                }
            }
        }
        return picked;
    }

    // AChannels stored analog channels chosen and the last six hours of the demo loaded into
    // the grid through the Show button, as a user does it.
    ::testing::AssertionResult LoadSixHours(int AChannels)
    {
        if (Choose(AChannels, [](const TQuorChannelInfo &c) { return !c.IsOnline() && c.IsAnalog(); }) != AChannels)
            return ::testing::AssertionFailure() << AChannels << " stored analog channels not found";
        TQuorViewerKernel &kernel = k();
        kernel.RefreshFirstLastDates();
        if (!kernel.DataExist)
            return ::testing::AssertionFailure() << "no data";
        f->frInterval->RestoreInterval(nullptr, kernel.LastDataDate - 6 * dt::OneHour, kernel.LastDataDate);
        f->bShow->click();
        if (!QTest::qWaitFor([&] { return !kernel.Busy && !f->HistoryLoading; }, DemoWait))
            return ::testing::AssertionFailure() << "load did not end";
        if (!f->HistoryShown || f->frDataGrid->Model()->rowCount() < 10)
            return ::testing::AssertionFailure() << "no history shown";
        return ::testing::AssertionSuccess();
    }

    ~DemoViewer()
    {
        if (f) {
            if (f->IsInService())
                f->LogOut();
            f->AttachDBKernel(nullptr);
            f.reset();
        }
        db.reset();
        if (m_foldersSet)
            QuorAppFolders::FreeAppFolders();
    }

private:
    bool m_foldersSet = false;
};

} // namespace quortest
