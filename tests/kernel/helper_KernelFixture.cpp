/*
 * Builds channels and online rows in memory, so that selection and evaluation can be tested
 * without a database. Fields that channel does not set keep their defaults, and the device name is
 * the same for all device types.
 */
#include "KernelFixture.h"

namespace kfix {

std::unique_ptr<TQuorChannelInfo> channel(int AId, TDataType AType, int ASerial, TDevType ADevType,
                                          int APhysChan, const QString &AName)
{
    TDeviceChannel d;
    d.IdVirtualChannel = AId;
    d.SerialNumber = ASerial;
    d.DevType = ADevType;
    d.DataType = AType;
    d.DevName = QStringLiteral("Logger");
    d.ChanName = AName;
    d.PhysChanNumber = APhysChan;
    return std::make_unique<TQuorChannelInfo>(d);
}

TQuorRowSet onlineRows()
{
    TQuorRowSet r;
    r.Columns = {QStringLiteral("id_virtual_channel"), QStringLiteral("is_fresh"), QStringLiteral("alarm_1_lo"),
                 QStringLiteral("alarm_2_hi"), QStringLiteral("anlg_value")};
    return r;
}

// Values go in by position, so their order must stay that of the Columns set in onlineRows.
void addRow(TQuorRowSet &ARows, int AId, QVariant AFresh, QVariant AAlarm1, QVariant AAlarm2, QVariant AValue)
{
    ARows.Rows.push_back(QVariantList{AId, AFresh, AAlarm1, AAlarm2, AValue});
}

} // namespace kfix
