/*
 * Fills the measurement database with devices, channels, samples, users, views and settings by
 * running parameterised SQL on one shared connection. Values travel as positional binds, so the
 * order in each bind list has to match the column list of its statement. Rows that others refer to
 * come first: the ids returned for channels, users, groups and views are what the sample and bind
 * methods take. A failing statement raises EQuorSqlite out of execSql, whereas the transaction
 * calls report through their bool result.
 */
#include "db/sqlite/QuorSqliteWriter.h"

#include "db/sqlite/QuorSqliteProcs.h"

using namespace quorsqlite;

namespace {
// An empty optional becomes a typed null QVariant, which binds as SQL NULL and so stays distinct
// from a real 0 or an empty string.
QVariant opt(const std::optional<int> &v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int)); }
QVariant opt(const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double)); }
// Flags are stored as integers, so true binds as 1, false as 0 and "not set" as NULL.
QVariant opt(const std::optional<bool> &v) { return v ? QVariant(int(*v)) : QVariant(QMetaType(QMetaType::Int)); }
QVariant opt(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::QString)); }
// SQLite keeps this value per connection, so it has to be read on the same connection straight
// after the insert, before another insert replaces it.
int lastId(const QSqlDatabase &db) { return selectSql(db, QStringLiteral("SELECT last_insert_rowid()")).Value(0, 0).toInt(); }
} // namespace

// Does not write is_warning; that column keeps its default until SetDeviceWarning changes it.
void TQuorSqliteWriter::InsertDevice(const TQuorDbDevice &d)
{
    execSql(m_db, QStringLiteral(
        "INSERT INTO tabDevices (serial_number, id_dev_type, dev_name, user_dev_name, user_dev_desc, enabled_for_viewer, "
        "sample_rate_in_sec, fresh_use_koef, fresh_koef, fresh_delay_in_sec, last_sample_from_ip) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {d.SerialNumber, d.IdDevType, d.DevName, d.UserDevName, d.UserDevDesc, int(d.EnabledForViewer),
         opt(d.SampleRateInSec), opt(d.FreshUseKoef), opt(d.FreshKoef), opt(d.FreshDelayInSec), opt(d.LastSampleFromIp)});
}

// An id above 0 is stored as given, so 12 stays 12; 0 or a negative id binds NULL, leaving SQLite
// to assign the key, which is then read back through lastId.
int TQuorSqliteWriter::InsertChannel(const TQuorDbChannel &c)
{
    execSql(m_db, QStringLiteral(
        "INSERT INTO tabVirtualChannels (id_virtual_channel, serial_number, phys_chan_number, id_data_type, chan_name, "
        "data_unit, user_chan_name, chan_type_desc, decimal_places, bin_desc_0, bin_desc_1, is_online, bind_online_to_rec, "
        "is_average_value, enabled_for_viewer) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {c.IdVirtualChannel > 0 ? QVariant(c.IdVirtualChannel) : QVariant(QMetaType(QMetaType::Int)), c.SerialNumber,
         c.PhysChanNumber, c.IdDataType, c.ChanName, c.DataUnit, c.UserChanName, c.ChanTypeDesc, c.DecimalPlaces,
         c.BinDesc0, c.BinDesc1, int(c.IsOnline), opt(c.BindOnlineToRec), int(c.IsAverageValue), int(c.EnabledForViewer)});
    return c.IdVirtualChannel > 0 ? c.IdVirtualChannel : lastId(m_db);
}

// The data type picks both the table and the set of columns, so it should be the type the channel
// was inserted with.
void TQuorSqliteWriter::InsertSample(int idVirtualChannel, int idDataType, const TQuorDbSample &s)
{
    // A table name cannot be a bound parameter, so it is put into the SQL text; it comes from the
    // lookup, not from the caller, and an unknown type stops here before any SQL is built.
    const QString table = dataTableOf(idDataType);
    if (table.isEmpty())
        throw EQuorSqlite(QStringLiteral("Unknown data type %1").arg(idDataType));
    // Whole milliseconds since 1899-12-30 in UTC: midnight on 1899-12-31 gives 86400000. No time
    // shift is applied on writing.
    const qint64 t = toDbTime(s.UtcTime);
    switch (tableKindOf(idDataType)) {
    case TTableKind::Analog:
        // An empty text is stored as NULL rather than as an empty string; the same holds for the
        // alarm tables below.
        execSql(m_db, QStringLiteral("INSERT INTO %1 (id_virtual_channel, date_time, interrupt, alarm_1, alarm_2, value, value_min, value_max, text) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(table),
                {idVirtualChannel, t, int(s.Interrupt), int(s.Alarm1), int(s.Alarm2), s.Value, opt(s.ValueMin),
                 opt(s.ValueMax), s.Text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s.Text)});
        break;
    case TTableKind::Binary:
        execSql(m_db, QStringLiteral("INSERT INTO %1 (id_virtual_channel, date_time, interrupt, alarm_1, alarm_2, state) "
                                     "VALUES (?, ?, ?, ?, ?, ?)").arg(table),
                {idVirtualChannel, t, int(s.Interrupt), int(s.Alarm1), int(s.Alarm2), s.State});
        break;
    // Handles the alarm tables, which carry states and counted_states besides the single state.
    default:
        execSql(m_db, QStringLiteral("INSERT INTO %1 (id_virtual_channel, date_time, interrupt, alarm_1, alarm_2, state, states, counted_states, text) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(table),
                {idVirtualChannel, t, int(s.Interrupt), int(s.Alarm1), int(s.Alarm2), s.State, s.States, s.CountedStates,
                 s.Text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s.Text)});
        break;
    }
}

// A serial number with no device matches no row, and the call then ends without an error.
void TQuorSqliteWriter::SetDeviceWarning(int serialNumber, bool warning)
{
    execSql(m_db, QStringLiteral("UPDATE tabDevices SET is_warning = ? WHERE serial_number = ?"), {int(warning), serialNumber});
}

int TQuorSqliteWriter::InsertUser(const QString &nick, const QString &password, const QString &name, const QString &surname)
{
    // Only the result of hashPassword is bound, so the column has the format that verifyPassword
    // reads.
    execSql(m_db, QStringLiteral("INSERT INTO tabUsers (nick, password_hash, name, surname) VALUES (?, ?, ?, ?)"),
            {nick, hashPassword(password), name, surname});
    return lastId(m_db);
}

int TQuorSqliteWriter::InsertUserGroup(const QString &name)
{
    execSql(m_db, QStringLiteral("INSERT INTO tabUserGroups (name) VALUES (?)"), {name});
    return lastId(m_db);
}

void TQuorSqliteWriter::BindGroupUser(int idGroup, int idUser)
{
    // OR IGNORE skips a row that would break a uniqueness constraint, so repeating a bind is
    // harmless. It does not suppress foreign key errors, which still raise when enforcement is on.
    execSql(m_db, QStringLiteral("INSERT OR IGNORE INTO tabGroupUserBind (id_group, id_user) VALUES (?, ?)"), {idGroup, idUser});
}

int TQuorSqliteWriter::InsertView(const QString &name)
{
    execSql(m_db, QStringLiteral("INSERT INTO tabUVViews (name) VALUES (?)"), {name});
    return lastId(m_db);
}

void TQuorSqliteWriter::BindViewUser(int idView, int idUser)
{
    execSql(m_db, QStringLiteral("INSERT OR IGNORE INTO tabUVViewUserBind (id_view, id_user) VALUES (?, ?)"), {idView, idUser});
}

void TQuorSqliteWriter::BindViewGroup(int idView, int idGroup)
{
    execSql(m_db, QStringLiteral("INSERT OR IGNORE INTO tabUVViewGroupBind (id_view, id_group) VALUES (?, ?)"), {idView, idGroup});
}

void TQuorSqliteWriter::BindViewDevice(int idView, int serialNumber)
{
    execSql(m_db, QStringLiteral("INSERT OR IGNORE INTO tabUVViewDeviceBind (id_view, serial_number) VALUES (?, ?)"), {idView, serialNumber});
}

void TQuorSqliteWriter::SetGlobalConf(bool onlineAcqCompress, bool compressStoreAll, bool userViewsEnabled)
{
    // Updates the single row with id_conf 1 and never creates it, so that row must already exist
    // for the settings to be kept.
    execSql(m_db, QStringLiteral("UPDATE tabGlobalConf SET online_acq_compress_enabled = ?, compress_store_all_chans_when_one = ?, user_views_enabled = ? WHERE id_conf = 1"),
            {int(onlineAcqCompress), int(compressStoreAll), int(userViewsEnabled)});
}

// Outside a transaction SQLite commits each statement by itself, so bulk inserts run much faster
// between Begin and Commit. Both return false on failure instead of raising, so the caller has to
// check them.
bool TQuorSqliteWriter::Begin() { return m_db.transaction(); }
bool TQuorSqliteWriter::Commit() { return m_db.commit(); }
