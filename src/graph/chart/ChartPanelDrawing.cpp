/*
 * Computes the space taken by a chart panel's margins and bevels, and paints its bevels and
 * background image. The drawing functions save and restore the painter, so they leave its state as
 * they found it. PanelBevelPx and DrawPanelBevel must agree on the ring widths, or contents laid
 * out with the one would overlap what the other paints. TPanelImageCache keeps the decoded image
 * between paints.
 */
#include "graph/chart/ChartPanelDrawing.h"

#include <QImageReader>
#include <QPainter>
#include <QRect>
#include <algorithm>

namespace {

// One bevel ring of the given width: lowered draws the shadow at the top and left.
void drawRing(QPainter &p, const QRect &r, int width, bool raised)
{
    const QColor light(255, 255, 255), dark(128, 128, 128);
    const QColor topLeft = raised ? light : dark, bottomRight = raised ? dark : light;
    for (int i = 0; i < width; ++i) {
        const QRect q = r.adjusted(i, i, -i, -i);
        // Stops once the rings have met in the middle of a small rectangle.
        if (q.width() <= 1 || q.height() <= 1)
            break;
        p.setPen(topLeft);
        p.drawLine(q.topLeft(), q.topRight());
        p.drawLine(q.topLeft(), q.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(q.bottomLeft(), q.bottomRight());
        p.drawLine(q.topRight(), q.bottomRight());
    }
}

} // namespace

// Unit 1 means pixels, and these are only clamped. Other units are percentages of the width or
// height, where a pair that takes more than half is dropped to zero together rather than scaled:
// 30 and 30 percent of 800 give 480, above 400, so both become 0.
QMargins PanelMarginsPx(const PanelLook &panel, QSize size)
{
    const auto clampPx = [](int v) { return std::clamp(v, 0, 9999); };
    if (panel.MarginUnits == 1)
        return QMargins(clampPx(panel.MarginLeft), clampPx(panel.MarginTop), clampPx(panel.MarginRight),
                        clampPx(panel.MarginBottom));
    // Integer division rounds down: 3 percent of 850 is 25.
    const auto pct = [](int v, int of) { return of * std::clamp(v, 0, 100) / 100; };
    QMargins m(pct(panel.MarginLeft, size.width()), pct(panel.MarginTop, size.height()),
               pct(panel.MarginRight, size.width()), pct(panel.MarginBottom, size.height()));
    // Margins never eat the whole chart: half of each direction stays for the plot.
    if (m.left() + m.right() > size.width() / 2)
        m.setLeft(0), m.setRight(0);
    if (m.top() + m.bottom() > size.height() / 2)
        m.setTop(0), m.setBottom(0);
    return m;
}

int PanelBevelPx(const PanelLook &panel)
{
    const int w = std::clamp(panel.BevelWidth, 0, 255);
    // Each ring that is present takes the full width, so a width of 2 with both rings gives 4.
    return (panel.BevelOuter > 0 ? w : 0) + (panel.BevelInner > 0 ? w : 0);
}

void DrawPanelBevel(QPainter &painter, const QRect &rect, const PanelLook &panel)
{
    const int w = std::clamp(panel.BevelWidth, 0, 255);
    if (w == 0 || (panel.BevelOuter <= 0 && panel.BevelInner <= 0))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QRect r = rect.adjusted(0, 0, -1, -1);
    if (panel.BevelOuter > 0) {
        // A value of 2 is raised; other positive values are lowered.
        drawRing(painter, r, w, panel.BevelOuter == 2);
        // The inner ring begins where the outer one ends.
        r.adjust(w, w, -w, -w);
    }
    if (panel.BevelInner > 0)
        drawRing(painter, r, w, panel.BevelInner == 2);
    painter.restore();
}

void DrawPanelImage(QPainter &painter, const QRect &rect, const QImage &image, const PanelLook &panel)
{
    // A null image has no size, so the tiling loops below would never advance.
    if (image.isNull() || rect.isEmpty())
        return;
    painter.save();
    // Tiles and images larger than the panel are cut off at its edge.
    painter.setClipRect(rect);
    switch (panel.ImageStyle) {
    case 1:
        for (int y = rect.top(); y <= rect.bottom(); y += image.height())
            for (int x = rect.left(); x <= rect.right(); x += image.width())
                painter.drawImage(QPoint(x, y), image);
        break;
    case 2:
        painter.drawImage(QPoint(rect.center().x() - image.width() / 2, rect.center().y() - image.height() / 2), image);
        break;
    case 3:
        painter.drawImage(QPoint(rect.left() + panel.ImageLeft, rect.top() + panel.ImageTop), image);
        break;
    default:
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, image);
        break;
    }
    painter.restore();
}

// The path alone decides whether to load again, so a file that changes under the same path keeps
// its old picture, and a failed read stays a null image until the path changes. The returned
// reference is to the cache's own member, which a later call may replace.
const QImage &TPanelImageCache::Image(const PanelLook &panel)
{
    const QString path = panel.BackImageKind != 0 ? panel.BackImagePath : QString();
    if (path != m_path) {
        m_path = path;
        m_image = QImage();
        if (!path.isEmpty()) {
            QImageReader reader(path);
            // Applies the orientation stored in the image's metadata, so that photographs appear
            // upright.
            reader.setAutoTransform(true);
            m_image = reader.read();
        }
    }
    return m_image;
}
