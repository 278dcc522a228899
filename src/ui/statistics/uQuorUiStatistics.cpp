/*
 * Shows per-channel statistics in two grids of a dialog and hands the same cell texts to a CSV
 * file or a report. Building the widgets ends in FormShow, which makes the table object from the
 * lists and settings stored by the constructor and fills both grids from it; CSV export and report
 * read that object too, so the outputs agree. Filling a grid also records how wide its columns
 * want to be and how narrow they may get, and later resize and show events share out the width
 * from these records. A report points into the table, so the table must outlive it.
 */
#include "ui/statistics/uQuorUiStatistics.h"

#include "db/uQuorDMBase.h"
#include "kernel/QuorDisplayFormats.h"
#include "kernel/TQuorViewerKernel.h"
#include "model/QuorAppFolders.h"
#include "model/QuorExceptions.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"
#include "ui/QuorGuiUtils.h"
#include "ui/report/QuorReport.h"
#include "ui/report/QuorReportOutput.h"

#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// These serve twice: as the least starting widths of the grid columns in pixels, and as mere
// proportions for the report, where edges() scales them to the page. A change here therefore moves
// both.
constexpr std::array<int, 8> kAnalogWidths{280, 100, 100, 100, 100, 100, 100, 20};
constexpr std::array<int, 8> kBinaryWidths{280, 180, 100, 100, 100, 100, 100, 20};

QToolButton *speedButton(QWidget *AParent, const char *AName, const QString &AText, const QString &AHint)
{
    auto *b = new QToolButton(AParent);
    b->setObjectName(AName);
    b->setText(AText);
    b->setToolTip(AHint);
    b->setAutoRaise(true);
    return b;
}

// Fills the first "%s" with AFrom and the second with ATo. A format without a placeholder comes
// back unchanged, and one with a single placeholder drops ATo.
QString fromTo(QString AFormat, const QString &AFrom, const QString &ATo)
{
    const int a = AFormat.indexOf(QLatin1String("%s"));
    if (a < 0)
        return AFormat;
    AFormat.replace(a, 2, AFrom);
    // The search resumes behind the inserted text, so a "%s" inside AFrom itself is not taken for
    // the second placeholder.
    const int b = AFormat.indexOf(QLatin1String("%s"), a + int(AFrom.size()));
    if (b >= 0)
        AFormat.replace(b, 2, ATo);
    return AFormat;
}

// Column edges in mm of a grid's widths scaled to the page width.
std::array<double, 9> edges(const std::array<int, 8> &AWidths, double AWidthMm)
{
    double sum = 0;
    for (int w : AWidths)
        sum += w;
    // Eight columns have nine edges, the first at 0. The analog widths add up to 900, so on a
    // width of 270 mm the caption column takes 280 * 270 / 900 = 84 mm, a column of 100 takes 30
    // mm and the last one 6 mm, giving the edges 0, 84, 114 and so on up to 270.
    std::array<double, 9> x{};
    for (std::size_t i = 0; i < AWidths.size(); ++i)
        x[i + 1] = x[i] + AWidths[i] * AWidthMm / sum;
    return x;
}

} // namespace

// ---- CSV ------------------------------------------------------------------------------------

void WriteStatisticsCsv(const QString &AFileName, const QString &AText)
{
    QFile file(AFileName);
    // NewOnly: created here or not at all, so a file that appeared since the check is kept.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EQuorAppView(QStringLiteral("[TfQuorStatistics.sbExportToCSVClick]cannot create the file \"%1\": %2")
                               .arg(AFileName, file.errorString()));
    // The byte-order mark lets spreadsheet programs recognise UTF-8. The mark and the text go out
    // as one block, so a single length comparison covers both.
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + AText.toUtf8();
    // A short write counts as a failure. The flush matters because write() may merely fill a
    // buffer, and a full disk would then show up later.
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    // Taken before close(), which resets the error string.
    const QString error = file.errorString();
    file.close();
    // The file is already closed here, as some systems refuse to remove an open one. NewOnly
    // guarantees that the removed file is not one that existed before the call.
    if (!ok || file.error() != QFileDevice::NoError) {
        QFile::remove(AFileName);  // what was created here, half written
        throw EQuorAppView(QStringLiteral("[TfQuorStatistics.sbExportToCSVClick]writing the file failed: ") + error);
    }
}

// ---- report ---------------------------------------------------------------------------------

std::unique_ptr<TQuorReport> BuildStatisticsReport(const TQuorStatisticsTable &ATable, TDateTime AFrom, TDateTime ATo)
{
    // The paint functions set below run after this function has returned, so they hold copies of
    // the texts and column edges. The table is the exception: it is held by pointer.
    auto rep = std::make_unique<TQuorReport>();
    rep->PageLayout = TQuorReport::A4(QPageLayout::Landscape, 10);
    rep->DocumentTitle = rs(rsid::StatRepTitle);
    const double width = rep->ContentSizeMm().width();
    const QString fmt = DateTimeDisplayFormat;
    const QString interval =
        fromTo(rs(rsid::StatRepFromTo), dt::toQDateTime(AFrom).toString(fmt), dt::toQDateTime(ATo).toString(fmt));
    // Date and time come from one reading of the clock, so a report made around midnight cannot
    // pair the old date with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    const QString printedOn = now.toString(DateDisplayFormat) + QLatin1Char(' ') + now.toString(TimeDisplayFormat);

    rep->Title = {24, [interval](const TQuorReportCanvas &c, const QRectF &r, const TQuorReportPageInfo &) {
                      c.SetFont(16, true);
                      c.Text(QRectF(r.x(), r.y(), r.width(), 9), Qt::AlignLeft | Qt::AlignVCenter, rs(rsid::StatRepTitle));
                      c.SetFont(10, true);
                      c.Text(QRectF(r.x(), r.y() + 9, r.width(), 5), Qt::AlignLeft | Qt::AlignVCenter,
                             rs(rsid::StatRepTitleSub));
                      c.Text(QRectF(r.x(), r.y() + 15, 25, 5), Qt::AlignLeft | Qt::AlignVCenter, rs(rsid::StatRepInterval));
                      c.SetFont(10);
                      c.Text(QRectF(r.x() + 25, r.y() + 15, r.width() - 25, 5), Qt::AlignLeft | Qt::AlignVCenter, interval);
                  }};
    // The page index counts from zero, hence the + 1: the first of three pages prints as 1/3. The
    // page count is read while painting, when it is known.
    rep->PageFooter = {5, [printedOn](const TQuorReportCanvas &c, const QRectF &r, const TQuorReportPageInfo &i) {
                           c.SetFont(8);
                           c.Text(r, Qt::AlignRight | Qt::AlignBottom,
                                  QStringLiteral("%1 %2/%3       %4 %5")
                                      .arg(rs(rsid::StatRepPage))
                                      .arg(i.Page + 1)
                                      .arg(i.PageCount)
                                      .arg(rs(rsid::StatRepPrintedOn), printedOn));
                       }};

    // Captures by reference are fine for this lambda because it is called only within this
    // function. The lambdas it stores in the section outlive the call and must not capture that
    // way.
    const auto section = [&](bool AAnalog) {
        const std::array<double, 9> x = edges(AAnalog ? kAnalogWidths : kBinaryWidths, width);
        QStringList titles;
        if (AAnalog)
            titles = {rs(rsid::StatRepDeviceChannel), rs(rsid::StatRepCountOfSamples), rs(rsid::StatRepMin),
                      rs(rsid::StatRepMax), rs(rsid::StatRepAvg), rs(rsid::StatRepMkt), rs(rsid::StatRepStdDev),
                      QStringLiteral("*")};
        else
            titles = {rs(rsid::StatRepDeviceChannel), rs(rsid::StatRepStateDescription), rs(rsid::StatRepDuration),
                      rs(rsid::StatRepCount), rs(rsid::StatRepStateDescription), rs(rsid::StatRepDuration),
                      rs(rsid::StatRepCount), QStringLiteral("*")};
        TQuorReportSection s;
        const QString caption = rs(AAnalog ? rsid::StatAnalogChannels : rsid::StatBinaryChannels);
        s.Header = {12, [x, titles, caption](const TQuorReportCanvas &c, const QRectF &r, const TQuorReportPageInfo &) {
                        c.SetFont(10, true);
                        c.Text(QRectF(r.x(), r.y(), r.width(), 6), Qt::AlignLeft | Qt::AlignVCenter, caption);
                        c.SetFont(8, true);
                        for (int k = 0; k < 8; ++k) {
                            // Each cell spans two neighbouring edges, so adjoining cells share a
                            // border without gaps. The titles take the lower 6 mm of the 12 mm
                            // header, below the caption.
                            const QRectF cell(r.x() + x[std::size_t(k)], r.y() + 6, x[std::size_t(k + 1)] - x[std::size_t(k)], 6);
                            c.Fill(cell, QColor(231, 231, 231));
                            c.Frame(cell);
                            c.Text(cell.adjusted(1, 0, -1, 0), k == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter,
                                   titles[k]);
                        }
                    }};
        s.RowCount = int(AAnalog ? ATable.AnalogRows.size() : ATable.BinaryRows.size());
        s.RowHeight = 5;
        // Rows are not copied: their texts are fetched from the table during painting. The caller
        // has to keep ATable alive and in place as long as the report can still be painted.
        const TQuorStatisticsTable *t = &ATable;
        s.PaintRow = [x, t, AAnalog](const TQuorReportCanvas &c, const QRectF &r, int ARow, const TQuorReportPageInfo &) {
            c.SetFont(8);
            for (int k = 0; k < 8; ++k) {
                // Uses the same edges as the header, which keeps the titles above their columns.
                // The text is inset by 1 mm on both sides to stay off the frame.
                const QRectF cell(r.x() + x[std::size_t(k)], r.y(), x[std::size_t(k + 1)] - x[std::size_t(k)], r.height());
                c.Frame(cell);
                c.Text(cell.adjusted(1, 0, -1, 0), k == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter,
                       AAnalog ? t->GetAnalogText(k, ARow) : t->GetBinaryText(k, ARow));
            }
        };
        s.Footer = {1, [](const TQuorReportCanvas &c, const QRectF &r, const TQuorReportPageInfo &) {
                        c.Line(QPointF(r.left(), r.top() + 0.5), QPointF(r.right(), r.top() + 0.5), Qt::black, 0.4);
                    }};
        s.SpaceAfter = 6;
        rep->Sections.push_back(std::move(s));
    };
    // A table without rows gets no section at all, not even its titles. With both empty, the
    // report is left with its title and page footer.
    if (!ATable.AnalogRows.empty())
        section(true);
    if (!ATable.BinaryRows.empty())
        section(false);
    // Has to come last, once the layout, the title, the footer and the sections are all set.
    rep->Prepare();
    return rep;
}

// ---- dialog ---------------------------------------------------------------------------------

TfQuorStatistics::TfQuorStatistics(TQuorViewerKernel *AKernel, QWidget *AParent) : QDialog(AParent), Kernel(AKernel)
{
    // The kernel, its DM and its Settings may each be null; what is missing keeps its default. The
    // kernel's data is read just once here. Sharing the lists keeps this load alive even if the
    // kernel moves on to another one.
    if (Kernel) {
        if (Kernel->DM)
            m_lists = Kernel->DM->HistFlatDataLists;
        if (Kernel->Settings)
            m_settings = TFlatStatSettings::From(*Kernel->Settings);
        m_from = Kernel->IntervalFrom;
        m_to = Kernel->IntervalTo;
    }
    build();
}

TfQuorStatistics::TfQuorStatistics(std::shared_ptr<const TFlatDataLists> ALists, TFlatStatSettings ASettings,
                                   TDateTime AFrom, TDateTime ATo, QWidget *AParent)
    : QDialog(AParent), m_lists(std::move(ALists)), m_settings(ASettings), m_from(AFrom), m_to(ATo)
{
    build();
}

TfQuorStatistics::~TfQuorStatistics() = default;

// Runs once from either constructor, after the lists, settings and interval are stored, because
// its last step already fills the grids from them.
void TfQuorStatistics::build()
{
    setObjectName("fQuorStatistics");
    setWindowTitle(tr("Statistics of currently viewed historical data"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    sbPrintPreview = speedButton(this, "sbPrintPreview", tr("Preview"), tr("Preview and print table data"));
    sbPrint = speedButton(this, "sbPrint", tr("Print"), tr("Print table data"));
    sbExportPDF = speedButton(this, "sbExportPDF", tr("PDF"), tr("Export table data to *.PDF"));
    sbExportToCSV = speedButton(this, "sbExportToCSV", tr("CSV"), tr("Export to CSV (Excel file format)"));
    lLegend = new QLabel(tr("* Last column shows \"E\" if error value is in data; \"I\" if interrupt occured"), this);
    lLegend->setObjectName("lLegend");
    for (QToolButton *b : {sbPrintPreview, sbPrint, sbExportPDF, sbExportToCSV})
        bar->addWidget(b);
    bar->addSpacing(12);
    bar->addWidget(lLegend, 1);
    root->addLayout(bar);

    pgMain = new QTabWidget(this);
    pgMain->setObjectName("pgMain");
    // Makes one tab page with its grid. AGrid is a reference to the member pointer, so the call
    // sets dgStatistics or dgStatisticsBin itself, which the code below and fillGrid rely on.
    const auto page = [this](const char *AName, QTableWidget *&AGrid, const char *AGridName) {
        auto *w = new QWidget(pgMain);
        w->setObjectName(AName);
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        AGrid = new QTableWidget(w);
        AGrid->setObjectName(AGridName);
        AGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        AGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
        AGrid->verticalHeader()->hide();
        AGrid->verticalHeader()->setDefaultSectionSize(18);
        AGrid->setShowGrid(true);
        l->addWidget(AGrid);
        return w;
    };
    pgAnalog = page("pgAnalog", dgStatistics, "dgStatistics");
    pgBinary = page("pgBinary", dgStatisticsBin, "dgStatisticsBin");
    pgMain->addTab(pgAnalog, tr("Analog channels"));
    pgMain->addTab(pgBinary, tr("Binary channels"));
    root->addWidget(pgMain, 1);

    // The click handlers are run through SlotGuard::run and not called straight from the signal,
    // since an exception must not travel through Qt's event delivery.
    const auto wire = [this](QToolButton *AButton, void (TfQuorStatistics::*AClick)()) {
        connect(AButton, &QToolButton::clicked, this, [this, AClick] { SlotGuard::run([this, AClick] { (this->*AClick)(); }); });
    };
    wire(sbPrintPreview, &TfQuorStatistics::sbPrintPreviewClick);
    wire(sbPrint, &TfQuorStatistics::sbPrintClick);
    wire(sbExportPDF, &TfQuorStatistics::sbExportPDFClick);
    wire(sbExportToCSV, &TfQuorStatistics::sbExportToCSVClick);
    // The viewport is watched rather than the grid, because its width is what the columns must fit
    // into, and that also changes when a vertical scroll bar appears.
    dgStatistics->viewport()->installEventFilter(this);
    dgStatisticsBin->viewport()->installEventFilter(this);
    // The design width where the screen has it; Qt centres the dialog on its owner.
    ResizeFittingScreen(this, QSize(1100, 420));
    FormShow();
}

// Refits the columns of the grid whose viewport was resized or shown. The show event matters for a
// tab opened later, as fitColumns skips a grid that is not visible. The event is always passed on
// to QDialog.
bool TfQuorStatistics::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::Show) {
        if (AWatched == dgStatistics->viewport())
            fitColumns(dgStatistics);
        else if (AWatched == dgStatisticsBin->viewport())
            fitColumns(dgStatisticsBin);
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

// Works from the recorded natural widths, not from the current ones, so columns grow back when the
// window is widened again. The caption column gives first, and the rest of the shortage is spread
// over the others in proportion to what they can spare.
void TfQuorStatistics::fitColumns(QTableWidget *AGrid)
{
    // A grid not shown has no width of its own yet.
    if (AGrid->columnCount() != 8 || !AGrid->isVisible())
        return;
    const TColumnRoom &room = m_room[AGrid == dgStatistics ? 0 : 1];
    int natural = 0;
    for (int w : room.Natural)
        natural += w;
    // Zero when everything fits; the steps below then leave the natural widths as they are.
    int deficit = std::max(0, natural - AGrid->viewport()->width());
    std::array<int, 8> widths = room.Natural;
    const int fromCaption = std::min(deficit, widths[0] - room.Least[0]);
    widths[0] -= fromCaption;
    deficit -= fromCaption;
    int slack = 0;
    for (std::size_t c = 1; c < 8; ++c)
        slack += widths[c] - room.Least[c];
    // Each share is rounded up against what is still missing and still available, so no pixel is
    // left over: a shortage of 100 over six columns that can spare 30 each takes 17, 17, 17, 17,
    // 16 and 16. The test for slack prevents a division by zero. If the shortage exceeds the total
    // slack, the columns stop at their least widths and the grid has to scroll.
    for (std::size_t c = 1; c < 8 && deficit > 0 && slack > 0; ++c) {
        const int own = widths[c] - room.Least[c];
        const int give = std::min(own, int((qint64(deficit) * own + slack - 1) / slack));
        widths[c] -= give;
        deficit -= give;
        // Takes off the column's whole reserve, not just what it gave, because slack stands for
        // the reserves of the columns still to come.
        slack -= own;
    }
    for (int c = 0; c < 8; ++c)
        AGrid->setColumnWidth(c, widths[std::size_t(c)]);
}

// Needs m_table, as the cell texts come from it. Can be called again: old items and titles are
// cleared first. The grid takes ownership of the new items.
void TfQuorStatistics::fillGrid(QTableWidget *AGrid, int ARows, bool AAnalog)
{
    const std::array<int, 8> &widths = AAnalog ? kAnalogWidths : kBinaryWidths;
    AGrid->clear();
    AGrid->setColumnCount(8);
    // A table without rows keeps one empty line.
    AGrid->setRowCount(std::max(1, ARows));
    for (int c = 0; c < 8; ++c) {
        auto *h = new QTableWidgetItem(AAnalog ? TQuorStatisticsTable::AnalogHeader(c) : TQuorStatisticsTable::BinaryHeader(c));
        h->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        AGrid->setHorizontalHeaderItem(c, h);
        AGrid->setColumnWidth(c, widths[std::size_t(c)]);
    }
    for (int r = 0; r < ARows; ++r)
        for (int c = 0; c < 8; ++c) {
            auto *it = new QTableWidgetItem(AAnalog ? GetAnalogText(c, r) : GetBinaryText(c, r));
            it->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            if (c == 0)
                it->setToolTip(it->text());  // the whole caption, also where the column cuts it
            AGrid->setItem(r, c, it);
        }
    // The design widths are the least; a title or a text that needs more gets it, so that
    // neither "Count of samples" nor the end of a caption (" [join]", " [online]") is cut.
    QHeaderView *header = AGrid->horizontalHeader();
    TColumnRoom &room = m_room[AAnalog ? 0 : 1];
    for (int c = 0; c < 8; ++c) {
        const auto i = std::size_t(c);
        // Measured after the items are set, since the hints depend on them; without rows the title
        // alone counts. The cast is needed because QTableView redeclares sizeHintForColumn as
        // protected, while the virtual call still reaches its version.
        const int need = std::max(header->sectionSizeHint(c),
                                  ARows > 0 ? static_cast<const QAbstractItemView *>(AGrid)->sizeHintForColumn(c) : 0);
        // With a design width of 100, a column needing 70 gets natural 100 and least 70, so it can
        // give 30; one needing 130 gets 130 for both and gives nothing. A caption needing 340 gets
        // natural 340 and may shrink to 120.
        room.Natural[i] = std::max(widths[i], need);
        // Below this the device and channel names could no longer be told apart.
        room.Least[i] = c == 0 ? std::min(room.Natural[i], 120) : std::min(room.Natural[i], need);
        AGrid->setColumnWidth(c, room.Natural[i]);
    }
    // Does nothing while the grid is hidden, as during construction; the natural widths then stand
    // until its show event.
    fitColumns(AGrid);
}

// Replaces the table, which invalidates references from Table() and reports prepared earlier. The
// new table must be in place before fillGrid asks for cell texts.
void TfQuorStatistics::FormShow()
{
    m_table = std::make_unique<TQuorStatisticsTable>(m_lists, m_settings);
    const int analog = int(m_table->AnalogRows.size());
    const int binary = int(m_table->BinaryRows.size());
    fillGrid(dgStatistics, analog, true);
    fillGrid(dgStatisticsBin, binary, false);
    pgMain->setTabVisible(pgMain->indexOf(pgAnalog), analog > 0);
    pgMain->setTabVisible(pgMain->indexOf(pgBinary), binary > 0);
    // The two-state page comes to the front only if it alone has rows. With no rows at all both
    // tabs are hidden and the analog page is the current one.
    pgMain->setCurrentWidget(analog > 0 || binary == 0 ? pgAnalog : pgBinary);
}

// The result points into m_table, so it must not be used after the dialog is gone or after another
// FormShow.
std::unique_ptr<TQuorReport> TfQuorStatistics::PrepareReport() const
{
    return BuildStatisticsReport(*m_table, m_from, m_to);
}

// The report is built anew for each output and lives until this call ends, so its print time is
// current. An unknown mode builds it and outputs nothing.
void TfQuorStatistics::OutputReport(int AMode)
{
    const std::unique_ptr<TQuorReport> rep = PrepareReport();
    switch (AMode) {
    case 0: PreviewReport(this, *rep); break;
    case 1: PrintReportWithDialog(this, *rep); break;
    case 2: ExportReportPdf(this, *rep); break;
    default: break;
    }
}

void TfQuorStatistics::sbExportToCSVClick()
{
    IUiSeam &ui = uiSeam();
    const QString fileName = ui.saveFileName(this, QString(), QuorAppFolders::FilesFolder,
                                             rs(rsid::CsvFiles) + QStringLiteral(" (*.csv)"), QStringLiteral("csv"), false);
    if (fileName.isEmpty())
        return;
    // Remembered as soon as a name is chosen, so the next dialog starts in this folder even if the
    // export is then refused or fails.
    QuorAppFolders::FilesFolder = QFileInfo(fileName).absolutePath() + QLatin1Char('/');
    // Gives the user a plain warning for the common case; WriteStatisticsCsv still refuses by
    // itself if the file appears after this check.
    if (QFileInfo::exists(fileName)) {
        ui.warning(this, rs(rsid::Warning), rs(rsid::FileAlreadyExists));
        return;
    }
    // Building the text is covered by the handler as well as writing it, and the success message
    // is reached only after both. The exception text is read as UTF-8.
    try {
        WriteStatisticsCsv(fileName, m_table->CsvText());
        ui.information(this, rs(rsid::Information), rs(rsid::ProcessFinishedCompletely));
    } catch (const std::exception &e) {
        // A failure is an error, not a piece of information.
        ui.error(this, rs(rsid::Error), rs(rsid::ErrorWord) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}
