#pragma once
// The final history table of a history selection: one row per distinct sample time over all
// loaded entries, with the columns "date_time", "interrupt" and, per entry, its value columns,
// "flgs" and "note". It is a read-only view over the flat data, not a copy: per row it keeps two
// bytes (the entry of the row's first sample, whose time is the row's time, and the interrupt
// flag), and per entry the row of each of its samples, so its memory grows with the number of
// samples and not with rows x columns. A cell, and a row's time, is computed from the sample on
// reading.
//
// The grid, the CSV export and the reports read it through the interface below. A reader that
// runs in a worker keeps a std::shared_ptr to the table: the table keeps the flat data it reads
// alive, so a reset of the selection in the GUI thread frees nothing under the reader's feet.
// Once handed over by its select-data thread the table does not change.
#include "model/TDataType.h"
#include "platform/TDateTime.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

class TFlatBulkBlock;
class TFlatData;
class TFlatDataLists;
class TFlatItem;

// Field classes of the table (the memory table's field types).
enum class TFinalFieldType : std::uint8_t { DateTime, Integer, Float, String, Boolean, VarBytes, Word };

// What a column shows of its entry's sample.
enum class TFinalFieldRole : std::uint8_t {
    DateTime,      // "date_time"
    Interrupt,     // "interrupt"
    Anlg,          // the analog value
    Text,          // the sample's text
    Bin,           // the two-state value
    States,        // the state bytes
    SttsCounted,   // defined, never written: always null
    AnalogMin,
    AnalogMax,
    SttsMulAlrm,   // the packed counted-state flags
    Flgs,          // bit 0 interrupt, bit 1 alarm 1, bit 2 alarm 2
    Note,          // the sample: its item index in the entry (entry given by the field)
};

struct TFinalFieldDef {
    QString Name;
    TFinalFieldType Type = TFinalFieldType::Integer;
    int Size = 0;          // characters of a string, bytes of var-bytes
    int Entry = -1;        // entry of the flat data list; -1 for "date_time" and "interrupt"
    TFinalFieldRole Role = TFinalFieldRole::DateTime;
};

// A sample of the table named by its entry and its index in the entry's items.
struct TFinalItemRef {
    int Entry = -1;
    int Item = -1;
    bool IsValid() const { return Entry >= 0 && Item >= 0; }
};

class TFinalDataSet {
public:
    TFinalDataSet() = default;
    TFinalDataSet(const TFinalDataSet &) = delete;
    TFinalDataSet &operator=(const TFinalDataSet &) = delete;

    // ---- read interface ----
    int FieldCount() const { return int(m_fields.size()); }
    const TFinalFieldDef &Field(int AField) const { return m_fields.at(std::size_t(AField)); }
    QString FieldName(int AField) const { return Field(AField).Name; }
    TFinalFieldType FieldType(int AField) const { return Field(AField).Type; }
    // Index of a field by name (case-insensitive); -1 if none.
    int FieldIndex(const QString &AName) const;
    bool Active() const { return m_active; }
    int RowCount() const { return int(m_rows.size()); }
    // Number of entries the table was laid out for and the flat data it reads.
    int EntryCount() const { return int(m_entries.size()); }
    const std::shared_ptr<TFlatDataLists> &Lists() const { return m_lists; }

    // Cell value: null when the row's entry has no sample there, or for a column that is never
    // written. Out of range rows or fields give an invalid QVariant.
    QVariant Value(int ARow, int AField) const;
    bool IsNull(int ARow, int AField) const;

    // Typed fast accessors.
    TDateTime RowTime(int ARow) const;
    bool RowInterrupt(int ARow) const { return (m_rows[std::size_t(ARow)] & RowInterruptBit) != 0; }
    // Item index of an entry's sample in a row; -1 when the entry has none there.
    int ItemIndex(int ARow, int AEntry) const;
    const TFlatItem *Item(int ARow, int AEntry) const;
    // The sample of a "note" (or any entry) column in a row.
    TFinalItemRef NoteRef(int ARow, int AField) const;
    const TFlatItem *NoteItem(int ARow, int AField) const;
    const TFlatItem *ItemOf(const TFinalItemRef &ARef) const;
    double AsFloat(int ARow, int AField, bool *AIsNull = nullptr) const;
    // Row of an entry's item (items in rows of rising time); -1 when out of range.
    int RowOfItem(int AEntry, int AItem) const;
    // First field of an entry and its number of value columns.
    int EntryFirstField(int AEntry) const { return m_entries.at(std::size_t(AEntry)).FirstField; }
    int EntryValueCount(int AEntry) const { return m_entries.at(std::size_t(AEntry)).ValueCount; }

    // Memory held by the table itself (rows and the per-sample row index), for checks.
    std::size_t CapacityBytes() const;

    // ---- building (select-data thread) ----
    // Closes the table and drops its definitions and rows.
    void Clear();
    // Appends a field definition; returns its index.
    int AddField(const QString &AName, TFinalFieldType AType, int ASize, int AEntry, TFinalFieldRole ARole);
    // Notes an entry's layout (in entry order, after its fields were added).
    void AddEntryLayout(int AFirstField, int AValueCount, TDataType ADataType, bool AIsJoin, bool AHasTextColumn,
                        bool AHasMinMax);
    // Creates the table from the definitions over the given flat data, empty.
    void Open(std::shared_ptr<TFlatDataLists> ALists);
    void ReserveRows(std::size_t ARows);
    // Appends a row whose first sample (the one that gives its time) is the next one of an
    // entry; returns its index.
    int AppendRow(int AFirstEntry, bool AInterrupt)
    {
        if (m_rows.size() == m_rowsMapped)
            mapMoreRows();
        m_rows.push_back(std::uint16_t(AFirstEntry | (AInterrupt ? RowInterruptBit : 0)));
        return int(m_rows.size()) - 1;
    }
    void SetRowInterrupt(int ARow) { m_rows[std::size_t(ARow)] |= RowInterruptBit; }
    // Writes an entry's next sample (its item index is the number written so far) into a row.
    void WriteEntryItem(int AEntry, int ARow)
    {
        EntryLayout &e = m_entries[std::size_t(AEntry)];
        if (e.RowCount == e.RowCapacity)
            growEntry(e);
        e.Rows[e.RowCount++] = std::uint32_t(ARow);
    }
    // Makes room for the samples of every entry (AItems[i] for entry i) at once, in one block.
    void ReserveEntries(const std::vector<std::size_t> &AItems);

private:
    struct EntryLayout {
        int FirstField = -1;
        int ValueCount = 0;
        TDataType DataType = dtRqAnlg;
        bool IsJoin = false;
        bool HasTextColumn = false;
        bool HasMinMax = false;
        // Row of each item, rising: RowCount of RowCapacity, in m_rowBlock or in OwnRows.
        std::uint32_t *Rows = nullptr;
        std::size_t RowCount = 0;
        std::size_t RowCapacity = 0;
        std::unique_ptr<std::uint32_t[]> OwnRows;
    };
    static void growEntry(EntryLayout &AEntry);
    void mapMoreRows();
    QVariant cell(const TFlatItem &AItem, const EntryLayout &AEntry, const TFinalFieldDef &AField, int AItemIndex) const;

    std::vector<TFinalFieldDef> m_fields;
    std::vector<EntryLayout> m_entries;
    // Per row: the entry of its first sample, and RowInterruptBit.
    static constexpr std::uint16_t RowInterruptBit = 0x8000;
    static constexpr int MaxEntries = 0x7FFF;
    std::vector<std::uint16_t> m_rows;
    std::size_t m_rowsMapped = 0;   // rows of m_rows' reserve whose pages are mapped
    std::shared_ptr<TFlatBulkBlock> m_rowBlock;   // holder of the entries' reserved row indexes
    std::shared_ptr<TFlatDataLists> m_lists;
    bool m_active = false;
};

// Snapshot handle of the table for readers.
using TFinalDataSetPtr = std::shared_ptr<TFinalDataSet>;
