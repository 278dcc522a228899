// The SQLite module's device and channel properties, the online-acquisition compression
// configuration and the alarm-notification configurations with their binds. Every value is a
// bound parameter.
//
// Compression settings are found in three places: a channel's own (tabVirtualChannels,
// oac_conf_exists), the user's per data type and sensor attribute (tabOacConf) and the data
// type's defaults (keyDataTypes). A channel's defaults are its data type's user settings for
// sensor attribute 0 where there are some, else the data type's defaults.
#include "db/sqlite/uQuorDMSQLite.h"

#include "db/sqlite/QuorSqliteModuleUtil.h"
#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <set>

using namespace quorsqlite;

namespace {

// The data type's settings for a channel or a configuration row: the user's where stored (for
// sensor attribute ?), else the defaults of keyDataTypes. Columns: enabled, bias, gap.
const char kTypeDefaults[] =
    "SELECT CASE WHEN o.id_data_type IS NULL THEN k.compress_applicable ELSE o.compress_enabled END, "
    "CASE WHEN o.id_data_type IS NULL THEN k.anlg_bias ELSE o.anlg_bias END, "
    "CASE WHEN o.id_data_type IS NULL THEN k.max_gap_in_sec ELSE o.max_gap_in_sec END "
    "FROM keyDataTypes k LEFT JOIN tabOacConf o ON o.id_data_type = k.id_data_type AND o.id_sens_attribute = ? "
    "WHERE k.id_data_type = ?";

// Notification kinds as the configuration table numbers them: 1 sends 2, 2 sends 3, others 1.
int notifTypeOf(int AKind) { return AKind == 1 ? 2 : AKind == 2 ? 3 : 1; }

// The list holds 16 values in exactly the order of kDanColumns, and both the insert and the update
// bind them by position. A field added here needs its column at the same place there and one more
// placeholder in DANInsertConf; DANUpdateConf builds its placeholders from the column list.
QVariantList danFields(const TQuorDANConf &c)
{
    // The two notification types go through notifTypeOf, so a kind 1 is stored as 2, a kind 2 as 3
    // and any other kind as 1. GetDANConfsQuery returns these stored numbers without mapping them
    // back.
    return {c.Name, flag(c.WatchAllChans), flag(c.NotifyOnRaise), flag(c.NotifyOnFinish), flag(c.NotifyPeriodicaly),
            c.PeriodDurationInMinutes, flag(c.PeriodicNotifWhenNoAlarm), flag(c.NotifyByEmail), flag(c.NotifyBySms),
            flag(c.SmsHiPriority), notifTypeOf(c.NotifByEmailType), notifTypeOf(c.NotifBySmsType), c.EmailUserNote,
            c.SmsUserNote, c.PeriodCronExpr, c.CronExpr};
}

// One list serves the insert, the update and GetDANConfsQuery. DANUpdateConf turns every comma
// into a placeholder and a comma, so the text must stay plain column names, with no expression
// that has a comma of its own and no comma at the end.
const char kDanColumns[] =
    "name, watch_all_chans, notify_on_raise, notify_on_finish, notify_periodicaly, period_duration_in_minutes, "
    "periodic_notif_when_no_alarm, notify_by_email, notify_by_sms, sms_hi_priority, id_notif_by_email_type, "
    "id_notif_by_sms_type, email_user_note, sms_user_note, period_cron_expr, cron_expr";

// Tells whether another configuration has the name already. AExceptId leaves out the configuration
// being updated, so saving it under its unchanged name is no clash. The insert passes 0, which
// leaves out nothing as long as no stored configuration has the id 0.
bool danNameTaken(const QSqlDatabase &db, const QString &AName, int AExceptId)
{
    return !selectSql(db, QStringLiteral("SELECT 1 FROM tabDANConfs WHERE name = ? AND id_conf <> ?"), {AName, AExceptId})
                .IsEmpty();
}

// A bind of a configuration to one member, or with AAll to every member of AAllSql; deleting
// with AAll removes every bind of the configuration.
void danBind(const QSqlDatabase &db, const QString &ATable, const QString &AMemberCol, const QString &AAllSql, int AIdConf,
             int AMember, int AOperation, bool AAll)
{
    // Operation 1 deletes and every other value inserts. With AAll the member is ignored. Table
    // and column names are put into the text because SQL can bind values only, so they must come
    // from constants, as both callers do. AAllSql has to name its result column m, which the
    // insert selects from. OR IGNORE skips a row that would break a uniqueness rule of the table,
    // so one existing bind does not stop the others from being added.
    if (AOperation == 1 && AAll)
        execSql(db, QStringLiteral("DELETE FROM %1 WHERE id_conf = ?").arg(ATable), {AIdConf});
    else if (AOperation == 1)
        execSql(db, QStringLiteral("DELETE FROM %1 WHERE id_conf = ? AND %2 = ?").arg(ATable, AMemberCol), {AIdConf, AMember});
    else if (AAll)
        execSql(db, QStringLiteral("INSERT OR IGNORE INTO %1 (id_conf, %2) SELECT ?, m FROM (%3)").arg(ATable, AMemberCol, AAllSql),
                {AIdConf});
    else
        execSql(db, QStringLiteral("INSERT OR IGNORE INTO %1 (id_conf, %2) VALUES (?, ?)").arg(ATable, AMemberCol),
                {AIdConf, AMember});
}

// Marks Selected on every channel of the list that AWanted accepts.
template <class F> void selectChannels(TQuorChannelInfoList *AList, F AWanted)
{
    // Selected is only ever set here, not cleared. Channels the caller had selected before stay
    // selected, so a caller who wants just the matching ones must pass a list with nothing
    // selected. The list must not be null; both callers check that first.
    for (int i = 0; i < AList->Count(); ++i)
        if (AWanted(*(*AList)[i]))
            (*AList)[i]->SetSelected(true);
}

} // namespace

// ---- device and channel properties ----

void TQuorDMSQLite::GetDeviceProperties(TQuorDeviceProperties &AProps)
{
    // SerialNumber is the input and the other fields are filled from the device's row. They are
    // assigned only after the row has passed the check, so an unknown device leaves AProps as it
    // was.
    try {
        const TQuorRowSet r = selectSql(MainConn().Db(), QStringLiteral(
            "SELECT enabled_for_viewer, user_dev_name, user_dev_desc, fresh_use_koef, fresh_koef, fresh_delay_in_sec, "
            "sample_rate_in_sec, last_sample_from_ip, is_buffered_mode, buffered_mode_max_msg_cnt "
            "FROM tabDevices WHERE serial_number = ?"), {AProps.SerialNumber});
        // An unknown serial number and a NULL in enabled_for_viewer end in the same error. The
        // other columns are not checked for NULL.
        if (r.RecordCount() != 1 || r.Value(0, 0).isNull())
            throw EQuorSqlite(QStringLiteral("Some of returned parameter is NULL"));
        AProps.Enabled = isTrue(r.Value(0, 0));
        AProps.FriendlyName = r.Value(0, 1).toString();
        AProps.Description = r.Value(0, 2).toString();
        AProps.FreshCoefUsed = isTrue(r.Value(0, 3));
        // Rounding to single precision matches what SetDeviceProperties stores, so a coefficient
        // reads back the same after a save. For example 0.1 becomes about 0.100000001490116 in
        // both directions.
        AProps.FreshCoef = double(float(r.Value(0, 4).toDouble()));
        AProps.FreshDelaySec = r.Value(0, 5).toInt();
        AProps.SampleRateSec = r.Value(0, 6).toInt();
        AProps.LastSenderAddress = r.Value(0, 7).toString();
        AProps.BufferedMode = isTrue(r.Value(0, 8));
        AProps.BufferedMaxMsgCount = r.Value(0, 9).toInt();
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot get device properties]") + causeOf(e));
    }
}

// Writes only the six settings named in the UPDATE. The sample rate, the last sender address and
// the buffered mode fields of AProps are read by GetDeviceProperties but ignored here, so changing
// them in AProps has no effect on the database.
void TQuorDMSQLite::SetDeviceProperties(const TQuorDeviceProperties &AProps)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        // An UPDATE that matches no row is no error in SQL, so the device is looked up first to
        // report an unknown serial number instead of losing the change silently.
        if (selectSql(db, QStringLiteral("SELECT 1 FROM tabDevices WHERE serial_number = ?"), {AProps.SerialNumber}).IsEmpty())
            throw EQuorSqlite(QStringLiteral("Device %1 not found").arg(AProps.SerialNumber));
        // The coefficient is kept in single precision, as the server's column holds it.
        execSql(db, QStringLiteral(
            "UPDATE tabDevices SET enabled_for_viewer = ?, user_dev_name = ?, user_dev_desc = ?, fresh_use_koef = ?, "
            "fresh_koef = ?, fresh_delay_in_sec = ? WHERE serial_number = ?"),
            {flag(AProps.Enabled), AProps.FriendlyName, AProps.Description, flag(AProps.FreshCoefUsed),
             double(float(AProps.FreshCoef)), AProps.FreshDelaySec, AProps.SerialNumber});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot set device properties]") + causeOf(e));
    }
}

// IdChannel is the input. Two sets of compression settings are returned: the defaults of the
// channel's data type, and the settings in force, which are the channel's own or a copy of those
// defaults.
void TQuorDMSQLite::GetChannelProperties(TQuorChannelProperties &AProps)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        const TQuorRowSet r = selectSql(db, QStringLiteral(
            "SELECT enabled_for_viewer, user_chan_name, sms_dev_chan_name, user_chan_desc, oac_conf_exists, compress_enabled, "
            "anlg_bias, max_gap_in_sec, id_data_type FROM tabVirtualChannels WHERE id_virtual_channel = ?"), {AProps.IdChannel});
        if (r.RecordCount() != 1)
            throw EQuorSqlite(QStringLiteral("Channel %1 not found").arg(AProps.IdChannel));
        // The binds follow the placeholders of kTypeDefaults: the sensor attribute comes first,
        // since it stands in the join, then the data type. Attribute 0 is the row that channels
        // take their defaults from, so user settings for other attributes play no part here.
        const TQuorRowSet d = selectSql(db, QString::fromLatin1(kTypeDefaults), {0, r.Value(0, 8)});
        AProps.Enabled = isTrue(r.Value(0, 0));
        AProps.FriendlyName = r.Value(0, 1).toString();
        AProps.DeviceChannelName = r.Value(0, 2).toString();
        AProps.Description = r.Value(0, 3).toString();
        AProps.OacEnabledDefault = isTrue(d.Value(0, 0));
        AProps.OacAnalogBiasDefault = d.Value(0, 1).toDouble();
        AProps.OacMaxGapSecDefault = d.Value(0, 2).toInt();
        // This flag and the three defaults above have to be set before the lines below, which read
        // them back from AProps.
        AProps.OacConfExists = isTrue(r.Value(0, 4));
        // Without settings of its own the channel compresses by its defaults.
        AProps.OacEnabled = AProps.OacConfExists ? isTrue(r.Value(0, 5)) : AProps.OacEnabledDefault;
        // With an own bias of 0.2 and a default of 0.5, a channel with oac_conf_exists set gets
        // 0.2 here; with the flag cleared it gets 0.5. The flag alone decides, so an own value of
        // 0 counts as a real setting and does not fall back.
        AProps.OacAnalogBias = AProps.OacConfExists ? r.Value(0, 6).toDouble() : AProps.OacAnalogBiasDefault;
        AProps.OacMaxGapSec = AProps.OacConfExists ? r.Value(0, 7).toInt() : AProps.OacMaxGapSecDefault;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot get channel properties]") + causeOf(e));
    }
}

// OacConfExists decides what happens to the compression fields. When it is false, OacEnabled,
// OacAnalogBias and OacMaxGapSec are not stored, and the channel follows its data type's defaults
// from then on. The default fields of AProps are not written in either case.
void TQuorDMSQLite::SetChannelProperties(const TQuorChannelProperties &AProps)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        if (selectSql(db, QStringLiteral("SELECT 1 FROM tabVirtualChannels WHERE id_virtual_channel = ?"), {AProps.IdChannel}).IsEmpty())
            throw EQuorSqlite(QStringLiteral("Channel %1 not found").arg(AProps.IdChannel));
        // Without own settings the row gets compress_enabled 0 and NULL for bias and gap, so
        // earlier own values are gone and do not return when the flag is set again. The stored 0
        // does not switch compression off in GetChannelProperties, which then takes the enabled
        // state from the defaults.
        const bool own = AProps.OacConfExists;
        execSql(db, QStringLiteral(
            "UPDATE tabVirtualChannels SET enabled_for_viewer = ?, user_chan_name = ?, sms_dev_chan_name = ?, user_chan_desc = ?, "
            "oac_conf_exists = ?, compress_enabled = ?, anlg_bias = ?, max_gap_in_sec = ? WHERE id_virtual_channel = ?"),
            {flag(AProps.Enabled), AProps.FriendlyName, AProps.DeviceChannelName, AProps.Description, flag(own),
             flag(own && AProps.OacEnabled), own ? QVariant(AProps.OacAnalogBias) : nullReal(),
             own ? QVariant(AProps.OacMaxGapSec) : nullInt(), AProps.IdChannel});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot set channel properties]") + causeOf(e));
    }
}

// ---- online-acquisition compression configuration ----

void TQuorDMSQLite::SelectOacConf(std::vector<TOacConfListItem> &AList)
{
    // A data type with user settings appears more than once: its default row first, then one row
    // for each sensor attribute stored. Default rows are limited to compressible data types, while
    // user rows are listed whatever compress_applicable says. The list is emptied before the
    // query, so a failed query leaves it empty rather than with old items.
    try {
        AList.clear();
        // The defaults of every compressible data type, then the user's settings; dev_mask has
        // bit (device type - 1) set for each device type with channels of the data type.
        const TQuorRowSet r = selectSql(MainConn().Db(), QStringLiteral(
            "SELECT x.id_data_type, (SELECT COALESCE(SUM(DISTINCT 1 << (d.id_dev_type - 1)), 0) FROM tabVirtualChannels c "
            "JOIN tabDevices d ON d.serial_number = c.serial_number WHERE c.id_data_type = x.id_data_type) AS dev_mask, "
            "x.max_gap_in_sec, x.anlg_bias, x.compress_enabled, x.is_default, k.description AS quantity, x.id_sens_attribute "
            "FROM (SELECT id_data_type, max_gap_in_sec, anlg_bias, compress_applicable AS compress_enabled, 1 AS is_default, "
            "0 AS id_sens_attribute FROM keyDataTypes WHERE compress_applicable <> 0 "
            "UNION ALL SELECT id_data_type, max_gap_in_sec, anlg_bias, compress_enabled, 0, id_sens_attribute FROM tabOacConf) x "
            "JOIN keyDataTypes k ON k.id_data_type = x.id_data_type ORDER BY x.id_data_type, x.is_default DESC, x.id_sens_attribute"));
        for (int i = 0; i < r.RecordCount(); ++i) {
            TOacConfListItem it;
            it.DataType = GetDataType(r.Value(i, "id_data_type").toInt());
            // DISTINCT makes the sum work as a bitwise OR. Devices of types 1 and 3 give 1 + 4 =
            // 5, and a second device of type 3 adds nothing, where a plain sum would reach 9 and
            // point to the wrong types. A data type without channels gets 0 through COALESCE.
            it.DevMask = r.Value(i, "dev_mask").toInt();
            it.MaxGapInSec = r.Value(i, "max_gap_in_sec").toInt();
            it.AnlgBias = r.Value(i, "anlg_bias").toDouble();
            it.CompressEnabled = isTrue(r.Value(i, "compress_enabled"));
            it.IsDefault = isTrue(r.Value(i, "is_default"));
            it.Quantity = r.Value(i, "quantity").toString();
            // Default rows carry a constant 0 here, the same number as user settings for attribute
            // 0. Only IsDefault tells the two apart.
            it.IdSensAttribute = r.Value(i, "id_sens_attribute").toInt();
            AList.push_back(it);
        }
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot select online acquisition compress configuration]") + causeOf(e));
    }
}

// DataType and IdSensAttribute are the input. The result holds the settings in force and, beside
// them, the data type's defaults, so a caller can show both or go back to the defaults.
void TQuorDMSQLite::GetOacConf(TQuorOacConf &AConf)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        const int type = GetDbIdDataType(AConf.DataType);
        const TQuorRowSet k = selectSql(db, QStringLiteral(
            "SELECT compress_applicable, anlg_bias, max_gap_in_sec FROM keyDataTypes WHERE id_data_type = ?"), {type});
        // The defaults row is needed even when user settings exist, because the Def fields are
        // filled from it.
        if (k.RecordCount() != 1)
            throw EQuorSqlite(QStringLiteral("Unknown data type %1").arg(type));
        const TQuorRowSet u = selectSql(db, QStringLiteral(
            "SELECT compress_enabled, anlg_bias, max_gap_in_sec FROM tabOacConf WHERE id_data_type = ? AND id_sens_attribute = ?"),
            {type, AConf.IdSensAttribute});
        // The user's row replaces the defaults as a whole, not value by value, so a stored bias of
        // 0 stays 0. Both queries select enabled, bias and gap in this order, which lets the same
        // column indexes serve either row. The attribute must match exactly: settings stored for
        // attribute 0 are not used when attribute 2 is asked for, which then gets the defaults.
        const TQuorRowSet &cur = u.IsEmpty() ? k : u;
        AConf.ExistsUserConf = !u.IsEmpty();
        AConf.CompressEnabled = isTrue(cur.Value(0, 0));
        AConf.AnlgBias = cur.Value(0, 1).toDouble();
        AConf.MaxGapInSec = cur.Value(0, 2).toInt();
        AConf.DefCompressEnabled = isTrue(k.Value(0, 0));
        AConf.DefAnlgBias = k.Value(0, 1).toDouble();
        AConf.DefMaxGapInSec = k.Value(0, 2).toInt();
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot get online acquisition compress configuration]") + causeOf(e));
    }
}

// Clearing ExistsUserConf deletes the stored row, after which GetOacConf returns the defaults; the
// values in AConf are then ignored. Otherwise the row is inserted or overwritten. A change for
// attribute 0 also reaches every channel of the data type that has no settings of its own.
void TQuorDMSQLite::SetOacConf(const TQuorOacConf &AConf)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        const int type = GetDbIdDataType(AConf.DataType);
        // Deleting a row that does not exist changes nothing, so going back to the defaults twice
        // is harmless. The upsert in the other branch relies on a unique key over data type and
        // sensor attribute; SQLite rejects the ON CONFLICT clause without one.
        if (!AConf.ExistsUserConf)
            execSql(db, QStringLiteral("DELETE FROM tabOacConf WHERE id_data_type = ? AND id_sens_attribute = ?"),
                    {type, AConf.IdSensAttribute});
        else
            execSql(db, QStringLiteral(
                "INSERT INTO tabOacConf (id_data_type, id_sens_attribute, compress_enabled, anlg_bias, max_gap_in_sec) "
                "VALUES (?, ?, ?, ?, ?) ON CONFLICT (id_data_type, id_sens_attribute) DO UPDATE SET "
                "compress_enabled = excluded.compress_enabled, anlg_bias = excluded.anlg_bias, max_gap_in_sec = excluded.max_gap_in_sec"),
                {type, AConf.IdSensAttribute, flag(AConf.CompressEnabled), AConf.AnlgBias, AConf.MaxGapInSec});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot set online acquisition compress configuration]") + causeOf(e));
    }
}

// ---- alarm notifications ----

bool TQuorDMSQLite::DANInsertConf(const TQuorDANConf &AConf, int &AIdConf)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        if (danNameTaken(db, AConf.Name, 0))
            return false;
        execSql(db, QStringLiteral("INSERT INTO tabDANConfs (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(QLatin1String(kDanColumns)), danFields(AConf));
        // SQLite keeps the last row id per connection, so this has to run on the connection of the
        // insert and before any other insert on it.
        AIdConf = selectSql(db, QStringLiteral("SELECT last_insert_rowid()")).Value(0, 0).toInt();
        return true;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Insert DAN conf failed]") + causeOf(e));
        return false;
    }
}

// Overwrites every column of the configuration IdConf with the values of AConf, so the caller must
// pass a complete configuration and not just the changed fields. As with the insert, false stands
// for a name that another configuration has.
bool TQuorDMSQLite::DANUpdateConf(const TQuorDANConf &AConf)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        if (danNameTaken(db, AConf.Name, AConf.IdConf))
            return false;
        QString set = QString::fromLatin1(kDanColumns);
        // The list turns into "name = ?, watch_all_chans = ?, ..., cron_expr". The last column has
        // no comma after it, so its " = ?" comes from the statement text below. The id is the
        // seventeenth bind, after the 16 fields, because its placeholder stands last.
        set.replace(QLatin1String(","), QLatin1String(" = ?,"));
        execSql(db, QStringLiteral("UPDATE tabDANConfs SET %1 = ? WHERE id_conf = ?").arg(set),
                danFields(AConf) + QVariantList{AConf.IdConf});
        return true;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Update DAN conf failed]") + causeOf(e));
        return false;
    }
}

void TQuorDMSQLite::DANDeleteConf(int AIdConf)
{
    // This is a handle to the same connection, held as a non-const object because transaction,
    // commit and rollback cannot be called through the const reference the other methods use.
    QSqlDatabase db;
    try {
        db = MainConn().Db();
        // The configuration goes with its binds and channel restrictions.
        if (!db.transaction())
            throw EQuorSqlite(QStringLiteral("Cannot start a transaction"));
        try {
            // The rows that refer to the configuration go first and the configuration itself last,
            // an order that also holds where foreign keys are enforced. A further table with an
            // id_conf of its own belongs before tabDANConfs.
            for (const char *t : {"tabDANConfUserBind", "tabDANConfGroupBind", "tabDANChanRestricts", "tabDANConfs"})
                execSql(db, QStringLiteral("DELETE FROM %1 WHERE id_conf = ?").arg(QLatin1String(t)), {AIdConf});
            db.commit();
        } catch (...) {
            // A failed delete undoes the ones before it, so a configuration does not lose its
            // binds while it stays itself. The exception goes on to the outer handler, which adds
            // the message.
            db.rollback();
            throw;
        }
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Delete DAN conf failed]") + causeOf(e));
    }
}

// Adds or removes the bind between a configuration and a user. With AAll the insert binds the
// users present in tabUsers at that moment, and AIdUser is not used.
void TQuorDMSQLite::DANInsDelConfUserBind(int AIdConf, int AIdUser, int AOperation, bool AAll)
{
    try {
        danBind(MainConn().Db(), QStringLiteral("tabDANConfUserBind"), QStringLiteral("id_user"),
                QStringLiteral("SELECT id_user AS m FROM tabUsers"), AIdConf, AIdUser, AOperation, AAll);
    } catch (const std::exception &e) {
        // One arg call puts in both texts, so a %1 or %2 inside the cause is left as it stands.
        // Two chained calls would replace it.
        DoError(QStringLiteral("[%1 bind tabDANConfUserBind failed] %2").arg(opWord(AOperation), causeOf(e)));
    }
}

// The same for user groups: the bind is to the group itself, and its members are not written as
// user binds.
void TQuorDMSQLite::DANInsDelConfGroupBind(int AIdConf, int AIdGroup, int AOperation, bool AAll)
{
    try {
        danBind(MainConn().Db(), QStringLiteral("tabDANConfGroupBind"), QStringLiteral("id_group"),
                QStringLiteral("SELECT id_group AS m FROM tabUserGroups"), AIdConf, AIdGroup, AOperation, AAll);
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[%1 bind tabDANConfGroupBind failed] %2").arg(opWord(AOperation), causeOf(e)));
    }
}

// Deleting with ADeleteAll removes every restriction of the configuration of the same include
// flag; inserting a channel that is restricted already changes its include flag.
void TQuorDMSQLite::DANInsDelChanRestrict(int AIdConf, int AIdVirtualChannel, bool AInclude, int AOperation, bool ADeleteAll)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        // Deleting a single channel ignores AInclude and removes the restriction whichever flag it
        // has. The insert relies on one row per configuration and channel, so a channel is either
        // included or excluded, never both: inserting it as excluded turns an existing include row
        // into an exclude one.
        if (AOperation == 1 && ADeleteAll)
            execSql(db, QStringLiteral("DELETE FROM tabDANChanRestricts WHERE id_conf = ? AND include = ?"), {AIdConf, flag(AInclude)});
        else if (AOperation == 1)
            execSql(db, QStringLiteral("DELETE FROM tabDANChanRestricts WHERE id_conf = ? AND id_virtual_channel = ?"),
                    {AIdConf, AIdVirtualChannel});
        else
            execSql(db, QStringLiteral(
                "INSERT INTO tabDANChanRestricts (id_conf, id_virtual_channel, include) VALUES (?, ?, ?) "
                "ON CONFLICT (id_conf, id_virtual_channel) DO UPDATE SET include = excluded.include"),
                {AIdConf, AIdVirtualChannel, flag(AInclude)});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[%1 DAN Channel Restriction failed] %2").arg(opWord(AOperation), causeOf(e)));
    }
}

// Selects in AChList the channels restricted with the given include flag. Restricted channels
// missing from the list are passed over, not added to it.
void TQuorDMSQLite::GetDANChanRestricts(int AIdConf, bool AInclude, TQuorChannelInfoList *AChList)
{
    try {
        if (!AChList)
            throw EQuorSqlite(QStringLiteral("Parameter AChList not assigned."));
        const TQuorRowSet r = selectSql(MainConn().Db(), QStringLiteral(
            "SELECT id_virtual_channel FROM tabDANChanRestricts WHERE id_conf = ? AND include = ?"), {AIdConf, flag(AInclude)});
        // The ids are collected once, so the database is queried a single time and each channel of
        // the list costs only a set lookup.
        std::set<int> ids;
        for (int i = 0; i < r.RecordCount(); ++i)
            ids.insert(r.Value(i, 0).toInt());
        selectChannels(AChList, [&](const TQuorChannelInfo &c) { return ids.count(c.GetDbIdChannel()) > 0; });
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot get channel restrictions]") + causeOf(e));
    }
}

// A view is bound to devices, not to single channels, so the match is by serial number: a bound
// device with four channels in the list gets all four selected.
void TQuorDMSQLite::GetUVViewDevsBinds(int AIdView, TQuorChannelInfoList *AChList)
{
    try {
        if (!AChList)
            throw EQuorSqlite(QStringLiteral("Parameter AChList not assigned."));
        const TQuorRowSet r = selectSql(MainConn().Db(), QStringLiteral(
            "SELECT serial_number FROM tabUVViewDeviceBind WHERE id_view = ?"), {AIdView});
        std::set<int> serials;
        for (int i = 0; i < r.RecordCount(); ++i)
            serials.insert(r.Value(i, 0).toInt());
        selectChannels(AChList, [&](const TQuorChannelInfo &c) { return serials.count(c.GetSerialNumber()) > 0; });
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot get channel restrictions]") + causeOf(e));
    }
}

// The id is column 0 and the fields follow in the order of kDanColumns, so name is column 1. This
// and the two queries below have no handler, so an exception reaches the caller directly and not
// by way of DoError.
TQuorRowSet TQuorDMSQLite::GetDANConfsQuery()
{
    return selectSql(MainConn().Db(), QStringLiteral("SELECT id_conf, %1 FROM tabDANConfs ORDER BY name")
                                          .arg(QLatin1String(kDanColumns)));
}

// The name is put together as "Doe Ann(ad)" from surname, name and nick, and sorting by it puts
// the surname first. In SQL a NULL in any of the three parts makes the whole fullname NULL. The
// inner join leaves out a bind whose user does not exist.
TQuorRowSet TQuorDMSQLite::GetDANConfUserBindsQuery(int AIdConf)
{
    return selectSql(MainConn().Db(), QStringLiteral(
        "SELECT b.id_conf, b.id_user, trim(u.surname) || ' ' || trim(u.name) || '(' || trim(u.nick) || ')' AS fullname "
        "FROM tabDANConfUserBind b JOIN tabUsers u ON u.id_user = b.id_user WHERE b.id_conf = ? ORDER BY fullname"), {AIdConf});
}

// As with the users, a bind appears only while its group exists in tabUserGroups, so the result
// can have fewer rows than the bind table holds for the configuration.
TQuorRowSet TQuorDMSQLite::GetDANConfGrpBindsQuery(int AIdConf)
{
    return selectSql(MainConn().Db(), QStringLiteral(
        "SELECT b.id_conf, b.id_group, g.name FROM tabDANConfGroupBind b JOIN tabUserGroups g ON g.id_group = b.id_group "
        "WHERE b.id_conf = ? ORDER BY g.name"), {AIdConf});
}
