/*
 * Gathers the texts, dates and logo of the chart report, lays them out on one page and offers the
 * result in a dialog for a PDF file or a printer. FillReportSettings puts the branding file's
 * values over the defaults but leaves the chart itself to its caller, who sets DrawChart or
 * ChartBitmap. BuildGraphReport moves a copy of these settings into a paint callback, so the page
 * is drawn only when an output asks for it. ShowGraphReport builds the report once, and both of
 * its output buttons use that same report.
 */
#include "graph/print/GraphReport.h"

#include "model/QuorAppFolders.h"
#include "platform/IniFile.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"
#include "ui/QuorUiImages.h"
#include "ui/report/QuorPdfFeedback.h"
#include "ui/report/QuorReportOutput.h"
#include "ui/report/QuorReportPreview.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <QStyleOptionFrame>
#include <QStyle>
#include <QLocale>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

using namespace rsid;

namespace {

const char *const SectionChartReport = "ChartReport";

// The date follows the default locale's short form, while the time is fixed to 24 hours with
// seconds.
QString ReportDateTime(TDateTime AValue)
{
    const QDateTime d = dt::toQDateTime(AValue);
    return QLocale().toString(d.date(), QLocale::ShortFormat) + " " + d.time().toString("HH:mm:ss");
}

QImage LoadLogo(const QString &AExeFolder, const QString &AName)
{
    // A logo file that cannot be read must not stop the report: the built-in logo stands in.
    if (!AName.isEmpty()) {
        QImage logo(QDir(AExeFolder).filePath(AName));
        if (!logo.isNull())
            return logo;
    }
    return QuorUiImages::Logo().toImage();
}

} // namespace

// The comparison ignores case, and every language other than "CS", an empty one included, gets the
// international address.
QString PublisherWebAddress(const QString &ALanguage)
{
    // Build settings (QUOR_PUBLISHER_WEB, QUOR_PUBLISHER_WEB_CS).
    return ALanguage.compare("CS", Qt::CaseInsensitive) == 0 ? QStringLiteral(QUOR_PUBLISHER_WEB_CS)
                                                              : QStringLiteral(QUOR_PUBLISHER_WEB);
}

// Defaults are set first and branding values replace them, so a missing file or key still leaves a
// usable text.
TChartReportSettings FillReportSettings(const TChartReportSources &ASources)
{
    TChartReportSettings s;
    const QString publisher = PublisherWebAddress(ASources.Language);
    s.Title = ASources.ChartTitle;
    s.WebLink = publisher;
    s.VerificationText1 = rs(RptCreated);
    s.VerificationText2 = rs(RptApproved);
    QString logoName;
    if (!ASources.BrandingIni.isEmpty() && QFileInfo::exists(ASources.BrandingIni)) {
        const TIniFile ini(ASources.BrandingIni);
        // With this switch on, the chart's title moves down to the object name line and the
        // heading comes from the branding file, or is "Report" if the file names none.
        if (ini.ReadBool(SectionChartReport, "ObjectName", false)) {
            s.Title = ini.ReadString(SectionChartReport, "StaticReportTitle", "Report");
            s.ObjectName = ASources.ChartTitle;
            s.ShowObjectName = true;
        }
        logoName = ini.ReadString(SectionChartReport, "LogoFileName");
        s.WebLink = ini.ReadString(SectionChartReport, "WebLink", publisher);
        // Set only with a branding file. Without one, WebLink already shows the publisher's
        // address and this credit line stays empty.
        s.PublisherWebLink = publisher;
        // The default handed over is the resource text set above, so a missing key keeps it.
        s.VerificationText1 = ini.ReadString(SectionChartReport, "VerificationText1", s.VerificationText1);
        s.VerificationText2 = ini.ReadString(SectionChartReport, "VerificationText2", s.VerificationText2);
    }
    s.Logo = LoadLogo(ASources.ExeFolder, logoName);
    s.DateFrom = ASources.From;
    s.DateTo = ASources.To;
    s.CreatedAt = ASources.Now;
    s.ShowCredit = ASources.CompanyName.toLower() != "zorv";
    return s;
}

TQuorReport BuildGraphReport(const TChartReportSettings &ASettings)
{
    TQuorReport report;
    // A4 landscape; the band lies 5 mm below the page's top edge, positions from its corner.
    report.PageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 5, 0, 0),
                                    QPageLayout::Millimeter);
    report.DocumentTitle = ASettings.Title;
    // The lowest item, the logo's box, ends at 189 + 12 = 201 mm and so fits the band. With the 5
    // mm margin the band ends at 209 mm of the page's 210.
    report.Title.Height = 204;
    // The callback holds its own copy, so the report may outlive ASettings. Whatever DrawChart
    // refers to must still live as long as the report is painted.
    const TChartReportSettings s = ASettings;
    report.Title.Paint = [s](const TQuorReportCanvas &c, const QRectF &band, const TQuorReportPageInfo &) {
        const QPointF o = band.topLeft();
        // Left, top, width and height are millimetres from the band's corner.
        auto at = [o](double l, double t, double w, double h) { return QRectF(o.x() + l, o.y() + t, w, h); };
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        // This gives 9.75 points; the same conversion turns the heading's 16 pixels into 12
        // points.
        const double pt = 13 * 72.0 / 96;  // 13 pixels at 96 dpi
        c.SetFont(16 * 72.0 / 96, true);
        c.Text(at(60, 4, 180, 5), Qt::AlignCenter, s.Title);
        c.SetFont(pt);
        if (s.ShowObjectName) {
            c.Text(at(6, 10, 38, 5), left, rs(RptObjectName) + ":");
            c.Text(at(45, 10, 124, 5), left, s.ObjectName);
        }
        c.Text(at(6, 16, 10, 5), left, "Data");
        c.Text(at(17, 16, 13, 5), left, rs(RptFrom) + ":");
        c.Text(at(31, 16, 40, 5), left, ReportDateTime(s.DateFrom));
        c.Text(at(72, 16, 13, 5), left, rs(RptTo) + ":");
        c.Text(at(86, 16, 40, 5), left, ReportDateTime(s.DateTo));
        // The frame spans 6 to 289 mm across, the same right end as the line under the signatures,
        // and 22 to 176 mm down, which leaves 6 mm before the signature texts at 182.
        const QRect chartPx = c.Px(at(6, 22, GraphReportChartWidthMm, GraphReportChartHeightMm)).toRect();
        // The drawing function wins when both are set; with neither, the frame stays empty.
        if (s.DrawChart) {
            s.DrawChart(c.Painter(), chartPx);
        } else if (!s.ChartBitmap.isNull()) {
            c.Painter().setRenderHint(QPainter::SmoothPixmapTransform);
            // The picture is stretched to the whole frame, so one with proportions other than 283
            // to 154 is distorted.
            c.Painter().drawImage(chartPx, s.ChartBitmap);
        }
        c.Text(at(6, 182, 25, 5), left, s.VerificationText1 + ":");
        c.Text(at(150, 182, 25, 5), left, s.VerificationText2 + ":");
        c.Line(QPointF(o.x() + 5, o.y() + 188), QPointF(o.x() + 289, o.y() + 188));
        if (!s.Logo.isNull()) {
            const QRectF box = c.Px(at(6, 189, 37, 12));
            // The logo gets the largest size that fits 37 by 12 mm with its proportions kept,
            // placed at the box's top left: 400 by 100 pixels become 37 by 9.25 mm.
            const QSizeF fit = QSizeF(s.Logo.size()).scaled(box.size(), Qt::KeepAspectRatio);
            c.Painter().setRenderHint(QPainter::SmoothPixmapTransform);
            c.Painter().drawImage(QRectF(box.topLeft(), fit), s.Logo);
        }
        c.Text(at(46, 189, 54, 5), left, s.WebLink);
        if (s.ShowCredit) {
            c.Text(at(110, 189, 75, 5), Qt::AlignCenter, rs(RptCreatedIn));
            c.Text(at(110, 195, 75, 5), Qt::AlignCenter, s.PublisherWebLink);
        }
        c.Text(at(240, 189, 50, 5), Qt::AlignRight | Qt::AlignVCenter, ReportDateTime(s.CreatedAt));
    };
    report.Prepare();
    return report;
}

// A bare "june" becomes "june.pdf" in the documents folder and "june.PDF" keeps its ending, since
// the last four characters are compared in lower case. An absolute path gets no ending added.
QString GraphReportFileName(const QString &AEdit, const QString &ADocuments)
{
    const QString name = AEdit.trimmed();
    if (QDir::isAbsolutePath(name))
        return name;
    return QDir(ADocuments).filePath(name.right(4).toLower() == ".pdf" ? name : name + ".pdf");
}

bool WriteGraphReportPdf(QWidget *AParent, const TQuorReport &AReport, const QString &AFileName)
{
    const QFileInfo fi(AFileName);
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // stops the report here.
    if (!QDir().mkpath(fi.absolutePath())) {
        uiSeam().error(AParent, QObject::tr("Error"), rs(RptInvalidPath));
        return false;
    }
    return WritePdfWithFeedback(AParent, AFileName, [&] { return WriteReportPdf(AReport, AFileName); });
}

void ShowGraphReport(QWidget *AParent, const TChartReportSettings &ASettings)
{
    // The slots below capture this report, the dialog and the file name field by reference, so
    // they may run only while this function does.
    const TQuorReport report = BuildGraphReport(ASettings);
    QDialog dlg(AParent);
    dlg.setObjectName("fLightGraphReport");
    dlg.setWindowTitle(QObject::tr("Report"));
    auto *edit = new QLineEdit(QDir(QuorAppFolders::DocumentsFolder).filePath("chartReport.pdf"), &dlg);
    edit->setObjectName("EdFileName");
    // The offered path is shown whole (the documents folder can be deep), up to a width that
    // still leaves the dialog on an ordinary screen.
    {
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        const int text = edit->fontMetrics().horizontalAdvance(edit->text() + QStringLiteral("  "));
        const QSize need = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(text, edit->fontMetrics().height()), edit);
        // The style adds its frame to the text's width. A path that needs 1200 pixels gets a
        // minimum of 900 and scrolls inside the field.
        edit->setMinimumWidth(std::min(need.width(), 900));
    }
    auto *browse = new QPushButton("...", &dlg);
    browse->setObjectName("SbBrowse");
    auto *toPdf = new QPushButton(QObject::tr("Report to PDF"), &dlg);
    toPdf->setObjectName("SbReportPDF");
    auto *print = new QPushButton(QObject::tr("Print report"), &dlg);
    print->setObjectName("SbReportPrint");
    auto *close = new QPushButton(QObject::tr("Close"), &dlg);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QObject::tr("File name"), &dlg));
    row->addWidget(edit, 1);
    row->addWidget(browse);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(toPdf);
    buttons->addWidget(print);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *lay = new QVBoxLayout(&dlg);
    // addLayout hands both rows to the dialog's layout, which is why they were created without a
    // parent.
    lay->addLayout(row);
    lay->addLayout(buttons);
    QObject::connect(browse, &QPushButton::clicked, &dlg, [&] {
        const QString chosen = uiSeam().saveFileName(&dlg, QObject::tr("Report"), edit->text(),
                                                     "pdf files (*.pdf);;all files (*.*)", {}, false);
        // An empty answer leaves the field as it was. The ending is added under the "all files"
        // filter too, so "june.txt" becomes "june.txt.pdf".
        if (!chosen.isEmpty())
            edit->setText(chosen.right(4).toLower() == ".pdf" ? chosen : chosen + ".pdf");
    });
    QObject::connect(toPdf, &QPushButton::clicked, &dlg, [&] {
        // The field is read at the click, so a name typed by hand counts as well. The result can
        // be ignored because WriteGraphReportPdf shows its own failures, and the dialog stays open
        // for another try.
        WriteGraphReportPdf(&dlg, report, GraphReportFileName(edit->text(), QuorAppFolders::DocumentsFolder));
    });
    QObject::connect(print, &QPushButton::clicked, &dlg, [&] {
        // Without a printer the print dialog could only offer a file: say so; "Report to PDF"
        // still writes one.
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            uiSeam().warning(&dlg, rs(GrWarning), rs(GrNoPrinter));
            return;
        }
        PrintReportWithDialog(&dlg, report);
    });
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::reject);
    ExecReportDialog(dlg);
}
