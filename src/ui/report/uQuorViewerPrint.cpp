/*
 * Lays out and outputs the history table report. PrintReport first calls PrepareReport, which
 * settles the source, builds the table model and the interval text and lets buildReport describe
 * the pages; then it previews, prints or exports the result by OutputKind. The report does not
 * hold finished pages but callbacks into the paint methods, which read m_model, m_slices and
 * m_printedOn when a page is drawn. This object must therefore stay alive and unchanged while
 * m_report is in use. Positions and sizes are in millimetres.
 */
#include "ui/report/uQuorViewerPrint.h"

#include "db/uQuorDMBase.h"
#include "kernel/QuorDisplayFormats.h"
#include "kernel/TQuorViewerKernel.h"
#include "model/QuorExceptions.h"
#include "platform/ResourceStrings.h"
#include "ui/report/QuorReportOutput.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

const QColor kHeaderGrey(128, 128, 128);
const QColor kRowShade(231, 231, 231);
const QColor kInterruptGrey(160, 160, 164);
constexpr double kFontPt = 7;
constexpr double kLampPx = 0.25;  // mm per lamp picture pixel

// "from %s to %s" with the two texts.
QString fromTo(const QString &AFormat, const QString &AFrom, const QString &ATo)
{
    QString s = AFormat;
    const int a = s.indexOf(QLatin1String("%s"));
    if (a < 0)
        return s;
    s.replace(a, 2, AFrom);
    // The search goes on behind the inserted text, so a "%s" inside AFrom is not mistaken for the
    // second placeholder.
    const int b = s.indexOf(QLatin1String("%s"), a + int(AFrom.size()));
    if (b >= 0)
        s.replace(b, 2, ATo);
    return s;
}

double textWidth(const TQuorReportCanvas &AC, const QString &AText)
{
    // Measures with the painter's current font, so SetFont must be called first. Dividing by
    // PxPerMm turns device pixels into millimetres.
    const QFontMetricsF fm(AC.Painter().font(), AC.Painter().device());
    return fm.horizontalAdvance(AText) / AC.PxPerMm();
}

// 8 devices still fit in one column, 9 to 24 take two, and more take three.
int deviceColumns(int ACount) { return ACount <= 8 ? 1 : ACount <= 24 ? 2 : 3; }

} // namespace

void PaintLamps(const TQuorReportCanvas &AC, const QRectF &AMm, QSize APictureSize, const std::vector<TQuorLamp> &ALamps,
                double APxMm)
{
    // The scale follows from the target rectangle. The 125 x 15 picture drawn at 31.25 x 3.75 mm
    // gives 0.25 mm per pixel, so a lamp 4 pixels wide becomes 1 mm.
    const double sx = AMm.width() / APictureSize.width();
    const double sy = AMm.height() / APictureSize.height();
    (void)APxMm;
    for (const TQuorLamp &l : ALamps) {
        const QRectF r(AMm.x() + l.Rect.x() * sx, AMm.y() + l.Rect.y() * sy, l.Rect.width() * sx, l.Rect.height() * sy);
        // Unlit lamps are filled as well, so that they stay white on shaded and grey cells.
        AC.Fill(r, l.Lit ? Qt::black : Qt::white);
        AC.Frame(r, Qt::black);
    }
}

void TDMViewerPrint::SetSource(TFinalDataSetPtr ATable, const TQuorChannelInfoList *AShown, TDateTime AFrom, TDateTime ATo)
{
    m_table = std::move(ATable);
    // Only the pointer is kept, so the list must still exist when PrepareReport runs.
    m_shown = AShown;
    m_from = AFrom;
    m_to = ATo;
    m_haveSource = true;
}

void TDMViewerPrint::PrintReport(const std::function<void(int)> &AProgress)
{
    if (AProgress)
        AProgress(25);
    PrepareReport(LowInk);
    if (AProgress)
        AProgress(50);
    // Any other OutputKind prepares the report and outputs nothing.
    switch (OutputKind) {
    case 0: PreviewReport(Parent, m_report); break;
    case 1: PrintReportWithDialog(Parent, m_report); break;
    case 2: PdfFile = ExportReportPdf(Parent, m_report); break;
    default: break;
    }
    if (AProgress)
        AProgress(100);
}

void TDMViewerPrint::PrepareReport(bool ALowInk)
{
    m_lowInk = ALowInk;
    // A source given by SetSource takes precedence. Otherwise the table, channels and interval are
    // taken from the kernel anew on each call, so the report follows what is loaded at that
    // moment.
    if (!m_haveSource && Kernel) {
        m_table = Kernel->DM ? Kernel->DM->GetMtDataSet() : nullptr;
        m_shown = &Kernel->ShownChannels;
        m_from = Kernel->IntervalFrom;
        m_to = Kernel->IntervalTo;
    }
    if (!m_table || !m_shown)
        throw EQuorAppView(QStringLiteral("[TDMViewerPrint.PrepareReport]no history table is loaded"));
    m_model = std::make_unique<TQuorTableReportModel>(m_table, *m_shown, DateTimeDisplayFormat);
    DeviceCaptions = m_model->DeviceCaptions;
    HeaderFields = m_model->HeaderFields;
    const QString fmt = DateTimeDisplayFormat;
    m_interval = fromTo(rs(rsid::RepFromTo), dt::toQDateTime(m_from).toString(fmt), dt::toQDateTime(m_to).toString(fmt));
    // One time for every page and both passes.
    const QDateTime now = QDateTime::currentDateTime();
    m_printedOn = now.toString(DateDisplayFormat) + QLatin1Char(' ') + now.toString(TimeDisplayFormat);
    // Must come last: it takes the slices from m_model and the title height from DeviceCaptions.
    buildReport();
}

double TDMViewerPrint::titleHeight() const
{
    const int n = int(DeviceCaptions.size());
    // Rounds up: 10 devices in 2 columns need (10 + 1) / 2 = 5 lines, which makes the title 14 +
    // 20 + 3 = 37 mm high. With no devices one line is still reserved, giving 21 mm. paintTitle
    // uses the same division and starts the list at 14, so the two must be changed together.
    const int lines = (n + deviceColumns(n) - 1) / deviceColumns(n);
    return 14 + std::max(1, lines) * 4 + 3;
}

void TDMViewerPrint::buildReport()
{
    m_report = TQuorReport();
    m_report.PageLayout = TQuorReport::A4(QPageLayout::Portrait, 10);
    m_report.DocumentTitle = rs(rsid::RepTitle);
    const double width = m_report.ContentSizeMm().width();
    // The interruption strip and the date column are repeated on each page, so they are taken off
    // first. The small addition keeps a rounding error from cutting an exact fit one column short.
    const int perPage = std::max(1, int((width - InterruptWidth - ColumnWidth + 1e-6) / ColumnWidth));
    m_slices = m_model->Slices(perPage);
    m_report.SliceCount = int(m_slices.size());
    // This and the callbacks below capture this, so they refer to this very object and not to a
    // copy of its data.
    m_report.Title = {titleHeight(), [this](const TQuorReportCanvas &c, const QRectF &r, const TQuorReportPageInfo &) {
                          paintTitle(c, r);
                      }};
    m_report.PageFooter = {5, [this](const TQuorReportCanvas &c, const QRectF &r, const TQuorReportPageInfo &i) {
                               paintFooter(c, r, i);
                           }};
    TQuorReportSection rows;
    // Three lines of equal height for device, channel and kind, as paintHeader divides them.
    rows.Header = {3 * HeaderRowHeight, [this](const TQuorReportCanvas &c, const QRectF &r, const TQuorReportPageInfo &i) {
                       paintHeader(c, r, i);
                   }};
    rows.RowCount = m_model->RowCount();
    rows.RowHeight = RowHeight;
    rows.PaintRow = [this](const TQuorReportCanvas &c, const QRectF &r, int ARow, const TQuorReportPageInfo &i) {
        paintRow(c, r, ARow, i);
    };
    m_report.Sections.push_back(std::move(rows));
    m_report.Prepare();
}

void TDMViewerPrint::paintTitle(const TQuorReportCanvas &AC, const QRectF &AR) const
{
    const double x = AR.x(), y = AR.y(), w = AR.width();
    AC.SetFont(14, true);
    const QString title = rs(rsid::RepTitle);
    AC.Text(QRectF(x, y, w, 8), Qt::AlignLeft | Qt::AlignVCenter, title);
    // Measured while the 14 point bold font is still set; the subtitle then starts 3 mm behind the
    // title.
    const double tw = textWidth(AC, title);
    AC.SetFont(10, true);
    AC.Text(QRectF(x + tw + 3, y, w - tw - 3, 8), Qt::AlignLeft | Qt::AlignVCenter, rs(rsid::RepTitleSub));
    AC.SetFont(9, true);
    AC.Text(QRectF(x, y + 9, 25, 5), Qt::AlignLeft | Qt::AlignVCenter, rs(rsid::RepInterval));
    AC.Text(QRectF(x, y + 14, 25, 4), Qt::AlignLeft | Qt::AlignVCenter, rs(rsid::RepDevices));
    AC.SetFont(9);
    AC.Text(QRectF(x + 25, y + 9, w - 25, 5), Qt::AlignLeft | Qt::AlignVCenter, m_interval);
    const int n = int(DeviceCaptions.size());
    const int cols = deviceColumns(n);
    const int lines = (n + cols - 1) / cols;
    const double cw = (w - 25) / cols;
    // The list runs down each column before the next one starts: with 10 devices in 5 lines, index
    // 7 lands in the second column, third line. Without devices the loop does not run, so lines
    // being 0 causes no division.
    for (int i = 0; i < n; ++i)
        AC.Text(QRectF(x + 25 + (i / lines) * cw, y + 14 + (i % lines) * 4, cw - 1, 4), Qt::AlignLeft | Qt::AlignVCenter,
                DeviceCaptions[i]);
}

void TDMViewerPrint::paintHeader(const TQuorReportCanvas &AC, const QRectF &AR, const TQuorReportPageInfo &AInfo) const
{
    const QColor bg = m_lowInk ? QColor(Qt::white) : kHeaderGrey;
    const QColor fg = m_lowInk ? QColor(Qt::black) : QColor(Qt::white);
    const double h = HeaderRowHeight;
    const QRectF intr(AR.x(), AR.y(), InterruptWidth, 3 * h);
    AC.Fill(intr, bg);
    AC.Frame(intr, fg);
    AC.SetFont(kFontPt - 1, false, fg);
    AC.TextUp(intr, rs(rsid::RepInterrupt));

    const std::vector<int> &slice = m_slices.at(std::size_t(AInfo.Slice));
    const int cells = int(slice.size()) + 1;  // the date and time first
    for (int k = 0; k < cells; ++k) {
        const double x = AR.x() + InterruptWidth + k * ColumnWidth;
        const bool last = k == cells - 1;
        QString dev, chan, kind;
        if (k == 0) {
            dev = rs(rsid::ColDateTime);
        } else {
            dev = m_model->HeaderDevice(slice, k - 1);
            chan = m_model->HeaderChannel(slice, k - 1);
            kind = m_model->Columns[std::size_t(slice[std::size_t(k - 1)])].Kind;
        }
        const QRectF rd(x, AR.y(), ColumnWidth, h), rc(x, AR.y() + h, ColumnWidth, h), rk(x, AR.y() + 2 * h, ColumnWidth, h);
        AC.Fill(QRectF(x, AR.y(), ColumnWidth, 3 * h), bg);
        // A blank device caption means that the device to the left goes on, so no line is drawn
        // between them and the cells look like one. The date column and the first channel column
        // get the line in any case.
        const bool leftDev = k == 0 || k == 1 || !dev.isEmpty();
        AC.Frame(rd, leftDev, true, k == 0 || last, false, fg);
        // The channel line is divided only where a channel or device starts, so columns of one
        // channel share an open cell.
        AC.Frame(rc, leftDev || !chan.isEmpty(), k != 0 && !chan.isEmpty(), k == 0 || last, false, fg);
        AC.Frame(rk, true, !kind.isEmpty(), last, true, fg);
        AC.SetFont(kFontPt, true, fg);
        AC.Text(rd.adjusted(0.5, 0, -0.5, 0), Qt::AlignCenter, dev);
        AC.SetFont(kFontPt, false, fg);
        AC.Text(rc.adjusted(0.5, 0, -0.5, 0), Qt::AlignCenter, chan);
        AC.Text(rk.adjusted(0.5, 0, -0.5, 0), Qt::AlignCenter, kind);
    }
}

void TDMViewerPrint::paintRow(const TQuorReportCanvas &AC, const QRectF &AR, int ARow, const TQuorReportPageInfo &AInfo) const
{
    const std::vector<int> &slice = m_slices.at(std::size_t(AInfo.Slice));
    const int cells = int(slice.size()) + 1;
    const double y = AR.y(), h = AR.height();
    // Odd lines (counted from 1) shaded.
    if (!m_lowInk && ARow % 2 == 0)
        AC.Fill(QRectF(AR.x() + InterruptWidth, y, cells * ColumnWidth, h), kRowShade);
    const double box = 2.8;
    const QRectF cb(AR.x() + (InterruptWidth - box) / 2, y + (h - box) / 2, box, box);
    AC.Fill(cb, Qt::white);
    AC.Frame(cb, Qt::black);
    // The cross marks the whole row as interrupted; single channels are marked by the grey cells
    // below.
    if (m_model->RowInterrupt(ARow)) {
        AC.Line(cb.topLeft(), cb.bottomRight());
        AC.Line(cb.topRight(), cb.bottomLeft());
    }
    for (int k = 0; k < cells; ++k) {
        // The slice holds indexes into Columns, while column 0, the date and time, is added on
        // every page.
        const int col = k == 0 ? 0 : slice[std::size_t(k - 1)];
        const QRectF cell(AR.x() + InterruptWidth + k * ColumnWidth, y, ColumnWidth, h);
        const bool interrupted = k > 0 && m_model->ColInterrupt(ARow, col);
        // Painted over the row shade and before text and lamps, which would otherwise be covered.
        // It is used with low ink too.
        if (interrupted)
            AC.Fill(cell, kInterruptGrey);
        AC.SetFont(kFontPt, false, interrupted ? QColor(Qt::white) : QColor(Qt::black));
        // The 3.2 mm on the right keep the text clear of the value lamps, which take 8 * 0.25 = 2
        // mm plus a 0.3 mm margin.
        AC.Text(cell.adjusted(0.8, 0, -3.2, 0), Qt::AlignRight | Qt::AlignVCenter, m_model->CellText(ARow, col));
        if (k == 0)
            continue;
        const std::vector<TQuorLamp> leds = m_model->ValLeds(ARow, col);
        const QSizeF ledMm(quorlamps::ValLedsSize.width() * kLampPx, quorlamps::ValLedsSize.height() * kLampPx);
        if (!leds.empty())
            PaintLamps(AC, QRectF(QPointF(cell.right() - ledMm.width() - 0.3, y + (h - ledMm.height()) / 2), ledMm),
                       quorlamps::ValLedsSize, leds, kLampPx);
        // Centred in the cell, since a column with a state picture has no text of its own. The
        // list is empty for other columns and for null fields.
        const std::vector<TQuorLamp> lamps = m_model->StateLamps(ARow, col);
        if (!lamps.empty()) {
            const QSizeF pic(quorlamps::StatePictureSize.width() * kLampPx, quorlamps::StatePictureSize.height() * kLampPx);
            PaintLamps(AC, QRectF(QPointF(cell.center().x() - pic.width() / 2, y + (h - pic.height()) / 2), pic),
                       quorlamps::StatePictureSize, lamps, kLampPx);
        }
    }
}

void TDMViewerPrint::paintFooter(const TQuorReportCanvas &AC, const QRectF &AR, const TQuorReportPageInfo &AInfo) const
{
    AC.SetFont(kFontPt);
    // Page counts from 0, so the first of 12 pages prints as 1/12. The last two texts go in with
    // one arg call, so a percent sign with a digit in the first is not replaced by the second.
    const QString text = QStringLiteral("%1 %2/%3       %4 %5")
                             .arg(rs(rsid::RepPage))
                             .arg(AInfo.Page + 1)
                             .arg(AInfo.PageCount)
                             .arg(rs(rsid::RepPrintedOn), m_printedOn);
    AC.Text(AR, Qt::AlignRight | Qt::AlignBottom, text);
}
