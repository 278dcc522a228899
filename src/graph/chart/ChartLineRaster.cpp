#include "graph/chart/ChartLineRaster.h"

#include <algorithm>

TLineRaster::TLineRaster(QImage &AImage, QPoint AOrigin) : m_image(AOrigin, AImage.size())
{
    m_fill.bits = AImage.bits();
    m_fill.stride = AImage.bytesPerLine();
    m_fill.offset = -(AOrigin.y() * m_fill.stride + AOrigin.x() * 4);
}

void TLineRaster::SetPen(const QRect &AClip, QRgb AColor)
{
    const QRect r = AClip.intersected(m_image);
    m_fill.left = r.left();
    m_fill.right = r.right();
    m_fill.top = r.top();
    m_fill.bottom = r.bottom();
    m_fill.above = double(r.top()) - 2;
    m_fill.below = double(r.bottom()) + 2;
    m_fill.color = AColor;
}

void TLineRaster::End()
{
    if (m_state == Open && m_points >= 2)
        m_run.Close(m_fill);
    Start();
}

void TLineRaster::Polyline(const QPointF *APoints, int ACount)
{
    Start();
    for (int k = 0; k < ACount; ++k)
        Point(APoints[k].x(), APoints[k].y());
    End();
}

// The first point waits for a second one: a line of one point draws nothing.
void TLineRaster::FirstPoints(double x, double y)
{
    if (m_points == 0) {
        m_first = QPointF(x, y);
        m_points = 1;
        return;
    }
    m_points = 2;
    Begin(m_first.x(), m_first.y());
    Point(x, y);
}

void TLineRaster::Begin(double x, double y)
{
    m_end = -std::numeric_limits<double>::infinity();
    if (!std::isfinite(x + y)) {
        m_state = Idle;
        return;
    }
    if (x >= double(m_fill.right) + 1) {
        m_state = Past; // X never decrease: all the rest lies right of the clip
        return;
    }
    m_run.Begin(x, y, m_fill);
    m_end = m_run.End();
    m_state = Open;
}

// A point beyond the column being gathered, or with no column open. A point that is not a
// number ends the run; the next one begins another.
void TLineRaster::Cross(double x, double y)
{
    if (m_state == Past)
        return;
    if (!std::isfinite(x + y)) {
        if (m_state == Open)
            m_run.Close(m_fill);
        m_state = Idle;
        m_end = -std::numeric_limits<double>::infinity();
        return;
    }
    if (m_state == Idle) {
        Begin(x, y);
        return;
    }
    if (!m_run.Cross(x, y, m_fill)) {
        m_state = Past;
        m_end = -std::numeric_limits<double>::infinity();
        return;
    }
    m_end = m_run.End();
}
