#include "graph/print/GraphOutputActions.h"

#include "graph/chart/ChartView.h"
#include "graph/print/GraphOutput.h"
#include "graph/window/uLightGraph.h"
#include "model/QuorAppFolders.h"
#include "platform/OsHelpers.h"
#include "platform/SlotGuard.h"

#include <algorithm>
#include <cmath>
#include <memory>

TChartReportSettings GraphFormReportSettings(TfGraphForm &AForm)
{
    TChartReportSources src;
    const TChartModel &chart = AForm.Chart();
    src.ChartTitle = chart.Title.Text.join(' ');
    // The range drawn: an automatic or unzoomed axis holds stale limits of its own.
    chart.EffectiveRange(axBottom, src.From, src.To);
    src.Now = dt::fromQDateTime(QDateTime::currentDateTime());
    src.BrandingIni = QuorAppFolders::BrandingIniFile;
    src.ExeFolder = QuorAppFolders::ExeFolder;
    src.CompanyName = QuorAppFolders::CompanyName;
    // The language chosen in the language menu picks the publisher's address.
    if (QuorAppFolders::AppRegIni) {
        const QString code = readLanguageOverride(*QuorAppFolders::AppRegIni);
        if (!code.isEmpty())
            src.Language = code;
    }
    TChartReportSettings s = FillReportSettings(src);
    // The report prints its own title: the chart is drawn without it.
    if (TChartView *view = AForm.chMainChart) {
        TChartModel &model = AForm.Chart();
        const bool titleShown = model.Title.Visible;
        model.Title.Visible = false;
        view->Refresh();
        s.ChartBitmap = ChartImageOnWhite(*view);
        // On the page the chart is drawn as vectors, laid out at the proportions of its frame
        // there (as wide as on the screen), so that it is scaled alike both ways: neither
        // squashed nor blurred, its texts as they are.
        const int width = std::max(view->width(), 400);
        const QSize layout(width, int(std::lround(width * GraphReportChartHeightMm / GraphReportChartWidthMm)));
        auto picture = std::make_shared<const QPicture>(view->ToPicture(layout));
        s.DrawChart = [picture, layout](QPainter &APainter, const QRect &ATarget) {
            TChartView::DrawChartPicture(APainter, *picture, layout, ATarget);
        };
        model.Title.Visible = titleShown;
        view->Refresh();
    }
    return s;
}

void InstallGraphOutputActions(TfGraphForm &AForm)
{
    TfGraphForm *form = &AForm;
    form->SetToolAction(QStringLiteral("sbCopyToClipboard"), [form] {
        if (form->chMainChart)
            CopyChartToClipboard(*form->chMainChart);
    });
    // The window shows database and online data: no data file, device number 0.
    form->SetToolAction(QStringLiteral("sbPDFExport"), [form] {
        if (form->chMainChart)
            ExportChartPdf(form, *form->chMainChart, {}, 0);
    });
    form->SetToolAction(QStringLiteral("SbReport"), [form] { ShowGraphReport(form, GraphFormReportSettings(*form)); });
    form->SetToolAction(QStringLiteral("sbPrintGraph"), [form] { SlotGuard::run([form] { form->PrintGraph(false); }); });
    form->SetToolAction(QStringLiteral("SbInstantPrint"), [form] { SlotGuard::run([form] { form->PrintGraph(true); }); });
}
