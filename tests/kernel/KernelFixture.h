#pragma once
// Channel records and online-value rows for the kernel tests.
#include "db/QuorRowSet.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <QVariant>
#include <memory>

namespace kfix {

// A channel of a data logger (device type 0) or of another device type.
std::unique_ptr<TQuorChannelInfo> channel(int AId, TDataType AType, int ASerial = 1000 + 1,
                                          TDevType ADevType = 0, int APhysChan = 1,
                                          const QString &AName = QStringLiteral("Temp"));

// An empty rowset with the columns of the online values that the evaluation reads.
TQuorRowSet onlineRows();
// Appends a row: (id, is_fresh, alarm_1_lo, alarm_2_hi, anlg_value).
void addRow(TQuorRowSet &ARows, int AId, QVariant AFresh, QVariant AAlarm1, QVariant AAlarm2, QVariant AValue);

} // namespace kfix
