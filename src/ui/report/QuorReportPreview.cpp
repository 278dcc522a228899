/*
 * Shows a report one page at a time in a dialog, with controls for paging, zoom, printing and PDF.
 * Paging and zooming both end in ShowPage, which renders the page at m_dpi and brings the spin box
 * and buttons into line with it. m_page counts from 0, the spin box from 1. The report is held by
 * reference, so it must outlive the dialog. ExecReportDialog runs a dialog modally unless a
 * function was set through ReportDialogExec.
 */
#include "ui/report/QuorReportPreview.h"

#include "platform/SlotGuard.h"
#include "ui/QuorGuiUtils.h"
#include "ui/report/QuorReport.h"
#include "ui/report/QuorReportOutput.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *tool(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *b = new QToolButton(AParent);
    b->setObjectName(AName);
    b->setText(AText);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TQuorReportPreview::TQuorReportPreview(const TQuorReport &AReport, QWidget *AParent)
    : QDialog(AParent), m_report(AReport)
{
    setObjectName("fQuorReportPreview");
    setWindowTitle(AReport.DocumentTitle);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    bFirst = tool(this, "bFirst", tr("|<"));
    bPrior = tool(this, "bPrior", tr("<"));
    sePage = new QSpinBox(this);
    sePage->setObjectName("sePage");
    // An empty report still gets the valid range 1 to 1. The range is set before valueChanged is
    // connected, so it requests no page.
    sePage->setRange(1, std::max(1, AReport.PageCount()));
    lPageCount = new QLabel(tr("/ %1").arg(AReport.PageCount()), this);
    bNext = tool(this, "bNext", tr(">"));
    bLast = tool(this, "bLast", tr(">|"));
    bZoomOut = tool(this, "bZoomOut", tr("-"));
    bZoomIn = tool(this, "bZoomIn", tr("+"));
    bPrint = tool(this, "bPrint", tr("Print"));
    bPdf = tool(this, "bPdf", tr("PDF"));
    for (QWidget *w : {static_cast<QWidget *>(bFirst), static_cast<QWidget *>(bPrior), static_cast<QWidget *>(sePage),
                       static_cast<QWidget *>(lPageCount), static_cast<QWidget *>(bNext), static_cast<QWidget *>(bLast),
                       static_cast<QWidget *>(bZoomOut), static_cast<QWidget *>(bZoomIn)})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(bPrint);
    bar->addWidget(bPdf);
    root->addLayout(bar);
    sbPage = new QScrollArea(this);
    sbPage->setObjectName("sbPage");
    sbPage->setAlignment(Qt::AlignCenter);
    lPage = new QLabel(sbPage);
    lPage->setObjectName("lPage");
    sbPage->setWidget(lPage);
    root->addWidget(sbPage, 1);

    // The connections below capture go by value, because they outlive this constructor.
    const auto go = [this](int APage) { SlotGuard::run([this, APage] { ShowPage(APage); }); };
    connect(bFirst, &QToolButton::clicked, this, [go] { go(0); });
    connect(bPrior, &QToolButton::clicked, this, [this, go] { go(m_page - 1); });
    connect(bNext, &QToolButton::clicked, this, [this, go] { go(m_page + 1); });
    connect(bLast, &QToolButton::clicked, this, [this, go] { go(m_report.PageCount() - 1); });
    connect(sePage, &QSpinBox::valueChanged, this, [go](int AValue) { go(AValue - 1); });
    const auto zoom = [this](double AFactor) {
        // From 96 one step in gives 120 and one step out from there gives 96 again; at the limits
        // of 36 and 300 the steps no longer cancel out.
        m_dpi = std::clamp(m_dpi * AFactor, 36.0, 300.0);
        const int page = m_page;
        // ShowPage returns early for the page already shown, so m_page is reset to force a repaint
        // at the new resolution.
        m_page = -1;
        SlotGuard::run([this, page] { ShowPage(page); });
    };
    connect(bZoomIn, &QToolButton::clicked, this, [zoom] { zoom(1.25); });
    connect(bZoomOut, &QToolButton::clicked, this, [zoom] { zoom(0.8); });
    connect(bPrint, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { PrintReportWithDialog(this, m_report); }); });
    connect(bPdf, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { ExportReportPdf(this, m_report); }); });

    ShowPage(0);
    // The whole page where the screen has room for it, never more than the screen.
    PlaceFittingScreen(this, QSize(1000, 1100));
}

void TQuorReportPreview::ShowPage(int APage)
{
    // Out-of-range requests are clamped here, so the callers can pass m_page - 1 or m_page + 1
    // unchecked. With no pages the result is page 0.
    const int page = std::clamp(APage, 0, std::max(0, m_report.PageCount() - 1));
    if (page == m_page)
        return;
    m_page = page;
    const QImage img = RenderReportPage(m_report, page, m_dpi);
    ++m_painted;
    lPage->setPixmap(QPixmap::fromImage(img));
    // The scroll area does not resize its widget, so the label must take the picture's size for
    // the scroll bars to follow a zoom.
    lPage->resize(img.size());
    // Keeps setValue from coming back through valueChanged as another page request.
    const QSignalBlocker block(sePage);
    sePage->setValue(page + 1);
    bFirst->setEnabled(page > 0);
    bPrior->setEnabled(page > 0);
    bNext->setEnabled(page + 1 < m_report.PageCount());
    bLast->setEnabled(page + 1 < m_report.PageCount());
}

std::function<int(QDialog &)> &ReportDialogExec()
{
    // Returned by reference, so assigning to the result installs a replacement; while it is empty,
    // ExecReportDialog uses the dialog's own exec.
    static std::function<int(QDialog &)> exec;
    return exec;
}

int ExecReportDialog(QDialog &ADialog)
{
    if (const auto &e = ReportDialogExec())
        return e(ADialog);
    return ADialog.exec();
}
