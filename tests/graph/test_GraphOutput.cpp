// The graph window's outputs: the PDF file of the chart (name rules, vectors, failure told as
// failure), the clipboard picture on white, and the one-page report with its branding texts.
#include "graph/chart/ChartView.h"
#include "graph/print/GraphOutput.h"
#include "graph/print/GraphOutputActions.h"
#include "graph/print/GraphReport.h"
#include "graph/window/uLightGraph.h"
#include "graph/window/uQuorViewerChart.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"
#include "ui/report/QuorReportOutput.h"
#include "ui/report/QuorReportPreview.h"
#include "GraphFixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTemporaryDir>
#include <QStyle>
#include <QStyleOptionFrame>
#include "model/QuorAppFolders.h"
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace rsid;

namespace {

// Members are destroyed in reverse order, so the view goes before the model whose address it was
// given. The single series rises from 0 to 19.5 in steps of 0.5 and drops back after 40 points, so
// 200 points draw five ramps. Only point 0 is a Start, which makes them one connected line.
struct Chart : ::testing::Test {
    TChartModel model;
    TChartView view;
    void SetUp() override
    {
        model.Title.Text = QStringList{"Boiler room"};
        TChartSeries &s = model.AddSeries();
        // The clipboard test looks for this red, so its colour thresholds depend on the value set
        // here.
        s.Look.Color = RGBToColor(200, 0, 0);
        for (int i = 0; i < 200; ++i)
            s.Data.Add(46000 + i * dt::OneMinute, (i % 40) * 0.5, i == 0 ? TPointKind::Start : TPointKind::Line);
        model.Touch();
        // The expected PDF page, its rendering at 72 dpi and the clipboard picture are all 800 x
        // 500 because of this size. Change them together.
        view.resize(800, 500);
        view.SetModel(&model);
        view.Refresh();
    }
};

TEST(GraphPdfName, DefaultNameAndSuffixRules)
{
    // A fixed time keeps the names predictable: 7 March 2026, 09:05:41 becomes 26-03-07-0905, with
    // the seconds dropped.
    const QDateTime now(QDate(2026, 3, 7), QTime(9, 5, 41));
    EXPECT_EQ(GraphPdfDefaultName({}, 0, now, "/home/u/Desktop"), "/home/u/Desktop/0-26-03-07-0905.pdf");
    EXPECT_EQ(GraphPdfDefaultName({}, 17, now, "/home/u"), "/home/u/17-26-03-07-0905.pdf");
    // With a data file the name comes from that file alone. Only its last extension is replaced,
    // so run.7.qdat becomes run.7.pdf, and the number 3, the time and the home folder passed along
    // leave no trace.
    EXPECT_EQ(GraphPdfDefaultName("/data/run.7.qdat", 3, now, "/home/u"), "/data/run.7.pdf");
    // The suffix counts only at the very end and in any letter case. So a.PDF stays as typed,
    // while a.pd and a.pdf.txt each gain .pdf.
    const struct { const char *in, *out; } cases[] = {
        {"a", "a.pdf"}, {"a.PDF", "a.PDF"}, {"a.pd", "a.pd.pdf"}, {"a.pdf.pdf", "a.pdf.pdf"},
        {"a.pdf.txt", "a.pdf.txt.pdf"}, {"/x/y.Pdf", "/x/y.Pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WithPdfSuffix(c.in), c.out) << c.in;
}

TEST(GraphPdfName, DesktopFallsBackToHomeWhenMissing)
{
    QTemporaryDir home;
    // Environment variables belong to the whole process, so both are saved here and put back at
    // the end, or later tests would look for their desktop inside a deleted temporary folder.
    const QByteArray old = qgetenv("HOME");
    const QByteArray oldXdg = qgetenv("XDG_DESKTOP_DIR");
    qputenv("HOME", home.path().toUtf8());
    // A desktop folder configured on the machine must not decide the answer, so the variable is
    // removed before the first call.
    qunsetenv("XDG_DESKTOP_DIR");
    // QDir::homePath() follows HOME on Unix, so this is the temporary folder, which has no Desktop
    // yet. The same call gives another answer once the folder is made below, so the result must
    // not be remembered between calls.
    EXPECT_EQ(GraphDesktopFolder(), QDir::homePath());
    QDir(home.path()).mkdir("Desktop");
    EXPECT_EQ(GraphDesktopFolder(), home.path() + "/Desktop");
    qputenv("HOME", old);
    if (!oldXdg.isEmpty())
        qputenv("XDG_DESKTOP_DIR", oldXdg);
}

TEST_F(Chart, PdfIsVectorAndSuccessIsToldWithTheFile)
{
    QTemporaryDir dir;
    ScriptedUiSeam seam;
    // The queued answer has no extension on purpose: the returned path then shows that the suffix
    // was added to what the user chose.
    seam.queueFileName(dir.filePath("chart"));
    // The return value is the path really written, and an empty string stands for failure, as the
    // next test shows.
    const QString written = ExportChartPdf(nullptr, view, {}, 0);
    ASSERT_EQ(written, dir.filePath("chart.pdf"));
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4) == "%PDF");
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Information);
    EXPECT_EQ(seam.boxes[0].text, rs(PdfExportDone) + "\n\n" + rs(PdfExportFile) + "\n" + written);
    // Vectors: the page is the chart's size and its axis labels are text, not a picture.
    const QString info = graphtest::RunTool("pdfinfo", {written});
    // One chart pixel becomes one point on the page, so a view of 800 x 500 gives a page of 800 x
    // 500 pts.
    EXPECT_TRUE(info.contains("800 x 500 pts")) << info.toStdString();
    // pdfimages prints a row for each embedded picture below its headers, so a chart pasted in as
    // a bitmap would add a third line.
    const QString images = graphtest::RunTool("pdfimages", {"-list", written});
    EXPECT_LE(images.count('\n'), 2) << images.toStdString();  // the two header lines only
    EXPECT_FALSE(graphtest::RunTool("pdftotext", {written, "-"}).trimmed().isEmpty());
    QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
    const QString art = QStringLiteral(QUOR_BINARY_DIR "/artifacts/graph_pdf_export");
    // At 72 dpi a point is one pixel, which is why the picture must again measure 800 x 500. With
    // -singlefile the tool adds .png to the name but no page number, so the file can be loaded by
    // a known name.
    graphtest::RunTool("pdftoppm", {"-png", "-r", "72", "-singlefile", written, art});
    // The drawing fills the page: ink reaches its right and bottom parts.
    const QImage page(art + ".png");
    ASSERT_EQ(page.size(), QSize(800, 500));
    // These keep the furthest dark column and row. The series colour counts as dark: qGray of
    // (200, 0, 0) is 200 * 11 / 32, or 68, well under 160. A drawing scaled too small for the page
    // would stop short of the limits checked below.
    int right = 0, bottom = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 160) {
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(right, 740);
    EXPECT_GT(bottom, 440);
}

TEST_F(Chart, PdfThatCannotBeWrittenSaysSo)
{
    QTemporaryDir dir;
    // An ordinary file takes the name that the export would need for a folder, which makes the
    // failure certain on every machine.
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ScriptedUiSeam seam;
    // A folder under a regular file can never be created, not even by root.
    seam.queueFileName(dir.filePath("plain/sub/chart.pdf"));
    EXPECT_TRUE(ExportChartPdf(nullptr, view, {}, 0).isEmpty());
    // Exactly one box: the failure is told once and no success message follows it.
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Warning);
    // Only the fixed beginning of the message is compared, up to the opening bracket, and the
    // details behind it are left free.
    EXPECT_TRUE(seam.boxes[0].text.startsWith(rs(PdfExportFailed) + "\n\n["));
    EXPECT_FALSE(seam.boxes[0].text.contains(rs(PdfExportDone)));
    EXPECT_FALSE(QFile::exists(dir.filePath("plain/sub/chart.pdf")));
}

TEST_F(Chart, ClipboardGetsTheChartOnWhite)
{
    CopyChartToClipboard(view);
    const QImage img = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(800, 500));
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            // A pixel counts only when it is clearly red. The pure series colour (200, 0, 0)
            // passes, but an edge pixel blended half with white, about (227, 127, 127), does not.
            red += qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80;
        }
    EXPECT_GT(red, 100);  // the series is drawn
    // QColor built from a QRgb ignores alpha, so a corner left unpainted as zeros would compare as
    // black and fail.
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::white));
}

// The three times differ in hour, minute or second, so each can be recognised in the text of the
// page. The branding path is set, but no such file exists until a test calls writeIni.
struct Report : ::testing::Test {
    QTemporaryDir dir;
    TChartReportSources src;
    void SetUp() override
    {
        src.ChartTitle = "Boiler room";
        src.From = dt::fromQDateTime(QDateTime(QDate(2026, 3, 7), QTime(8, 0, 0)));
        src.To = dt::fromQDateTime(QDateTime(QDate(2026, 3, 7), QTime(12, 30, 0)));
        src.Now = dt::fromQDateTime(QDateTime(QDate(2026, 3, 8), QTime(14, 15, 16)));
        src.ExeFolder = dir.path();
        src.BrandingIni = dir.filePath("QuorViewer.ini");
    }
    // Each call replaces the whole file, and the section header is added here, so callers pass
    // only the key lines.
    void writeIni(const QByteArray &text)
    {
        QFile f(src.BrandingIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is closed and flushed when f leaves scope, so the text is on disk before a
        // following FillReportSettings reads it.
        f.write("[ChartReport]\n" + text);
    }
    // Turns settings into a page and reads its text back, so that a test can check what is printed
    // and not only what was set. WriteReportPdf tests false when it succeeded.
    QString pdfText(const TChartReportSettings &s)
    {
        const QString file = dir.filePath("r.pdf");
        // The same name serves every call, and without the removal a failed write would return the
        // text of the previous page.
        QFile::remove(file);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a string.
        EXPECT_FALSE(WriteReportPdf(BuildGraphReport(s), file));
        return graphtest::RunTool("pdftotext", {"-layout", file, "-"});
    }
};

TEST_F(Report, BrandingTable)
{
    struct Case {
        const char *name;
        QByteArray ini;  // empty: no branding file
        QString language, company;
        QString title, objectName, webLink, publisher, v1, v2;
        bool showObject, credit;
    };
    const QString intl = PublisherWebAddress("EN"), cs = PublisherWebAddress("CS");
    // If both addresses were equal, the link columns of the table could not tell which language
    // was used.
    ASSERT_NE(intl, cs);
    // Without a branding file the chart title heads the report and the publisher's address doubles
    // as the web link. With ObjectName=1 and a static title, that title heads the page and the
    // chart title moves to the object name, while the publisher's own link stays unchanged. The
    // last row gives the language in lower case and still gets the Czech address, and its company
    // name turns the credit off.
    const Case cases[] = {
        {"no branding file", "", "EN", "VIREO", "Boiler room", "", intl, "", "Created", "Approved", false, true},
        {"object name", "ObjectName=1\nStaticReportTitle=Monthly\nWebLink=www.x.test\nVerificationText1=Made\nVerificationText2=Checked\n",
         "EN", "VIREO", "Monthly", "Boiler room", "www.x.test", intl, "Made", "Checked", true, true},
        {"defaults, Czech", "ObjectName=0\n", "cs", "ZoRv", "Boiler room", "", cs, cs, "Created", "Approved", false, false},
    };
    for (const Case &c : cases) {
        // An empty ini means that no file exists at all, so the one left by the previous row has
        // to go first.
        QFile::remove(src.BrandingIni);
        if (!c.ini.isEmpty())
            writeIni(c.ini);
        src.Language = c.language;
        src.CompanyName = c.company;
        const TChartReportSettings s = FillReportSettings(src);
        EXPECT_EQ(s.Title, c.title) << c.name;
        EXPECT_EQ(s.ObjectName, c.objectName) << c.name;
        EXPECT_EQ(s.ShowObjectName, c.showObject) << c.name;
        EXPECT_EQ(s.WebLink, c.webLink) << c.name;
        EXPECT_EQ(s.PublisherWebLink, c.publisher) << c.name;
        EXPECT_EQ(s.VerificationText1, c.v1) << c.name;
        EXPECT_EQ(s.VerificationText2, c.v2) << c.name;
        EXPECT_EQ(s.ShowCredit, c.credit) << c.name;
        // None of the rows names a logo, so each one must end up with the built-in picture.
        EXPECT_FALSE(s.Logo.isNull()) << c.name;
        const QString text = pdfText(s);
        // The flags must also reach the page: the line is present exactly when its flag is on.
        EXPECT_EQ(text.contains(rs(RptCreatedIn)), c.credit) << c.name;
        EXPECT_EQ(text.contains(rs(RptObjectName) + ":"), c.showObject) << c.name;
        EXPECT_TRUE(text.contains(c.v1 + ":")) << c.name;
    }
}

TEST_F(Report, LogoThatCannotBeLoadedFallsBackToTheBuiltInOne)
{
    // Two ways to fail are tried, a file that is not there and a file that is no picture. Both
    // must give the same logo.
    writeIni("LogoFileName=missing.png\n");
    const QImage missing = FillReportSettings(src).Logo;
    QFile bad(dir.filePath("bad.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    writeIni("LogoFileName=bad.png\n");
    const QImage broken = FillReportSettings(src).Logo;
    // A readable picture of 10 x 6 pixels shows that LogoFileName is obeyed. Without it, code that
    // ignored the key would pass the fallback checks too.
    QImage own(10, 6, QImage::Format_RGB32);
    own.fill(Qt::blue);
    ASSERT_TRUE(own.save(dir.filePath("own.png")));
    writeIni("LogoFileName=own.png\n");
    EXPECT_EQ(FillReportSettings(src).Logo.size(), QSize(10, 6));
    ASSERT_FALSE(missing.isNull());
    EXPECT_EQ(missing, broken);
    EXPECT_NE(missing.size(), QSize(10, 6));
}

TEST_F(Report, PageShowsItsFieldsAndDates)
{
    TChartModel model;
    TChartView view;
    TChartSeries &s = model.AddSeries();
    s.Look.Color = RGBToColor(0, 0, 200);
    // The points are 2.7 minutes apart, so the last one lies 99 * 2.7 = 267.3 minutes after the
    // start, at 12:27:18 and inside the report's range.
    for (int i = 0; i < 100; ++i)
        s.Data.Add(src.From + i * dt::OneMinute * 2.7, std::sin(i / 8.0), i == 0 ? TPointKind::Start : TPointKind::Line);
    model.Touch();
    view.resize(900, 490);
    view.SetModel(&model);
    view.Refresh();
    TChartReportSettings settings = FillReportSettings(src);
    settings.ChartBitmap = ChartImageOnWhite(view);
    const QString file = dir.filePath("report.pdf");
    ASSERT_FALSE(WriteReportPdf(BuildGraphReport(settings), file));
    const QString text = graphtest::RunTool("pdftotext", {"-layout", file, "-"});
    // The page must show 12:30:00 although the last point is earlier, so the printed end comes
    // from the settings and not from the data. 14:15:16 is the time of creation.
    for (const QString &want : {QString("Boiler room"), QString("Data"), QString("From:"), QString("To:"),
                                QString("Created:"), QString("Approved:"), QString("08:00:00"),
                                QString("12:30:00"), QString("14:15:16"), PublisherWebAddress("EN")})
        EXPECT_TRUE(text.contains(want)) << want.toStdString() << "\n" << text.toStdString();
    const QString info = graphtest::RunTool("pdfinfo", {file});
    // The line end after the 1 matters, because without it a report of 10 or more pages would
    // match as well.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages: +1\\n"))) << info.toStdString();
    const QString art = QStringLiteral(QUOR_BINARY_DIR "/artifacts/graph_report");
    QDir().mkpath(QFileInfo(art).path());
    graphtest::RunTool("pdftoppm", {"-png", "-r", "60", "-singlefile", file, art});
    EXPECT_TRUE(QFile::exists(art + ".png"));
}

TEST_F(Report, FileNameRulesAndNoSilentOverwrite)
{
    // A bare name goes into the documents folder and gains .pdf if needed. An absolute path is
    // used exactly as typed, so /abs/dir/report gets no extension.
    const struct { const char *edit, *out; } cases[] = {
        {"chart", "/docs/chart.pdf"}, {"chart.PDF", "/docs/chart.PDF"}, {"a.pdf.pdf", "/docs/a.pdf.pdf"},
        {"/abs/dir/report", "/abs/dir/report"}, {"/abs/r.pdf", "/abs/r.pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GraphReportFileName(c.edit, "/docs"), c.out) << c.edit;

    const TQuorReport report = BuildGraphReport(FillReportSettings(src));
    ScriptedUiSeam seam;
    // Neither new nor deeper exists at this point.
    const QString nested = dir.filePath("new/deeper/report.pdf");
    EXPECT_TRUE(WriteGraphReportPdf(nullptr, report, nested));  // the folders are made
    ASSERT_EQ(seam.boxes.size(), 1u);  // and the user is told where the file is
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Information);
    EXPECT_EQ(seam.boxes[0].text, rs(PdfExportDone) + "\n\n" + rs(PdfExportFile) + "\n" + nested);
    seam.boxes.clear();
    // Cutting the file to 3 bytes marks it: a size of 3 later means it was left alone, and a
    // larger one means it was written again.
    QFile::resize(nested, 3);
    // An existing file brings up a question. No must return false and leave the file as it is, and
    // Yes must replace it.
    seam.queueAnswer(UiAnswer::No);
    EXPECT_FALSE(WriteGraphReportPdf(nullptr, report, nested));
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Question);
    EXPECT_EQ(QFileInfo(nested).size(), 3);  // kept
    seam.queueAnswer(UiAnswer::Yes);
    EXPECT_TRUE(WriteGraphReportPdf(nullptr, report, nested));
    EXPECT_GT(QFileInfo(nested).size(), 3);

    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    seam.boxes.clear();
    // Here the folder cannot be made, because plain is a file. The single box is the invalid path
    // message, with neither an overwrite question nor a success message beside it.
    EXPECT_FALSE(WriteGraphReportPdf(nullptr, report, dir.filePath("plain/x/r.pdf")));
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].text, rs(RptInvalidPath));
}

TEST(GraphWindowOutputs, CopyReportAndPdfAreEnabledAndTheReportHidesTheChartTitleOnlyForItsPicture)
{
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    f.ArrangeToolbar();
    f.Chart().Title.Text = QStringList{"Hall"};
    // The title starts visible so that the last check means something: it may be hidden while the
    // picture is made, but it must be visible again once the settings are returned.
    f.Chart().Title.Visible = true;
    for (const char *name : {"sbCopyToClipboard", "SbReport", "sbPDFExport"})
        EXPECT_TRUE(f.Button(name)->isEnabled()) << name;
    const TChartReportSettings s = GraphFormReportSettings(f);
    EXPECT_EQ(s.Title, "Hall");
    EXPECT_FALSE(s.ChartBitmap.isNull());
    EXPECT_TRUE(f.Chart().Title.Visible);
}

// "From:" and "To:" are the range the chart draws: on a fresh window, after a zoom and after
// Unzoom (the automatic axis keeps stale limits of its own).
TEST(GraphWindowOutputs, ReportRangeIsTheRangeDrawn)
{
    graphtest::Fixture fx;
    graphtest::FillEveryType(fx, 30);
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    TQUORViewerChart::BuildSeries(f, fx.Lists);
    f.chMainChartUndoZoom();
    f.ArrangeToolbar();
    f.resize(900, 600);
    f.show();
    f.RefreshChart();
    // Thirty samples one minute apart span 29 minutes, not 30.
    const TDateTime first = graphtest::BaseTime(), last = first + 29 * dt::OneMinute;
    const TDateTime zoomFrom = first + 5 * dt::OneMinute, zoomTo = first + 9 * dt::OneMinute;
    // The steps share one window and run in order, so the last one undoes the zoom made by the one
    // before it.
    struct Step { const char *name; std::function<void()> act; TDateTime from, to; };
    const Step steps[] = {
        {"fresh", [] {}, first, last},
        {"zoomed", [&] { f.ZoomToValues(zoomFrom, zoomTo, 0, 1, true); }, zoomFrom, zoomTo},
        {"unzoomed", [&] { f.sbUnZoomClick(); }, first, last},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.name);
        st.act();
        const TChartReportSettings s = GraphFormReportSettings(f);
        // One second leaves room for rounding, yet is far smaller than the 5 minutes by which the
        // zoomed start differs from the full range.
        EXPECT_NEAR(s.DateFrom, st.from, dt::OneSecond);
        EXPECT_NEAR(s.DateTo, st.to, dt::OneSecond);
    }
}

TEST(GraphWindowOutputs, ReportButtonWritesTheReportFromItsWindow)
{
    QTemporaryDir dir;
    ScriptedUiSeam seam;
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    f.ArrangeToolbar();
    f.Chart().Title.Text = QStringList{"Hall"};
    const QString file = dir.filePath("out/hall report");  // absolute, no extension: used as it stands
    int shown = 0;
    // The hook is held by reference, so assigning to it replaces what the window calls to run its
    // dialog. The new function captures locals of this test and must be taken out again before
    // they go out of scope.
    auto &hook = ReportDialogExec();
    const auto previous = hook;
    hook = [&](QDialog &dlg) {
        ++shown;
        dlg.findChild<QLineEdit *>("EdFileName")->setText(file);
        // The report is written by this click while the dialog is still being handled. Returning
        // Rejected afterwards shows that the file does not depend on how the dialog ends.
        QTest::mouseClick(dlg.findChild<QPushButton *>("SbReportPDF"), Qt::LeftButton);
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(f.Button("SbReport"), Qt::LeftButton);
    hook = previous;
    // The dialog must be run once per click, and a count of 0 would mean that the button never
    // reached it.
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(QFile::exists(file)) << seam.boxes.size();
    const QString text = graphtest::RunTool("pdftotext", {file, "-"});
    EXPECT_TRUE(text.contains("Hall"));
    EXPECT_TRUE(text.contains("Approved:"));
}

TEST(GraphWindowOutputs, TheReportsFileNameIsShownWhole)
{
    ScriptedUiSeam seam;
    // A documents folder as deep as real ones get.
    const QString docs = QuorAppFolders::DocumentsFolder;
    // The folder is shared by the whole program, so the old value is put back before the checks
    // below.
    QuorAppFolders::DocumentsFolder = "/home/a.person.with.a.long.name/Documents/Measurements/Cold store/";
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    f.ArrangeToolbar();
    auto &hook = ReportDialogExec();
    const auto previous = hook;
    int room = 0, needed = 0;
    hook = [&](QDialog &dlg) {
        // The hook replaces the normal running of the dialog, so it has to show it itself.
        // Handling the events lets the layout give the edit its final width, without which the
        // measured room would be wrong.
        dlg.show();
        QCoreApplication::processEvents();
        auto *edit = dlg.findChild<QLineEdit *>("EdFileName");
        needed = edit->fontMetrics().horizontalAdvance(edit->text());
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.rect = edit->rect();
        // The style tells how much of the edit is left inside its frame, and the margins come off
        // that. The result is the width in which text can really be seen.
        room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).width() -
               edit->textMargins().left() - edit->textMargins().right() - 4;  // the edit's own side margins
        QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
        // Setting this variable keeps pictures from different runs apart: a tag of dark gives
        // graph_report_dialog_dark.png.
        const QString tag = qEnvironmentVariable("QUOR_PICTURE_TAG");
        dlg.grab().save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/graph_report_dialog") + (tag.isEmpty() ? "" : "_" + tag) + ".png");
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(f.Button("SbReport"), Qt::LeftButton);
    hook = previous;
    QuorAppFolders::DocumentsFolder = docs;
    // Without this check a hook that never ran, or an empty edit, would leave both numbers at 0
    // and pass the comparison below.
    EXPECT_GT(needed, 0);
    EXPECT_LE(needed, room);
}

} // namespace

// A chart window much narrower than the report's chart frame (283 x 154 mm) is drawn into the
// frame as vectors laid out at the frame's proportions: no picture of the screen stretched
// into it (the logo is the page's only image), its texts are text.
TEST(GraphWindowOutputs, TheReportDrawsTheChartAsVectorsAtItsFramesProportions)
{
    graphtest::Fixture fx;
    graphtest::FillEveryType(fx, 30);
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    TQUORViewerChart::BuildSeries(f, fx.Lists);
    f.chMainChartUndoZoom();
    f.ArrangeToolbar();
    f.Chart().Title.Text = QStringList{"Hall"};
    f.show();
    // The chart is almost square, 553 to 542, while the frame is about 1.84 times as wide as high.
    // A stretched copy of the screen would therefore differ plainly from a drawing laid out for
    // the frame.
    f.chMainChart->resize(553, 542);
    f.RefreshChart();
    const TChartReportSettings s = GraphFormReportSettings(f);
    ASSERT_TRUE(bool(s.DrawChart));
    // Scaled alike both ways: the drawing into a rectangle of the frame's proportions reaches
    // its right and bottom parts, and is the same picture at twice the size.
    const QSize frame(566, 308);
    // The frame of 566 x 308 is 283 x 154 doubled, so it keeps the report's proportions. The fill
    // is needed because a new QImage holds undefined pixels.
    auto draw = [&](QSize size) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        s.DrawChart(p, QRect(QPoint(0, 0), size));
        return img;
    };
    const QImage small = draw(frame), large = draw(frame * 2);
    int right = 0, bottom = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            if (qGray(small.pixel(x, y)) < 160) {
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    // The limits are column 509 of 566 and row 246 of 308.
    EXPECT_GT(right, frame.width() * 9 / 10);
    EXPECT_GT(bottom, frame.height() * 8 / 10);
    int differ = 0;
    // Both sizes have the same proportions, so ignoring the aspect ratio distorts nothing here.
    const QImage halved = large.scaled(frame, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Every second pixel each way is compared, which makes 283 * 154 = 43582 samples. A sample
    // counts only when the greys differ by more than 96, so softened edges mostly drop out.
    for (int y = 0; y < frame.height(); y += 2)
        for (int x = 0; x < frame.width(); x += 2)
            differ += std::abs(qGray(halved.pixel(x, y)) - qGray(small.pixel(x, y))) > 96;
    // The limit works out as 2179, five percent of the samples, for lines and letters that do not
    // scale exactly.
    EXPECT_LT(differ, frame.width() * frame.height() / 4 / 20);

    QTemporaryDir dir;
    // Writing the report tells the user in a message box, and the scripted seam takes it so that
    // nothing waits for a click.
    ScriptedUiSeam seam;
    const QString file = dir.filePath("report.pdf");
    ASSERT_TRUE(WriteGraphReportPdf(nullptr, BuildGraphReport(s), file));
    const QString images = graphtest::RunTool("pdfimages", {"-list", file});
    EXPECT_EQ(images.count('\n'), 3) << images.toStdString();  // two header lines and the logo
    const QString text = graphtest::RunTool("pdftotext", {file, "-"});
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d")))) << text.toStdString();  // the time axis' labels
    graphtest::RunTool("pdftoppm", {"-png", "-r", "60", "-singlefile", file, graphtest::Artifact("graph_report_page")});
}
