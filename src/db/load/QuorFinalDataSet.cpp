/*
 * Builds and reads a table whose cells are looked up in the flat data instead of being stored. The
 * build goes in order: Clear, the fields and layout of each entry, Open, the two reserves, then
 * AppendRow and WriteEntryItem as samples are merged. Each entry keeps the rising row numbers of
 * its samples, so a position in that list is the sample's item index. Reading goes from row and
 * field through ItemIndex, a binary search, to ItemOf, which fetches the sample, and on to cell,
 * which turns it into the column's value.
 */
#include "db/load/QuorFinalDataSet.h"

#include "model/QuorExceptions.h"
#include "model/TFlatBulkBlock.h"
#include "model/TFlatData.h"
#include "model/TFlatItem.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cstdint>

int TFinalDataSet::FieldIndex(const QString &AName) const
{
    // Names are compared in field order, so the first of two equal names is found.
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].Name.compare(AName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TFinalDataSet::Clear()
{
    m_active = false;
    m_fields.clear();
    m_entries.clear();
    m_rowBlock.reset();
    m_rows.clear();
    m_rowsMapped = 0;
    m_lists.reset();
}

int TFinalDataSet::AddField(const QString &AName, TFinalFieldType AType, int ASize, int AEntry, TFinalFieldRole ARole)
{
    m_fields.push_back({AName, AType, ASize, AEntry, ARole});
    return int(m_fields.size()) - 1;
}

void TFinalDataSet::AddEntryLayout(int AFirstField, int AValueCount, TDataType ADataType, bool AIsJoin,
                                   bool AHasTextColumn, bool AHasMinMax)
{
    EntryLayout e;
    e.FirstField = AFirstField;
    e.ValueCount = AValueCount;
    e.DataType = ADataType;
    e.IsJoin = AIsJoin;
    e.HasTextColumn = AHasTextColumn;
    e.HasMinMax = AHasMinMax;
    m_entries.push_back(std::move(e));
}

void TFinalDataSet::Open(std::shared_ptr<TFlatDataLists> ALists)
{
    // A selection holds at most a few hundred entries; a row names its first one in 15 bits.
    if (m_entries.size() > std::size_t(MaxEntries))
        throw EQuorAppView(QStringLiteral("Internal error - TFinalDataSet.Open - too many entries (%1)").arg(m_entries.size()));
    m_rows.clear();
    m_rowsMapped = 0;
    // The next sample written to an entry takes RowCount as its item index, so counting starts at
    // 0 again; the reserved capacity stays.
    for (EntryLayout &e : m_entries)
        e.RowCount = 0;
    m_lists = std::move(ALists);
    m_active = true;
}

namespace {
// Maps the pages of a new large block in one call rather than one fault per page as it fills.
void populate(const void *p, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (bytes < (std::size_t(1) << 16))
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Only whole pages inside the block are named, so neighbouring memory is left alone. With 4
    // KiB pages, 0x10000 bytes at 0x10010 give 0x11000 to 0x20000, which is 15 pages.
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(page - 1);
    // The call leaves the contents as they are. Its result is not needed: where the kernel refuses
    // it, the pages are mapped when first written.
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}
} // namespace

void TFinalDataSet::ReserveEntries(const std::vector<std::size_t> &AItems)
{
    // One block for all: a large one is mapped in huge pages, so filling it costs a few faults
    // rather than one per 4 KiB of every entry.
    std::size_t total = 0;
    for (std::size_t i = 0; i < AItems.size() && i < m_entries.size(); ++i)
        total += TFlatBulkBlock::SliceBytes(AItems[i] * sizeof(std::uint32_t));
    // Rows written so far move over; the earlier block goes when all have moved.
    const std::shared_ptr<TFlatBulkBlock> earlier = std::exchange(m_rowBlock, TFlatBulkBlock::Allocate(total));
    for (std::size_t i = 0; i < AItems.size() && i < m_entries.size(); ++i) {
        EntryLayout &e = m_entries[i];
        // An entry that already has more rows than asked for keeps room for them all. The block is
        // sized by AItems alone, so when it has no slice to give, the entry gets an array of its
        // own.
        const std::size_t n = std::max(AItems[i], e.RowCount);
        std::byte *p = m_rowBlock ? m_rowBlock->Take(n * sizeof(std::uint32_t)) : nullptr;
        std::unique_ptr<std::uint32_t[]> own;
        if (!p) {
            own.reset(new std::uint32_t[n]);
            populate(own.get(), n * sizeof(std::uint32_t));
        }
        auto *rows = p ? reinterpret_cast<std::uint32_t *>(p) : own.get();
        std::copy(e.Rows, e.Rows + e.RowCount, rows);
        e.Rows = rows;
        e.RowCapacity = n;
        // This comes last because it frees the entry's earlier own array, from which the copy
        // above still reads.
        e.OwnRows = std::move(own);
    }
}

void TFinalDataSet::growEntry(EntryLayout &e)
{
    // Capacity runs 64, 128, 256 and so on; doubling keeps the copying per added row small on
    // average.
    const std::size_t n = std::max<std::size_t>(64, e.RowCapacity * 2);
    std::unique_ptr<std::uint32_t[]> own(new std::uint32_t[n]);
    std::copy(e.Rows, e.Rows + e.RowCount, own.get());
    e.Rows = own.get();
    e.RowCapacity = n;
    e.OwnRows = std::move(own);
}

void TFinalDataSet::ReserveRows(std::size_t ARows)
{
    m_rows.reserve(ARows);
    // Reserving may move the rows to new memory, so nothing beyond the written rows counts as
    // mapped, and the next AppendRow calls mapMoreRows.
    m_rowsMapped = m_rows.size();
}

void TFinalDataSet::mapMoreRows()
{
    // The rows' count is known only at the end: their reserve is mapped 64 KiB ahead of them.
    constexpr std::size_t step = (std::size_t(1) << 16) / sizeof(std::uint16_t);
    // A step is 32768 rows. With a capacity of 100000, the calls at 0, 32768 and 65536 rows map
    // ahead; at 98304 a full step no longer fits, and the remaining pages are mapped as they are
    // written.
    if (m_rows.capacity() >= m_rows.size() + step)
        populate(m_rows.data() + m_rows.size(), step * sizeof(std::uint16_t));
    // The mark moves on even when nothing was mapped: AppendRow tests it for equality, so it must
    // not fall behind the row count.
    m_rowsMapped = m_rows.size() + step;
}

std::size_t TFinalDataSet::CapacityBytes() const
{
    // Counts reserved room and not just the rows in use; the flat data and the text of the field
    // names are left out.
    std::size_t n = sizeof(*this) + m_rows.capacity() * sizeof(std::uint16_t);
    for (const EntryLayout &e : m_entries)
        n += sizeof(e) + e.RowCapacity * sizeof(std::uint32_t);
    return n + m_fields.capacity() * sizeof(TFinalFieldDef);
}

int TFinalDataSet::ItemIndex(int ARow, int AEntry) const
{
    if (AEntry < 0 || AEntry >= int(m_entries.size()) || ARow < 0)
        return -1;
    const EntryLayout &e = m_entries[std::size_t(AEntry)];
    const std::uint32_t *begin = e.Rows, *end = e.Rows + e.RowCount;
    // The search relies on the rows rising, which holds because the merge gives a row at most one
    // sample of an entry. With rows 0, 2 and 5, row 2 gives item 1 and row 3 gives -1.
    const std::uint32_t *it = std::lower_bound(begin, end, std::uint32_t(ARow));
    if (it == end || *it != std::uint32_t(ARow))
        return -1;
    return int(it - begin);
}

int TFinalDataSet::RowOfItem(int AEntry, int AItem) const
{
    if (AEntry < 0 || AEntry >= int(m_entries.size()))
        return -1;
    const EntryLayout &e = m_entries[std::size_t(AEntry)];
    // The reverse of ItemIndex, but a plain array read without a search.
    return AItem >= 0 && std::size_t(AItem) < e.RowCount ? int(e.Rows[std::size_t(AItem)]) : -1;
}

const TFlatItem *TFinalDataSet::ItemOf(const TFinalItemRef &ARef) const
{
    if (!ARef.IsValid() || !m_lists || ARef.Entry >= m_lists->Count())
        return nullptr;
    const TFlatData *d = m_lists->GetItem(ARef.Entry);
    return ARef.Item < d->Items.Count() ? &d->Items[ARef.Item] : nullptr;
}

TDateTime TFinalDataSet::RowTime(int ARow) const
{
    // The mask drops the interrupt bit, so 0x8003 names entry 3. ARow is not checked here: the
    // caller must pass an existing row.
    const TFlatItem *it = Item(ARow, m_rows[std::size_t(ARow)] & MaxEntries);
    return it ? it->DateTime() : 0.0;
}

const TFlatItem *TFinalDataSet::Item(int ARow, int AEntry) const
{
    return ItemOf({AEntry, ItemIndex(ARow, AEntry)});
}

TFinalItemRef TFinalDataSet::NoteRef(int ARow, int AField) const
{
    if (AField < 0 || AField >= FieldCount())
        return {};
    // The "date_time" and "interrupt" columns have entry -1, for which ItemIndex gives -1, so they
    // end in an invalid reference.
    const int e = m_fields[std::size_t(AField)].Entry;
    const int i = ItemIndex(ARow, e);
    return i < 0 ? TFinalItemRef{} : TFinalItemRef{e, i};
}

const TFlatItem *TFinalDataSet::NoteItem(int ARow, int AField) const { return ItemOf(NoteRef(ARow, AField)); }

namespace {

QVariant nullOf(TFinalFieldType t)
{
    // A null still carries its column's type. A time is a Double here, in keeping with the number
    // RowTime returns.
    switch (t) {
    case TFinalFieldType::Float: return QVariant(QMetaType(QMetaType::Double));
    case TFinalFieldType::String: return QVariant(QMetaType(QMetaType::QString));
    case TFinalFieldType::Boolean: return QVariant(QMetaType(QMetaType::Bool));
    case TFinalFieldType::VarBytes: return QVariant(QMetaType(QMetaType::QByteArray));
    case TFinalFieldType::Word: return QVariant(QMetaType(QMetaType::UShort));
    case TFinalFieldType::DateTime: return QVariant(QMetaType(QMetaType::Double));
    default: return QVariant(QMetaType(QMetaType::Int));
    }
}

QString textOf(const TFlatItem &it, TDataType t)
{
    // The data type picks the one class to try; a sample of another class, or a type without text,
    // gives an empty string.
    switch (t) {
    case dtRqAnlg: if (auto *p = it.As<TFlatItemRqAnlg>()) return p->Text(); break;
    case dtRqAlrm: if (auto *p = it.As<TFlatItemRqAlrm>()) return p->Text(); break;
    case dtMulAlrm: if (auto *p = it.As<TFlatItemMulAlrm>()) return p->Text(); break;
    case dtTarnAlrm: if (auto *p = it.As<TFlatItemTarnAlrm>()) return p->Text(); break;
    case dtWifiSensAlrm: if (auto *p = it.As<TFlatItemWifiSensAlrm>()) return p->Text(); break;
    default: break;
    }
    return {};
}

} // namespace

// The states bytes of an alarm sample; empty for other classes.
static QByteArray statesOf(const TFlatItem &it, TDataType t)
{
    switch (t) {
    case dtRqAlrm: if (auto *p = it.As<TFlatItemRqAlrm>()) return p->States; break;
    case dtSensAlrm: if (auto *p = it.As<TFlatItemSensAlrm>()) return p->States; break;
    case dtMulAlrm: if (auto *p = it.As<TFlatItemMulAlrm>()) return p->States; break;
    case dtTarnAlrm: if (auto *p = it.As<TFlatItemTarnAlrm>()) return p->States; break;
    case dtWifiSensAlrm: if (auto *p = it.As<TFlatItemWifiSensAlrm>()) return p->States; break;
    default: break;
    }
    return {};
}

QVariant TFinalDataSet::cell(const TFlatItem &it, const EntryLayout &e, const TFinalFieldDef &f, int AItemIndex) const
{
    switch (f.Role) {
    case TFinalFieldRole::Anlg:
        if (auto *p = it.As<TFlatItemAnlg>())
            return p->Value;
        if (auto *p = it.As<TFlatItemLoggerAnlg>())
            return p->Value;
        break;
    case TFinalFieldRole::AnalogMin:
        if (auto *p = it.As<TFlatItemMulAnlg>())
            return p->MinValue;
        if (auto *p = it.As<TFlatItemTarnAnlg>())
            return p->MinValue;
        break;
    case TFinalFieldRole::AnalogMax:
        if (auto *p = it.As<TFlatItemMulAnlg>())
            return p->MaxValue;
        if (auto *p = it.As<TFlatItemTarnAnlg>())
            return p->MaxValue;
        break;
    case TFinalFieldRole::Text:
        // A string field holds at most its size.
        return textOf(it, e.DataType).left(f.Size);
    case TFinalFieldRole::Bin:
        if (auto *p = it.As<TFlatItemBin>())
            return p->State;
        if (auto *p = it.As<TFlatItemLoggerBin>())
            return p->State;
        break;
    case TFinalFieldRole::States:
        return statesOf(it, e.DataType).left(f.Size);
    case TFinalFieldRole::SttsMulAlrm:
        if (auto *p = it.As<TFlatItemMulAlrm>()) {
            // Nine flags are packed into one byte: flags 2 to 5 share bit 2, and flags 7, 6 and 8
            // become bits 3, 4 and 5. With flags 1, 3 and 7 set, the byte is 2 + 4 + 8 = 14.
            const auto &g = p->Flags;
            const bool any25 = g[2] || g[3] || g[4] || g[5];
            const char b = char((g[0] ? 1 : 0) | (g[1] ? 2 : 0) | (any25 ? 4 : 0) | (g[7] ? 8 : 0) | (g[6] ? 16 : 0)
                                | (g[8] ? 32 : 0));
            return QByteArray(1, b);
        }
        if (auto *p = it.As<TFlatItemTarnAlrm>()) {
            // Twelve flags in two bytes, low byte first: 0x0ABC gives BC 0A.
            const std::uint16_t bits = p->Flags.bits();
            return QByteArray() + char(bits & 0xFF) + char((bits >> 8) & 0x0F);
        }
        if (auto *p = it.As<TFlatItemWifiSensAlrm>()) {
            // Only the low 16 bits of the counted states are shown, low byte first.
            const std::uint32_t c = std::uint32_t(p->CountedStates);
            return QByteArray() + char(c & 0xFF) + char((c >> 8) & 0xFF);
        }
        break;
    case TFinalFieldRole::Flgs: {
        // This is the sample's own flag; the row's flag is set when any sample in the row is
        // interrupted. An interrupted sample with alarm 2 gives 1 + 4 = 5, and a class without the
        // two alarms can only give 0 or 1.
        unsigned v = it.Interrupt ? 1u : 0u;
        if (auto *p = it.As<TFlatItemWith2Alarms>())
            v |= (p->Alarm1 ? 2u : 0u) | (p->Alarm2 ? 4u : 0u);
        return QVariant::fromValue<ushort>(ushort(v));
    }
    case TFinalFieldRole::Note:
        // The index is given whether or not the sample carries a note; NoteItem leads from the
        // same row and field to the sample itself.
        return AItemIndex;
    default:
        break;
    }
    return nullOf(f.Type);
}

QVariant TFinalDataSet::Value(int ARow, int AField) const
{
    if (ARow < 0 || ARow >= RowCount() || AField < 0 || AField >= FieldCount())
        return {};
    const TFinalFieldDef &f = m_fields[std::size_t(AField)];
    // These roles are settled before the entry lookup: the time and the interrupt belong to the
    // row and have no entry, and a column that is never written needs no search.
    if (f.Role == TFinalFieldRole::DateTime)
        return RowTime(ARow);
    if (f.Role == TFinalFieldRole::Interrupt)
        return RowInterrupt(ARow) ? 1 : 0;
    if (f.Role == TFinalFieldRole::SttsCounted)
        return nullOf(f.Type);
    const int i = ItemIndex(ARow, f.Entry);
    const TFlatItem *it = ItemOf({f.Entry, i});
    if (!it)
        return nullOf(f.Type);
    return cell(*it, m_entries[std::size_t(f.Entry)], f, i);
}

bool TFinalDataSet::IsNull(int ARow, int AField) const
{
    // Works out the whole cell, so a caller that also wants the value does better to call Value
    // once and test that. Out of range positions count as null.
    const QVariant v = Value(ARow, AField);
    return !v.isValid() || v.isNull();
}

double TFinalDataSet::AsFloat(int ARow, int AField, bool *AIsNull) const
{
    const QVariant v = Value(ARow, AField);
    const bool isNull = !v.isValid() || v.isNull();
    // A null and a real 0.0 return the same number; only this flag tells them apart.
    if (AIsNull)
        *AIsNull = isNull;
    return isNull ? 0.0 : v.toDouble();
}
