/*
 * Turns demo samples into the data module's row types and stores them through its insert
 * operations. History is gathered in one vector per row kind and sent as encoded batches by a
 * flush, while samples made during following go out at once as single inserts. Both ways use the
 * same mapping from channel and sample to fields. The object keeps its own data module on the
 * database file, so a caller with an open write transaction there has to finish it first.
 */
#include "DemoReadingWriter.h"

#include "db/sqlite/uQuorDMSQLite.h"
#include "model/QuorExceptions.h"

using namespace QuorBatchBlob;

namespace {

// The source every demo reading comes from (the creation script's "acquisition" source).
constexpr int kSource = 1;

// Record type of an RQ analog reading: 1 recorded by the device, 2 read online.
quint8 recordTypeOf(const TDemoChannel &c) { return c.Online ? 2 : 1; }

// The two alarm words behind the four state bytes of an RQ alarm (each word high byte first).
quint16 wordOf(const QByteArray &AStates, int AIndex)
{
    // Bytes beyond the end read as 0, so a shorter array is not overrun. The bytes 00 00 00 05
    // give 0x0000 for index 0 and 0x0005 for index 1.
    const auto at = [&](int i) { return i < AStates.size() ? quint8(AStates[i]) : quint8(0); };
    return quint16((at(2 * AIndex) << 8) | at(2 * AIndex + 1));
}

TRqAnalogRow rqAnalogOf(const TDemoChannel &c, const TQuorDbSample &s)
{
    // The values are matched to the fields by position, so their order has to follow the row
    // type's declaration.
    return {c.Id, recordTypeOf(c), s.UtcTime, 0, s.Value, s.Interrupt, s.Alarm1, s.Alarm2};
}
TRqBinaryRow rqBinaryOf(const TDemoChannel &c, const TQuorDbSample &s)
{
    return {c.Id, s.UtcTime, s.State != 0, s.Interrupt, s.Alarm1, s.Alarm2};
}
TRqAlarmRow rqAlarmOf(const TDemoChannel &c, const TQuorDbSample &s)
{
    // Fields not set here, such as RecEnd or PwrDn, keep the row type's own defaults.
    TRqAlarmRow r;
    r.IdVirtualChannel = c.Id;
    r.DateTime = s.UtcTime;
    r.State = s.State != 0;
    r.Alarms1 = wordOf(s.States, 0);
    r.Alarms2 = wordOf(s.States, 1);
    r.Interrupt = s.Interrupt;
    return r;
}
TLoggerAnalogRow loggerAnalogOf(const TDemoChannel &c, const TQuorDbSample &s) { return {c.Id, s.UtcTime, s.Value, s.Interrupt}; }
TLoggerBinaryRow loggerBinaryOf(const TDemoChannel &c, const TQuorDbSample &s)
{
    return {c.Id, s.UtcTime, s.State != 0, s.Interrupt};
}

} // namespace

TDemoReadingWriter::TDemoReadingWriter(const QString &ADbFile) : m_dm(TQuorDMSQLite::Create(false))
{
    TConnParams p;
    p.DriverID = TQuorDMSQLite::DriverID();
    p.Database = ADbFile;
    m_dm->ApplyConnParams(p);
}

TDemoReadingWriter::~TDemoReadingWriter() = default;

bool TDemoReadingWriter::Handles(int ADataType)
{
    // This set has to match the cases in AddHistory and WriteNow: a type accepted here without a
    // case there would raise an exception.
    return ADataType == 1 || ADataType == 2 || ADataType == 3 || ADataType == 7 || ADataType == 8;
}

void TDemoReadingWriter::AddHistory(const TDemoChannel &c, const TQuorDbSample &s)
{
    switch (c.DataType) {
    case 1: m_rqAnalog.push_back(rqAnalogOf(c, s)); break;
    case 2: m_rqBinary.push_back(rqBinaryOf(c, s)); break;
    case 3: m_rqAlarm.push_back(rqAlarmOf(c, s)); break;
    case 7: m_loggerAnalog.push_back(loggerAnalogOf(c, s)); break;
    case 8: m_loggerBinary.push_back(loggerBinaryOf(c, s)); break;
    default: throw EQuorBase(QStringLiteral("No writer operation for data type %1").arg(c.DataType));
    }
}

int TDemoReadingWriter::FlushHistory()
{
    int stored = 0;
    // Generic because each vector has its own row type and each batch operation is a different
    // member function.
    auto send = [&](auto &rows, auto batch) {
        // A kind without readings causes no call to the data module.
        if (rows.empty())
            return;
        int inserted = 0, skipped = 0;
        (m_dm.get()->*batch)(kSource, int(rows.size()), Encode(rows), inserted, skipped);
        // Only inserted rows count; skipped ones do not show in the result. The vector is cleared
        // after the call, so its rows are still there if the call raises.
        stored += inserted;
        rows.clear();
    };
    send(m_rqAnalog, &TQuorDMBase::InsertRqDataAnalogBatch);
    send(m_rqBinary, &TQuorDMBase::InsertRqDataBinaryBatch);
    send(m_rqAlarm, &TQuorDMBase::InsertRqAlarmBatch);
    send(m_loggerAnalog, &TQuorDMBase::InsertLoggerDataAnalogBatch);
    send(m_loggerBinary, &TQuorDMBase::InsertLoggerDataBinaryBatch);
    return stored;
}

// Stores a single reading without touching the vectors collected for the history.
void TDemoReadingWriter::WriteNow(const TDemoChannel &c, const TQuorDbSample &s)
{
    switch (c.DataType) {
    case 1: {
        const TRqAnalogRow r = rqAnalogOf(c, s);
        m_dm->InsertRqDataAnalog(r.IdVirtualChannel, r.IdRqAnalogRecordType, r.DateTime, kSource, r.IdRqProcess, r.Value,
                                 r.Interrupt, r.Alarm1, r.Alarm2);
        break;
    }
    case 2: {
        const TRqBinaryRow r = rqBinaryOf(c, s);
        m_dm->InsertRqDataBinary(r.IdVirtualChannel, r.DateTime, kSource, r.State, r.Interrupt, r.Alarm1, r.Alarm2);
        break;
    }
    case 3: {
        const TRqAlarmRow r = rqAlarmOf(c, s);
        m_dm->InsertRqAlarm(r.IdVirtualChannel, r.DateTime, kSource, r.IdRqUserPin, r.State, r.RecEnd, r.PwrDn, r.Keyb,
                            r.Pc, r.Alarms1, r.Alarms2, r.Interrupt);
        break;
    }
    case 7: m_dm->InsertLoggerDataAnalog(c.Id, s.UtcTime, kSource, s.Value, s.Interrupt); break;
    case 8: m_dm->InsertLoggerDataBinary(c.Id, s.UtcTime, kSource, s.State != 0, s.Interrupt); break;
    default: throw EQuorBase(QStringLiteral("No writer operation for data type %1").arg(c.DataType));
    }
}
