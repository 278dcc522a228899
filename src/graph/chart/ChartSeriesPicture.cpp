#include "graph/chart/ChartSeriesPicture.h"

#include "graph/chart/QuorLinePlottable.h"

#include <QPaintDevice>
#include <utility>

bool TSeriesPicture::SeriesState::operator==(const SeriesState &o) const
{
    return visible == o.visible && key == o.key && lo == o.lo && hi == o.hi && pen == o.pen && clip == o.clip &&
           antialiased == o.antialiased;
}

void TSeriesPicture::SetSeries(std::vector<TQuorLinePlottable *> ASeries)
{
    m_series = std::move(ASeries);
    m_state.clear();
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

void TSeriesPicture::Render(QCPPainter *APainter)
{
    const QPaintDevice *dev = APainter->device();
    const QSize size(dev->width(), dev->height());
    if (m_image.size() != size || m_image.devicePixelRatio() != dev->devicePixelRatioF()) {
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(dev->devicePixelRatioF());
    }
    m_image.fill(Qt::transparent);
    QCPPainter p(&m_image);
    p.setModes(APainter->modes());
    for (TQuorLinePlottable *s : m_series) {
        if (!s->realVisibility())
            continue;
        p.save();
        p.setClipRect(s->DrawClip());
        s->DrawLines(&p);
        p.restore();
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
    const QPaintDevice *dev = APainter->device();
    if (now != m_state || m_image.size() != QSize(dev->width(), dev->height())) {
        Render(APainter);
        m_state = std::move(now);
    }
    APainter->save();
    APainter->setClipping(false);
    APainter->drawImage(QPointF(0, 0), m_image);
    APainter->restore();
    return true;
}
