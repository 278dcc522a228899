#pragma once
// One loaded sample of one channel: TFlatItem and its per-data-type classes.
//
// Memory layout. A history load may hold millions of samples, so the sample classes are plain
// structs without a virtual table, kept by value in the contiguous chunks of their entry's
// TFlatItemList (one list per TFlatData, all items of one class). What makes them compact:
//   - no vtable: the class of an item is a one-byte tag (ItemType()) set by its constructor,
//     and checked downcasts go through As<T>();
//   - the second time is kept as a millisecond offset from the first (most often none at
//     all, or the time shift of the select), see SetDateTime2; a time the offset cannot hold
//     exactly goes to the shared part below, so every value round-trips bit for bit;
//   - the texts (the note and the Text of the classes that have one) live behind one pointer
//     to a shared, copy-on-write part (TFlatItemExtra), null while a sample has neither, so a
//     sample without texts costs 8 bytes for them and no allocation; Assign between samples
//     of one class shares the part instead of copying the texts;
//   - flags are bits, state bytes fixed arrays (TStateBytes), flag arrays bit sets (TFlagArray);
//   - fields are ordered so that the small ones share the padding of their base
//     (an analog sample is 40 bytes, see the size checks at the end of this header).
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

// The rarely used part of a sample: its note, its text and, when the offset of the item cannot
// hold it, its exact second time. Shared by the samples that Assign made from one another;
// written only through an item that holds it alone (copy on write).
struct TFlatItemExtra {
    std::atomic<int> Ref{1};
    QString Note;
    QString Text;
    TDateTime DateTime2 = 0;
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
    ~TFlatItem() { releaseExtra(); }

    // Time of the sample; the order and the shown time. Setting it keeps DateTime2.
    TDateTime DateTime() const noexcept { return m_dateTime; }
    void SetDateTime(TDateTime AValue);
    // Second time of the row; base of two-state durations. 0 until set.
    TDateTime DateTime2() const noexcept
    {
        switch (m_time2Kind) {
        case Time2Zero: return 0.0;
        case Time2Same: return m_dateTime;
        case Time2Offset: return offsetTime2();
        default: return m_extra->DateTime2;
        }
    }
    void SetDateTime2(TDateTime AValue);
    // Both times at once (what a loader sets), cheaper than the two setters.
    void SetTimes(TDateTime ADateTime, TDateTime ADateTime2)
    {
        m_dateTime = ADateTime;
        encodeTime2(ADateTime2);
    }

    // Note text of the sample; empty when it has none.
    const QString &Note() const noexcept { return m_extra ? m_extra->Note : noText(); }
    bool HasNote() const noexcept { return m_extra && !m_extra->Note.isEmpty(); }
    void SetNote(const QString &ANote);

    TQuorChannelInfo *ChannelInfo = nullptr; // not owned
private:
    TDateTime m_dateTime = 0;
    TFlatItemExtra *m_extra = nullptr;       // null while the sample has no texts
    std::int32_t m_time2Ms = 0;              // DateTime2 - DateTime in ms, for Time2Offset
    std::uint8_t m_type;
    std::uint8_t m_time2Kind : 2 = 0;
public:
    bool Interrupt : 1 = false;              // the measurement was interrupted before this sample
    bool NoteExists : 1 = false;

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

    // Whether two items hold one shared part (texts), for checks.
    bool SharesTextsWith(const TFlatItem &AOther) const { return m_extra && m_extra == AOther.m_extra; }
    // Whether the item holds a shared part at all (texts or an exact second time), for checks.
    bool HoldsTexts() const { return m_extra != nullptr; }

protected:
    explicit TFlatItem(std::uint8_t AType) noexcept : m_type(AType) {}
    // The Text of the classes that have one.
    const QString &textField() const noexcept { return m_extra ? m_extra->Text : noText(); }
    void setTextField(const QString &AText);
    // Copies the Text of an item of the same class, unless both already share it.
    void assignTextField(const TFlatItem &s)
    {
        if (m_extra != s.m_extra)
            setTextField(s.textField());
    }
private:
    friend struct TFlatItemAssign;
    enum : std::uint8_t { Time2Zero, Time2Same, Time2Offset, Time2Extra };
    static const QString &noText() noexcept;
    TDateTime offsetTime2() const noexcept;
    void encodeTime2(TDateTime AValue);
    TFlatItemExtra &writableExtra();
    void releaseExtra() noexcept;
    void AssignOwn(const TFlatItem &s);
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
    const QString &Text() const noexcept { return textField(); }
    void SetText(const QString &AText) { setTextField(AText); }
private:
    void AssignOwn(const TFlatItemRqAnlg &s) { assignTextField(s); }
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
    const QString &Text() const noexcept { return textField(); }
    void SetText(const QString &AText) { setTextField(AText); }
private:
    void AssignOwn(const TFlatItemRqAlrm &s) { State = s.State; assignTextField(s); States = s.States; }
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
    const QString &Text() const noexcept { return textField(); }
    void SetText(const QString &AText) { setTextField(AText); }
private:
    void AssignOwn(const TFlatItemMulAlrm &s) { Flags = s.Flags; States = s.States; assignTextField(s); }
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
    const QString &Text() const noexcept { return textField(); }
    void SetText(const QString &AText) { setTextField(AText); }
private:
    void AssignOwn(const TFlatItemTarnAlrm &s) { Flags = s.Flags; States = s.States; assignTextField(s); }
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
    const QString &Text() const noexcept { return textField(); }
    void SetText(const QString &AText) { setTextField(AText); }
private:
    void AssignOwn(const TFlatItemWifiSensAlrm &s)
    {
        CountedStates = s.CountedStates;
        BinFlag = s.BinFlag;
        States = s.States;
        assignTextField(s);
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
static_assert(sizeof(TFlatItem) <= 32 && sizeof(TFlatItemWith2Alarms) <= 32);
static_assert(sizeof(TFlatItemAnlg) <= 40 && sizeof(TFlatItemSensAnlg) <= 40);
static_assert(sizeof(TFlatItemBin) <= 40 && sizeof(TFlatItemLoggerAnlg) <= 40);
static_assert(sizeof(TFlatItemRqAnlg) <= 40 && sizeof(TFlatItemMulAnlg) <= 56);
static_assert(sizeof(TFlatItemRqAlrm) <= 40 && sizeof(TFlatItemTarnAlrm) <= 40);
static_assert(sizeof(TFlatItemMulAlrm) <= 40 && sizeof(TFlatItemWifiSensAlrm) <= 40);
