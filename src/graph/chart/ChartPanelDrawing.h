#pragma once
// The chart panel's own drawing around the plot: the margins between the panel's edge and what
// it holds, its bevel frame and its back image. The chart view asks for these while it lays out
// and paints; they read only the panel's look.
#include "graph/chart/ChartLook.h"

#include <QImage>
#include <QMargins>
#include <QSize>

class QPainter;
class QRect;

// Margins of the panel in pixels for a chart of the given size (percent of the width for left
// and right, of the height for top and bottom, or pixels as they stand).
QMargins PanelMarginsPx(const PanelLook &panel, QSize size);

// Pixels the bevel frame takes at each edge.
int PanelBevelPx(const PanelLook &panel);

// Draws the outer and then the inner bevel along the inside of the rectangle.
void DrawPanelBevel(QPainter &painter, const QRect &rect, const PanelLook &panel);

// Draws the back image into the rectangle in the panel's style (0 stretch, 1 tile, 2 centre,
// 3 at the panel's left and top).
void DrawPanelImage(QPainter &painter, const QRect &rect, const QImage &image, const PanelLook &panel);

// The panel's back image as read from its file, read again only when the path changes.
class TPanelImageCache {
public:
    const QImage &Image(const PanelLook &panel);

private:
    QString m_path;
    QImage m_image;
};
