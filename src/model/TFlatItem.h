#pragma once
// One loaded sample of one channel: TFlatItem and its per-data-type classes.
//
// Memory layout. A history load may hold millions of samples, so the sample classes are plain
// structs without a virtual table, kept by value in the contiguous chunks of their entry's
// TFlatItemList (one list per TFlatData, all items of one class). What makes them compact:
//   - no vtable: the class of an item is a one-byte tag (ItemType()) set by its constructor,
//     and checked downcasts go through As<T>();
//   - texts (Note, Text) are TFlatText, one pointer that is null for an empty text, so an
//     empty note costs 8 bytes and no allocation; a text is shared, not copied, by Assign;
//   - state bytes are fixed arrays (TStateBytes), flag arrays are bit sets (TFlagArray);
//   - fields are ordered so that the small ones share the padding of their base
//     (an analog sample is 48 bytes, see the size checks at the end of this header).
// Items never move once created (their list grows in chunks), so pointers to them stay valid
// for the life of their entry: the history table, the grid and the graph's annotations keep
// such pointers.
//
// Items cannot be copied with "=": that would slice and copy the class tag. Copying between
// samples is Assign, field by field, as each class allows (see Assign below).
#include "model/TDataType.h"
#include "platform/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>

class TQuorChannelInfo;

// An immutable text held by one pointer; null when empty. Copies share the text.
class TFlatText {
public:
    TFlatText() noexcept = default;
    TFlatText(const QString &AText);  // NOLINT: a text converts implicitly, as a string field would
    TFlatText(const TFlatText &AOther) noexcept;
    TFlatText(TFlatText &&AOther) noexcept : d(AOther.d) { AOther.d = nullptr; }
    ~TFlatText() { release(); }
    TFlatText &operator=(const TFlatText &AOther) noexcept;
    TFlatText &operator=(TFlatText &&AOther) noexcept;
    TFlatText &operator=(const QString &AText);

    bool isEmpty() const noexcept { return d == nullptr; }
    QString toString() const { return d ? d->text : QString(); }
    operator QString() const { return toString(); }  // NOLINT
    void clear() noexcept { release(); }

    friend bool operator==(const TFlatText &a, const TFlatText &b) { return a.toString() == b.toString(); }
    friend bool operator==(const TFlatText &a, const QString &b) { return a.toString() == b; }

private:
    struct Data {
        std::atomic<int> ref;
        QString text;
    };
    void release() noexcept;
    Data *d = nullptr;
};

// N state bytes of an alarm sample. Assigning a byte string cuts or pads it with 0 to N bytes.
template <int N>
struct TStateBytes {
    std::array<std::uint8_t, N> Bytes{};

    TStateBytes &operator=(const QByteArray &AState)
    {
        for (int i = 0; i < N; ++i)
            Bytes[std::size_t(i)] = i < AState.size() ? std::uint8_t(AState.at(i)) : 0;
        return *this;
    }
    QByteArray toByteArray() const { return QByteArray(reinterpret_cast<const char *>(Bytes.data()), N); }
    operator QByteArray() const { return toByteArray(); }  // NOLINT
    static constexpr int size() { return N; }
    std::uint8_t operator[](int i) const { return Bytes[std::size_t(i)]; }
    std::uint8_t &operator[](int i) { return Bytes[std::size_t(i)]; }
    bool operator==(const TStateBytes &) const = default;
};

// An array of N Booleans (N <= 16) kept as bits.
template <int N>
class TFlagArray {
    static_assert(N > 0 && N <= 16);
public:
    class Ref {
    public:
        Ref(std::uint16_t &bits, int i) : m_bits(bits), m_mask(std::uint16_t(1u << i)) {}
        Ref &operator=(bool v)
        {
            m_bits = v ? std::uint16_t(m_bits | m_mask) : std::uint16_t(m_bits & ~m_mask);
            return *this;
        }
        Ref &operator=(const Ref &o) { return *this = bool(o); }
        operator bool() const { return (m_bits & m_mask) != 0; }  // NOLINT
    private:
        std::uint16_t &m_bits;
        std::uint16_t m_mask;
    };

    bool operator[](int i) const { return (m_bits >> i) & 1u; }
    Ref operator[](int i) { return Ref(m_bits, i); }
    static constexpr int size() { return N; }
    void fill(bool v) { m_bits = v ? std::uint16_t((1u << N) - 1u) : 0; }
    std::uint16_t bits() const { return m_bits; }
    void setBits(std::uint16_t b) { m_bits = std::uint16_t(b & ((1u << N) - 1u)); }
    bool operator==(const TFlagArray &) const = default;
private:
    std::uint16_t m_bits = 0;
};

struct TFlatItemAssign;

// The class tag of a plain TFlatItem, which belongs to no data type.
inline constexpr std::uint8_t FlatItemTypeNone = 0xFF;

class TFlatItem {
public:
    TFlatItem() noexcept : TFlatItem(FlatItemTypeNone) {}
    TFlatItem(const TFlatItem &) = delete;
    TFlatItem &operator=(const TFlatItem &) = delete;

    TDateTime DateTime = 0;                  // time of the sample; the order and the shown time
    TDateTime DateTime2 = 0;                 // second time of the row; base of two-state durations
    TQuorChannelInfo *ChannelInfo = nullptr; // not owned
    TFlatText Note;
private:
    std::uint8_t m_type;
public:
    bool Interrupt = false;                  // the measurement was interrupted before this sample
    bool NoteExists = false;

    // The data type whose class this item is; FlatItemTypeNone for a plain TFlatItem.
    std::uint8_t ItemType() const noexcept { return m_type; }
    static constexpr bool ClassContains(std::uint8_t) { return true; }

    // Checked downcast: nullptr unless this item is a T (or a descendant of T).
    template <class T> T *As() noexcept { return T::ClassContains(m_type) ? static_cast<T *>(this) : nullptr; }
    template <class T> const T *As() const noexcept
    {
        return T::ClassContains(m_type) ? static_cast<const T *>(this) : nullptr;
    }
    template <class T> bool Is() const noexcept { return T::ClassContains(m_type); }

    // Copies ASource into this item: the base fields always, then each class level of the
    // source whose class this item also is. Raises EConvertError for an item of no known class.
    void Assign(const TFlatItem &ASource);
    void AssignTo(TFlatItem &ADest) const { ADest.Assign(*this); }

    // The class name of an item type ("TFlatItemRqAnlg", ...).
    static const char *ClassNameOf(std::uint8_t AType);
    const char *ClassName() const { return ClassNameOf(m_type); }

protected:
    explicit TFlatItem(std::uint8_t AType) noexcept : m_type(AType) {}
private:
    friend struct TFlatItemAssign;
    void AssignOwn(const TFlatItem &s)
    {
        DateTime = s.DateTime;
        DateTime2 = s.DateTime2;
        Interrupt = s.Interrupt;
        Note = s.Note;
        NoteExists = s.NoteExists;
        ChannelInfo = s.ChannelInfo;
    }
};

// ---- abstract levels ---------------------------------------------------------------------

class TFlatItemWith2Alarms : public TFlatItem {
public:
    using TBase = TFlatItem;
    bool Alarm1 = false;  // low alarm
    bool Alarm2 = false;  // high alarm
    static constexpr bool ClassContains(std::uint8_t t)
    {
        return t == dtRqAnlg || t == dtRqBin || t == dtSensAnlg || t == dtSensBin || t == dtMulAnlg
            || t == dtMulBin || t == dtTarnAnlg || t == dtTarnBin || t == dtWifiSensAnlg;
    }
protected:
    using TFlatItem::TFlatItem;
private:
    friend struct TFlatItemAssign;
    void AssignOwn(const TFlatItemWith2Alarms &s) { Alarm1 = s.Alarm1; Alarm2 = s.Alarm2; }
};

class TFlatItemAnlg : public TFlatItemWith2Alarms {
public:
    using TBase = TFlatItemWith2Alarms;
    double Value = 0;
    static constexpr bool ClassContains(std::uint8_t t)
    {
        return t == dtRqAnlg || t == dtSensAnlg || t == dtMulAnlg || t == dtTarnAnlg || t == dtWifiSensAnlg;
    }
protected:
    using TFlatItemWith2Alarms::TFlatItemWith2Alarms;
private:
    friend struct TFlatItemAssign;
    void AssignOwn(const TFlatItemAnlg &s) { Value = s.Value; }
};

class TFlatItemBin : public TFlatItemWith2Alarms {
public:
    using TBase = TFlatItemWith2Alarms;
    bool State = false;
    static constexpr bool ClassContains(std::uint8_t t)
    {
        return t == dtRqBin || t == dtSensBin || t == dtMulBin || t == dtTarnBin;
    }
protected:
    using TFlatItemWith2Alarms::TFlatItemWith2Alarms;
private:
    friend struct TFlatItemAssign;
    void AssignOwn(const TFlatItemBin &s) { State = s.State; }
};

// ---- one class per data type ---------------------------------------------------------------

// Declares the class tag, the constructor and the membership test of a concrete class.
#define QUOR_FLAT_ITEM_CLASS(Cls, Base, DT)                                                   \
public:                                                                                      \
    using TBase = Base;                                                                      \
    static constexpr TDataType DataType = DT;                                                \
    Cls() noexcept : Base(std::uint8_t(DT)) {}                                               \
    static constexpr bool ClassContains(std::uint8_t t) { return t == DT; }                  \
private:                                                                                     \
    friend struct TFlatItemAssign;

class TFlatItemRqAnlg : public TFlatItemAnlg {
    QUOR_FLAT_ITEM_CLASS(TFlatItemRqAnlg, TFlatItemAnlg, dtRqAnlg)
public:
    TFlatText Text;
private:
    void AssignOwn(const TFlatItemRqAnlg &s) { Text = s.Text; }
};

class TFlatItemRqBin : public TFlatItemBin {
    QUOR_FLAT_ITEM_CLASS(TFlatItemRqBin, TFlatItemBin, dtRqBin)
    void AssignOwn(const TFlatItemRqBin &) {}
};

class TFlatItemRqAlrm : public TFlatItem {
    QUOR_FLAT_ITEM_CLASS(TFlatItemRqAlrm, TFlatItem, dtRqAlrm)
public:
    bool State = false;        // two-state value
    TStateBytes<4> States;
    TFlatText Text;
private:
    void AssignOwn(const TFlatItemRqAlrm &s) { State = s.State; Text = s.Text; States = s.States; }
};

class TFlatItemSensAnlg : public TFlatItemAnlg {
    QUOR_FLAT_ITEM_CLASS(TFlatItemSensAnlg, TFlatItemAnlg, dtSensAnlg)
    void AssignOwn(const TFlatItemSensAnlg &) {}
};

class TFlatItemSensAlrm : public TFlatItem {
    QUOR_FLAT_ITEM_CLASS(TFlatItemSensAlrm, TFlatItem, dtSensAlrm)
public:
    TStateBytes<2> States;
private:
    void AssignOwn(const TFlatItemSensAlrm &s) { States = s.States; }
};

class TFlatItemSensBin : public TFlatItemBin {
    QUOR_FLAT_ITEM_CLASS(TFlatItemSensBin, TFlatItemBin, dtSensBin)
    void AssignOwn(const TFlatItemSensBin &) {}
};

class TFlatItemLoggerAnlg : public TFlatItem {
    QUOR_FLAT_ITEM_CLASS(TFlatItemLoggerAnlg, TFlatItem, dtLoggerAnlg)
public:
    double Value = 0;          // own value, no alarms
private:
    void AssignOwn(const TFlatItemLoggerAnlg &s) { Value = s.Value; }
};

class TFlatItemLoggerBin : public TFlatItem {
    QUOR_FLAT_ITEM_CLASS(TFlatItemLoggerBin, TFlatItem, dtLoggerBin)
public:
    bool State = false;        // own state, no alarms
private:
    void AssignOwn(const TFlatItemLoggerBin &s) { State = s.State; }
};

class TFlatItemMulAnlg : public TFlatItemAnlg {
    QUOR_FLAT_ITEM_CLASS(TFlatItemMulAnlg, TFlatItemAnlg, dtMulAnlg)
public:
    double MinValue = 0;       // averaging channels
    double MaxValue = 0;
private:
    void AssignOwn(const TFlatItemMulAnlg &s) { MinValue = s.MinValue; MaxValue = s.MaxValue; }
};

class TFlatItemMulBin : public TFlatItemBin {
    QUOR_FLAT_ITEM_CLASS(TFlatItemMulBin, TFlatItemBin, dtMulBin)
    void AssignOwn(const TFlatItemMulBin &) {}
};

class TFlatItemMulAlrm : public TFlatItem {
    QUOR_FLAT_ITEM_CLASS(TFlatItemMulAlrm, TFlatItem, dtMulAlrm)
public:
    TFlagArray<9> Flags;       // Flags[1] is the two-state value
    TStateBytes<4> States;
    TFlatText Text;
private:
    void AssignOwn(const TFlatItemMulAlrm &s) { Flags = s.Flags; States = s.States; Text = s.Text; }
};

class TFlatItemTarnAnlg : public TFlatItemAnlg {
    QUOR_FLAT_ITEM_CLASS(TFlatItemTarnAnlg, TFlatItemAnlg, dtTarnAnlg)
public:
    double MinValue = 0;       // own minimum and maximum
    double MaxValue = 0;
private:
    void AssignOwn(const TFlatItemTarnAnlg &s) { MinValue = s.MinValue; MaxValue = s.MaxValue; }
};

class TFlatItemTarnBin : public TFlatItemBin {
    QUOR_FLAT_ITEM_CLASS(TFlatItemTarnBin, TFlatItemBin, dtTarnBin)
    void AssignOwn(const TFlatItemTarnBin &) {}
};

class TFlatItemTarnAlrm : public TFlatItem {
    QUOR_FLAT_ITEM_CLASS(TFlatItemTarnAlrm, TFlatItem, dtTarnAlrm)
public:
    TFlagArray<12> Flags;      // Flags[11] is the two-state value
    TStateBytes<2> States;
    TFlatText Text;
private:
    void AssignOwn(const TFlatItemTarnAlrm &s) { Flags = s.Flags; States = s.States; Text = s.Text; }
};

class TFlatItemWifiSensAnlg : public TFlatItemAnlg {
    QUOR_FLAT_ITEM_CLASS(TFlatItemWifiSensAnlg, TFlatItemAnlg, dtWifiSensAnlg)
    void AssignOwn(const TFlatItemWifiSensAnlg &) {}
};

class TFlatItemWifiSensAlrm : public TFlatItem {
    QUOR_FLAT_ITEM_CLASS(TFlatItemWifiSensAlrm, TFlatItem, dtWifiSensAlrm)
public:
    bool BinFlag = false;      // two-state value
    std::int32_t CountedStates = 0;
    TStateBytes<2> States;
    TFlatText Text;
private:
    void AssignOwn(const TFlatItemWifiSensAlrm &s)
    {
        CountedStates = s.CountedStates;
        BinFlag = s.BinFlag;
        States = s.States;
        Text = s.Text;
    }
};

#undef QUOR_FLAT_ITEM_CLASS

// Calls F with a null pointer of the concrete class of AType (F(static_cast<T*>(nullptr))),
// so generic code can be written once for all sixteen classes; a type of no class calls
// F((TFlatItem*)nullptr).
template <class F>
decltype(auto) VisitFlatItemType(std::uint8_t AType, F &&f)
{
    switch (AType) {
    case dtRqAnlg: return f(static_cast<TFlatItemRqAnlg *>(nullptr));
    case dtRqBin: return f(static_cast<TFlatItemRqBin *>(nullptr));
    case dtRqAlrm: return f(static_cast<TFlatItemRqAlrm *>(nullptr));
    case dtSensAnlg: return f(static_cast<TFlatItemSensAnlg *>(nullptr));
    case dtSensAlrm: return f(static_cast<TFlatItemSensAlrm *>(nullptr));
    case dtSensBin: return f(static_cast<TFlatItemSensBin *>(nullptr));
    case dtLoggerAnlg: return f(static_cast<TFlatItemLoggerAnlg *>(nullptr));
    case dtLoggerBin: return f(static_cast<TFlatItemLoggerBin *>(nullptr));
    case dtMulAnlg: return f(static_cast<TFlatItemMulAnlg *>(nullptr));
    case dtMulBin: return f(static_cast<TFlatItemMulBin *>(nullptr));
    case dtMulAlrm: return f(static_cast<TFlatItemMulAlrm *>(nullptr));
    case dtTarnAnlg: return f(static_cast<TFlatItemTarnAnlg *>(nullptr));
    case dtTarnBin: return f(static_cast<TFlatItemTarnBin *>(nullptr));
    case dtTarnAlrm: return f(static_cast<TFlatItemTarnAlrm *>(nullptr));
    case dtWifiSensAnlg: return f(static_cast<TFlatItemWifiSensAnlg *>(nullptr));
    case dtWifiSensAlrm: return f(static_cast<TFlatItemWifiSensAlrm *>(nullptr));
    default: return f(static_cast<TFlatItem *>(nullptr));
    }
}

// Size budget of the samples (64-bit Linux); the history table adds its own per-row index.
static_assert(sizeof(TFlatItem) <= 40);
static_assert(sizeof(TFlatItemAnlg) <= 48 && sizeof(TFlatItemSensAnlg) <= 48);
static_assert(sizeof(TFlatItemBin) <= 40 && sizeof(TFlatItemLoggerAnlg) <= 48);
static_assert(sizeof(TFlatItemRqAnlg) <= 56 && sizeof(TFlatItemMulAnlg) <= 64);
static_assert(sizeof(TFlatItemRqAlrm) <= 48 && sizeof(TFlatItemTarnAlrm) <= 48);
static_assert(sizeof(TFlatItemMulAlrm) <= 56 && sizeof(TFlatItemWifiSensAlrm) <= 56);
