/*
 * Turns the columns of a select result into typed rows for a loader, and supplies a dataset that
 * serves such rows from a result set held in memory. NextFlatRow works through the virtual Next
 * and the typed accessors, so a dataset that does not override it needs only those. In the
 * in-memory dataset Open gets the rows and puts the cursor before the first one, Next moves it,
 * and the accessors read through value(), which answers a null variant where there is no cell.
 */
#include "db/load/TQuorSelectDataThreadDataset.h"

namespace {
// value() returns a reference, so the null it hands out must outlive the call; a temporary would
// dangle.
const QVariant &nullVariant()
{
    static const QVariant v;
    return v;
}
} // namespace

namespace {
// A flag column: a boolean as it is, anything else true exactly when its integer is 1.
bool flagCol(const TQuorSelectDataset &ds, int c)
{
    switch (ds.Kind(c)) {
    case TQuorColKind::Boolean: return ds.AsBoolean(c);
    case TQuorColKind::Null: return false;
    default: return ds.AsInteger(c) == 1;
    }
}
// The two-state column: a boolean as it is, anything else true when its integer is not 0.
bool stateCol(const TQuorSelectDataset &ds, int c)
{
    switch (ds.Kind(c)) {
    case TQuorColKind::Boolean: return ds.AsBoolean(c);
    case TQuorColKind::Null: return false;
    default: return ds.AsInteger(c) != 0;
    }
}
} // namespace

bool TQuorSelectDataset::NextFlatRow(TQuorSelectRow &r)
{
    if (!Next())
        return false;
    r.Id = int(AsInteger(0));
    r.DateTime = AsFloat(1);
    r.DateTime2 = AsFloat(2);
    r.Interrupt = flagCol(*this, 3);
    r.Alarm1 = flagCol(*this, 4);
    r.Alarm2 = flagCol(*this, 5);
    r.Value = AsFloat(6);
    r.MinValue = AsFloat(7);
    r.MaxValue = AsFloat(8);
    r.Text = IsNull(9) ? QString() : AsText(9);
    r.State = stateCol(*this, 10);
    r.StatesKind = Kind(11);
    // The caller may pass the same row object again, and the switch below fills at most one of
    // these two fields.
    r.States.clear();
    r.StatesInt = 0;
    switch (r.StatesKind) {
    case TQuorColKind::Null: break;
    case TQuorColKind::Bytes: r.States = AsBytes(11); break;
    // Text becomes its character codes, one byte each, with no hex decoding: "01" gives the bytes
    // 0x30 0x31. Reporting it as Bytes leaves the reader three kinds: Null, Bytes and Integer.
    case TQuorColKind::Text: r.States = AsText(11).toLatin1(); r.StatesKind = TQuorColKind::Bytes; break;
    // The cast keeps the low 32 bits, so a signed -1 arrives as 4294967295.
    default: r.StatesInt = quint32(AsInteger(11)); r.StatesKind = TQuorColKind::Integer; break;
    }
    r.Counted = IsNull(12) ? 0u : quint32(AsInteger(12));
    r.Note = IsNull(13) ? QString() : AsText(13);
    r.NoteExists = stateCol(*this, 14);
    return true;
}

TQuorRowSetDataset::TQuorRowSetDataset(TQuorRowSet ARows) : m_rows(std::move(ARows)), m_hasFixedRows(true) {}

void TQuorRowSetDataset::Open()
{
    // The dataset turns active only after RunRows returns, so an aborted or failed run leaves it
    // closed.
    Close();
    RunRows(m_rows, m_runner);
    m_active = true;
    m_row = -1;
}

void TQuorRowSetDataset::Close()
{
    m_active = false;
    m_row = -1;
    // Fixed rows have no runner to bring them back, and Open itself calls Close first.
    if (!m_hasFixedRows)
        m_rows.Clear();
}

bool TQuorRowSetDataset::Next()
{
    if (!m_active)
        return false;
    if (m_row + 1 >= m_rows.RecordCount()) {
        // Parks the cursor behind the last row: with 3 rows it goes -1, 0, 1, 2, 3, and further
        // calls stay at 3 and return false.
        m_row = m_rows.RecordCount();
        return false;
    }
    ++m_row;
    return true;
}

const QVariant &TQuorRowSetDataset::value(int ACol) const
{
    if (!m_active || m_row < 0 || m_row >= m_rows.RecordCount())
        return nullVariant();
    const QVariantList &r = m_rows.Rows[std::size_t(m_row)];
    if (ACol < 0 || ACol >= r.size())
        return nullVariant();
    return r[ACol];
}

TQuorColKind QuorColKindOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return TQuorColKind::Null;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return TQuorColKind::Boolean;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
    case QMetaType::SChar: case QMetaType::Long: case QMetaType::ULong:
        return TQuorColKind::Integer;
    case QMetaType::Double: case QMetaType::Float:
        return TQuorColKind::Float;
    case QMetaType::QDateTime: case QMetaType::QDate:
        return TQuorColKind::DateTime;
    case QMetaType::QByteArray:
        return TQuorColKind::Bytes;
    default:
        return TQuorColKind::Text;
    }
}

double QuorFloatOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return dt::fromQDateTime(v.toDateTime());
    if (v.metaType().id() == QMetaType::QDate)
        return dt::fromQDate(v.toDate());
    return v.toDouble();
}

bool QuorBooleanOf(const QVariant &v)
{
    // QVariant::toBool would take a text such as "no" as true; here it is false.
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v.toString() == QLatin1String("1");
    return v.toBool();
}

TQuorColKind TQuorRowSetDataset::Kind(int ACol) const { return QuorColKindOf(value(ACol)); }

double TQuorRowSetDataset::AsFloat(int ACol) const { return QuorFloatOf(value(ACol)); }

bool TQuorRowSetDataset::AsBoolean(int ACol) const { return QuorBooleanOf(value(ACol)); }
