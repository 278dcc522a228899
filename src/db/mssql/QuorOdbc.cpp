#include "db/mssql/QuorOdbc.h"
#include "db/mssql/uQuorDMMSSQLEnum.h"

#include "db/mssql/QuorOdbcLink.h"

#include <algorithm>

#include <QDateTime>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace quorodbc {

QString quoteValue(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

QString serverOf(const QString &server)
{
    const QString s = server.trimmed();
    const QLatin1String local("(local)");
    if (s.startsWith(local, Qt::CaseInsensitive)) {
        const QString rest = s.mid(local.size());
        if (rest.isEmpty() || rest.startsWith(QLatin1Char('\\')) || rest.startsWith(QLatin1Char(',')))
            return QStringLiteral("127.0.0.1") + rest;
    }
    return s;
}

bool wantsOsAuthent(const TConnParams &params)
{
    return params.OSAuthent.trimmed().compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
}

QString connectionString(const TConnParams &params, const TQuorOdbcConnOptions &options)
{
    if (wantsOsAuthent(params))
        throw EQuorOdbc(QStringLiteral(
            "Windows authentication (OSAuthent=Yes) is not available on this system: it needs a Kerberos "
            "ticket, which this program does not use. Enter a SQL Server login and password instead."));
    QStringList parts;
    auto add = [&](const char *key, const QString &value) {
        parts << QString::fromLatin1(key) + QLatin1Char('=') + quoteValue(value);
    };
    // The program's own settings go as they stand: FreeTDS reads its driver options
    // (TDS_Version, ClientCharset, Encryption) without taking braces off.
    auto own = [&](const char *key, const QString &value) {
        parts << QString::fromLatin1(key) + QLatin1Char('=') + value;
    };
    add("Driver", options.Driver);
    // A server named in freetds.conf goes by that name, so that FreeTDS takes its host and port
    // from there; anything else is a host (with a port or an instance) as it stands.
    const QString server = serverOf(params.Server);
    if (quorsqlenum::isFreeTdsServerName(server))
        add("Servername", server);
    else
        add("Server", server);
    if (!params.Database.isEmpty())
        add("Database", params.Database);
    add("UID", params.User_Name);
    add("PWD", params.Password);
    own("TDS_Version", options.TdsVersion);
    own("ClientCharset", QStringLiteral("UTF-8"));
    if (!options.Encryption.isEmpty())
        own("Encryption", options.Encryption);
    return parts.join(QLatin1Char(';'));
}

int classifyConnectFailure(const std::vector<TQuorOdbcDiagRecord> &records)
{
    for (const TQuorOdbcDiagRecord &r : records)
        if (r.NativeError == 18456 || r.NativeError == 4060 || r.SqlState == QLatin1String("28000"))
            return 2;
    return 3;
}

QString recordsText(const std::vector<TQuorOdbcDiagRecord> &records)
{
    QStringList lines;
    for (const TQuorOdbcDiagRecord &r : records)
        lines << QStringLiteral("[%1] (%2) %3").arg(r.SqlState).arg(r.NativeError).arg(r.Message);
    return lines.join(QLatin1Char('\n'));
}


namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters are UTF-16");

// One environment for the whole program: ODBC allows connections of several threads on it.
SQLHENV environment()
{
    static SQLHENV env = [] {
        SQLHENV e = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e)))
            return SQLHENV(SQL_NULL_HENV);
        SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return e;
    }();
    return env;
}

void readRecords(SQLSMALLINT type, SQLHANDLE handle, std::vector<TQuorOdbcDiagRecord> *out)
{
    if (!out || !handle)
        return;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, text, SQLSMALLINT(sizeof text), &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        TQuorOdbcDiagRecord r;
        r.SqlState = QString::fromLatin1(reinterpret_cast<const char *>(state));
        r.NativeError = int(native);
        r.Message = QString::fromUtf8(reinterpret_cast<const char *>(text));
        out->push_back(r);
    }
}

QString messagesOf(const std::vector<TQuorOdbcDiagRecord> &records, const QString &fallback)
{
    QStringList m;
    for (const TQuorOdbcDiagRecord &r : records)
        m << r.Message;
    return m.isEmpty() ? fallback : m.join(QLatin1Char('\n'));
}

[[noreturn]] void fail(SQLSMALLINT type, SQLHANDLE handle, const QString &fallback)
{
    std::vector<TQuorOdbcDiagRecord> records;
    readRecords(type, handle, &records);
    const QString text = messagesOf(records, fallback);
    throw EQuorOdbc(text, std::move(records));
}

// A statement handle that is closed and freed with the object, whatever happened on it.
struct TStmt {
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~TStmt()
    {
        if (h) {
            SQLFreeStmt(h, SQL_CLOSE);
            SQLFreeHandle(SQL_HANDLE_STMT, h);
        }
    }
};

// One bound parameter with the buffer the driver reads at execution.
struct TParam {
    SQLSMALLINT CType = SQL_C_CHAR;
    SQLSMALLINT SqlType = SQL_VARCHAR;
    SQLULEN Size = 1;
    SQLSMALLINT Digits = 0;
    QByteArray Buf;
    SQLLEN Ind = 0;
};

// The naive wall-clock fields of a time as the server keeps it, to the millisecond; the
// fraction goes out in full (datetime2(7)).
void setTimestamp(TParam &p, const QDate &d, const QTime &t)
{
    SQL_TIMESTAMP_STRUCT ts{};
    ts.year = SQLSMALLINT(d.year());
    ts.month = SQLUSMALLINT(d.month());
    ts.day = SQLUSMALLINT(d.day());
    if (t.isValid()) {
        ts.hour = SQLUSMALLINT(t.hour());
        ts.minute = SQLUSMALLINT(t.minute());
        ts.second = SQLUSMALLINT(t.second());
        ts.fraction = SQLUINTEGER(t.msec()) * 1000000u;
    }
    p.Buf = QByteArray(reinterpret_cast<const char *>(&ts), sizeof ts);
    p.Ind = SQLLEN(sizeof ts);
}

TParam paramOf(const QVariant &v)
{
    TParam p;
    const int type = v.metaType().id();
    const bool null = v.isNull();
    switch (type) {
    case QMetaType::Bool: {
        p.CType = SQL_C_BIT;
        p.SqlType = SQL_BIT;
        const char b = v.toBool() ? 1 : 0;
        p.Buf = QByteArray(&b, 1);
        p.Ind = 1;
        break;
    }
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: {
        p.CType = SQL_C_SLONG;
        p.SqlType = SQL_INTEGER;
        const SQLINTEGER i = SQLINTEGER(v.toLongLong());
        p.Buf = QByteArray(reinterpret_cast<const char *>(&i), sizeof i);
        p.Ind = sizeof i;
        break;
    }
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong: {
        p.CType = SQL_C_SBIGINT;
        p.SqlType = SQL_BIGINT;
        const SQLBIGINT i = SQLBIGINT(v.toLongLong());
        p.Buf = QByteArray(reinterpret_cast<const char *>(&i), sizeof i);
        p.Ind = sizeof i;
        break;
    }
    case QMetaType::Double: case QMetaType::Float: {
        p.CType = SQL_C_DOUBLE;
        p.SqlType = SQL_DOUBLE;
        const SQLDOUBLE d = v.toDouble();
        p.Buf = QByteArray(reinterpret_cast<const char *>(&d), sizeof d);
        p.Ind = sizeof d;
        break;
    }
    case QMetaType::QString: {
        // Unicode on the wire: the server's code page never decides what survives.
        p.CType = SQL_C_WCHAR;
        p.SqlType = SQL_WVARCHAR;
        const QString s = v.toString();
        p.Buf = QByteArray(reinterpret_cast<const char *>(s.utf16()), qsizetype(s.size() * 2));
        p.Buf.append(2, '\0');
        p.Ind = SQLLEN(s.size() * 2);
        p.Size = SQLULEN(std::max<qsizetype>(1, s.size()));
        break;
    }
    case QMetaType::QByteArray: {
        p.CType = SQL_C_BINARY;
        p.SqlType = SQL_VARBINARY;
        p.Buf = v.toByteArray();
        p.Ind = SQLLEN(p.Buf.size());
        p.Size = SQLULEN(std::max<qsizetype>(1, p.Buf.size()));
        break;
    }
    case QMetaType::QDateTime: case QMetaType::QDate: {
        p.CType = SQL_C_TYPE_TIMESTAMP;
        p.SqlType = SQL_TYPE_TIMESTAMP;
        p.Size = 27;
        p.Digits = 7;
        if (type == QMetaType::QDateTime) {
            const QDateTime d = v.toDateTime();
            // The fields as they stand: never through the local zone, where a spring-forward
            // hour does not exist.
            setTimestamp(p, d.date(), d.time());
        } else {
            setTimestamp(p, v.toDate(), QTime(0, 0));
        }
        break;
    }
    default:
        // A null of no known type: NULL converts to any parameter type.
        if (!null)
            throw EQuorOdbc(QStringLiteral("A parameter of type %1 cannot be sent.").arg(QString::fromLatin1(v.typeName())));
        p.CType = SQL_C_CHAR;
        p.SqlType = SQL_VARCHAR;
        break;
    }
    if (null) {
        p.Ind = SQL_NULL_DATA;
        if (p.Buf.isEmpty())
            p.Buf = QByteArray(8, '\0');
    }
    if (p.Buf.isEmpty())
        p.Buf = QByteArray(2, '\0');
    return p;
}

// What a column is read as.
enum class TColKind { Int, BigInt, Bit, Double, Time, Binary, Text };

TColKind kindOf(SQLSMALLINT sqlType, SQLSMALLINT digits)
{
    switch (sqlType) {
    case SQL_BIT: return TColKind::Bit;
    case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: return TColKind::Int;
    case SQL_BIGINT: return TColKind::BigInt;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: return TColKind::Double;
    case SQL_DECIMAL: case SQL_NUMERIC: return digits == 0 ? TColKind::BigInt : TColKind::Double;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: case SQL_TYPE_DATE: case SQL_DATE: return TColKind::Time;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return TColKind::Binary;
    default: return TColKind::Text;
    }
}

// A long value in pieces: text or bytes until the driver has no more.
QByteArray readLong(SQLHSTMT h, SQLUSMALLINT col, SQLSMALLINT ctype, bool &null)
{
    const SQLLEN term = ctype == SQL_C_WCHAR ? 2 : 0;
    QByteArray out;
    char buf[8192];
    null = false;
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(h, col, ctype, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            fail(SQL_HANDLE_STMT, h, QStringLiteral("Cannot read a column."));
        if (ind == SQL_NULL_DATA) {
            null = true;
            return {};
        }
        const SQLLEN room = SQLLEN(sizeof buf) - term;
        const SQLLEN got = (ind == SQL_NO_TOTAL || ind > room) ? room : ind;
        out.append(buf, qsizetype(got));
        if (rc == SQL_SUCCESS)
            break;
    }
    return out;
}

QVariant readValue(SQLHSTMT h, SQLUSMALLINT col, TColKind kind)
{
    SQLLEN ind = 0;
    auto get = [&](SQLSMALLINT ctype, void *buf, SQLLEN size) {
        const SQLRETURN rc = SQLGetData(h, col, ctype, buf, size, &ind);
        if (!SQL_SUCCEEDED(rc))
            fail(SQL_HANDLE_STMT, h, QStringLiteral("Cannot read a column."));
        return ind != SQL_NULL_DATA;
    };
    switch (kind) {
    case TColKind::Bit: {
        unsigned char b = 0;
        return get(SQL_C_BIT, &b, 1) ? QVariant(b != 0) : QVariant(QMetaType::fromType<bool>());
    }
    case TColKind::Int: {
        SQLINTEGER i = 0;
        return get(SQL_C_SLONG, &i, sizeof i) ? QVariant(int(i)) : QVariant(QMetaType::fromType<int>());
    }
    case TColKind::BigInt: {
        SQLBIGINT i = 0;
        return get(SQL_C_SBIGINT, &i, sizeof i) ? QVariant(qlonglong(i)) : QVariant(QMetaType::fromType<qlonglong>());
    }
    case TColKind::Double: {
        SQLDOUBLE d = 0;
        return get(SQL_C_DOUBLE, &d, sizeof d) ? QVariant(double(d)) : QVariant(QMetaType::fromType<double>());
    }
    case TColKind::Time: {
        SQL_TIMESTAMP_STRUCT ts{};
        if (!get(SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts))
            return QVariant(QMetaType::fromType<QDateTime>());
        // Wall-clock fields without a zone: UTC as the carrier has no gaps.
        const QDateTime d(QDate(ts.year, ts.month, ts.day), QTime(ts.hour, ts.minute, ts.second), Qt::UTC);
        return d.addMSecs(qint64((ts.fraction + 500000u) / 1000000u));
    }
    case TColKind::Binary: {
        bool null = false;
        const QByteArray b = readLong(h, col, SQL_C_BINARY, null);
        return null ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(b);
    }
    case TColKind::Text: {
        bool null = false;
        const QByteArray b = readLong(h, col, SQL_C_WCHAR, null);
        if (null)
            return QVariant(QMetaType::fromType<QString>());
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData()), b.size() / 2);
    }
    }
    return {};
}

// A result column as the driver describes it.
struct TColDesc {
    QString Name;
    SQLSMALLINT Type = 0;
    SQLULEN Size = 0;
    SQLSMALLINT Digits = 0;
};

TColDesc describeColumn(SQLHSTMT h, SQLUSMALLINT c)
{
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLen = 0, nullable = 0;
    TColDesc d;
    if (!SQL_SUCCEEDED(SQLDescribeColW(h, c, name, 255, &nameLen, &d.Type, &d.Size, &d.Digits, &nullable)))
        fail(SQL_HANDLE_STMT, h, QStringLiteral("Cannot describe a column."));
    d.Name = QString::fromUtf16(reinterpret_cast<const char16_t *>(name), std::min<int>(nameLen, 255));
    return d;
}

// Every row of the current result; AStop is asked now and then whether to give up (what is
// left is then drained when the statement is freed).
TQuorRowSet fetchAll(SQLHSTMT h, SQLSMALLINT cols, const std::function<bool()> &AStop)
{
    TQuorRowSet set;
    std::vector<TColKind> kinds;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(cols); ++c) {
        const TColDesc d = describeColumn(h, c);
        set.Columns << d.Name;
        kinds.push_back(kindOf(d.Type, d.Digits));
    }
    for (std::size_t n = 1;; ++n) {
        if (n % 256 == 0 && AStop())
            break;
        const SQLRETURN rc = SQLFetch(h);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            fail(SQL_HANDLE_STMT, h, QStringLiteral("Cannot fetch a row."));
        QVariantList row;
        row.reserve(cols);
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(cols); ++c)
            row << readValue(h, c, kinds[c - 1]);
        set.Rows.push_back(std::move(row));
    }
    return set;
}

// ---- a large result in row arrays ----

// Rows per fetch of a result read in row arrays, and the most its buffers may take.
constexpr SQLULEN kBlockRows = 1000;
constexpr std::size_t kBlockBytes = std::size_t(8) << 20;
// Text and byte columns declared wider than this (the long types among them) are not bound:
// their result is read row by row.
constexpr SQLULEN kLongColumn = 8000;

// One column of the result bound to a row array of the fetch: Width bytes per row. The buffer
// is left as the allocator gives it: only the bytes the driver writes are read, and a wide text
// column that is mostly NULL (a note) then costs no pages for its unwritten rows.
struct TBoundCol {
    TQuorOdbcColKind Kind = TQuorOdbcColKind::Text;
    SQLSMALLINT CType = SQL_C_WCHAR;
    SQLLEN Width = 0;
    std::unique_ptr<char[]> Buf;
    std::vector<SQLLEN> Ind;
};

// How a column is bound; false for a column that cannot be (a long type).
bool bindingOf(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits, SQLULEN textLimit, TBoundCol &b)
{
    switch (kindOf(sqlType, digits)) {
    case TColKind::Bit: b = {TQuorOdbcColKind::Bit, SQL_C_BIT, 1, {}, {}}; return true;
    case TColKind::Int: b = {TQuorOdbcColKind::Int, SQL_C_SLONG, sizeof(SQLINTEGER), {}, {}}; return true;
    case TColKind::BigInt: b = {TQuorOdbcColKind::BigInt, SQL_C_SBIGINT, sizeof(SQLBIGINT), {}, {}}; return true;
    case TColKind::Double: b = {TQuorOdbcColKind::Double, SQL_C_DOUBLE, sizeof(SQLDOUBLE), {}, {}}; return true;
    case TColKind::Time: b = {TQuorOdbcColKind::Time, SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT), {}, {}}; return true;
    case TColKind::Binary:
        if (size == 0 || size > kLongColumn)
            return false;
        b = {TQuorOdbcColKind::Binary, SQL_C_BINARY, SQLLEN(std::min(size, textLimit * 2)), {}, {}};
        return true;
    case TColKind::Text:
        if (size == 0 || size > kLongColumn)
            return false;
        // Room for the declared characters and the driver's terminator.
        b = {TQuorOdbcColKind::Text, SQL_C_WCHAR, SQLLEN(std::min(size, textLimit) + 1) * SQLLEN(sizeof(SQLWCHAR)), {}, {}};
        return true;
    }
    return false;
}

// A value longer than its buffer: the driver cut it (it says SQL_NO_TOTAL or the full length).
bool cut(const TBoundCol &b, SQLLEN ind)
{
    const SQLLEN room = b.CType == SQL_C_WCHAR ? b.Width - SQLLEN(sizeof(SQLWCHAR)) : b.Width;
    return ind == SQL_NO_TOTAL || ind > room;
}

EQuorOdbc cutValue()
{
    const QString text = QStringLiteral("A value was longer than its column's buffer.");
    return EQuorOdbc(text, {{QStringLiteral("01004"), 0, text}});
}

// Rows [From, To) of a fetched block of one column, as the steps of their append read them.
struct TBlockRange {
    const TBoundCol &B;
    std::size_t From, To;

    const char *Cell(std::size_t i) const { return B.Buf.get() + i * std::size_t(B.Width); }
    bool Null(std::size_t i) const { return B.Ind[i] == SQL_NULL_DATA; }
    // The rows' places at the end of an array, written through a pointer: pushes onto a byte
    // array would reread the column's fields after every byte.
    template <class Array> auto *Grown(Array &AArray) const
    {
        const std::size_t at = AArray.size();
        AArray.resize(at + (To - From));
        return AArray.data() + at;
    }
};

// The rows' null flags: written while the column is constant or has had a NULL (the first NULL
// past the constant run writes out the flags of the rows before it).
void appendNulls(const TBlockRange &r, std::size_t AHave, std::size_t ACapacity, TQuorOdbcColumn &c)
{
    if (!c.NullsSpread && !c.Constant) {
        std::size_t k = r.From;
        while (k < r.To && !r.Null(k))
            ++k;
        if (k < r.To)
            c.SpreadNulls(AHave, ACapacity);
    }
    if (c.NullsSpread || c.Constant) {
        std::uint8_t *out = r.Grown(c.Null);
        for (std::size_t i = r.From; i < r.To; ++i)
            *out++ = r.Null(i) ? 1 : 0;
    }
}

// A number of the driver's own width; a NULL's place holds 0, so that a reader of the raw
// array sees 0 there.
template <class Array>
void appendFixed(const TBlockRange &r, Array &AArray)
{
    auto *out = r.Grown(AArray);
    for (std::size_t i = r.From; i < r.To; ++i) {
        typename Array::value_type v{};
        if (!r.Null(i))
            std::memcpy(&v, r.Cell(i), sizeof v);
        *out++ = v;
    }
}

// Whole seconds (a NULL holds 0) straight into the steps, up to the first time that needs
// more; returns that row (r.To when there is none).
std::size_t appendSecondSteps(const TBlockRange &r, TQuorOdbcColumn &c)
{
    const std::size_t at = c.Steps.size();
    qint32 *out = r.Grown(c.Steps);
    // Once a time has been stepped, a row on its day at a whole second (the fraction rounds
    // to no millisecond) is that day's step plus its second of the day.
    bool dayKnown = false;
    qint64 dayStep = 0;
    const quorodbc::TDayCache &day = c.TimeDay;
    std::size_t i = r.From;
    for (; i < r.To; ++i, ++out) {
        if (r.Null(i)) {
            *out = 0;
            continue;
        }
        SQL_TIMESTAMP_STRUCT ts{};
        std::memcpy(&ts, r.Cell(i), sizeof ts);
        if (dayKnown && ts.fraction < 500000u && ts.day == day.Day && ts.month == day.Month && ts.year == day.Year
            && ts.hour < 24 && ts.minute < 60 && ts.second < 60) {
            const qint64 step = dayStep + (ts.hour * 60 + ts.minute) * 60 + ts.second;
            if (step >= -TQuorOdbcColumn::StepReach && step <= TQuorOdbcColumn::StepReach) {
                *out = qint32(step);
                continue;
            }
        }
        qint64 ms = 0;
        if (!quorodbc::msOfFields(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, ts.fraction, ms, c.TimeDay)
            || !c.SecondStep(ms, *out))
            break;
        // The steps are whole seconds from a whole second (SecondStep held).
        dayStep = day.Days * (dt::MSecsPerDay / 1000) - c.TimeBase / 1000;
        dayKnown = true;
    }
    c.Steps.resize(at + (i - r.From));
    return i;
}

// Times: as whole-second steps while they are, the rest one by one.
void appendTimes(const TBlockRange &r, TQuorOdbcColumn &c)
{
    for (std::size_t i = c.TimeInSteps ? appendSecondSteps(r, c) : r.From; i < r.To; ++i) {
        SQL_TIMESTAMP_STRUCT ts{};
        if (!r.Null(i))
            std::memcpy(&ts, r.Cell(i), sizeof ts);
        c.PushTime(r.Null(i), ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, ts.fraction);
    }
}

// Texts or bytes: each row's units after the row before's, and where they end.
template <class Unit, class Arena>
void appendRuns(const TBlockRange &r, Arena &AArena, TQuorOdbcColumn &c)
{
    for (std::size_t i = r.From; i < r.To; ++i) {
        if (!r.Null(i)) {
            const auto *u = reinterpret_cast<const Unit *>(r.Cell(i));
            AArena.insert(AArena.end(), u, u + r.B.Ind[i] / SQLLEN(sizeof(Unit)));
        }
        c.Ends.push_back(quint64(AArena.size()));
    }
}

// Rows [AFrom, ATo) of a fetched block onto the end of their column (which has room for them).
void appendRange(const TBoundCol &b, std::size_t AFrom, std::size_t ATo, std::size_t AHave, std::size_t ACapacity,
                 TQuorOdbcColumn &c)
{
    const TBlockRange r{b, AFrom, ATo};
    appendNulls(r, AHave, ACapacity, c);
    switch (b.Kind) {
    case TQuorOdbcColKind::Bit: {
        std::uint8_t *out = r.Grown(c.Bits);
        for (std::size_t i = AFrom; i < ATo; ++i)
            *out++ = !r.Null(i) && *r.Cell(i) != 0 ? 1 : 0;
        break;
    }
    case TQuorOdbcColKind::Int: appendFixed(r, c.Ints); break;
    case TQuorOdbcColKind::BigInt: appendFixed(r, c.Longs); break;
    case TQuorOdbcColKind::Double: appendFixed(r, c.Reals); break;
    case TQuorOdbcColKind::Time: appendTimes(r, c); break;
    case TQuorOdbcColKind::Binary: appendRuns<char>(r, c.Bytes, c); break;
    case TQuorOdbcColKind::Text: appendRuns<char16_t>(r, c.Chars, c); break;
    case TQuorOdbcColKind::Variant: break;
    }
}

// The cell as the driver gave it: its bytes (none for a NULL).
std::size_t cellBytes(const TBoundCol &b, std::size_t i)
{
    if (b.Ind[i] == SQL_NULL_DATA)
        return 0;
    return b.Kind == TQuorOdbcColKind::Text || b.Kind == TQuorOdbcColKind::Binary ? std::size_t(b.Ind[i]) : std::size_t(b.Width);
}

bool sameAsFirst(const TBoundCol &b, std::size_t i, const TQuorOdbcColumn &c)
{
    const bool null = b.Ind[i] == SQL_NULL_DATA;
    if (null != (c.Null[0] != 0))
        return false;
    const std::size_t n = cellBytes(b, i);
    // An empty cell (NULL, an empty text) leaves nothing to compare, and no bytes to point at.
    return n == c.FirstCell.size() &&
           (n == 0 || std::memcmp(b.Buf.get() + i * std::size_t(b.Width), c.FirstCell.data(), n) == 0);
}

// The first row of [AFrom, ATo) that differs from the column's first row, ATo when none does.
// A run of NULLs is its indicators alone; a number is compared as one word.
std::size_t firstDifferent(const TBoundCol &b, std::size_t AFrom, std::size_t ATo, const TQuorOdbcColumn &c)
{
    const SQLLEN *ind = b.Ind.data();
    std::size_t i = AFrom;
    if (c.Null[0] != 0) {
        while (i < ATo && ind[i] == SQL_NULL_DATA)
            ++i;
        return i;
    }
    const auto sameWord = [&](auto first) {
        std::memcpy(&first, c.FirstCell.data(), sizeof first);
        const char *cells = b.Buf.get();
        for (; i < ATo && ind[i] != SQL_NULL_DATA; ++i) {
            decltype(first) v;
            std::memcpy(&v, cells + i * std::size_t(b.Width), sizeof v);
            if (v != first)
                break;
        }
        return i;
    };
    const bool number = b.Kind != TQuorOdbcColKind::Text && b.Kind != TQuorOdbcColKind::Binary;
    if (number && c.FirstCell.size() == std::size_t(b.Width)) {
        switch (b.Width) {
        case 1: return sameWord(std::uint8_t(0));
        case 4: return sameWord(std::uint32_t(0));
        case 8: return sameWord(std::uint64_t(0));
        default: break;
        }
    }
    while (i < ATo && sameAsFirst(b, i, c))
        ++i;
    return i;
}

// Rows [AFrom, ATo) of a block onto a column that holds AHave rows of a group of ACapacity:
// as long as they repeat the group's first row nothing is written.
void appendRows(const TBoundCol &b, std::size_t AFrom, std::size_t ATo, std::size_t AHave, std::size_t ACapacity,
                TQuorOdbcColumn &c)
{
    std::size_t i = AFrom;
    if (c.Constant) {
        if (AHave == 0 && i < ATo) {
            appendRange(b, i, i + 1, 0, ACapacity, c);
            const char *cell = b.Buf.get() + i * std::size_t(b.Width);
            c.FirstCell.assign(cell, cell + cellBytes(b, i));
            ++i;
            ++AHave;
        }
        const std::size_t differs = firstDifferent(b, i, ATo, c);
        AHave += differs - i;
        i = differs;
        if (i == ATo)
            return;
        c.Spread(AHave, ACapacity);
    }
    appendRange(b, i, ATo, AHave, ACapacity, c);
}

// A fetched block of rows into the set, group by group; raises as fetchColumns says.
void appendBlock(SQLHSTMT h, const std::vector<TBoundCol> &bound, const std::vector<SQLUSMALLINT> &status,
                 std::size_t fetched, TQuorOdbcColumnSet &set)
{
    for (std::size_t i = 0; i < fetched; ++i)
        if (status[i] == SQL_ROW_ERROR)
            fail(SQL_HANDLE_STMT, h, QStringLiteral("Cannot read a column."));
    for (const TBoundCol &b : bound) {
        if (b.Kind != TQuorOdbcColKind::Text && b.Kind != TQuorOdbcColKind::Binary)
            continue;
        for (std::size_t i = 0; i < fetched; ++i)
            if (b.Ind[i] != SQL_NULL_DATA && cut(b, b.Ind[i]))
                throw cutValue();
    }
    for (std::size_t i = 0; i < fetched;) {
        TQuorOdbcRowGroup &g = set.GroupWithRoom();
        const std::size_t n = std::min(fetched - i, g.Capacity - g.Rows);
        for (std::size_t c = 0; c < bound.size(); ++c)
            appendRows(bound[c], i, i + n, g.Rows, g.Capacity, g.Columns[c]);
        g.Rows += n;
        i += n;
    }
}

// Binds the columns to row arrays and undoes it (whatever happened) before the buffers go, so
// that the statement's later results are read one row at a time again.
struct TBlockBinding {
    SQLHSTMT h;
    std::vector<TBoundCol> &cols;
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status;

    TBlockBinding(SQLHSTMT AH, std::vector<TBoundCol> &ACols, SQLULEN ARows) : h(AH), cols(ACols), status(ARows)
    {
        try {
            bind(ARows);
        } catch (...) {
            undo();
            throw;
        }
    }
    ~TBlockBinding() { undo(); }

private:
    void bind(SQLULEN ARows)
    {
        SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
        if (!SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(ARows), 0)))
            fail(SQL_HANDLE_STMT, h, QStringLiteral("Cannot set the row array size."));
        SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0);
        for (std::size_t c = 0; c < cols.size(); ++c) {
            TBoundCol &b = cols[c];
            b.Buf.reset(new char[std::size_t(b.Width) * ARows]);
            b.Ind.assign(ARows, 0);
            if (!SQL_SUCCEEDED(SQLBindCol(h, SQLUSMALLINT(c + 1), b.CType, b.Buf.get(), b.Width, b.Ind.data())))
                fail(SQL_HANDLE_STMT, h, QStringLiteral("Cannot bind a column."));
        }
    }
    void undo()
    {
        SQLFreeStmt(h, SQL_UNBIND);
        SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
    }
};

// The columns of the current result as they would be bound; false when one cannot be.
bool describeForBlocks(SQLHSTMT h, SQLSMALLINT cols, SQLULEN textLimit, QStringList &names, std::vector<TBoundCol> &bound)
{
    bool all = true;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(cols); ++c) {
        const TColDesc d = describeColumn(h, c);
        names << d.Name;
        TBoundCol b;
        all = bindingOf(d.Type, d.Size, d.Digits, textLimit, b) && all;
        bound.push_back(std::move(b));
    }
    return all;
}

// Every row of the current result into typed columns, fetched in row arrays. A result with a
// long column is read row by row instead. AStop is asked before every block whether to give up
// (what is left is then drained when the statement is freed). A value longer than its buffer
// raises with SQLSTATE 01004: the result has to be read anew, row by row.
TQuorOdbcColumnSet fetchColumns(SQLHSTMT h, SQLSMALLINT cols, SQLULEN textLimit, const std::function<bool()> &AStop)
{
    TQuorOdbcColumnSet set;
    std::vector<TBoundCol> bound;
    if (!describeForBlocks(h, cols, textLimit, set.Names, bound))
        return TQuorOdbcColumnSet::FromRowSet(fetchAll(h, cols, AStop));
    std::size_t rowBytes = 0;
    for (const TBoundCol &b : bound) {
        rowBytes += std::size_t(b.Width);
        set.Kinds.push_back(b.Kind);
    }
    const SQLULEN rows = std::clamp<SQLULEN>(SQLULEN(kBlockBytes / std::max<std::size_t>(rowBytes, 1)), 16, kBlockRows);
    TBlockBinding binding(h, bound, rows);
    while (!AStop()) {
        const SQLRETURN rc = SQLFetch(h);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            fail(SQL_HANDLE_STMT, h, QStringLiteral("Cannot fetch a row."));
        appendBlock(h, bound, binding.status, std::size_t(binding.fetched), set);
    }
    return set;
}

} // namespace

bool probeConnect(const QString &connString, int loginTimeoutSec, std::vector<TQuorOdbcDiagRecord> *records)
{
    if (records)
        records->clear();
    TQuorOdbcConn c;
    try {
        c.Open(connString, loginTimeoutSec);
    } catch (const EQuorOdbc &e) {
        if (records)
            *records = e.Records;
        return false;
    }
    return true;
}

} // namespace quorodbc

// ---- EQuorOdbc ----

bool EQuorOdbc::ConnectionLost() const
{
    for (const TQuorOdbcDiagRecord &r : Records)
        if (r.SqlState.startsWith(QLatin1String("08")))
            return true;
    return false;
}

bool EQuorOdbc::Cancelled() const
{
    for (const TQuorOdbcDiagRecord &r : Records)
        if (r.SqlState == QLatin1String("HY008"))
            return true;
    return false;
}

bool EQuorOdbc::Truncated() const
{
    for (const TQuorOdbcDiagRecord &r : Records)
        if (r.SqlState == QLatin1String("01004"))
            return true;
    return false;
}

bool EQuorOdbc::TimedOut() const
{
    for (const TQuorOdbcDiagRecord &r : Records)
        if (r.SqlState == QLatin1String("HYT00") || r.SqlState == QLatin1String("HYT01"))
            return true;
    return false;
}

// ---- TQuorOdbcConn ----

struct TQuorOdbcConn::TState {
    std::mutex Lock;
    std::condition_variable Ended;
    quint64 Statement = 0;        // number of the statement in progress, until its handle is freed
    quint64 Count = 0;
    quint64 Watched = 0;          // the statement a cancel's watch waits for
    quorodbc::TOdbcLink Link;
    std::atomic<bool> Cancelled{false};
    // Held by a cancel's call into the driver, and taken by the statement's thread on its way
    // into and out of a call that waits for the server (the two below are guarded by it).
    std::mutex CallLock;
    void *Running = nullptr;      // the handle a cancel may reach
    bool Waiting = false;         // the statement's thread is in such a call

    SQLRETURN ServerCall(const std::function<SQLRETURN()> &ACall);
};

namespace {

EQuorOdbc interrupted(std::vector<TQuorOdbcDiagRecord> records = {})
{
    records.push_back({QStringLiteral("HY008"), 0, QStringLiteral("interrupted")});
    return EQuorOdbc(QStringLiteral("interrupted"), std::move(records));
}

} // namespace

// A driver call that waits for the server's next answer (the statement's run, its next
// result). Only while the statement's thread is inside one does a cancel reach the driver from
// the cancelling thread, which ODBC allows: the driver then sends the attention and this call
// reads its acknowledgement. Between calls the driver would cancel on the cancelling thread and
// read the link there while this thread reads it too (the load hung in the driver): the way
// out of the call waits for such a cancel call to end, and rows are fetched with the cancel
// seen between them instead.
SQLRETURN TQuorOdbcConn::TState::ServerCall(const std::function<SQLRETURN()> &ACall)
{
    {
        std::lock_guard<std::mutex> c(CallLock);
        if (Cancelled)
            throw interrupted();
        Waiting = true;
    }
    const SQLRETURN rc = ACall();
    std::lock_guard<std::mutex> c(CallLock);
    Waiting = false;
    return rc;
}

TQuorOdbcConn::TQuorOdbcConn() : m_state(std::make_shared<TState>()) {}

TQuorOdbcConn::~TQuorOdbcConn() { Close(); }

bool TQuorOdbcConn::cancelled() const
{
    return m_state->Cancelled.load();
}

void TQuorOdbcConn::refuseWhenCancelled() const
{
    if (cancelled())
        throw interrupted();
}

void TQuorOdbcConn::Open(const QString &connString, int loginTimeoutSec)
{
    Close();
    const SQLHENV env = quorodbc::environment();
    if (!env)
        throw EQuorOdbc(QStringLiteral("The ODBC driver manager is not available."),
                        {{QStringLiteral("HY000"), 0, QStringLiteral("The ODBC driver manager is not available.")}});
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        quorodbc::fail(SQL_HANDLE_ENV, env, QStringLiteral("Cannot allocate a connection."));
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeoutSec)), 0);
    const quorodbc::TOdbcLink::TBefore before;
    QByteArray cs = connString.toUtf8();
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(cs.data()), SQLSMALLINT(cs.size()),
                                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    // The connection string holds the password: it does not stay in memory longer than needed.
    cs.fill('\0');
    if (!SQL_SUCCEEDED(rc)) {
        std::vector<TQuorOdbcDiagRecord> records;
        quorodbc::readRecords(SQL_HANDLE_DBC, dbc, &records);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        const QString text = quorodbc::messagesOf(records, QStringLiteral("Cannot connect."));
        throw EQuorOdbc(text, std::move(records));
    }
    m_dbc = dbc;
    m_inTransaction = false;
    std::lock_guard<std::mutex> l(m_state->Lock);
    m_state->Link.Find(before);
}

void TQuorOdbcConn::markDeadLink(std::vector<TQuorOdbcDiagRecord> &records) const
{
    for (const TQuorOdbcDiagRecord &r : records)
        if (r.SqlState.startsWith(QLatin1String("08")))
            return;
    // The driver's first report of a link the server closed is not always of class 08; the
    // connection itself knows that it is dead.
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (m_dbc && SQL_SUCCEEDED(SQLGetConnectAttr(static_cast<SQLHDBC>(m_dbc), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))
        && dead == SQL_CD_TRUE)
        records.push_back({QStringLiteral("08S01"), 0, QStringLiteral("Communication link failure")});
}

void TQuorOdbcConn::Close()
{
    if (!m_dbc)
        return;
    SQLHDBC dbc = static_cast<SQLHDBC>(m_dbc);
    {
        // The driver closes the socket: a late watch must not reach whatever gets its number.
        std::lock_guard<std::mutex> l(m_state->Lock);
        m_state->Link.Forget();
    }
    if (m_inTransaction)
        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    m_dbc = nullptr;
    m_inTransaction = false;
}

namespace {

// The statement's parameters, bound to it; they must live until it has run.
std::vector<quorodbc::TParam> bindParams(SQLHSTMT h, const QVariantList *binds)
{
    std::vector<quorodbc::TParam> params;
    if (!binds)
        return params;
    params.reserve(std::size_t(binds->size()));
    for (const QVariant &v : *binds)
        params.push_back(quorodbc::paramOf(v));
    for (std::size_t i = 0; i < params.size(); ++i) {
        quorodbc::TParam &p = params[i];
        const SQLRETURN rc = SQLBindParameter(h, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, p.CType, p.SqlType, p.Size,
                                              p.Digits, p.Buf.data(), SQLLEN(p.Buf.size()), &p.Ind);
        if (!SQL_SUCCEEDED(rc))
            quorodbc::fail(SQL_HANDLE_STMT, h, QStringLiteral("Cannot bind a parameter."));
    }
    return params;
}

} // namespace

TQuorRowSet TQuorOdbcConn::readResult(void *AStmt, int ACols, TQuorOdbcColumnSet *AInto)
{
    const auto h = static_cast<SQLHSTMT>(AStmt);
    try {
        const auto stop = [this] { return cancelled(); };
        TQuorRowSet set;
        if (AInto) {
            // Only its column names stay in its place among the sets.
            *AInto = quorodbc::fetchColumns(h, SQLSMALLINT(ACols), SQLULEN(m_boundTextLimit), stop);
            set.Columns = AInto->Names;
        } else {
            set = quorodbc::fetchAll(h, SQLSMALLINT(ACols), stop);
        }
        refuseWhenCancelled();
        return set;
    } catch (const EQuorOdbc &e) {
        std::vector<TQuorOdbcDiagRecord> records = e.Records;
        markDeadLink(records);
        if (cancelled())
            throw interrupted(std::move(records));
        throw EQuorOdbc(e.message(), std::move(records));
    }
}

std::vector<TQuorRowSet> TQuorOdbcConn::execute(const QString &sql, const QVariantList *binds, TQuorOdbcColumnSet *AFirstRows)
{
    if (!m_dbc)
        throw EQuorOdbc(QStringLiteral("The connection is not open."),
                        {{QStringLiteral("08003"), 0, QStringLiteral("The connection is not open.")}});
    // The statement is in progress until its handle is freed: a cancelled one is drained by
    // the driver while it is freed, and the cancel's watch looks at that span too.
    struct TInProgress {
        TState *s;
        ~TInProgress()
        {
            {
                std::lock_guard<std::mutex> l(s->Lock);
                s->Statement = 0;
            }
            s->Ended.notify_all();
        }
    } inProgress{m_state.get()};
    quorodbc::TStmt st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_dbc), &st.h)))
        quorodbc::fail(SQL_HANDLE_DBC, m_dbc, QStringLiteral("Cannot allocate a statement."));
    // A forward-only, read-only result: the driver sends the text itself, never a server cursor.
    SQLSetStmtAttr(st.h, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
    SQLSetStmtAttr(st.h, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
    if (!binds)
        SQLSetStmtAttr(st.h, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON), 0);
    if (m_queryTimeout > 0)
        SQLSetStmtAttr(st.h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(m_queryTimeout)), 0);
    const std::vector<quorodbc::TParam> params = bindParams(st.h, binds);
    {
        // A cancel stays: a statement after it (a load's next step) is not sent at all.
        refuseWhenCancelled();
        std::lock_guard<std::mutex> l(m_state->Lock);
        m_state->Statement = ++m_state->Count;
    }
    {
        std::lock_guard<std::mutex> c(m_state->CallLock);
        m_state->Running = st.h;
    }
    struct Clear {
        TState *s;
        ~Clear()
        {
            // A cancel's call that took the handle ends before the handle is freed.
            std::lock_guard<std::mutex> c(s->CallLock);
            s->Running = nullptr;
        }
    } clear{m_state.get()};
    auto check = [&](SQLRETURN rc, const char *what) {
        if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA)
            return;
        std::vector<TQuorOdbcDiagRecord> records;
        quorodbc::readRecords(SQL_HANDLE_STMT, st.h, &records);
        markDeadLink(records);
        if (cancelled())
            throw interrupted(std::move(records));
        const QString text = quorodbc::messagesOf(records, QString::fromLatin1(what));
        throw EQuorOdbc(text, std::move(records));
    };
    std::u16string text = sql.toStdU16String();
    SQLRETURN rc = m_state->ServerCall([&] { return SQLExecDirectW(st.h, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size())); });
    check(rc, "Cannot execute the statement.");
    std::vector<TQuorRowSet> sets;
    bool firstRead = false;
    for (;;) {
        SQLSMALLINT cols = 0;
        if (rc != SQL_NO_DATA) {
            check(SQLNumResultCols(st.h, &cols), "Cannot read the result.");
            if (cols > 0) {
                sets.push_back(readResult(st.h, cols, firstRead ? nullptr : AFirstRows));
                firstRead = firstRead || AFirstRows;
            }
        }
        rc = m_state->ServerCall([&] { return SQLMoreResults(st.h); });
        if (rc == SQL_NO_DATA)
            break;
        check(rc, "Cannot read the next result.");
    }
    refuseWhenCancelled();
    return sets;
}

std::vector<TQuorRowSet> TQuorOdbcConn::Run(const QString &sql, const QVariantList &binds)
{
    return execute(sql, &binds, nullptr);
}

std::vector<TQuorRowSet> TQuorOdbcConn::Run(const QString &sql, const QVariantList &binds, TQuorOdbcColumnSet &AFirstRows)
{
    AFirstRows.Clear();
    return execute(sql, &binds, &AFirstRows);
}

void TQuorOdbcConn::ExecDirect(const QString &sql) { execute(sql, nullptr, nullptr); }

void TQuorOdbcConn::Cancel()
{
    const std::shared_ptr<TState> s = m_state;
    s->Cancelled = true;
    std::lock_guard<std::mutex> l(s->Lock);
    if (s->Statement && s->Watched != s->Statement && s->Link.Known()) {
        // A server that goes on sending, or never acknowledges, must not hold the statement:
        // after the grace its link is shut down and the driver's wait fails as a lost link.
        s->Watched = s->Statement;
        std::thread([s, statement = s->Statement] {
            std::unique_lock<std::mutex> w(s->Lock);
            if (!s->Ended.wait_for(w, CancelGrace, [&] { return s->Statement != statement; }))
                s->Link.ShutDown();
        }).detach();
    }
    // The attention goes out from a thread of its own: should the statement's call return
    // just then, the driver cancels on that thread and waits there for the server's answer
    // (until the watch above shuts the link down), while the statement's thread waits for it
    // outside the driver (serverCall). A statement between calls sees the cancel itself.
    if (s->Statement)
        std::thread([s] {
            std::lock_guard<std::mutex> c(s->CallLock);
            if (s->Running && s->Waiting)
                SQLCancel(static_cast<SQLHSTMT>(s->Running));
        }).detach();
}

void TQuorOdbcConn::BeginTransaction()
{
    if (!m_dbc)
        throw EQuorOdbc(QStringLiteral("The connection is not open."));
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(static_cast<SQLHDBC>(m_dbc), SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        quorodbc::fail(SQL_HANDLE_DBC, m_dbc, QStringLiteral("Cannot start a transaction."));
    m_inTransaction = true;
}

void TQuorOdbcConn::endTransaction(bool commit)
{
    if (!m_dbc || !m_inTransaction)
        return;
    SQLHDBC dbc = static_cast<SQLHDBC>(m_dbc);
    m_inTransaction = false;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    std::vector<TQuorOdbcDiagRecord> records;
    if (!SQL_SUCCEEDED(rc))
        quorodbc::readRecords(SQL_HANDLE_DBC, dbc, &records);
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!SQL_SUCCEEDED(rc)) {
        const QString text = quorodbc::messagesOf(records, commit ? QStringLiteral("Cannot commit the transaction.")
                                                                  : QStringLiteral("Cannot roll the transaction back."));
        throw EQuorOdbc(text, std::move(records));
    }
}

void TQuorOdbcConn::Commit() { endTransaction(true); }
void TQuorOdbcConn::Rollback() { endTransaction(false); }
