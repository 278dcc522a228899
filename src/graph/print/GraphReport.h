#pragma once
// The one-page graph report: title, object name, the shown interval, the chart, the two
// signature fields, logo, web link, time of creation and the credit lines. Its texts come from
// the chart and from the branding file's [ChartReport] section.
#include "platform/TDateTime.h"
#include "ui/report/QuorReport.h"

#include <QImage>
#include <QString>
#include <functional>

class QPainter;
class QWidget;

// The chart's frame on the report page, in millimetres.
inline constexpr double GraphReportChartWidthMm = 283;
inline constexpr double GraphReportChartHeightMm = 154;

struct TChartReportSettings {
    QString Title;
    QString ObjectName;
    bool ShowObjectName = false;
    TDateTime DateFrom = 0, DateTo = 0, CreatedAt = 0;
    // The chart, drawn onto the page (as vectors when set, else the picture).
    std::function<void(QPainter &, const QRect &)> DrawChart;
    QImage ChartBitmap;
    QImage Logo;
    QString WebLink;
    QString PublisherWebLink;
    QString VerificationText1, VerificationText2;
    bool ShowCredit = true;  // the two credit lines; off for the own-brand company
};

// What FillReportSettings reads besides the branding file.
struct TChartReportSources {
    QString ChartTitle;
    TDateTime From = 0, To = 0, Now = 0;
    QString BrandingIni;   // may be missing
    QString ExeFolder;     // the logo named by the branding file lies here
    QString Language = "EN";
    QString CompanyName;
};

// The publisher's web addresses: national for the language "CS", international otherwise.
QString PublisherWebAddress(const QString &ALanguage);
TChartReportSettings FillReportSettings(const TChartReportSources &ASources);
TQuorReport BuildGraphReport(const TChartReportSettings &ASettings);

// The file a report is written to: an absolute path as it stands, a bare name in the documents
// folder with ".pdf" added unless it ends in it.
QString GraphReportFileName(const QString &AEdit, const QString &ADocuments);
// Creates the folder and writes the report, asking before replacing an existing file. True when
// written; failures are shown to the user.
bool WriteGraphReportPdf(QWidget *AParent, const TQuorReport &AReport, const QString &AFileName);
// The report window: file name, "Report to PDF", "Print report", "Close".
void ShowGraphReport(QWidget *AParent, const TChartReportSettings &ASettings);
