#pragma once
// Where the arrays of a series' points live. By default on the heap; the series of a large load
// take theirs from one block shared by the load (TFlatBulkBlock), mapped for huge pages, so that
// filling millions of points costs a page fault per 2 MiB instead of one per 4 KiB.
//
// The block is kept by every array that took memory from it and goes when the last of them
// does. Memory an array gives back to the block is not reused (the block only hands out), so
// an array that outgrows its part moves to the heap, or to the block's rest while there is one.
#include "model/TFlatBulkBlock.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

template <class T>
class TChartPointAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;
    using is_always_equal = std::false_type;

    TChartPointAllocator() noexcept = default;
    explicit TChartPointAllocator(std::shared_ptr<TFlatBulkBlock> ABlock) noexcept : m_block(std::move(ABlock)) {}
    template <class U>
    TChartPointAllocator(const TChartPointAllocator<U> &AOther) noexcept : m_block(AOther.Block())
    {
    }

    T *allocate(std::size_t n)
    {
        if (m_block)
            if (std::byte *p = m_block->Take(n * sizeof(T)))
                return reinterpret_cast<T *>(p);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        if (!InBlock(p))
            std::allocator<T>().deallocate(p, n);
    }
    // A copy of the points is made on the heap: in the block it would keep the whole block.
    TChartPointAllocator select_on_container_copy_construction() const noexcept { return {}; }

    const std::shared_ptr<TFlatBulkBlock> &Block() const noexcept { return m_block; }
    bool InBlock(const T *p) const noexcept
    {
        const auto *b = reinterpret_cast<const std::byte *>(p);
        return m_block && b >= m_block->Data() && b < m_block->Data() + m_block->Size();
    }

    friend bool operator==(const TChartPointAllocator &a, const TChartPointAllocator &b) noexcept
    {
        return a.m_block == b.m_block;
    }

private:
    std::shared_ptr<TFlatBulkBlock> m_block;
};
