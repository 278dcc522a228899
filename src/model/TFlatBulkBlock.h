#pragma once
// One large block of memory shared by the samples of a load (TFlatItemList::ReserveIn).
//
// Filling fresh memory costs a page fault per 4 KiB page, and on a virtual machine such a fault
// costs as much as reading several rows. The block is therefore mapped at a 2 MiB boundary and
// offered to the kernel for transparent huge pages: a load then pays one fault per 2 MiB. The
// pages are mapped as they are first written, so the block holds no more memory than it fills.
#include <cstddef>
#include <memory>

class TFlatBulkBlock {
public:
    // Smaller blocks gain nothing over the ordinary allocation.
    static constexpr std::size_t MinBytes = std::size_t(1) << 21;

    // A block of at least ABytes bytes (zeroed by the kernel), or nullptr for less than
    // AMinBytes or when the system has none to give; the caller then allocates as usual.
    static std::shared_ptr<TFlatBulkBlock> Allocate(std::size_t ABytes, std::size_t AMinBytes = MinBytes);
    // Room that Take(ABytes) uses up.
    static constexpr std::size_t SliceBytes(std::size_t ABytes) { return (ABytes + 63) & ~std::size_t(63); }
    ~TFlatBulkBlock();
    TFlatBulkBlock(const TFlatBulkBlock &) = delete;
    TFlatBulkBlock &operator=(const TFlatBulkBlock &) = delete;

    std::byte *Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    bool Holds(const void *p) const { return p >= m_data && p < m_data + m_size; }

    // Hands out consecutive parts of the block, each aligned to 64 bytes (a cache line, so that
    // lists filled by different threads share none); nullptr when the block has no ABytes left.
    std::byte *Take(std::size_t ABytes);

private:
    TFlatBulkBlock(std::byte *AData, std::size_t ASize) : m_data(AData), m_size(ASize) {}
    std::byte *m_data;
    std::size_t m_size;
    std::size_t m_used = 0;
};
