#pragma once
// The graph window's own outputs of its chart: the PDF file (vectors, the chart's own size)
// and the clipboard picture.
#include <QDateTime>
#include <QImage>
#include <QString>

class QWidget;
class TChartView;

// The user's desktop folder; the home folder when there is none.
QString GraphDesktopFolder();
// The name offered for a PDF: the data file with ".pdf" in its folder, or, without a data file,
// "<device>-yy-mm-dd-hhnn.pdf" in the desktop folder.
QString GraphPdfDefaultName(const QString &ADataFile, int ADevice, const QDateTime &ANow, const QString &ADesktop);
// ".pdf" appended unless the name already ends in it (in any letter case).
QString WithPdfSuffix(const QString &AName);
// Writes the chart into a new PDF page of the chart's size. False with the reason when the
// file could not be written.
bool WriteChartPdf(TChartView &AView, const QString &AFileName, QString &AError);
// The save dialog, the file, and the box saying how it went. The file written, or empty.
QString ExportChartPdf(QWidget *AParent, TChartView &AView, const QString &ADataFile, int ADevice);

// The whole chart as a picture of the widget's size on white.
QImage ChartImageOnWhite(TChartView &AView);
void CopyChartToClipboard(TChartView &AView);
