// The viewer frame's report tools on the demo database: Preview, Print, PDF and Statistics
// enabled once a history is shown, the table report written as a PDF and read back with
// poppler (page count and size, title, interval, captions), a picture of its first page, the
// statistics dialog over the loaded data, and a log-out held while a report or the dialog is
// open.
#include "DemoViewerFixture.h"

#include "db/uQuorDMBase.h"
#include "kernel/QuorDisplayFormats.h"
#include "kernel/TQuorViewerKernel.h"
#include "model/TFlatData.h"
#include "ui/viewer/TfrQuorInterval.h"
#include "ui/report/QuorReportPreview.h"
#include "ui/statistics/uQuorUiStatistics.h"
#include "ui/report/uQuorViewerPrint.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Returns what the tool wrote to standard output, or an empty string when it cannot be started or
// does not end within two minutes. Callers therefore see a missing tool as a failed text match,
// not as an error of its own.
QString run(const QString &AProgram, const QStringList &AArgs)
{
    QProcess p;
    p.start(AProgram, AArgs);
    if (!p.waitForFinished(120000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Creates the folder first, since saving an image does not; mkpath also succeeds when the folder
// already exists, so each test may call this in any order.
QString artifact(const QString &AName)
{
    const QString dir = QStringLiteral(QUOR_BINARY_DIR "/artifacts/");
    QDir().mkpath(dir);
    return dir + AName;
}

struct ReportDialogScope {
    explicit ReportDialogScope(std::function<int(QDialog &)> AExec) { ReportDialogExec() = std::move(AExec); }
    ~ReportDialogScope() { ReportDialogExec() = nullptr; }
};

struct ViewerReports : ::testing::Test, quortest::DemoViewer {
    std::vector<TQuorChannelInfo *> chosen;

    // Brings the viewer to a loaded history that every test starts from. A failed ASSERT here
    // keeps the test body from running, so the tests can rely on exactly eight chosen channels (5
    // analog, 2 binary, 1 other) and a shown history.
    void SetUp() override
    {
        ASSERT_TRUE(Start({"--days", "2"}));
        EXPECT_FALSE(f->sbPrint->isEnabled());
        EXPECT_FALSE(f->sbStatistics->isEnabled());
        ASSERT_EQ(Choose(5, [](TQuorChannelInfo &c) { return !c.IsOnline() && c.IsAnalog(); }), 5);
        ASSERT_EQ(Choose(2, [](TQuorChannelInfo &c) { return !c.IsOnline() && c.IsBinary(); }), 2);
        ASSERT_EQ(Choose(1, [](TQuorChannelInfo &c) {
                      return !c.IsOnline() && !c.IsAnalog() && !c.IsBinary() && c.GetDataType() != dtSensAlrm;
                  }), 1);
        for (TQuorChannelInfo *c : k().AllChannels)
            if (c->Selected)
                chosen.push_back(c);
        ASSERT_EQ(chosen.size(), 8u);
        TQuorViewerKernel &kk = k();
        // The date range has to be refreshed before LastDataDate is read, because the interval is
        // counted back 34 hours from the newest data.
        kk.RefreshFirstLastDates();
        ASSERT_TRUE(kk.DataExist);
        const TDateTime to = kk.LastDataDate, from = to - 34 * dt::OneHour;
        f->frInterval->RestoreInterval(nullptr, from, to);
        f->bShow->click();
        // Loading goes on after the click returns, so the event loop must run until both the
        // kernel and the frame report that they are done.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !kk.Busy && !f->HistoryLoading; }, quortest::DemoWait));
        ASSERT_TRUE(f->HistoryShown);
    }
};

TEST_F(ViewerReports, TableReportPdfOfTheLoadedHistory)
{
    for (QToolButton *b : {f->sbPrintPreview, f->sbPrint, f->sbExportPDF, f->sbStatistics})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    const TFinalDataSetPtr table = f->DM()->GetMtDataSet();
    ASSERT_TRUE(table);
    // 34 hours are 2040 minutes, so the bounds accept roughly 0.7 to 2 rows per minute.
    EXPECT_GT(table->RowCount(), 1500);
    EXPECT_LT(table->RowCount(), 4000);

    // The page count the report lays out for this load.
    TDMViewerPrint expected;
    // A second report object, fed from the same kernel, gives the page and slice counts that the
    // exported file is compared with.
    expected.Kernel = &k();
    expected.PrepareReport(false);
    const int pages = expected.Report().PageCount();
    EXPECT_GT(expected.Report().SliceCount, 1) << "eight channels do not fit one page width";

    const QString pdf = dir.file("table report.pdf");
    // The answer must be queued before the click, which asks for the file name while it runs.
    seam.queueFileName(pdf);
    f->sbExportPDF->click();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_FALSE(f->Busy);
    EXPECT_TRUE(f->sbExportPDF->isEnabled());
    const QString info = run("pdfinfo", {pdf});
    // The line end after the number keeps an expected 12 from matching 120 pages.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages)))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)?"))) << info.toStdString();

    const QString fmt = DateTimeDisplayFormat;
    const QString interval = QStringLiteral("from %1 to %2")
                                 .arg(dt::toQDateTime(k().IntervalFrom).toString(fmt), dt::toQDateTime(k().IntervalTo).toString(fmt));
    QString text;
    // The slices of the first block of rows come first, so pages 1 to SliceCount together carry
    // every chosen channel's caption. With 3 slices, page 4 would start over with the first
    // columns.
    for (int s = 1; s <= expected.Report().SliceCount; ++s)
        text += run("pdftotext", {"-f", QString::number(s), "-l", QString::number(s), pdf, "-"});
    const QString first = run("pdftotext", {"-f", "1", "-l", "1", pdf, "-"});
    EXPECT_TRUE(first.contains("MEASUREMENT PROTOCOL"));
    // pdftotext gives one blank where the format has two.
    EXPECT_TRUE(first.simplified().contains(interval.simplified())) << interval.toStdString() << "\n" << first.toStdString();
    for (TQuorChannelInfo *c : chosen) {
        // The title on page 1 lists all devices, while a channel caption may stand on any slice.
        EXPECT_TRUE(first.contains(c->GetDeviceText())) << c->GetDeviceText().toStdString();
        EXPECT_TRUE(text.contains(c->GetChannelText())) << c->GetChannelText().toStdString();
    }
    const QString last = run("pdftotext", {"-f", QString::number(pages), "-l", QString::number(pages), pdf, "-"});
    // One arg call fills both places: 12 pages give "Page 12/12".
    EXPECT_TRUE(last.contains(QStringLiteral("Page %1/%1").arg(pages)));
    EXPECT_TRUE(last.contains("Date and time"));

    const QString prefix = artifact("demo_table_report_page1");
    // With -singlefile the tool adds only ".png" to the prefix and no page number, which the check
    // below depends on.
    run("pdftoppm", {"-f", "1", "-l", "1", "-r", "90", "-png", "-singlefile", pdf, prefix});
    EXPECT_TRUE(QFileInfo::exists(prefix + ".png"));
}

TEST_F(ViewerReports, StatisticsDialogOverTheLoadWithTheLogOutHeld)
{
    int opened = 0;
    ReportDialogScope scope([&](QDialog &ADialog) {
        auto *d = qobject_cast<TfQuorStatistics *>(&ADialog);
        EXPECT_NE(d, nullptr);
        // ASSERT cannot be used here, as it returns void and this lambda returns an int.
        if (!d)
            return 0;
        ++opened;
        EXPECT_TRUE(f->LogOutHeld());
        // The eighth channel is neither analog nor binary and so adds to neither count.
        EXPECT_EQ(d->Table().AnalogRows.size(), 5u);
        EXPECT_EQ(d->Table().BinaryRows.size(), 2u);
        EXPECT_EQ(d->dgStatistics->rowCount(), 5);
        for (int r = 0; r < 5; ++r) {
            EXPECT_GT(d->Table().AnalogEntry(r).StatCount, 0);
            EXPECT_NE(d->GetAnalogText(6, r), "---");
        }
        // A data-module error now shows at once, but the log-out waits for the dialog.
        f->HandleKernelError(nullptr, QStringLiteral("lost"));
        // Runs the event loop so that a log-out which was not held would have its chance to happen
        // before the check.
        QTest::qWait(20);
        EXPECT_TRUE(f->IsInService());
        d->resize(1150, 330);
        d->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(d->grab().save(artifact("demo_statistics_dialog.png")));
        return 0;
    });
    f->sbStatistics->click();
    EXPECT_EQ(opened, 1);
    // The hold ends with the click, but the log-out itself arrives through the event loop and has
    // to be waited for.
    EXPECT_FALSE(f->LogOutHeld());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f->IsInService(); }, 2000)) << "the held log-out follows";
}

TEST_F(ViewerReports, PreviewKeepsTheFrameBusyAndHoldsTheLogOut)
{
    int opened = 0;
    ReportDialogScope scope([&](QDialog &ADialog) {
        ++opened;
        // The platform preview paints the pages when shown.
        EXPECT_NE(qobject_cast<QPrintPreviewDialog *>(&ADialog), nullptr);
        ADialog.resize(900, 1000);
        ADialog.show();
        // Gives the preview time to paint before the picture is taken.
        QTest::qWait(300);
        EXPECT_TRUE(ADialog.grab().save(artifact("demo_table_report_preview.png")));
        ADialog.hide();
        // Hiding the dialog does not end the preview: the frame stays busy until this lambda
        // returns to the click handler.
        EXPECT_TRUE(f->Busy);
        EXPECT_FALSE(f->sbPrint->isEnabled());
        EXPECT_FALSE(f->bShow->isEnabled());
        f->HandleKernelError(nullptr, QStringLiteral("lost"));
        QTest::qWait(20);
        EXPECT_TRUE(f->IsInService());
        return 0;
    });
    f->sbPrintPreview->click();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(f->Busy);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f->IsInService(); }, 2000));
}

} // namespace
