#pragma once
// The @enc_data blob of the five batch inserts: how many readings of one source travel to the
// database in one call. The SQLite module decodes it in C++, the SQL Server procedures in T-SQL;
// both read exactly this layout.
//
// A blob is @rows_cnt fixed-size records, one per reading, back to back, no header and no padding.
// Every field is little-endian. A record holds the fields of the matching single-row insert in
// that operation's order, without @id_source (the batch gives it once for all its rows):
//   integer            int32
//   byte, boolean      uint8 (booleans 0 or 1; any other value reads as true)
//   16-bit word        uint16
//   date-time, real    float64 (a date-time is TDateTime days in the stored time base, UTC)
// A field that the single-row insert sends as null for 0 (@id_rq_process, @id_rq_user_pin) is
// sent as 0 and stored as null.
//
// Record layouts (offset: field):
//   Logger analog (21 bytes)   0 id_virtual_channel int32, 4 date_time float64, 12 value float64,
//                              20 interrupt uint8
//   Logger binary (14 bytes)   0 id_virtual_channel int32, 4 date_time float64, 12 state uint8,
//                              13 interrupt uint8
//   RQ analog (28 bytes)       0 id_virtual_channel int32, 4 id_rq_analog_record_type uint8,
//                              5 date_time float64, 13 id_rq_process int32, 17 value float64,
//                              25 interrupt uint8, 26 alarm_1 uint8, 27 alarm_2 uint8
//   RQ binary (16 bytes)       0 id_virtual_channel int32, 4 date_time float64, 12 state uint8,
//                              13 interrupt uint8, 14 alarm_1 uint8, 15 alarm_2 uint8
//   RQ alarm (26 bytes)        0 id_virtual_channel int32, 4 date_time float64,
//                              12 id_rq_user_pin int32, 16 state uint8, 17 rec_end uint8,
//                              18 pwr_dn uint8, 19 keyb uint8, 20 pc uint8, 21 alarms_1 uint16,
//                              23 alarms_2 uint16, 25 interrupt uint8
//
// The database refuses a batch whose blob length is not @rows_cnt x the record size (or whose
// @rows_cnt is negative) with an error and writes nothing. A batch is all-or-nothing: it is
// stored in one transaction. It returns two integers: the rows inserted and the rows skipped
// because a reading of the same channel at the same time is already stored (or occurs earlier
// in the same blob).
#include "platform/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace QuorBatchBlob {

constexpr int LoggerAnalogRecordSize = 21;
constexpr int LoggerBinaryRecordSize = 14;
constexpr int RqAnalogRecordSize = 28;
constexpr int RqBinaryRecordSize = 16;
constexpr int RqAlarmRecordSize = 26;

struct TLoggerAnalogRow {
    int IdVirtualChannel = 0;
    TDateTime DateTime = 0;
    double Value = 0;
    bool Interrupt = false;
};
struct TLoggerBinaryRow {
    int IdVirtualChannel = 0;
    TDateTime DateTime = 0;
    bool State = false;
    bool Interrupt = false;
};
struct TRqAnalogRow {
    int IdVirtualChannel = 0;
    quint8 IdRqAnalogRecordType = 0;
    TDateTime DateTime = 0;
    int IdRqProcess = 0;      // 0: none
    double Value = 0;
    bool Interrupt = false;
    bool Alarm1 = false;
    bool Alarm2 = false;
};
struct TRqBinaryRow {
    int IdVirtualChannel = 0;
    TDateTime DateTime = 0;
    bool State = false;
    bool Interrupt = false;
    bool Alarm1 = false;
    bool Alarm2 = false;
};
struct TRqAlarmRow {
    int IdVirtualChannel = 0;
    TDateTime DateTime = 0;
    int IdRqUserPin = 0;      // 0: none
    bool State = false;
    bool RecEnd = false;
    bool PwrDn = false;
    bool Keyb = false;
    bool Pc = false;
    quint16 Alarms1 = 0;
    quint16 Alarms2 = 0;
    bool Interrupt = false;
};

QByteArray Encode(const std::vector<TLoggerAnalogRow> &ARows);
QByteArray Encode(const std::vector<TLoggerBinaryRow> &ARows);
QByteArray Encode(const std::vector<TRqAnalogRow> &ARows);
QByteArray Encode(const std::vector<TRqBinaryRow> &ARows);
QByteArray Encode(const std::vector<TRqAlarmRow> &ARows);

// Each decoder checks the length first: on a mismatch it returns False with AError set and
// leaves ARows empty.
bool DecodeLoggerAnalog(int ARowsCnt, const QByteArray &AData, std::vector<TLoggerAnalogRow> &ARows, QString &AError);
bool DecodeLoggerBinary(int ARowsCnt, const QByteArray &AData, std::vector<TLoggerBinaryRow> &ARows, QString &AError);
bool DecodeRqAnalog(int ARowsCnt, const QByteArray &AData, std::vector<TRqAnalogRow> &ARows, QString &AError);
bool DecodeRqBinary(int ARowsCnt, const QByteArray &AData, std::vector<TRqBinaryRow> &ARows, QString &AError);
bool DecodeRqAlarm(int ARowsCnt, const QByteArray &AData, std::vector<TRqAlarmRow> &ARows, QString &AError);

// The length check alone: empty when ALength fits ARowsCnt records of ARecordSize bytes.
QString CheckLength(int ARowsCnt, qsizetype ALength, int ARecordSize);

} // namespace QuorBatchBlob
