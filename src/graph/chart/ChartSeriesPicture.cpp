#include "graph/chart/ChartSeriesPicture.h"

#include "graph/chart/ChartLineRaster.h"
#include "graph/chart/ChartLineScan.h"
#include "graph/chart/ChartBulkMemory.h"
#include "graph/chart/QuorLinePlottable.h"

#include <QPaintDevice>
#include <cstring>
#include <optional>
#include <utility>

bool TSeriesPicture::SeriesState::operator==(const SeriesState &o) const
{
    return visible == o.visible && key == o.key && lo == o.lo && hi == o.hi && pen == o.pen && clip == o.clip &&
           antialiased == o.antialiased;
}

void TSeriesPicture::SetSeries(std::vector<TQuorLinePlottable *> ASeries)
{
    m_series = std::move(ASeries);
    Invalidate();
}

// A picture serves the screen's buffers (pixel devices drawn unscaled); a PDF, a printer or a
// scaled export gets the lines themselves.
bool TSeriesPicture::Usable(const QCPPainter *APainter)
{
    const QPaintDevice *dev = APainter->device();
    if (!dev || APainter->modes().testFlag(QCPPainter::pmVectorized))
        return false;
    const int type = dev->devType();
    return (type == QInternal::Pixmap || type == QInternal::Image) && APainter->transform().isIdentity();
}

std::vector<TSeriesPicture::SeriesState> TSeriesPicture::StateNow() const
{
    std::vector<SeriesState> now;
    now.reserve(m_series.size());
    for (const TQuorLinePlottable *p : m_series) {
        SeriesState s;
        s.visible = p->realVisibility();
        if (s.visible && !p->Current(s.key, s.lo, s.hi))
            s.key = TLineCacheKey();
        s.pen = p->pen();
        s.clip = p->DrawClip();
        s.antialiased = p->antialiased();
        now.push_back(s);
    }
    return now;
}

QRect TSeriesPicture::AreaNow(const QCPPainter *APainter) const
{
    QRect area;
    for (const TQuorLinePlottable *p : m_series)
        if (p->realVisibility())
            area |= p->DrawClip();
    const QPaintDevice *dev = APainter->device();
    return area.intersected(QRect(0, 0, dev->width(), dev->height()));
}

QRect TSeriesPicture::ImageArea() const
{
    const qreal ratio = m_image.devicePixelRatio();
    return QRectF(QPointF(m_area.topLeft()) * ratio, QSizeF(m_area.size()) * ratio).toAlignedRect() &
           m_image.rect();
}

QImage *TSeriesPicture::DirectTarget(const std::vector<SeriesState> &ANow, const QCPPainter *APainter) const
{
    QPaintDevice *dev = APainter->device();
    if (dev->devType() != QInternal::Image || dev->devicePixelRatioF() != 1 ||
        APainter->modes().testFlag(QCPPainter::pmNonCosmetic))
        return nullptr;
    for (std::size_t i = 0; i < ANow.size(); ++i) {
        QRgb color;
        // A line the series cannot walk (see TQuorLinePlottable::RasterLines) goes to a painter.
        if (ANow[i].visible && (!m_series[i]->RasterColor(color) || !(ANow[i].key.k1 > 0)))
            return nullptr;
    }
    // Pixels written behind the painter's back must be the ones it paints on.
    auto *image = static_cast<QImage *>(dev);
    return image->isDetached() ? image : nullptr;
}

void TSeriesPicture::RasterAll(QImage &AImage)
{
    TLineRaster raster(AImage, QPoint(0, 0));
    TColumnBorders borders;
    for (TQuorLinePlottable *s : m_series) {
        QRgb color;
        if (s->realVisibility() && s->RasterColor(color)) {
            raster.SetPen(s->DrawClip(), color);
            s->RasterLines(raster, &borders);
        }
    }
}

void TSeriesPicture::Render(QCPPainter *APainter)
{
    const QPaintDevice *dev = APainter->device();
    const QSize size(dev->width(), dev->height());
    bool fresh = false;
    if (m_image.size() != size || m_image.devicePixelRatio() != dev->devicePixelRatioF())
        m_image = TransparentPicture(size, dev->devicePixelRatioF(), fresh);
    // Only the series' area is cleared (and later copied); the picture keeps the device's size,
    // since the raster engine clips lines to the device before it rounds their ends.
    const QRect clear = fresh ? QRect() : ImageArea();
    // Transparent is all bits zero.
    for (int y = clear.top(); y <= clear.bottom(); ++y)
        std::memset(m_image.scanLine(y) + clear.left() * 4, 0, std::size_t(clear.width()) * 4);
    // Thin solid lines go straight into the picture's pixels, which are the device's own only
    // at the ratio 1; a painter draws the others, each series in its turn.
    TLineRaster raster(m_image, QPoint(0, 0));
    TColumnBorders borders;
    const bool rasterFits =
        m_image.devicePixelRatio() == 1 && !APainter->modes().testFlag(QCPPainter::pmNonCosmetic);
    std::optional<QCPPainter> painter;
    for (TQuorLinePlottable *s : m_series) {
        if (!s->realVisibility())
            continue;
        QRgb color;
        if (rasterFits && s->RasterColor(color)) {
            raster.SetPen(s->DrawClip(), color);
            if (s->RasterLines(raster, &borders))
                continue;
        }
        if (!painter) {
            painter.emplace(&m_image);
            painter->setModes(APainter->modes());
        }
        painter->save();
        painter->setClipRect(s->DrawClip());
        s->DrawLines(&*painter);
        painter->restore();
    }
}

bool TSeriesPicture::Draw(TQuorLinePlottable *ASeries, QCPPainter *APainter)
{
    if (!Usable(APainter))
        return false;
    // The first series drawn brings the picture up to date and copies it.
    TQuorLinePlottable *first = nullptr;
    for (TQuorLinePlottable *p : m_series)
        if (p->realVisibility()) {
            first = p;
            break;
        }
    if (!first)
        return false;
    if (ASeries != first)
        return true;
    std::vector<SeriesState> now = StateNow();
    const QRect area = AreaNow(APainter);
    if (area.isEmpty())
        return true;
    const QPaintDevice *dev = APainter->device();
    const bool current = now == m_state && area == m_area && m_image.size() == QSize(dev->width(), dev->height()) &&
                         m_image.devicePixelRatio() == dev->devicePixelRatioF();
    if (!current && !(now == m_direct && area == m_directArea)) {
        if (QImage *target = DirectTarget(now, APainter)) {
            RasterAll(*target);
            m_direct = std::move(now);
            m_directArea = area;
            return true;
        }
    }
    if (!current) {
        m_area = area;
        Render(APainter);
        m_state = std::move(now);
    }
    APainter->save();
    APainter->setClipping(false);
    APainter->drawImage(QPointF(m_area.topLeft()), m_image, ImageArea());
    APainter->restore();
    return true;
}
