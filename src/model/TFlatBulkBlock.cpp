#include "model/TFlatBulkBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {
constexpr std::size_t kHugePage = std::size_t(1) << 21;
} // namespace

std::shared_ptr<TFlatBulkBlock> TFlatBulkBlock::Allocate(std::size_t ABytes)
{
    if (ABytes < MinBytes)
        return nullptr;
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t size = (ABytes + page - 1) & ~(page - 1);
    // Over-map by one huge page and give back the ends, so that the block starts at a 2 MiB
    // boundary and every whole 2 MiB of it can be one page.
    void *raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (base + kHugePage - 1) & ~(kHugePage - 1);
    if (start > base)
        munmap(raw, start - base);
    const std::uintptr_t end = base + size + kHugePage;
    if (end > start + size)
        munmap(reinterpret_cast<void *>(start + size), end - (start + size));
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void *>(start), size, MADV_HUGEPAGE);
#endif
    return std::shared_ptr<TFlatBulkBlock>(new TFlatBulkBlock(reinterpret_cast<std::byte *>(start), size));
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
