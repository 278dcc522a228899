// The whole path on the demo database that quor-demo makes: start viewing, choose channels, load
// an interval through the real select-data thread, monitor, evaluate an alarm, confirm it and
// find the confirmation in a log that verifies.
#include "kernel/TQuorViewerKernel.h"
#include "KernelDb.h"
#include "TestEnv.h"

#include "db/load/QuorFinalDataSet.h"
#include "db/QuorProcDataset.h"
#include "db/sqlite/QuorSqliteConn.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/sqlite/QuorSqliteWriter.h"
#include "model/QuorAppFolders.h"
#include "platform/UiSeam.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

constexpr int Generous = 120000;

TEST(KernelDemo, ViewLoadMonitorConfirm)
{
    quortest::ScratchDir dir;
    ScriptedUiSeam seam;
    const QString tool = QStringLiteral(QUOR_BINARY_DIR "/tools/quor-demo/quor-demo");
    if (!QFileInfo::exists(tool))
        GTEST_SKIP() << "quor-demo not built";
    QProcess demo;
    demo.start(tool, {"--out", dir.path(), "--days", "1", "--step-seconds", "600"});
    ASSERT_TRUE(demo.waitForFinished(Generous));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    const QString dbFile = dir.file("quor-demo.db");

    // The program's folder set-up on folders of this test (it makes the alert log's).
    QDir(dir.path()).mkpath("common");
    QuorAppFolders::TAppFolderSources sources;
    sources.ExeFolder = dir.path();
    sources.CommonAppDataRoot = dir.path() + "/common";
    QuorAppFolders::SetAppFolders(sources);
    struct Release {
        ~Release() { QuorAppFolders::FreeAppFolders(); }
    } release;

    auto dm = kdb::module(dbFile);
    TQuorViewerKernel k(150, 30, 5);
    TQuorViewerSettings s;
    s.FlgTimeShiftFromOS = false;
    k.SetDM(dm.get());
    k.ApplyViewerSettings(nullptr, s);

    int refreshes = 0;
    k.OnMonitorRefresh = [&](QObject *) { ++refreshes; };
    QList<int> results;
    int rows = 0, fields = 0;
    bool tableIsTheModules = false;
    k.OnSelectDataFinish = [&](QObject *, std::shared_ptr<TFinalDataSet> ds, int, TSelectDataResult r, const QString &) {
        results << int(r);
        // The table of the completion is the one the module now holds for its other readers.
        tableIsTheModules = ds && ds == k.DM->GetMtDataSet();
        if (ds) {
            rows = ds->RowCount();
            fields = ds->FieldCount();
        }
        QTimer::singleShot(0, [&k, r] { k.EndSelectData(r != sdrDone); });
    };
    QStringList errors;
    k.OnError = [&](QObject *, const QString &m) { errors << m; };

    k.StartViewing();
    ASSERT_GT(k.AllChannels.Count(), 0);
    EXPECT_TRUE(k.Monitoring());

    // Two stored analog channels and the online twin of the logger's temperature.
    int picked = 0;
    TQuorChannelInfo *onlineChannel = nullptr;
    for (TQuorChannelInfo *c : k.AllChannels) {
        if (!c->IsOnline() && c->IsAnalog() && picked < 2) {
            c->SetSelected(true);
            ++picked;
        }
        if (c->IsOnline() && c->GetDataType() == dtRqAnlg && !onlineChannel)
            onlineChannel = c;
    }
    ASSERT_EQ(picked, 2);
    ASSERT_NE(onlineChannel, nullptr);
    const int onlineId = onlineChannel->GetDbIdChannel();
    const QString onlineText =
        QStringLiteral("\"%1 - %2\";").arg(onlineChannel->GetSerialNumberText(), onlineChannel->GetChannelText());
    k.HandleSelectionChanged();
    k.RefreshFirstLastDates();
    ASSERT_TRUE(k.DataExist);
    ASSERT_GT(k.LastDataDate, k.FirstDataDate);

    k.SetInterval(nullptr, k.LastDataDate - 6 * dt::OneHour, k.LastDataDate);
    k.SelectData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !k.Busy; }, Generous));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    ASSERT_EQ(results, QList<int>{int(sdrDone)});
    EXPECT_GT(rows, 10);
    EXPECT_GT(fields, 2);
    EXPECT_TRUE(tableIsTheModules);

    // The acquisition service reports a high alarm on the online channel.
    {
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(dbFile, false));
        TQuorSqliteWriter w(c.Db());
        TQuorDbSample sample;
        sample.UtcTime = quorsqlite::utcNow();
        sample.Value = 99.0;
        sample.Alarm2 = true;
        w.InsertSample(onlineId, TQuorDMBase::GetDbIdDataType(dtRqAnlg), sample);
    }
    k.SetMonitoring(false);
    k.SetMonitoring(true); // refreshes at once
    int index = -1;
    ASSERT_TRUE(k.PanicEvaluator->Panics.Find(onlineId, index));
    EXPECT_TRUE(k.PanicEvaluator->Panics[index]->Alarm2.Active);
    EXPECT_TRUE(k.PanicEvaluator->Alerting);
    EXPECT_FALSE(k.PanicEvaluator->AllConfirmed);
    // The monitor goes on by itself.
    const int seen = refreshes;
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes >= seen + 2; }, Generous));

    k.ConfirmAlarms();
    EXPECT_TRUE(k.PanicEvaluator->AllConfirmed);
    EXPECT_TRUE(seam.boxes.empty());
    k.StopViewing();

    ASSERT_TRUE(k.PanicEvaluator->Writer->Flush(Generous));
    QFile f(k.PanicEvaluator->Log->CurrentFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    f.close();
    const int at = log.lastIndexOf("Accoustic/visual alarming was confirmed.");
    ASSERT_GE(at, 0);
    // The channel's line: alarm 2 is on and confirmed by this record.
    const QString record = QString::fromUtf8(log.mid(at));
    const int lineAt = record.indexOf(onlineText);
    ASSERT_GE(lineAt, 0) << onlineText.toStdString();
    const QStringList cells = record.mid(lineAt, record.indexOf("\r\n", lineAt) - lineAt).split(';');
    ASSERT_GE(cells.size(), 9);
    EXPECT_EQ(cells[3], "\"On\"");
    EXPECT_EQ(cells[4], "\"Yes\"");
    EXPECT_TRUE(log.contains("Online monitoring stopped."));

    TPanicLog check(k.PanicEvaluator->Log->Folder);
    QString err;
    check.WriteMessage("verify", err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_TRUE(QDir(k.PanicEvaluator->Log->Folder).entryList({"alert_confirm_log_inconsistent*"}).isEmpty());
}

} // namespace
