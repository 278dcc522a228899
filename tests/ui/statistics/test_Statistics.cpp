// The statistics dialog: rows and tabs, the grids' texts, the CSV file (bytes, never over an
// existing file, a failed write reported as an error without a file left), its protocol as a
// PDF read back with poppler, and the report preview that paints long reports page by page.
#include "TestEnv.h"
#include "kernel/QuorDisplayFormats.h"
#include "model/QuorAppFolders.h"
#include "model/TFlatData.h"
#include "model/TFlatItem.h"
#include "model/TQuorChannelInfo.h"
#include "platform/UiSeam.h"
#include "ui/report/QuorReport.h"
#include "ui/report/QuorReportOutput.h"
#include "ui/report/QuorReportPreview.h"
#include "ui/statistics/uQuorUiStatistics.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include "UiPictures.h"

namespace {

// Gives the program's standard output. A program that is not installed or runs past 60 seconds
// yields an empty text, so the caller's search for an expected word fails instead of the test
// hanging. The exit code and the error output are not looked at.
QString run(const QString &AProgram, const QStringList &AArgs)
{
    QProcess p;
    p.start(AProgram, AArgs);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pictures kept for a person to look at go under the build folder, not the scratch folder. The
// folder is made on each call, so a save into it does not depend on an earlier test.
QString artifact(const QString &AName)
{
    const QString dir = QStringLiteral(QUOR_BINARY_DIR "/artifacts/");
    QDir().mkpath(dir);
    return dir + AName;
}

// Historical data built by hand. The entries in lists point at the channel infos that chans owns:
// each info sits in its own allocation, so its address survives growth of the vector, and since
// members are destroyed in reverse order, lists lets go before chans. Declare a Load ahead of the
// dialog that shows it.
struct Load {
    std::vector<std::unique_ptr<TQuorChannelInfo>> chans;
    std::shared_ptr<TFlatDataLists> lists = std::make_shared<TFlatDataLists>();

    // Adds an analog channel with one sample an hour. Up to 24 values stay inside the day 46000 to
    // 46001 over which the statistics are gathered.
    TFlatData *analog(const QString &ADev, const QString &AName, const std::vector<double> &AValues)
    {
        TFlatData *e = entry(dtRqAnlg, ADev, AName);
        int i = 0;
        for (double v : AValues) {
            auto &it = e->Items.AddAs<TFlatItemRqAnlg>();
            it.ChannelInfo = e->ChannelInfo;
            // A whole unit is one day, so the third value (i = 2) lies at 46000 + 2/24, two hours
            // in. The divisor must stay a floating one: an integer 24 would put all samples at the
            // same time.
            const TDateTime t = 46000 + i++ / 24.0;
            it.SetTimes(t, t);
            it.Value = v;
            // Each item is counted here by hand, because adding it to Items alone is not relied on
            // to update the figures the dialog shows.
            e->AddToStatistics(it, TFlatStatSettings{}, 46000, 46001);
        }
        return e;
    }
    // Sets the totals directly, without items. The two durations share one day: 0.25 on leaves
    // 0.75 off. The off state is counted once more than the on state, as in a day that begins and
    // ends off.
    TFlatData *binary(const QString &ADev, const QString &AName, double AOnDays, int AOnCount)
    {
        TFlatData *e = entry(dtRqBin, ADev, AName);
        e->State1Duration = AOnDays;
        e->State1Count = AOnCount;
        e->State0Duration = 1 - AOnDays;
        e->State0Count = AOnCount + 1;
        return e;
    }
    TFlatData *entry(TDataType AType, const QString &ADev, const QString &AName)
    {
        TDeviceChannel d;
        // Numbers come from the count before this channel is added: the first gets id 1 and serial
        // 500, the second 2 and 501. Two channels with equal names therefore remain different
        // channels.
        d.IdVirtualChannel = int(chans.size()) + 1;
        d.SerialNumber = 500 + int(chans.size());
        d.DataType = AType;
        d.UserDevName = ADev;
        d.UserChanName = AName;
        d.BinDesc0 = QStringLiteral("off");
        d.BinDesc1 = QStringLiteral("on");
        // The info must be in chans before the data entry is made, since the entry is given its
        // bare address.
        chans.push_back(std::make_unique<TQuorChannelInfo>(d));
        chans.back()->SetSelected(true);
        lists->Add(std::make_unique<TFlatData>(chans.back().get()));
        // The entry just added is the last one. The pointer is borrowed; lists keeps ownership.
        return lists->GetItem(lists->Count() - 1);
    }
};

struct Statistics : ::testing::Test {
    // Initialised when the fixture is constructed, before SetUp, so it holds the default locale
    // that was in force before the test.
    QLocale prev;
    quortest::ScratchDir dir;
    ScriptedUiSeam seam;
    void SetUp() override
    {
        // The expected texts depend on this locale: the decimal point in "1.5" and dates such as
        // "12/01/26 12:00:00 AM". The default locale is shared by the whole process, hence
        // TearDown.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        BuildDateTimeFormats(false, QLocale(QLocale::English, QLocale::UnitedStates));
        QuorAppFolders::FilesFolder = dir.path() + "/";
    }
    void TearDown() override { QLocale::setDefault(prev); }
};

TEST_F(Statistics, TabsOfTablesWithoutRowsAreHidden)
{
    Load both;
    both.analog("Lab", "T1", {1, 2});
    both.binary("Lab", "Door", 0.25, 3);
    TfQuorStatistics d(both.lists, {}, 46000, 46001);
    EXPECT_EQ(d.windowTitle(), "Statistics of currently viewed historical data");
    EXPECT_TRUE(d.pgMain->isTabVisible(d.pgMain->indexOf(d.pgAnalog)));
    EXPECT_TRUE(d.pgMain->isTabVisible(d.pgMain->indexOf(d.pgBinary)));
    EXPECT_EQ(d.dgStatistics->rowCount(), 1);
    // Column 4 is the average: (1 + 2) / 2.
    EXPECT_EQ(d.dgStatistics->item(0, 4)->text(), "1.5");
    // A quarter of a day on is 6 hours, and the parts are written without leading zeros.
    EXPECT_EQ(d.dgStatisticsBin->item(0, 2)->text(), "6:0:0");
    EXPECT_EQ(d.dgStatistics->horizontalHeaderItem(1)->text(), "Count of samples");
    EXPECT_EQ(d.dgStatistics->columnWidth(0), 280);

    Load onlyBinary;
    onlyBinary.binary("Lab", "Door", 0.5, 1);
    TfQuorStatistics b(onlyBinary.lists, {}, 46000, 46001);
    EXPECT_FALSE(b.pgMain->isTabVisible(b.pgMain->indexOf(b.pgAnalog)));
    EXPECT_TRUE(b.pgMain->isTabVisible(b.pgMain->indexOf(b.pgBinary)));
    EXPECT_EQ(b.pgMain->currentWidget(), b.pgBinary);
    EXPECT_EQ(b.dgStatistics->rowCount(), 1);  // one empty line
    // The cell of the empty line has no item at all, so code reading this grid must test for null
    // before asking for a text.
    EXPECT_EQ(b.dgStatistics->item(0, 0), nullptr);
}

TEST_F(Statistics, CsvFileBytesNoOverwriteAndFailures)
{
    Load l;
    l.analog("Lab \"1\"", "T1", {1.5, 2.5});
    TfQuorStatistics d(l.lists, {}, 46000, 46001);
    // A folder other than the fixture's FilesFolder, so that the later check can tell that an
    // export moves FilesFolder to where the file was saved.
    QDir().mkpath(dir.path() + "/out");
    const QString file = dir.path() + "/out/stat.csv";
    // The name has to be queued before the click, because the export asks for it while the click
    // is being handled.
    seam.queueFileName(file);
    d.sbExportToCSV->click();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file is the UTF-8 byte order mark followed by exactly the table's own CSV text.
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF") + d.Table().CsvText().toUtf8());
    // Quotes inside a caption are doubled and the caption is quoted. Then come the count 2, the
    // lowest 1.5, the highest 2.5 and the average 2.0.
    EXPECT_TRUE(bytes.contains("\"Lab \"\"1\"\" - T1\";2;1.5;2.5;2.0;"));
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].caption, "Information");
    EXPECT_EQ(seam.boxes[0].text, "Process finished completely.");
    EXPECT_EQ(QuorAppFolders::FilesFolder, dir.path() + "/out/");
    EXPECT_EQ(seam.fileDialogs.back().filter, "CSV files (*.csv)");
    EXPECT_EQ(seam.fileDialogs.back().defaultSuffix, "csv");

    // An existing file stays as it is.
    QFile old(dir.path() + "/out/old.csv");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("keep");
    old.close();
    seam.queueFileName(old.fileName());
    d.sbExportToCSV->click();
    EXPECT_EQ(seam.boxes.back().caption, "Warning");
    EXPECT_EQ(seam.boxes.back().text, "File already exists.");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "keep");

    // A folder that cannot exist (under a regular file): an error box, and no file.
    const QString bad = old.fileName() + "/sub/stat.csv";
    seam.queueFileName(bad);
    d.sbExportToCSV->click();
    EXPECT_EQ(seam.boxes.back().kind, UiBoxKind::Error);
    EXPECT_EQ(seam.boxes.back().caption, "Error");
    EXPECT_TRUE(seam.boxes.back().text.startsWith("Error: ")) << seam.boxes.back().text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(bad));
}

TEST_F(Statistics, ProtocolPdfAndPicture)
{
    Load l;
    l.analog("Cold store", "Shelf 1", {2, 8, 25, 4});
    l.analog("Cold store", "Shelf 2", {3, 4});
    l.binary("Cold store", "Door", 0.125, 12);
    // These dates differ from the days of the samples. That only affects the printed interval: the
    // figures were already gathered in Load.
    TfQuorStatistics d(l.lists, {}, dt::encodeDateTime(2026, 12, 1, 0, 0, 0), dt::encodeDateTime(2026, 12, 2, 0, 0, 0));
    const std::unique_ptr<TQuorReport> rep = d.PrepareReport();
    EXPECT_EQ(rep->PageCount(), 1);
    const QString pdf = dir.file("stat.pdf");
    // A result that tests true means failure, so the tools below run only on a written file.
    ASSERT_FALSE(WriteReportPdf(*rep, pdf));
    const QString info = run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    // A4 landscape in points, 297 mm by 210 mm being about 841.9 by 595.3. The second form accepts
    // a tool that prints whole numbers.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+841\\.\\d+ x 595\\.\\d+|Page size:\\s+842 x 595"))) << info.toStdString();
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    // The 9.066 is the standard deviation of 2, 8, 25 and 4: the mean is 9.75, the squared
    // deviations add up to 328.75, and the root of 328.75 / 4 is 9.066. The 3:0:0 is 0.125 of a
    // day.
    for (const char *s : {"MEASUREMENT PROTOCOL", "(from database)", "Interval:", "from 12/01/26 12:00:00 AM to 12/02/26 12:00:00 AM",
                          "Analog channels:", "Binary channels:", "Cold store - Shelf 1", "Cold store - Door", "15.136",
                          "9.066", "Device - Channel", "State Description", "3:0:0", "Page 1/1", "Printed On"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();

    // Through the button: the save dialog, then the file.
    const QString viaButton = dir.file("button.pdf");
    seam.queueFileName(viaButton);
    seam.boxes.clear();
    d.sbExportPDF->click();
    EXPECT_TRUE(QFileInfo::exists(viaButton));
    EXPECT_EQ(seam.fileDialogs.back().defaultSuffix, "pdf");
    // Told as every PDF is; a second export to the same file asks first, and No keeps it.
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Information);
    EXPECT_EQ(seam.boxes[0].text, "PDF export successfully finished.\n\nFile:\n" + viaButton);
    // Cutting the file to 10 bytes marks it: still 10 after No means untouched, more after Yes
    // means written anew.
    QFile::resize(viaButton, 10);
    seam.queueFileName(viaButton);
    seam.queueAnswer(UiAnswer::No);
    d.sbExportPDF->click();
    ASSERT_EQ(seam.boxes.size(), 2u);
    EXPECT_EQ(seam.boxes[1].kind, UiBoxKind::Question);
    EXPECT_EQ(QFileInfo(viaButton).size(), 10);
    seam.queueFileName(viaButton);
    seam.queueAnswer(UiAnswer::Yes);
    d.sbExportPDF->click();
    EXPECT_GT(QFileInfo(viaButton).size(), 10);
    // The first notice, the question answered No, the question answered Yes, and the notice of the
    // second export.
    ASSERT_EQ(seam.boxes.size(), 4u);
    EXPECT_EQ(seam.boxes[3].kind, UiBoxKind::Information);

    d.resize(1100, 300);
    d.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.grab().save(artifact("statistics_dialog.png")));
    EXPECT_TRUE(RenderReportPage(*rep, 0, 100).save(artifact("statistics_report_page.png")));
}

TEST_F(Statistics, PreviewOfALongReportPaintsOnlyThePageShown)
{
    TQuorReport rep;
    rep.PageLayout = TQuorReport::A4(QPageLayout::Portrait, 10);
    TQuorReportSection s;
    s.RowCount = 100000;
    s.RowHeight = 5;
    // Counts rows over the whole test, Prepare included, so the limit at the end also shows that
    // dividing the report into pages paints nothing.
    int painted = 0;
    s.PaintRow = [&painted](const TQuorReportCanvas &c, const QRectF &r, int ARow, const TQuorReportPageInfo &) {
        ++painted;
        c.SetFont(8);
        c.Text(r, Qt::AlignLeft, QString::number(ARow));
    };
    // The section is copied here, so PaintRow must be set before; the copy still counts into the
    // same variable.
    rep.Sections.push_back(s);
    ASSERT_GT(rep.Prepare(), ReportPreviewAllPagesLimit);
    int shown = 0;
    // Replaces the running of the modal dialog, which would otherwise wait for a user. The steps
    // run inside PreviewReport, while the dialog exists.
    ReportDialogExec() = [&](QDialog &ADialog) {
        auto *viewer = qobject_cast<TQuorReportPreview *>(&ADialog);
        EXPECT_NE(viewer, nullptr);
        // A plain test instead of an ASSERT, which returns without a value and cannot be used in a
        // function returning int.
        if (viewer) {
            EXPECT_EQ(viewer->PaintedPages(), 1);
            viewer->bLast->click();
            EXPECT_EQ(viewer->CurrentPage(), rep.PageCount() - 1);
            viewer->bPrior->click();
            // One page on opening, one for the last page, one for the page before it.
            EXPECT_EQ(viewer->PaintedPages(), 3);
        }
        ++shown;
        return 0;
    };
    PreviewReport(nullptr, rep);
    // Without this count, a hook that was never called would leave its checks unrun and the test
    // green.
    EXPECT_EQ(shown, 1);
    EXPECT_LT(painted, 200);  // three pages' rows, not a hundred thousand

    // A short report goes to Qt's print preview.
    TQuorReport small;
    small.PageLayout = TQuorReport::A4(QPageLayout::Portrait, 10);
    small.Prepare();
    ReportDialogExec() = [&](QDialog &ADialog) {
        EXPECT_NE(qobject_cast<QPrintPreviewDialog *>(&ADialog), nullptr);
        ++shown;
        return 0;
    };
    PreviewReport(nullptr, small);
    EXPECT_EQ(shown, 2);
    // The hook outlives the test while its function refers to local variables here, so it must be
    // emptied before they go.
    ReportDialogExec() = nullptr;
}

} // namespace

namespace {

// The width a header section gives its title, as the style lays it out.
int headerTextRoom(QHeaderView &AHeader, int ASection)
{
    QStyleOptionHeader opt;
    // This fills in only what any widget has, such as font and direction; the section, its
    // rectangle and its title are set by hand.
    opt.initFrom(&AHeader);
    opt.section = ASection;
    opt.rect = QRect(0, 0, AHeader.sectionSize(ASection), AHeader.height());
    opt.text = AHeader.model()->headerData(ASection, Qt::Horizontal).toString();
    return AHeader.style()->subElementRect(QStyle::SE_HeaderLabel, &opt, &AHeader).width();
}

} // namespace

TEST_F(Statistics, TitlesAndCaptionsAreNotCutAtTheDialogsSize)
{
    Load l;
    l.analog("Cold store room with a long name", "Temperature of the upper shelf", {2, 8});
    TFlatData *online = l.analog("Cold store room with a long name", "Temperature of the upper shelf", {3, 4});
    // Makes the second of two equally named channels differ by its online mark alone. The cast is
    // allowed because Load created the info as a non-const object.
    const_cast<TQuorChannelInfo *>(online->ChannelInfo)->DeviceChannel.IsOnline = true;
    l.binary("Lab", "Door", 0.25, 3);
    TfQuorStatistics d(l.lists, {}, 46000, 46001);
    // As wide as on a screen that holds the columns (the test screen is narrower; what a
    // narrow screen shows is the next test's).
    d.resize(1600, 420);
    d.show();
    for (QTableWidget *grid : {d.dgStatistics, d.dgStatisticsBin}) {
        // A page is laid out once it is the current one, so it is brought forward and the events
        // are run before measuring.
        d.pgMain->setCurrentWidget(grid == d.dgStatistics ? d.pgAnalog : d.pgBinary);
        QCoreApplication::processEvents();
        uipics::savePictureOf(d, grid == d.dgStatistics ? "statistics_analog" : "statistics_binary");
        QHeaderView &h = *grid->horizontalHeader();
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QString title = grid->horizontalHeaderItem(c)->text();
            EXPECT_LE(h.fontMetrics().horizontalAdvance(title), headerTextRoom(h, c)) << title.toStdString();
        }
        // The captions whole, each with its tooltip: the two rows of a pair differ visibly.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QTableWidgetItem *it = grid->item(r, 0);
            ASSERT_NE(it, nullptr);
            EXPECT_EQ(it->toolTip(), it->text());
            EXPECT_LE(grid->fontMetrics().horizontalAdvance(it->text()) + 2 * margin, grid->columnWidth(0))
                << it->text().toStdString();
        }
    }
    EXPECT_TRUE(d.dgStatistics->item(1, 0)->text().endsWith("[online]"));
}

TEST_F(Statistics, OnANarrowScreenTheDialogFitsAndTheMarksColumnStaysInView)
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    if (avail.width() >= 1200)
        GTEST_SKIP() << "the test screen holds the design width";
    Load l;
    l.analog("Cold store room with a long name", "Temperature of the upper shelf", {2, 8});
    l.binary("Cold store room with a long name", "Door to the loading bay", 0.25, 3);
    TfQuorStatistics d(l.lists, {}, 46000, 46001);
    EXPECT_LE(d.width(), avail.width() - 16) << "room for the window's frame";
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    for (QTableWidget *grid : {d.dgStatistics, d.dgStatisticsBin}) {
        d.pgMain->setCurrentWidget(grid == d.dgStatistics ? d.pgAnalog : d.pgBinary);
        QCoreApplication::processEvents();
        const int last = grid->columnCount() - 1;
        EXPECT_EQ(grid->horizontalHeaderItem(last)->text(), "*");
        // The right edge of the last column, counted from the left of the visible area, must not
        // pass that area's width.
        EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width())
            << "the marks column is cut";
        // The caption column gave the room; the whole caption is in its tooltip.
        EXPECT_LT(grid->columnWidth(0), 280);
        EXPECT_EQ(grid->item(0, 0)->toolTip(), grid->item(0, 0)->text());
        uipics::savePictureOf(d, grid == d.dgStatistics ? "statistics_narrow_analog" : "statistics_narrow_binary");
    }
    // Room again: the caption column takes its width back.
    d.resize(1600, 420);
    QCoreApplication::processEvents();
    // Only the binary grid is measured, as its page is the one the loop left in front.
    EXPECT_GE(d.dgStatisticsBin->columnWidth(0), 280);
}
