/*
 * Reads a result held in typed column arrays as a forward-only cursor, cell by cell or in blocks
 * of TQuorSelectRow. Open has the rows fetched into m_rows and counts the runs of the id column;
 * Next then advances m_row and keeps m_group and m_r, the row's group and its place in it, in
 * step. The accessors find their cell through column(), which gives null when there is no current
 * row. NextFlatRows fills a block from one group field by field, from the arrays where m_flat has
 * the column, otherwise through the accessors with m_r moved to each row.
 */
#include "db/mssql/TQuorOdbcColumnsDataset.h"

#include <algorithm>

namespace {

// AVisit(k, index, null) for rows k of [0, ACount) from AFirst on: index is where the arrays
// hold the row (0 all along a constant run).
template <class Visit>
void eachRow(const TQuorOdbcColumn &c, std::size_t AFirst, std::size_t ACount, Visit &&AVisit)
{
    // The form of the column is tested once, outside the loops. For AFirst 100 and ACount 3 a
    // constant column is visited as (0, 0), (1, 0), (2, 0), any other as (0, 100), (1, 101), (2,
    // 102).
    if (c.Constant) {
        const bool null = c.Null[0] != 0;
        for (std::size_t k = 0; k < ACount; ++k)
            AVisit(k, std::size_t(0), null);
    } else if (c.NullsSpread) {
        const std::uint8_t *nulls = c.Null.data() + AFirst;
        for (std::size_t k = 0; k < ACount; ++k)
            AVisit(k, AFirst + k, nulls[k] != 0);
    } else {
        // Until the null flags are spread, the flag of row 0 stands for all rows, though the
        // values already lie one per row.
        const bool null = c.Null[0] != 0;
        for (std::size_t k = 0; k < ACount; ++k)
            AVisit(k, AFirst + k, null);
    }
}

// AVisit(k, integer, null) over a Bit, Int or BigInt column (a NULL's place holds 0).
template <class Visit>
void eachInteger(const TQuorOdbcColumn &c, std::size_t AFirst, std::size_t ACount, Visit &&AVisit)
{
    // The kind picks the array once for the whole run of rows. The default reads Longs, so callers
    // must pass no kind other than the three integer ones.
    switch (c.Kind) {
    case TQuorOdbcColKind::Bit:
        eachRow(c, AFirst, ACount, [&](std::size_t k, std::size_t i, bool n) { AVisit(k, qint64(c.Bits[i]), n); });
        break;
    case TQuorOdbcColKind::Int:
        eachRow(c, AFirst, ACount, [&](std::size_t k, std::size_t i, bool n) { AVisit(k, qint64(c.Ints[i]), n); });
        break;
    default:
        eachRow(c, AFirst, ACount, [&](std::size_t k, std::size_t i, bool n) { AVisit(k, qint64(c.Longs[i]), n); });
        break;
    }
}

} // namespace

// m_active is set only after the rows are there, so an exception from RunRows leaves the dataset
// closed. The cursor starts before the first row, and Next must be called before any cell is read.
void TQuorOdbcColumnsDataset::Open()
{
    Close();
    RunRows(m_rows, m_runner);
    m_active = true;
    m_row = -1;
    m_flatGroup = nullptr;
    countRowsPerId();
}

// Without an Int column in first place the list stays empty, which RowsOfChannel reports as
// unknown if there are rows.
void TQuorOdbcColumnsDataset::countRowsPerId()
{
    m_rowsPerId.clear();
    if (m_rows.Kinds.empty() || m_rows.Kinds[0] != TQuorOdbcColKind::Int)
        return;
    // Adds to the last entry when the id is the same, so a run that crosses a group boundary stays
    // one entry: 24 rows of id 7 at the end of one group and 500 at the start of the next give (7,
    // 524). An id that comes back after another one gets a further entry.
    const auto add = [this](int AId, qint64 ARows) {
        if (m_rowsPerId.empty() || m_rowsPerId.back().first != AId)
            m_rowsPerId.emplace_back(AId, 0);
        m_rowsPerId.back().second += ARows;
    };
    for (const TQuorOdbcRowGroup &g : m_rows.Groups) {
        // The ids come in runs (a channel's rows one after the other): a run is counted at its end.
        int id = 0;
        std::size_t start = 0;
        // Ids 5, 5, 9 add (5, 2) at r = 2 and leave start at 2; the last run has no change after
        // it, so the add behind the loop gives (9, 1). A NULL counts as id 0, the Id its flat row
        // gets.
        eachInteger(g.Columns[0], 0, g.Rows, [&](std::size_t r, qint64 v, bool null) {
            const int at = null ? 0 : int(v);
            if (r == 0 || at != id) {
                if (r > 0)
                    add(id, qint64(r - start));
                id = at;
                start = r;
            }
        });
        if (g.Rows > 0)
            add(id, qint64(g.Rows - start));
    }
}

// -1 means not known (closed, or rows without counted ids), while 0 means that the id has no rows,
// as for any id in an empty result. All entries are summed, since an id may have several runs.
qint64 TQuorOdbcColumnsDataset::RowsOfChannel(int AId) const
{
    if (!m_active || (m_rowsPerId.empty() && m_rows.RowCount() > 0))
        return -1;
    qint64 n = 0;
    for (const auto &run : m_rowsPerId)
        if (run.first == AId)
            n += run.second;
    return n;
}

void TQuorOdbcColumnsDataset::Close()
{
    m_active = false;
    m_row = -1;
    m_rows.Clear();
    m_rowsPerId.clear();
    // m_flat points into the groups just cleared. Without this reset a later group at the same
    // address would pass for the one already looked up.
    m_flatGroup = nullptr;
}

bool TQuorOdbcColumnsDataset::Next()
{
    if (!m_active)
        return false;
    if (m_row + 1 >= m_rows.RowCount()) {
        // Parks the cursor behind the last row: column() then gives null, and further calls end
        // here again.
        m_row = m_rows.RowCount();
        return false;
    }
    ++m_row;
    if (m_row == 0) {
        // Open and Close leave m_group and m_r as they were, so the first row sets both.
        m_group = 0;
        m_r = 0;
    } else if (++m_r >= m_rows.Groups[m_group].Rows) {
        // Moves on by one group only, which relies on every group after the first holding at least
        // one row.
        ++m_group;
        m_r = 0;
    }
    return true;
}

// m_group and m_r mean something only while m_row is on a row, so this check has to come before
// any use of them.
const TQuorOdbcColumn *TQuorOdbcColumnsDataset::column(int ACol) const
{
    if (!m_active || m_row < 0 || m_row >= m_rows.RowCount() || ACol < 0 || ACol >= int(m_rows.Kinds.size()))
        return nullptr;
    return &m_rows.Groups[m_group].Columns[std::size_t(ACol)];
}

QVariant TQuorOdbcColumnsDataset::variant(int ACol) const
{
    const TQuorOdbcColumn *c = column(ACol);
    return c ? c->Value(m_r) : QVariant();
}

TQuorColKind TQuorOdbcColumnsDataset::Kind(int ACol) const
{
    const TQuorOdbcColumn *c = column(ACol);
    if (!c)
        return TQuorColKind::Null;
    // A variant column has no kind of its own: each cell's value decides, NULL included, so this
    // comes before the null test.
    if (c->Kind == TQuorOdbcColKind::Variant)
        return QuorColKindOf(c->Values[m_r]);
    if (null(*c))
        return TQuorColKind::Null;
    switch (c->Kind) {
    case TQuorOdbcColKind::Bit: return TQuorColKind::Boolean;
    case TQuorOdbcColKind::Int: case TQuorOdbcColKind::BigInt: return TQuorColKind::Integer;
    case TQuorOdbcColKind::Double: return TQuorColKind::Float;
    case TQuorOdbcColKind::Time: return TQuorColKind::DateTime;
    case TQuorOdbcColKind::Binary: return TQuorColKind::Bytes;
    default: return TQuorColKind::Text;
    }
}

// The typed columns answer from their arrays where a variant of their value would give the
// same; every other reading goes through the variant itself.

qint64 TQuorOdbcColumnsDataset::AsInteger(int ACol) const
{
    const TQuorOdbcColumn *c = column(ACol);
    if (!c)
        return 0;
    switch (c->Kind) {
    case TQuorOdbcColKind::Bit: case TQuorOdbcColKind::Int: case TQuorOdbcColKind::BigInt:
        // Needs no null test, as the place of a NULL holds 0.
        return c->IntegerAt(m_r);
    default:
        // Reals, times, texts and bytes take QVariant's own conversion, so rounding and parsing
        // stay the same as for a row set of variants.
        return variant(ACol).toLongLong();
    }
}

double TQuorOdbcColumnsDataset::AsFloat(int ACol) const
{
    const TQuorOdbcColumn *c = column(ACol);
    if (!c)
        return 0;
    switch (c->Kind) {
    case TQuorOdbcColKind::Bit: case TQuorOdbcColKind::Int: case TQuorOdbcColKind::BigInt:
        return double(c->IntegerAt(m_r));
    case TQuorOdbcColKind::Double: case TQuorOdbcColKind::Time:
        return c->RealAt(m_r);
    default:
        return QuorFloatOf(variant(ACol));
    }
}

QString TQuorOdbcColumnsDataset::AsText(int ACol) const
{
    const TQuorOdbcColumn *c = column(ACol);
    if (!c)
        return {};
    // The flag is tested before the span is read, so a NULL comes back as a null string and not as
    // a piece of Chars.
    if (c->Kind == TQuorOdbcColKind::Text)
        return null(*c) ? QString() : c->TextAt(m_r);
    return variant(ACol).toString();
}

QByteArray TQuorOdbcColumnsDataset::AsBytes(int ACol) const
{
    const TQuorOdbcColumn *c = column(ACol);
    if (!c)
        return {};
    if (c->Kind == TQuorOdbcColKind::Binary)
        return null(*c) ? QByteArray() : c->BytesAt(m_r);
    return variant(ACol).toByteArray();
}

bool TQuorOdbcColumnsDataset::AsBoolean(int ACol) const
{
    const TQuorOdbcColumn *c = column(ACol);
    if (!c)
        return false;
    switch (c->Kind) {
    case TQuorOdbcColKind::Bit: case TQuorOdbcColKind::Int: case TQuorOdbcColKind::BigInt:
        // Any integer but 0 is true here. The flag fields of a flat row want exactly 1, so a 2 is
        // true here and false there.
        return c->IntegerAt(m_r) != 0;
    default:
        return QuorBooleanOf(variant(ACol));
    }
}

// ---- the select procedure's rows ----

namespace {

// The column when it is one of the typed kinds AKinds, else null (read generically).
template <class... K>
const TQuorOdbcColumn *typed(const TQuorOdbcRowGroup &g, int ACol, K... AKinds)
{
    // Null here only sends the column the generic way; it is no error.
    if (ACol >= int(g.Columns.size()))
        return nullptr;
    const TQuorOdbcColumn &c = g.Columns[std::size_t(ACol)];
    return ((c.Kind == AKinds) || ...) ? &c : nullptr;
}

} // namespace

void TQuorOdbcColumnsDataset::typeFlatColumns(const TQuorOdbcRowGroup &g)
{
    using K = TQuorOdbcColKind;
    // The kinds listed must fit what readFlatColumns does with the same column number: reals and
    // times both come as a double, and the default covers the id, the flags and the count. A kind
    // not listed for its column leaves a null entry.
    for (int col = 0; col < FlatColumns; ++col) {
        switch (col) {
        case 1: case 2: case 6: case 7: case 8: m_flat[col] = typed(g, col, K::Double, K::Time); break;
        case 9: case 13: m_flat[col] = typed(g, col, K::Text); break;
        case 11: m_flat[col] = typed(g, col, K::Binary); break;
        default: m_flat[col] = typed(g, col, K::Bit, K::Int, K::BigInt); break;
        }
    }
    // Each group has its own column objects, so the pointers hold for this group only, and only
    // until m_rows changes.
    m_flatGroup = &g;
}

// Brings every kind down to three outcomes: Null, Bytes or Integer. A text "12" becomes its two
// Latin-1 bytes, not the number 12, while a Boolean true becomes StatesInt 1 with the kind
// Integer.
void TQuorOdbcColumnsDataset::readStates(TQuorSelectRow &r) const
{
    r.StatesKind = Kind(11);
    r.States.clear();
    r.StatesInt = 0;
    switch (r.StatesKind) {
    case TQuorColKind::Null: break;
    case TQuorColKind::Bytes: r.States = AsBytes(11); break;
    case TQuorColKind::Text: r.States = AsText(11).toLatin1(); r.StatesKind = TQuorColKind::Bytes; break;
    default: r.StatesInt = quint32(AsInteger(11)); r.StatesKind = TQuorColKind::Integer; break;
    }
}

// The columns of the types the select procedure gives are read from their arrays (the group's
// typed columns looked up once per group); any other column (another server's types) goes the
// generic way, with the same result.
bool TQuorOdbcColumnsDataset::NextFlatRow(TQuorSelectRow &r)
{
    return NextFlatRows(&r, 1) == 1;
}

int TQuorOdbcColumnsDataset::NextFlatRows(TQuorSelectRow *ARows, int AMax)
{
    if (AMax <= 0)
        return 0;
    // The array reading needs all FlatColumns columns; a narrower result gives one row per call
    // through the base class. The call is qualified because the override of NextFlatRow calls this
    // method, which would recurse without end.
    if (m_rows.Kinds.size() < std::size_t(FlatColumns) || m_rows.Groups.empty())
        return TQuorSelectDataset::NextFlatRow(ARows[0]) ? 1 : 0;
    if (!Next())
        return 0;
    const TQuorOdbcRowGroup &g = m_rows.Groups[m_group];
    if (m_flatGroup != &g)
        typeFlatColumns(g);
    // The rest of the group, as far as there is room: the current row becomes the last one.
    const std::size_t first = m_r;
    // A block never crosses a group: at place 1000 of a group of 1024 rows, an AMax of 100 gives
    // 24 rows, and the next call starts in the next group. Fewer rows than AMax thus do not mean
    // the end; 0 does.
    const std::size_t n = std::min(std::size_t(AMax), g.Rows - first);
    // Next has already counted the block's first row, hence n - 1. The row stays within the group,
    // so column() keeps giving this group's columns while the generic readers move m_r.
    m_row += qint64(n) - 1;
    readFlatColumns(first, n, ARows);
    // Typed columns are read without moving m_r, so it is set here to match m_row. In the example
    // above it becomes 1023, and the following Next steps to 1024 and so into the next group.
    m_r = first + n - 1;
    return int(n);
}

namespace {

// The number of a Double or Time column as RealAt gives it, into AField of every row.
void readReals(const TQuorOdbcColumn &c, std::size_t AFirst, std::size_t ACount, TQuorSelectRow *ARows,
               double TQuorSelectRow::*AField)
{
    // A step of 90 with a unit of 1000 is 90000 ms after the base. A NULL must be tested here,
    // because its step would otherwise read as a time near the base.
    if (c.Kind == TQuorOdbcColKind::Time && c.TimeInSteps) {
        const qint64 base = c.TimeBase, unit = c.TimeUnit;
        eachRow(c, AFirst, ACount, [&](std::size_t k, std::size_t i, bool n) {
            ARows[k].*AField = n ? 0.0 : dt::fromMSecs(base + qint64(c.Steps[i]) * unit);
        });
        return;
    }
    // The array's number is taken as it stands for a NULL too, just as RealAt does.
    eachRow(c, AFirst, ACount, [&](std::size_t k, std::size_t i, bool) { ARows[k].*AField = c.Reals[i]; });
}

// A flag (AOne: true exactly at 1 unless a Boolean) or a two-state value (true when not 0);
// NULL is false.
void readFlags(const TQuorOdbcColumn &c, bool AOne, std::size_t AFirst, std::size_t ACount, TQuorSelectRow *ARows,
               bool TQuorSelectRow::*AField)
{
    // Choosing the test before the loop keeps it out of every row. With AOne an integer 2 gives
    // false, without it true; for a Bit both tests agree.
    if (c.Kind == TQuorOdbcColKind::Bit || !AOne)
        eachInteger(c, AFirst, ACount, [&](std::size_t k, qint64 v, bool n) { ARows[k].*AField = !n && v != 0; });
    else
        eachInteger(c, AFirst, ACount, [&](std::size_t k, qint64 v, bool n) { ARows[k].*AField = !n && v == 1; });
}

// A NULL text leaves a null text in the row (kept as it is when it is one already).
void readTexts(const TQuorOdbcColumn &c, std::size_t AFirst, std::size_t ACount, TQuorSelectRow *ARows,
               QString TQuorSelectRow::*AField)
{
    // TextAt maps its row through At() again, which does no harm: index 0 of a constant column
    // stays 0, and any other index stays as it is.
    eachRow(c, AFirst, ACount, [&](std::size_t k, std::size_t i, bool n) {
        QString &out = ARows[k].*AField;
        if (!n)
            out = c.TextAt(i);
        else if (!out.isNull())
            out = QString();
    });
}

// State bytes as they are (a NULL leaves none); never an integer.
void readStateBytes(const TQuorOdbcColumn &c, std::size_t AFirst, std::size_t ACount, TQuorSelectRow *ARows)
{
    // All three state fields are set for each row, so a row object used before keeps nothing of
    // its earlier states.
    eachRow(c, AFirst, ACount, [&](std::size_t k, std::size_t i, bool n) {
        TQuorSelectRow &row = ARows[k];
        if (n) {
            row.StatesKind = TQuorColKind::Null;
            if (!row.States.isNull())
                row.States.clear();
        } else {
            row.StatesKind = TQuorColKind::Bytes;
            row.States = c.BytesAt(i);
        }
        row.StatesInt = 0;
    });
}

} // namespace

// ATyped is called once and reads the whole column itself; AGeneric is called once per row and
// must use accessors that read the current row.
template <class Typed, class Generic>
void TQuorOdbcColumnsDataset::readColumn(int ACol, std::size_t AFirst, std::size_t ACount, Typed &&ATyped,
                                         Generic &&AGeneric)
{
    if (const TQuorOdbcColumn *c = m_flat[ACol]) {
        ATyped(*c);
        return;
    }
    for (std::size_t k = 0; k < ACount; ++k) {
        // Only m_r moves: the accessors take their cell from it, and m_row already lies in the
        // same group.
        m_r = AFirst + k;
        AGeneric(k);
    }
}

void TQuorOdbcColumnsDataset::readRealColumn(int ACol, std::size_t AFirst, std::size_t ACount, TQuorSelectRow *r,
                                             double TQuorSelectRow::*AField)
{
    readColumn(
        ACol, AFirst, ACount, [&](const TQuorOdbcColumn &c) { readReals(c, AFirst, ACount, r, AField); },
        [&](std::size_t k) { r[k].*AField = AsFloat(ACol); });
}

// A flag: a Boolean as it is, any other value true exactly when its integer is 1; the two-state
// value (AOne false): true when its integer is not 0. NULL is false for both.
void TQuorOdbcColumnsDataset::readFlagColumn(int ACol, bool AOne, std::size_t AFirst, std::size_t ACount,
                                             TQuorSelectRow *r, bool TQuorSelectRow::*AField)
{
    readColumn(
        ACol, AFirst, ACount, [&](const TQuorOdbcColumn &c) { readFlags(c, AOne, AFirst, ACount, r, AField); },
        [&](std::size_t k) {
            bool &out = r[k].*AField;
            const TQuorColKind kind = Kind(ACol);
            if (kind == TQuorColKind::Null)
                out = false;
            else if (kind == TQuorColKind::Boolean)
                out = AsBoolean(ACol);
            else
                out = AOne ? AsInteger(ACol) == 1 : AsInteger(ACol) != 0;
        });
}

void TQuorOdbcColumnsDataset::readTextColumn(int ACol, std::size_t AFirst, std::size_t ACount, TQuorSelectRow *r,
                                             QString TQuorSelectRow::*AField)
{
    // The generic way tests for NULL itself, so that the field gets a null string whatever AsText
    // would make of the cell.
    readColumn(
        ACol, AFirst, ACount, [&](const TQuorOdbcColumn &c) { readTexts(c, AFirst, ACount, r, AField); },
        [&](std::size_t k) { r[k].*AField = IsNull(ACol) ? QString() : AsText(ACol); });
}

// The column numbers are the order of the select procedure's result. A column that moves or is
// added has to change here, in typeFlatColumns and in FlatColumns together.
void TQuorOdbcColumnsDataset::readFlatColumns(std::size_t AFirst, std::size_t ACount, TQuorSelectRow *r)
{
    // Turns a store for one row into the reader of a whole column that readColumn expects. It
    // refers to AFirst and ACount of this call, so the result must not outlive it.
    const auto integers = [&](auto &&AStore) {
        return [&, AStore](const TQuorOdbcColumn &c) { eachInteger(c, AFirst, ACount, AStore); };
    };
    // The null flag is not needed: a NULL id reads as 0.
    readColumn(0, AFirst, ACount, integers([&](std::size_t k, qint64 v, bool) { r[k].Id = int(v); }),
               [&](std::size_t k) { r[k].Id = int(AsInteger(0)); });
    readRealColumn(1, AFirst, ACount, r, &TQuorSelectRow::DateTime);
    readRealColumn(2, AFirst, ACount, r, &TQuorSelectRow::DateTime2);
    readFlagColumn(3, true, AFirst, ACount, r, &TQuorSelectRow::Interrupt);
    readFlagColumn(4, true, AFirst, ACount, r, &TQuorSelectRow::Alarm1);
    readFlagColumn(5, true, AFirst, ACount, r, &TQuorSelectRow::Alarm2);
    readRealColumn(6, AFirst, ACount, r, &TQuorSelectRow::Value);
    readRealColumn(7, AFirst, ACount, r, &TQuorSelectRow::MinValue);
    readRealColumn(8, AFirst, ACount, r, &TQuorSelectRow::MaxValue);
    readTextColumn(9, AFirst, ACount, r, &TQuorSelectRow::Text);
    // Unlike the flags of columns 3 to 5, the state is true for any integer but 0, so a 2 counts
    // as on.
    readFlagColumn(10, false, AFirst, ACount, r, &TQuorSelectRow::State);
    // Only Binary is read from the arrays; states that come as text or as a number go through
    // readStates row by row.
    readColumn(
        11, AFirst, ACount, [&](const TQuorOdbcColumn &c) { readStateBytes(c, AFirst, ACount, r); },
        [&](std::size_t k) { readStates(r[k]); });
    readColumn(12, AFirst, ACount,
               integers([&](std::size_t k, qint64 v, bool n) { r[k].Counted = n ? 0u : quint32(v); }),
               [&](std::size_t k) { r[k].Counted = IsNull(12) ? 0u : quint32(AsInteger(12)); });
    readTextColumn(13, AFirst, ACount, r, &TQuorSelectRow::Note);
    readFlagColumn(14, false, AFirst, ACount, r, &TQuorSelectRow::NoteExists);
}
