#include "db/QuorBatchBlob.h"

#include <QtEndian>
#include <cstring>

namespace QuorBatchBlob {
namespace {

// Appends fields to a record in the blob's little-endian form.
class TWriter {
public:
    explicit TWriter(QByteArray &AOut) : m_out(AOut) {}
    void I32(int v) { Put(qToLittleEndian<qint32>(v)); }
    void U8(quint8 v) { m_out.append(char(v)); }
    void B(bool v) { U8(v ? 1 : 0); }
    void U16(quint16 v) { Put(qToLittleEndian<quint16>(v)); }
    void F64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        Put(qToLittleEndian<quint64>(bits));
    }

private:
    template <class T> void Put(T v) { m_out.append(reinterpret_cast<const char *>(&v), sizeof v); }
    QByteArray &m_out;
};

// Reads the fields of one record in order.
class TReader {
public:
    explicit TReader(const char *AData) : m_p(reinterpret_cast<const uchar *>(AData)) {}
    int I32() { return Take<qint32>(); }
    quint8 U8() { return *m_p++; }
    bool B() { return U8() != 0; }
    quint16 U16() { return Take<quint16>(); }
    double F64()
    {
        const quint64 bits = Take<quint64>();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    template <class T> T Take()
    {
        const T v = qFromLittleEndian<T>(m_p);
        m_p += sizeof(T);
        return v;
    }
    const uchar *m_p;
};

template <class TRow, class TPut>
QByteArray EncodeRows(const std::vector<TRow> &ARows, int ARecordSize, TPut APut)
{
    QByteArray out;
    out.reserve(qsizetype(ARows.size()) * ARecordSize);
    TWriter w(out);
    for (const TRow &r : ARows)
        APut(w, r);
    return out;
}

template <class TRow, class TGet>
bool DecodeRows(int ARowsCnt, const QByteArray &AData, int ARecordSize, std::vector<TRow> &ARows, QString &AError,
                TGet AGet)
{
    ARows.clear();
    AError = CheckLength(ARowsCnt, AData.size(), ARecordSize);
    if (!AError.isEmpty())
        return false;
    ARows.reserve(size_t(ARowsCnt));
    for (int i = 0; i < ARowsCnt; ++i) {
        TReader rd(AData.constData() + qsizetype(i) * ARecordSize);
        ARows.push_back(AGet(rd));
    }
    return true;
}

} // namespace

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

QByteArray Encode(const std::vector<TLoggerAnalogRow> &ARows)
{
    return EncodeRows(ARows, LoggerAnalogRecordSize, [](TWriter &w, const TLoggerAnalogRow &r) {
        w.I32(r.IdVirtualChannel);
        w.F64(r.DateTime);
        w.F64(r.Value);
        w.B(r.Interrupt);
    });
}

QByteArray Encode(const std::vector<TLoggerBinaryRow> &ARows)
{
    return EncodeRows(ARows, LoggerBinaryRecordSize, [](TWriter &w, const TLoggerBinaryRow &r) {
        w.I32(r.IdVirtualChannel);
        w.F64(r.DateTime);
        w.B(r.State);
        w.B(r.Interrupt);
    });
}

QByteArray Encode(const std::vector<TRqAnalogRow> &ARows)
{
    return EncodeRows(ARows, RqAnalogRecordSize, [](TWriter &w, const TRqAnalogRow &r) {
        w.I32(r.IdVirtualChannel);
        w.U8(r.IdRqAnalogRecordType);
        w.F64(r.DateTime);
        w.I32(r.IdRqProcess);
        w.F64(r.Value);
        w.B(r.Interrupt);
        w.B(r.Alarm1);
        w.B(r.Alarm2);
    });
}

QByteArray Encode(const std::vector<TRqBinaryRow> &ARows)
{
    return EncodeRows(ARows, RqBinaryRecordSize, [](TWriter &w, const TRqBinaryRow &r) {
        w.I32(r.IdVirtualChannel);
        w.F64(r.DateTime);
        w.B(r.State);
        w.B(r.Interrupt);
        w.B(r.Alarm1);
        w.B(r.Alarm2);
    });
}

QByteArray Encode(const std::vector<TRqAlarmRow> &ARows)
{
    return EncodeRows(ARows, RqAlarmRecordSize, [](TWriter &w, const TRqAlarmRow &r) {
        w.I32(r.IdVirtualChannel);
        w.F64(r.DateTime);
        w.I32(r.IdRqUserPin);
        w.B(r.State);
        w.B(r.RecEnd);
        w.B(r.PwrDn);
        w.B(r.Keyb);
        w.B(r.Pc);
        w.U16(r.Alarms1);
        w.U16(r.Alarms2);
        w.B(r.Interrupt);
    });
}

bool DecodeLoggerAnalog(int ARowsCnt, const QByteArray &AData, std::vector<TLoggerAnalogRow> &ARows, QString &AError)
{
    return DecodeRows(ARowsCnt, AData, LoggerAnalogRecordSize, ARows, AError, [](TReader &rd) {
        TLoggerAnalogRow r;
        r.IdVirtualChannel = rd.I32();
        r.DateTime = rd.F64();
        r.Value = rd.F64();
        r.Interrupt = rd.B();
        return r;
    });
}

bool DecodeLoggerBinary(int ARowsCnt, const QByteArray &AData, std::vector<TLoggerBinaryRow> &ARows, QString &AError)
{
    return DecodeRows(ARowsCnt, AData, LoggerBinaryRecordSize, ARows, AError, [](TReader &rd) {
        TLoggerBinaryRow r;
        r.IdVirtualChannel = rd.I32();
        r.DateTime = rd.F64();
        r.State = rd.B();
        r.Interrupt = rd.B();
        return r;
    });
}

bool DecodeRqAnalog(int ARowsCnt, const QByteArray &AData, std::vector<TRqAnalogRow> &ARows, QString &AError)
{
    return DecodeRows(ARowsCnt, AData, RqAnalogRecordSize, ARows, AError, [](TReader &rd) {
        TRqAnalogRow r;
        r.IdVirtualChannel = rd.I32();
        r.IdRqAnalogRecordType = rd.U8();
        r.DateTime = rd.F64();
        r.IdRqProcess = rd.I32();
        r.Value = rd.F64();
        r.Interrupt = rd.B();
        r.Alarm1 = rd.B();
        r.Alarm2 = rd.B();
        return r;
    });
}

bool DecodeRqBinary(int ARowsCnt, const QByteArray &AData, std::vector<TRqBinaryRow> &ARows, QString &AError)
{
    return DecodeRows(ARowsCnt, AData, RqBinaryRecordSize, ARows, AError, [](TReader &rd) {
        TRqBinaryRow r;
        r.IdVirtualChannel = rd.I32();
        r.DateTime = rd.F64();
        r.State = rd.B();
        r.Interrupt = rd.B();
        r.Alarm1 = rd.B();
        r.Alarm2 = rd.B();
        return r;
    });
}

bool DecodeRqAlarm(int ARowsCnt, const QByteArray &AData, std::vector<TRqAlarmRow> &ARows, QString &AError)
{
    return DecodeRows(ARowsCnt, AData, RqAlarmRecordSize, ARows, AError, [](TReader &rd) {
        TRqAlarmRow r;
        r.IdVirtualChannel = rd.I32();
        r.DateTime = rd.F64();
        r.IdRqUserPin = rd.I32();
        r.State = rd.B();
        r.RecEnd = rd.B();
        r.PwrDn = rd.B();
        r.Keyb = rd.B();
        r.Pc = rd.B();
        r.Alarms1 = rd.U16();
        r.Alarms2 = rd.U16();
        r.Interrupt = rd.B();
        return r;
    });
}

} // namespace QuorBatchBlob
