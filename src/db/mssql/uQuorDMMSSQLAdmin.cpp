// TQuorDMMSSQL: device, channel and compression properties, the global configuration, the event
// log, alarm notifications, user views, users and groups. A failure goes to DoError and leaves
// the outputs as they were. Users' passwords leave the program only as salted hashes.
#include "db/mssql/uQuorDMMSSQL.h"
#include "db/mssql/QuorMssqlStatements.h"

#include "db/QuorPasswordHash.h"
#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <set>

namespace {

using quormssql::causeOf;

// Gives the verb for the failure texts only. It follows the same rule as the "delete" flag in
// runBind and DANInsDelChanRestrict: 1 deletes, and every other value, 0 and 2 included, counts as
// an insert.
QString opWord(int AOperation) { return AOperation == 1 ? QStringLiteral("Delete") : QStringLiteral("Insert"); }

// The 0/1 rule of the insert and update procedures: 0 done, 1 refused, anything else fails.
bool zeroOne(int AReturnValue)
{
    // The bool answers only done or refused. Callers call this inside their try block, so the
    // throw below ends in their own catch and reaches DoError, while a refusal comes back as a
    // plain false with no error raised.
    if (AReturnValue == 0)
        return true;
    if (AReturnValue == 1)
        return false;
    throw EQuorOdbc(QStringLiteral("Unknown proc result"));
}

// A tri-state flag: 0 sets, 1 clears, anything else leaves the setting as it is (null).
QVariant triState(int AValue)
{
    // The sense is the reverse of the usual C++ one: 0 becomes true and 1 becomes false. Passing a
    // bool converted to int would therefore flip the setting.
    if (AValue == 0)
        return true;
    if (AValue == 1)
        return false;
    // A null that still carries the bool type, so the parameter is sent as "no value" and not as
    // false.
    return QVariant(QMetaType::fromType<bool>());
}

// The notification kinds as the database numbers them.
int notifType(int AValue) { return AValue == 1 ? 2 : AValue == 2 ? 3 : 1; }

// Shared by DANInsertConf and DANUpdateConf, so both send the same set of fields and a new one has
// to be added only here. The id is left out because an insert has none yet; the update adds it
// itself.
QVariantMap danFields(const TQuorDANConf &c)
{
    // The keys are the parameter names of the procedures. The two notification kinds are the only
    // values translated on the way: a kind of 1 is sent as 2, 2 as 3, and anything else, such as 0
    // or 7, as 1.
    return {{"name", c.Name},
            {"watch_all_chans", c.WatchAllChans},
            {"notify_on_raise", c.NotifyOnRaise},
            {"notify_on_finish", c.NotifyOnFinish},
            {"notify_periodicaly", c.NotifyPeriodicaly},
            {"period_duration_in_minutes", c.PeriodDurationInMinutes},
            {"periodic_notif_when_no_alarm", c.PeriodicNotifWhenNoAlarm},
            {"notify_by_email", c.NotifyByEmail},
            {"notify_by_sms", c.NotifyBySms},
            {"sms_hi_priority", c.SmsHiPriority},
            {"id_notif_by_email_type", notifType(c.NotifByEmailType)},
            {"id_notif_by_sms_type", notifType(c.NotifBySmsType)},
            {"email_user_note", c.EmailUserNote},
            {"sms_user_note", c.SmsUserNote},
            {"period_cron_expr", c.PeriodCronExpr},
            {"cron_expr", c.CronExpr}};
}


} // namespace

// ---- device, channel and compression properties ----

void TQuorDMMSSQL::GetDeviceProperties(TQuorDeviceProperties &AProps)
{
    // This runs before the call and outside the try, so after a failed read the caller finds what
    // ClearBase left and not its earlier values. The serial number is the key of the request and
    // is read after this line, so ClearBase has to leave it alone.
    AProps.ClearBase();
    try {
        const TQuorProcResult r =
            MainSession().Call("procGetDeviceProperties", {{"serial_number", int(AProps.SerialNumber)}});
        // A null here is taken as a failed read. Without the check toBool would turn the null into
        // false, and the device would look disabled. The throw lands in the catch below, before
        // any field has been assigned.
        if (r.Out.value("enabled_for_viewer").isNull())
            throw EQuorOdbc(QStringLiteral("Some of returned parameter is NULL"));
        AProps.Enabled = r.Out.value("enabled_for_viewer").toBool();
        AProps.FriendlyName = r.Out.value("friendly_name").toString();
        AProps.Description = r.Out.value("description").toString();
        AProps.FreshCoefUsed = r.Out.value("fresh_use_koef").toBool();
        // Kept at single precision, as the device keeps it.
        AProps.FreshCoef = double(float(r.Out.value("fresh_koef").toDouble()));
        AProps.FreshDelaySec = r.Out.value("fresh_delay_in_sec").toInt();
        AProps.SampleRateSec = r.Out.value("sample_rate_in_sec").toInt();
        AProps.LastSenderAddress = r.Out.value("last_sample_from_ip").toString();
        AProps.BufferedMode = r.Out.value("is_buffered_mode").toBool();
        AProps.BufferedMaxMsgCount = r.Out.value("buffered_mode_max_msg_cnt").toInt();
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot get device properties]") + causeOf(e));
    }
}

// Sends only the editable part of the record. The sample rate, the last sender address and the
// buffered mode fields, which GetDeviceProperties fills, are not written back. The coefficient
// goes out as the double it is, while the getter rounds through float, so 0.1 passed through that
// rounding becomes 0.10000000149011612.
void TQuorDMMSSQL::SetDeviceProperties(const TQuorDeviceProperties &AProps)
{
    try {
        MainSession().Call("procSetDeviceProperties",
                           {{"serial_number", int(AProps.SerialNumber)}, {"enabled_for_viewer", AProps.Enabled},
                            {"friendly_name", AProps.FriendlyName}, {"description", AProps.Description},
                            {"fresh_use_koef", AProps.FreshCoefUsed}, {"fresh_koef", AProps.FreshCoef},
                            {"fresh_delay_in_sec", AProps.FreshDelaySec}});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot set device properties]") + causeOf(e));
    }
}

void TQuorDMMSSQL::GetChannelProperties(TQuorChannelProperties &AProps)
{
    // As with devices, the clear comes first and IdChannel must survive it, because the next
    // statement asks for that channel.
    AProps.ClearBase();
    try {
        const TQuorProcResult r = MainSession().Call("procGetChannelProperties", {{"id_virtual_channel", AProps.IdChannel}});
        // No output is checked for null here. A null or absent value converts to false, 0 or an
        // empty string, so it cannot be told apart from a real one.
        AProps.Enabled = r.Out.value("enabled_for_viewer").toBool();
        AProps.FriendlyName = r.Out.value("friendly_name").toString();
        AProps.DeviceChannelName = r.Out.value("sms_dev_chan_name").toString();
        AProps.Description = r.Out.value("description").toString();
        // Three groups arrive together: whether the channel has compression settings of its own,
        // the current settings, and the defaults. The defaults are for reading only, as
        // SetChannelProperties does not send them.
        AProps.OacConfExists = r.Out.value("exists_online_acq_compress_conf").toBool();
        AProps.OacEnabled = r.Out.value("compress_enabled").toBool();
        AProps.OacAnalogBias = r.Out.value("anlg_bias").toDouble();
        AProps.OacMaxGapSec = r.Out.value("max_gap_in_sec").toInt();
        AProps.OacEnabledDefault = r.Out.value("def_compress_enabled").toBool();
        AProps.OacAnalogBiasDefault = r.Out.value("def_anlg_bias").toDouble();
        AProps.OacMaxGapSecDefault = r.Out.value("def_max_gap_in_sec").toInt();
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot get channel properties]") + causeOf(e));
    }
}

// The compression values are sent along with exists_online_acq_compress_conf even when that flag
// is false. It is left to the procedure to decide what they mean then.
void TQuorDMMSSQL::SetChannelProperties(const TQuorChannelProperties &AProps)
{
    try {
        MainSession().Call("procSetChannelProperties",
                           {{"id_virtual_channel", AProps.IdChannel}, {"enabled_for_viewer", AProps.Enabled},
                            {"friendly_name", AProps.FriendlyName}, {"sms_dev_chan_name", AProps.DeviceChannelName},
                            {"description", AProps.Description},
                            {"exists_online_acq_compress_conf", AProps.OacConfExists},
                            {"compress_enabled", AProps.OacEnabled}, {"anlg_bias", AProps.OacAnalogBias},
                            {"max_gap_in_sec", AProps.OacMaxGapSec}});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot set channel properties]") + causeOf(e));
    }
}

void TQuorDMMSSQL::SelectOacConf(std::vector<TOacConfListItem> &AList)
{
    // Cleared ahead of the call, so a failed call leaves an empty list and a second call does not
    // append to the first result.
    AList.clear();
    try {
        const TQuorRowSet rows = MainSession().Call("procSelectOacConf").Rows;
        for (int i = 0; i < rows.RecordCount(); ++i) {
            TOacConfListItem it;
            // The database id is translated to the model's data type here; GetOacConf and
            // SetOacConf go the other way with GetDbIdDataType. Keep the two mappings in step, or
            // an entry picked from this list would address another configuration.
            it.DataType = GetDataType(rows.Value(i, "id_data_type").toInt());
            it.DevMask = rows.Value(i, "dev_mask").toInt();
            it.MaxGapInSec = rows.Value(i, "max_gap_in_sec").toInt();
            it.AnlgBias = rows.Value(i, "anlg_bias").toDouble();
            it.CompressEnabled = rows.Value(i, "compress_enabled").toBool();
            it.IsDefault = rows.Value(i, "is_default").toBool();
            it.Quantity = rows.Value(i, "quantity").toString();
            it.IdSensAttribute = rows.Value(i, "id_sens_attribute").toInt();
            AList.push_back(it);
        }
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot select online acquisition compress configuration]") + causeOf(e));
    }
}

void TQuorDMMSSQL::GetOacConf(TQuorOacConf &AConf)
{
    // DataType and IdSensAttribute are inputs and together select the configuration; the caller
    // sets them beforehand. The remaining fields are assigned only once the call has returned, so
    // an exception from it leaves the record untouched.
    try {
        const TQuorProcResult r = MainSession().Call(
            "procGetOacConf", {{"id_data_type", GetDbIdDataType(AConf.DataType)}, {"id_sens_attribute", AConf.IdSensAttribute}});
        AConf.ExistsUserConf = r.Out.value("exists_user_conf").toBool();
        AConf.CompressEnabled = r.Out.value("compress_enabled").toBool();
        AConf.AnlgBias = r.Out.value("anlg_bias").toDouble();
        AConf.MaxGapInSec = r.Out.value("max_gap_in_sec").toInt();
        AConf.DefCompressEnabled = r.Out.value("def_compress_enabled").toBool();
        AConf.DefAnlgBias = r.Out.value("def_anlg_bias").toDouble();
        AConf.DefMaxGapInSec = r.Out.value("def_max_gap_in_sec").toInt();
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot get online acquisition compress configuration]") + causeOf(e));
    }
}

void TQuorDMMSSQL::SetOacConf(const TQuorOacConf &AConf)
{
    // The three default values that GetOacConf reads are not sent, so changing them in AConf has
    // no effect here.
    try {
        MainSession().Call("procSetOacConf",
                           {{"id_data_type", GetDbIdDataType(AConf.DataType)}, {"id_sens_attribute", AConf.IdSensAttribute},
                            {"exists_user_conf", AConf.ExistsUserConf}, {"compress_enabled", AConf.CompressEnabled},
                            {"anlg_bias", AConf.AnlgBias}, {"max_gap_in_sec", AConf.MaxGapInSec}});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot set online acquisition compress configuration]") + causeOf(e));
    }
}

// Each argument is handled on its own, so one setting can be changed without knowing the others.
// For example, (0, 1, 2) sends true for the first, false for the second and null for the third.
void TQuorDMMSSQL::SetGlobalConf(int AOnlineAcqCompressEnabled, int ACompressStoreAllChansWhenOne, int AUserViewsEnabled)
{
    try {
        MainSession().Call("procSetGlobalConf", {{"online_acq_compress_enabled", triState(AOnlineAcqCompressEnabled)},
                                                 {"compress_store_all_chans_when_one", triState(ACompressStoreAllChansWhenOne)},
                                                 {"user_views_enabled", triState(AUserViewsEnabled)}});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot set global database configuration]") + causeOf(e));
    }
}

TQuorRowSet TQuorDMMSSQL::GetEventLogQuery()
{
    // The settings connection: a session of its own on the main parameters, closed when done.
    TConnParams p;
    ReadConnDefParams(p);
    // The unique_ptr ends the session when the function returns, also when Select throws. The
    // returned row set outlives it and so must not need the connection. There is no catch, so a
    // failure goes to the caller and not to DoError.
    std::unique_ptr<TQuorMssqlSession> s = settingsSession(p, false);
    return s->Select(quormssql::statement("EventLog"));
}

// ---- alarm notifications ----

bool TQuorDMMSSQL::DANInsertConf(const TQuorDANConf &AConf, int &AIdConf)
{
    // There are three outcomes: true with the new id, false for a refusal, and false after DoError
    // has been told of a failure. AIdConf is written only in the first, so the caller must not use
    // it after a false.
    try {
        const TQuorProcResult r = MainSession().Call("procDANInsertConf", danFields(AConf));
        if (!zeroOne(r.ReturnValue))
            return false;
        AIdConf = r.Out.value("id_conf").toInt();
        return true;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Insert DAN conf failed]") + causeOf(e));
        return false;
    }
}

bool TQuorDMMSSQL::DANUpdateConf(const TQuorDANConf &AConf)
{
    try {
        // A copy of the common fields that is completed with the key of the row to change. As with
        // the insert, false covers both a refusal and a failure, and only the failure passes
        // through DoError.
        QVariantMap in = danFields(AConf);
        in.insert("id_conf", AConf.IdConf);
        return zeroOne(MainSession().Call("procDANUpdateConf", in).ReturnValue);
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Update DAN conf failed]") + causeOf(e));
        return false;
    }
}

void TQuorDMMSSQL::DANDeleteConf(int AIdConf)
{
    try {
        MainSession().Call("procDANDeleteConf", {{"id_conf", AIdConf}});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Delete DAN conf failed]") + causeOf(e));
    }
}

// The common body of the procedures that tie two ids together, for notification configurations,
// views and groups. AOwner and AMember are the parameter names of the given procedure and must
// match it exactly. With "id_view", 5, "serial_number", 1200, operation 1 and AAll false it sends
// id_view 5, serial_number 1200, delete true and all false. The procedure's return value is not
// looked at, so only an exception counts as failure.
void TQuorDMMSSQL::runBind(const char *AProc, const char *AOwner, int AOwnerId, const char *AMember, int AMemberId,
                           int AOperation, bool AAll, const char *AFailure)
{
    try {
        MainSession().Call(AProc, {{QString::fromLatin1(AOwner), AOwnerId},
                                   {QString::fromLatin1(AMember), AMemberId},
                                   {"delete", AOperation == 1},
                                   {"all", AAll}});
    } catch (const std::exception &e) {
        // AFailure is a pattern, with %1 for the verb and %2 for the cause. Both are filled by one
        // arg call, which replaces them in a single pass; chained calls would also replace a "%1"
        // that happened to stand in the cause text.
        DoError(QString::fromLatin1(AFailure).arg(opWord(AOperation), causeOf(e)));
    }
}

void TQuorDMMSSQL::DANInsDelConfUserBind(int AIdConf, int AIdUser, int AOperation, bool AAll)
{
    runBind("procDANInsDelConfUserBind", "id_conf", AIdConf, "id_user", AIdUser, AOperation, AAll,
            "[%1 bind tabDANConfUserBind failed] %2");
}

void TQuorDMMSSQL::DANInsDelConfGroupBind(int AIdConf, int AIdGroup, int AOperation, bool AAll)
{
    runBind("procDANInsDelConfGroupBind", "id_conf", AIdConf, "id_group", AIdGroup, AOperation, AAll,
            "[%1 bind tabDANConfGroupBind failed] %2");
}

// Does not go through runBind because its procedure takes an extra "include" flag and calls the
// last parameter "delete_all" where the others say "all".
void TQuorDMMSSQL::DANInsDelChanRestrict(int AIdConf, int AIdVirtualChannel, bool AInclude, int AOperation,
                                         bool ADeleteAll)
{
    try {
        MainSession().Call("procDANInsDelChanRestrict",
                           {{"id_conf", AIdConf}, {"id_virtual_channel", AIdVirtualChannel}, {"include", AInclude},
                            {"delete", AOperation == 1}, {"delete_all", ADeleteAll}});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[%1 DAN Channel Restriction failed] %2").arg(opWord(AOperation), causeOf(e)));
    }
}

void TQuorDMMSSQL::GetDANChanRestricts(int AIdConf, bool AInclude, TQuorChannelInfoList *AChList)
{
    try {
        // Checked inside the try so that a missing list is reported through DoError like a
        // database failure, before any query is run.
        if (!AChList)
            throw EQuorOdbc(QStringLiteral("Parameter AChList not assigned."));
        const TQuorRowSet r = MainSession().Select(
            quormssql::statement("DANChanRestricts"),
            {AIdConf, AInclude});
        // A restriction may name a channel the list does not hold (another user's view, a
        // channel removed since): it is passed over, and the channels after it still count.
        std::set<int> ids;
        // Column 0 of the statement must be the channel id. The set drops duplicates and lets the
        // list be walked once, with a quick lookup for each channel, instead of once for each row.
        for (int i = 0; i < r.RecordCount(); ++i)
            ids.insert(r.Value(i, 0).toInt());
        // Channels are only ever switched on here. One that was already selected and is not among
        // the ids stays selected, so the caller has to clear the selection first if it wants
        // exactly the stored restrictions. With ids 3 and 7 and a list of channels 3 and 5,
        // channel 3 is selected and 5 keeps its state.
        for (TQuorChannelInfo *c : *AChList)
            if (ids.count(c->GetDbIdChannel()) > 0)
                c->SetSelected(true);
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot get channel restrictions]") + causeOf(e));
    }
}

TQuorRowSet TQuorDMMSSQL::GetDANConfsQuery()
{
    // Like the other methods that return a row set, this has no catch: an exception from the
    // session reaches the caller, who must handle it, and DoError is not called.
    return MainSession().Select(quormssql::statement("DANConfs"));
}

// The id is bound as a parameter by position, so the list in braces must follow the order of the
// placeholders in the statement. The same holds for the other queries that take an id.
TQuorRowSet TQuorDMMSSQL::GetDANConfUserBindsQuery(int AIdConf)
{
    // Here the parenthesis follows the name without a blank.
    return MainSession().Select(
        quormssql::statement("DANConfUserBinds"),
        {AIdConf});
}

TQuorRowSet TQuorDMMSSQL::GetDANConfGrpBindsQuery(int AIdConf)
{
    return MainSession().Select(quormssql::statement("DANConfGroupBinds"),
                                {AIdConf});
}

// ---- user views ----

TQuorRowSet TQuorDMMSSQL::GetUVViewsQuery()
{
    // No view of this database is an administrator's.
    return MainSession().Select(
        quormssql::statement("UVViews"));
}

TQuorRowSet TQuorDMMSSQL::GetUVViewUsersBindsQuery(int AIdView)
{
    // Here the nick is shown as stored.
    return MainSession().Select(
        quormssql::statement("UVViewUserBinds"),
        {AIdView});
}

TQuorRowSet TQuorDMMSSQL::GetUVViewGroupBindsQuery(int AIdView)
{
    return MainSession().Select(quormssql::statement("UVViewGroupBinds"),
                                {AIdView});
}

bool TQuorDMMSSQL::UVInsertView(const QString &AName, int &AIdView)
{
    // Follows the same pattern as DANInsertConf: AIdView is set only when the result is true, and
    // a refused name gives false without an error report.
    try {
        const TQuorProcResult r = MainSession().Call("procUVInsertView", {{"name", AName}});
        if (!zeroOne(r.ReturnValue))
            return false;
        AIdView = r.Out.value("id_view").toInt();
        return true;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Insert UV view failed]") + causeOf(e));
        return false;
    }
}

bool TQuorDMMSSQL::UVUpdateView(int AIdView, const QString &AName)
{
    try {
        // False alone does not tell whether the view was refused or the call failed; DoError is
        // reached only for the failure.
        return zeroOne(MainSession().Call("procUVUpdateView", {{"id_view", AIdView}, {"name", AName}}).ReturnValue);
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Update UV view failed]") + causeOf(e));
        return false;
    }
}

void TQuorDMMSSQL::UVDeleteView(int AIdView)
{
    try {
        MainSession().Call("procUVDeleteView", {{"id_view", AIdView}});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Delete UV view failed]") + causeOf(e));
    }
}

void TQuorDMMSSQL::UVInsDelViewUserBind(int AIdView, int AIdUser, int AOperation, bool AAll)
{
    runBind("procUVInsDelViewUserBind", "id_view", AIdView, "id_user", AIdUser, AOperation, AAll,
            "[%1 UV bind tabUVViewUserBind failed] %2");
}

// Marks the channels of the devices bound to the view. The binding is stored per device while the
// list holds channels, so the match is made on the serial number and not on the channel id as in
// GetDANChanRestricts.
void TQuorDMMSSQL::GetUVViewDevsBinds(int AIdView, TQuorChannelInfoList *AChList)
{
    try {
        if (!AChList)
            throw EQuorOdbc(QStringLiteral("Parameter AChList not assigned."));
        const TQuorRowSet r = MainSession().Select(
            quormssql::statement("UVViewDeviceBinds"), {AIdView});
        for (int i = 0; i < r.RecordCount(); ++i) {
            const int serial = r.Value(i, 0).toInt();
            // The loop does not stop at the first match, because several channels can share one
            // serial number: a bound device 1200 with three channels in the list selects all
            // three. Channels of other devices keep their state, and a serial number with no
            // channel in the list is passed over.
            for (TQuorChannelInfo *c : *AChList)
                if (c->GetSerialNumber() == serial)
                    c->SetSelected(true);
        }
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot get channel restrictions]") + causeOf(e));
    }
}

// The member of this binding is a device, so the serial number takes the place that a user or
// group id has in the other bindings.
void TQuorDMMSSQL::UVInsDelViewDevBind(int AIdView, int ASerialNumber, int AOperation, bool AAll)
{
    runBind("procUVInsDelViewDevBind", "id_view", AIdView, "serial_number", ASerialNumber, AOperation, AAll,
            "[%1 UV bind tabUVViewDeviceBind failed] %2");
}

void TQuorDMMSSQL::UVInsDelViewGroupBind(int AIdView, int AIdGroup, int AOperation, bool AAll)
{
    runBind("procUVInsDelViewGroupBind", "id_view", AIdView, "id_group", AIdGroup, AOperation, AAll, "%1%2");
}

// Takes one device per call and returns nothing, so a caller storing several repeats it and learns
// of a failure only through DoError.
void TQuorDMMSSQL::UVInsertPreDev(int AIdView, int ASerialNumber)
{
    try {
        MainSession().Call("procUVInsertPreDev", {{"id_view", AIdView}, {"serial_number", ASerialNumber}});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[procUVInsertPreDev failed] ") + causeOf(e));
    }
}

void TQuorDMMSSQL::UVDeleteAllPreDev(int AIdView)
{
    try {
        MainSession().Call("procUVDeleteAllPreDev", {{"id_view", AIdView}});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[procUVDeletePreDev failed] ") + causeOf(e));
    }
}

TQuorRowSet TQuorDMMSSQL::GetUVViewPreDevsQuery(int AIdView)
{
    return MainSession().Select(quormssql::statement("UVViewPreDevices"),
                                {AIdView});
}

// ---- users and groups ----

TQuorRowSet TQuorDMMSSQL::GetUsersQuery()
{
    return MainSession().Select(quormssql::statement("Users"));
}

TQuorRowSet TQuorDMMSSQL::GetUserGroupsQuery()
{
    return MainSession().Select(quormssql::statement("UserGroups"));
}

TQuorRowSet TQuorDMMSSQL::GetGroupUserBindsQuery(int AIdGroup)
{
    return MainSession().Select(
        quormssql::statement("GroupUserBinds"),
        {AIdGroup});
}

// AUser.Password holds the plain password and is hashed while the parameters are built, so the
// procedure receives only the hash. This happens inside the try, so a failure in hashing is
// reported as a failed insert and no user is added.
bool TQuorDMMSSQL::InsertUser(const TQuorUserRec &AUser, int &AIdUser)
{
    try {
        const TQuorProcResult r = MainSession().Call(
            "procInsertUser", {{"name", AUser.Name}, {"surname", AUser.Surname}, {"email", AUser.Email},
                               {"phone", AUser.Phone}, {"nick", AUser.Nick},
                               {"password", quordb::hashPassword(AUser.Password)}});
        if (!zeroOne(r.ReturnValue))
            return false;
        // Read only after zeroOne has accepted the result; after a refusal or a failure AIdUser
        // keeps the caller's value.
        AIdUser = r.Out.value("id_user").toInt();
        return true;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Insert user failed]") + causeOf(e));
        return false;
    }
}

bool TQuorDMMSSQL::UpdateUser(const TQuorUserRec &AUser, bool AChangePassword)
{
    try {
        // Without AChangePassword a null string is sent and AUser.Password is ignored, so a caller
        // editing only the name or phone need not know the password. With the flag set, even an
        // empty password goes through hashPassword and is not sent as null, so the flag alone
        // decides, not the content of the field.
        const QVariant password = AChangePassword ? QVariant(quordb::hashPassword(AUser.Password))
                                                  : QVariant(QMetaType::fromType<QString>());
        return zeroOne(MainSession()
                           .Call("procUpdateUser", {{"id_user", AUser.IdUser}, {"name", AUser.Name},
                                                    {"email", AUser.Email}, {"phone", AUser.Phone},
                                                    {"surname", AUser.Surname}, {"nick", AUser.Nick},
                                                    {"password", password}})
                           .ReturnValue);
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Update user failed]") + causeOf(e));
        return false;
    }
}

void TQuorDMMSSQL::DeleteUser(int AIdUser)
{
    try {
        MainSession().Call("procDeleteUser", {{"id_user", AIdUser}});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Delete user failed]") + causeOf(e));
    }
}

// Unlike InsertUser there is no refusal result: the procedure's return value is not examined and
// the method returns nothing.
void TQuorDMMSSQL::InsertUserGroup(const QString &AName, int &AIdGroup)
{
    try {
        // The assignment happens after the call has returned, so an exception leaves AIdGroup as
        // it was. If the procedure gives back no id, the conversion yields 0.
        AIdGroup = MainSession().Call("procInsertUserGroup", {{"name", AName}}).Out.value("id_group").toInt();
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Insert user group failed]") + causeOf(e));
    }
}

// Also without a refusal result; a caller that must know whether the rename worked has only
// DoError to go by.
void TQuorDMMSSQL::UpdateUserGroup(int AIdGroup, const QString &AName)
{
    try {
        MainSession().Call("procUpdateUserGroup", {{"id_group", AIdGroup}, {"name", AName}});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Update user group failed]") + causeOf(e));
    }
}

void TQuorDMMSSQL::DeleteUserGroup(int AIdGroup)
{
    try {
        MainSession().Call("procDeleteUserGroup", {{"id_group", AIdGroup}});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Delete user group failed]") + causeOf(e));
    }
}

// The group is the owner and the user the member. Swapping the two pairs of arguments would still
// compile, since both ids are plain ints, so keep each name next to its own id.
void TQuorDMMSSQL::InsDelGroupUserBind(int AIdGroup, int AIdUser, int AOperation, bool AAll)
{
    runBind("procInsDelGroupUserBind", "id_group", AIdGroup, "id_user", AIdUser, AOperation, AAll,
            "[%1 bind tabGroupUserBind failed] %2");
}
