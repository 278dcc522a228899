/*
 * Converts vectors of measurement rows to and from a flat array of fixed-size little-endian
 * records. One field list per row type, in TLayout, drives three visitors: TWriter encodes,
 * TReader decodes and TSizer adds up the widths at compile time. The array holds neither row count
 * nor record kind, so the caller must supply the count and pick the matching decoder. Decoding
 * checks the total length first, because the reader itself does not watch for the end of the data.
 */
#include "db/QuorBatchBlob.h"

#include <QtEndian>
#include <cstring>
#include <type_traits>

namespace QuorBatchBlob {
namespace {

// Each record kind's fields in blob order, written once and used by both the encoder and the
// decoder; the field's C++ type picks its width (int: int32, quint8 and bool: uint8, quint16:
// uint16, double and TDateTime: float64).
template <class TRow> struct TLayout;

template <> struct TLayout<TLoggerAnalogRow> {
    static constexpr int Size = LoggerAnalogRecordSize;
    // R is a const row when encoding and a mutable one when decoding, which lets a single list
    // serve both directions. The order of the arguments is the byte order of the record: changing
    // it makes existing blobs unreadable.
    template <class R, class V> static constexpr void Fields(R &r, V &&v)
    {
        v(r.IdVirtualChannel, r.DateTime, r.Value, r.Interrupt);
    }
};

template <> struct TLayout<TLoggerBinaryRow> {
    static constexpr int Size = LoggerBinaryRecordSize;
    template <class R, class V> static constexpr void Fields(R &r, V &&v)
    {
        v(r.IdVirtualChannel, r.DateTime, r.State, r.Interrupt);
    }
};

template <> struct TLayout<TRqAnalogRow> {
    static constexpr int Size = RqAnalogRecordSize;
    template <class R, class V> static constexpr void Fields(R &r, V &&v)
    {
        v(r.IdVirtualChannel, r.IdRqAnalogRecordType, r.DateTime, r.IdRqProcess, r.Value, r.Interrupt, r.Alarm1,
          r.Alarm2);
    }
};

template <> struct TLayout<TRqBinaryRow> {
    static constexpr int Size = RqBinaryRecordSize;
    template <class R, class V> static constexpr void Fields(R &r, V &&v)
    {
        v(r.IdVirtualChannel, r.DateTime, r.State, r.Interrupt, r.Alarm1, r.Alarm2);
    }
};

template <> struct TLayout<TRqAlarmRow> {
    static constexpr int Size = RqAlarmRecordSize;
    template <class R, class V> static constexpr void Fields(R &r, V &&v)
    {
        // Swapping two fields of equal width here would still pass the size check below, yet
        // exchange their values in blobs already written.
        v(r.IdVirtualChannel, r.DateTime, r.IdRqUserPin, r.State, r.RecEnd, r.PwrDn, r.Keyb, r.Pc, r.Alarms1, r.Alarms2,
          r.Interrupt);
    }
};

// Appends fields to a record in the blob's little-endian form.
class TWriter {
public:
    explicit TWriter(QByteArray &AOut) : m_out(AOut) {}
    // The fold over the comma operator runs strictly left to right, so the bytes follow the order
    // of the field list.
    template <class... F> void operator()(const F &...AFields) { (Field(AFields), ...); }

private:
    void Field(int v) { Put(qToLittleEndian<qint32>(v)); }
    void Field(quint8 v) { m_out.append(char(v)); }
    // Writes exactly 1 or 0, independent of how the compiler stores a bool.
    void Field(bool v) { Field(quint8(v ? 1 : 0)); }
    void Field(quint16 v) { Put(qToLittleEndian<quint16>(v)); }
    // Copies the bit pattern instead of converting the number, so NaN and negative zero survive
    // the round trip. 1.0 is written as six zero bytes, then F0 and 3F.
    void Field(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        Put(qToLittleEndian<quint64>(bits));
    }
    template <class T> void Put(T v) { m_out.append(reinterpret_cast<const char *>(&v), sizeof v); }
    QByteArray &m_out;
};

// Reads the fields of one record in order.
class TReader {
public:
    explicit TReader(const char *AData) : m_p(reinterpret_cast<const uchar *>(AData)) {}
    // The fields are taken by non-const reference, so a field type without an overload below fails
    // to compile instead of being silently converted.
    template <class... F> void operator()(F &...AFields) { (Field(AFields), ...); }

private:
    void Field(int &v) { v = Take<qint32>(); }
    void Field(quint8 &v) { v = *m_p++; }
    // Accepts any non-zero byte as true; encoding the row again then writes 1.
    void Field(bool &v) { v = *m_p++ != 0; }
    void Field(quint16 &v) { v = Take<quint16>(); }
    void Field(double &v)
    {
        const quint64 bits = Take<quint64>();
        std::memcpy(&v, &bits, sizeof v);
    }
    // Records follow each other without padding, so a number may start at an odd address;
    // qFromLittleEndian copes with unaligned data.
    template <class T> T Take()
    {
        const T v = qFromLittleEndian<T>(m_p);
        m_p += sizeof(T);
        return v;
    }
    const uchar *m_p;
};

// Adds up the widths of a record's fields, so that each layout is checked against its size.
struct TSizer {
    int Size = 0;
    template <class... F> constexpr void operator()(const F &...) { Size += (0 + ... + int(sizeof(Width<F>))); }
    // Counts a bool as the one byte it takes in the blob, since the language leaves sizeof(bool)
    // open. An int, a double and a bool thus add up to 4 + 8 + 1 = 13.
    template <class T> using Width = std::conditional_t<std::is_same_v<T, bool>, quint8, T>;
};

template <class TRow> constexpr int LayoutSize()
{
    TSizer s;
    TRow r{};
    TLayout<TRow>::Fields(r, s);
    return s.Size;
}
// A field added, dropped or changed in width without its size constant stops the build here.
// DecodeRows relies on this, as it steps from record to record by that constant.
static_assert(LayoutSize<TLoggerAnalogRow>() == LoggerAnalogRecordSize);
static_assert(LayoutSize<TLoggerBinaryRow>() == LoggerBinaryRecordSize);
static_assert(LayoutSize<TRqAnalogRow>() == RqAnalogRecordSize);
static_assert(LayoutSize<TRqBinaryRow>() == RqBinaryRecordSize);
static_assert(LayoutSize<TRqAlarmRow>() == RqAlarmRecordSize);

template <class TRow> QByteArray EncodeRows(const std::vector<TRow> &ARows)
{
    QByteArray out;
    out.reserve(qsizetype(ARows.size()) * TLayout<TRow>::Size);
    TWriter w(out);
    for (const TRow &r : ARows)
        TLayout<TRow>::Fields(r, w);
    return out;
}

// On failure ARows is left empty, whatever it held before, and AError says why; on success AError
// is empty.
template <class TRow> bool DecodeRows(int ARowsCnt, const QByteArray &AData, std::vector<TRow> &ARows, QString &AError)
{
    ARows.clear();
    AError = CheckLength(ARowsCnt, AData.size(), TLayout<TRow>::Size);
    if (!AError.isEmpty())
        return false;
    ARows.reserve(size_t(ARowsCnt));
    for (int i = 0; i < ARowsCnt; ++i) {
        // A fresh reader for each row, placed by index. Widening i before the multiplication keeps
        // the offset from overflowing an int in large blobs.
        TReader rd(AData.constData() + qsizetype(i) * TLayout<TRow>::Size);
        TRow r;
        TLayout<TRow>::Fields(r, rd);
        ARows.push_back(r);
    }
    return true;
}

} // namespace

// An empty result means the length fits. It must match exactly: 3 rows of 13 bytes need 39, and 38
// or 40 are both refused, while 0 rows need an empty array. Refusing negative counts first also
// protects the conversion to size_t in DecodeRows.
QString CheckLength(int ARowsCnt, qsizetype ALength, int ARecordSize)
{
    if (ARowsCnt < 0)
        return QStringLiteral("Bad row count (%1)").arg(ARowsCnt);
    if (ALength != qsizetype(ARowsCnt) * ARecordSize)
        return QStringLiteral("Encoded data length %1 does not match %2 rows of %3 bytes")
            .arg(ALength)
            .arg(ARowsCnt)
            .arg(ARecordSize);
    return {};
}

// The row type selects the overload and with it the layout. An empty vector gives an empty array,
// which decodes again with a count of 0.
QByteArray Encode(const std::vector<TLoggerAnalogRow> &ARows)
{
    return EncodeRows(ARows);
}
QByteArray Encode(const std::vector<TLoggerBinaryRow> &ARows)
{
    return EncodeRows(ARows);
}
QByteArray Encode(const std::vector<TRqAnalogRow> &ARows)
{
    return EncodeRows(ARows);
}
QByteArray Encode(const std::vector<TRqBinaryRow> &ARows)
{
    return EncodeRows(ARows);
}
QByteArray Encode(const std::vector<TRqAlarmRow> &ARows)
{
    return EncodeRows(ARows);
}

// The decoders differ only in the row type, which fixes the record size. Data of another kind is
// refused only if its length does not fit.
bool DecodeLoggerAnalog(int ARowsCnt, const QByteArray &AData, std::vector<TLoggerAnalogRow> &ARows, QString &AError)
{
    return DecodeRows(ARowsCnt, AData, ARows, AError);
}

bool DecodeLoggerBinary(int ARowsCnt, const QByteArray &AData, std::vector<TLoggerBinaryRow> &ARows, QString &AError)
{
    return DecodeRows(ARowsCnt, AData, ARows, AError);
}

bool DecodeRqAnalog(int ARowsCnt, const QByteArray &AData, std::vector<TRqAnalogRow> &ARows, QString &AError)
{
    return DecodeRows(ARowsCnt, AData, ARows, AError);
}

bool DecodeRqBinary(int ARowsCnt, const QByteArray &AData, std::vector<TRqBinaryRow> &ARows, QString &AError)
{
    return DecodeRows(ARowsCnt, AData, ARows, AError);
}

bool DecodeRqAlarm(int ARowsCnt, const QByteArray &AData, std::vector<TRqAlarmRow> &ARows, QString &AError)
{
    return DecodeRows(ARowsCnt, AData, ARows, AError);
}

} // namespace QuorBatchBlob
