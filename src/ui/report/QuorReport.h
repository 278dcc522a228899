#pragma once
// The program's small report engine on QPainter: a page layout, bands (a title on the first
// page, a page footer, and sections of a header repeated on every page, rows and a footer),
// and "slices" for content wider than a page (the same rows continued on further pages).
//
// Two passes: Prepare() lays out the pages (only where each page starts, so its cost and
// memory grow with the number of pages, not rows), which gives the total for "n/N"; then
// PaintPage() paints any one page on demand. Coordinates are millimetres from the top left
// corner of the printable area; TQuorReportCanvas maps them to the device.
#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

struct TQuorReportPageInfo {
    int Page = 0;        // 0-based page of the document
    int PageCount = 0;
    int Slice = 0;       // which horizontal part of the rows this page shows
    int SliceCount = 1;
};

// A painter with millimetre coordinates relative to the printable area.
class TQuorReportCanvas {
public:
    TQuorReportCanvas(QPainter &APainter, double APxPerMm, QPointF AOriginPx);

    QPainter &Painter() const { return m_p; }
    double PxPerMm() const { return m_pxPerMm; }
    QRectF Px(const QRectF &AMm) const;
    QPointF Px(QPointF AMm) const;

    // Liberation Sans (the metric twin of Arial) in points.
    static QFont Font(double APointSize, bool ABold = false);
    void SetFont(double APointSize, bool ABold = false, const QColor &AColor = Qt::black) const;
    void Text(const QRectF &AMm, int AFlags, const QString &AText) const;
    // Text rotated a quarter turn to the left, centred in the rectangle.
    void TextUp(const QRectF &AMm, const QString &AText) const;
    // Height in mm of a text wrapped to AWidthMm in the current font.
    double TextHeight(double AWidthMm, int AFlags, const QString &AText) const;
    void Fill(const QRectF &AMm, const QColor &AColor) const;
    void Line(QPointF AFromMm, QPointF AToMm, const QColor &AColor = Qt::black, double AWidthMm = 0.2) const;
    // Frame lines of a cell by side: left, top, right, bottom.
    void Frame(const QRectF &AMm, bool ALeft, bool ATop, bool ARight, bool ABottom, const QColor &AColor = Qt::black,
               double AWidthMm = 0.2) const;
    void Frame(const QRectF &AMm, const QColor &AColor = Qt::black) const { Frame(AMm, true, true, true, true, AColor); }

private:
    QPainter &m_p;
    double m_pxPerMm;
    QPointF m_origin;
};

using TQuorBandPaint = std::function<void(const TQuorReportCanvas &, const QRectF &, const TQuorReportPageInfo &)>;
using TQuorRowPaint =
    std::function<void(const TQuorReportCanvas &, const QRectF &, int ARow, const TQuorReportPageInfo &)>;

struct TQuorReportBand {
    double Height = 0;  // mm; 0 = no band
    TQuorBandPaint Paint;
};

struct TQuorReportSection {
    TQuorReportBand Header;  // at the section's start and on top of every page it continues on
    int RowCount = 0;
    double RowHeight = 5;    // mm
    TQuorRowPaint PaintRow;
    TQuorReportBand Footer;  // after the last row
    double SpaceAfter = 0;   // mm before the next section
};

class TQuorReport {
public:
    QPageLayout PageLayout;
    QString DocumentTitle;
    TQuorReportBand Title;       // first page only (every slice of it)
    TQuorReportBand PageFooter;  // bottom of every page
    std::vector<TQuorReportSection> Sections;
    int SliceCount = 1;

    // A4 in the orientation given, margins in mm on every side.
    static QPageLayout A4(QPageLayout::Orientation AOrientation, double AMarginMm);

    // First pass: where every page starts. Returns the page count (at least 1).
    int Prepare();
    int PageCount() const { return int(m_pages.size()) * SliceCount; }
    // Rows of a section that a page shows, as [first, last) (empty when none); for tests.
    std::pair<int, int> PageRows(int APage, int ASection) const;
    // Second pass: one page, painted on a canvas whose origin is the printable area's corner.
    void PaintPage(const TQuorReportCanvas &ACanvas, int APage) const;
    // Size of the printable area in mm.
    QSizeF ContentSizeMm() const;

private:
    struct PageStart {
        int Section = 0;
        int Row = 0;         // RowCount: only the footer is left
    };
    // Lays out one vertical page from AStart; paints when ACanvas is set. Returns where the
    // next page starts; Section past the end when everything was placed.
    PageStart layoutPage(PageStart AStart, bool AFirst, const TQuorReportCanvas *ACanvas,
                         const TQuorReportPageInfo &AInfo, std::vector<std::pair<int, int>> *ARows = nullptr) const;

    std::vector<PageStart> m_pages;
};
