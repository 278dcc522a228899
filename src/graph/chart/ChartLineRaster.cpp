/*
 * Feeds a polyline's points to a Run, which fills each pixel column once the line leaves it;
 * SetPen must come first, as the initial clip is empty.
 */
#include "graph/chart/ChartLineRaster.h"

#include <algorithm>

TLineRaster::TLineRaster(QImage &AImage, QPoint AOrigin) : m_image(AOrigin, AImage.size())
{
    m_fill.bits = AImage.bits();
    m_fill.stride = AImage.bytesPerLine();
    // With origin (10, 2) and stride 400 this is -840, so device pixel (10, 2) lands on byte 0.
    m_fill.offset = -(AOrigin.y() * m_fill.stride + AOrigin.x() * 4);
}

void TLineRaster::SetPen(const QRect &AClip, QRgb AColor)
{
    // Column fills check only this clip, so it must not reach beyond the image's buffer.
    const QRect r = AClip.intersected(m_image);
    m_fill.left = r.left();
    m_fill.right = r.right();
    m_fill.top = r.top();
    m_fill.bottom = r.bottom();
    m_fill.above = double(r.top()) - 2;
    m_fill.below = double(r.bottom()) + 2;
    m_fill.color = AColor;
}

void TLineRaster::Polyline(const QPointF *APoints, int ACount)
{
    if (ACount < 2)
        return;
    const double outRight = double(m_fill.right) + 1;
    Run run;
    bool open = false;
    for (int k = 0; k < ACount; ++k) {
        const double x = APoints[k].x(), y = APoints[k].y();
        if (!std::isfinite(x + y)) {
            if (open)
                run.Close(m_fill);
            open = false;
        } else if (!open) {
            if (x >= outRight)
                return; // X never decrease: all the rest lies right of the clip
            run.Begin(x, y, m_fill);
            open = true;
        } else if (x < run.End()) {
            run.Widen(x, y);
        } else if (!run.Cross(x, y, m_fill)) {
            return; // the columns up to the clip's right edge are drawn
        }
    }
    // The last column is only gathered so far and would otherwise stay undrawn.
    if (open)
        run.Close(m_fill);
}
