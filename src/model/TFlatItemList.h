#pragma once
// The owning list of one entry's samples, all of one class (the entry's data type).
//
// Items live by value in chunks that are never moved: the first chunk holds 64 items and each
// next one twice as many up to 8192, then all chunks hold 8192. A small entry (one online
// value) costs a few kilobytes, a large one wastes at most one chunk, and an item's address
// stays valid until the list is cleared or destroyed. Index lookup is a few bit operations.
// A loader that knows the count beforehand (the record counts of a history load) reserves it:
// the first chunk then holds exactly that many items and nothing is wasted.
#include "model/TFlatItem.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

class TFlatBulkBlock;

class TFlatItemList {
public:
    explicit TFlatItemList(std::uint8_t AItemType);
    ~TFlatItemList();
    TFlatItemList(const TFlatItemList &) = delete;
    TFlatItemList &operator=(const TFlatItemList &) = delete;

    // The class of the items (a TDataType, or FlatItemTypeNone for a type of no class).
    std::uint8_t ItemType() const { return m_type; }
    int Count() const { return int(m_count); }
    bool IsEmpty() const { return m_count == 0; }

    // Appends a new item of the list's class with default fields and returns it.
    TFlatItem &Add();
    template <class T> T &AddAs()
    {
        T *p = Add().template As<T>();
        if (!p)
            throwWrongClass(T::ClassNameOf(T::DataType));
        return *p;
    }

    TFlatItem &operator[](int AIndex) { return *itemAt(std::size_t(AIndex)); }
    const TFlatItem &operator[](int AIndex) const { return *itemAt(std::size_t(AIndex)); }
    // Bounds-checked access (raises EQuorAppView).
    TFlatItem &GetItem(int AIndex);
    const TFlatItem &GetItem(int AIndex) const;
    TFlatItem &First() { return GetItem(0); }
    TFlatItem &Last() { return GetItem(Count() - 1); }
    // Index of an item of this list, -1 when it is not one of them.
    int IndexOf(const TFlatItem *AItem) const;

    // Makes the first chunk hold ACount items; only before the first Add (a hint otherwise).
    void Reserve(int ACount);
    // As Reserve, with the first chunk taken from a block shared with other lists (kept alive
    // by this list until it is cleared). False, and nothing changed, when the block has no room.
    bool ReserveIn(const std::shared_ptr<TFlatBulkBlock> &ABlock, int ACount);
    void Clear();

    // Bytes held by the list (allocated chunk capacity and bookkeeping), for memory checks.
    std::size_t CapacityBytes() const;
    std::size_t ItemSize() const { return m_stride; }
    // The first chunk lies in a block shared with other lists.
    bool HeadShared() const { return m_headBlock != nullptr; }
    // The first item when every item lies in one chunk, item i at ItemSize() * i bytes from
    // it (a list reserved for its count); nullptr otherwise. Readers of many items by index
    // then skip the chunk lookup.
    const std::byte *ContiguousItems() const
    {
        return m_count > 0 && m_count <= chunkCapacity(0) ? m_chunks[0] : nullptr;
    }

    template <class Item, class List>
    class Iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TFlatItem;
        using difference_type = std::ptrdiff_t;
        using pointer = Item *;
        using reference = Item &;
        Iter() = default;
        Iter(List *l, std::size_t i) : m_list(l), m_i(i) {}
        reference operator*() const { return *m_list->itemAt(m_i); }
        pointer operator->() const { return m_list->itemAt(m_i); }
        Iter &operator++() { ++m_i; return *this; }
        Iter operator++(int) { Iter t = *this; ++m_i; return t; }
        bool operator==(const Iter &o) const { return m_i == o.m_i; }
    private:
        List *m_list = nullptr;
        std::size_t m_i = 0;
    };
    using iterator = Iter<TFlatItem, TFlatItemList>;
    using const_iterator = Iter<const TFlatItem, const TFlatItemList>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_count}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_count}; }

private:
    struct Ops {
        std::size_t size;
        TFlatItem *(*construct)(std::byte *);
        void (*destroy)(std::byte *);
    };
    static const Ops &opsFor(std::uint8_t AType);
    [[noreturn]] static void throwWrongClass(const char *AClass);

    static void locateGeometric(std::size_t i, std::size_t &chunk, std::size_t &offset);
    static std::size_t geometricCapacity(std::size_t chunk);
    void locate(std::size_t i, std::size_t &chunk, std::size_t &offset) const
    {
        if (i < m_head) {
            chunk = 0;
            offset = i;
        } else {
            locateGeometric(i - m_head, chunk, offset);
            chunk += m_head ? 1 : 0;
        }
    }
    std::size_t chunkCapacity(std::size_t chunk) const
    {
        if (m_head)
            return chunk == 0 ? m_head : geometricCapacity(chunk - 1);
        return geometricCapacity(chunk);
    }
    // Every item class derives from TFlatItem alone, so an item's base lies at its start
    // (opsFor checks it once per class).
    TFlatItem *itemAt(std::size_t i) const
    {
        std::size_t c, o;
        locate(i, c, o);
        return std::launder(reinterpret_cast<TFlatItem *>(m_chunks[c] + o * m_stride));
    }

    const Ops *m_ops;
    std::vector<std::byte *> m_chunks;
    std::size_t m_count = 0;
    std::size_t m_head = 0;  // capacity of a reserved first chunk, 0 when none
    std::shared_ptr<TFlatBulkBlock> m_headBlock;  // holder of the first chunk when it is shared
    std::size_t m_stride;
    std::uint8_t m_type;
};
