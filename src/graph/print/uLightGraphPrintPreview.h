#pragma once
// The paged print preview of the graph window's chart and its printing. The preview sets the
// chart up page by page (time slice, visible series) as the page plan says, shows the page
// shaped like the printer's paper and prints every page from there.
#include "graph/print/GraphPrintPlan.h"

#include <QDialog>
#include <QImage>
#include <QMarginsF>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QRadioButton;
class QToolButton;
class TChartModel;
class TChartView;
class TGraphSeriesModel;
class TVireoChartListBox;

// The chart a printout is made of and the window's hooks for it.
struct TGraphPrintSource {
    TChartView *View = nullptr;             // its model is changed page by page
    TGraphSeriesModel *Series = nullptr;    // tells alarm series apart; may be null
    TVireoChartListBox *ListBox = nullptr;  // kept, not used
    QWidget *InfoParent = nullptr;          // where the printer search is told
    std::function<void()> OnPageSetUp;      // the window re-stacks its bands for the shown series
    std::function<void(int AAxis, int AMinOffset, int AMaxOffset)> SetAxisOffsets;
};

// Fills the parameters from the chart as shown and, unless ANoDialog, runs the settings
// dialog (false when it is cancelled). A chart without a visible back gradient gets one of its
// own colour (AGradientAdded), which the caller removes after printing.
bool PreparePrintParams(TGraphPrintParams &AParams, TChartModel &AChart, bool &AGradientAdded, bool ANoDialog,
                        QWidget *AParent = nullptr);

// Whether pages can go to the printer: a file printer always can; otherwise the printer set,
// else another installed one. Says "No printer found." when there is none.
bool CheckPrinter(QWidget *AInfoParent, QPrinter &APrinter);

// Draws the chart onto a page: APage is the whole sheet in device pixels, the margins are
// millimetres inside it. Smooth draws a picture of the chart instead of its vectors.
void PaintGraphPage(QPainter &APainter, TChartView &AView, const QRectF &APage, double APixelsPerMm,
                    const QMarginsF &AMarginsMm, bool ASmooth);

// Prints APageCount pages, each set up by AOnPage(page, true) first and drawn by ADraw. A
// failure aborts the job and raises.
void PrintPages(QPrinter &APrinter, int APageCount, const std::function<void(int, bool)> &AOnPage,
                const std::function<void(QPainter &, const QRectF &, double)> &ADraw);

class TfGraphPreview : public QDialog {
    Q_OBJECT
public:
    TfGraphPreview(const TGraphPrintSource &ASource, const TGraphPagePlan &APlan, const QMarginsF &AMarginsMm,
                   QWidget *AParent = nullptr);
    ~TfGraphPreview() override;

    const TGraphPagePlan &Plan() const { return m_plan; }
    int PageCount() const { return m_plan.PageCount(); }
    int TimePages() const { return m_plan.TimePages; }
    int ChannelPages() const { return m_plan.ChannelPages; }
    int CurrentPage = 1;
    int TimePage = 1;
    int ChannelPage = 1;

    QPrinter &Printer() { return *m_printer; }
    // Sets the chart up for a page; when not printing, the preview shows it.
    void ShowPreviewPage(int APage, bool APrinting);
    void GoToPage(int APage);
    // Prints every page and closes the preview (an error is told, then the preview closes).
    void BPrintClick();
    // The page as shown (paper shape, margins frame when ticked).
    QImage PageImage() const { return m_pageImage; }
    QString PageLabelText() const;

    QToolButton *BFirst = nullptr, *BPrior = nullptr, *BNext = nullptr, *BLast = nullptr;
    QLabel *LabPage = nullptr;
    QComboBox *CbPrinters = nullptr;
    QPushButton *BSetup = nullptr;
    QRadioButton *RbPortrait = nullptr, *RbLandscape = nullptr;
    QCheckBox *CbViewMargins = nullptr, *CbSmooth = nullptr, *CbProportional = nullptr;
    QPushButton *BPrint = nullptr, *BClose = nullptr;
    QLabel *PagePanel = nullptr;

    // Shows the preview modally; tests replace it so that nothing blocks.
    static std::function<int(TfGraphPreview *)> ExecHook;
    // Sets up every new preview's printer (tests send the pages to a PDF file).
    static std::function<void(QPrinter &)> PrinterSetUpHook;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void BuildControls();
    void FillPrinters();
    void PrinterChosen(int AIndex);
    void SetOrientation(bool ALandscape);
    void RenderPage();
    void UpdatePageButtons();

    TGraphPrintSource m_source;
    TGraphPagePlan m_plan;
    QMarginsF m_margins;
    std::unique_ptr<QPrinter> m_printer;
    QImage m_pageImage;
    bool m_filling = false;
};

// "Print": the settings dialog, the axes as chosen, then the paged preview. AOffsetsRemoved
// tells the caller that axis pixel offsets were cleared.
void PrintGraphWithDialog(QWidget *AParent, const TGraphPrintSource &ASource, bool &AOffsetsRemoved);
// "Print current screen": one page of the chart as shown, small margins, no dialog.
void PreviewGraph(QWidget *AParent, const TGraphPrintSource &ASource);
