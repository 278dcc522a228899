/*
 * Carries out the stored procedures by calling their SQLite counterparts. call() finds the
 * declaration in the catalog, bind() matches the client's arguments to the declared parameters and
 * has convert() bring each to its declared type, and the table in impls() passes them on to a
 * TQuorSqliteProcs method. The result's columns get their types from typed(), and output values
 * and the return status go into the same Reply. Parameter names are in lower case all along this
 * path, as map keys and in lookups. Errors the client caused become messages with the server's
 * numbers, and exceptions become error 50000.
 */
#include "TdsProcRunner.h"

#include "db/sqlite/QuorSqliteProcs.h"

#include <QHash>
#include <QUuid>
#include <functional>

namespace tds {

namespace {

using Args = QVariantMap;   // by lower-case parameter name, converted to the declared types

// These helpers read one bound argument by its lower-case name. A null or absent one gives 0,
// false or an empty text.
int i(const Args &a, const char *n) { return a.value(QLatin1String(n)).toInt(); }
bool b(const Args &a, const char *n) { return a.value(QLatin1String(n)).toBool(); }
QString s(const Args &a, const char *n) { return a.value(QLatin1String(n)).toString(); }
// A date as the day count toDays() gives, the form in which the procedures take times; null
// becomes 0.0.
double t(const Args &a, const char *n)
{
    const QVariant v = a.value(QLatin1String(n));
    return v.isNull() ? 0.0 : toDays(v.toDateTime());
}
// For parameters where null must stay distinct from 0, such as a filter that is not set.
std::optional<int> oi(const Args &a, const char *n)
{
    const QVariant v = a.value(QLatin1String(n));
    return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
}

using Impl = std::function<TQuorProcResult(const TQuorSqliteProcs &, const Args &)>;

// The procedures this server can run, by lower-case name without the schema. To add one, give its
// key here and read its arguments by the lower-case names the script declares, in the order the
// C++ method takes them. A misspelt name raises no error: the helper just returns its default.
const QHash<QString, Impl> &impls()
{
    static const QHash<QString, Impl> m = {
        {"procverifyallobjects", [](auto &p, auto &a) { return p.procVerifyAllObjects(i(a, "version_major"), i(a, "version_minor")); }},
        {"procselectdbguid", [](auto &p, auto &) { return p.procSelectDbGuid(); }},
        {"procselectdevicesvirtchans", [](auto &p, auto &a) {
             return p.procSelectDevicesVirtChans(oi(a, "serial_number"), b(a, "disable_filter"), i(a, "order"),
                                                 i(a, "id_user"), b(a, "apply_uv_filter")); }},
        {"procselectdevicesvirtchansdatabounds", [](auto &p, auto &a) {
             return p.procSelectDevicesVirtChansDataBounds(b(a, "disable_filter"), i(a, "order")); }},
        {"procgetfirstlastdatadate", [](auto &p, auto &a) { return p.procGetFirstLastDataDate(s(a, "id_virt_chan_enum"), i(a, "time_shift")); }},
        {"procisanydata", [](auto &p, auto &a) { return p.procIsAnyData(s(a, "id_virt_chan_enum")); }},
        {"procselectflatdata", [](auto &p, auto &a) {
             return p.procSelectFlatData(s(a, "id_virt_chan_enum"), t(a, "first_date"), t(a, "last_date"), i(a, "time_shift")); }},
        {"procselectonlineflatdata", [](auto &p, auto &a) {
             return p.procSelectOnlineFlatData(s(a, "id_virt_chan_enum"), i(a, "hist_len_in_sec"), i(a, "time_shift")); }},
        {"procselectlastalarmstates", [](auto &p, auto &a) {
             return p.procSelectLastAlarmStates(s(a, "id_virt_chan_enum"), t(a, "first_date"), i(a, "time_shift")); }},
        {"procselectmarginsamplebindatestate", [](auto &p, auto &a) {
             return p.procSelectMarginSampleBinDateState(i(a, "id_virtual_channel"), t(a, "margin_date"), i(a, "time_shift"),
                                                         b(a, "pre_margin")); }},
        {"procselectonlinevalues", [](auto &p, auto &a) {
             return p.procSelectOnlineValues(i(a, "time_shift"), i(a, "id_user"), b(a, "apply_uv_filter")); }},
        {"procinsupdnote", [](auto &p, auto &a) {
             return p.procInsUpdNote(i(a, "id_virtual_channel"), t(a, "date_time"), s(a, "note"), oi(a, "id_user")); }},
        {"procselectnote", [](auto &p, auto &a) { return p.procSelectNote(i(a, "id_virtual_channel"), t(a, "date_time")); }},
        {"procinsertevent", [](auto &p, auto &a) {
             return p.procInsertEvent(i(a, "id_event_level"), i(a, "id_event_type"), s(a, "description"), i(a, "id_user"),
                                      s(a, "origin")); }},
        {"procuvcanlogin", [](auto &p, auto &a) { return p.procUVCanLogIn(s(a, "nick"), s(a, "password")); }},
        {"procgetglobalconf", [](auto &p, auto &) { return p.procGetGlobalConf(); }},
    };
    return m;
}

// An error message for the client, by default with severity 16. The last field, the procedure's
// name, stays empty here; bind() fills it in for conversion errors.
Message msg(int number, const QString &text, int severity = 16)
{
    return Message{true, number, 1, severity, text, {}};
}

// Guesses a column's type from its first value that is not null, so a column holding null, then 7,
// becomes Int. Later rows are not looked at. With no rows or nothing but nulls it stays NVarChar
// with maxLen 8000.
TypeInfo typeOfValues(const TQuorRowSet &rows, int col)
{
    TypeInfo t;
    t.kind = Kind::NVarChar;
    t.maxLen = 8000;
    for (const QVariantList &row : rows.Rows) {
        const QVariant &v = row.value(col);
        if (v.isNull())
            continue;
        switch (v.metaType().id()) {
        case QMetaType::Bool: t.kind = Kind::Bit; break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: t.kind = Kind::Int; break;
        case QMetaType::LongLong: case QMetaType::ULongLong: t.kind = Kind::BigInt; break;
        case QMetaType::Double: case QMetaType::Float: t.kind = Kind::Float; break;
        case QMetaType::QByteArray: t.kind = Kind::VarBinary; t.maxLen = -1; break;
        case QMetaType::QDateTime: t.kind = Kind::DateTime2; t.scale = 3; break;
        case QMetaType::QUuid: t.kind = Kind::Guid; break;
        // Text and whatever else has no case above stays NVarChar, but with maxLen -1, as its
        // length is not known from one row.
        default: t.maxLen = -1; break;
        }
        // Leaves the loop over the rows: the break inside the switch ends only the switch.
        break;
    }
    return t;
}

} // namespace

ResultSet ProcRunner::typed(const Catalog &catalog, const TQuorRowSet &rows)
{
    ResultSet out;
    for (int c = 0; c < rows.Columns.size(); ++c) {
        // The type the script gives for the column's name comes first, so a result without rows
        // still has its proper types. The values decide only for names the catalog does not know.
        const auto t = catalog.columnType(rows.Columns[c]);
        out.columns.push_back(Column{rows.Columns[c], t ? *t : typeOfValues(rows, c)});
    }
    out.rows = rows.Rows;
    return out;
}

// Brings one argument to its declared type. On false, error holds the message for the client and
// out stays null. The branches go by the target: numbers, dates, GUIDs, binary, and at the end
// text, which cannot fail.
bool ProcRunner::convert(const Value &v, const TypeInfo &to, QVariant &out, Message &error)
{
    out = QVariant();
    // Null fits every type, so it passes before any check of the types and reaches the procedure
    // as null.
    if (v.value.isNull())
        return true;
    const TypeInfo &from = v.type;
    const QString clash = QStringLiteral("Operand type clash: %1 is incompatible with %2").arg(typeName(from), typeName(to));
    if (to.isNumeric()) {
        if (from.isDateTime() || from.kind == Kind::Guid) {
            error = msg(206, clash);
            return false;
        }
        bool ok = true;
        const QString text = v.value.toString().trimmed();
        // Text must be a whole number once trimmed: " 12 " gives 12, while "12.5" ends in error
        // 245. A float loses its fraction instead, so 3.9 becomes 3. For a bit anything but 0 is
        // true.
        if (to.isInteger() || to.kind == Kind::Bit) {
            const qint64 x = from.isText() ? text.toLongLong(&ok)
                           : from.isInteger() || from.kind == Kind::Bit ? v.value.toLongLong()
                                                                       : qint64(v.value.toDouble());
            if (!ok) {
                error = msg(245, QStringLiteral("Conversion failed when converting the %1 value '%2' to data type %3.")
                                     .arg(typeName(from), text, typeName(to)));
                return false;
            }
            out = to.kind == Kind::Bit ? QVariant(x != 0) : QVariant(x);
            return true;
        }
        // The other numeric types are all carried as double, whatever scale they declare.
        const double d = from.isText() ? text.toDouble(&ok) : v.value.toDouble();
        if (!ok) {
            error = msg(8114, QStringLiteral("Error converting data type %1 to %2.").arg(typeName(from), typeName(to)));
            return false;
        }
        out = d;
        return true;
    }
    if (to.isDateTime()) {
        if (from.isNumeric() || from.isBinary() || from.kind == Kind::Guid) {
            error = msg(206, clash);
            return false;
        }
        if (from.isText()) {
            // The ISO parser gets a "T" between date and time, so "2024-03-01 12:30:00" is read as
            // "2024-03-01T12:30:00". Milliseconds may follow.
            const QDateTime d = QDateTime::fromString(v.value.toString().trimmed().replace(QLatin1Char(' '), QLatin1Char('T')),
                                                      Qt::ISODateWithMs);
            if (!d.isValid()) {
                error = msg(241, QStringLiteral("Conversion failed when converting date and/or time from character string."));
                return false;
            }
            // The clock reading is kept as it is and only labelled UTC; no hours are added or
            // taken away for the local time zone.
            out = QDateTime(d.date(), d.time(), Qt::UTC);
            return true;
        }
        // A plain date becomes midnight of that day, so the procedures get a date with a time here
        // too. Other values pass unchanged.
        out = v.value.metaType().id() == QMetaType::QDate ? QVariant(QDateTime(v.value.toDate(), QTime(0, 0), Qt::UTC)) : v.value;
        return true;
    }
    if (to.kind == Kind::Guid) {
        if (!from.isText() && from.kind != Kind::Guid) {
            error = msg(206, clash);
            return false;
        }
        const QUuid u(v.value.toString().trimmed());
        // QUuid reports text it cannot read by a null UUID, not by an error of its own, hence this
        // test.
        if (u.isNull() && from.isText()) {
            error = msg(8169, QStringLiteral("Conversion failed when converting from a character string to uniqueidentifier."));
            return false;
        }
        // Passed on as text in one fixed form, with braces, however the client wrote it.
        out = u.toString(QUuid::WithBraces);
        return true;
    }
    if (to.isBinary()) {
        if (from.isText() || from.isDateTime()) {
            error = msg(257, QStringLiteral("Implicit conversion from data type %1 to %2 is not allowed. Use the CONVERT "
                                            "function to run this query.").arg(typeName(from), typeName(to)));
            return false;
        }
        out = v.value.toByteArray();
        return true;
    }
    // Text parameters take every value as its text.
    if (from.isDateTime())
        out = v.value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    else
        out = v.value.toString();
    return true;
}

// Fills in with the converted arguments and r.outs with the outputs asked for. It stops at the
// first problem, with the message in r, and call() then returns r without running anything.
bool ProcRunner::bind(const ProcDef &p, const std::vector<Value> &args, QVariantMap &in, Reply &r) const
{
    size_t position = 0;
    for (const Value &a : args) {
        const ProcParam *decl = nullptr;
        // Arguments without a name take the declared parameters in order, and position counts only
        // these. For (5, 7, @order = 1) the first two parameters get 5 and 7, and "order" is
        // looked up by its name.
        if (a.name.isEmpty()) {
            if (position >= p.params.size()) {
                r.messages.push_back(msg(8144, QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(p.name)));
                return false;
            }
            decl = &p.params[position++];
        } else {
            decl = p.param(a.name);
            if (!decl) {
                r.messages.push_back(msg(8145, QStringLiteral("@%1 is not a parameter for procedure %2.").arg(a.name, p.name)));
                return false;
            }
        }
        // Only this direction is an error. An OUTPUT parameter passed without asking for output is
        // taken as plain input, and nothing is sent back for it.
        if (a.output && !decl->output) {
            r.messages.push_back(msg(8162, QStringLiteral("The formal parameter \"@%1\" was not declared as an OUTPUT parameter, "
                                                          "but the actual parameter passed in requested output.").arg(decl->name)));
            return false;
        }
        QVariant v;
        Message error;
        if (!convert(a, decl->type, v, error)) {
            error.proc = p.name;
            r.messages.push_back(error);
            return false;
        }
        in.insert(decl->name.toLower(), v);
        // Only the place is reserved here, in the order of the arguments; call() puts the value in
        // once the procedure has run.
        if (a.output)
            r.outs.push_back(OutParam{decl->name, decl->type, {}});
    }
    // A parameter passed as null counts as supplied, since it has its entry in the map. One
    // declared OUTPUT may be left out; the helpers then read their default for it.
    for (const ProcParam &d : p.params) {
        if (!d.output && !in.contains(d.name.toLower())) {
            r.messages.push_back(msg(201, QStringLiteral("Procedure or function '%1' expects parameter '@%2', which was not supplied.")
                                              .arg(p.name, d.name)));
            return false;
        }
    }
    return true;
}

// The checks run from the cheapest on: an unknown procedure gives 2812, wrong arguments give their
// own message, and a declared procedure without an entry in impls() gives 50000. SQLite is not
// touched before all three have passed.
Reply ProcRunner::call(const QString &name, const std::vector<Value> &args) const
{
    const ProcDef *p = m_catalog.proc(name);
    if (!p)
        return Reply::error(2812, QStringLiteral("Could not find stored procedure '%1'.").arg(name));
    Reply r;
    QVariantMap in;
    if (!bind(*p, args, in, r))
        return r;
    // Looked up by the name from the declaration, so it does not matter how the client wrote it,
    // with brackets, a schema or other capitals.
    const auto it = impls().constFind(p->name.toLower());
    if (it == impls().constEnd())
        return Reply::error(50000, QStringLiteral("%1 is not carried out by this test server.").arg(p->fullName()));
    try {
        const TQuorSqliteProcs procs(m_db);
        const TQuorProcResult res = (*it)(procs, in);
        // A procedure without a result has no columns and adds no set. One that found no rows
        // still has its columns, so the client gets an empty set.
        if (!res.Rows.Columns.isEmpty())
            r.sets.push_back(typed(m_catalog, res.Rows));
        r.returnStatus = res.ReturnValue;
        for (OutParam &o : r.outs)
            o.value = res.Out.value(o.name.toLower());
    } catch (const std::exception &e) {
        // The reply is replaced as a whole: a set or output already placed in it is dropped, and
        // the client sees only the error.
        r = Reply::error(50000, QString::fromUtf8(e.what()));
    }
    return r;
}

} // namespace tds
