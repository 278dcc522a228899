// The online page on the demo database while the simulator follows: an alarm it raises shows
// in the online grid and the alarm table at the refresh that reads it, the strip alerts, and
// Confirm writes the alert-log record and the database event. The frames are wired as the
// viewer wires them to its kernel.
#include "db/QuorProcDataset.h"
#include "db/uQuorDBKernel.h"
#include "db/uQuorDMBase.h"
#include "kernel/TQuorPanicEvaluator.h"
#include "model/TQuorChannelInfoList.h"
#include "model/TQuorViewerSettings.h"
#include "platform/AlertSound.h"
#include "ui/TfQuorAlertStrip.h"
#include "ui/TfrQuorAlarmTable.h"
#include "ui/TfrQuorOnlineValues.h"

#include "TestEnv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using quortest::ScratchDir;

namespace {

// The path is fixed at compile time from QUOR_BINARY_DIR, so the demo tool must already be built
// in the same build tree. The test asserts that it exists before starting it.
QString demoExe()
{
    return QStringLiteral(QUOR_BINARY_DIR "/tools/quor-demo/quor-demo");
}

// Either flag alone counts. A channel that goes from one flag to the other therefore stays in
// alarm and is not taken for a newly raised one.
bool alarmOf(const TQuorRowSet &rows, int r)
{
    return QuorOnline::FieldAsBool(rows.Value(r, "alarm_1_lo")) || QuorOnline::FieldAsBool(rows.Value(r, "alarm_2_hi"));
}

// Joins the text of the files below the folder, subfolders included, so a caller can search for a
// log line without knowing the log file's name. A file that cannot be opened is skipped, and an
// empty or absent folder gives an empty string.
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
    ASSERT_TRUE(QFileInfo::exists(demoExe())) << demoExe().toStdString();
    ScratchDir dir;
    const QString out = dir.file("demo");
    QProcess make;
    make.start(demoExe(), {"--out", out, "--days", "1", "--step-seconds", "3600"});
    // The kernel below opens what this process writes, so the tool must have ended with exit code
    // 0 before the connection is made.
    ASSERT_TRUE(make.waitForFinished(120000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

    TQuorDBKernel k(true, true);
    k.ReadDbConnPars({"quorviewer", "read_db_conn_pars_from_file", out + "/quor-demo.ini"}, nullptr);
    ASSERT_TRUE(k.Connected);
    TQuorDMBase &dm = *k.GetActiveDM();
    QStringList dmErrors;
    // Errors are only collected here and checked at the very end, so that check also covers the
    // event insert and the event query.
    dm.OnError = [&](QObject *, const QString &m) { dmErrors << m; };
    dm.IsRestrictedWriteAvail();

    TQuorChannelInfoList all(true), online(false), chart(false);
    dm.LoadChannels(&all, false, 0);
    ASSERT_GT(all.Count(), 0);
    TQuorViewerSettings settings;
    settings.OnlineValuesCols.set();
    settings.AlertBehaviour = 0;
    settings.VisualAlert = true;
    settings.VisPnlBlink = true;
    settings.AccAlert = true;

    ScratchDir logs;
    TQuorPanicEvaluator evaluator(logs.path());
    // No other object is handed this one, yet its Playing flag is checked later: constructing it
    // is enough to receive the alert output, so it has to exist before the first evaluation.
    TRecordingAlertOutput sound;

    // The page owns the three frames through Qt parentage. It is declared after the lists, the
    // settings, the evaluator and the sound output, so it is destroyed before them and the frames
    // do not outlive what they point to.
    QWidget page;
    auto *lay = new QVBoxLayout(&page);
    auto *strip = new TfrQuorAlerting(&page);
    auto *values = new TfrQuorOnlineValues(&page);
    auto *table = new TfrQuorPanics(&page);
    lay->addWidget(strip);
    lay->addWidget(values, 1);
    lay->addWidget(table);
    TQuorOnlineKernelLink link;
    link.AllChannels = &all;
    link.OnlineChannels = &online;
    link.OnlineChartChannels = &chart;
    link.Settings = &settings;
    link.DM = &dm;
    values->SetKernelLink(link);
    values->SetDataSource(dm.GetOnlineValuesProc());
    values->SetupOnlineColumns();
    strip->HideAlert();
    page.resize(1500, 800);
    page.show();

    TQuorProcDataset *ds = dm.GetOnlineValuesProc();
    // The evaluator must run first, because the strip and the table both read its result. An
    // inactive dataset is passed as a null row set, not as rows left from an earlier read.
    auto evaluate = [&] {
        evaluator.Evaluate(ds->Active() ? &ds->Rows : nullptr, all);
        strip->HandlePanicEvaluated(&evaluator, &settings);
        table->ShowPanics(&evaluator);
    };
    // An exception from the read ends up in the values frame as an error text. The evaluation
    // follows in both cases, so the strip and the table are updated after a failed refresh too.
    auto refresh = [&] {
        try {
            evaluator.RunOnlineRefresh(nullptr, [&](QObject *, TQuorViewerKernel *) { values->RefreshOnlineValues(); },
                                       values);
        } catch (const std::exception &e) {
            values->ShowOnlineError(nullptr, QString::fromUtf8(e.what()));
        }
        evaluate();
    };
    // What the kernel's confirmation does: the record, the confirmation, the event, a new evaluation.
    strip->OnConfirm = [&](QObject *) {
        QString err;
        evaluator.WriteConfirmationRecord(err);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        evaluator.ConfirmAll();
        dm.InsertEvent(QStringLiteral("Alarm(s) confirmed."), 1, 3);
        // Hands the confirmed state to the strip and the table at once. The checks after the
        // button click do no refresh of their own.
        evaluate();
    };

    // This refresh is the baseline and must come before the simulator starts: the demo data may
    // already hold alarms, and those must not pass for raised ones.
    refresh();
    ASSERT_TRUE(ds->Active());
    std::map<int, bool> before;
    for (int r = 0; r < ds->Rows.RecordCount(); ++r)
        before[ds->Rows.Value(r, "id_virtual_channel").toInt()] = alarmOf(ds->Rows, r);

    QProcess follow;
    follow.start(demoExe(), {"--out", out, "--follow", "--interval-seconds", "1"});
    ASSERT_TRUE(follow.waitForStarted());
    int raisedId = 0;
    QDeadlineTimer giveUp(120000);
    // Sleeping blocks the GUI thread, so pending events are processed by hand in each round. The
    // 700 ms pause is shorter than the simulator's interval of one second.
    while (!raisedId && !giveUp.hasExpired()) {
        QThread::msleep(700);
        QApplication::processEvents();
        refresh();
        for (int r = 0; r < ds->Rows.RecordCount() && !raisedId; ++r) {
            const int id = ds->Rows.Value(r, "id_virtual_channel").toInt();
            // A raised alarm must be off at the previous reading, on now, and fresh. Otherwise the
            // map takes the current state: an alarm seen on, then off, then on again with a fresh
            // value is accepted, while one first seen stale is remembered as on and not accepted
            // until it has gone off. A channel absent from the baseline starts as false.
            if (alarmOf(ds->Rows, r) && !before[id] && ds->Rows.Value(r, "is_fresh").toInt() == 1)
                raisedId = id;
            else
                before[id] = alarmOf(ds->Rows, r);
        }
    }
    // The simulator runs until it is killed. This is done before the assertion, which would leave
    // the test at once and skip the kill.
    follow.kill();
    follow.waitForFinished();
    ASSERT_NE(raisedId, 0) << "the simulator raised no alarm";

    // The grid shows the row with its alarm; the table has the channel's flag active.
    const std::vector<int> ids = values->VisibleIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), raisedId), ids.end());
    int tableRow = -1;
    // Panics counts from 0 and the table's channel rows from 1, so the channel at index 0 is
    // looked up in row 1. If nothing matches, tableRow stays -1 and the assertion below stops the
    // test.
    for (int i = 0; i < evaluator.Panics.Count(); ++i)
        if (evaluator.Panics[i]->IdVirtualChannel == raisedId)
            tableRow = i + 1;
    ASSERT_GT(tableRow, 0);
    // Which of the two flags the simulator raises is not known in advance, so an X in either cell
    // is accepted.
    const QString a1 = table->CellText(tableRow, 2), a2 = table->CellText(tableRow, 3);
    EXPECT_TRUE(a1.startsWith("X") || a2.startsWith("X")) << a1.toStdString() << " " << a2.toStdString();
    EXPECT_EQ(table->CellText(tableRow, 6), QStringLiteral("X"));
    EXPECT_EQ(strip->height(), TfrQuorAlerting::ShownHeight);
    EXPECT_TRUE(strip->bConfirm->isVisibleTo(strip));
    EXPECT_TRUE(sound.Playing);

    // A picture of the online page with the active alarm.
    const QString shots = QStringLiteral(QUOR_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    if (strip->ColoursInverted())
        strip->TmrPanelBlinkTimer();  // the picture in the strip's normal colours
    EXPECT_TRUE(page.grab().save(shots + "/online_alarm.png"));

    // The click calls OnConfirm directly, so the results can be checked on the next lines without
    // running the event loop.
    strip->bConfirm->click();
    EXPECT_TRUE(evaluator.AllConfirmed);
    EXPECT_EQ(strip->height(), 0) << "confirmed: the strip hides while the alarm is still on";
    EXPECT_FALSE(sound.Playing);
    EXPECT_TRUE(fileTextIn(logs.path()).contains("Accoustic/visual alarming was confirmed."));
    const TQuorRowSet events = dm.GetEventLogQuery();
    // The event log may hold other events too, so all rows are searched and one match is enough.
    bool eventFound = false;
    for (int r = 0; r < events.RecordCount(); ++r)
        eventFound = eventFound || events.Value(r, "description").toString() == QStringLiteral("Alarm(s) confirmed.");
    EXPECT_TRUE(eventFound);
    EXPECT_TRUE(dmErrors.isEmpty()) << dmErrors.join('\n').toStdString();
}
