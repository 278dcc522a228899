/*
 * Sends a prepared report to a printer, a PDF file, an image or a preview. PaintReport is the
 * common path for paged devices: it paints page after page and reports progress, and a true result
 * means cancelled all the way up through WriteReportPdf. The print and PDF commands add dialogs
 * and run that path under RunWithProgress. Prepare must have run on the report before, since the
 * page count comes from it.
 */
#include "ui/report/QuorReportOutput.h"

#include "model/QuorAppFolders.h"
#include "model/QuorExceptions.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"
#include "ui/RunWithProgress.h"
#include "ui/report/QuorPdfFeedback.h"
#include "ui/report/QuorReport.h"
#include "ui/report/QuorReportPreview.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>

#include <cmath>

namespace {

// Gives the free functions here one translation context, which the translated texts have to be
// filed under.
QString trReport(const char *AText)
{
    return QCoreApplication::translate("TQuorReport", AText);
}

} // namespace

bool PaintReport(const TQuorReport &AReport, QPagedPaintDevice &ADevice, const TQuorReportProgress &AProgress,
                 int AFrom, int ATo)
{
    const int count = AReport.PageCount();
    // Pages count from 0 and both ends are included; an ATo below 0 or past the end means the last
    // page. With no pages, last becomes -1 and nothing is painted.
    const int last = ATo < 0 || ATo >= count ? count - 1 : ATo;
    const int first = std::max(0, AFrom);
    if (first > last)
        return false;
    QPainter p;
    if (!p.begin(&ADevice))
        throw EQuorAppView(QStringLiteral("[TQuorReport.PaintReport]the output device cannot be painted on"));
    const double pxPerMm = ADevice.logicalDpiX() / 25.4;
    // The origin is 0,0 because these devices already start at the printable area's corner. The
    // caller must have set the report's page layout on the device.
    const TQuorReportCanvas canvas(p, pxPerMm, QPointF(0, 0));
    for (int page = first; page <= last; ++page) {
        // Beginning the painter opens the first page, so a new one is requested just from the
        // second on; otherwise the output would start with a blank page.
        if (page > first && !ADevice.newPage()) {
            p.end();
            throw EQuorAppView(QStringLiteral("[TQuorReport.PaintReport]a new page could not be started"));
        }
        AReport.PaintPage(canvas, page);
        // The percentage refers to the chosen range: after the first of 4 pages it is 25.
        // Cancelling is noticed between pages, after the current one is complete.
        if (AProgress && AProgress(int(std::lround((page - first + 1) * 100.0 / (last - first + 1))))) {
            p.end();
            return true;
        }
    }
    p.end();
    return false;
}

QImage RenderReportPage(const TQuorReport &AReport, int APage, double ADpi)
{
    const double pxPerMm = ADpi / 25.4;
    const QRectF full = AReport.PageLayout.fullRect(QPageLayout::Millimeter);
    const QRectF paint = AReport.PageLayout.paintRect(QPageLayout::Millimeter);
    // The image covers the whole sheet: A4 upright at 96 dpi gives 794 x 1123 pixels. Hence the
    // canvas origin below is moved in by the margins.
    QImage img(QSize(int(std::lround(full.width() * pxPerMm)), int(std::lround(full.height() * pxPerMm))),
               QImage::Format_RGB32);
    // Fonts are set in points, so the image must carry its resolution before painting starts, or
    // the text would not scale with the millimetre layout.
    img.setDotsPerMeterX(int(std::lround(ADpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(ADpi / 0.0254)));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const TQuorReportCanvas canvas(p, pxPerMm, paint.topLeft() * pxPerMm);
    AReport.PaintPage(canvas, APage);
    p.end();
    return img;
}

bool WriteReportPdf(const TQuorReport &AReport, const QString &AFileName, const TQuorReportProgress &AProgress)
{
    // Written beside the target and renamed when complete: an existing file is replaced only
    // by a whole report, and a cancelled or failed one leaves nothing.
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EQuorAppView(QStringLiteral("[TQuorReport.WriteReportPdf]cannot create the file \"%1\": %2")
                               .arg(AFileName, file.errorString()));
    bool cancelled = false;
    {
        // The inner block destroys the PDF writer before the file is committed or dropped. If
        // PaintReport raises, the QSaveFile goes out of scope uncommitted and discards its
        // temporary file.
        QPdfWriter pdf(&file);
        pdf.setResolution(300);
        pdf.setPageLayout(AReport.PageLayout);
        pdf.setTitle(AReport.DocumentTitle);
        pdf.setCreator(QCoreApplication::applicationName());
        cancelled = PaintReport(AReport, pdf, AProgress);
    }
    if (cancelled) {
        file.cancelWriting();
        return true;
    }
    if (!file.commit())
        throw EQuorAppView(QStringLiteral("[TQuorReport.WriteReportPdf]writing the file \"%1\" failed: %2")
                               .arg(AFileName, file.errorString()));
    return false;
}

void PreviewReport(QWidget *AParent, const TQuorReport &AReport)
{
    if (AReport.PageCount() > ReportPreviewAllPagesLimit) {
        // Too many pages to paint ahead: the own viewer paints the page shown only.
        TQuorReportPreview viewer(AReport, AParent);
        ExecReportDialog(viewer);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(AReport.PageLayout);
    printer.setDocName(AReport.DocumentTitle);
    QPrintPreviewDialog preview(&printer, AParent);
    preview.setWindowTitle(AReport.DocumentTitle);
    // The dialog may ask for painting more than once, and each request paints the whole report
    // again. The report is held by reference and must outlive the dialog.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&AReport](QPrinter *APrinter) { PaintReport(AReport, *APrinter); });
    ExecReportDialog(preview);
}

void PrintReportWithDialog(QWidget *AParent, const TQuorReport &AReport)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(AReport.PageLayout);
    printer.setDocName(AReport.DocumentTitle);
    printer.setFromTo(1, AReport.PageCount());
    QPrintDialog dialog(&printer, AParent);
    dialog.setMinMax(1, AReport.PageCount());
    if (ExecReportDialog(dialog) != QDialog::Accepted)
        return;
    int from = 0, to = -1;
    if (printer.printRange() == QPrinter::PageRange) {
        // The dialog counts pages from 1 and PaintReport from 0: pages 3 to 5 become 2 to 4.
        // Without a chosen range, 0 and -1 print everything.
        from = printer.fromPage() - 1;
        to = printer.toPage() - 1;
    }
    try {
        RunWithProgress(trReport("Printing..."), true, [&](const TWorkProgressFunc &AProgress) {
            return PaintReport(AReport, printer, [&AProgress](int APercent) { return AProgress(APercent, QString()); },
                               from, to);
        }, AParent);
    } catch (const std::exception &e) {
        uiSeam().error(AParent, rs(rsid::Error), QString::fromUtf8(e.what()));
    }
}

QString ExportReportPdf(QWidget *AParent, const TQuorReport &AReport)
{
    // The question before replacing a file comes with the rest of the PDF feedback, after the
    // dialog, and not from the dialog as well.
    const QString fileName = uiSeam().saveFileName(AParent, QString(), QuorAppFolders::FilesFolder,
                                                   trReport("PDF files") + QStringLiteral(" (*.pdf)"), QStringLiteral("pdf"),
                                                   false);
    if (fileName.isEmpty())
        return {};
    // Remembered before the writing starts, so the folder is kept even when the export is then
    // refused, cancelled or fails. The slash is added because absolutePath returns the folder
    // without one.
    QuorAppFolders::FilesFolder = QFileInfo(fileName).absolutePath() + QLatin1Char('/');
    // The inner functions return true for cancelled, which WritePdfWithFeedback turns into false,
    // so the name is returned just for a file that was written.
    const bool written = WritePdfWithFeedback(AParent, fileName, [&] {
        return RunWithProgress(trReport("Exporting to PDF..."), true, [&](const TWorkProgressFunc &AProgress) {
            return WriteReportPdf(AReport, fileName, [&AProgress](int APercent) { return AProgress(APercent, QString()); });
        }, AParent);
    });
    return written ? fileName : QString();
}
