#pragma once
// The rows of the online-values procedure: one row per online channel with its newest value,
// its freshness, its alarm flags and the device's warning. Its column names live here only;
// the online grid, the alarm evaluation and the online chart feeder read the rows through them.
#include "db/QuorColumnTime.h"
#include "db/QuorRowSet.h"
#include "platform/TDateTime.h"

#include <QString>
#include <QVariant>

namespace QuorOnlineCol {
inline const QString IdVirtualChannel = QStringLiteral("id_virtual_channel");
inline const QString IsFresh = QStringLiteral("is_fresh");
inline const QString IsWarning = QStringLiteral("is_warning");
inline const QString SerialNumber = QStringLiteral("serial_number");
inline const QString PhysChanNumber = QStringLiteral("phys_chan_number");
inline const QString Value = QStringLiteral("value");
inline const QString AnlgValue = QStringLiteral("anlg_value");
inline const QString BinValue = QStringLiteral("bin_value");
inline const QString AnlgValueMin = QStringLiteral("anlg_value_min");
inline const QString AnlgValueMax = QStringLiteral("anlg_value_max");
inline const QString IsAlarmOn = QStringLiteral("is_alarm_on");
inline const QString Alarm1Lo = QStringLiteral("alarm_1_lo");
inline const QString Alarm2Hi = QStringLiteral("alarm_2_hi");
inline const QString SampleDateTime = QStringLiteral("sample_date_time");
inline const QString FreshnessInSec = QStringLiteral("freshness_in_sec");
// The device's name, for the order by name.
inline const QString OrderDevName = QStringLiteral("order_dev_name");
} // namespace QuorOnlineCol

// One row of the online values, read by column name.
class TQuorOnlineValuesRow {
public:
    TQuorOnlineValuesRow(const TQuorRowSet &ARows, int ARow) : m_rows(&ARows), m_row(ARow) {}

    // A Boolean column as is; any other column is set exactly when its integer value is 1
    // (SQL Server bit columns arrive as Booleans, SQLite gives integers).
    static bool FlagOf(const QVariant &AValue)
    {
        if (AValue.typeId() == QMetaType::Bool)
            return AValue.toBool();
        return AValue.toInt() == 1;
    }

    QVariant Field(const QString &AName) const { return m_rows->Value(m_row, AName); }
    int Id() const { return Field(QuorOnlineCol::IdVirtualChannel).toInt(); }
    bool Fresh() const { return Field(QuorOnlineCol::IsFresh).toInt() == 1; }
    bool Warning() const { return Field(QuorOnlineCol::IsWarning).toInt() == 1; }
    double AnlgValue() const { return Field(QuorOnlineCol::AnlgValue).toDouble(); }
    bool BinValue() const { return FlagOf(Field(QuorOnlineCol::BinValue)); }
    bool AlarmOn() const { return FlagOf(Field(QuorOnlineCol::IsAlarmOn)); }
    bool Alarm1() const { return FlagOf(Field(QuorOnlineCol::Alarm1Lo)); }
    bool Alarm2() const { return FlagOf(Field(QuorOnlineCol::Alarm2Hi)); }
    TDateTime SampleDate() const { return quordb::timeOf(Field(QuorOnlineCol::SampleDateTime)); }
    qint64 FreshnessInSec() const { return Field(QuorOnlineCol::FreshnessInSec).toLongLong(); }

    // The row of a channel, found by walking from the first row; -1 when there is none.
    static int RowOf(const TQuorRowSet &ARows, int AIdVirtualChannel)
    {
        const int col = ARows.FieldIndex(QuorOnlineCol::IdVirtualChannel);
        for (int r = 0; r < ARows.RecordCount(); ++r)
            if (ARows.Value(r, col).toInt() == AIdVirtualChannel)
                return r;
        return -1;
    }

private:
    const TQuorRowSet *m_rows;
    int m_row;
};
