#pragma once
// The chart's large arrays on fresh huge pages where the system gives them: the pictures of the
// chart's size (the plot's buffer, the picture of its lines) and the 16-bit value steps of a
// history graph's channels. An array of megabytes then costs a few page faults where small
// pages cost hundreds or thousands (opening a graph window takes them all at once), and a fresh
// picture needs no clearing, since the kernel's zeroed pages are transparent already.
#include "model/TFlatBulkBlock.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// Bytes of such memory the charts hold now (the heap's statistics do not see it).
std::size_t ChartBulkBytes();

// A transparent ARGB32 (premultiplied) picture of ASize device pixels at the device pixel ratio
// ARatio. AFresh tells whether it is fresh zeroed memory (not yet touched: clearing it to
// transparent can be left out); otherwise it was filled.
QImage TransparentPicture(const QSize &ASize, qreal ARatio, bool &AFresh);

// A block of fresh memory of at least ABytes for the arrays of one graph, counted in
// ChartBulkBytes() while it is held; nullptr when it would gain nothing (too small) or the
// system has none: the arrays then come from the heap.
std::shared_ptr<TFlatBulkBlock> ChartBulkBlock(std::size_t ABytes);

// An allocator that takes from a bulk block while it has room, from the heap otherwise (and
// always without a block).
template <class T> class TChartBulkAllocator {
public:
    using value_type = T;
    TChartBulkAllocator() noexcept = default;
    explicit TChartBulkAllocator(std::shared_ptr<TFlatBulkBlock> ABlock) noexcept : Block(std::move(ABlock)) {}
    template <class U> TChartBulkAllocator(const TChartBulkAllocator<U> &AOther) noexcept : Block(AOther.Block) {}
    T *allocate(std::size_t n)
    {
        if (Block)
            if (std::byte *p = Block->Take(n * sizeof(T)))
                return std::launder(reinterpret_cast<T *>(p));
        return std::allocator<T>().allocate(n);
    }
    // Elements made without a value are left unset (default-initialised), so that sizing an
    // array that is then written throughout does not write it twice.
    template <class U> void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        // A part of the block goes with the block.
        if (!Block || !Block->Holds(p))
            std::allocator<T>().deallocate(p, n);
    }
    template <class U> bool operator==(const TChartBulkAllocator<U> &AOther) const noexcept
    {
        return Block == AOther.Block;
    }

    std::shared_ptr<TFlatBulkBlock> Block;
};
