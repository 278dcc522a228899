/*
 * Holds the fetched online rows and presents them filtered and ordered without a new query. The
 * model looks up each cell by the field name of its column, and the proxy on top parses the filter
 * text into a set of ids and the order text into a list of sort keys. Both texts are parsed once
 * when set; the row tests and comparisons then work on the parsed form. The proxy casts its source
 * without a check, so it must sit on a TQuorOnlineValuesModel.
 */
#include "ui/online/TfrQuorOnlineModel.h"

#include "db/QuorOnlineValuesRow.h"
#include "platform/ResourceStrings.h"

#include <QFont>
#include <QRegularExpression>

int TQuorOnlineValuesModel::rowCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : m_rows.RecordCount();
}

int TQuorOnlineValuesModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : int(m_columns.size());
}

QVariant TQuorOnlineValuesModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.column() >= int(m_columns.size()))
        return {};
    const QString &f = m_columns[std::size_t(AIndex.column())].FieldName;
    switch (ARole) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_rows.Value(AIndex.row(), f);  // an absent field (warning_msg) gives nothing
    case IdRole:
        return RowId(AIndex.row());
    case FieldRole:
        return f;
    default:
        return {};
    }
}

QVariant TQuorOnlineValuesModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= int(m_columns.size()))
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    const TQuorOnlineColumn &c = m_columns[std::size_t(ASection)];
    if (ARole == Qt::DisplayRole)
        return c.Title;
    if (ARole == Qt::FontRole && c.BoldTitle) {
        QFont fnt;
        fnt.setBold(true);
        return fnt;
    }
    if (ARole == FieldRole)
        return c.FieldName;
    return {};
}

void TQuorOnlineValuesModel::SetColumns(std::vector<TQuorOnlineColumn> AColumns)
{
    beginResetModel();
    m_columns = std::move(AColumns);
    endResetModel();
}

int TQuorOnlineValuesModel::ColumnOf(const QString &AFieldName) const
{
    // Letter case is ignored; -1 tells the caller that the field has no column at present.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].FieldName.compare(AFieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TQuorOnlineValuesModel::SetRows(const TQuorRowSet &ARows)
{
    beginResetModel();
    m_rows = ARows;
    endResetModel();
}

void TQuorOnlineValuesModel::ClearRows()
{
    beginResetModel();
    m_rows.Clear();
    endResetModel();
}

int TQuorOnlineValuesModel::RowId(int ARow) const
{
    return TQuorOnlineValuesRow(m_rows, ARow).Id();
}

void TQuorOnlineValuesProxy::SetFilter(const QString &AFilter, bool AFiltered)
{
    m_filter = AFilter;
    m_filtered = AFiltered;
    m_ids.clear();
    m_none = false;
    // The two forms the restrict filter writes; the ids are only digits and separators.
    static const QRegularExpression in(
        QStringLiteral("^\\s*%1\\s+in\\s*\\(([-0-9,\\s]*)\\)\\s*$").arg(QuorOnlineCol::IdVirtualChannel),
        QRegularExpression::CaseInsensitiveOption);
    // "id_virtual_channel in (3, 7)" captures "3, 7", which splits into the ids 3 and 7. Empty
    // brackets match too and leave the set empty, so no row passes.
    const auto m = in.match(AFilter);
    if (m.hasMatch()) {
        for (const QString &part : m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            m_ids.insert(part.trimmed().toInt());
    } else if (!AFilter.trimmed().isEmpty()) {
        m_none = true;  // "1 = 0" (and anything else this grid does not write) shows no row
    }
    invalidateFilter();
}

bool TQuorOnlineValuesProxy::filterAcceptsRow(int ASourceRow, const QModelIndex &) const
{
    // A switched-off or blank filter lets everything through, whatever ids were parsed before.
    if (!m_filtered || m_filter.trimmed().isEmpty())
        return true;
    if (m_none)
        return false;
    const auto *m = static_cast<const TQuorOnlineValuesModel *>(sourceModel());
    return m_ids.contains(m->RowId(ASourceRow));
}

void TQuorOnlineValuesProxy::SetIndexFieldNames(const QString &ANames)
{
    m_indexFieldNames = ANames;
    m_keys.clear();
    for (const QString &part : ANames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString f = part.trimmed();
        bool desc = false;
        // The suffix is two characters, so "phys_chan_number:D" becomes the field
        // "phys_chan_number" with descending order; a field without a suffix ascends.
        if (f.endsWith(QLatin1String(":D"), Qt::CaseInsensitive)) {
            desc = true;
            f.chop(2);
        } else if (f.endsWith(QLatin1String(":A"), Qt::CaseInsensitive)) {
            f.chop(2);
        }
        if (!f.trimmed().isEmpty())
            m_keys.push_back({f.trimmed(), desc});
    }
    invalidate();
    // Column 0 only switches sorting on, since lessThan compares by the keys and ignores the
    // column. Without keys, -1 gives back the source order. The direction stays ascending because
    // each key carries its own; a descending sort here would reverse them all.
    sort(m_keys.empty() ? -1 : 0, Qt::AscendingOrder);
}

bool TQuorOnlineValuesProxy::lessThan(const QModelIndex &ALeft, const QModelIndex &ARight) const
{
    const auto *m = static_cast<const TQuorOnlineValuesModel *>(sourceModel());
    for (const TKey &k : m_keys) {
        const int c = QuorOnline::CompareValues(m->Field(ALeft.row(), k.Field), m->Field(ARight.row(), k.Field));
        if (c != 0)
            return k.Desc ? c > 0 : c < 0;
    }
    // Rows equal in all keys keep their fetched order, so they do not change places among
    // themselves.
    return ALeft.row() < ARight.row();
}

namespace QuorOnline {

QString OrderToIndexFieldNames(const QString &AOrderFields, int ASelectDevChansOrder)
{
    QString s = AOrderFields;
    // "serial_number DESC, phys_chan_number" ends as "serial_number:D; phys_chan_number"; the
    // blank left after the semicolon is trimmed by SetIndexFieldNames.
    s.replace(QLatin1Char(','), QLatin1Char(';'));
    s.replace(QLatin1String(" DESC"), QLatin1String(":D"), Qt::CaseInsensitive);
    s.replace(QLatin1String(" ASC"), QLatin1String(":A"), Qt::CaseInsensitive);
    if (ASelectDevChansOrder == 1)
        s.replace(QuorOnlineCol::SerialNumber, QuorOnlineCol::OrderDevName, Qt::CaseInsensitive);
    return s;
}

QString FormatAge(qint64 ASeconds)
{
    // The sign is dropped, so an age of -5 reads like 5. For 93784 seconds the steps give 1 day, 2
    // hours, 3 minutes and 4 seconds; for 3605 the zero minutes are left out.
    qint64 s = ASeconds < 0 ? -ASeconds : ASeconds;
    const qint64 d = s / 86400;
    s %= 86400;
    const qint64 h = s / 3600;
    s %= 3600;
    const qint64 m = s / 60;
    s %= 60;
    QString out;
    if (d > 0)
        out += QString::number(d) + rs(rsid::OnlUnitDay) + QLatin1Char(' ');
    if (h > 0)
        out += QString::number(h) + rs(rsid::OnlUnitHour) + QLatin1Char(' ');
    if (m > 0)
        out += QString::number(m) + rs(rsid::OnlUnitMinute) + QLatin1Char(' ');
    out += QString::number(s) + rs(rsid::OnlUnitSecond);
    return out;
}

int CompareValues(const QVariant &A, const QVariant &B)
{
    // Two nulls are equal and a null sorts before a value.
    if (A.isNull() || B.isNull())
        return A.isNull() == B.isNull() ? 0 : (A.isNull() ? -1 : 1);
    bool okA = false, okB = false;
    const double a = A.toDouble(&okA), b = B.toDouble(&okB);
    const bool textA = A.typeId() == QMetaType::QString, textB = B.typeId() == QMetaType::QString;
    // Numbers count only if at least one side is not a text: 10 against "9" compares by value, but
    // "10" against "9" compares as text and comes first.
    if (okA && okB && !(textA && textB))
        return a < b ? -1 : (a > b ? 1 : 0);
    return QString::compare(A.toString(), B.toString(), Qt::CaseInsensitive);
}

} // namespace QuorOnline
