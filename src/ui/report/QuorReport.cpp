/*
 * Breaks a report into pages and paints them through a canvas that turns millimetres into device
 * pixels. One routine, layoutPage, serves both passes: Prepare runs it without a canvas to record
 * where each page starts, and PaintPage runs it again from a recorded start with a canvas. Only
 * the starts are kept, so heights, row counts, the page layout and the sections must not change
 * between the two passes, or pages would repeat or lose rows.
 */
#include "ui/report/QuorReport.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {
// Tolerance in mm for the fit checks. With 0.3 mm left and rows of 0.1 mm the plain division gives
// 2.9999999999999996, and a row that fits exactly would move to the next page.
constexpr double kEps = 1e-6;
}

// ---- canvas ---------------------------------------------------------------------------------

TQuorReportCanvas::TQuorReportCanvas(QPainter &APainter, double APxPerMm, QPointF AOriginPx)
    : m_p(APainter), m_pxPerMm(APxPerMm), m_origin(AOriginPx)
{
}

QRectF TQuorReportCanvas::Px(const QRectF &AMm) const
{
    return {m_origin.x() + AMm.x() * m_pxPerMm, m_origin.y() + AMm.y() * m_pxPerMm, AMm.width() * m_pxPerMm,
            AMm.height() * m_pxPerMm};
}

QPointF TQuorReportCanvas::Px(QPointF AMm) const
{
    return m_origin + AMm * m_pxPerMm;
}

QFont TQuorReportCanvas::Font(double APointSize, bool ABold)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(APointSize);
    f.setBold(ABold);
    return f;
}

void TQuorReportCanvas::SetFont(double APointSize, bool ABold, const QColor &AColor) const
{
    m_p.setFont(Font(APointSize, ABold));
    m_p.setPen(AColor);
}

void TQuorReportCanvas::Text(const QRectF &AMm, int AFlags, const QString &AText) const
{
    if (AText.isEmpty())
        return;
    const QRectF r = Px(AMm);
    if (AFlags & Qt::TextWordWrap) {
        m_p.drawText(r, AFlags, AText);
        return;
    }
    // One line: cut with an ellipsis rather than run over the next cell.
    const QFontMetricsF fm(m_p.font(), m_p.device());
    m_p.drawText(r, AFlags, fm.elidedText(AText, Qt::ElideRight, r.width()));
}

void TQuorReportCanvas::TextUp(const QRectF &AMm, const QString &AText) const
{
    const QRectF r = Px(AMm);
    m_p.save();
    m_p.translate(r.center());
    m_p.rotate(-90);
    // After the turn the x axis runs up the page, so the rectangle swaps its sides: the cell's
    // height becomes the length available to the text.
    m_p.drawText(QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width()), Qt::AlignCenter, AText);
    m_p.restore();
}

double TQuorReportCanvas::TextHeight(double AWidthMm, int AFlags, const QString &AText) const
{
    const QFontMetricsF fm(m_p.font(), m_p.device());
    // The bound of 1e6 pixels leaves the height open, so just the width makes the text wrap. The
    // painter's current font is measured, so SetFont must come first.
    return fm.boundingRect(QRectF(0, 0, AWidthMm * m_pxPerMm, 1e6), AFlags, AText).height() / m_pxPerMm;
}

void TQuorReportCanvas::Fill(const QRectF &AMm, const QColor &AColor) const
{
    m_p.fillRect(Px(AMm), AColor);
}

void TQuorReportCanvas::Line(QPointF AFromMm, QPointF AToMm, const QColor &AColor, double AWidthMm) const
{
    QPen pen(AColor);
    // At least one device pixel: 0.2 mm is about 0.76 pixels at 96 dpi and is raised to 1, while
    // at 300 dpi it stays about 2.4.
    pen.setWidthF(std::max(1.0, AWidthMm * m_pxPerMm));
    pen.setCapStyle(Qt::FlatCap);
    // The pen stays on the painter, so text drawn after a line takes the line's colour until
    // SetFont is called again.
    m_p.setPen(pen);
    m_p.drawLine(Px(AFromMm), Px(AToMm));
}

void TQuorReportCanvas::Frame(const QRectF &AMm, bool ALeft, bool ATop, bool ARight, bool ABottom, const QColor &AColor,
                              double AWidthMm) const
{
    if (ALeft)
        Line(AMm.topLeft(), AMm.bottomLeft(), AColor, AWidthMm);
    if (ATop)
        Line(AMm.topLeft(), AMm.topRight(), AColor, AWidthMm);
    if (ARight)
        Line(AMm.topRight(), AMm.bottomRight(), AColor, AWidthMm);
    if (ABottom)
        Line(AMm.bottomLeft(), AMm.bottomRight(), AColor, AWidthMm);
}

// ---- report ---------------------------------------------------------------------------------

QPageLayout TQuorReport::A4(QPageLayout::Orientation AOrientation, double AMarginMm)
{
    return QPageLayout(QPageSize(QPageSize::A4), AOrientation, QMarginsF(AMarginMm, AMarginMm, AMarginMm, AMarginMm),
                       QPageLayout::Millimeter);
}

QSizeF TQuorReport::ContentSizeMm() const
{
    return PageLayout.paintRect(QPageLayout::Millimeter).size();
}

TQuorReport::PageStart TQuorReport::layoutPage(PageStart AStart, bool AFirst, const TQuorReportCanvas *ACanvas,
                                               const TQuorReportPageInfo &AInfo,
                                               std::vector<std::pair<int, int>> *ARows) const
{
    const QSizeF size = ContentSizeMm();
    const double width = size.width();
    const double bottom = size.height() - PageFooter.Height;
    double y = 0;
    auto paint = [&](const TQuorReportBand &ABand) {
        if (ACanvas && ABand.Paint && ABand.Height > 0)
            ABand.Paint(*ACanvas, QRectF(0, y, width, ABand.Height), AInfo);
        // The height counts even without a canvas or a Paint function, which keeps the page breaks
        // equal in both passes.
        y += ABand.Height;
    };
    if (AFirst)
        paint(Title);
    bool empty = true;  // nothing placed below the title yet: a band too tall goes anyway
    int s = AStart.Section;
    int r = AStart.Row;
    while (s < int(Sections.size())) {
        const TQuorReportSection &sec = Sections[std::size_t(s)];
        if (r < sec.RowCount) {
            // A header is not left alone at the bottom: unless at least one row fits below it, the
            // section starts on the next page.
            if (y + sec.Header.Height + sec.RowHeight > bottom + kEps && !empty)
                break;
            paint(sec.Header);
            // With 88 mm left and rows of 5 mm, 17.6 becomes 17 rows. The minimum of one lets a
            // row taller than the page still be placed. RowHeight is the divisor and must be above
            // zero.
            const int fit = std::max(1, int(std::floor((bottom - y + kEps) / sec.RowHeight)));
            const int n = std::min(fit, sec.RowCount - r);
            // Without a canvas the loop ends at once, so measuring a page costs the same however
            // many rows it holds.
            for (int i = 0; ACanvas && sec.PaintRow && i < n; ++i)
                sec.PaintRow(*ACanvas, QRectF(0, y + i * sec.RowHeight, width, sec.RowHeight), r + i, AInfo);
            if (ARows)
                (*ARows)[std::size_t(s)] = {r, r + n};
            y += n * sec.RowHeight;
            r += n;
            empty = false;
            if (r < sec.RowCount)
                break;
        } else if (sec.RowCount == 0 && r == 0) {
            if (y + sec.Header.Height + sec.Footer.Height > bottom + kEps && !empty)
                break;
            paint(sec.Header);
            empty = false;
        }
        if (sec.Footer.Height > 0) {
            if (y + sec.Footer.Height > bottom + kEps && !empty) {
                // For a section with rows, r equal to RowCount skips both branches above on the
                // next page, so the footer appears there without the header.
                r = sec.RowCount;  // the footer opens the next page
                break;
            }
            paint(sec.Footer);
            empty = false;
        }
        y += sec.SpaceAfter;
        ++s;
        r = 0;
    }
    return {s, r};
}

int TQuorReport::Prepare()
{
    m_pages.clear();
    // PaintPage and PageRows divide by SliceCount, and PageCount multiplies by it, so it must be
    // at least 1.
    SliceCount = std::max(1, SliceCount);
    const TQuorReportPageInfo none;
    PageStart start;
    for (;;) {
        // The first start is stored before anything is laid out, so a report without sections
        // still has one page.
        m_pages.push_back(start);
        const PageStart next = layoutPage(start, m_pages.size() == 1, nullptr, none);
        if (next.Section >= int(Sections.size()))
            break;
        if (next.Section == start.Section && next.Row == start.Row)
            break;  // cannot happen: every page places something
        start = next;
    }
    return PageCount();
}

std::pair<int, int> TQuorReport::PageRows(int APage, int ASection) const
{
    if (APage < 0 || APage >= PageCount() || ASection < 0 || ASection >= int(Sections.size()))
        return {0, 0};
    std::vector<std::pair<int, int>> rows(Sections.size(), {0, 0});
    const int v = APage / SliceCount;
    layoutPage(m_pages[std::size_t(v)], v == 0, nullptr, {}, &rows);
    return rows[std::size_t(ASection)];
}

void TQuorReport::PaintPage(const TQuorReportCanvas &ACanvas, int APage) const
{
    if (APage < 0 || APage >= PageCount())
        return;
    TQuorReportPageInfo info;
    info.Page = APage;
    info.PageCount = PageCount();
    info.SliceCount = SliceCount;
    info.Slice = APage % SliceCount;
    // The slices of one vertical page follow each other: with 3 slices, page 7 is slice 1 of
    // vertical page 2, counting from 0.
    const int v = APage / SliceCount;
    layoutPage(m_pages[std::size_t(v)], v == 0, &ACanvas, info);
    if (PageFooter.Paint && PageFooter.Height > 0) {
        const QSizeF size = ContentSizeMm();
        PageFooter.Paint(ACanvas, QRectF(0, size.height() - PageFooter.Height, size.width(), PageFooter.Height), info);
    }
}
