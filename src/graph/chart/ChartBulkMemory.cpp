/*
 * Gets large blocks, keeps a running total of the bytes held, and builds pictures on top of them.
 * A picture whose block cannot be had falls back to QImage's own memory.
 */
#include "graph/chart/ChartBulkMemory.h"

#include "model/QuorHugePages.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

std::atomic<std::size_t> g_bulkBytes{0};

// Smaller arrays gain nothing from a mapping of their own.
constexpr std::size_t MinBulkBytes = quormem::HugePage / 2;

void ReleasePicture(void *AInfo)
{
    // QImage calls this when the last copy sharing the pixels goes; until then this heap-held
    // pointer keeps the block alive.
    delete static_cast<std::shared_ptr<TFlatBulkBlock> *>(AInfo);
}

} // namespace

std::size_t ChartBulkBytes() { return g_bulkBytes; }

std::shared_ptr<TFlatBulkBlock> ChartBulkBlock(std::size_t ABytes)
{
    std::shared_ptr<TFlatBulkBlock> block = TFlatBulkBlock::Allocate(ABytes, MinBulkBytes);
    if (!block)
        return nullptr;
    g_bulkBytes += block->Size();
    // Counted while any part of it is held: the last holder takes it off the count.
    TFlatBulkBlock *const held = block.get();
    // The deleter owns the original pointer, so the size is read while the block still exists and
    // only then is it let go.
    return std::shared_ptr<TFlatBulkBlock>(held, [block = std::move(block)](TFlatBulkBlock *b) mutable {
        g_bulkBytes -= b->Size();
        block.reset();
    });
}

QImage TransparentPicture(const QSize &ASize, qreal ARatio, bool &AFresh)
{
    // Four bytes a pixel: 1000 x 500 gives lines of 4000 bytes, 2,000,000 in all. A negative side
    // counts as 0.
    const qsizetype line = qsizetype(std::max(0, ASize.width())) * 4;
    const std::size_t bytes = std::size_t(line) * std::size_t(std::max(0, ASize.height()));
    std::shared_ptr<TFlatBulkBlock> block = ChartBulkBlock(bytes);
    std::byte *const data = block ? block->Take(bytes) : nullptr;
    QImage img;
    if (data)
        img = QImage(reinterpret_cast<uchar *>(data), ASize.width(), ASize.height(), line,
                     QImage::Format_ARGB32_Premultiplied, &ReleasePicture,
                     new std::shared_ptr<TFlatBulkBlock>(std::move(block)));
    else
        img = QImage(ASize, QImage::Format_ARGB32_Premultiplied);
    AFresh = data != nullptr;
    if (!AFresh)
        img.fill(Qt::transparent);
    img.setDevicePixelRatio(ARatio);
    return img;
}
