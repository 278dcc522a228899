#include "graph/chart/ChartBulkMemory.h"

#include "model/QuorHugePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

std::atomic<std::size_t> g_bulkBytes{0};

// ABytes rounded up to whole pages, mapped; nullptr when the system has none.
void *MapBulk(std::size_t &ABytes)
{
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    ABytes = (ABytes + page - 1) & ~(page - 1);
    void *p = quormem::MapHugeAligned(ABytes);
    if (p)
        g_bulkBytes += ABytes;
    return p;
}

void UnmapBulk(void *p, std::size_t ABytes)
{
    munmap(p, ABytes);
    g_bulkBytes -= ABytes;
}

using TMapping = std::pair<void *, std::size_t>;

void UnmapPicture(void *AInfo)
{
    const auto *mapping = static_cast<const TMapping *>(AInfo);
    UnmapBulk(mapping->first, mapping->second);
    delete mapping;
}

// Smaller arrays gain nothing from a mapping of their own.
constexpr std::size_t MinBulkBytes = quormem::HugePage / 2;

} // namespace

std::size_t ChartBulkBytes() { return g_bulkBytes; }

QImage TransparentPicture(const QSize &ASize, qreal ARatio, bool &AFresh)
{
    const qsizetype line = qsizetype(std::max(0, ASize.width())) * 4;
    std::size_t bytes = std::size_t(line) * std::size_t(std::max(0, ASize.height()));
    void *data = bytes >= MinBulkBytes ? MapBulk(bytes) : nullptr;
    QImage img;
    if (data)
        img = QImage(static_cast<uchar *>(data), ASize.width(), ASize.height(), line,
                     QImage::Format_ARGB32_Premultiplied, &UnmapPicture, new TMapping(data, bytes));
    else
        img = QImage(ASize, QImage::Format_ARGB32_Premultiplied);
    AFresh = data != nullptr;
    if (!AFresh)
        img.fill(Qt::transparent);
    img.setDevicePixelRatio(ARatio);
    return img;
}

std::shared_ptr<TChartBulkBlock> TChartBulkBlock::Allocate(std::size_t ABytes)
{
    if (ABytes < MinBulkBytes)
        return nullptr;
    void *p = MapBulk(ABytes);
    if (!p)
        return nullptr;
    return std::shared_ptr<TChartBulkBlock>(new TChartBulkBlock(static_cast<std::byte *>(p), ABytes));
}

TChartBulkBlock::~TChartBulkBlock()
{
    UnmapBulk(m_data, m_size);
}

std::byte *TChartBulkBlock::Take(std::size_t ABytes)
{
    const std::size_t need = (ABytes + 63) & ~std::size_t(63);
    if (need > m_size - m_used)
        return nullptr;
    std::byte *p = m_data + m_used;
    m_used += need;
    return p;
}
