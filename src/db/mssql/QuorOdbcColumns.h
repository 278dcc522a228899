#pragma once
// A result set held column by column in typed arrays, as the ODBC layer fetches a large select
// in row arrays. The rows lie in groups (the first small, later ones up to 524288 rows); a group
// holds per column one array of numbers (or one run of text or bytes with an end offset per
// row) and one null flag per row, each array allocated once at its full size. A million rows
// thus cost a few arrays written once, instead of a variant per value or arrays copied as they
// grow. Value() gives any cell as the row-by-row fetch gives it, so readers that want variants
// see the same values; columns taken over from such a fetch keep their variants as they are.
#include "db/QuorRowSet.h"
#include "platform/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace quorodbc {

// The memory of the columns' arrays. A fetch of millions of rows would otherwise spend much of
// its time taking fresh pages one fault at a time: a large array is mapped on its own, at a
// 2 MiB boundary, as huge pages where the system has them, and its pages are mapped at once.
// Freed large arrays, up to KeptArrayBytes in all, are kept for the next column set instead of
// being given back (the largest groups' arrays of some four million rows of a history load).
void *allocateArray(std::size_t ABytes);
void freeArray(void *AData, std::size_t ABytes);
inline constexpr std::size_t KeptArrayBytes = std::size_t(64) << 20;
std::size_t keptArrayBytes();

template <class T>
struct TPopulatedAllocator {
    using value_type = T;
    TPopulatedAllocator() = default;
    template <class U> TPopulatedAllocator(const TPopulatedAllocator<U> &) {}
    T *allocate(std::size_t n) { return static_cast<T *>(allocateArray(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) { freeArray(p, n * sizeof(T)); }
    template <class U> bool operator==(const TPopulatedAllocator<U> &) const { return true; }
};

template <class T> using TColumnArray = std::vector<T, TPopulatedAllocator<T>>;

// A time's wall-clock fields, to the nanosecond, as TDateTime: the fraction rounded to the
// millisecond, as the row-by-row fetch does; 0 for fields that make no date.
TDateTime timeOfFields(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond, quint32 AFractionNs);
// The day of the time read last: the rows of a load come in time order, and most share their
// day with the row before.
struct TDayCache {
    int Year = 0, Month = 0, Day = 0;   // Year 0: none yet (no valid date has it)
    qint64 Days = 0;                    // days from the TDateTime epoch
};
// The day's fields into ACache; false for fields of no valid date.
bool cacheDay(int AYear, int AMonth, int ADay, TDayCache &ACache);
// The same time as milliseconds from the TDateTime epoch (timeOfFields gives dt::fromMSecs of
// them); false for fields of no valid date and time of day, which only timeOfFields reads.
inline bool msOfFields(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond, quint32 AFractionNs,
                       qint64 &AMs, TDayCache &ACache)
{
    if (AHour < 0 || AHour >= 24 || AMinute < 0 || AMinute >= 60 || ASecond < 0 || ASecond >= 60)
        return false;
    if ((AYear != ACache.Year || AMonth != ACache.Month || ADay != ACache.Day || AYear == 0)
        && !cacheDay(AYear, AMonth, ADay, ACache))
        return false;
    const qint64 ms = qint64((AFractionNs + 500000u) / 1000000u);
    AMs = ACache.Days * dt::MSecsPerDay + ((AHour * 60 + AMinute) * 60 + ASecond) * 1000 + ms;
    return true;
}

} // namespace quorodbc

// What a column holds, by the server's type (the same kinds the row-by-row fetch tells apart).
enum class TQuorOdbcColKind : std::uint8_t { Bit, Int, BigInt, Double, Time, Binary, Text, Variant };

// One column's values in one group of rows (R counts from the group's first row). While every
// row is as the first (a channel's id, a column that is always NULL) the arrays hold that one
// row only: nothing is written per row until a value differs.
struct TQuorOdbcColumn {
    TQuorOdbcColKind Kind = TQuorOdbcColKind::Variant;
    bool Constant = true;                        // the arrays hold row 0 for all rows
    quorodbc::TColumnArray<std::uint8_t> Null;   // per row: 1 when the value is NULL
    quorodbc::TColumnArray<std::uint8_t> Bits;   // Bit: 0 or 1
    quorodbc::TColumnArray<qint32> Ints;         // Int
    quorodbc::TColumnArray<qint64> Longs;        // BigInt
    quorodbc::TColumnArray<double> Reals;        // Double; Time as TDateTime days (once not in steps)
    quorodbc::TColumnArray<qint32> Steps;        // Time while TimeInSteps
    quorodbc::TColumnArray<char16_t> Chars;      // Text: the rows' texts one after the other
    quorodbc::TColumnArray<char> Bytes;          // Binary: the rows' bytes one after the other
    quorodbc::TColumnArray<quint64> Ends;        // Text, Binary: where each row's value ends
    std::vector<QVariant> Values;                // Variant (never Constant)
    std::vector<char> FirstCell;                 // row 0 as the driver gave it (while Constant)

    // Past its constant run a column that has had no NULL yet keeps one null flag only.
    bool NullsSpread = false;

    // A time column holds its rows' times as whole steps of TimeUnit ms (1000 while every time
    // is a whole second, else 1) from the group's first time, TimeBase: half the bytes of
    // TDateTime days, and the same days to the bit when read (dt::fromMSecs of the same
    // milliseconds). A time the steps cannot hold turns the column to days for good.
    bool TimeInSteps = true;
    bool TimeBaseSet = false;
    qint32 TimeUnit = 1000;
    qint64 TimeBase = 0;
    static constexpr qint64 StepReach = std::numeric_limits<qint32>::max();
    // Appends the time of AMs; false when the steps cannot hold it (nothing appended, the times
    // held read as before).
    bool PushTimeStep(qint64 AMs)
    {
        qint32 step = 0;
        if (SecondStep(AMs, step)) {
            Steps.push_back(step);
            return true;
        }
        return pushTimeStepSlow(AMs);
    }
    // Most rows: steps of whole seconds, and the time of AMs a whole second within their reach
    // (the division is by a constant).
    bool SecondStep(qint64 AMs, qint32 &AStep) const
    {
        const qint64 d = AMs - TimeBase;
        if (!TimeBaseSet || TimeUnit != 1000 || d % 1000 != 0 || d / 1000 < -StepReach || d / 1000 > StepReach)
            return false;
        AStep = qint32(d / 1000);
        return true;
    }
    // Ends the steps: every time held so far as TDateTime days (0 for a NULL).
    void TimesToDays();
    quorodbc::TDayCache TimeDay;
    // Appends a row's time from its fields (a NULL holds 0); its null flag is the caller's.
    void PushTime(bool AIsNull, int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond, quint32 AFractionNs)
    {
        qint64 ms = 0;
        if (!AIsNull && TimeInSteps && quorodbc::msOfFields(AYear, AMonth, ADay, AHour, AMinute, ASecond, AFractionNs, ms, TimeDay)
            && PushTimeStep(ms))
            return;
        pushTimeSlow(AIsNull, AYear, AMonth, ADay, AHour, AMinute, ASecond, AFractionNs);
    }

    std::size_t At(std::size_t R) const { return Constant ? 0 : R; }
    bool NullAt(std::size_t R) const
    {
        if (Kind == TQuorOdbcColKind::Variant)
            return Values[R].isNull();
        return Null[NullsSpread ? R : 0] != 0;
    }
    // The null flags written out for the AHave rows so far (all as the first), room for ACapacity.
    void SpreadNulls(std::size_t AHave, std::size_t ACapacity);
    // The integer of a Bit, Int or BigInt column (0 for a NULL).
    qint64 IntegerAt(std::size_t R) const
    {
        const std::size_t i = At(R);
        return Kind == TQuorOdbcColKind::Bit ? Bits[i] : Kind == TQuorOdbcColKind::Int ? Ints[i] : Longs[i];
    }
    double RealAt(std::size_t R) const
    {
        if (Kind == TQuorOdbcColKind::Time && TimeInSteps)
            return NullAt(R) ? 0.0 : dt::fromMSecs(TimeBase + qint64(Steps[At(R)]) * TimeUnit);
        return Reals[At(R)];
    }
    std::size_t Begin(std::size_t R) const { return At(R) > 0 ? Ends[At(R) - 1] : 0; }
    QString TextAt(std::size_t R) const
    {
        const std::size_t b = Begin(R);
        return QString::fromUtf16(Chars.data() + b, qsizetype(Ends[At(R)] - b));
    }
    QByteArray BytesAt(std::size_t R) const
    {
        const std::size_t b = Begin(R);
        return QByteArray(Bytes.data() + b, qsizetype(Ends[At(R)] - b));
    }
    // Room for ARows rows of this column's kind.
    void Reserve(std::size_t ARows);
    // Ends the constant run: row 0 written out for the AHave rows so far, room for ACapacity.
    void Spread(std::size_t AHave, std::size_t ACapacity);
    QVariant Value(std::size_t R) const;

private:
    bool pushTimeStepSlow(qint64 AMs);
    void pushTimeSlow(bool AIsNull, int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond, quint32 AFractionNs);
};

// Rows that lie together: every column of them, from the set's row First on.
struct TQuorOdbcRowGroup {
    qint64 First = 0;
    std::size_t Rows = 0;
    std::size_t Capacity = 0;
    std::vector<TQuorOdbcColumn> Columns;
};

class TQuorOdbcColumnSet {
public:
    static constexpr std::size_t FirstGroupRows = 1024;
    static constexpr std::size_t MaxGroupRows = std::size_t(1) << 19;

    QStringList Names;
    std::vector<TQuorOdbcColKind> Kinds;
    std::vector<TQuorOdbcRowGroup> Groups;

    qint64 RowCount() const { return Groups.empty() ? 0 : Groups.back().First + qint64(Groups.back().Rows); }
    void Clear()
    {
        Names.clear();
        Kinds.clear();
        Groups.clear();
    }
    // The group the next rows go to: the last one while it has room, else a new one (eight
    // times the last one's size, at most MaxGroupRows rows), its arrays allocated at once.
    TQuorOdbcRowGroup &GroupWithRoom();

    bool IsNull(qint64 ARow, int ACol) const;
    // The cell as the row-by-row fetch delivers it (typed nulls included); an invalid QVariant
    // for an absent cell.
    QVariant Value(qint64 ARow, int ACol) const;

    // Takes over a fetched row set: every column keeps its variants.
    static TQuorOdbcColumnSet FromRowSet(TQuorRowSet &&ARows);

private:
    const TQuorOdbcRowGroup *groupOf(qint64 ARow) const;
};
