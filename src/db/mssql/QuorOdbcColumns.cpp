/*
 * Stores the rows of a result in typed column arrays, held in groups of rows, and turns single
 * cells back into QVariants. A column starts as a constant run that holds one cell for all its
 * rows; Spread writes that cell out row by row once the run ends. Times are kept as 32-bit steps
 * from a base time and change to day numbers for the whole column when a time does not fit. Large
 * arrays come from a process-wide pool of mapped memory behind a mutex, and go back to it when
 * freed.
 */
#include "db/mssql/QuorOdbcColumns.h"
#include "model/QuorHugePages.h"

#include <algorithm>
#include <limits>
#include <new>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

namespace quorodbc {

namespace {

// Rounds up to whole huge pages, so with 2 MiB pages 3 MiB becomes 4 MiB. Taking, keeping and
// unmapping an array must all use this size, as the pool matches sizes exactly.
std::size_t mappedSize(std::size_t ABytes) { return (ABytes + quormem::HugePage - 1) & ~(quormem::HugePage - 1); }

// Has the kernel fault the pages in ahead of the first write. The result of madvise is ignored:
// where it fails, the pages come in one by one as they are written.
void populate(void *AData, std::size_t ABytes)
{
#ifdef MADV_POPULATE_WRITE
    if (ABytes < (std::size_t(1) << 16))
        return;
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down, so only pages wholly inside the array are touched:
    // with 4096-byte pages, an array at 0x1010 is populated from 0x2000.
    const auto start = (reinterpret_cast<std::uintptr_t>(AData) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(AData) + ABytes) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)AData;
    (void)ABytes;
#endif
}

// Large arrays of column sets that are gone, mapped and populated still, for the next ones.
// A load's column set lives from its fetch to the end of its fill, and the next load asks for
// arrays of the same sizes (its groups are of the same sizes): it then takes pages it has
// written before instead of fresh ones, which the kernel has to clear first.
class TArrayPool {
public:
    // Hands over an array of exactly this size, or null when none is kept. The caller owns it from
    // then on, and it still holds the bytes of its former use.
    void *Take(std::size_t ASize)
    {
        std::lock_guard<std::mutex> l(m_lock);
        const auto it = std::find_if(m_arrays.begin(), m_arrays.end(), [&](const auto &a) { return a.second == ASize; });
        if (it == m_arrays.end())
            return nullptr;
        void *p = it->first;
        m_arrays.erase(it);
        m_bytes -= ASize;
        return p;
    }
    // False when the pool is full: the caller gives the array back to the system.
    bool Keep(void *AData, std::size_t ASize)
    {
        std::lock_guard<std::mutex> l(m_lock);
        // The limit counts the mapped sizes of all kept arrays together; on a refusal the array
        // still belongs to the caller.
        if (m_bytes + ASize > KeptArrayBytes)
            return false;
        m_arrays.emplace_back(AData, ASize);
        m_bytes += ASize;
        return true;
    }
    std::size_t Bytes()
    {
        std::lock_guard<std::mutex> l(m_lock);
        return m_bytes;
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<void *, std::size_t>> m_arrays;
    // The sum of the sizes in m_arrays; both change together under m_lock.
    std::size_t m_bytes = 0;
};

// Never destroyed: arrays may be freed while the program ends.
TArrayPool &pool()
{
    static auto *p = new TArrayPool;
    return *p;
}

} // namespace

// The memory is not cleared: a pooled array brings old contents along. Raises std::bad_alloc when
// no memory can be had, in the small and in the large case.
void *allocateArray(std::size_t ABytes)
{
    if (ABytes < quormem::HugePage) {
        void *p = ::operator new(ABytes);
        populate(p, ABytes);
        return p;
    }
    // The array starts at a 2 MiB boundary.
    const std::size_t size = mappedSize(ABytes);
    if (void *kept = pool().Take(size))
        return kept;
    void *start = quormem::MapHugeAligned(size);
    if (!start)
        throw std::bad_alloc();
    populate(start, size);
    return start;
}

// ABytes must be the size the array was allocated with, since it alone decides between operator
// delete and the pool or munmap.
void freeArray(void *AData, std::size_t ABytes)
{
    if (!AData)
        return;
    if (ABytes < quormem::HugePage)
        ::operator delete(AData);
    else if (!pool().Keep(AData, mappedSize(ABytes)))
        munmap(AData, mappedSize(ABytes));
}

std::size_t keptArrayBytes() { return pool().Bytes(); }

// Fills the cache with the day's distance from the epoch date. An invalid date returns false
// before anything is written, so the cache keeps its last valid day.
bool cacheDay(int AYear, int AMonth, int ADay, TDayCache &ACache)
{
    if (!QDate::isValid(AYear, AMonth, ADay))
        return false;
    ACache.Days = QDate(AYear, AMonth, ADay).toJulianDay() - dt::epochDate().toJulianDay();
    ACache.Year = AYear;
    ACache.Month = AMonth;
    ACache.Day = ADay;
    return true;
}

TDateTime timeOfFields(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond, quint32 AFractionNs)
{
    // One cache per thread, so that rows of the same day skip the calendar arithmetic without a
    // lock.
    thread_local TDayCache day;
    qint64 ms = 0;
    if (msOfFields(AYear, AMonth, ADay, AHour, AMinute, ASecond, AFractionNs, ms, day))
        return dt::fromMSecs(ms);
    // Fields no server sends: whatever the date-time type makes of them.
    const QDateTime d(QDate(AYear, AMonth, ADay), QTime(AHour, AMinute, ASecond), Qt::UTC);
    // The fraction is rounded to the nearest millisecond: 1499999 ns adds 1 ms, 1500000 ns adds 2.
    return dt::fromQDateTime(d.addMSecs(qint64((AFractionNs + 500000u) / 1000000u)));
}

} // namespace quorodbc

// ---- TQuorOdbcColumn ----

void TQuorOdbcColumn::Reserve(std::size_t ARows)
{
    // A Variant column carries its NULLs inside the values, so it needs no room for flags.
    if (Kind == TQuorOdbcColKind::Variant) {
        Values.reserve(ARows);
        return;
    }
    Null.reserve(ARows);
    switch (Kind) {
    case TQuorOdbcColKind::Bit: Bits.reserve(ARows); break;
    case TQuorOdbcColKind::Int: Ints.reserve(ARows); break;
    case TQuorOdbcColKind::BigInt: Longs.reserve(ARows); break;
    case TQuorOdbcColKind::Double: Reals.reserve(ARows); break;
    case TQuorOdbcColKind::Time:
        if (TimeInSteps)
            Steps.reserve(ARows);
        else
            Reals.reserve(ARows);
        break;
    // Only the end offsets can be sized by the row count; the length of the texts or bytes is not
    // known here.
    case TQuorOdbcColKind::Binary: case TQuorOdbcColKind::Text: Ends.reserve(ARows); break;
    case TQuorOdbcColKind::Variant: break;
    }
}

// Appends a time as its distance from TimeBase in units of TimeUnit milliseconds. With a base of
// 10000 ms, 15000 is stored as 5 in whole seconds; a following 15250 turns that 5 into 5000 and is
// stored as 5250. False means nothing was appended and the caller has to change the column to day
// numbers.
bool TQuorOdbcColumn::pushTimeStepSlow(qint64 AMs)
{
    if (!TimeBaseSet) {
        TimeBase = AMs;
        TimeBaseSet = true;
        TimeUnit = AMs % 1000 == 0 ? 1000 : 1;
    }
    qint64 d = AMs - TimeBase;
    if (TimeUnit == 1000) {
        if (d % 1000 == 0) {
            d /= 1000;
        } else {
            // A time between whole seconds: the steps become milliseconds where they all fit.
            constexpr qint32 most = qint32(StepReach / 1000);
            // All steps are checked before the first is multiplied, so a refusal leaves steps and
            // unit matching each other for TimesToDays.
            for (const qint32 s : Steps)
                if (s > most || s < -most)
                    return false;
            for (qint32 &s : Steps)
                s *= 1000;
            TimeUnit = 1;
        }
    }
    if (d > StepReach || d < -StepReach)
        return false;
    Steps.push_back(qint32(d));
    return true;
}

void TQuorOdbcColumn::pushTimeSlow(bool AIsNull, int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond,
                                   quint32 AFractionNs)
{
    // A NULL still takes a placeholder, which keeps the array's index equal to the row.
    if (AIsNull) {
        if (TimeInSteps)
            Steps.push_back(0);
        else
            Reals.push_back(0.0);
        return;
    }
    qint64 ms = 0;
    const bool valid = quorodbc::msOfFields(AYear, AMonth, ADay, AHour, AMinute, ASecond, AFractionNs, ms, TimeDay);
    if (valid && TimeInSteps && PushTimeStep(ms))
        return;
    // The steps already stored must be converted before the new value goes in, as a column holds
    // its times in one form only. Does nothing when they are day numbers already.
    TimesToDays();
    Reals.push_back(valid ? dt::fromMSecs(ms) : quorodbc::timeOfFields(AYear, AMonth, ADay, AHour, AMinute, ASecond, AFractionNs));
}

void TQuorOdbcColumn::TimesToDays()
{
    if (!TimeInSteps)
        return;
    Reals.reserve(std::max(Steps.capacity(), Steps.size()));
    for (std::size_t k = 0; k < Steps.size(); ++k) {
        // Until the flags are spread, the single flag at index 0 speaks for every row. A NULL's
        // step is 0 and would otherwise come out as the base time.
        const bool null = Null[NullsSpread ? k : 0] != 0;
        Reals.push_back(null ? 0.0 : dt::fromMSecs(TimeBase + qint64(Steps[k]) * TimeUnit));
    }
    // Swapping with an empty array releases the memory of the steps, which clear() alone would
    // keep.
    quorodbc::TColumnArray<qint32>().swap(Steps);
    TimeInSteps = false;
}

// Ends the constant run: the one stored cell is repeated for the AHave rows read so far, with room
// for ACapacity rows. Without rows there is nothing to repeat and only room is made.
void TQuorOdbcColumn::Spread(std::size_t AHave, std::size_t ACapacity)
{
    Constant = false;
    FirstCell.clear();
    FirstCell.shrink_to_fit();
    if (AHave == 0 || Kind == TQuorOdbcColKind::Variant) {
        Reserve(ACapacity);
        return;
    }
    const auto spread = [&](auto &array) {
        auto copy = array;
        array.clear();
        array.reserve(ACapacity);
        array.insert(array.end(), AHave, copy[0]);
    };
    // A NULL in the run leaves the flags to be written row by row; else they wait for one.
    if (Null[0] != 0)
        SpreadNulls(AHave, ACapacity);
    switch (Kind) {
    case TQuorOdbcColKind::Bit: spread(Bits); break;
    case TQuorOdbcColKind::Int: spread(Ints); break;
    case TQuorOdbcColKind::BigInt: spread(Longs); break;
    case TQuorOdbcColKind::Double: spread(Reals); break;
    case TQuorOdbcColKind::Time:
        if (TimeInSteps)
            spread(Steps);
        else
            spread(Reals);
        break;
    case TQuorOdbcColKind::Binary: case TQuorOdbcColKind::Text: {
        // Ends holds running end offsets: a cell of length 3 repeated for 4 rows gives 3, 6, 9,
        // 12, and the arena below receives the same cell 4 times.
        const quint64 len = Ends[0];
        Ends.clear();
        Ends.reserve(ACapacity);
        for (std::size_t r = 1; r <= AHave; ++r)
            Ends.push_back(quint64(r * len));
        const auto repeat = [&](auto &arena) {
            auto first = arena;
            arena.clear();
            arena.reserve(first.size() * AHave);
            for (std::size_t r = 0; r < AHave; ++r)
                arena.insert(arena.end(), first.begin(), first.end());
        };
        if (Kind == TQuorOdbcColKind::Text)
            repeat(Chars);
        else
            repeat(Bytes);
        break;
    }
    case TQuorOdbcColKind::Variant: break;
    }
}

// Gives each of the AHave rows its own flag, copied from the single one. No flag at all counts as
// not NULL.
void TQuorOdbcColumn::SpreadNulls(std::size_t AHave, std::size_t ACapacity)
{
    const std::uint8_t first = Null.empty() ? 0 : Null[0];
    Null.clear();
    Null.reserve(ACapacity);
    Null.insert(Null.end(), AHave, first);
    NullsSpread = true;
}

// A NULL comes back as a null QVariant of the column's own type, so the type survives. ARow counts
// from the start of the group and is not checked here.
QVariant TQuorOdbcColumn::Value(std::size_t ARow) const
{
    if (Kind == TQuorOdbcColKind::Variant)
        return Values[ARow];
    const std::size_t R = At(ARow);
    const bool null = NullAt(ARow);
    switch (Kind) {
    case TQuorOdbcColKind::Bit:
        return null ? QVariant(QMetaType::fromType<bool>()) : QVariant(Bits[R] != 0);
    case TQuorOdbcColKind::Int:
        return null ? QVariant(QMetaType::fromType<int>()) : QVariant(int(Ints[R]));
    case TQuorOdbcColKind::BigInt:
        return null ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(Longs[R]));
    case TQuorOdbcColKind::Double:
        return null ? QVariant(QMetaType::fromType<double>()) : QVariant(Reals[R]);
    case TQuorOdbcColKind::Time:
        if (null)
            return QVariant(QMetaType::fromType<QDateTime>());
        return QDateTime(dt::toQDate(RealAt(ARow)), dt::toQTime(RealAt(ARow)), Qt::UTC);
    case TQuorOdbcColKind::Binary:
        return null ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(BytesAt(R));
    case TQuorOdbcColKind::Text:
        return null ? QVariant(QMetaType::fromType<QString>()) : QVariant(TextAt(R));
    case TQuorOdbcColKind::Variant:
        break;
    }
    return {};
}

// ---- TQuorOdbcColumnSet ----

TQuorOdbcRowGroup &TQuorOdbcColumnSet::GroupWithRoom()
{
    if (!Groups.empty() && Groups.back().Rows < Groups.back().Capacity)
        return Groups.back();
    TQuorOdbcRowGroup g;
    // The new group starts where the rows so far end, so this must be read before the group is
    // added.
    g.First = RowCount();
    // Each group has eight times the room of the one before, up to MaxGroupRows: a first group of
    // 100 rows would be followed by 800, then 6400.
    g.Capacity = Groups.empty() ? FirstGroupRows : std::min(Groups.back().Capacity * 8, MaxGroupRows);
    g.Columns.resize(Kinds.size());
    // A column's arrays get their room when its constant run ends.
    for (std::size_t c = 0; c < Kinds.size(); ++c)
        g.Columns[c].Kind = Kinds[c];
    Groups.push_back(std::move(g));
    return Groups.back();
}

const TQuorOdbcRowGroup *TQuorOdbcColumnSet::groupOf(qint64 ARow) const
{
    if (ARow < 0 || ARow >= RowCount())
        return nullptr;
    // Finds the first group that starts after the row; the one before it holds the row. With
    // groups starting at 0, 100 and 900, row 100 finds 900 and steps back to 100. The range check
    // above ensures there is a group to step back to.
    const auto it = std::upper_bound(Groups.begin(), Groups.end(), ARow,
                                     [](qint64 row, const TQuorOdbcRowGroup &g) { return row < g.First; });
    return &*std::prev(it);
}

// A row or column outside the set reads as NULL.
bool TQuorOdbcColumnSet::IsNull(qint64 ARow, int ACol) const
{
    const TQuorOdbcRowGroup *g = groupOf(ARow);
    if (!g || ACol < 0 || ACol >= int(g->Columns.size()))
        return true;
    return g->Columns[std::size_t(ACol)].NullAt(std::size_t(ARow - g->First));
}

// Outside the set the result is an invalid QVariant without a type, unlike the typed null of a
// NULL cell.
QVariant TQuorOdbcColumnSet::Value(qint64 ARow, int ACol) const
{
    const TQuorOdbcRowGroup *g = groupOf(ARow);
    if (!g || ACol < 0 || ACol >= int(g->Columns.size()))
        return {};
    return g->Columns[std::size_t(ACol)].Value(std::size_t(ARow - g->First));
}

// Takes the cells over by moving them into one group of Variant columns and leaves ARows cleared.
// An empty row set keeps its names and kinds but gets no group.
TQuorOdbcColumnSet TQuorOdbcColumnSet::FromRowSet(TQuorRowSet &&ARows)
{
    TQuorOdbcColumnSet out;
    out.Names = ARows.Columns;
    out.Kinds.assign(std::size_t(ARows.Columns.size()), TQuorOdbcColKind::Variant);
    if (!ARows.Rows.empty()) {
        TQuorOdbcRowGroup g;
        // Capacity equals the row count, so the group is full and GroupWithRoom would open a new
        // one.
        g.Rows = g.Capacity = ARows.Rows.size();
        g.Columns.resize(out.Kinds.size());
        for (TQuorOdbcColumn &c : g.Columns) {
            c.Constant = false;
            c.NullsSpread = true;
            c.Values.reserve(g.Rows);
        }
        // A row shorter than the column list is filled up with invalid QVariants, so that all
        // columns stay equally long; surplus cells are dropped.
        for (QVariantList &row : ARows.Rows)
            for (std::size_t c = 0; c < g.Columns.size(); ++c)
                g.Columns[c].Values.push_back(qsizetype(c) < row.size() ? std::move(row[qsizetype(c)]) : QVariant());
        out.Groups.push_back(std::move(g));
    }
    ARows.Clear();
    return out;
}
