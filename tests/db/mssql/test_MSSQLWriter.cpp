// The SQL Server module's writing and administration operations over scripted sessions: what
// each operation sends (procedure and every parameter value, with the cuts, the nulls and the
// two-byte words), how it reads the result codes, and the failure text of each.
#include "MssqlFake.h"

#include "db/QuorPasswordHash.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <gtest/gtest.h>

namespace {

// Shapes the answer of a scripted procedure call. With the defaults a test names only the return
// code and gets no output parameters and no rows.
TQuorProcResult procResult(int rv, const QVariantMap &out = {}, TQuorRowSet rows = {})
{
    TQuorProcResult r;
    r.ReturnValue = rv;
    r.Out = out;
    r.Rows = std::move(rows);
    return r;
}

// An invalid QVariant. expectInputs tests such an entry with isNull() alone, so the type of the
// null that was sent does not matter.
const QVariant kNull; // an expected SQL NULL
// The fraction is part of a day, so 0.25 is 06:00 on 5 March 2024, and kT + 1 is the same time one
// day later.
const TDateTime kT = dt::encodeDate(2024, 3, 5) + 0.25;
// Converts with the module's own SqlTime, so that expected and sent times have the same form and
// compare equal as variants.
QVariant at(TDateTime t) { return TQuorDMMSSQL::SqlTime(t); }
// Takes unsigned values because bytes such as 0xAB do not fit a signed char and would be a
// narrowing error in a braced list of char.
QByteArray bytes(std::initializer_list<unsigned char> b)
{
    QByteArray out;
    for (unsigned char c : b)
        out += char(c);
    return out;
}

// Every expected input was sent with that value (NULL where expected null, never a null for a
// value), and nothing else.
void expectInputs(const QVariantMap &sent, const QVariantMap &want, const std::string &what)
{
    // The key sets are compared first because value() gives a null variant for a missing key:
    // without this check a parameter that was never sent would pass as an expected NULL. Map keys
    // are sorted, so the order of sending plays no part.
    EXPECT_EQ(sent.keys(), want.keys()) << what;
    for (auto it = want.begin(); it != want.end(); ++it) {
        const QVariant v = sent.value(it.key());
        // Nulls take a branch of their own, so that a null is never compared as if it were a
        // value: an empty string where NULL is expected fails, and so does a NULL where an empty
        // string is expected.
        if (it.value().isNull()) {
            EXPECT_TRUE(v.isNull()) << what << " @" << it.key().toStdString() << " should be NULL";
        } else {
            EXPECT_FALSE(v.isNull()) << what << " @" << it.key().toStdString() << " is NULL";
            EXPECT_EQ(v, it.value()) << what << " @" << it.key().toStdString() << ": "
                                     << v.toString().toStdString() << " / " << it.value().toString().toStdString();
        }
    }
}

// One operation with the procedure it has to call and the full set of input parameters. The text
// in what only labels a failure.
struct SendCase {
    const char *what;
    std::function<void(TQuorDMMSSQL &)> run;
    const char *proc;
    QVariantMap in;
};

} // namespace

// Runs every case on a fresh module and compares the single call it makes with the expected
// procedure and inputs. Several rules of the conversion show only here: strings are cut to fixed
// lengths, an id of 0 may become NULL, and words become two bytes.
TEST(MSSQLWriter, EachOperationSendsItsProcedureAndValues)
{
    const QString long40 = QString(40, 'n');
    // The fields are filled by position. The two that do not go through unchanged are the
    // notification types: email type 1 is sent as 2 and SMS type 2 as 3.
    const TQuorDANConf dan{3, "Night", true, false, true, false, 15, true, true, false, true, 1, 2, "e", "s", "0 0 * * *", "*/5"};
    QVariantMap danIn{{"name", "Night"}, {"watch_all_chans", true}, {"notify_on_raise", false}, {"notify_on_finish", true},
                      {"notify_periodicaly", false}, {"period_duration_in_minutes", 15},
                      {"periodic_notif_when_no_alarm", true}, {"notify_by_email", true}, {"notify_by_sms", false},
                      {"sms_hi_priority", true}, {"id_notif_by_email_type", 2}, {"id_notif_by_sms_type", 3},
                      {"email_user_note", "e"}, {"sms_user_note", "s"}, {"period_cron_expr", "0 0 * * *"},
                      {"cron_expr", "*/5"}};
    // The update sends the same parameters as the insert plus the id of the configuration. The
    // insert has no id to send, even though the record holds 3.
    QVariantMap danUpd = danIn;
    danUpd["id_conf"] = 3;
    TQuorDANConf danOther = dan;
    // Both 0 and 7 lie outside the known types 1 and 2, one below and one above, and each has to
    // be sent as 1.
    danOther.NotifByEmailType = 0;
    danOther.NotifBySmsType = 7;
    QVariantMap danOtherIn = danIn;
    danOtherIn["id_notif_by_email_type"] = 1;
    danOtherIn["id_notif_by_sms_type"] = 1;
    TQuorRqDeviceRec rq{4711, "RQ one", kT, "S-7", 9, 2};
    // The enabled processes are the word 0x0102. It is sent as the bytes 01 02, so the two
    // different halves show a swapped order at once.
    TQuorRqChannelRec rqc{4711, 3, "Temp", "C", 2, "off", "on", 5, 6, 7, true, 0x0102, 2};
    TQuorDeviceProperties dev;
    dev.SerialNumber = 4711; dev.Enabled = true; dev.FriendlyName = "F"; dev.Description = "D";
    dev.FreshCoefUsed = true; dev.FreshCoef = 1.5; dev.FreshDelaySec = 30;
    TQuorChannelProperties chp;
    chp.IdChannel = 7; chp.Enabled = false; chp.FriendlyName = "F"; chp.DeviceChannelName = "SMS"; chp.Description = "D";
    chp.OacConfExists = true; chp.OacEnabled = true; chp.OacAnalogBias = 0.5; chp.OacMaxGapSec = 60;
    TQuorOacConf oac;
    // The data type goes out as the database's own id, which is 4 for dtSensAnlg, and not as the
    // number of the enumeration. Reading and writing the configuration both use it.
    oac.DataType = dtSensAnlg; oac.IdSensAttribute = 2; oac.ExistsUserConf = true; oac.CompressEnabled = false;
    oac.AnlgBias = 0.2; oac.MaxGapInSec = 90;
    TQuorUserRec user{12, "Ann", "Lee", "a@x", "123", "ann", "secret"};

    // Many cases capture the records above by reference, so those have to outlive the loop that
    // runs the table.
    const std::vector<SendCase> cases = {
        {"RQ analog, no process: null", [](TQuorDMMSSQL &m) { m.InsertRqDataAnalog(7, 3, kT, 5, 0, 1.5, true, false, true); },
         "procInsertRQDataAnalog",
         {{"id_virtual_channel", 7}, {"id_rq_analog_record_type", 3}, {"date_time", at(kT)}, {"id_source", 5},
          {"id_rq_process", kNull}, {"value", 1.5}, {"interrupt", true}, {"alarm_1", false}, {"alarm_2", true}}},
        {"RQ analog with process", [](TQuorDMMSSQL &m) { m.InsertRqDataAnalog(7, 0, kT, 5, 9, -2.0, false, false, false); },
         "procInsertRQDataAnalog",
         {{"id_virtual_channel", 7}, {"id_rq_analog_record_type", 0}, {"date_time", at(kT)}, {"id_source", 5},
          {"id_rq_process", 9}, {"value", -2.0}, {"interrupt", false}, {"alarm_1", false}, {"alarm_2", false}}},
        {"RQ binary", [](TQuorDMMSSQL &m) { m.InsertRqDataBinary(7, kT, 5, true, false, true, false); },
         "procInsertRQDataBinary",
         {{"id_virtual_channel", 7}, {"date_time", at(kT)}, {"id_source", 5}, {"state", true}, {"interrupt", false},
          {"alarm_1", true}, {"alarm_2", false}}},
        {"RQ alarm: no PIN null, words high byte first",
         [](TQuorDMMSSQL &m) { m.InsertRqAlarm(7, kT, 5, 0, true, false, true, false, true, 0x1234, 0xABCD, true); },
         "procInsertRQAlarm",
         {{"id_virtual_channel", 7}, {"date_time", at(kT)}, {"id_source", 5}, {"id_rq_user_pin", kNull}, {"state", true},
          {"rec_end", false}, {"pwr_dn", true}, {"keyb", false}, {"pc", true}, {"alarms_1", bytes({0x12, 0x34})},
          {"alarms_2", bytes({0xAB, 0xCD})}, {"interrupt", true}}},
        {"RQ alarm with PIN", [](TQuorDMMSSQL &m) { m.InsertRqAlarm(7, kT, 5, 4, false, true, false, true, false, 1, 0, false); },
         "procInsertRQAlarm",
         {{"id_virtual_channel", 7}, {"date_time", at(kT)}, {"id_source", 5}, {"id_rq_user_pin", 4}, {"state", false},
          {"rec_end", true}, {"pwr_dn", false}, {"keyb", true}, {"pc", false}, {"alarms_1", bytes({0x00, 0x01})},
          {"alarms_2", bytes({0x00, 0x00})}, {"interrupt", false}}},
        {"logger: name cut to 32", [&](TQuorDMMSSQL &m) { m.InsertLogger(4711, long40, 3, 2); }, "procInsertLogger",
         {{"serial_number", 4711}, {"name", QString(32, 'n')}, {"code", 3}, {"id_source", 2}}},
        {"logger channel: cuts 20/10/16, kind 1 two-state",
         [](TQuorDMMSSQL &m) {
             // The operation needs variables for the two ids it returns. The fake gives no ids in
             // this test, so only the inputs are checked.
             int id = 0, type = 0;
             m.InsertLoggerChannel(4711, 2, QString(25, 'd'), QString(12, 'u'), 1, true, QString(20, 'a'),
                                   QString(17, 'b'), 1, 2, id, type);
         },
         "procInsertLoggerChannel",
         {{"serial_number", 4711}, {"phys_chan_number", 2}, {"description", QString(20, 'd')},
          {"data_unit", QString(10, 'u')}, {"decimal_places", 1}, {"computed", true}, {"bin_desc_0", QString(16, 'a')},
          {"bin_desc_1", QString(16, 'b')}, {"binary", true}, {"id_source", 2}}},
        {"logger channel: other kinds analog",
         [](TQuorDMMSSQL &m) {
             // Here the kind argument is 2, and binary is sent as false; the case before has kind
             // 1 and sends true. The empty state texts go as empty strings, not as NULL.
             int id = 0, type = 0;
             m.InsertLoggerChannel(4711, 2, "T", "C", 1, false, "", "", 2, 2, id, type);
         },
         "procInsertLoggerChannel",
         {{"serial_number", 4711}, {"phys_chan_number", 2}, {"description", "T"}, {"data_unit", "C"},
          {"decimal_places", 1}, {"computed", false}, {"bin_desc_0", ""}, {"bin_desc_1", ""}, {"binary", false},
          {"id_source", 2}}},
        {"logger analog", [](TQuorDMMSSQL &m) { m.InsertLoggerDataAnalog(8, kT, 2, 21.5, true); }, "procInsertLoggerDataAnalog",
         {{"id_virtual_channel", 8}, {"date_time", at(kT)}, {"id_source", 2}, {"value", 21.5}, {"interrupt", true}}},
        {"logger binary", [](TQuorDMMSSQL &m) { m.InsertLoggerDataBinary(8, kT, 2, true, false); }, "procInsertLoggerDataBinary",
         {{"id_virtual_channel", 8}, {"date_time", at(kT)}, {"id_source", 2}, {"state", true}, {"interrupt", false}}},
        {"logger analog batch",
         [](TQuorDMMSSQL &m) {
             // One record of 21 bytes with a row count of 1. The analog logger procedure in the
             // script uses the same record size, so count times size equals the length of the
             // data.
             int a = 0, b = 0;
             m.InsertLoggerDataAnalogBatch(2, 1, QByteArray(21, '\1'), a, b);
         },
         "procInsertLoggerDataAnalogBatch", {{"id_source", 2}, {"rows_cnt", 1}, {"enc_data", QByteArray(21, '\1')}}},
        {"source: description always empty",
         [](TQuorDMMSSQL &m) {
             int id = 0;
             m.InsertSourceFile(3, "a.rqs", kT, kT + 1, id);
         },
         "procInsertSource",
         {{"id_source_type", 3}, {"name", "a.rqs"}, {"description", ""}, {"start_time", at(kT)}, {"end_time", at(kT + 1)}}},
        {"RQ device: online data null", [&](TQuorDMMSSQL &m) { m.InsertRq(rq); }, "procInsertRQ",
         {{"serial_number", 4711}, {"name", "RQ one"}, {"production_date", at(kT)}, {"production_serie", "S-7"},
          {"code", 9}, {"id_source", 2}, {"online", kNull}, {"sample_rate_in_sec", kNull}, {"last_sample_from_ip", kNull}}},
        {"RQ user PIN: name cut to 15",
         [](TQuorDMMSSQL &m) {
             // The name has 20 letters, a to t, and is cut after the fifteenth, which is o. The
             // PIN stays an integer here and is not split into bytes like the alarm words.
             int id = 0;
             m.InsertRqUserPIN("abcdefghijklmnopqrst", 0xBEEF, 4711, id);
         },
         "procInsertRQUserPIN", {{"user_name", "abcdefghijklmno"}, {"PIN", 0xBEEF}, {"serial_number", 4711}}},
        {"RQ channel: origin null, process word high byte first",
         [&](TQuorDMMSSQL &m) {
             // The record has no value for the data origin, and the parameter must still be sent,
             // as NULL. The key comparison would fail if it were left out.
             int id = 0, type = 0;
             m.InsertRqChannel(rqc, id, type);
         },
         "procInsertRQChannel",
         {{"serial_number", 4711}, {"phys_chan_number", 3}, {"description", "Temp"}, {"data_unit", "C"},
          {"decimal_places", 2}, {"bin_desc_0", "off"}, {"bin_desc_1", "on"}, {"mod_class", 5}, {"id_data_origin", kNull},
          {"nelinf", 6}, {"unit_code", 7}, {"processes_enabled", true}, {"process_num_enabled", bytes({0x01, 0x02})},
          {"id_source", 2}}},
        {"RQ process",
         [](TQuorDMMSSQL &m) {
             int id = 0;
             m.InsertRqProcess(4711, "P1", id);
         },
         "procInsertRQProcess", {{"serial_number", 4711}, {"proc_name", "P1"}}},
        {"source exists", [](TQuorDMMSSQL &m) { m.GetExistsSource(1, "a.rqx"); }, "procGetExistsSource",
         {{"id_source_type", 1}, {"name", "a.rqx"}}},
        {"delete by channel", [](TQuorDMMSSQL &m) { m.DeleteByChannel(7, kT, false); }, "procDeleteByChannel",
         {{"id_virtual_channel", 7}, {"from", at(kT)}, {"delete_all", false}}},
        {"compress part: first part and no limit null",
         [](TQuorDMMSSQL &m) {
             // Both limits are absent here: no start means the first part, and no upper limit
             // means all data. The record limit of 5000 is not an argument of the operation, yet
             // it is sent with every part.
             TDateTime last = 0;
             bool done = false;
             int p = 0, e = 0;
             m.CompressDataPart(dtTarnBin, 7, std::nullopt, std::nullopt, last, done, p, e);
         },
         "procCompressTarnDataBinaryPart",
         {{"id_virtual_channel", 7}, {"max_rec_cnt", 5000}, {"from", kNull}, {"max_to", kNull}}},
        {"compress part: later part with limit",
         [](TQuorDMMSSQL &m) {
             // With both optional times set they are passed on as they are. The data type does not
             // appear among the parameters, because it picks the procedure: this one goes to the
             // WiFi analog procedure, the case before to the Tarn binary one.
             TDateTime last = 0;
             bool done = false;
             int p = 0, e = 0;
             m.CompressDataPart(dtWifiSensAnlg, 7, kT, kT + 2, last, done, p, e);
         },
         "procCompressWifiSensDataAnalogPart",
         {{"id_virtual_channel", 7}, {"max_rec_cnt", 5000}, {"from", at(kT)}, {"max_to", at(kT + 2)}}},
        {"device properties read", [](TQuorDMMSSQL &m) { TQuorDeviceProperties p; p.SerialNumber = 4711; m.GetDeviceProperties(p); },
         "procGetDeviceProperties", {{"serial_number", 4711}}},
        {"device properties written", [&](TQuorDMMSSQL &m) { m.SetDeviceProperties(dev); }, "procSetDeviceProperties",
         {{"serial_number", 4711}, {"enabled_for_viewer", true}, {"friendly_name", "F"}, {"description", "D"},
          {"fresh_use_koef", true}, {"fresh_koef", 1.5}, {"fresh_delay_in_sec", 30}}},
        {"channel properties written", [&](TQuorDMMSSQL &m) { m.SetChannelProperties(chp); }, "procSetChannelProperties",
         {{"id_virtual_channel", 7}, {"enabled_for_viewer", false}, {"friendly_name", "F"}, {"sms_dev_chan_name", "SMS"},
          {"description", "D"}, {"exists_online_acq_compress_conf", true}, {"compress_enabled", true},
          {"anlg_bias", 0.5}, {"max_gap_in_sec", 60}}},
        {"compression conf read: database data type id", [&](TQuorDMMSSQL &m) { TQuorOacConf c = oac; m.GetOacConf(c); },
         "procGetOacConf", {{"id_data_type", 4}, {"id_sens_attribute", 2}}},
        {"compression conf written", [&](TQuorDMMSSQL &m) { m.SetOacConf(oac); }, "procSetOacConf",
         {{"id_data_type", 4}, {"id_sens_attribute", 2}, {"exists_user_conf", true}, {"compress_enabled", false},
          {"anlg_bias", 0.2}, {"max_gap_in_sec", 90}}},
        {"global conf 0/1/2: true, false, null", [](TQuorDMMSSQL &m) { m.SetGlobalConf(0, 1, 2); }, "procSetGlobalConf",
         {{"online_acq_compress_enabled", true}, {"compress_store_all_chans_when_one", false}, {"user_views_enabled", kNull}}},
        {"global conf -1/0/1", [](TQuorDMMSSQL &m) { m.SetGlobalConf(-1, 0, 1); }, "procSetGlobalConf",
         {{"online_acq_compress_enabled", kNull}, {"compress_store_all_chans_when_one", true}, {"user_views_enabled", false}}},
        {"DAN insert: notification types 1 -> 2, 2 -> 3",
         [&](TQuorDMMSSQL &m) {
             int id = 0;
             m.DANInsertConf(dan, id);
         },
         "procDANInsertConf", danIn},
        {"DAN update: other types -> 1", [&](TQuorDMMSSQL &m) { m.DANUpdateConf(danOther); }, "procDANUpdateConf",
         [&] { QVariantMap v = danOtherIn; v["id_conf"] = 3; return v; }()},
        {"DAN delete", [](TQuorDMMSSQL &m) { m.DANDeleteConf(3); }, "procDANDeleteConf", {{"id_conf", 3}}},
        {"DAN user bind insert", [](TQuorDMMSSQL &m) { m.DANInsDelConfUserBind(3, 12, 0, false); }, "procDANInsDelConfUserBind",
         {{"id_conf", 3}, {"id_user", 12}, {"delete", false}, {"all", false}}},
        {"DAN group bind delete all", [](TQuorDMMSSQL &m) { m.DANInsDelConfGroupBind(3, 4, 1, true); },
         "procDANInsDelConfGroupBind", {{"id_conf", 3}, {"id_group", 4}, {"delete", true}, {"all", true}}},
        {"DAN channel restriction", [](TQuorDMMSSQL &m) { m.DANInsDelChanRestrict(3, 7, true, 1, false); },
         "procDANInsDelChanRestrict",
         {{"id_conf", 3}, {"id_virtual_channel", 7}, {"include", true}, {"delete", true}, {"delete_all", false}}},
        {"view insert",
         [](TQuorDMMSSQL &m) {
             int id = 0;
             m.UVInsertView("Hall", id);
         },
         "procUVInsertView", {{"name", "Hall"}}},
        {"view update", [](TQuorDMMSSQL &m) { m.UVUpdateView(5, "Hall 2"); }, "procUVUpdateView", {{"id_view", 5}, {"name", "Hall 2"}}},
        {"view delete", [](TQuorDMMSSQL &m) { m.UVDeleteView(5); }, "procUVDeleteView", {{"id_view", 5}}},
        {"view user bind", [](TQuorDMMSSQL &m) { m.UVInsDelViewUserBind(5, 12, 0, true); }, "procUVInsDelViewUserBind",
         {{"id_view", 5}, {"id_user", 12}, {"delete", false}, {"all", true}}},
        {"view device bind", [](TQuorDMMSSQL &m) { m.UVInsDelViewDevBind(5, 4711, 1, false); }, "procUVInsDelViewDevBind",
         {{"id_view", 5}, {"serial_number", 4711}, {"delete", true}, {"all", false}}},
        {"view group bind", [](TQuorDMMSSQL &m) { m.UVInsDelViewGroupBind(5, 4, 0, false); }, "procUVInsDelViewGroupBind",
         {{"id_view", 5}, {"id_group", 4}, {"delete", false}, {"all", false}}},
        {"preselected device", [](TQuorDMMSSQL &m) { m.UVInsertPreDev(5, 4711); }, "procUVInsertPreDev",
         {{"id_view", 5}, {"serial_number", 4711}}},
        {"preselected devices deleted", [](TQuorDMMSSQL &m) { m.UVDeleteAllPreDev(5); }, "procUVDeleteAllPreDev", {{"id_view", 5}}},
        {"user update keeps the password: null", [&](TQuorDMMSSQL &m) { m.UpdateUser(user, false); }, "procUpdateUser",
         {{"id_user", 12}, {"name", "Ann"}, {"email", "a@x"}, {"phone", "123"}, {"surname", "Lee"}, {"nick", "ann"},
          {"password", kNull}}},
        {"user delete", [](TQuorDMMSSQL &m) { m.DeleteUser(12); }, "procDeleteUser", {{"id_user", 12}}},
        {"group insert",
         [](TQuorDMMSSQL &m) {
             int id = 0;
             m.InsertUserGroup("Ops", id);
         },
         "procInsertUserGroup", {{"name", "Ops"}}},
        {"group update", [](TQuorDMMSSQL &m) { m.UpdateUserGroup(4, "Ops 2"); }, "procUpdateUserGroup", {{"id_group", 4}, {"name", "Ops 2"}}},
        {"group delete", [](TQuorDMMSSQL &m) { m.DeleteUserGroup(4); }, "procDeleteUserGroup", {{"id_group", 4}}},
        {"group user bind", [](TQuorDMMSSQL &m) { m.InsDelGroupUserBind(4, 12, 1, false); }, "procInsDelGroupUserBind",
         {{"id_group", 4}, {"id_user", 12}, {"delete", true}, {"all", false}}},
    };
    // Each case gets a module of its own, so its log and recorded inputs start empty and index 0
    // is the call of this case.
    for (const SendCase &c : cases) {
        MssqlFakeModule m;
        // One answer has to satisfy every operation in the table. A batch without its row of
        // counts throws, and reading the device properties with a null flag reports an error, so
        // both are supplied; the other operations succeed on code 0 alone.
        m.script->onCall = [](const QString &proc, const QVariantMap &) {
            // Rows for the one that reads them, and a non-null flag for the device properties.
            TQuorRowSet rows = mssqlRows({"rows_inserted", "rows_skipped"}, {{1, 0}});
            return procResult(0, {{"enabled_for_viewer", true}}, proc.endsWith("Batch") ? rows : TQuorRowSet{});
        };
        QStringList errors;
        m.OnError = [&](QObject *, const QString &t) { errors << t; };
        c.run(m);
        // Compares the whole log, so an extra call or select fails as well. It is an ASSERT
        // because the next line reads the first recorded call and needs it to exist.
        ASSERT_EQ(m.script->log, QStringList{QStringLiteral("CALL ") + c.proc}) << c.what;
        expectInputs(m.script->callInputs.at(0), c.in, c.what);
        // An operation may send the right inputs and still fail on the answer, and some of them
        // only report this through OnError. An empty list rules that out.
        EXPECT_TRUE(errors.isEmpty()) << c.what << ": " << errors.join(" | ").toStdString();
    }
}

// Follows a password through insert and update and checks the parameter that leaves the module: it
// has the hash form, it verifies against the right password, and it differs each time it is made.
TEST(MSSQLWriter, UserPasswordsLeaveAsSaltedHashesOnly)
{
    MssqlFakeModule m;
    m.script->onCall = [](const QString &, const QVariantMap &) { return procResult(0, {{"id_user", 12}}); };
    int id = 0;
    ASSERT_TRUE(m.InsertUser({0, "Ann", "Lee", "a@x", "123", "ann", "secret"}, id));
    EXPECT_EQ(id, 12);
    // The true flag asks for the password to be changed as well. With false the parameter goes out
    // as NULL, as the table of sent values shows.
    ASSERT_TRUE(m.UpdateUser({12, "Ann", "Lee", "a@x", "123", "ann", "n3w"}, true));
    ASSERT_EQ(m.script->log, (QStringList{"CALL procInsertUser", "CALL procUpdateUser"}));
    // The recorded inputs are in call order, so index 0 belongs to the insert and index 1 to the
    // update.
    const QString inserted = m.script->callInputs[0].value("password").toString();
    const QString updated = m.script->callInputs[1].value("password").toString();
    for (const QString &sent : {inserted, updated}) {
        EXPECT_TRUE(sent.startsWith("pbkdf2-sha256$")) << sent.toStdString();
        EXPECT_FALSE(sent.contains("secret") || sent.contains("n3w"));
    }
    // The prefix alone would not show what was hashed. Each hash must verify with its own
    // password, and the crossed check shows that verification does refuse a wrong one.
    EXPECT_TRUE(quordb::verifyPassword("secret", inserted));
    EXPECT_TRUE(quordb::verifyPassword("n3w", updated));
    EXPECT_FALSE(quordb::verifyPassword("n3w", inserted));
    // The other fields go as given.
    const QVariantMap in = m.script->callInputs[0];
    EXPECT_EQ(in.value("name"), "Ann");
    EXPECT_EQ(in.value("surname"), "Lee");
    EXPECT_EQ(in.value("nick"), "ann");
    // A second hash of the same password has its own salt.
    m.InsertUser({0, "Bo", "", "", "", "bo", "secret"}, id);
    // The password is again the word secret, so equal strings here would mean that both users got
    // the same salt. This is the third call, hence index 2.
    EXPECT_NE(m.script->callInputs[2].value("password").toString(), inserted);
}

// Fixes how each group of operations reads the return code of its procedure. The groups differ, so
// a code that means success for one of them is a refusal for another.
TEST(MSSQLWriter, ResultCodes)
{
    // One operation run against a fixed return code. The result is an int so that the same field
    // can hold a bool as 1 or 0, a passed-on code or a returned id.
    struct Case {
        const char *what;
        int rv;
        std::function<int(TQuorDMMSSQL &)> run;
        int want;
        QString error;   // empty: no error reported
    };
    // Turns a bool result into the 1 or 0 that want holds.
    const auto b = [](bool v) { return v ? 1 : 0; };
    // The data inserts are true on 0 and quietly false otherwise. InsertRqUserPIN passes 0, 1 and
    // 2 on and turns the rest into 3, so 7 and -1 both give 3. GetExistsSource is true on 1 alone.
    // The view, DAN and user operations take 0 as success and 1 as a silent false, and report
    // codes such as 2, 3, 5 or -1 as unknown.
    const std::vector<Case> cases = {
        {"insert true on 0", 0, [&](TQuorDMMSSQL &m) { return b(m.InsertLoggerDataAnalog(1, kT, 1, 1, false)); }, 1, {}},
        {"insert false on 1", 1, [&](TQuorDMMSSQL &m) { return b(m.InsertLoggerDataAnalog(1, kT, 1, 1, false)); }, 0, {}},
        {"insert false on -5", -5, [&](TQuorDMMSSQL &m) { return b(m.InsertRqDataBinary(1, kT, 1, true, false, false, false)); }, 0, {}},
        {"PIN 0", 0, [](TQuorDMMSSQL &m) { int id = 0; return m.InsertRqUserPIN("u", 1, 1, id); }, 0, {}},
        {"PIN 1", 1, [](TQuorDMMSSQL &m) { int id = 0; return m.InsertRqUserPIN("u", 1, 1, id); }, 1, {}},
        {"PIN 2", 2, [](TQuorDMMSSQL &m) { int id = 0; return m.InsertRqUserPIN("u", 1, 1, id); }, 2, {}},
        {"PIN 7 -> 3", 7, [](TQuorDMMSSQL &m) { int id = 0; return m.InsertRqUserPIN("u", 1, 1, id); }, 3, {}},
        {"PIN -1 -> 3", -1, [](TQuorDMMSSQL &m) { int id = 0; return m.InsertRqUserPIN("u", 1, 1, id); }, 3, {}},
        {"source exists on 1", 1, [&](TQuorDMMSSQL &m) { return b(m.GetExistsSource(1, "x")); }, 1, {}},
        {"source missing on 0", 0, [&](TQuorDMMSSQL &m) { return b(m.GetExistsSource(1, "x")); }, 0, {}},
        {"source missing on 2", 2, [&](TQuorDMMSSQL &m) { return b(m.GetExistsSource(1, "x")); }, 0, {}},
        {"view update 0", 0, [&](TQuorDMMSSQL &m) { return b(m.UVUpdateView(1, "v")); }, 1, {}},
        {"view update 1: false, no error", 1, [&](TQuorDMMSSQL &m) { return b(m.UVUpdateView(1, "v")); }, 0, {}},
        {"view update 5", 5, [&](TQuorDMMSSQL &m) { return b(m.UVUpdateView(1, "v")); }, 0,
         "[Update UV view failed]Unknown proc result"},
        {"view insert 2", 2, [&](TQuorDMMSSQL &m) { int id = 0; return b(m.UVInsertView("v", id)); }, 0,
         "[Insert UV view failed]Unknown proc result"},
        {"DAN insert 1", 1, [&](TQuorDMMSSQL &m) { int id = -9; b(m.DANInsertConf({}, id)); return id; }, -9, {}},
        {"DAN insert 0 gives the id", 0, [&](TQuorDMMSSQL &m) { int id = -9; m.DANInsertConf({}, id); return id; }, 42, {}},
        {"DAN update -1", -1, [&](TQuorDMMSSQL &m) { return b(m.DANUpdateConf({})); }, 0,
         "[Update DAN conf failed]Unknown proc result"},
        {"user insert 1", 1, [&](TQuorDMMSSQL &m) { int id = 0; return b(m.InsertUser({}, id)); }, 0, {}},
        {"user update 3", 3, [&](TQuorDMMSSQL &m) { return b(m.UpdateUser({}, false)); }, 0,
         "[Update user failed]Unknown proc result"},
    };
    for (const Case &c : cases) {
        MssqlFakeModule m;
        // The output ids are filled whatever the code is. That gives the DAN cases their meaning:
        // on code 0 the id becomes 42, and on code 1 it has to stay -9 although the answer carries
        // 42.
        m.script->onCall = [&](const QString &, const QVariantMap &) {
            return procResult(c.rv, {{"id_conf", 42}, {"id_view", 43}, {"id_user", 44}, {"id_rq_user_pin", 45}});
        };
        QStringList errors;
        m.OnError = [&](QObject *, const QString &t) { errors << t; };
        EXPECT_EQ(c.run(m), c.want) << c.what;
        // The reported texts are compared as a list, so a case without an expected error fails on
        // any report, and the others must report exactly once.
        EXPECT_EQ(errors, c.error.isEmpty() ? QStringList{} : QStringList{c.error}) << c.what;
    }
}

// Covers the three outcomes of a batch: the counts are read from the row, another return code
// raises an error, and so does an answer without a row.
TEST(MSSQLWriter, BatchesReadTheirCountsAndRefuseOtherCodes)
{
    MssqlFakeModule m;
    // The fake reads this variable by reference, so changing it later changes the answer of the
    // same module without a new handler.
    int rv = 0;
    m.script->onCall = [&](const QString &, const QVariantMap &) {
        return procResult(rv, {}, mssqlRows({"rows_inserted", "rows_skipped"}, {{10, 2}}));
    };
    int a = -1, b = -1;
    // Twelve records of 26 bytes, 312 in all. The answer of 10 inserted and 2 skipped adds up to
    // the 12 rows, and the two different numbers would show it if the counts were swapped.
    m.InsertRqAlarmBatch(3, 12, QByteArray(12 * 26, '\0'), a, b);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 2);
    // Each batch operation with its own text and procedure name. The data is empty although the
    // row count is 1: the module leaves the length to the procedure, and so the error seen is the
    // return code.
    const struct {
        std::function<void(int &, int &)> run;
        const char *text;
    } batches[] = {
        {[&](int &x, int &y) { m.InsertRqAlarmBatch(3, 1, {}, x, y); },
         "[Cannot insert batch of RQ alarms]procInsertRQAlarmBatch returned (4)"},
        {[&](int &x, int &y) { m.InsertRqDataAnalogBatch(3, 1, {}, x, y); },
         "[Cannot insert batch of analog RQ data]procInsertRQDataAnalogBatch returned (4)"},
        {[&](int &x, int &y) { m.InsertRqDataBinaryBatch(3, 1, {}, x, y); },
         "[Cannot insert batch of binary RQ data]procInsertRQDataBinaryBatch returned (4)"},
        {[&](int &x, int &y) { m.InsertLoggerDataAnalogBatch(3, 1, {}, x, y); },
         "[Cannot insert batch of analog Logger data]procInsertLoggerDataAnalogBatch returned (4)"},
        {[&](int &x, int &y) { m.InsertLoggerDataBinaryBatch(3, 1, {}, x, y); },
         "[Cannot insert batch of binary Logger data]procInsertLoggerDataBinaryBatch returned (4)"},
    };
    // From here on each procedure answers 4 and still delivers the row with 10 and 2. The code has
    // to be judged first, or those counts would be taken over.
    rv = 4;
    for (const auto &c : batches) {
        // Reset before each run, so the check at the end of the loop tells whether this operation
        // touched the counts.
        a = b = -1;
        try {
            c.run(a, b);
            ADD_FAILURE() << c.text;
        } catch (const EQuorSrvFeed &e) {
            EXPECT_EQ(e.message(), QStringLiteral("[Quor][Database][Inserting data]") + c.text);
        }
        EXPECT_EQ(a, -1) << "the counts stay as they were";
    }
    // No counts row at all is a failure too, not two zeros.
    rv = 0;
    // Code 0 with no rows. The batch has a row count of 0, so even an empty batch needs its row of
    // counts from the server.
    m.script->onCall = [&](const QString &, const QVariantMap &) { return procResult(0); };
    EXPECT_THROW(m.InsertRqAlarmBatch(3, 0, {}, a, b), EQuorSrvFeed);
}

// Lets every call and select fail with the same short text and checks where each operation sends
// the failure. Inserts of data, deletion by channel, the channel ids of a device and compression
// raise an exception; the other operations in the table catch it and report through OnError.
TEST(MSSQLWriter, FailureTexts)
{
    TQuorChannelInfoList list;
    // Each case fills one of the two texts and leaves the other empty. Both are checked, so an
    // error that is raised and also reported fails.
    struct Case {
        std::function<void(TQuorDMMSSQL &)> run;
        QString raised;    // the exception's message, or
        QString reported;  // the text DoError got
    };
    // The common start of the messages raised by the data inserts. Deletion, the read of the
    // channel ids and compression raise without it.
    const QString feed = "[Quor][Database][Inserting data]";
    // The texts are compared whole, so brackets and spaces count. For the operations that both
    // insert and delete, the flag chooses the word: 0 gives Insert and 1 gives Delete. A null
    // channel list is refused with a message of its own, which does not contain the server's text.
    const std::vector<Case> cases = {
        {[](TQuorDMMSSQL &m) { m.InsertRqDataAnalog(1, 0, kT, 1, 0, 1, false, false, false); }, feed + "[Cannot insert RQ analog data]boom", {}},
        {[](TQuorDMMSSQL &m) { m.InsertRqDataBinary(1, kT, 1, false, false, false, false); }, feed + "[Cannot insert RQ binary data]boom", {}},
        {[](TQuorDMMSSQL &m) { m.InsertRqAlarm(1, kT, 1, 0, false, false, false, false, false, 0, 0, false); }, feed + "[Cannot insert RQ alarm]boom", {}},
        {[](TQuorDMMSSQL &m) { m.InsertLogger(1, "n", 1, 1); }, feed + "[Cannot insert Logger]boom", {}},
        {[](TQuorDMMSSQL &m) { int a = 0, b = 0; m.InsertLoggerChannel(1, 1, "", "", 1, false, "", "", 0, 1, a, b); },
         feed + "[Cannot insert channel of Logger]boom", {}},
        {[](TQuorDMMSSQL &m) { m.InsertLoggerDataAnalog(1, kT, 1, 1, false); }, feed + "[Cannot insert analog data of Logger]boom", {}},
        {[](TQuorDMMSSQL &m) { m.InsertLoggerDataBinary(1, kT, 1, false, false); }, feed + "[Cannot insert binary data of Logger]boom", {}},
        {[](TQuorDMMSSQL &m) { int id = 0; m.InsertSourceFile(1, "a", kT, kT, id); }, feed + "[Cannot insert source]boom", {}},
        {[](TQuorDMMSSQL &m) { m.InsertRq({}); }, feed + "[Cannot insert RQ]boom", {}},
        {[](TQuorDMMSSQL &m) { int id = 0; m.InsertRqUserPIN("u", 1, 1, id); }, feed + "[Cannot insert RQ user and PIN]boom", {}},
        {[](TQuorDMMSSQL &m) { int a = 0, b = 0; m.InsertRqChannel({}, a, b); }, feed + "[Cannot RQ insert channel]boom", {}},
        {[](TQuorDMMSSQL &m) { int id = 0; m.InsertRqProcess(1, "p", id); }, feed + "[Cannot insert RQ process]boom", {}},
        {[](TQuorDMMSSQL &m) { m.DeleteByChannel(7, kT, true); }, "[Cannot delete data by channel 7]boom", {}},
        {[](TQuorDMMSSQL &m) { std::vector<int> ids; m.GetDevIdVirtChans(5, ids); }, "TQuorDMMSSQL.GetDevIdVirtChans: boom", {}},
        {[](TQuorDMMSSQL &m) { TDateTime l; bool c; int p, e; m.CompressDataPart(dtRqAnlg, 7, {}, {}, l, c, p, e); },
         "[Compress data part failed (IdVirtCh: 7)]boom", {}},
        {[](TQuorDMMSSQL &m) { m.GetExistsSource(1, "a"); }, {}, "[Cannot detect if source exists]boom"},
        {[](TQuorDMMSSQL &m) { TQuorDeviceProperties p; m.GetDeviceProperties(p); }, {}, "[Cannot get device properties]boom"},
        {[](TQuorDMMSSQL &m) { m.SetDeviceProperties({}); }, {}, "[Cannot set device properties]boom"},
        {[](TQuorDMMSSQL &m) { TQuorChannelProperties p; m.GetChannelProperties(p); }, {}, "[Cannot get channel properties]boom"},
        {[](TQuorDMMSSQL &m) { m.SetChannelProperties({}); }, {}, "[Cannot set channel properties]boom"},
        {[](TQuorDMMSSQL &m) { std::vector<TOacConfListItem> l; m.SelectOacConf(l); }, {},
         "[Cannot select online acquisition compress configuration]boom"},
        {[](TQuorDMMSSQL &m) { TQuorOacConf c; m.GetOacConf(c); }, {}, "[Cannot get online acquisition compress configuration]boom"},
        {[](TQuorDMMSSQL &m) { m.SetOacConf({}); }, {}, "[Cannot set online acquisition compress configuration]boom"},
        {[](TQuorDMMSSQL &m) { m.SetGlobalConf(0, 0, 0); }, {}, "[Cannot set global database configuration]boom"},
        {[](TQuorDMMSSQL &m) { int id; m.DANInsertConf({}, id); }, {}, "[Insert DAN conf failed]boom"},
        {[](TQuorDMMSSQL &m) { m.DANUpdateConf({}); }, {}, "[Update DAN conf failed]boom"},
        {[](TQuorDMMSSQL &m) { m.DANDeleteConf(1); }, {}, "[Delete DAN conf failed]boom"},
        {[](TQuorDMMSSQL &m) { m.DANInsDelConfUserBind(1, 2, 0, false); }, {}, "[Insert bind tabDANConfUserBind failed] boom"},
        {[](TQuorDMMSSQL &m) { m.DANInsDelConfGroupBind(1, 2, 1, false); }, {}, "[Delete bind tabDANConfGroupBind failed] boom"},
        {[](TQuorDMMSSQL &m) { m.DANInsDelChanRestrict(1, 2, true, 1, false); }, {}, "[Delete DAN Channel Restriction failed] boom"},
        {[&](TQuorDMMSSQL &m) { m.GetDANChanRestricts(1, true, &list); }, {}, "[Cannot get channel restrictions]boom"},
        {[](TQuorDMMSSQL &m) { m.GetDANChanRestricts(1, true, nullptr); }, {},
         "[Cannot get channel restrictions]Parameter AChList not assigned."},
        {[](TQuorDMMSSQL &m) { int id; m.UVInsertView("v", id); }, {}, "[Insert UV view failed]boom"},
        {[](TQuorDMMSSQL &m) { m.UVUpdateView(1, "v"); }, {}, "[Update UV view failed]boom"},
        {[](TQuorDMMSSQL &m) { m.UVDeleteView(1); }, {}, "[Delete UV view failed]boom"},
        {[](TQuorDMMSSQL &m) { m.UVInsDelViewUserBind(1, 2, 1, true); }, {}, "[Delete UV bind tabUVViewUserBind failed] boom"},
        // The device binds of a view report under the channel restrictions' text.
        {[&](TQuorDMMSSQL &m) { m.GetUVViewDevsBinds(1, &list); }, {}, "[Cannot get channel restrictions]boom"},
        {[](TQuorDMMSSQL &m) { m.GetUVViewDevsBinds(1, nullptr); }, {},
         "[Cannot get channel restrictions]Parameter AChList not assigned."},
        {[](TQuorDMMSSQL &m) { m.UVInsDelViewDevBind(1, 2, 0, false); }, {}, "[Insert UV bind tabUVViewDeviceBind failed] boom"},
        {[](TQuorDMMSSQL &m) { m.UVInsDelViewGroupBind(1, 2, 1, false); }, {}, "Deleteboom"},
        {[](TQuorDMMSSQL &m) { m.UVInsertPreDev(1, 2); }, {}, "[procUVInsertPreDev failed] boom"},
        {[](TQuorDMMSSQL &m) { m.UVDeleteAllPreDev(1); }, {}, "[procUVDeletePreDev failed] boom"},
        {[](TQuorDMMSSQL &m) { int id; m.InsertUser({}, id); }, {}, "[Insert user failed]boom"},
        {[](TQuorDMMSSQL &m) { m.UpdateUser({}, true); }, {}, "[Update user failed]boom"},
        {[](TQuorDMMSSQL &m) { m.DeleteUser(1); }, {}, "[Delete user failed]boom"},
        {[](TQuorDMMSSQL &m) { int id; m.InsertUserGroup("g", id); }, {}, "[Insert user group failed]boom"},
        {[](TQuorDMMSSQL &m) { m.UpdateUserGroup(1, "g"); }, {}, "[Update user group failed]boom"},
        {[](TQuorDMMSSQL &m) { m.DeleteUserGroup(1); }, {}, "[Delete user group failed]boom"},
        {[](TQuorDMMSSQL &m) { m.InsDelGroupUserBind(1, 2, 0, true); }, {}, "[Insert bind tabGroupUserBind failed] boom"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        MssqlFakeModule m;
        // The return type has to be written out: the body only throws, so it would be deduced as
        // void and the handler below could not return the result.
        const auto boom = []() -> TQuorProcResult { throw EQuorOdbc("boom"); };
        m.script->onCall = [&](const QString &, const QVariantMap &) { return boom(); };
        // Some operations call a procedure and others run a select. With both failing in the same
        // way, the table does not need to know which is which.
        m.script->onSelect = [&](const QString &, const QVariantList &) -> TQuorRowSet { throw EQuorOdbc("boom"); };
        QStringList errors;
        m.OnError = [&](QObject *, const QString &t) { errors << t; };
        QString raised;
        try {
            c.run(m);
        } catch (const EQuorBase &e) {
            // The message is kept and compared after the block, so that a case which raises
            // nothing leaves the text empty and fails if an exception was expected.
            raised = e.message();
        }
        // The cases have no label, so the index in the table identifies a failing one.
        EXPECT_EQ(raised, c.raised) << "case " << i;
        EXPECT_EQ(errors, c.reported.isEmpty() ? QStringList{} : QStringList{c.reported}) << "case " << i;
    }
}

// The module checks the kind itself and raises before it calls anything; only the kinds of the two
// file types pass.
TEST(MSSQLWriter, SourceKindsOtherThanFilesAreRefusedBeforeTheServer)
{
    // Values below, between and above the two kinds that are accepted. Kind 1 is used at the end
    // of this test, and kind 3 goes through in the table of sent values.
    for (int kind : {0, 2, 4, -1}) {
        MssqlFakeModule m;
        // A value the fake would never return, so the check below shows that a refused call leaves
        // the caller's id alone.
        int id = -7;
        try {
            m.InsertSourceFile(kind, "a", kT, kT, id);
            ADD_FAILURE() << kind;
        } catch (const EQuorSrvFeed &e) {
            EXPECT_EQ(e.message(), "[Quor][Database][Inserting data][Internal] Only *.rqx and *.rqs source type supported. "
                                   "(TQuorDMMSSQL.InsertSourceFile)");
        }
        // An empty log means that neither a call nor a select was made before the exception.
        EXPECT_TRUE(m.script->log.isEmpty()) << kind;
        EXPECT_EQ(id, -7);
    }
    MssqlFakeModule m;
    m.script->onCall = [](const QString &, const QVariantMap &) { return procResult(0, {{"id_source", 31}}); };
    int id = 0;
    EXPECT_TRUE(m.InsertSourceFile(1, "a.rqx", kT, kT, id));
    EXPECT_EQ(id, 31);
}

// The reading direction: output parameters and rows are carried into the records of the program,
// including the answers that have to be refused.
TEST(MSSQLWriter, PropertiesAndConfigurationsFillTheirRecords)
{
    MssqlFakeModule m;
    QStringList errors;
    m.OnError = [&](QObject *, const QString &t) { errors << t; };
    // The handler reads this map by reference, so replacing one entry later changes the next
    // answer while the others stay as they are.
    QVariantMap out{{"enabled_for_viewer", true}, {"friendly_name", "F"}, {"description", "D"}, {"fresh_use_koef", true},
                    {"fresh_koef", 1.1}, {"fresh_delay_in_sec", 30}, {"sample_rate_in_sec", 60},
                    {"last_sample_from_ip", "10.0.0.9"}, {"is_buffered_mode", true}, {"buffered_mode_max_msg_cnt", 8}};
    m.script->onCall = [&](const QString &, const QVariantMap &) { return procResult(0, out); };
    TQuorDeviceProperties d;
    d.SerialNumber = 4711;
    m.GetDeviceProperties(d);
    EXPECT_TRUE(d.Enabled);
    EXPECT_EQ(d.FriendlyName, "F");
    // The value passes through a float: 1.1 becomes about 1.10000002 and is then widened, which is
    // not equal to the double 1.1. A comparison with plain 1.1 would fail.
    EXPECT_EQ(d.FreshCoef, double(1.1f)) << "kept at single precision";
    EXPECT_EQ(d.SampleRateSec, 60);
    EXPECT_EQ(d.LastSenderAddress, "10.0.0.9");
    EXPECT_TRUE(d.BufferedMode);
    EXPECT_EQ(d.BufferedMaxMsgCount, 8);
    EXPECT_TRUE(errors.isEmpty());
    // An unknown device answers nulls: refused, and the common part is cleared.
    out["enabled_for_viewer"] = QVariant(QMetaType::fromType<bool>());
    // The same record is used again on purpose: it still holds the values of the first read, so
    // the two checks below can tell cleared fields from fields that were never filled. The single
    // null flag is enough for the refusal, although the name in the answer is still F.
    m.GetDeviceProperties(d);
    EXPECT_EQ(errors, QStringList{"[Cannot get device properties]Some of returned parameter is NULL"});
    EXPECT_FALSE(d.Enabled);
    EXPECT_TRUE(d.FriendlyName.isEmpty());

    m.script->onCall = [&](const QString &proc, const QVariantMap &) {
        EXPECT_EQ(proc, "procSelectOacConf");
        // The data type column holds the database's ids, which are turned back into the program's
        // types: 4 becomes dtSensAnlg and 15 becomes dtWifiSensAnlg.
        return procResult(0, {}, mssqlRows({"id_data_type", "dev_mask", "max_gap_in_sec", "anlg_bias", "compress_enabled",
                                            "is_default", "quantity", "id_sens_attribute"},
                                           {{4, 3, 600, 0.1, true, false, "Temperature", 2}, {15, 0, 60, 0.5, false, true, "RH", 0}}));
    };
    // Starts with three blank entries. The size of 2 afterwards shows that the result replaces the
    // list and is not appended to it.
    std::vector<TOacConfListItem> list(3);
    m.SelectOacConf(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].DataType, dtSensAnlg);
    EXPECT_EQ(list[0].DevMask, 3);
    EXPECT_EQ(list[0].MaxGapInSec, 600);
    EXPECT_DOUBLE_EQ(list[0].AnlgBias, 0.1);
    EXPECT_TRUE(list[0].CompressEnabled);
    EXPECT_FALSE(list[0].IsDefault);
    EXPECT_EQ(list[0].Quantity, "Temperature");
    EXPECT_EQ(list[0].IdSensAttribute, 2);
    EXPECT_EQ(list[1].DataType, dtWifiSensAnlg);
    // A data type the program does not know is reported, not stored.
    m.script->onCall = [&](const QString &, const QVariantMap &) {
        // The id is the only column. The two entries of the previous read must be gone as well, so
        // the list is empty after a failure and does not show old data.
        return procResult(0, {}, mssqlRows({"id_data_type"}, {{17}}));
    };
    errors.clear();
    m.SelectOacConf(list);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("[Cannot select online acquisition compress configuration]")) << errors[0].toStdString();
}

// Drives the whole loop with a scripted server: one count, then parts that each continue from the
// last time of the previous one, with the progress reported after every part. The later blocks
// cover a cancel, an empty channel, a count without a row and the refused data types.
TEST(MSSQLWriter, CompressionCountsThenRunsPartsUntilDone)
{
    // The output parameters of one scripted part: the time it reached, whether it was the final
    // one, and its own counts.
    struct Part {
        TDateTime last;
        bool completed;
        int processed, erased;
    };
    // The counts are per part and have to be summed: 5000 + 5000 + 7 gives 10007 processed, and
    // 1200 + 10 + 0 gives 1210 erased. Only the third part says completed, and that ends the loop.
    const std::vector<Part> parts = {{kT + 1, false, 5000, 1200}, {kT + 2, false, 5000, 10}, {kT + 3, true, 7, 0}};
    MssqlFakeModule m;
    // Serves twice: it is the answer to the count query, and its address is the data pointer that
    // the progress function has to get back unchanged.
    int count = 10007;
    std::size_t next = 0;
    // The table name follows from the data type, while the channel id is sent as a bound value.
    m.script->onSelect = [&](const QString &sql, const QVariantList &binds) {
        EXPECT_TRUE(sql.startsWith("SELECT COUNT(*) as cnt FROM tabSensDataAnalog WHERE id_virtual_channel = ?")) << sql.toStdString();
        EXPECT_EQ(binds.value(0), 7);
        return mssqlRows({"cnt"}, {{count}});
    };
    std::vector<QVariantMap> inputs;
    m.script->onCall = [&](const QString &proc, const QVariantMap &in) {
        EXPECT_EQ(proc, "procCompressSensDataAnalogPart");
        inputs.push_back(in);
        // at() throws when the index passes the end, so a loop that asked for a fourth part would
        // fail here and not run on.
        const Part &p = parts.at(next++);
        return procResult(0, {{"last", at(p.last)}, {"completed", p.completed}, {"processed", p.processed}, {"erased", p.erased}});
    };
    std::vector<QList<int>> progress;
    // The function gets running totals, not the numbers of one part. Returning false lets the
    // compression go on.
    const TCompressProgressFunc report = [&](void *data, int total, int processed, int erased) {
        EXPECT_EQ(data, &count);
        progress.push_back({total, processed, erased});
        return false;
    };
    int total = -1, processed = -1, erased = -1;
    // The result tells whether the run was cancelled, so false is the normal end. The true
    // argument switches the upper limit on.
    EXPECT_FALSE(m.CompressDataChannel(dtSensAnlg, 7, true, kT + 5, report, &count, total, processed, erased));
    EXPECT_EQ(total, 10007);
    EXPECT_EQ(processed, 10007);
    EXPECT_EQ(erased, 1210);
    // An ASSERT, because the checks below index the three recorded calls.
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_TRUE(inputs[0].value("from").isNull()) << "the first part starts at the beginning";
    EXPECT_EQ(inputs[1].value("from"), at(kT + 1)) << "each further part starts after the last";
    EXPECT_EQ(inputs[2].value("from"), at(kT + 2));
    // The upper limit and the record limit are the same for every part; only the start moves.
    for (const QVariantMap &in : inputs) {
        EXPECT_EQ(in.value("max_to"), at(kT + 5));
        EXPECT_EQ(in.value("max_rec_cnt"), 5000);
    }
    // The second entry is 5000 + 5000 and 1200 + 10. The third has the same erased total because
    // the last part erased nothing, and it shows that the final part is reported too.
    EXPECT_EQ(progress, (std::vector<QList<int>>{{10007, 5000, 1200}, {10007, 10000, 1210}, {10007, 10007, 1210}}));
    // The limit is bound with the count, never pasted into it.
    EXPECT_EQ(m.script->selectBinds.back(), (QVariantList{7, at(kT + 5)}));
    // The count is the first statement of the run. It has the same upper limit as the parts, so
    // the total covers the same records that they go through.
    EXPECT_TRUE(m.script->log.first().endsWith("AND date_time <= ?"));

    // The progress function cancels: no further part.
    next = 0;
    // The recorded inputs are cleared so that the size checked below counts the parts of this run
    // alone.
    inputs.clear();
    // The first part is finished before the function is asked, so a cancel keeps its 5000
    // processed records and makes the result true. The limit flag is false here, so the time of 0
    // is ignored and NULL is sent.
    EXPECT_TRUE(m.CompressDataChannel(dtSensAnlg, 7, false, 0, [](void *, int, int, int) { return true; }, nullptr,
                                      total, processed, erased));
    EXPECT_EQ(inputs.size(), 1u);
    EXPECT_TRUE(inputs[0].value("max_to").isNull()) << "no limit";
    EXPECT_EQ(processed, 5000);

    // Nothing to compress: all counts 0, no part.
    count = 0;
    // The fake now counts 0 records. The processed and erased variables still hold the numbers of
    // the cancelled run, so the zeros below have to be written by the call.
    inputs.clear();
    // With nothing to do the result is false, as for a finished run, and the part procedure is not
    // called at all.
    EXPECT_FALSE(m.CompressDataChannel(dtSensAnlg, 7, false, 0, report, &count, total, processed, erased));
    EXPECT_EQ(total, 0);
    EXPECT_EQ(processed, 0);
    EXPECT_EQ(erased, 0);
    EXPECT_TRUE(inputs.empty());

    // A count that is not one row.
    m.script->onSelect = [](const QString &, const QVariantList &) { return mssqlRows({"cnt"}, {}); };
    // No row at all differs from a row that says 0: the first is an error, the second a finished
    // run. The progress function may be null here, since the error comes before any part.
    try {
        m.CompressDataChannel(dtSensAnlg, 7, false, 0, nullptr, nullptr, total, processed, erased);
        ADD_FAILURE();
    } catch (const EQuorBase &e) {
        EXPECT_EQ(e.message(), "Internal: TQuorDMMSSQL.CompressDataChannel: - Get record count failed (IdVirtCh: 7)");
    }
    // The kinds without compression.
    for (TDataType t : {dtRqAlrm, dtSensAlrm, dtLoggerAnlg, dtLoggerBin, dtMulAlrm, dtTarnAlrm, dtWifiSensAlrm}) {
        // Alarm data and logger data are refused. The count query still answers without a row, so
        // the expected text also shows that the type is checked before the count: otherwise the
        // message about the record count would come.
        try {
            m.CompressDataChannel(t, 7, false, 0, nullptr, nullptr, total, processed, erased);
            ADD_FAILURE();
        } catch (const EQuor &e) {
            EXPECT_EQ(e.message(), "[Quor]TQuorDMMSSQL.CompressDataChannel - DataType not supported.");
        }
        TDateTime l;
        bool c;
        int p, e2;
        // The single part makes the same check itself, so calling it directly does not get round
        // the refusal. The output variables need no start values, because the exception comes
        // before they are of use.
        EXPECT_THROW(m.CompressDataPart(t, 7, {}, {}, l, c, p, e2), EQuor);
    }
}

// Checks that keys travel as bound values and that the rows mark the right channels. The last part
// goes through the queries that return rows for display.
TEST(MSSQLWriter, ListsAndQueriesBindTheirKeys)
{
    MssqlFakeModule m;
    // Answers by the table named in the statement. Channel 99 is not in the list built below, so
    // its row has to be passed over without an error.
    m.script->onSelect = [](const QString &sql, const QVariantList &) {
        if (sql.contains("tabDANChanRestricts"))
            return mssqlRows({"id_virtual_channel"}, {{11}, {99}});
        if (sql.contains("tabUVViewDeviceBind"))
            return mssqlRows({"serial_number"}, {{500}});
        return mssqlRows({"id_virtual_channel"}, {{3}, {1}, {2}});
    };
    // The 9 must disappear: the ids of the device replace what the vector held.
    std::vector<int> ids{9};
    m.GetDevIdVirtChans(4711, ids);
    EXPECT_EQ(ids, (std::vector<int>{3, 1, 2})) << "in row order";
    EXPECT_EQ(m.script->selectBinds.back(), QVariantList{4711});

    TQuorChannelInfoList list;
    // Adds a channel with just the two keys that matter here, the serial number of its device and
    // its own id.
    const auto add = [&](int serial, int id) {
        TDeviceChannel c;
        c.SerialNumber = serial;
        c.IdVirtualChannel = id;
        list.Add(std::make_unique<TQuorChannelInfo>(c));
    };
    add(500, 10);
    add(500, 11);
    add(600, 12);
    // Restrictions select by channel id: of the rows 11 and 99 only 11 is in the list, so just the
    // second entry is marked. The false argument is bound as the second value.
    m.GetDANChanRestricts(3, false, &list);
    EXPECT_EQ(m.script->selectBinds.back(), (QVariantList{3, false}));
    EXPECT_FALSE(list[0]->Selected);
    EXPECT_TRUE(list[1]->Selected);
    EXPECT_FALSE(list[2]->Selected);
    // Channel 11 is still selected from the step before, and without the reset its check below
    // would pass whatever the next call did.
    list.ClearSelection();
    // The binds of a view hold devices, so one row with serial number 500 has to select both
    // channels of that device, 10 and 11, and leave the one of device 600.
    m.GetUVViewDevsBinds(5, &list);
    EXPECT_EQ(m.script->selectBinds.back(), QVariantList{5});
    EXPECT_TRUE(list[0]->Selected);
    EXPECT_TRUE(list[1]->Selected);
    EXPECT_FALSE(list[2]->Selected);

    // Each entry names the values that must be bound and a piece of the statement that has to be
    // there. The pieces fix the sort order or the way the display name is put together, which
    // differs between the queries in spaces and trimming.
    const struct {
        std::function<void()> run;
        QVariantList binds;
        const char *contains;
    } queries[] = {
        {[&] { m.GetDANConfUserBindsQuery(3); }, {3}, "+ '(' + LTRIM(RTRIM(u.nick)) + ')'"},
        {[&] { m.GetDANConfGrpBindsQuery(3); }, {3}, "ORDER BY g.name"},
        {[&] { m.GetUVViewUsersBindsQuery(5); }, {5}, "+ ' (' + u.nick + ')'"},
        {[&] { m.GetUVViewGroupBindsQuery(5); }, {5}, "ORDER BY g.name"},
        {[&] { m.GetUVViewPreDevsQuery(5); }, {5}, "FROM dbo.tabUVViewPreDevices WHERE id_view = ?"},
        {[&] { m.GetGroupUserBindsQuery(4); }, {4}, "+ ' (' + LTRIM(RTRIM(u.nick)) + ')'"},
        {[&] { m.GetUsersQuery(); }, {}, "LTRIM(RTRIM(u.surname)) + ' ' + LTRIM(RTRIM(u.name)) + ' (' + LTRIM(RTRIM(u.nick)) + ')'"},
        {[&] { m.GetUserGroupsQuery(); }, {}, "ORDER BY name"},
        {[&] { m.GetUVViewsQuery(); }, {}, "id_view, name"},
        {[&] { m.GetDANConfsQuery(); }, {}, "id_conf, name, watch_all_chans"},
    };
    for (const auto &q : queries) {
        q.run();
        EXPECT_TRUE(m.script->log.back().contains(q.contains)) << m.script->log.back().toStdString();
        // A query without a key has to leave an empty list of binds, so the last recorded entry is
        // compared for these too.
        EXPECT_EQ(m.script->selectBinds.back(), q.binds) << m.script->log.back().toStdString();
    }
    // The event log is read on a connection of its own.
    const std::size_t sessions = m.script->opened.size();
    // The number of sessions is taken just before the call, since the queries above have already
    // opened theirs. One more session afterwards means that the log is not read on a connection
    // already in use.
    m.GetEventLogQuery();
    EXPECT_EQ(m.script->opened.size(), sessions + 1);
    EXPECT_TRUE(m.script->log.back().contains("ORDER BY date_time DESC")) << m.script->log.back().toStdString();
}
