#pragma once
// The bytes of a TDS conversation: little-endian readers and writers, the SQL types as they
// travel (TYPE_INFO) and their values, in both directions.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace tds {

enum PacketType : quint8 {
    PktSqlBatch = 0x01, PktRpc = 0x03, PktReply = 0x04, PktAttention = 0x06, PktTransMgr = 0x0E,
    PktLogin7 = 0x10, PktPrelogin = 0x12,
};

enum Token : quint8 {
    TokReturnStatus = 0x79, TokColMetadata = 0x81, TokError = 0xAA, TokInfo = 0xAB,
    TokReturnValue = 0xAC, TokLoginAck = 0xAD, TokRow = 0xD1, TokEnvChange = 0xE3,
    TokDone = 0xFD, TokDoneProc = 0xFE, TokDoneInProc = 0xFF,
};

enum DoneStatus : quint16 { DoneFinal = 0x00, DoneMore = 0x01, DoneError = 0x02, DoneCount = 0x10, DoneAttn = 0x20 };

// The SQL types this server reads and writes.
enum class Kind {
    TinyInt, SmallInt, Int, BigInt, Bit, Real, Float, Decimal, Money,
    VarChar, NVarChar, Char, NChar, VarBinary, Binary, Text, NText, Image,
    DateTime2, DateTime, SmallDateTime, Date, Time, DateTimeOffset, Guid,
};

struct TypeInfo {
    Kind kind = Kind::Int;
    int maxLen = 0;      // bytes for the length-carrying types; -1 for MAX
    int precision = 0;
    int scale = 0;       // fraction digits of the time types and decimals
    bool fixedWire = false;  // read from a fixed-length wire type: values carry no length

    bool isText() const;
    bool isUnicode() const { return kind == Kind::NVarChar || kind == Kind::NChar || kind == Kind::NText; }
    bool isBinary() const { return kind == Kind::VarBinary || kind == Kind::Binary || kind == Kind::Image; }
    bool isInteger() const;
    bool isNumeric() const;   // integers, bit, real, float, decimal, money
    bool isDateTime() const;
};

// "int", "varchar(2500)", "nvarchar(max)", "datetime2(3)", "decimal(10,2)"... false when the
// type is none of those above.
bool parseSqlType(const QString &decl, TypeInfo &out);
// The name SQL Server gives the type in its messages: "int", "nvarchar", "datetime2".
QString typeName(const TypeInfo &t);

// Value forms: integers qint64, bit bool, real/float/decimal/money double, text QString,
// binary QByteArray, date-times QDateTime in UTC (wall-clock fields, no zone meaning), dates
// QDate, times QTime, guid QUuid. A null QVariant is NULL.
// Date-times from a TDateTime (days since 1899-12-30, a double) and back.
QDateTime fromDays(double days);
double toDays(const QDateTime &v);

// Windows-1252, the code page of the server's collation. Decoding fails on its five
// unassigned bytes; encoding fails on a character outside it.
bool decodeCp1252(const QByteArray &bytes, QString &out);
bool encodeCp1252(const QString &text, QByteArray &out);

class Reader {
public:
    explicit Reader(const QByteArray &data, int pos = 0) : m_d(data), m_pos(pos) {}
    bool ok() const { return m_ok; }
    int pos() const { return m_pos; }
    int left() const { return int(m_d.size()) - m_pos; }
    void seek(int pos) { m_pos = pos; }
    quint8 u8();
    quint16 u16();
    quint16 u16be();
    quint32 u32();
    quint64 u64();
    QByteArray bytes(int n);
    QString ucs2(int chars);
    QString bVarChar() { return ucs2(u8()); }
    QString usVarChar() { return ucs2(u16()); }
    void fail() { m_ok = false; }

private:
    bool need(int n);
    const QByteArray &m_d;
    int m_pos;
    bool m_ok = true;
};

class Writer {
public:
    QByteArray data;
    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v);
    void u16be(quint16 v);
    void u32(quint32 v);
    void u64(quint64 v);
    void raw(const QByteArray &b) { data.append(b); }
    void ucs2(const QString &s);
    void bVarChar(const QString &s) { u8(quint8(s.size())); ucs2(s); }
    void usVarChar(const QString &s) { u16(quint16(s.size())); ucs2(s); }
};

// The collation the server announces (SQL_Latin1_General_CP1_CI_AS, code page 1252).
QByteArray serverCollation();

// TYPE_INFO of a parameter or a column. On reading, a collation is checked against the
// server's code page only where text is decoded.
bool readTypeInfo(Reader &r, TypeInfo &t);
void writeTypeInfo(Writer &w, const TypeInfo &t);
// A value as it follows its TYPE_INFO. Reading fails with a message in *error for text
// that does not fit the code page.
bool readValue(Reader &r, const TypeInfo &t, QVariant &v, QString *error);
// Writes v converted to the type (a double is a TDateTime for the date-time types).
void writeValue(Writer &w, const TypeInfo &t, const QVariant &v);

} // namespace tds
