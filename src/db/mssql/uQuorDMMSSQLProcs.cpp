/*
 * Keeps one table of stored procedures and turns an entry of it into a call to the server. A
 * session method finds the entry by name, builds the batch text and the bind list from the same
 * parameter order, runs both on its ODBC connection and splits the result sets into return value,
 * outputs and rows. The entry's schema also decides whether a call is sent again after a lost
 * link, so editing the table can change retry behaviour. The table is built once and stays fixed;
 * a session's changing state is its connection, which is closed and opened again as links fail.
 */
#include "db/mssql/uQuorDMMSSQLProcs.h"

#include <cstring>

// Joined without delimiters, which holds as long as schema and name in the table are plain
// identifiers; a name with a space or bracket would have to go through quoteIdent.
QString TMssqlProc::FullName() const { return QString::fromLatin1(Schema) + QLatin1Char('.') + QString::fromLatin1(Name); }

namespace quormssql {

namespace {
// Matches none of typedNull's tests, so a null list is sent as a text NULL.
constexpr const char *kIds = "varchar(2500)";
// Three fractional digits, that is milliseconds. typedNull knows it by its "datetime" prefix, so
// the precision can change without touching that function.
constexpr const char *kTime = "datetime2(3)";
} // namespace

namespace {

// The procedures the viewer itself calls.
std::vector<TMssqlProc> viewerProcedures()
{
    // The order inside a parameter list is the order of the "?" placeholders and of the binds, so
    // both follow when an entry is rearranged. The flag after the name must be true for a
    // procedure whose rows the caller wants: with false, splitResults leaves Rows empty even if
    // the server sent some.
    std::vector<TMssqlProc> t = {
        {"dbo", "procVerifyAllObjects", false,
         {{"version_major", "int", false}, {"version_minor", "int", false}, {"all_exists", "bit", true},
          {"keys_ok", "bit", true}, {"version_check_result", "int", true}}},
        {"dbo", "procSelectDbGuid", true, {}},
        {"dbo", "procSelectDevicesVirtChans", true,
         {{"serial_number", "int", false}, {"disable_filter", "bit", false}, {"order", "int", false},
          {"id_user", "int", false}, {"apply_uv_filter", "bit", false}}},
        {"dbo", "procSelectDevicesVirtChansDataBounds", true, {{"disable_filter", "bit", false}, {"order", "int", false}}},
        {"dbo", "procGetFirstLastDataDate", false,
         {{"id_virt_chan_enum", kIds, false}, {"time_shift", "int", false}, {"first_date", kTime, true},
          {"last_date", kTime, true}}},
        {"dbo", "procIsAnyData", false, {{"id_virt_chan_enum", kIds, false}, {"data_exists", "bit", true}}},
        {"dbo", "procSelectFlatData", true,
         {{"id_virt_chan_enum", kIds, false}, {"first_date", kTime, false}, {"last_date", kTime, false},
          {"time_shift", "int", false}}},
        {"dbo", "procSelectOnlineFlatData", true,
         {{"id_virt_chan_enum", kIds, false}, {"hist_len_in_sec", "int", false}, {"time_shift", "int", false}}},
        {"dbo", "procSelectLastAlarmStates", true,
         {{"id_virt_chan_enum", kIds, false}, {"first_date", kTime, false}, {"time_shift", "int", false}}},
        {"dbo", "procSelectMarginSampleBinDateState", false,
         {{"id_virtual_channel", "int", false}, {"margin_date", kTime, false}, {"time_shift", "int", false},
          {"pre_margin", "bit", false}, {"date_time", kTime, true}, {"state", "bit", true}, {"interrupt", "bit", true}}},
        {"dbo", "procSelectOnlineValues", true,
         {{"time_shift", "int", false}, {"id_user", "int", false}, {"apply_uv_filter", "bit", false}}},
        {"quor_restricted_writer", "procInsUpdNote", false,
         {{"id_virtual_channel", "int", false}, {"date_time", kTime, false}, {"note", "nvarchar(4000)", false},
          {"id_user", "int", false}}},
        {"dbo", "procSelectNote", false,
         {{"id_virtual_channel", "int", false}, {"date_time", kTime, false}, {"note", "nvarchar(4000)", true},
          {"insert_date", kTime, true}, {"user_str", "nvarchar(255)", true}, {"id_note", "int", true}}},
        {"quor_restricted_writer", "procInsertEvent", false,
         {{"id_event_level", "int", false}, {"id_event_type", "int", false}, {"description", "nvarchar(max)", false},
          {"id_user", "int", false}, {"origin", "nvarchar(255)", false}}},
        {"dbo", "procUVCanLogIn", false,
         {{"nick", "nvarchar(255)", false}, {"password", "nvarchar(255)", false}, {"id_user", "int", true}}},
        {"dbo", "procGetGlobalConf", false,
         {{"online_acq_compress_enabled", "bit", true}, {"compress_store_all_chans_when_one", "bit", true},
          {"user_views_enabled", "bit", true}}},
    };
    return t;
}

// An input's type never enters the batch text; of the functions here only typedNull reads it, to
// choose the type of a NULL.
TMssqlParam in(const char *name, const char *type) { return {name, type, false}; }
// An output's type is copied into the batch's DECLARE, so a length shorter than the procedure's
// own would cut the value on its way back.
TMssqlParam out(const char *name, const char *type) { return {name, type, true}; }

// Any schema other than "dbo" makes isReader false, so procedures listed with this one are not
// sent again after a lost link.
constexpr const char *w = "quor_writer";

TMssqlParam channelParam() { return in("id_virtual_channel", "int"); }

// An owner's bind of a member: add or remove one, or all.
std::vector<TMssqlParam> bindParams(const char *owner, const char *member)
{
    // All four are inputs and callBinds insists on each, so a caller that sets "all" still has to
    // pass the member, if only as a null. For example, ("id_conf", "id_user") gives id_conf int,
    // id_user int, delete bit, all bit.
    return {in(owner, "int"), in(member, "int"), in("delete", "bit"), in("all", "bit")};
}

// Writing readings, devices, channels and sources; batches, deleting and compression.
std::vector<TMssqlProc> readingProcedures()
{
    const TMssqlParam ch = channelParam(), at = in("date_time", kTime), src = in("id_source", "int"),
                      intr = in("interrupt", "bit");
    // Shared by the batch procedures, which are marked as returning rows because their two counts
    // come back as a row and not as outputs.
    const std::vector<TMssqlParam> batch{src, in("rows_cnt", "int"), in("enc_data", "varbinary(max)")};
    // One signature for the whole compression family: CompressDataPart picks the procedure by data
    // kind but always sends the same four inputs and reads the same four outputs, so an entry with
    // other parameters would break it.
    const std::vector<TMssqlParam> compress{ch, in("max_rec_cnt", "int"), in("from", kTime), in("max_to", kTime),
                                            out("last", kTime), out("completed", "bit"), out("processed", "int"),
                                            out("erased", "int")};
    // procGetExistsSource is the one entry here in "dbo", which lets its call be repeated after a
    // lost link, while the inserts, deletes and compressions around it are sent once.
    return {
        {w, "procInsertRQDataAnalog", false,
         {ch, in("id_rq_analog_record_type", "tinyint"), at, src, in("id_rq_process", "int"), in("value", "float"), intr,
          in("alarm_1", "bit"), in("alarm_2", "bit")}},
        {w, "procInsertRQDataBinary", false,
         {ch, at, src, in("state", "bit"), intr, in("alarm_1", "bit"), in("alarm_2", "bit")}},
        {w, "procInsertRQAlarm", false,
         {ch, at, src, in("id_rq_user_pin", "int"), in("state", "bit"), in("rec_end", "bit"), in("pwr_dn", "bit"),
          in("keyb", "bit"), in("pc", "bit"), in("alarms_1", "binary(2)"), in("alarms_2", "binary(2)"), intr}},
        {w, "procInsertLogger", false,
         {in("serial_number", "int"), in("name", "nvarchar(32)"), in("code", "int"), src}},
        {w, "procInsertLoggerChannel", false,
         {in("serial_number", "int"), in("phys_chan_number", "int"), in("description", "nvarchar(20)"),
          in("data_unit", "nvarchar(10)"), in("decimal_places", "int"), in("computed", "bit"),
          in("bin_desc_0", "nvarchar(16)"), in("bin_desc_1", "nvarchar(16)"), in("binary", "bit"), src,
          out("id_virtual_channel", "int"), out("id_data_type", "int")}},
        {w, "procInsertLoggerDataAnalog", false, {ch, at, src, in("value", "float"), intr}},
        {w, "procInsertLoggerDataBinary", false, {ch, at, src, in("state", "bit"), intr}},
        {w, "procInsertLoggerDataAnalogBatch", true, batch},
        {w, "procInsertLoggerDataBinaryBatch", true, batch},
        {w, "procInsertSource", false,
         {in("id_source_type", "int"), in("name", "nvarchar(255)"), in("description", "nvarchar(255)"),
          in("start_time", kTime), in("end_time", kTime), out("id_source", "int")}},
        {w, "procInsertRQ", false,
         {in("serial_number", "int"), in("name", "nvarchar(32)"), in("production_date", kTime),
          in("production_serie", "nvarchar(32)"), in("code", "tinyint"), src, in("online", "bit"),
          in("sample_rate_in_sec", "int"), in("last_sample_from_ip", "nvarchar(64)")}},
        {w, "procInsertRQUserPIN", false,
         {in("user_name", "nvarchar(15)"), in("PIN", "int"), in("serial_number", "int"), out("id_rq_user_pin", "int")}},
        {w, "procInsertRQChannel", false,
         {in("serial_number", "int"), in("phys_chan_number", "int"), in("description", "nvarchar(20)"),
          in("data_unit", "nvarchar(10)"), in("decimal_places", "int"), in("bin_desc_0", "nvarchar(16)"),
          in("bin_desc_1", "nvarchar(16)"), in("mod_class", "int"), in("id_data_origin", "int"), in("nelinf", "int"),
          in("unit_code", "int"), in("processes_enabled", "bit"), in("process_num_enabled", "binary(2)"), src,
          out("id_virtual_channel", "int"), out("id_data_type", "int")}},
        {w, "procInsertRQProcess", false,
         {in("serial_number", "int"), in("proc_name", "nvarchar(50)"), out("id_rq_process", "int")}},
        {w, "procInsertRQDataAnalogBatch", true, batch},
        {w, "procInsertRQDataBinaryBatch", true, batch},
        {w, "procInsertRQAlarmBatch", true, batch},
        {"dbo", "procGetExistsSource", false, {in("id_source_type", "int"), in("name", "nvarchar(255)")}},
        {w, "procDeleteByChannel", false, {ch, in("from", kTime), in("delete_all", "bit")}},
        {w, "procCompressRqDataAnalogPart", false, compress},
        {w, "procCompressRqDataBinaryPart", false, compress},
        {w, "procCompressSensDataAnalogPart", false, compress},
        {w, "procCompressSensDataBinaryPart", false, compress},
        {w, "procCompressMulDataAnalogPart", false, compress},
        {w, "procCompressMulDataBinaryPart", false, compress},
        {w, "procCompressTarnDataAnalogPart", false, compress},
        {w, "procCompressTarnDataBinaryPart", false, compress},
        {w, "procCompressWifiSensDataAnalogPart", false, compress},
    };
}

// Device, channel, compression and global properties; alarm notifications.
std::vector<TMssqlProc> settingsProcedures()
{
    const TMssqlParam ch = channelParam();
    // Insert and update share these sixteen fields, so a field added here reaches both procedures
    // and has to be supplied by the callers of both.
    const std::vector<TMssqlParam> danFields{
        in("name", "nvarchar(100)"), in("watch_all_chans", "bit"), in("notify_on_raise", "bit"),
        in("notify_on_finish", "bit"), in("notify_periodicaly", "bit"), in("period_duration_in_minutes", "int"),
        in("periodic_notif_when_no_alarm", "bit"), in("notify_by_email", "bit"), in("notify_by_sms", "bit"),
        in("sms_hi_priority", "bit"), in("id_notif_by_email_type", "int"), in("id_notif_by_sms_type", "int"),
        in("email_user_note", "nvarchar(255)"), in("sms_user_note", "nvarchar(255)"),
        in("period_cron_expr", "nvarchar(100)"), in("cron_expr", "nvarchar(100)")};
    // The first list is taken by value and extended as a copy, so danFields is still unchanged
    // when the second entry uses it. Insert becomes the sixteen fields plus the output id_conf,
    // with 16 placeholders; update becomes the input id_conf plus the fields, with 17.
    auto plus = [](std::vector<TMssqlParam> a, const std::vector<TMssqlParam> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto bind = bindParams;
    // The reading and the setting procedure of a pair do not mirror each other. For a device,
    // sample_rate_in_sec, last_sample_from_ip and the two buffered mode values can be read but are
    // no inputs of the setter, and passing one raises in callBinds. The def_ values of a channel
    // are read-only in the same way.
    return {
        {"dbo", "procGetDeviceProperties", false,
         {in("serial_number", "int"), out("enabled_for_viewer", "bit"), out("friendly_name", "nvarchar(100)"),
          out("description", "nvarchar(255)"), out("fresh_use_koef", "bit"), out("fresh_koef", "float"),
          out("fresh_delay_in_sec", "int"), out("sample_rate_in_sec", "int"), out("last_sample_from_ip", "nvarchar(64)"),
          out("is_buffered_mode", "bit"), out("buffered_mode_max_msg_cnt", "int")}},
        {w, "procSetDeviceProperties", false,
         {in("serial_number", "int"), in("enabled_for_viewer", "bit"), in("friendly_name", "nvarchar(100)"),
          in("description", "nvarchar(255)"), in("fresh_use_koef", "bit"), in("fresh_koef", "float"),
          in("fresh_delay_in_sec", "int")}},
        {"dbo", "procGetChannelProperties", false,
         {ch, out("enabled_for_viewer", "bit"), out("friendly_name", "nvarchar(100)"),
          out("sms_dev_chan_name", "nvarchar(100)"), out("description", "nvarchar(255)"),
          out("exists_online_acq_compress_conf", "bit"), out("compress_enabled", "bit"), out("anlg_bias", "float"),
          out("max_gap_in_sec", "int"), out("def_compress_enabled", "bit"), out("def_anlg_bias", "float"),
          out("def_max_gap_in_sec", "int")}},
        {w, "procSetChannelProperties", false,
         {ch, in("enabled_for_viewer", "bit"), in("friendly_name", "nvarchar(100)"), in("sms_dev_chan_name", "nvarchar(100)"),
          in("description", "nvarchar(255)"), in("exists_online_acq_compress_conf", "bit"), in("compress_enabled", "bit"),
          in("anlg_bias", "float"), in("max_gap_in_sec", "int")}},
        {"dbo", "procSelectOacConf", true, {}},
        {"dbo", "procGetOacConf", false,
         {in("id_data_type", "int"), in("id_sens_attribute", "int"), out("exists_user_conf", "bit"),
          out("compress_enabled", "bit"), out("anlg_bias", "float"), out("max_gap_in_sec", "int"),
          out("def_compress_enabled", "bit"), out("def_anlg_bias", "float"), out("def_max_gap_in_sec", "int")}},
        {w, "procSetOacConf", false,
         {in("id_data_type", "int"), in("id_sens_attribute", "int"), in("exists_user_conf", "bit"),
          in("compress_enabled", "bit"), in("anlg_bias", "float"), in("max_gap_in_sec", "int")}},
        {w, "procSetGlobalConf", false,
         {in("online_acq_compress_enabled", "bit"), in("compress_store_all_chans_when_one", "bit"),
          in("user_views_enabled", "bit")}},
        {w, "procDANInsertConf", false, plus(danFields, {out("id_conf", "int")})},
        {w, "procDANUpdateConf", false, plus({in("id_conf", "int")}, danFields)},
        {w, "procDANDeleteConf", false, {in("id_conf", "int")}},
        {w, "procDANInsDelConfUserBind", false, bind("id_conf", "id_user")},
        {w, "procDANInsDelConfGroupBind", false, bind("id_conf", "id_group")},
        {w, "procDANInsDelChanRestrict", false,
         {in("id_conf", "int"), ch, in("include", "bit"), in("delete", "bit"), in("delete_all", "bit")}},
    };
}

// User views, users and groups with their binds.
std::vector<TMssqlProc> accessProcedures()
{
    auto bind = bindParams;
    // Insert and update of a user list surname at different places. Callers do not notice, since
    // inputs are given by name and the batch names every argument.
    return {
        {w, "procUVInsertView", false, {in("name", "nvarchar(100)"), out("id_view", "int")}},
        {w, "procUVUpdateView", false, {in("id_view", "int"), in("name", "nvarchar(100)")}},
        {w, "procUVDeleteView", false, {in("id_view", "int")}},
        {w, "procUVInsDelViewUserBind", false, bind("id_view", "id_user")},
        {w, "procUVInsDelViewDevBind", false, bind("id_view", "serial_number")},
        {w, "procUVInsDelViewGroupBind", false, bind("id_view", "id_group")},
        {w, "procUVInsertPreDev", false, {in("id_view", "int"), in("serial_number", "int")}},
        {w, "procUVDeleteAllPreDev", false, {in("id_view", "int")}},
        {w, "procInsertUser", false,
         {in("name", "nvarchar(100)"), in("surname", "nvarchar(100)"), in("email", "nvarchar(255)"),
          in("phone", "nvarchar(50)"), in("nick", "nvarchar(255)"), in("password", "nvarchar(255)"), out("id_user", "int")}},
        {w, "procUpdateUser", false,
         {in("id_user", "int"), in("name", "nvarchar(100)"), in("email", "nvarchar(255)"), in("phone", "nvarchar(50)"),
          in("surname", "nvarchar(100)"), in("nick", "nvarchar(255)"), in("password", "nvarchar(255)")}},
        {w, "procDeleteUser", false, {in("id_user", "int")}},
        {w, "procInsertUserGroup", false, {in("name", "nvarchar(100)"), out("id_group", "int")}},
        {w, "procUpdateUserGroup", false, {in("id_group", "int"), in("name", "nvarchar(100)")}},
        {w, "procDeleteUserGroup", false, {in("id_group", "int")}},
        {w, "procInsDelGroupUserBind", false, bind("id_group", "id_user")},
    };
}

// The writing and administration procedures, in the order the creation script lists them.
std::vector<TMssqlProc> writerProcedures()
{
    // The order of the result is readings, then settings, then access.
    std::vector<TMssqlProc> t = readingProcedures();
    // Both names decay to pointers to functions of one type, which is what allows them in one
    // braced list. The vector returned by part() lives until the inner loop ends, so its elements
    // can be moved out.
    for (auto part : {settingsProcedures, accessProcedures})
        for (TMssqlProc &p : part())
            t.push_back(std::move(p));
    return t;
}

} // namespace

const std::vector<TMssqlProc> &procedures()
{
    // A local static is initialised on first use and only once, even with several threads calling.
    // It is never changed afterwards, so the references that proc hands out stay valid until the
    // program ends.
    static const std::vector<TMssqlProc> t = [] {
        std::vector<TMssqlProc> all = viewerProcedures();
        // Viewer entries come first. Since proc takes the first match, a name listed in both
        // halves would resolve to the viewer's entry.
        for (TMssqlProc &p : writerProcedures())
            all.push_back(std::move(p));
        return all;
    }();
    return t;
}

const TMssqlProc &proc(const char *name)
{
    // The comparison is exact, including case, and ignores the schema, so a name has to be unique
    // across all schemas in the table.
    for (const TMssqlProc &p : procedures())
        if (std::strcmp(p.Name, name) == 0)
            return p;
    throw EQuor(QStringLiteral("Internal error - TQuorDMMSSQL - unknown procedure %1").arg(QString::fromLatin1(name)));
}

// For procIsAnyData the text declares @out_data_exists bit, then runs EXEC @RETURN_VALUE =
// dbo.procIsAnyData @id_virt_chan_enum = ?, @data_exists = @out_data_exists OUTPUT, and ends with
// SELECT @RETURN_VALUE AS RETURN_VALUE, @out_data_exists AS data_exists.
QString callBatch(const TMssqlProc &p)
{
    // NOCOUNT keeps the row counts of statements inside the procedure from being reported as
    // results of their own between the result sets.
    QString s = QStringLiteral("SET NOCOUNT ON;\nDECLARE @RETURN_VALUE int;\n");
    QStringList args, outs;
    // Only inputs add a "?", in table order, and callBinds walks the same list in the same order.
    // A change to one loop needs the same change in the other, or values land in the wrong
    // parameters.
    for (const TMssqlParam &a : p.Params) {
        const QString n = QString::fromLatin1(a.Name);
        if (a.Output) {
            s += QStringLiteral("DECLARE @out_%1 %2;\n").arg(n, QString::fromLatin1(a.Type));
            args << QStringLiteral("@%1 = @out_%1 OUTPUT").arg(n);
            // The alias is the bare parameter name because splitResults looks the output up in the
            // last row under exactly that name.
            outs << QStringLiteral("@out_%1 AS %1").arg(n);
        } else {
            args << QStringLiteral("@%1 = ?").arg(n);
        }
    }
    s += QStringLiteral("EXEC @RETURN_VALUE = ") + p.FullName();
    if (!args.isEmpty())
        s += QLatin1Char(' ') + args.join(QStringLiteral(", "));
    // This select has to stay the last statement, since splitResults takes the last result set for
    // the return value and the outputs.
    s += QStringLiteral(";\nSELECT @RETURN_VALUE AS RETURN_VALUE");
    for (const QString &o : outs)
        s += QStringLiteral(", ") + o;
    s += QLatin1Char(';');
    return s;
}

QVariant typedNull(const char *tsqlType)
{
    // Lower case makes the tests below independent of how the type is spelled in the table.
    const QByteArray t = QByteArray(tsqlType).toLower();
    if (t == "bit")
        return QVariant(QMetaType::fromType<bool>());
    if (t == "int" || t == "tinyint" || t == "smallint")
        return QVariant(QMetaType::fromType<int>());
    if (t == "bigint")
        return QVariant(QMetaType::fromType<qlonglong>());
    if (t == "float" || t == "real")
        return QVariant(QMetaType::fromType<double>());
    // A prefix test, so that "datetime2(3)" with its precision is caught too; the whole-word tests
    // above would miss it.
    if (t.startsWith("datetime") || t == "date")
        return QVariant(QMetaType::fromType<QDateTime>());
    // Covers "binary(2)" as well as "varbinary(max)". A NULL bound as text instead would ask the
    // server for a conversion from character to binary data.
    if (t.contains("binary"))
        return QVariant(QMetaType::fromType<QByteArray>());
    // What is left are the character types, whatever their length; a type name not tested above
    // ends here too.
    return QVariant(QMetaType::fromType<QString>());
}

QVariantList callBinds(const TMssqlProc &p, const QVariantMap &inputs)
{
    QVariantList binds;
    // Counts the inputs the table knows; compared with the map's size at the end, it reveals names
    // that the loop never asked for.
    int used = 0;
    for (const TMssqlParam &a : p.Params) {
        if (a.Output)
            continue;
        const QString n = QString::fromLatin1(a.Name);
        // A forgotten input raises here and nothing is sent. To pass NULL, the caller puts a null
        // value under the name instead of leaving the name out.
        if (!inputs.contains(n))
            throw EQuor(QStringLiteral("Internal error - TQuorDMMSSQL - %1: input @%2 not set").arg(p.FullName(), n));
        const QVariant v = inputs.value(n);
        // A null may come without a type or with another one, so it is replaced by a null of the
        // declared type; other values go through as the caller gave them.
        binds << (v.isNull() ? typedNull(a.Type) : v);
        ++used;
    }
    // Each known input was found once, so a difference means surplus names. Output names count as
    // surplus: procUVCanLogIn called with nick, password and id_user gives 2 used against 3 passed
    // and raises.
    if (used != inputs.size())
        throw EQuor(QStringLiteral("Internal error - TQuorDMMSSQL - %1: unknown input").arg(p.FullName()));
    return binds;
}

TQuorProcResult splitResults(const TMssqlProc &p, std::vector<TQuorRowSet> sets)
{
    // Guards the reads below: without exactly one closing row that has a RETURN_VALUE column, the
    // batch did not reach its final select.
    if (sets.empty() || sets.back().RecordCount() != 1 || !sets.back().HasField(QStringLiteral("RETURN_VALUE")))
        throw EQuor(QStringLiteral("%1 returned no result.").arg(p.FullName()));
    TQuorProcResult r;
    // A reference into the vector, so everything needed from the last set is read before any set
    // is moved away.
    const TQuorRowSet &last = sets.back();
    r.ReturnValue = last.Value(0, QStringLiteral("RETURN_VALUE")).toInt();
    for (const TMssqlParam &a : p.Params)
        if (a.Output)
            r.Out[QString::fromLatin1(a.Name)] = last.Value(0, QString::fromLatin1(a.Name));
    // At least two sets are needed, because with one the first is also the closing row and would
    // be passed off as data. Rows stays empty then, and sets between the first and the last are
    // dropped.
    if (p.ReturnsRows && sets.size() >= 2)
        r.Rows = std::move(sets.front());
    return r;
}

QString causeOf(const std::exception &e)
{
    // The program's exceptions carry a QString message; taking it directly avoids a round trip
    // through what().
    if (auto q = dynamic_cast<const EQuorBase *>(&e))
        return q->message();
    return QString::fromUtf8(e.what());
}

// Rests on the schema alone, so a procedure that changes data must not be entered under "dbo": its
// call would be repeated after a lost link.
bool isReader(const TMssqlProc &p) { return std::strcmp(p.Schema, "dbo") == 0; }

QString quoteIdent(const QString &name)
{
    QString n = name;
    // Doubling keeps a bracket inside the name from ending the identifier early: a]b becomes
    // [a]]b].
    n.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

} // namespace quormssql

// ---- the ODBC session ----

TQuorMssqlOdbcSession::TQuorMssqlOdbcSession(const QString &connString, int loginTimeoutSec)
    : m_connString(connString), m_timeout(loginTimeoutSec)
{
    // A failed log-in leaves the constructor by exception, so no session object comes to exist
    // with a connection that was never opened.
    m_conn.Open(m_connString, m_timeout);
}

// Runs f at most twice. The return type is deduced, so the definition has to stand before the
// methods that use it. Since f may run again, the lambdas passed in must not move from what they
// capture.
template <class F> auto TQuorMssqlOdbcSession::guarded(bool retry, F &&f)
{
    // A connection lost earlier is opened again by the next call.
    if (!m_conn.IsOpen())
        m_conn.Open(m_connString, m_timeout);
    // Taken before the call, because after a reconnect the connection would tell of its new state
    // and not of the transaction that the failed step belonged to.
    const bool inTransaction = m_conn.InTransaction();
    try {
        return f();
    } catch (const EQuorOdbc &e) {
        if (e.TimedOut()) {
            // The server did not answer: a new log-in would only wait again. The next call
            // opens the connection anew.
            m_conn.Close();
            throw;
        }
        // A cancelled statement whose link was shut down is not sent again either.
        if (!e.ConnectionLost() || e.Cancelled())
            throw;
        // The link is gone: one new log-in. A read is sent again on it; a write or a
        // transaction's step is not, since what the server did with it is unknown.
        m_conn.Close();
        try {
            m_conn.Open(m_connString, m_timeout);
        } catch (const EQuorOdbc &) {
            // Reports the original loss and not the failed log-in; a bare throw here would pass on
            // the inner exception.
            throw e;
        }
        // The connection is already open again at this point, so only the failed step is lost.
        // Inside a transaction even a read is not repeated, as the earlier steps went with the old
        // link.
        if (!retry || inTransaction)
            throw;
        // Runs inside the handler, so a second failure goes straight to the caller and there is no
        // loop of reconnects.
        return f();
    }
}

TQuorRowSet TQuorMssqlOdbcSession::Select(const QString &sql, const QVariantList &binds)
{
    return guarded(true, [&] {
        std::vector<TQuorRowSet> sets = m_conn.Run(sql, binds);
        // Only the first result set is handed on; a statement without any gives an empty row set
        // instead of an error.
        return sets.empty() ? TQuorRowSet{} : std::move(sets.front());
    });
}

TQuorProcResult TQuorMssqlOdbcSession::Call(const char *procName, const QVariantMap &inputs)
{
    // Lookup, batch and binds are made before the connection is touched, so an unknown name or a
    // wrong input raises without reopening a link or sending anything.
    const TMssqlProc &p = quormssql::proc(procName);
    const QString batch = quormssql::callBatch(p);
    const QVariantList binds = quormssql::callBinds(p, inputs);
    return guarded(quormssql::isReader(p), [&] { return quormssql::splitResults(p, m_conn.Run(batch, binds)); });
}

TQuorProcResult TQuorMssqlOdbcSession::CallColumns(const char *procName, const QVariantMap &inputs, TQuorOdbcColumnSet &ARows)
{
    const TMssqlProc &p = quormssql::proc(procName);
    const QString batch = quormssql::callBatch(p);
    const QVariantList binds = quormssql::callBinds(p, inputs);
    try {
        return guarded(quormssql::isReader(p), [&] { return quormssql::splitResults(p, m_conn.Run(batch, binds, ARows)); });
    } catch (const EQuorOdbc &e) {
        // Only a value too long for its bound column, in a reading call, leads to the second
        // attempt. A writing call has already run on the server, and sending it again would write
        // twice.
        if (!e.Truncated() || !quormssql::isReader(p))
            throw;
    }
    // Drops the rows fetched before the long value turned up, so they cannot mix with those of the
    // second run.
    ARows.Clear();
    // The class name picks the base version, which gets its rows through this class's Call;
    // without it the method would call itself.
    return TQuorMssqlSession::CallColumns(procName, inputs, ARows);
}

void TQuorMssqlOdbcSession::ExecDirect(const QString &sql)
{
    // Not repeated after a lost link, since the text may be any statement and its effect is then
    // unknown.
    guarded(false, [&] {
        m_conn.ExecDirect(sql);
        return 0;
    });
}

void TQuorMssqlOdbcSession::BeginTransaction()
{
    // A connection closed by an earlier failure is opened first. The begin itself stays outside
    // guarded, so a link lost at this moment is reported and not retried.
    if (!m_conn.IsOpen())
        m_conn.Open(m_connString, m_timeout);
    m_conn.BeginTransaction();
}

// Sent once and without reopening: after a failure it is unknown whether the server committed, and
// a new connection would have nothing to commit.
void TQuorMssqlOdbcSession::Commit() { m_conn.Commit(); }

void TQuorMssqlOdbcSession::Rollback()
{
    // ODBC failures are swallowed so that a rollback made while handling an error does not replace
    // that error.
    try {
        m_conn.Rollback();
    } catch (const EQuorOdbc &) {
        // The server may have ended the transaction itself.
    }
}
