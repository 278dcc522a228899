/*
 * Renders the chart through TChartView::RenderTo, either into a one-page PDF or into an image for
 * the clipboard. ExportChartPdf runs the PDF path: it builds a name to offer, asks for the file,
 * completes the suffix and writes inside the feedback wrapper. Both outputs use the widget's size,
 * or 800 x 500 when that is empty.
 */
#include "graph/print/GraphOutput.h"

#include "graph/chart/ChartView.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"
#include "ui/report/QuorPdfFeedback.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>

#include <stdexcept>

using namespace rsid;

QString GraphDesktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The system can name a desktop folder that does not exist, hence the check on disk.
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return desktop;
    return QDir::homePath();
}

QString GraphPdfDefaultName(const QString &ADataFile, int ADevice, const QDateTime &ANow, const QString &ADesktop)
{
    if (!ADataFile.isEmpty()) {
        const QFileInfo fi(ADataFile);
        // Only the last suffix is replaced: "run.1.dat" gives "run.1.pdf".
        return QDir(fi.path()).filePath(fi.completeBaseName() + ".pdf");
    }
    // In the pattern MM is the month and mm the minute: device 3 at 14:07 gives a name from "3-"
    // to "-1407.pdf".
    return QDir(ADesktop).filePath(QString("%1-%2.pdf").arg(ADevice).arg(ANow.toString("yy-MM-dd-HHmm")));
}

QString WithPdfSuffix(const QString &AName)
{
    // "Plot.PDF" stays as it is, "plot.v2" becomes "plot.v2.pdf".
    return AName.right(4).toLower() == ".pdf" ? AName : AName + ".pdf";
}

bool WriteChartPdf(TChartView &AView, const QString &AFileName, QString &AError)
{
    const QSize own = AView.size().isEmpty() ? QSize(800, 500) : AView.size();
    // One point per widget pixel: the page is the chart's own size.
    QPdfWriter writer(AFileName);
    // At 72 dots per inch one painter unit is one point, so a 640 x 400 chart drawn in its own
    // pixels fills a page of 640 x 400 points.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(own), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QFileInfo(AFileName).completeBaseName());
    QPainter painter;
    if (!painter.begin(&writer)) {
        AError = QObject::tr("The file \"%1\" cannot be written.").arg(QDir::toNativeSeparators(AFileName));
        return false;
    }
    AView.RenderTo(painter, QRect(QPoint(0, 0), own));
    // Ended explicitly, since the painter's destructor would drop the result and a failure at the
    // end would pass unnoticed.
    if (!painter.end()) {
        AError = QObject::tr("The file \"%1\" cannot be written.").arg(QDir::toNativeSeparators(AFileName));
        return false;
    }
    return true;
}

QString ExportChartPdf(QWidget *AParent, TChartView &AView, const QString &ADataFile, int ADevice)
{
    const QString offered = GraphPdfDefaultName(ADataFile, ADevice, QDateTime::currentDateTime(), GraphDesktopFolder());
    QString allFiles = rs(GrAllFilesFilter);  // "All files|*.*"
    // Turns "name|pattern" into the "name (pattern)" form that Qt's file dialogs expect.
    allFiles = allFiles.section('|', 0, 0) + " (" + allFiles.section('|', 1, 1) + ")";
    const QString chosen = uiSeam().saveFileName(AParent, rs(PdfExportCaption), offered,
                                                 QObject::tr("PDF files (*.pdf)") + ";;" + allFiles, {}, false);
    if (chosen.isEmpty())
        return {};
    const QString file = WithPdfSuffix(chosen);
    const bool written = WritePdfWithFeedback(AParent, file, [&] {
        QString error;
        // The reason for a failure leaves the callback as an exception.
        if (!WriteChartPdf(AView, file, error))
            throw std::runtime_error(error.toStdString());
        return false;
    });
    return written ? file : QString();
}

QImage ChartImageOnWhite(TChartView &AView)
{
    const QSize own = AView.size().isEmpty() ? QSize(800, 500) : AView.size();
    QImage image(own, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so what the chart does not paint needs this fill.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    AView.RenderTo(painter, QRect(QPoint(0, 0), own));
    return image;
}

void CopyChartToClipboard(TChartView &AView)
{
    if (QClipboard *clip = QGuiApplication::clipboard())
        clip->setImage(ChartImageOnWhite(AView));
}
