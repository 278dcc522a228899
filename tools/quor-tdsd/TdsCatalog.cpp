/*
 * Reads a T-SQL script as text and keeps what later lookups need: the procedures with their
 * parameters, a type for each column name, and the batches between GO lines. Loading replaces the
 * previous contents. The scan goes line by line with regular expressions instead of parsing SQL,
 * so it depends on the script's layout, with one column or parameter per line. Lookups ignore
 * case, and a column name has one type across all tables, the first one found.
 */
#include "TdsCatalog.h"

#include <QFile>
#include <QRegularExpression>

namespace tds {

// Names are stored without the leading @, so n has to come without it too. The pointer refers into
// params and lasts only as long as that list is unchanged.
const ProcParam *ProcDef::param(const QString &n) const
{
    for (const ProcParam &p : params)
        if (p.name.compare(n, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Drops the schema and the brackets: [dbo].[GetData] becomes [GetData] after the last dot and then
// GetData.
QString bareName(const QString &name)
{
    QString n = name.trimmed();
    const int dot = n.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        n = n.mid(dot + 1);
    if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']')))
        n = n.mid(1, n.size() - 2);
    return n;
}

bool Catalog::load(const QString &scriptFile, QString *error)
{
    QFile f(scriptFile);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(scriptFile, f.errorString());
        return false;
    }
    loadText(QString::fromUtf8(f.readAll()));
    // A readable script without any procedure counts as a failure too. The caller may pass a null
    // error if it needs no message.
    if (m_procs.empty()) {
        if (error)
            *error = QStringLiteral("No procedure in %1").arg(scriptFile);
        return false;
    }
    return true;
}

namespace {
// Lines of a procedure header: "  @name type [OUTPUT][,]".
const QRegularExpression &paramLine()
{
    // The line "@Id int OUTPUT," gives Id, int and OUTPUT. The pattern is anchored at the end, so
    // a line with more behind the type, such as a default value, does not match.
    static const QRegularExpression re(
        QStringLiteral("^\\s*@(\\w+)\\s+([a-z0-9_]+(?:\\s*\\([^)]*\\))?)\\s*(OUTPUT|OUT)?\\s*,?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
} // namespace

void Catalog::loadText(const QString &script)
{
    m_procs.clear();
    m_columns.clear();
    m_batches.clear();
    const QStringList lines = script.split(QLatin1Char('\n'));
    static const QRegularExpression createProc(QStringLiteral("^\\s*CREATE\\s+PROCEDURE\\s+(\\w+)\\.(\\w+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createTable(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression column(QStringLiteral("^\\s*(\\w+)\\s+([a-z0-9_]+(?:\\s*\\([^)]*\\))?)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Takes alias and type from an expression such as CAST(SUM(v) AS decimal(9,2)) AS total, which
    // gives total the type decimal(9,2). One level of parentheses inside the cast is allowed for.
    static const QRegularExpression castAlias(
        QStringLiteral("CAST\\s*\\((?:[^()]|\\([^()]*\\))*\\s+AS\\s+([a-z0-9_]+(?:\\s*\\([^)]*\\))?)\\s*\\)\\s+AS\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression refAlias(QStringLiteral("(?:\\w+\\.)?(\\w+)\\s*\\)?\\s+AS\\s+(\\w+)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString batch;
    bool inTable = false;
    QList<std::pair<QString, QString>> aliases;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i];
        // A GO line closes the batch without becoming part of it, and it is the only thing that
        // ends a table.
        if (line.trimmed().compare(QLatin1String("go"), Qt::CaseInsensitive) == 0) {
            m_batches << batch;
            batch.clear();
            inTable = false;
            continue;
        }
        batch += line + QLatin1Char('\n');
        if (createTable.match(line).hasMatch()) {
            inTable = true;
            continue;
        }
        // Until the next GO every line is tried as a column, and neither aliases nor procedures
        // are looked for. Constraint lines and names already known are passed over.
        if (inTable) {
            const auto m = column.match(line);
            TypeInfo t;
            if (m.hasMatch() && m.captured(1).compare(QLatin1String("CONSTRAINT"), Qt::CaseInsensitive) != 0
                && parseSqlType(m.captured(2), t) && !m_columns.contains(m.captured(1).toLower()))
                m_columns.insert(m.captured(1).toLower(), t);
            continue;
        }
        for (auto it = castAlias.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            TypeInfo t;
            if (parseSqlType(m.captured(1), t) && !m_columns.contains(m.captured(2).toLower()))
                m_columns.insert(m.captured(2).toLower(), t);
        }
        // Only collected here, because the source column may be defined further down. They are
        // resolved after the last line in the order found, and only for names that have no type by
        // then.
        for (auto it = refAlias.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            aliases << std::make_pair(m.captured(2).toLower(), m.captured(1).toLower());
        }
        const auto pm = createProc.match(line);
        if (!pm.hasMatch())
            continue;
        ProcDef p;
        p.schema = pm.captured(1);
        p.name = pm.captured(2);
        // Looks ahead for the parameters up to a line holding just AS. The outer index stays put,
        // so the header lines are still added to the batch afterwards.
        for (int j = i + 1; j < lines.size(); ++j) {
            if (lines[j].trimmed().compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
                break;
            const auto m = paramLine().match(lines[j]);
            if (!m.hasMatch())
                continue;
            ProcParam a;
            a.name = m.captured(1);
            a.decl = m.captured(2);
            a.output = !m.captured(3).isEmpty();
            // A parameter whose type is not recognised is left out of the procedure.
            if (parseSqlType(a.decl, a.type))
                p.params.push_back(a);
        }
        m_procs.push_back(p);
    }
    // Keeps the last batch when the script does not end with GO.
    if (!batch.trimmed().isEmpty())
        m_batches << batch;
    // "s.date_time AS date_time_2", "MIN(s.date_time) AS min_data_date": the alias has the
    // type of the column it names.
    for (const auto &[alias, source] : aliases)
        if (!m_columns.contains(alias) && m_columns.contains(source))
            m_columns.insert(alias, m_columns.value(source));
}

// Accepts plain, schema-qualified and bracketed names. The schema is ignored, so the first
// procedure of that name wins; the pointer is valid until the next load.
const ProcDef *Catalog::proc(const QString &name) const
{
    const QString n = bareName(name);
    for (const ProcDef &p : m_procs)
        if (p.name.compare(n, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Also finds aliases that got their type from a cast or a source column; an unknown name gives an
// empty result.
std::optional<TypeInfo> Catalog::columnType(const QString &c) const
{
    const auto it = m_columns.constFind(c.toLower());
    if (it == m_columns.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace tds
