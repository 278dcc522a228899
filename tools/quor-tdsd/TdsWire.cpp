/*
 * Turns SQL types and values into their TDS wire form and back. Reader and Writer move numbers and
 * raw bytes; over them, readTypeInfo() takes a type's description and readValue() a value laid out
 * by it, while writeTypeInfo() and writeValue() do the reverse. Writing folds several types into
 * fewer wire types, and both write functions must fold alike, or the bytes after a value would be
 * misread. A Reader that runs short stays failed and gives zeros or empty results, so several
 * fields can be read before one check.
 */
#include "TdsWire.h"

#include <QRegularExpression>
#include <QUuid>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace tds {

bool TypeInfo::isText() const
{
    switch (kind) {
    case Kind::VarChar: case Kind::NVarChar: case Kind::Char: case Kind::NChar: case Kind::Text: case Kind::NText:
        return true;
    default:
        return false;
    }
}

bool TypeInfo::isInteger() const
{
    return kind == Kind::TinyInt || kind == Kind::SmallInt || kind == Kind::Int || kind == Kind::BigInt;
}

bool TypeInfo::isNumeric() const
{
    return isInteger() || kind == Kind::Bit || kind == Kind::Real || kind == Kind::Float || kind == Kind::Decimal
        || kind == Kind::Money;
}

bool TypeInfo::isDateTime() const
{
    return kind == Kind::DateTime2 || kind == Kind::DateTime || kind == Kind::SmallDateTime || kind == Kind::Date
        || kind == Kind::Time || kind == Kind::DateTimeOffset;
}

// Takes a name with an optional (n), (n,m) or (max), in any case. Lengths end up in bytes, with -1
// for max: nvarchar(50) gives 100, varchar(max) gives -1. On false, out is untouched.
bool parseSqlType(const QString &decl, TypeInfo &out)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([a-z0-9_]+)\\s*(?:\\(\\s*(max|\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(decl);
    if (!m.hasMatch())
        return false;
    const QString name = m.captured(1).toLower();
    const QString a = m.captured(2).toLower();
    const bool isMax = a == QLatin1String("max");
    // -2 stands for no number given, which keeps it apart from a written 0: datetime2(0) gets
    // scale 0, a bare datetime2 gets 7.
    const int n = a.isEmpty() || isMax ? -2 : a.toInt();
    TypeInfo t;
    // defLen is in characters and unit in bytes per character, so a bare nvarchar becomes 1 * 2 =
    // 2 bytes.
    auto sized = [&](Kind k, int defLen, int unit) {
        t.kind = k;
        t.maxLen = isMax ? -1 : (n == -2 ? defLen : n) * unit;
    };
    if (name == QLatin1String("int")) t.kind = Kind::Int;
    else if (name == QLatin1String("bigint")) t.kind = Kind::BigInt;
    else if (name == QLatin1String("smallint")) t.kind = Kind::SmallInt;
    else if (name == QLatin1String("tinyint")) t.kind = Kind::TinyInt;
    else if (name == QLatin1String("bit")) t.kind = Kind::Bit;
    else if (name == QLatin1String("float")) t.kind = Kind::Float;
    else if (name == QLatin1String("real")) t.kind = Kind::Real;
    else if (name == QLatin1String("money")) t.kind = Kind::Money;
    else if (name == QLatin1String("decimal") || name == QLatin1String("numeric")) {
        t.kind = Kind::Decimal;
        t.precision = n > 0 ? n : 18;
        t.scale = m.captured(3).toInt();
    } else if (name == QLatin1String("varchar")) sized(Kind::VarChar, 1, 1);
    else if (name == QLatin1String("nvarchar")) sized(Kind::NVarChar, 1, 2);
    else if (name == QLatin1String("sysname")) { t.kind = Kind::NVarChar; t.maxLen = 256; }
    else if (name == QLatin1String("char")) sized(Kind::Char, 1, 1);
    else if (name == QLatin1String("nchar")) sized(Kind::NChar, 1, 2);
    else if (name == QLatin1String("varbinary")) sized(Kind::VarBinary, 1, 1);
    else if (name == QLatin1String("binary")) sized(Kind::Binary, 1, 1);
    else if (name == QLatin1String("text")) { t.kind = Kind::VarChar; t.maxLen = -1; }
    else if (name == QLatin1String("ntext")) { t.kind = Kind::NVarChar; t.maxLen = -1; }
    else if (name == QLatin1String("image")) { t.kind = Kind::VarBinary; t.maxLen = -1; }
    else if (name == QLatin1String("datetime2")) { t.kind = Kind::DateTime2; t.scale = n >= 0 ? n : 7; }
    else if (name == QLatin1String("datetimeoffset")) { t.kind = Kind::DateTimeOffset; t.scale = n >= 0 ? n : 7; }
    else if (name == QLatin1String("time")) { t.kind = Kind::Time; t.scale = n >= 0 ? n : 7; }
    else if (name == QLatin1String("datetime")) t.kind = Kind::DateTime;
    else if (name == QLatin1String("smalldatetime")) t.kind = Kind::SmallDateTime;
    else if (name == QLatin1String("date")) t.kind = Kind::Date;
    else if (name == QLatin1String("uniqueidentifier")) t.kind = Kind::Guid;
    else return false;
    out = t;
    return true;
}

// Not the full reverse of parseSqlType(): decimal comes back as numeric, and a parsed text, being
// a VarChar of max length, as varchar.
QString typeName(const TypeInfo &t)
{
    switch (t.kind) {
    case Kind::TinyInt: return QStringLiteral("tinyint");
    case Kind::SmallInt: return QStringLiteral("smallint");
    case Kind::Int: return QStringLiteral("int");
    case Kind::BigInt: return QStringLiteral("bigint");
    case Kind::Bit: return QStringLiteral("bit");
    case Kind::Real: return QStringLiteral("real");
    case Kind::Float: return QStringLiteral("float");
    case Kind::Decimal: return QStringLiteral("numeric");
    case Kind::Money: return QStringLiteral("money");
    case Kind::VarChar: return QStringLiteral("varchar");
    case Kind::NVarChar: return QStringLiteral("nvarchar");
    case Kind::Char: return QStringLiteral("char");
    case Kind::NChar: return QStringLiteral("nchar");
    case Kind::VarBinary: return QStringLiteral("varbinary");
    case Kind::Binary: return QStringLiteral("binary");
    case Kind::Text: return QStringLiteral("text");
    case Kind::NText: return QStringLiteral("ntext");
    case Kind::Image: return QStringLiteral("image");
    case Kind::DateTime2: return QStringLiteral("datetime2");
    case Kind::DateTime: return QStringLiteral("datetime");
    case Kind::SmallDateTime: return QStringLiteral("smalldatetime");
    case Kind::Date: return QStringLiteral("date");
    case Kind::Time: return QStringLiteral("time");
    case Kind::DateTimeOffset: return QStringLiteral("datetimeoffset");
    case Kind::Guid: return QStringLiteral("uniqueidentifier");
    }
    return {};
}

// ---- date-times ----

namespace {
const QDateTime &dayZero()
{
    static const QDateTime z(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return z;
}
// The wire counts date, datetime2 and datetimeoffset from the year 1, but datetime and
// smalldatetime from 1900.
const QDate kDate0001(1, 1, 1);
const QDate kDate1900(1900, 1, 1);

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes.
const char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Bytes that hold a day's ticks of 10^-scale seconds: at scale 2 a day has 8,640,000, below 2^24;
// at 4 it has 864,000,000, below 2^32; at 7 it has 864,000,000,000, below 2^40.
int timeBytes(int scale) { return scale <= 2 ? 3 : scale <= 4 ? 4 : 5; }

qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}
} // namespace

// Rounds to the nearest millisecond: a double seldom holds one exactly, and cutting it could turn
// 12:00:00.000 into 11:59:59.999.
QDateTime fromDays(double days) { return dayZero().addMSecs(qint64(std::llround(days * 86400000.0))); }

// Takes the date and clock as they stand and labels them UTC, so a daylight saving change between
// day zero and v cannot shift the result.
double toDays(const QDateTime &v)
{
    const QDateTime u(v.date(), v.time(), Qt::UTC);
    return double(dayZero().msecsTo(u)) / 86400000.0;
}

// False on one of the unassigned bytes, with out then holding the text up to it. Outside
// 0x80..0x9F a byte is its own code point: 0xE9 is U+00E9, while 0x80 becomes U+20AC.
bool decodeCp1252(const QByteArray &bytes, QString &out)
{
    out.clear();
    out.reserve(bytes.size());
    for (char c : bytes) {
        const quint8 b = quint8(c);
        if (b >= 0x80 && b <= 0x9F) {
            if (!kCp1252High[b - 0x80])
                return false;
            out.append(QChar(kCp1252High[b - 0x80]));
        } else {
            out.append(QChar(b));
        }
    }
    return true;
}

// ASCII and U+00A0..U+00FF map to themselves; the rest is looked up in the table, where the index
// gives the byte: U+2019 is at 18, so it becomes 0x92. The control characters U+0080..U+009F are
// not in the table and give false.
bool encodeCp1252(const QString &text, QByteArray &out)
{
    out.clear();
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] && kCp1252High[i] == u)
                found = i;
        if (found < 0)
            return false;
        out.append(char(0x80 + found));
    }
    return true;
}

// ---- reader / writer ----

bool Reader::need(int n)
{
    // Nothing here sets m_ok back to true, so after one short read each later one fails even if it
    // would fit. A negative n, such as a 32-bit length of 2^31 or more cast to int, is refused
    // too.
    if (!m_ok || n < 0 || left() < n) {
        m_ok = false;
        return false;
    }
    return true;
}

quint8 Reader::u8()
{
    if (!need(1))
        return 0;
    return quint8(m_d[m_pos++]);
}

quint16 Reader::u16()
{
    if (!need(2))
        return 0;
    const quint16 v = qFromLittleEndian<quint16>(m_d.constData() + m_pos);
    m_pos += 2;
    return v;
}

quint16 Reader::u16be()
{
    if (!need(2))
        return 0;
    const quint16 v = qFromBigEndian<quint16>(m_d.constData() + m_pos);
    m_pos += 2;
    return v;
}

quint32 Reader::u32()
{
    if (!need(4))
        return 0;
    const quint32 v = qFromLittleEndian<quint32>(m_d.constData() + m_pos);
    m_pos += 4;
    return v;
}

quint64 Reader::u64()
{
    if (!need(8))
        return 0;
    const quint64 v = qFromLittleEndian<quint64>(m_d.constData() + m_pos);
    m_pos += 8;
    return v;
}

QByteArray Reader::bytes(int n)
{
    if (!need(n))
        return {};
    QByteArray b = m_d.mid(m_pos, n);
    m_pos += n;
    return b;
}

QString Reader::ucs2(int chars)
{
    const QByteArray b = bytes(chars * 2);
    // After a failed read b is empty, so the length must drop to 0 or QString would read past it.
    return QString(reinterpret_cast<const QChar *>(b.constData()), chars > 0 && m_ok ? chars : 0);
}

void Writer::u16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    data.append(b, 2);
}

void Writer::u16be(quint16 v)
{
    char b[2];
    qToBigEndian(v, b);
    data.append(b, 2);
}

void Writer::u32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    data.append(b, 4);
}

void Writer::u64(quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    data.append(b, 8);
}

// No length goes out with the text; a caller writes it first where the format wants one. The units
// are copied in memory order, which is the wire's order on a little-endian machine.
void Writer::ucs2(const QString &s)
{
    data.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

QByteArray serverCollation() { return QByteArray::fromHex("0904d00034"); }

// ---- TYPE_INFO ----

namespace {
// Two families: the codes of the first two lines have a fixed size and values without a length,
// while the values of the others start with a length, which is how they can be null.
enum WireType : quint8 {
    WInt1 = 0x30, WBit = 0x32, WInt2 = 0x34, WInt4 = 0x38, WDateTim4 = 0x3A, WFlt4 = 0x3B, WMoney = 0x3C,
    WDateTime = 0x3D, WFlt8 = 0x3E, WMoney4 = 0x7A, WInt8 = 0x7F,
    WGuid = 0x24, WIntN = 0x26, WDecimalN = 0x6A, WNumericN = 0x6C, WBitN = 0x68, WFltN = 0x6D, WMoneyN = 0x6E,
    WDateTimN = 0x6F, WDateN = 0x28, WTimeN = 0x29, WDateTime2N = 0x2A, WDateTimeOffsetN = 0x2B,
    WBigVarBin = 0xA5, WBigVarChr = 0xA7, WBigBinary = 0xAD, WBigChar = 0xAF, WNVarChar = 0xE7, WNChar = 0xEF,
    WText = 0x23, WImage = 0x22, WNText = 0x63,
};
} // namespace

// Fills t from a type description and leaves r at the first byte after it. False can also come
// with r.ok() still true, on a scale above 7, so the result has to be tested and not just the
// reader.
bool readTypeInfo(Reader &r, TypeInfo &t)
{
    const quint8 w = r.u8();
    t = TypeInfo();
    // fixedWire tells readValue() that no length byte comes before the value.
    auto fixed = [&](Kind k, int len) { t.kind = k; t.maxLen = len; t.fixedWire = true; return true; };
    switch (w) {
    case WInt1: return fixed(Kind::TinyInt, 1);
    case WBit: return fixed(Kind::Bit, 1);
    case WInt2: return fixed(Kind::SmallInt, 2);
    case WInt4: return fixed(Kind::Int, 4);
    case WInt8: return fixed(Kind::BigInt, 8);
    case WFlt4: return fixed(Kind::Real, 4);
    case WFlt8: return fixed(Kind::Float, 8);
    case WMoney: return fixed(Kind::Money, 8);
    case WMoney4: return fixed(Kind::Money, 4);
    case WDateTime: return fixed(Kind::DateTime, 8);
    case WDateTim4: return fixed(Kind::SmallDateTime, 4);
    case WIntN: {
        const int n = r.u8();
        t.maxLen = n;
        t.kind = n == 1 ? Kind::TinyInt : n == 2 ? Kind::SmallInt : n == 8 ? Kind::BigInt : Kind::Int;
        return r.ok();
    }
    case WBitN: t.kind = Kind::Bit; t.maxLen = r.u8(); return r.ok();
    case WFltN: t.maxLen = r.u8(); t.kind = t.maxLen == 4 ? Kind::Real : Kind::Float; return r.ok();
    case WMoneyN: t.kind = Kind::Money; t.maxLen = r.u8(); return r.ok();
    case WDateTimN: t.maxLen = r.u8(); t.kind = t.maxLen == 4 ? Kind::SmallDateTime : Kind::DateTime; return r.ok();
    case WGuid: t.kind = Kind::Guid; t.maxLen = r.u8(); return r.ok();
    case WDecimalN: case WNumericN:
        t.kind = Kind::Decimal; t.maxLen = r.u8(); t.precision = r.u8(); t.scale = r.u8();
        return r.ok();
    case WDateN: t.kind = Kind::Date; return true;
    case WTimeN: t.kind = Kind::Time; t.scale = r.u8(); return r.ok() && t.scale <= 7;
    case WDateTime2N: t.kind = Kind::DateTime2; t.scale = r.u8(); return r.ok() && t.scale <= 7;
    case WDateTimeOffsetN: t.kind = Kind::DateTimeOffset; t.scale = r.u8(); return r.ok() && t.scale <= 7;
    case WBigVarBin: case WBigBinary: {
        t.kind = w == WBigVarBin ? Kind::VarBinary : Kind::Binary;
        const quint16 n = r.u16();
        // 0xFFFF marks a max type; as -1 it sends varbinary values through readPlp().
        t.maxLen = n == 0xFFFF ? -1 : n;
        return r.ok();
    }
    case WBigVarChr: case WBigChar: case WNVarChar: case WNChar: {
        t.kind = w == WBigVarChr ? Kind::VarChar : w == WBigChar ? Kind::Char : w == WNVarChar ? Kind::NVarChar : Kind::NChar;
        const quint16 n = r.u16();
        t.maxLen = n == 0xFFFF ? -1 : n;
        r.bytes(5);
        return r.ok();
    }
    case WText: case WNText: case WImage:
        t.kind = w == WText ? Kind::Text : w == WNText ? Kind::NText : Kind::Image;
        t.maxLen = -1;
        r.u32();
        if (w != WImage)
            r.bytes(5);
        return r.ok();
    default:
        // The length of an unknown type is unknown too, so nothing after it could be read; the
        // reader is failed for good.
        r.fail();
        return false;
    }
}

// Has to match writeValue() kind by kind: real, float, decimal and money all travel as 8-byte
// floats, fixed and long strings as variable ones, datetime and smalldatetime as datetime2 with
// scale 3.
void writeTypeInfo(Writer &w, const TypeInfo &t)
{
    switch (t.kind) {
    case Kind::TinyInt: w.u8(WIntN); w.u8(1); break;
    case Kind::SmallInt: w.u8(WIntN); w.u8(2); break;
    case Kind::Int: w.u8(WIntN); w.u8(4); break;
    case Kind::BigInt: w.u8(WIntN); w.u8(8); break;
    case Kind::Bit: w.u8(WBitN); w.u8(1); break;
    case Kind::Real: case Kind::Float: case Kind::Decimal: case Kind::Money:
        w.u8(WFltN); w.u8(8); break;
    case Kind::VarChar: case Kind::Char: case Kind::Text:
        // maxLen is in bytes. Unlimited or above 8000 is announced as 0xFFFF, the form whose
        // values go out in chunks; a length of 0 is raised to 1.
        w.u8(WBigVarChr); w.u16(t.maxLen < 0 || t.maxLen > 8000 ? 0xFFFF : quint16(qMax(1, t.maxLen)));
        w.raw(serverCollation()); break;
    case Kind::NVarChar: case Kind::NChar: case Kind::NText:
        w.u8(WNVarChar); w.u16(t.maxLen < 0 || t.maxLen > 8000 ? 0xFFFF : quint16(qMax(2, t.maxLen)));
        w.raw(serverCollation()); break;
    case Kind::VarBinary: case Kind::Binary: case Kind::Image:
        w.u8(WBigVarBin); w.u16(t.maxLen < 0 || t.maxLen > 8000 ? 0xFFFF : quint16(qMax(1, t.maxLen))); break;
    case Kind::DateTime2: case Kind::DateTime: case Kind::SmallDateTime:
        w.u8(WDateTime2N); w.u8(quint8(t.kind == Kind::DateTime2 ? t.scale : 3)); break;
    case Kind::DateTimeOffset: w.u8(WDateTimeOffsetN); w.u8(quint8(t.scale)); break;
    case Kind::Date: w.u8(WDateN); break;
    case Kind::Time: w.u8(WTimeN); w.u8(quint8(t.scale)); break;
    case Kind::Guid: w.u8(WGuid); w.u8(16); break;
    }
}

// ---- values ----

namespace {
bool isPlp(const TypeInfo &t)
{
    return t.maxLen == -1 && (t.kind == Kind::VarChar || t.kind == Kind::NVarChar || t.kind == Kind::VarBinary);
}

// A total of all ones is null; otherwise chunks follow, each with a 4-byte length, until a length
// of 0. So abc may come as 2 ab, 1 c, 0. The total serves only the null test; the chunks decide
// the size.
bool readPlp(Reader &r, QByteArray &out, bool &isNull)
{
    const quint64 total = r.u64();
    isNull = total == 0xFFFFFFFFFFFFFFFFull;
    out.clear();
    if (isNull)
        return r.ok();
    for (;;) {
        const quint32 n = r.u32();
        // Tested before n: a failed read also gives 0, which would pass for the end of the value.
        if (!r.ok())
            return false;
        if (n == 0)
            return true;
        out.append(r.bytes(int(n)));
    }
}

bool decodeText(const TypeInfo &t, const QByteArray &b, QVariant &v, QString *error)
{
    if (t.isUnicode()) {
        v = QString(reinterpret_cast<const QChar *>(b.constData()), int(b.size() / 2));
        return true;
    }
    QString s;
    if (!decodeCp1252(b, s)) {
        if (error)
            *error = QStringLiteral("Error converting characters into server's character set");
        return false;
    }
    v = s;
    return true;
}

// The time comes first, as timeLen bytes of ticks of 10^-scale seconds, low byte first, then three
// bytes of days since the year 1. At scale 7, 10,000,000 ticks times 1000 over 10^7 make 1000 ms;
// what is finer than a millisecond is cut.
QDateTime readDateTime2(Reader &r, int scale, int timeLen)
{
    quint64 ticks = 0;
    const QByteArray tb = r.bytes(timeLen);
    for (int i = timeLen - 1; i >= 0; --i)
        ticks = (ticks << 8) | quint8(tb[i]);
    const QByteArray db = r.bytes(3);
    const qint64 days = quint8(db[0]) | (quint8(db[1]) << 8) | (quint8(db[2]) << 16);
    const qint64 ms = qint64(ticks) * 1000 / pow10(scale);
    return QDateTime(kDate0001.addDays(days), QTime(0, 0), Qt::UTC).addMSecs(ms);
}
} // namespace

// v stays invalid for null, which counts as success: only false means a failure. *error is set
// just for text that does not decode; other failures leave it alone.
bool readValue(Reader &r, const TypeInfo &t, QVariant &v, QString *error)
{
    v = QVariant();
    if (isPlp(t)) {
        QByteArray b;
        bool isNull = false;
        if (!readPlp(r, b, isNull))
            return false;
        if (isNull)
            return true;
        if (t.kind == Kind::VarBinary) {
            v = b;
            return true;
        }
        return decodeText(t, b, v, error);
    }
    switch (t.kind) {
    case Kind::VarChar: case Kind::NVarChar: case Kind::Char: case Kind::NChar: case Kind::VarBinary: case Kind::Binary: {
        const quint16 n = r.u16();
        // Null is 0xFFFF, so a length of 0 is an empty value and not null.
        if (n == 0xFFFF)
            return r.ok();
        const QByteArray b = r.bytes(n);
        if (!r.ok())
            return false;
        if (t.isBinary()) {
            v = b;
            return true;
        }
        return decodeText(t, b, v, error);
    }
    case Kind::Text: case Kind::NText: case Kind::Image: {
        const quint32 n = r.u32();
        if (n == 0xFFFFFFFF)
            return r.ok();
        const QByteArray b = r.bytes(int(n));
        if (!r.ok())
            return false;
        if (t.kind == Kind::Image) {
            v = b;
            return true;
        }
        return decodeText(t, b, v, error);
    }
    default:
        break;
    }
    // The fixed-length wire types carry no length byte; maxLen says how long they are.
    const int len = t.fixedWire ? t.maxLen : r.u8();
    if (!r.ok())
        return false;
    // Null, for the types with a length byte; readTypeInfo() gives the fixed ones a length above
    // 0.
    if (len == 0)
        return true;
    switch (t.kind) {
    case Kind::TinyInt: case Kind::SmallInt: case Kind::Int: case Kind::BigInt: {
        const QByteArray b = r.bytes(len);
        qint64 x = 0;
        // tinyint is the unsigned one: byte FF is 255, while smallint FF FF is -1. All four come
        // out as qint64.
        if (len == 1) x = quint8(b[0]);
        else if (len == 2) x = qFromLittleEndian<qint16>(b.constData());
        else if (len == 4) x = qFromLittleEndian<qint32>(b.constData());
        else if (len == 8) x = qFromLittleEndian<qint64>(b.constData());
        else r.fail();
        v = x;
        break;
    }
    case Kind::Bit: v = r.bytes(len).at(0) != 0; break;
    case Kind::Real: case Kind::Float: {
        const QByteArray b = r.bytes(len);
        if (len == 4) {
            const quint32 bits = qFromLittleEndian<quint32>(b.constData());
            float f;
            std::memcpy(&f, &bits, 4);
            v = double(f);
        } else if (len == 8) {
            const quint64 bits = qFromLittleEndian<quint64>(b.constData());
            double d;
            std::memcpy(&d, &bits, 8);
            v = d;
        } else {
            r.fail();
        }
        break;
    }
    case Kind::Money: {
        const QByteArray b = r.bytes(len);
        // The wire holds a whole number of ten-thousandths. In the 8-byte form the high half comes
        // first, each half little-endian: 00 00 00 00 10 27 00 00 is 10000, so 1.0.
        qint64 x = 0;
        if (len == 4)
            x = qFromLittleEndian<qint32>(b.constData());
        else if (len == 8)
            x = (qint64(qFromLittleEndian<qint32>(b.constData())) << 32) | qFromLittleEndian<quint32>(b.constData() + 4);
        v = double(x) / 10000.0;
        break;
    }
    case Kind::Decimal: {
        const QByteArray b = r.bytes(len);
        if (b.size() < 1)
            break;
        // First a sign byte, 1 for plus, then the magnitude with its lowest byte first: 01 39 30
        // 00 00 at scale 2 is 0x3039 = 12345, so 123.45. A double keeps about 15 digits of it.
        double x = 0;
        for (int i = int(b.size()) - 1; i >= 1; --i)
            x = x * 256.0 + quint8(b[i]);
        x /= double(pow10(t.scale));
        v = b[0] == 1 ? x : -x;
        break;
    }
    case Kind::DateTime: case Kind::SmallDateTime: {
        const QByteArray b = r.bytes(len);
        if (len == 8) {
            const qint32 days = qFromLittleEndian<qint32>(b.constData());
            const quint32 ticks = qFromLittleEndian<quint32>(b.constData() + 4);
            // Ticks are 1/300 second, so 300 of them give 1000 ms and a single one rounds to 3 ms.
            // days is signed, for dates before 1900.
            v = QDateTime(kDate1900.addDays(days), QTime(0, 0), Qt::UTC).addMSecs(qint64(std::llround(ticks * 10.0 / 3.0)));
        } else if (len == 4) {
            const quint16 days = qFromLittleEndian<quint16>(b.constData());
            const quint16 mins = qFromLittleEndian<quint16>(b.constData() + 2);
            v = QDateTime(kDate1900.addDays(days), QTime(0, 0), Qt::UTC).addSecs(qint64(mins) * 60);
        }
        break;
    }
    case Kind::Date: {
        const QByteArray b = r.bytes(3);
        const qint64 days = quint8(b[0]) | (quint8(b[1]) << 8) | (quint8(b[2]) << 16);
        v = kDate0001.addDays(days);
        break;
    }
    case Kind::Time: {
        const QByteArray tb = r.bytes(len);
        quint64 ticks = 0;
        for (int i = len - 1; i >= 0; --i)
            ticks = (ticks << 8) | quint8(tb[i]);
        v = QTime(0, 0).addMSecs(int(qint64(ticks) * 1000 / pow10(t.scale)));
        break;
    }
    case Kind::DateTime2:
        v = readDateTime2(r, t.scale, len - 3);
        break;
    case Kind::DateTimeOffset: {
        // Of the 5 bytes taken off, three are the date and two the offset in minutes. 10:00 UTC
        // with 120 becomes 12:00: v holds the clock time at that offset, still labelled UTC.
        const QDateTime utc = readDateTime2(r, t.scale, len - 5);
        const qint16 offset = qint16(r.u16());
        v = utc.addSecs(qint64(offset) * 60);
        break;
    }
    case Kind::Guid: {
        const QByteArray b = r.bytes(len);
        if (len == 16) {
            // The first three groups travel little-endian.
            QByteArray rfc(16, 0);
            for (int i = 0; i < 4; ++i) rfc[i] = b[3 - i];
            rfc[4] = b[5]; rfc[5] = b[4];
            rfc[6] = b[7]; rfc[7] = b[6];
            for (int i = 8; i < 16; ++i) rfc[i] = b[i];
            v = QUuid::fromRfc4122(rfc);
        }
        break;
    }
    default:
        r.fail();
    }
    return r.ok();
}

namespace {
// Sends the whole value as one chunk and then the closing 0. An empty value must skip the chunk:
// its length of 0 would already be the end, and the second 0 would be taken for what follows.
void writePlp(Writer &w, const QByteArray &b)
{
    w.u64(quint64(b.size()));
    if (!b.isEmpty()) {
        w.u32(quint32(b.size()));
        w.raw(b);
    }
    w.u32(0);
}

QByteArray textBytes(const TypeInfo &t, const QString &s)
{
    if (t.isUnicode() || t.kind == Kind::NText)
        return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    QByteArray b;
    // The whole text is tried first, and only when something in it does not fit does it go
    // character by character: a, U+03A9, b becomes a?b.
    if (!encodeCp1252(s, b)) {
        // What does not fit the code page becomes "?", as the server stores it.
        b.clear();
        for (QChar ch : s) {
            QByteArray one;
            b.append(encodeCp1252(QString(ch), one) ? one : QByteArray("?"));
        }
    }
    return b;
}

// Takes a date-time, a date, an ISO text or else a number of days as in fromDays(). The clock
// fields are kept and labelled UTC, so no time zone shifts them on the way to the wire.
QDateTime asDateTime(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return QDateTime(d.date(), d.time(), Qt::UTC);
    }
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    if (v.metaType().id() == QMetaType::QString)
        return QDateTime(QDateTime::fromString(v.toString(), Qt::ISODateWithMs).date(),
                         QDateTime::fromString(v.toString(), Qt::ISODateWithMs).time(), Qt::UTC);
    return fromDays(v.toDouble());
}

// Multiplies before dividing, so high scales lose no digits; at scale 0, 1500 ms become 1 tick.
// One second at scale 3 is 1000 ticks, sent as E8 03 00 00.
void writeTime(Writer &w, const QTime &tm, int scale)
{
    const quint64 ticks = quint64(QTime(0, 0).msecsTo(tm)) * quint64(pow10(scale)) / 1000;
    const int n = timeBytes(scale);
    for (int i = 0; i < n; ++i)
        w.u8(quint8(ticks >> (8 * i)));
}

// Three bytes, low first: 1 January 1900 is day 693595, sent as 5B 95 0A.
void writeDate(Writer &w, const QDate &d)
{
    const qint64 days = kDate0001.daysTo(d);
    w.u8(quint8(days)); w.u8(quint8(days >> 8)); w.u8(quint8(days >> 16));
}
} // namespace

void writeValue(Writer &w, const TypeInfo &t, const QVariant &v)
{
    const bool isNull = !v.isValid() || v.isNull();
    switch (t.kind) {
    case Kind::VarChar: case Kind::NVarChar: case Kind::Char: case Kind::NChar: case Kind::Text: case Kind::NText:
    case Kind::VarBinary: case Kind::Binary: case Kind::Image: {
        // Must stay the same test as in writeTypeInfo(), which announces the chunked form with
        // 0xFFFF.
        const bool plp = t.maxLen < 0 || t.maxLen > 8000;
        if (isNull) {
            if (plp) w.u64(0xFFFFFFFFFFFFFFFFull); else w.u16(0xFFFF);
            return;
        }
        const QByteArray b = t.isBinary() ? v.toByteArray() : textBytes(t, v.toString());
        if (plp) writePlp(w, b);
        else { const QByteArray c = b.left(qMax(1, t.maxLen)); w.u16(quint16(c.size())); w.raw(c); }
        return;
    }
    default:
        break;
    }
    if (isNull) {
        w.u8(0);
        return;
    }
    switch (t.kind) {
    // The casts keep the low bytes, so values must already be in range: 300 as tinyint would go
    // out as 44.
    case Kind::TinyInt: w.u8(1); w.u8(quint8(v.toLongLong())); break;
    case Kind::SmallInt: w.u8(2); w.u16(quint16(qint16(v.toLongLong()))); break;
    case Kind::Int: w.u8(4); w.u32(quint32(qint32(v.toLongLong()))); break;
    case Kind::BigInt: w.u8(8); w.u64(quint64(v.toLongLong())); break;
    case Kind::Bit: w.u8(1); w.u8(v.toBool() ? 1 : 0); break;
    // Eight bytes even for real, since the type was announced as an 8-byte float.
    case Kind::Real: case Kind::Float: case Kind::Decimal: case Kind::Money: {
        const double d = v.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        w.u8(8);
        w.u64(bits);
        break;
    }
    case Kind::DateTime2: case Kind::DateTime: case Kind::SmallDateTime: {
        const int scale = t.kind == Kind::DateTime2 ? t.scale : 3;
        const QDateTime d = asDateTime(v);
        // The length comes first: datetime2 with scale 7 takes 5 + 3 = 8 bytes, datetime with its
        // scale of 3 takes 4 + 3 = 7.
        w.u8(quint8(timeBytes(scale) + 3));
        writeTime(w, d.time(), scale);
        writeDate(w, d.date());
        break;
    }
    case Kind::DateTimeOffset: {
        const QDateTime d = asDateTime(v);
        // The 5 is three bytes of date and two of offset, which goes out as 0.
        w.u8(quint8(timeBytes(t.scale) + 5));
        writeTime(w, d.time(), t.scale);
        writeDate(w, d.date());
        w.u16(0);
        break;
    }
    case Kind::Date: w.u8(3); writeDate(w, asDateTime(v).date()); break;
    case Kind::Time: w.u8(quint8(timeBytes(t.scale))); writeTime(w, v.toTime(), t.scale); break;
    case Kind::Guid: {
        const QByteArray rfc = QUuid(v.toString()).toRfc4122();
        // The same swap as in readValue(), the other way round: 00112233-4455-6677 starts 33 22 11
        // 00 55 44 77 66 on the wire.
        QByteArray b(16, 0);
        for (int i = 0; i < 4; ++i) b[i] = rfc[3 - i];
        b[4] = rfc[5]; b[5] = rfc[4];
        b[6] = rfc[7]; b[7] = rfc[6];
        for (int i = 8; i < 16; ++i) b[i] = rfc[i];
        w.u8(16);
        w.raw(b);
        break;
    }
    default:
        w.u8(0);
    }
}

} // namespace tds
