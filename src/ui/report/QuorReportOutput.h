#pragma once
// Where a prepared report goes: any paged device (printer, PDF writer), a picture of one
// page, a PDF file, and the user's preview, print and PDF commands with their dialogs.
#include <QImage>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QWidget;
class TQuorReport;

// Percent done; returns true when the user asked to cancel.
using TQuorReportProgress = std::function<bool(int APercent)>;

// Paints pages [AFrom, ATo] (ATo -1: to the end) on the device, one device page each, with the
// report's page layout. Returns true when a cancel stopped it.
bool PaintReport(const TQuorReport &AReport, QPagedPaintDevice &ADevice, const TQuorReportProgress &AProgress = {},
                 int AFrom = 0, int ATo = -1);
// One whole page (margins included) at the given resolution, on white.
QImage RenderReportPage(const TQuorReport &AReport, int APage, double ADpi = 96);
// Writes the whole report as a new PDF file (replacing none until it is complete); a cancel
// or a failure leaves no file behind. Returns true when cancelled; a failure raises
// EQuorAppView.
bool WriteReportPdf(const TQuorReport &AReport, const QString &AFileName, const TQuorReportProgress &AProgress = {});

// Reports longer than this are previewed page by page in the program's own viewer; shorter
// ones in Qt's print preview dialog.
inline constexpr int ReportPreviewAllPagesLimit = 200;

// The preview window (modal); its print command prints the report.
void PreviewReport(QWidget *AParent, const TQuorReport &AReport);
// The printer dialog, then the pages under the progress dialog (with cancel).
void PrintReportWithDialog(QWidget *AParent, const TQuorReport &AReport);
// The save dialog (starting in FilesFolder, which then follows the chosen folder), then the
// file under the progress dialog, with the program's PDF feedback (question before replacing,
// what came of it). The file written, or empty.
QString ExportReportPdf(QWidget *AParent, const TQuorReport &AReport);
