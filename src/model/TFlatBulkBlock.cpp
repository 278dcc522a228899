/*
 * Maps one page-rounded region, hands it out front to back by advancing a fill mark, and unmaps it
 * whole on destruction; single slices are not given back.
 */
#include "model/TFlatBulkBlock.h"
#include "model/QuorHugePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

std::shared_ptr<TFlatBulkBlock> TFlatBulkBlock::Allocate(std::size_t ABytes, std::size_t AMinBytes)
{
    if (ABytes < AMinBytes)
        return nullptr;
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages, 5000 becoming 8192 with 4096-byte pages; the mask relies on a
    // power-of-two page size.
    const std::size_t size = (ABytes + page - 1) & ~(page - 1);
    void *start = quormem::MapHugeAligned(size);
    if (!start)
        return nullptr;
    return std::shared_ptr<TFlatBulkBlock>(new TFlatBulkBlock(static_cast<std::byte *>(start), size));
}

TFlatBulkBlock::~TFlatBulkBlock()
{
    munmap(m_data, m_size);
}

std::byte *TFlatBulkBlock::Take(std::size_t ABytes)
{
    const std::size_t need = SliceBytes(ABytes);
    if (need > m_size - m_used)
        return nullptr;
    std::byte *p = m_data + m_used;
    m_used += need;
    return p;
}
