// The viewer frame on the demo database, wired to its own kernel: starting viewing fills the
// channel tree with the demo devices, "View history data from database" loads the chosen
// interval into the history grid, notes are read and written through the data module, the
// options menu reaches the kernel and the online chart selection starts through it. A picture
// of the loaded grid is kept for people to look at.
#include "db/sqlite/QuorSqliteConn.h"
#include "db/uQuorDMBase.h"
#include "model/TFlatData.h"
#include "ui/grid/QuorHistoryTableModel.h"
#include "ui/grid/TfQuorNote.h"
#include "ui/settings/TfQuorViewerOptions.h"
#include "ui/grid/TfrQuorHistoryGrid.h"
#include "ui/viewer/TfrQuorInterval.h"
#include "ui/online/TfrQuorOnlineValues.h"

#include "DemoViewerFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using quortest::DemoViewer;
using quortest::DemoWait;

namespace {

// An upper limit for the waits, not a delay: qWaitFor returns as soon as its condition holds, so a
// large value costs time only when a test is about to fail.
constexpr int Generous = DemoWait;

// The first value cell of the grid whose sample exists, its sample and the cell's centre.
struct GridCell {
    // Points into the loaded table and is not owned here. It is valid only while that load lives,
    // so it has to be looked up again after a log-out. Null means that no cell was found.
    TFlatItem *item = nullptr;
    // In coordinates of the grid's viewport, which is why the tests send their clicks to
    // viewport() and not to the table view itself.
    QPoint centre;
};
// Goes row by row through at most the first 50 rows, starting at column 1, and takes the first
// cell that has both a stored value and a sample. If there is none, the empty GridCell comes back,
// so callers check item before using centre.
GridCell FirstSampleCell(TfrQuorDataGrid &g)
{
    QuorHistoryTableModel *m = g.Model();
    for (int r = 0; r < std::min(m->rowCount(), 50); ++r)
        for (int c = 1; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            const TQuorGridColumn *col = m->Column(c);
            // The order of these tests matters: Field serves as an index in IsNull, so a column
            // without a channel or with a negative field has to be dropped before the table is
            // asked.
            if (!col || !col->Channel || col->Field < 0 || m->Table()->IsNull(r, col->Field))
                continue;
            if (TFlatItem *it = m->NoteItem(r, *col)) {
                // Scrolling comes first because visualRect depends on the scroll position; a
                // centre taken before it could lie outside the visible area and a click there
                // would miss the cell.
                g.dbgData->scrollTo(i);
                return {it, g.dbgData->visualRect(i).center()};
            }
        }
    return {};
}

} // namespace

TEST(ViewerWiring, DemoDatabaseShowsDevicesAndLoadsHistoryIntoTheGrid)
{
    DemoViewer v;
    ASSERT_TRUE(v.Start());
    ScriptedUiSeam &seam = v.seam;
    {
        TfrQuorViewer &f = *v.f;
        TQuorViewerKernel &k = v.k();
        EXPECT_TRUE(k.Monitoring());

        // Every demo device is a top node of the tree.
        QTreeWidget *tree = f.frChannelTree->tvChannels;
        ASSERT_GT(k.AllChannels.Count(), 0);
        ASSERT_GT(tree->topLevelItemCount(), 0);
        // Channels of one device share a serial number, so the expected number of top nodes is the
        // number of distinct serials: three channels with serials A, A and B give two nodes.
        QStringList serials;
        for (TQuorChannelInfo *c : k.AllChannels)
            if (!serials.contains(c->GetSerialNumberText()))
                serials << c->GetSerialNumberText();
        EXPECT_EQ(tree->topLevelItemCount(), serials.size());

        // Two stored analog channels, chosen by toggling their tree nodes.
        int picked = 0;
        // Both loops also stop on picked, so the search ends at the second match, whether the two
        // channels belong to one device or to two.
        for (int d = 0; d < tree->topLevelItemCount() && picked < 2; ++d) {
            QTreeWidgetItem *dev = tree->topLevelItem(d);
            for (int i = 0; i < dev->childCount() && picked < 2; ++i) {
                TQuorChannelInfo *c = TfrQuorChannelTree::NodeChannel(dev->child(i));
                if (c && !c->IsOnline() && c->IsAnalog()) {
                    f.frChannelTree->ChangeChannelState(dev->child(i));
                    ASSERT_TRUE(c->Selected);
                    ++picked;
                }
            }
        }
        ASSERT_EQ(picked, 2);
        // The bounds are refreshed after the channels are chosen and before DataExist and the two
        // dates are read, so that they belong to this choice.
        k.RefreshFirstLastDates();
        ASSERT_TRUE(k.DataExist);
        EXPECT_TRUE(f.bShow->isEnabled());

        // The whole demo day, through the interval frame, reaches the kernel.
        const TDateTime to = k.LastDataDate, from = k.FirstDataDate;
        f.frInterval->RestoreInterval(nullptr, from, to);
        // The bounds pass through the interval frame's controls on their way to the kernel, so
        // they are compared to within a second, not exactly.
        EXPECT_NEAR(k.IntervalFrom, from, dt::OneSecond);
        EXPECT_NEAR(k.IntervalTo, to, dt::OneSecond);

        // Starting from the online page makes the next check mean something: the switch to the
        // history page can then only come from the click.
        f.pgViewerData->setCurrentWidget(f.tsOnlineData);
        f.bShow->click();
        EXPECT_EQ(f.pgViewerData->currentWidget(), f.tsHistoryData);
        // Both flags are awaited because the kernel and the frame each keep their own; the grid is
        // read only when the selection is over and the frame has left its loading state.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !k.Busy && !f.HistoryLoading; }, Generous));
        EXPECT_TRUE(f.HistoryShown);
        EXPECT_TRUE(f.IsInService());
        ASSERT_GT(f.frDataGrid->Model()->rowCount(), 10);
        EXPECT_GT(f.frDataGrid->Model()->columnCount(), 2);
        for (const UiBoxRequest &b : seam.boxes)
            EXPECT_NE(b.kind, UiBoxKind::Error) << b.text.toStdString();

        // Saving a picture does not create missing directories, so the path is made first.
        QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
        EXPECT_TRUE(f.grab().save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/viewer_demo.png")));

        // The CSV button exports the shown table.
        ASSERT_TRUE(f.sbExportCsv->isEnabled());
        // The process id keeps test runs going on at the same time from writing to the same file.
        // A leftover of that name is removed below, so the bytes read later come from this click.
        const QString csv = QDir(QDir::tempPath()).filePath(
            QStringLiteral("quor-wiring-%1.csv").arg(QCoreApplication::applicationPid()));
        QFile::remove(csv);
        // The answer has to be queued before the click, because the file name is asked for while
        // the click is being handled.
        seam.queueFileName(csv);
        f.sbExportCsv->click();
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        // The three bytes are the UTF-8 byte order mark.
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_GT(bytes.count('\n'), 10);
        out.close();
        QFile::remove(csv);

        // A new interval drops the shown table.
        f.frInterval->RestoreInterval(nullptr, from - dt::OneHour, to);
        EXPECT_FALSE(f.HistoryShown);

        f.LogOut();
        EXPECT_FALSE(f.IsInService());
        EXPECT_FALSE(k.Monitoring());
    }
}

// The data module's note for a sample, read on its own connection.
QString StoredNote(TQuorDMBase &ADM, const TFlatItem &AItem)
{
    bool found = false;
    QString note, user;
    TDateTime date = 0;
    int id = -1;
    if (!ADM.ReadNote(AItem.ChannelInfo->GetDbIdChannel(), found, AItem.DateTime2(), note, date, user, id) || !found)
        return QStringLiteral("<none>");
    return note;
}

TEST(ViewerWiring, NotesAreReadAndWrittenThroughTheDataModuleAndARefusalKeepsTheSession)
{
    DemoViewer v;
    ASSERT_TRUE(v.Start());
    ASSERT_TRUE(v.LoadSixHours(2));
    TfrQuorViewer &f = *v.f;
    TQuorDMBase &dm = *f.DM();
    ASSERT_TRUE(dm.RestrictedWriteAvail) << "the demo file is writable";
    TfrQuorDataGrid &g = *f.frDataGrid;
    const GridCell cell = FirstSampleCell(g);
    ASSERT_NE(cell.item, nullptr);
    TFlatItem &item = *cell.item;
    // The sample must start without a note, so that the first insert creates one and the later
    // dialog can be told apart by its "Update note" title.
    ASSERT_FALSE(item.NoteExists);

    // Each dialog the grid opens gets a text and OK; what the dialog shows is kept.
    QString typed;
    QStringList shown;
    bool stillInService = false;
    // Stands in for running the dialog modally and returns its result as the modal call would. It
    // captures by reference, so typed is read when the dialog opens, not when this handler is set.
    f.ExecNoteDialog = [&](TfInsertNote &d) {
        shown << d.windowTitle() + "|" + d.eNote->toPlainText();
        d.show();
        d.eNote->setPlainText(typed);
        d.bOk->click();
        // A log-out asked for while the dialog is open waits for it.
        f.HandleKernelError(nullptr, QStringLiteral("late error"));
        // Runs the event loop for a moment, so a log-out that was not held back would happen here
        // and stillInService would turn false.
        QTest::qWait(20);
        stillInService = f.IsInService();
        // The result is taken before reject(), which overwrites it with Rejected; read afterwards,
        // an accepted note would look cancelled.
        const int r = d.result();
        d.reject();
        return r;
    };
    const auto insertAt = [&](const QString &AText) {
        typed = AText;
        // The right click at the cell's centre tells the grid which sample is meant. The menu is
        // then hidden and its action triggered directly, so no popup is left open to take later
        // input.
        QTest::mouseClick(g.dbgData->viewport(), Qt::RightButton, {}, cell.centre);
        g.pmMenu->hide();
        g.miInsertNote->trigger();
    };

    insertAt(QStringLiteral("door left open"));
    EXPECT_TRUE(stillInService);
    EXPECT_EQ(StoredNote(dm, item), QStringLiteral("door left open"));
    EXPECT_TRUE(item.NoteExists);
    EXPECT_EQ(item.Note(), QStringLiteral("door left open"));
    // The log-out frees the loaded samples: nothing of them is read from here on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.IsInService(); }, 5000)) << "the held log-out ran after the dialog";
    // Drops the box of the late error, so that the checks below see only what comes after the new
    // log-in.
    v.seam.boxes.clear();

    // Back in service, the note is shown with its text from the database.
    f.LogInAndStart();
    ASSERT_TRUE(f.IsInService());
    ASSERT_TRUE(v.LoadSixHours(2));
    // The cell is searched anew because the log-out freed the earlier sample; cell and item must
    // not be used any more.
    const GridCell again = FirstSampleCell(g);
    ASSERT_NE(again.item, nullptr);
    EXPECT_TRUE(again.item->NoteExists);

    // The database refuses further notes: the message is shown by the dialog, which stays open,
    // the sample keeps its note and the session goes on.
    {
        // A second connection in its own block: the query is destroyed before the connection, and
        // both are gone before the dialog tries to write.
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(v.out + "/quor-demo.db", false));
        QSqlQuery q(c.Db());
        // The trigger fires on updates only, which suffices because the sample already has a note.
        // RAISE(ABORT) makes the statement fail with the given text, and that text is looked for
        // in the error box later.
        ASSERT_TRUE(q.exec("CREATE TRIGGER refuse_notes BEFORE UPDATE ON tabNotes "
                           "BEGIN SELECT RAISE(ABORT, 'notes are closed'); END"))
            << q.lastError().text().toStdString();
    }
    int dialogResult = -1;
    f.ExecNoteDialog = [&](TfInsertNote &d) {
        shown << d.windowTitle() + "|" + d.eNote->toPlainText();
        d.show();
        d.eNote->setPlainText(QStringLiteral("changed"));
        d.bOk->click();
        // Visibility is read between the OK click and reject(), which would hide the dialog in
        // either case. 1 means it stayed open, 0 that OK closed it, and the initial -1 that no
        // dialog was opened.
        dialogResult = d.isVisible() ? 1 : 0;
        d.reject();
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(g.dbgData->viewport(), Qt::RightButton, {}, again.centre);
    g.pmMenu->hide();
    g.miInsertNote->trigger();
    EXPECT_EQ(dialogResult, 1) << "the dialog stayed open";
    EXPECT_EQ(shown.last(), QStringLiteral("Update note|door left open"));
    bool refusalShown = false;
    for (const UiBoxRequest &b : v.seam.boxes)
        refusalShown = refusalShown || (b.kind == UiBoxKind::Error && b.text.contains("notes are closed"));
    EXPECT_TRUE(refusalShown);
    // Gives a queued log-out the chance to run; without this turn of the event loop the next check
    // would pass even if the refusal had ended the session.
    QTest::qWait(50);
    EXPECT_TRUE(f.IsInService());
    // This sample may still be read because the session it was loaded in has not ended.
    EXPECT_EQ(again.item->Note(), QStringLiteral("door left open"));
    EXPECT_EQ(StoredNote(dm, *again.item), QStringLiteral("door left open"));
}

TEST(ViewerWiring, OptionsMenuAppliesAndStoresTheSettingsAndComesBackInService)
{
    DemoViewer v;
    ASSERT_TRUE(v.Start());
    TfrQuorViewer &f = *v.f;
    TQuorViewerKernel &k = v.k();
    ASSERT_TRUE(f.mViewerSettings->isEnabled());
    // The test flips whatever value it finds, so it does not depend on the default of this column.
    const bool before = k.Settings->OnlineValuesCols.test(std::size_t(ovcMinVal));
    bool sawCurrent = false;
    f.ExecOptionsDialog = [&](TfQuorViewerSettings &d) {
        sawCurrent = d.cbMinVal->isChecked() == before;
        d.cbMinVal->setChecked(!before);
        d.eMktActivationEnergy->setValue(91.5);
        d.bOK->click();
        return d.result();
    };
    // The trigger returns after the whole round of log-out, dialog and new log-in, so the results
    // can be checked without waiting.
    f.mViewerSettings->trigger();
    EXPECT_TRUE(sawCurrent);
    EXPECT_TRUE(f.IsInService());
    EXPECT_EQ(k.Settings->OnlineValuesCols.test(std::size_t(ovcMinVal)), !before);
    EXPECT_DOUBLE_EQ(k.Settings->MktActivationEnergy, 91.5);
    // Stored: a fresh read of the settings gives the same.
    k.LoadViewerSettings();
    EXPECT_DOUBLE_EQ(k.Settings->MktActivationEnergy, 91.5);

    // Cancel changes nothing.
    f.ExecOptionsDialog = [&](TfQuorViewerSettings &d) {
        // A value different from the stored 91.5, so that a Cancel which applied it would show.
        d.eMktActivationEnergy->setValue(50);
        d.bCancel->click();
        return d.result();
    };
    f.mViewerSettings->trigger();
    EXPECT_DOUBLE_EQ(k.Settings->MktActivationEnergy, 91.5);
}

TEST(ViewerWiring, OnlineChartButtonsSelectThroughTheKernelAndHandTheListsToTheChart)
{
    DemoViewer v;
    ASSERT_TRUE(v.Start());
    TfrQuorViewer &f = *v.f;
    TQuorViewerKernel &k = v.k();
    // Up to three channels are wanted, but one is enough: the later checks compare counts with
    // each other and not with 3.
    ASSERT_GT(v.Choose(3, [](const TQuorChannelInfo &c) { return c.IsOnline() && c.IsAnalog(); }), 0);
    f.pgViewerData->setCurrentWidget(f.tsOnlineData);
    // The refresh is called directly instead of waiting for the monitor, so the online rows are
    // there for the next check.
    k.HandleMonitorRefresh();
    TfrQuorOnlineValues &ov = *f.frOnlineValues;
    ASSERT_GT(ov.Model()->rowCount(), 0);

    int opened = 0, series = 0, histLen = 0;
    ov.OnShowOnlineChart = [&](TfrQuorOnlineValues &, const TFlatDataLists &ALists, int AHistLenInSec, int) {
        ++opened;
        series = ALists.Count();
        histLen = AHistLenInSec;
        EXPECT_TRUE(f.OnlineLoading) << "the page stays busy while the chart is open";
        EXPECT_FALSE(ov.pMiningData->isVisible()) << "the progress panel has gone when the chart opens";
    };
    bool progressShown = false;
    // This replaces the handler the kernel had, so it has to pass each step on to the page itself.
    // The flag latches: one report with a visible panel is enough.
    k.OnSelectOnlineDataProgress = [&](TSelectDataStep AStep, int APercent) {
        progressShown = progressShown || ov.pMiningData->isVisible();
        ov.ShowSelectStep(AStep, APercent);
    };
    ov.sbChartAll->click();
    EXPECT_TRUE(ov.pMiningData->isVisible()) << "the online selection shows its progress and Cancel";
    EXPECT_TRUE(ov.bCancelSelectData->isVisible());
    // Waiting for opened alone would be too early, since OnlineLoading is still set while the
    // chart handler runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened > 0 && !f.OnlineLoading; }, Generous));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(ov.pMiningData->isVisible());
    EXPECT_EQ(series, k.OnlineChartChannels.Count());
    EXPECT_EQ(series, ov.Model()->rowCount());
    EXPECT_EQ(qint64(histLen), ov.GetHistLenInSec());
    EXPECT_FALSE(k.Busy);
    EXPECT_TRUE(f.IsInService());
    for (const UiBoxRequest &b : v.seam.boxes)
        EXPECT_NE(b.kind, UiBoxKind::Error) << b.text.toStdString();
}

TEST(ViewerWiring, SecondChartRequestDuringTheOnlineSelectionIsRefused)
{
    DemoViewer v;
    ASSERT_TRUE(v.Start());
    TfrQuorViewer &f = *v.f;
    TQuorViewerKernel &k = v.k();
    ASSERT_GT(v.Choose(3, [](const TQuorChannelInfo &c) { return c.IsOnline() && c.IsAnalog(); }), 0);
    f.pgViewerData->setCurrentWidget(f.tsOnlineData);
    k.HandleMonitorRefresh();
    TfrQuorOnlineValues &ov = *f.frOnlineValues;
    ASSERT_GT(ov.Model()->rowCount(), 0);

    int opened = 0, series = 0;
    ov.OnShowOnlineChart = [&](TfrQuorOnlineValues &, const TFlatDataLists &ALists, int, int) {
        ++opened;
        series = ALists.Count();
        EXPECT_TRUE(ov.ChartSelecting());
    };
    // A double click on "Chart all", then "Chart" while the selection runs.
    ov.sbChartAllClick();
    ASSERT_TRUE(k.Busy);
    // Taken while the first selection runs. A second request that was let through could change the
    // list, so the same count is expected after the repeats and in the chart.
    const int chosen = k.OnlineChartChannels.Count();
    EXPECT_GT(chosen, 0);
    EXPECT_TRUE(ov.ChartSelecting());
    for (QWidget *w : std::initializer_list<QWidget *>{ov.sbChart, ov.sbChartAll, ov.cbChartPredefIntervals,
                                                       ov.EUserChartInterval})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    ov.sbChartAllClick();
    ov.sbChartClick();
    EXPECT_EQ(k.OnlineChartChannels.Count(), chosen) << "the running selection's list is left alone";
    EXPECT_TRUE(k.Busy);

    ASSERT_TRUE(QTest::qWaitFor([&] { return opened > 0 && !f.OnlineLoading; }, Generous));
    // Leaves time for a second chart to open, which would raise opened to 2.
    QTest::qWait(50);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(series, chosen);
    EXPECT_FALSE(k.Busy);
    EXPECT_FALSE(ov.ChartSelecting());
    EXPECT_TRUE(ov.sbChart->isEnabled());
    EXPECT_TRUE(ov.cbChartPredefIntervals->isEnabled());
    for (const UiBoxRequest &b : v.seam.boxes)
        EXPECT_NE(b.kind, UiBoxKind::Error) << b.text.toStdString();
}

TEST(ViewerWiring, ChannelReloadAskedForWhileTheNoteDialogIsOpenWaitsForIt)
{
    DemoViewer v;
    ASSERT_TRUE(v.Start());
    ASSERT_TRUE(v.LoadSixHours(2));
    TfrQuorViewer &f = *v.f;
    TQuorViewerKernel &k = v.k();
    TfrQuorDataGrid &g = *f.frDataGrid;
    const GridCell cell = FirstSampleCell(g);
    ASSERT_NE(cell.item, nullptr);
    TFlatItem &item = *cell.item;
    // Kept only to compare addresses: as long as the list still starts with this same object, it
    // has not been rebuilt.
    TQuorChannelInfo *before = k.AllChannels.GetItem(0);

    bool heldWhileOpen = false, samplesKeptWhileOpen = false;
    f.ExecNoteDialog = [&](TfInsertNote &d) {
        d.show();
        // A monitor refresh finds a channel it does not know and asks for a reload.
        k.RefreshChannels();
        QTest::qWait(20);
        // Two things are needed: the reload is noted as pending, and the channel list is still the
        // old one. Pending alone would not show that the channels were left in place.
        heldWhileOpen = k.ReloadPending() && k.AllChannels.GetItem(0) == before;
        samplesKeptWhileOpen = d.Item == &item && f.HistoryShown;
        d.eNote->setPlainText(QStringLiteral("checked during reload"));
        d.bOk->click();
        return d.result();
    };
    QTest::mouseClick(g.dbgData->viewport(), Qt::RightButton, {}, cell.centre);
    g.pmMenu->hide();
    g.miInsertNote->trigger();
    EXPECT_TRUE(heldWhileOpen) << "the reload waits for the dialog";
    EXPECT_TRUE(samplesKeptWhileOpen);
    // The sample is read before the event loop runs again; the wait below lets the reload go
    // ahead, and item should not be touched after it.
    EXPECT_EQ(StoredNote(*f.DM(), item), QStringLiteral("checked during reload"));
    EXPECT_TRUE(item.NoteExists);
    // Closed: the reload runs from the message loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !k.ReloadPending(); }, Generous));
    EXPECT_TRUE(f.IsInService());
    EXPECT_FALSE(k.ReloadHeld());
}

TEST(ViewerWiring, DisabledRecordChannelOfAnOnlineTwinEndsViewingOnceWithTheErrorShown)
{
    DemoViewer v;
    ASSERT_TRUE(v.Start());
    TfrQuorViewer &f = *v.f;
    TQuorViewerKernel &k = v.k();
    {
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(v.out + "/quor-demo.db", false));
        QSqlQuery q(c.Db());
        // The inner query picks the lowest record channel that an online channel is bound to, and
        // only that one is disabled. The online twin stays enabled and so refers to a channel the
        // viewer no longer gets.
        ASSERT_TRUE(q.exec("UPDATE tabVirtualChannels SET enabled_for_viewer = 0 WHERE id_virtual_channel = "
                           "(SELECT MIN(bind_online_to_rec) FROM tabVirtualChannels WHERE is_online = 1)"))
            << q.lastError().text().toStdString();
        ASSERT_EQ(q.numRowsAffected(), 1);
    }
    v.seam.boxes.clear();
    k.RefreshChannels();
    // The log-out after an error is queued, so the event loop has to run before the service state
    // is checked.
    QTest::qWait(50);
    int infos = 0, errors = 0;
    for (const UiBoxRequest &b : v.seam.boxes) {
        infos += b.kind == UiBoxKind::Information ? 1 : 0;
        errors += b.kind == UiBoxKind::Error ? 1 : 0;
    }
    // The first failure makes the kernel reconnect, with one information box. The second in a row
    // is shown as the error and ends viewing, so a higher count of either would mean that the
    // retry goes round again.
    EXPECT_EQ(infos, 1) << "one reconnect";
    EXPECT_EQ(errors, 1) << "the error is shown once";
    EXPECT_FALSE(f.IsInService());
    EXPECT_FALSE(k.Monitoring());
}
