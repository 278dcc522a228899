/*
 * Takes a graph printout from the choice of settings through an on-screen preview to the printer.
 * PrintGraphWithDialog and PreviewGraph prepare the parameters and make the page plan while the
 * chart still has its original axes and visibility, then RunPreview opens a TfGraphPreview over
 * that plan. For each page the preview changes the live chart model, its bottom axis and the
 * visibility of its series, and draws the same view to the screen or the paper. The axes and
 * visibility are not put back here, so the caller has to save them before and restore them after;
 * only an added gradient is hidden again.
 */
#include "graph/print/uLightGraphPrintPreview.h"

#include "graph/chart/ChartView.h"
#include "graph/print/uLightGraphPrintSetting.h"
#include "graph/window/TGraphSeriesModel.h"
#include "model/QuorExceptions.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace rsid;

// When set, this runs in place of exec() in RunPreview, after the first page is laid out and the
// printer is accepted.
std::function<int(TfGraphPreview *)> TfGraphPreview::ExecHook;
// The constructor calls this before it fills the printer list, so the hook can still name an
// output file or another printer.
std::function<void(QPrinter &)> TfGraphPreview::PrinterSetUpHook;

namespace {

// Rounds to four decimals, halves away from zero: 1.23456 becomes 1.2346.
double round4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// The hourglass for as long as the object lives.
struct WaitCursor {
    // Qt stacks override cursors, so each one set needs exactly one restore; the destructor
    // provides it even when an exception passes.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The small panel over the chart that tells what the printer search is doing.
class InfoPanel {
public:
    explicit InfoPanel(QWidget *AParent)
    {
        // Without a parent no frame is created and Show does nothing.
        if (!AParent)
            return;
        m_frame = new QFrame(AParent);
        m_frame->setObjectName(QStringLiteral("PnlPrintInfo"));
        m_frame->setFrameShape(QFrame::Box);
        m_frame->setAutoFillBackground(true);
        auto *lay = new QHBoxLayout(m_frame);
        m_label = new QLabel(m_frame);
        lay->addWidget(m_label);
    }
    // Deleting the frame also deletes its label. The parent widget must outlive this object,
    // because a dying parent would delete the frame first and leave this pointer dangling.
    ~InfoPanel() { delete m_frame; }
    void Show(const QString &AText)
    {
        if (!m_frame)
            return;
        m_label->setText(AText);
        // The new text changes the panel's size, so it is fitted before the centre is worked out:
        // a panel 200 wide in a parent 400 wide starts at 100.
        m_frame->adjustSize();
        QWidget *p = m_frame->parentWidget();
        m_frame->move((p->width() - m_frame->width()) / 2, (p->height() - m_frame->height()) / 2);
        m_frame->show();
        m_frame->raise();
        // The printer calls that follow keep the event loop waiting, so the panel has to be
        // painted now to be seen at all.
        QCoreApplication::processEvents();
    }

private:
    QFrame *m_frame = nullptr;
    QLabel *m_label = nullptr;
};

std::vector<TPrintSeriesRole> SeriesRoles(const TGraphPrintSource &ASource)
{
    const TChartModel &chart = *ASource.View->Model();
    std::vector<TPrintSeriesRole> roles(std::size_t(chart.SeriesCount()));
    // Roles are matched by index, which works only if the series model and the chart hold the same
    // number of series. Otherwise all roles keep their defaults and every series counts as a
    // channel.
    if (ASource.Series && ASource.Series->Count() == chart.SeriesCount())
        for (int i = 0; i < chart.SeriesCount(); ++i)
            roles[std::size_t(i)] = {ASource.Series->Info(i).IsAlarm, ASource.Series->Info(i).CurveNumber};
    return roles;
}

// Has to be called before the first ShowPreviewPage, which overwrites these flags with those of
// its page.
std::vector<bool> SeriesShown(const TChartModel &AChart)
{
    std::vector<bool> shown;
    for (int i = 0; i < AChart.SeriesCount(); ++i)
        shown.push_back(AChart.Series(i).Look.Active);
    return shown;
}

TGraphPrintRanges PrintRanges(const TChartModel &AChart)
{
    TGraphPrintRanges r;
    AChart.EffectiveRange(axBottom, r.ScreenLo, r.ScreenHi);
    bool any = false;
    for (int i = 0; i < AChart.SeriesCount(); ++i) {
        double lo, hi;
        if (!AChart.Series(i).Data.XRange(lo, hi))
            continue;
        // The first series with data sets the limits; merging with the initial 0 would stretch the
        // range back to day 0. Hidden series count too: 45000.2 to 45000.8 and 45000.1 to 45000.5
        // together give 45000.1 to 45000.8.
        r.DataLo = any ? std::min(r.DataLo, lo) : lo;
        r.DataHi = any ? std::max(r.DataHi, hi) : hi;
        any = true;
    }
    // With no data at all, the range on the screen stands in for the record.
    if (!any) {
        r.DataLo = r.ScreenLo;
        r.DataHi = r.ScreenHi;
    }
    return r;
}

// The axes as the dialog chose: the time range and the value scales.
void ApplyPrintAxes(const TGraphPrintParams &p, const TGraphPrintSource &ASource, bool &AOffsetsRemoved)
{
    TChartModel &chart = *ASource.View->Model();
    // Clears the offsets in the window, if it gave a callback, and in the chart model, so that the
    // axis ends at the limits chosen in the dialog.
    auto offsets = [&](int axis) {
        AOffsetsRemoved = true;
        if (ASource.SetAxisOffsets)
            ASource.SetAxisOffsets(axis, 0, 0);
        chart.Axis(axis).MinimumOffset = chart.Axis(axis).MaximumOffset = 0;
    };
    AxisLook &bottom = chart.Axis(axBottom);
    // XScale 1 matches neither branch and leaves the axis as the screen shows it; YScale 1 does
    // the same further down. If the printout is divided by time, ShowPreviewPage later replaces
    // the bottom range with the page's slice.
    if (p.XScale == 0) {
        bottom.Automatic = true;
    } else if (p.XScale == 2) {
        offsets(axBottom);
        bottom.Automatic = false;
        bottom.Minimum = p.XStart;
        bottom.Maximum = p.XEnd;
    }
    if (p.YScale == 0) {
        chart.Axis(axLeft).Automatic = chart.Axis(axRight).Automatic = true;
    } else if (p.YScale == 2) {
        for (int a : {axLeft, axRight}) {
            offsets(a);
            AxisLook &l = chart.Axis(a);
            l.Automatic = false;
            l.Minimum = a == axLeft ? p.YMin : p.Y2Min;
            l.Maximum = a == axLeft ? p.YMax : p.Y2Max;
        }
    }
    chart.Touch();
}

// Runs the preview over a plan and removes the gradient that the printout added.
void RunPreview(QWidget *AParent, const TGraphPrintSource &ASource, const TGraphPagePlan &APlan,
                const QMarginsF &AMargins, bool AGradientAdded)
{
    TChartModel &chart = *ASource.View->Model();
    // The destructor hides the gradient again on every way out, the early return without a printer
    // and an exception included. It is declared before the preview and therefore runs after the
    // preview is gone.
    struct GradientBack {
        TChartModel &chart;
        bool added;
        ~GradientBack()
        {
            if (added) {
                chart.Panel.Gradient.Visible = false;
                chart.Touch();
            }
        }
    } back{chart, AGradientAdded};
    TfGraphPreview preview(ASource, APlan, AMargins, AParent);
    preview.ShowPreviewPage(1, false);
    if (!CheckPrinter(ASource.InfoParent, preview.Printer()))
        return;
    if (TfGraphPreview::ExecHook)
        TfGraphPreview::ExecHook(&preview);
    else
        preview.exec();
}

} // namespace

// Fills the parameters from the chart as shown, so that the dialog starts from those values, and
// then lets the dialog change them. False means the dialog was not accepted, and the chart is
// still unchanged. After true, AGradientAdded tells the caller whether a gradient has to be hidden
// again.
bool PreparePrintParams(TGraphPrintParams &AParams, TChartModel &AChart, bool &AGradientAdded, bool ANoDialog,
                        QWidget *AParent)
{
    AGradientAdded = false;
    double lo, hi;
    AChart.EffectiveRange(axBottom, lo, hi);
    AParams.XStart = lo;
    AParams.XEnd = hi;
    AChart.EffectiveRange(axLeft, lo, hi);
    // Value limits are rounded, but the time limits above keep full precision: four decimals of a
    // day would be steps of 8.64 seconds.
    AParams.YMin = round4(lo);
    AParams.YMax = round4(hi);
    AChart.EffectiveRange(axRight, lo, hi);
    AParams.Y2Min = round4(lo);
    AParams.Y2Max = round4(hi);
    AParams.HasY2 = AChart.Axis(axRight).Visible && AChart.AxisInUse(axRight);
    AParams.ChanSeparately = false;
    AParams.Alarm = true;
    AParams.SelectedChannelsOnly = true;
    AParams.GraphLeft = AParams.GraphRight = AParams.GraphTop = AParams.GraphBottom = 0;
    if (!ANoDialog && !ShowPrintSettings(AParams, AParent))
        return false;
    // A gradient that is already visible is kept as it is, and AGradientAdded stays false so that
    // nobody hides it later.
    if (!AChart.Panel.Gradient.Visible) {
        // The page gets the chart's own colour behind it, as the screen shows it.
        ChartGradient &g = AChart.Panel.Gradient;
        g.Visible = true;
        // With the same colour at all three stops the gradient looks like a plain fill.
        g.StartColor = g.MidColor = g.EndColor = AChart.Panel.Color;
        AGradientAdded = true;
        AChart.Touch();
    }
    return true;
}

// Accepts the printer as it stands if it is usable, otherwise switches APrinter to the system's
// default printer or, without one, to the first installed. The user is warned when that fails too.
bool CheckPrinter(QWidget *AInfoParent, QPrinter &APrinter)
{
    bool usable = false;
    {
        // The cursor and the panel belong to this inner block, so both are gone before the warning
        // opens.
        WaitCursor wait;
        InfoPanel panel(AInfoParent);
        panel.Show(rs(GrPrinterSearch));
        // Without any printer Qt falls back to PDF output: only a file named for it is usable.
        if (APrinter.outputFormat() == QPrinter::PdfFormat) {
            usable = !APrinter.outputFileName().isEmpty();
        } else if (APrinter.isValid() && !APrinter.printerName().isEmpty()) {
            usable = true;
        } else {
            const QStringList names = QPrinterInfo::availablePrinterNames();
            if (!names.isEmpty()) {
                panel.Show(rs(GrPrinterChanging));
                const QString def = QPrinterInfo::defaultPrinterName();
                // The list was just found not to be empty, so first() is valid here.
                APrinter.setPrinterName(def.isEmpty() ? names.first() : def);
                usable = APrinter.isValid();
            }
        }
    }
    if (!usable)
        uiSeam().warning(AInfoParent ? AInfoParent->window() : nullptr, rs(GrWarning), rs(GrNoPrinter));
    return usable;
}

// Margins are measured from the paper's edge and turned into device pixels: at 600 dots per inch,
// about 23.62 pixels per mm, a margin of 10 mm takes off 236 pixels.
void PaintGraphPage(QPainter &APainter, TChartView &AView, const QRectF &APage, double APixelsPerMm,
                    const QMarginsF &AMarginsMm, bool ASmooth)
{
    const QRectF target = APage.adjusted(AMarginsMm.left() * APixelsPerMm, AMarginsMm.top() * APixelsPerMm,
                                         -AMarginsMm.right() * APixelsPerMm, -AMarginsMm.bottom() * APixelsPerMm);
    // Margins wider than the page make the width or height negative; such a page stays blank.
    if (target.width() < 2 || target.height() < 2)
        return;
    if (!ASmooth) {
        AView.RenderTo(APainter, target.toRect());
        return;
    }
    // A picture at about 150 pixels per inch: smooth lines on any printer.
    const double scale = std::min(1.0, 150.0 / 25.4 / APixelsPerMm);
    // At 600 dots per inch the scale is 150 / 600 = 0.25, so a target 4000 pixels wide is drawn as
    // 1000 and enlarged. The limit of 1 keeps a coarser device at its own resolution.
    QImage picture((target.size() * scale).toSize(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it has to be filled before anything is drawn.
    picture.fill(Qt::white);
    {
        // The block ends this painter before the picture is drawn onto the page.
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        AView.RenderTo(p, picture.rect());
    }
    APainter.setRenderHint(QPainter::SmoothPixmapTransform);
    APainter.drawImage(target, picture);
}

// For each page from 1 to APageCount, AOnPage sets up the chart and ADraw then paints it. Failures
// to start, continue or finish the print job leave as exceptions, so a normal return means every
// page was painted.
void PrintPages(QPrinter &APrinter, int APageCount, const std::function<void(int, bool)> &AOnPage,
                const std::function<void(QPainter &, const QRectF &, double)> &ADraw)
{
    WaitCursor wait;
    // Coordinates then start at the corner of the paper and not of the printable area. This
    // matches fullRectPixels below and makes the margins mean the same as in the preview.
    APrinter.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&APrinter)) {
        // Output to a file may have no printer name, so the message names the file in that case.
        const QString name = APrinter.printerName().isEmpty() ? APrinter.outputFileName() : APrinter.printerName();
        throw EQuorApp(QObject::tr("The printer \"%1\" cannot be used.").arg(name));
    }
    try {
        const QRectF page = APrinter.pageLayout().fullRectPixels(APrinter.resolution());
        const double pxPerMm = APrinter.resolution() / 25.4;
        for (int i = 1; i <= APageCount; ++i) {
            // begin() has already opened the first page; calling newPage for it as well would put
            // a blank sheet in front.
            if (i > 1 && !APrinter.newPage())
                throw EQuorApp(QObject::tr("The printer cannot start a new page."));
            // This must come before ADraw, which paints the chart in whatever state the model has
            // at that moment.
            AOnPage(i, true);
            ADraw(painter, page, pxPerMm);
        }
    } catch (...) {
        // The job is cancelled and the painter ended before the exception goes on, so the printer
        // is not left with an active painter.
        APrinter.abort();
        if (painter.isActive())
            painter.end();
        throw;
    }
    if (!painter.end())
        throw EQuorApp(QObject::tr("The printout could not be finished."));
}

TfGraphPreview::TfGraphPreview(const TGraphPrintSource &ASource, const TGraphPagePlan &APlan,
                               const QMarginsF &AMarginsMm, QWidget *AParent)
    : QDialog(AParent), m_source(ASource), m_plan(APlan), m_margins(AMarginsMm),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("fGraphPreview"));
    setWindowTitle(rs(GrPrintPreviewCaption));
    // Landscape is the starting orientation, and the hook below may still change it.
    m_printer->setPageOrientation(QPageLayout::Landscape);
    m_printer->setDocName(tr("Graph"));
    if (PrinterSetUpHook)
        PrinterSetUpHook(*m_printer);
    // FillPrinters writes into the controls that BuildControls creates, so this order is required.
    BuildControls();
    FillPrinters();
    resize(980, 720);
}

// Deleting the printer through unique_ptr needs the complete QPrinter type, which is included
// here.
TfGraphPreview::~TfGraphPreview() = default;

void TfGraphPreview::BuildControls()
{
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto pageButton = [this, bar](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    BFirst = pageButton("BFirst", QStringLiteral("|<"), tr("Go to the first page"));
    BPrior = pageButton("BPrior", QStringLiteral("<"), tr("Go to the previous page"));
    LabPage = new QLabel(this);
    LabPage->setObjectName(QStringLiteral("LabPage"));
    bar->addWidget(LabPage);
    BNext = pageButton("BNext", QStringLiteral(">"), tr("Go to the next page"));
    BLast = pageButton("BLast", QStringLiteral(">|"), tr("Go to the last page"));
    connect(BFirst, &QToolButton::clicked, this, [this] { GoToPage(1); });
    connect(BPrior, &QToolButton::clicked, this, [this] { GoToPage(std::max(1, CurrentPage - 1)); });
    connect(BNext, &QToolButton::clicked, this, [this] { GoToPage(std::min(PageCount(), CurrentPage + 1)); });
    connect(BLast, &QToolButton::clicked, this, [this] { GoToPage(PageCount()); });
    bar->addSpacing(16);
    auto *printerLabel = new QLabel(tr("P&rinter:"), this);
    CbPrinters = new QComboBox(this);
    CbPrinters->setObjectName(QStringLiteral("CbPrinters"));
    CbPrinters->setMinimumContentsLength(18);
    printerLabel->setBuddy(CbPrinters);
    bar->addWidget(printerLabel);
    bar->addWidget(CbPrinters);
    BSetup = new QPushButton(tr("&Setup..."), this);
    BSetup->setObjectName(QStringLiteral("BSetup"));
    bar->addWidget(BSetup);
    auto *orientation = new QGroupBox(tr("Orien&tation:"), this);
    auto *ol = new QHBoxLayout(orientation);
    RbPortrait = new QRadioButton(tr("P&ortrait"), orientation);
    RbLandscape = new QRadioButton(tr("&Landscape"), orientation);
    ol->addWidget(RbPortrait);
    ol->addWidget(RbLandscape);
    bar->addWidget(orientation);
    CbViewMargins = new QCheckBox(tr("&View Margins"), this);
    CbViewMargins->setChecked(true);
    CbSmooth = new QCheckBox(tr("Sm&ooth"), this);
    CbProportional = new QCheckBox(tr("Proport&ional"), this);
    CbProportional->hide();  // the chart fills the page between the margins
    bar->addWidget(CbViewMargins);
    bar->addWidget(CbSmooth);
    bar->addStretch();
    BPrint = new QPushButton(tr("&Print"), this);
    BPrint->setObjectName(QStringLiteral("BPrint"));
    BClose = new QPushButton(tr("Close"), this);
    BClose->setObjectName(QStringLiteral("BClose"));
    bar->addWidget(BPrint);
    bar->addWidget(BClose);
    root->addLayout(bar);
    auto *scroll = new QScrollArea(this);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setBackgroundRole(QPalette::Dark);
    PagePanel = new QLabel(scroll);
    PagePanel->setObjectName(QStringLiteral("PagePanel"));
    scroll->setWidget(PagePanel);
    root->addWidget(scroll, 1);

    // These handlers are connected after the starting states are set, so building the window does
    // not render a page.
    connect(CbPrinters, &QComboBox::currentIndexChanged, this, &TfGraphPreview::PrinterChosen);
    // One click toggles both radio buttons, one off and one on. Acting only on the one switched on
    // gives a single change, and m_filling skips the changes made by FillPrinters.
    connect(RbPortrait, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_filling && on)
            SetOrientation(false);
    });
    connect(RbLandscape, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_filling && on)
            SetOrientation(true);
    });
    connect(BSetup, &QPushButton::clicked, this, [this] {
        QPageSetupDialog dlg(m_printer.get(), this);
        if (dlg.exec() == QDialog::Accepted) {
            // The setup dialog works directly on the printer, so its name and orientation are read
            // back into the controls before the page is drawn again.
            FillPrinters();
            RenderPage();
        }
    });
    connect(CbViewMargins, &QCheckBox::toggled, this, [this] { RenderPage(); });
    connect(BPrint, &QPushButton::clicked, this, [this] { SlotGuard::run([this] { BPrintClick(); }); });
    connect(BClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfGraphPreview::FillPrinters()
{
    // Clearing and refilling the list moves its current index, and the radio buttons are set
    // below. Without this flag PrinterChosen and SetOrientation would act on these changes as if
    // the user had made them.
    m_filling = true;
    CbPrinters->clear();
    const bool toFile = m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty();
    // The file is added first because Qt makes the first item put into an empty box the current
    // one.
    if (toFile)
        CbPrinters->addItem(m_printer->outputFileName());
    const QStringList names = QPrinterInfo::availablePrinterNames();
    CbPrinters->addItems(names);
    if (!toFile) {
        // An unknown name gives -1, which leaves the box without a selection.
        const int i = names.indexOf(m_printer->printerName());
        CbPrinters->setCurrentIndex(i);
    }
    const bool any = CbPrinters->count() > 0;
    for (QWidget *w : {static_cast<QWidget *>(BPrint), static_cast<QWidget *>(BSetup),
                       static_cast<QWidget *>(RbPortrait), static_cast<QWidget *>(RbLandscape)})
        w->setEnabled(any && m_source.View);
    const bool landscape = m_printer->pageLayout().orientation() == QPageLayout::Landscape;
    RbLandscape->setChecked(landscape);
    RbPortrait->setChecked(!landscape);
    m_filling = false;
}

void TfGraphPreview::PrinterChosen(int AIndex)
{
    if (m_filling || AIndex < 0)
        return;
    const QString name = CbPrinters->itemText(AIndex);
    // The entry for an output file is not an installed printer, so choosing it leaves the printer
    // as it is.
    if (!QPrinterInfo::availablePrinterNames().contains(name))
        return;
    // Read before the switch so that the new printer gets the orientation shown; SetOrientation
    // then also draws the page again.
    const bool landscape = RbLandscape->isChecked();
    // Leaves PDF output, which may have been set for a file, so that the pages go to the chosen
    // printer.
    m_printer->setOutputFormat(QPrinter::NativeFormat);
    m_printer->setPrinterName(name);
    SetOrientation(landscape);
}

void TfGraphPreview::SetOrientation(bool ALandscape)
{
    m_printer->setPageOrientation(ALandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    RenderPage();
}

void TfGraphPreview::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Takes one override cursor off, so the window does not open under an hourglass; Qt ignores
    // the call when none is set.
    QApplication::restoreOverrideCursor();
    // The constructor filled the list before CheckPrinter ran, which may have switched to another
    // printer since.
    FillPrinters();
    RenderPage();
}

QString TfGraphPreview::PageLabelText() const
{
    return tr("Page %1 of %2").arg(CurrentPage).arg(PageCount());
}

void TfGraphPreview::UpdatePageButtons()
{
    LabPage->setText(PageLabelText());
    const bool several = PageCount() >= 2;
    // On page 1 of 3 only the two forward buttons work, on page 3 only the two backward ones, and
    // with a single page none.
    BFirst->setEnabled(several && CurrentPage > 1);
    BPrior->setEnabled(several && CurrentPage > 1);
    BNext->setEnabled(several && CurrentPage < PageCount());
    BLast->setEnabled(several && CurrentPage < PageCount());
}

void TfGraphPreview::GoToPage(int APage)
{
    // A number outside the printout goes to the nearest page: of 4 pages, 0 gives 1 and 9 gives 4.
    CurrentPage = std::clamp(APage, 1, std::max(1, PageCount()));
    ShowPreviewPage(CurrentPage, false);
}

// Puts the chart model into the state of one page and refreshes the view. While printing, it
// neither draws the preview picture nor handles events, because PrintPages paints the page itself.
// CurrentPage is not changed here, so the label keeps its number during printing.
void TfGraphPreview::ShowPreviewPage(int APage, bool APrinting)
{
    if (!m_source.View || !m_source.View->Model())
        return;
    TChartModel &chart = *m_source.View->Model();
    TimePage = m_plan.TimePageOf(APage);
    ChannelPage = m_plan.ChannelPageOf(APage);
    double lo, hi;
    // With a single time page the axis keeps the range it had when the preview was opened.
    if (m_plan.PageRange(APage, lo, hi)) {
        AxisLook &bottom = chart.Axis(axBottom);
        bottom.Automatic = false;
        bottom.Minimum = lo;
        bottom.Maximum = hi;
        // Offsets would add to the slice, and neighbouring pages would no longer meet exactly at
        // their common limit.
        bottom.MinimumOffset = bottom.MaximumOffset = 0;
    }
    const std::vector<bool> vis = m_plan.PageVisibility(APage);
    for (int i = 0; i < chart.SeriesCount() && std::size_t(i) < vis.size(); ++i)
        chart.Series(i).Look.Active = vis[std::size_t(i)];
    // The callback arranges the axes for the series shown, so the visibility has to be set before
    // it.
    if (m_source.OnPageSetUp)
        m_source.OnPageSetUp();
    chart.Touch();
    m_source.View->Refresh();
    if (!APrinting) {
        RenderPage();
        QCoreApplication::processEvents();
    }
    UpdatePageButtons();
}

void TfGraphPreview::RenderPage()
{
    if (!m_source.View)
        return;
    const QRectF paperMm = m_printer->pageLayout().fullRect(QPageLayout::Millimeter);
    // The paper's longer side becomes 900 pixels: A4 landscape, 297 by 210 mm, gives about 3.03
    // pixels per mm and a picture of 900 by 636.
    const double pxPerMm = 900.0 / std::max(paperMm.width(), paperMm.height());
    m_pageImage = QImage((paperMm.size() * pxPerMm).toSize(), QImage::Format_RGB32);
    m_pageImage.fill(Qt::white);
    QPainter p(&m_pageImage);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF page(QPointF(0, 0), QSizeF(m_pageImage.size()));
    PaintGraphPage(p, *m_source.View, page, pxPerMm, m_margins, CbSmooth->isChecked());
    if (CbViewMargins->isChecked()) {
        p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // drawRect with a pen one pixel wide reaches one pixel past the width and height, so 1 is
        // taken off to keep the frame on the margin.
        p.drawRect(page.adjusted(m_margins.left() * pxPerMm, m_margins.top() * pxPerMm,
                                 -m_margins.right() * pxPerMm - 1, -m_margins.bottom() * pxPerMm - 1));
    }
    p.end();
    PagePanel->setPixmap(QPixmap::fromImage(m_pageImage));
    // The scroll area does not size its widget by itself, so the label has to follow the picture
    // when the orientation or paper changes.
    PagePanel->resize(m_pageImage.size());
}

void TfGraphPreview::BPrintClick()
{
    // Closes the preview on leaving the function, whether printing worked or failed. As the first
    // local object it is destroyed last, so an error message is shown and answered before the
    // window goes.
    struct CloseAfter {
        TfGraphPreview *preview;
        ~CloseAfter()
        {
            QCoreApplication::processEvents();
            preview->accept();
        }
    } closeAfter{this};
    // Read once, so that all pages of the printout are painted the same way.
    const bool smooth = CbSmooth->isChecked();
    try {
        PrintPages(*m_printer, PageCount(), [this](int page, bool printing) { ShowPreviewPage(page, printing); },
                   [this, smooth](QPainter &painter, const QRectF &page, double pxPerMm) {
                       PaintGraphPage(painter, *m_source.View, page, pxPerMm, m_margins, smooth);
                   });
    } catch (const std::exception &e) {
        uiSeam().error(this, rs(GrError), QString::fromUtf8(e.what()));
    }
}

void PrintGraphWithDialog(QWidget *AParent, const TGraphPrintSource &ASource, bool &AOffsetsRemoved)
{
    if (!ASource.View || !ASource.View->Model())
        return;
    TChartModel &chart = *ASource.View->Model();
    TGraphPrintParams params;
    bool gradientAdded = false;
    if (!PreparePrintParams(params, chart, gradientAdded, false, AParent))
        return;
    // Both the ranges and the plan must be taken before ApplyPrintAxes changes the axes, or the
    // range on the screen would be lost.
    const TGraphPrintRanges ranges = PrintRanges(chart);
    const TGraphPagePlan plan = PlanGraphPages(params, SeriesRoles(ASource), SeriesShown(chart), ranges);
    ApplyPrintAxes(params, ASource, AOffsetsRemoved);
    RunPreview(AParent, ASource, plan,
               QMarginsF(params.GraphLeft, params.GraphTop, params.GraphRight, params.GraphBottom), gradientAdded);
}

void PreviewGraph(QWidget *AParent, const TGraphPrintSource &ASource)
{
    if (!ASource.View || !ASource.View->Model())
        return;
    TChartModel &chart = *ASource.View->Model();
    TGraphPrintParams params;
    bool gradientAdded = false;
    // The result can be ignored because without the dialog this call returns true. The axes are
    // not changed either, so the chart keeps the ranges on the screen, with margins of 1 mm.
    PreparePrintParams(params, chart, gradientAdded, true, AParent);
    RunPreview(AParent, ASource, PlanCurrentScreen(SeriesRoles(ASource), SeriesShown(chart)), QMarginsF(1, 1, 1, 1),
               gradientAdded);
}
