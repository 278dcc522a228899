/*
 * Gets memory aligned to huge pages by mapping more than asked and trimming both ends.
 */
#include "model/QuorHugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace quormem {

void *MapHugeAligned(std::size_t ABytes)
{
    // Over-mapped by one huge page, the ends given back.
    void *raw = mmap(nullptr, ABytes + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    // Rounds up to a 2 MiB boundary: 0x201000 becomes 0x400000, and an aligned base stays as it
    // is.
    const std::uintptr_t start = (base + HugePage - 1) & ~(HugePage - 1);
    if (start > base)
        munmap(raw, start - base);
    const std::uintptr_t end = base + ABytes + HugePage;
    if (end > start + ABytes)
        munmap(reinterpret_cast<void *>(start + ABytes), end - (start + ABytes));
#ifdef MADV_HUGEPAGE
    // Merely a hint: if it is refused, the memory still works with small pages.
    madvise(reinterpret_cast<void *>(start), ABytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void *>(start);
}

} // namespace quormem
