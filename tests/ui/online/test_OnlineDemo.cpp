// The online page of the viewer frame on the demo database while the simulator follows: an
// alarm it raises shows in the online grid and the alarm table at the refresh that reads it, the
// strip alerts, and Confirm runs the kernel's confirmation: the alert-log record and the
// database event.
#include "db/QuorOnlineValuesRow.h"
#include "db/QuorProcDataset.h"
#include "db/uQuorDMBase.h"
#include "kernel/TQuorPanicEvaluator.h"
#include "model/TQuorViewerSettings.h"
#include "platform/AlertSound.h"
#include "platform/SlotGuard.h"
#include "ui/online/TfQuorAlertStrip.h"
#include "ui/online/TfrQuorAlarmTable.h"
#include "ui/online/TfrQuorOnlineModel.h"
#include "ui/online/TfrQuorOnlineValues.h"

#include "DemoViewerFixture.h"
#include "UiPictures.h"
#include "ui/QuorGuiUtils.h"
#include "ui/shell/TfNwMainForm.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QThread>

using quortest::DemoViewer;

namespace {

bool alarmOf(const TQuorRowSet &rows, int r)
{
    const TQuorOnlineValuesRow row(rows, r);
    return row.Alarm1() || row.Alarm2();
}

QString fileTextIn(const QString &folder)
{
    QString all;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    return all;
}

} // namespace

TEST(OnlineDemo, ASimulatedAlarmReachesGridTableAndStripAndConfirmIsRecorded)
{
    TRecordingAlertOutput sound;
    DemoViewer v;
    ASSERT_TRUE(v.Start({"--days", "1", "--step-seconds", "3600"}));
    TfrQuorViewer &f = *v.f;
    TQuorViewerKernel &k = v.k();
    TQuorDMBase &dm = *f.DM();
    QStringList errors;
    v.seam.onBox = [&](const UiBoxRequest &b) {
        if (b.kind == UiBoxKind::Error)
            errors << b.text;
        return UiAnswer::Yes;
    };

    TQuorViewerSettings settings;
    settings.Assign(*k.Settings);
    settings.OnlineValuesCols.set();
    settings.AlertBehaviour = 0;
    settings.VisualAlert = true;
    settings.VisPnlBlink = true;
    settings.AccAlert = true;
    k.ApplyViewerSettings(nullptr, settings);
    f.HandleStartViewing();
    f.pgViewerData->setCurrentWidget(f.tsOnlineData);
    f.resize(1500, 850);

    TfrQuorOnlineValues *values = f.frOnlineValues;
    TfrQuorAlerting *strip = f.frQuorAlerting;
    TfrQuorPanics *table = f.frQuorPanics;
    TQuorPanicEvaluator &evaluator = *k.PanicEvaluator;
    TQuorProcDataset *ds = dm.GetOnlineValuesProc();
    // What the monitor's tick does, without waiting for its five seconds.
    const auto refresh = [&] { SlotGuard::run([&] { k.HandleMonitorRefresh(); }); };

    refresh();
    ASSERT_TRUE(ds->Active());
    ASSERT_GT(values->Model()->rowCount(), 0);
    std::map<int, bool> before;
    for (int r = 0; r < ds->Rows.RecordCount(); ++r)
        before[ds->Rows.Value(r, "id_virtual_channel").toInt()] = alarmOf(ds->Rows, r);

    QProcess follow;
    follow.start(quortest::demoExe(), {"--out", v.out, "--follow", "--interval-seconds", "1"});
    ASSERT_TRUE(follow.waitForStarted());
    int raisedId = 0;
    QDeadlineTimer giveUp(120000);
    while (!raisedId && !giveUp.hasExpired()) {
        QThread::msleep(700);
        QApplication::processEvents();
        refresh();
        for (int r = 0; r < ds->Rows.RecordCount() && !raisedId; ++r) {
            const int id = ds->Rows.Value(r, "id_virtual_channel").toInt();
            if (alarmOf(ds->Rows, r) && !before[id] && ds->Rows.Value(r, "is_fresh").toInt() == 1)
                raisedId = id;
            else
                before[id] = alarmOf(ds->Rows, r);
        }
    }
    follow.kill();
    follow.waitForFinished();
    ASSERT_NE(raisedId, 0) << "the simulator raised no alarm";
    // The simulator keeps each channel in its own range while following (CO2 stays in ppm).
    for (int r = 0; r < ds->Rows.RecordCount(); ++r) {
        const int id = ds->Rows.Value(r, "id_virtual_channel").toInt();
        const TQuorChannelInfo *c = k.AllChannels.GetByDbIdChannel(id);
        const QString text = c->GetChannelText();
        if (c->IsAnalog() && (text.contains("(ppm)") || text.contains("(hPa)") || text.contains("(%RH)"))) {
            EXPECT_GT(ds->Rows.Value(r, "anlg_value").toDouble(), 30.0) << text.toStdString();
        }
    }

    // The grid shows the row with its alarm; the table has the channel's flag active.
    const std::vector<int> ids = values->VisibleIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), raisedId), ids.end());
    int tableRow = -1;
    for (int i = 0; i < evaluator.Panics.Count(); ++i)
        if (evaluator.Panics[i]->IdVirtualChannel == raisedId)
            tableRow = i + 1;
    ASSERT_GT(tableRow, 0);
    const QString a1 = table->CellText(tableRow, 2), a2 = table->CellText(tableRow, 3);
    EXPECT_TRUE(a1.startsWith("X") || a2.startsWith("X")) << a1.toStdString() << " " << a2.toStdString();
    EXPECT_EQ(table->CellText(tableRow, 6), QStringLiteral("X"));
    EXPECT_EQ(strip->height(), TfrQuorAlerting::ShownHeight);
    EXPECT_TRUE(strip->bConfirm->isVisibleTo(strip));
    EXPECT_TRUE(sound.Playing);

    // A picture of the online page with the active alarm.
    const QString shots = QStringLiteral(QUOR_BINARY_DIR "/artifacts");
    QDir().mkpath(shots);
    if (strip->ColoursInverted())
        strip->TmrPanelBlinkTimer();  // the picture in the strip's normal colours
    EXPECT_TRUE(f.grab().save(shots + "/online_alarm.png"));

    strip->bConfirm->click();
    EXPECT_TRUE(evaluator.AllConfirmed);
    EXPECT_EQ(strip->height(), 0) << "confirmed: the strip hides while the alarm is still on";
    EXPECT_FALSE(sound.Playing);
    // The record is written off the window's thread.
    EXPECT_TRUE(evaluator.Writer->Flush(quortest::DemoWait));
    EXPECT_TRUE(fileTextIn(QuorAppFolders::AppDataFolder).contains("Accoustic/visual alarming was confirmed."));
    const TQuorRowSet events = dm.GetEventLogQuery();
    bool eventFound = false;
    for (int r = 0; r < events.RecordCount(); ++r)
        eventFound = eventFound || events.Value(r, "description").toString() == QStringLiteral("Alarm(s) confirmed.");
    EXPECT_TRUE(eventFound);
    EXPECT_TRUE(f.IsInService());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST(OnlineDemo, TheTableShowsItsTextsWholeAtTheWindowsFirstSize)
{
    TRecordingAlertOutput sound;
    DemoViewer v;
    ASSERT_TRUE(v.Start({"--days", "1", "--step-seconds", "3600"}));
    TfrQuorViewer &f = *v.f;
    TQuorViewerKernel &k = v.k();
    // The frame at the size the main window opens at on a 1280 x 1024 screen.
    {
        TfNwMainForm form(nullptr);
        f.resize(MainWindowFirstPlacement(QSize(800, 600), form.sizeHint(), QRect(0, 0, 1280, 1024)).size());
    }
    f.HandleStartViewing();
    f.pgViewerData->setCurrentWidget(f.tsOnlineData);
    SlotGuard::run([&] { k.HandleMonitorRefresh(); });
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QTableView &grid = *f.frOnlineValues->dbgOnlineValues;
    const QAbstractItemModel &m = *grid.model();
    ASSERT_GT(m.rowCount(), 0);
    // What the cells draw: the device and channel texts after their 26-pixel picture, the
    // value texts, each with the cell margin of three pixels at both sides.
    const std::vector<int> ids = f.frOnlineValues->VisibleIds();
    ASSERT_EQ(int(ids.size()), m.rowCount());
    int checked = 0;
    for (int c = 0; c < m.columnCount(); ++c) {
        const QString field = m.headerData(c, Qt::Horizontal, TQuorOnlineValuesModel::FieldRole).toString();
        if (field != QuorOnlineCol::SerialNumber && field != QuorOnlineCol::PhysChanNumber)
            continue;
        for (int r = 0; r < m.rowCount(); ++r) {
            const TQuorChannelInfo *ch = k.AllChannels.GetByDbIdChannel(ids[std::size_t(r)]);
            ASSERT_NE(ch, nullptr);
            const QString text = field == QuorOnlineCol::SerialNumber ? ch->GetDeviceText() : ch->GetChannelText();
            ++checked;
            EXPECT_LE(26 + grid.fontMetrics().horizontalAdvance(text) + 6, grid.columnWidth(c))
                << "row " << r << ": " << text.toStdString();
        }
    }
    EXPECT_GT(checked, 0);
    uipics::savePictureOf(f, "online_table_first_size");
}
