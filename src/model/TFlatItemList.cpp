/*
 * Stores items of one class, chosen at run time, by value in chunks. A type number picks a table
 * with the item size and the functions that construct and destroy an item; after that the list
 * works on raw bytes at multiples of that size. Adding, reading and clearing all turn an index
 * into chunk and offset with the same arithmetic, so that arithmetic and the chunk capacities must
 * change together.
 */
#include "model/TFlatItemList.h"

#include "model/QuorExceptions.h"
#include "model/TFlatBulkBlock.h"

#include <bit>
#include <new>
#include <stdexcept>

namespace {

constexpr std::size_t kFirstShift = 6;   // first chunk: 64 items
constexpr std::size_t kMaxShift = 13;    // chunks grow to 8192 items
constexpr std::size_t kGrowChunks = kMaxShift - kFirstShift;
// Items in all the growing chunks together: 64 * (1 + 2 + ... + 64) = 64 * 127 = 8128.
constexpr std::size_t kGrowItems = ((std::size_t(1) << kGrowChunks) - 1) << kFirstShift;

template <class T>
struct OpsOf {
    static TFlatItem *construct(std::byte *p) { return new (p) T(); }
    // Runs the destructor of T itself, so it does not depend on a virtual one in the base.
    static void destroy(std::byte *p) { std::launder(reinterpret_cast<T *>(p))->~T(); }
};

} // namespace

const TFlatItemList::Ops &TFlatItemList::opsFor(std::uint8_t AType)
{
    return VisitFlatItemType(AType, [](auto *tag) -> const Ops & {
        using T = std::remove_pointer_t<decltype(tag)>;
        static const Ops ops = [] {
            // itemAt reads the base at the item's start.
            alignas(T) std::byte probe[sizeof(T)];
            T *t = new (probe) T();
            const bool atStart = static_cast<void *>(static_cast<TFlatItem *>(t)) == static_cast<void *>(probe);
            t->~T();
            if (!atStart)
                throw std::logic_error("TFlatItemList: an item class whose base is not at its start");
            return Ops{sizeof(T), &OpsOf<T>::construct, &OpsOf<T>::destroy};
        }();
        return ops;
    });
}

// m_ops is declared before m_stride in the class, so it is already set when its size is read; keep
// that order.
TFlatItemList::TFlatItemList(std::uint8_t AItemType)
    : m_ops(&opsFor(AItemType)), m_stride(m_ops->size),
      m_type(AItemType < DataTypeCount ? AItemType : FlatItemTypeNone)
{
}

TFlatItemList::~TFlatItemList()
{
    Clear();
}

void TFlatItemList::locateGeometric(std::size_t i, std::size_t &chunk, std::size_t &offset)
{
    if (i < kGrowItems) {
        // The growing chunks start at items 0, 64, 192, 448 and so on, so chunk c covers q from
        // 2^c to 2^(c+1) - 1. Item 200 gives q = 4, chunk 2 and offset 200 - 192 = 8.
        const std::size_t q = (i >> kFirstShift) + 1;
        chunk = std::size_t(std::bit_width(q)) - 1;
        offset = i - (((std::size_t(1) << chunk) - 1) << kFirstShift);
    } else {
        const std::size_t j = i - kGrowItems;
        chunk = kGrowChunks + (j >> kMaxShift);
        offset = j & ((std::size_t(1) << kMaxShift) - 1);
    }
}

std::size_t TFlatItemList::geometricCapacity(std::size_t chunk)
{
    return std::size_t(1) << (chunk < kGrowChunks ? kFirstShift + chunk : kMaxShift);
}

TFlatItem &TFlatItemList::Add()
{
    std::size_t c, o;
    locate(m_count, c, o);
    if (c == m_chunks.size())
        m_chunks.push_back(static_cast<std::byte *>(::operator new(chunkCapacity(c) * m_stride)));
    std::byte *p = m_chunks[c] + o * m_stride;
    // The count rises only after construction, so a constructor that throws leaves no half-built
    // item for Clear to destroy.
    TFlatItem *item = m_ops->construct(p);
    ++m_count;
    return *item;
}

void TFlatItemList::throwWrongClass(const char *AClass)
{
    throw EQuorAppView(QStringLiteral("[internal] TFlatItemList.Add - items are not of class %1")
                           .arg(QString::fromLatin1(AClass)));
}

TFlatItem &TFlatItemList::GetItem(int AIndex)
{
    if (AIndex < 0 || std::size_t(AIndex) >= m_count)
        throw EQuorAppView(QStringLiteral("[internal] TFlatItemList.GetItem - index %1 out of bounds").arg(AIndex));
    return *itemAt(std::size_t(AIndex));
}

const TFlatItem &TFlatItemList::GetItem(int AIndex) const
{
    return const_cast<TFlatItemList *>(this)->GetItem(AIndex);
}

int TFlatItemList::IndexOf(const TFlatItem *AItem) const
{
    const auto *p = reinterpret_cast<const std::byte *>(AItem);
    for (std::size_t c = 0; c < m_chunks.size(); ++c) {
        const std::byte *b = m_chunks[c];
        if (p >= b && p < b + chunkCapacity(c) * m_stride) {
            const std::size_t off = std::size_t(p - b);
            if (off % m_stride != 0)
                return -1;
            std::size_t first = 0;
            for (std::size_t k = 0; k < c; ++k)
                first += chunkCapacity(k);
            // The reverse of locate: without a reservation, slot 8 of chunk 2 is 64 + 128 + 8 =
            // 200. A slot not yet filled yields -1.
            const std::size_t i = first + off / m_stride;
            return i < m_count ? int(i) : -1;
        }
    }
    return -1;
}

void TFlatItemList::Reserve(int ACount)
{
    // Only the capacity is recorded here; the first Add allocates it. After Reserve(1000), item
    // 1000 opens chunk 1, which holds 64.
    if (ACount > 0 && m_count == 0 && m_chunks.empty())
        m_head = std::size_t(ACount);
}

bool TFlatItemList::ReserveIn(const std::shared_ptr<TFlatBulkBlock> &ABlock, int ACount)
{
    if (!ABlock || ACount <= 0 || m_count != 0 || !m_chunks.empty())
        return false;
    std::byte *p = ABlock->Take(std::size_t(ACount) * m_stride);
    if (!p)
        return false;
    m_head = std::size_t(ACount);
    m_headBlock = ABlock;
    m_chunks.push_back(p);
    return true;
}

void TFlatItemList::Clear()
{
    for (std::size_t i = 0; i < m_count; ++i) {
        std::size_t c, o;
        locate(i, c, o);
        m_ops->destroy(m_chunks[c] + o * m_stride);
    }
    // With a shared block, chunk 0 is the block's memory and must not be deleted here.
    for (std::size_t c = m_headBlock ? 1 : 0; c < m_chunks.size(); ++c)
        ::operator delete(m_chunks[c]);
    // Letting go may free the block, so its items must be destroyed before this.
    m_headBlock.reset();
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_count = 0;
    m_head = 0;
}

std::size_t TFlatItemList::CapacityBytes() const
{
    std::size_t n = m_chunks.capacity() * sizeof(std::byte *);
    for (std::size_t c = 0; c < m_chunks.size(); ++c)
        n += chunkCapacity(c) * m_stride;
    return n;
}
