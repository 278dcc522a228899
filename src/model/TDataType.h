#pragma once
// Kinds of stored channels and device types. The database numbers both from 1; the ordinals
// here are those numbers minus one, and the conversion happens where rows are read.
#include <QString>
#include <cstdint>

// Kind of data a channel stores. An unscoped enum over one byte, so that a value outside the
// sixteen named ones (a newer database) can still be held and is simply neither analog nor
// two-state.
enum TDataType : std::uint8_t {
    dtRqAnlg = 0,
    dtRqBin = 1,
    dtRqAlrm = 2,
    dtSensAnlg = 3,
    dtSensAlrm = 4,
    dtSensBin = 5,
    dtLoggerAnlg = 6,
    dtLoggerBin = 7,
    dtMulAnlg = 8,
    dtMulBin = 9,
    dtMulAlrm = 10,
    dtTarnAnlg = 11,
    dtTarnBin = 12,
    dtTarnAlrm = 13,
    dtWifiSensAnlg = 14,
    dtWifiSensAlrm = 15,
};

inline constexpr int DataTypeCount = 16;

// An alarm channel of a multi-channel device: its state bytes carry the device's alarm
// outputs (or flags) beside the alarm states.
constexpr bool IsMultiAlarmType(TDataType AType)
{
    return AType == dtMulAlrm || AType == dtTarnAlrm || AType == dtWifiSensAlrm;
}

// A channel that stores the states of a device's alarms rather than measured values.
constexpr bool IsAlarmType(TDataType AType)
{
    return AType == dtRqAlrm || AType == dtSensAlrm || IsMultiAlarmType(AType);
}

// Device type ordinal 0..12. The device types have no names of their own in the program; the
// database's dev_type_desc text names them.
using TDevType = std::uint8_t;

inline constexpr int DevTypeCount = 13;

// One row of the online-acquisition compression configuration.
struct TOacConfListItem {
    TDataType DataType = dtRqAnlg;
    int IdSensAttribute = 0;
    int DevMask = 0;
    QString Quantity;
    bool CompressEnabled = false;
    bool IsDefault = false;
    double AnlgBias = 0;
    int MaxGapInSec = 0;
};
