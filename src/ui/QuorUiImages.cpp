/*
 * Renders compiled-in SVG files to pixmaps of fixed sizes and caches them for the rest of the run.
 * The public picture functions build a resource path and share one render step, which registers
 * the resources before reading.
 */
#include "ui/QuorUiImages.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

// Q_INIT_RESOURCE must not be used inside a namespace, hence this global function.
static void initQuorUiResources()
{
    Q_INIT_RESOURCE(quor_ui);
}

namespace QuorUiImages {

namespace {

QPixmap render(const QString &path, QSize size)
{
    static QHash<QString, QPixmap> cache;
    // Each path is asked for at one size here, so the width is enough to tell entries apart.
    const QString key = path + QString::number(size.width());
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    Init();
    QSvgRenderer r(path);
    QPixmap pm;
    if (r.isValid()) {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        r.render(&p);
        p.end();
        pm = QPixmap::fromImage(img);
    }
    // A file that failed to load is cached as a null pixmap and not tried again.
    cache.insert(key, pm);
    return pm;
}

} // namespace

void Init()
{
    static const bool done = (initQuorUiResources(), true);
    (void)done;
}

QPixmap NodePicture(int AIndex)
{
    if (AIndex < 1 || AIndex > 22)
        return {};
    // Pads the index to two digits: 7 gives node_07.svg.
    return render(QString(":/quor/tree/node_%1.svg").arg(AIndex, 2, 10, QChar('0')), QSize(24, 13));
}

QPixmap StatePicture(int AIndex)
{
    if (AIndex < 1 || AIndex > 7)
        return {};
    return render(QString(":/quor/states/state_%1.svg").arg(AIndex), QSize(16, 16));
}

QIcon Glyph(const QString &AName)
{
    return QIcon(render(QString(":/quor/buttons/%1.svg").arg(AName), QSize(25, 25)));
}

QPixmap Logo()
{
    return render(":/quor/branding/logo.svg", QSize(129, 105));
}

} // namespace QuorUiImages
