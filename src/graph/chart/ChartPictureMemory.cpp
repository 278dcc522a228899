/*
 * Builds a picture either over its own memory mapping, released along with the image data, or over
 * memory Qt allocates.
 */
#include "graph/chart/ChartPictureMemory.h"

#include "model/QuorHugePages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

using TMapping = std::pair<void *, std::size_t>;

// Qt calls this when the last QImage sharing the pixels goes; munmap needs the length, hence the
// pair.
void UnmapPicture(void *AInfo)
{
    const auto *mapping = static_cast<const TMapping *>(AInfo);
    munmap(mapping->first, mapping->second);
    delete mapping;
}

} // namespace

QImage TransparentPicture(const QSize &ASize, qreal ARatio, bool &AFresh)
{
    // Negative sides count as 0; 1920 x 1080 gives 7680 bytes a line, 8294400 in all.
    const qsizetype line = qsizetype(std::max(0, ASize.width())) * 4;
    const std::size_t bytes = std::size_t(line) * std::size_t(std::max(0, ASize.height()));
    // A picture smaller than half a huge page gains nothing from one.
    void *data = bytes >= quormem::HugePage / 2 ? quormem::MapHugeAligned(bytes) : nullptr;
    QImage img;
    if (data)
        img = QImage(static_cast<uchar *>(data), ASize.width(), ASize.height(), line,
                     QImage::Format_ARGB32_Premultiplied, &UnmapPicture, new TMapping(data, bytes));
    else
        img = QImage(ASize, QImage::Format_ARGB32_Premultiplied);
    AFresh = data != nullptr;
    // Qt leaves a new image's pixels uninitialised.
    if (!AFresh)
        img.fill(Qt::transparent);
    img.setDevicePixelRatio(ARatio);
    return img;
}
