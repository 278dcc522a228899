// Device, channel, compression and alarm-notification settings kept by the SQLite module: what is
// set is read back, and failures reach OnError with the operation's text.
#include "SqliteModuleFixture.h"
#include "TestEnv.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <gtest/gtest.h>

using namespace quortest;

namespace {

// Gives the tests below their own file name on the shared module fixture. The property calls
// tested here report trouble through errors.Messages instead of throwing, so a test has to look at
// that list to know that a call worked.
class DMSQLiteProps : public SqliteModuleTest {
protected:
    DMSQLiteProps() : SqliteModuleTest("p.db") {}
};

} // namespace

TEST_F(DMSQLiteProps, DevicePropertiesRoundTrip)
{
    TQuorDeviceProperties p;
    // The serial number is the key of the lookup and has to be set before the call; the checks
    // below look at what the read filled in before this test has written anything.
    p.SerialNumber = 1001;
    dm->GetDeviceProperties(p);
    EXPECT_TRUE(p.Enabled);
    EXPECT_EQ(p.SampleRateSec, 60);
    EXPECT_TRUE(p.FreshCoefUsed);
    p.Enabled = false;
    p.FriendlyName = QStringLiteral("Cold store");
    // The semicolon and the double quotes would damage the text if it were pasted unescaped into a
    // statement or a separated list; the comparison below wants it back unchanged.
    p.Description = QStringLiteral("Aisle 4; \"left\" side");
    p.FreshCoef = 1.1;   // kept in single precision
    p.FreshDelaySec = 33;
    dm->SetDeviceProperties(p);
    // A fresh structure with nothing but the key set, so the values checked below can only come
    // from the database and not from what p still holds.
    TQuorDeviceProperties q;
    q.SerialNumber = 1001;
    dm->GetDeviceProperties(q);
    EXPECT_FALSE(q.Enabled);
    EXPECT_EQ(q.FriendlyName, p.FriendlyName);
    EXPECT_EQ(q.Description, p.Description);
    // 1.1 has no exact binary form, and its single precision value differs from its double one.
    // Widening a float to double is exact, so the comparison can be strict, while comparing with
    // plain 1.1 would fail.
    EXPECT_EQ(q.FreshCoef, double(1.1f));
    EXPECT_EQ(q.FreshDelaySec, 33);
    // Neither call's success is visible at the call itself, so the empty list is what shows that
    // the reads and the write went through; the messages are printed if it is not empty.
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();

    TQuorDeviceProperties none;
    // No device has this number. The read and the write after it each add one message, in call
    // order, and the size is asserted first because the list is indexed right after.
    none.SerialNumber = 4242;
    none.FriendlyName = QStringLiteral("kept");
    dm->GetDeviceProperties(none);
    dm->SetDeviceProperties(none);
    ASSERT_EQ(errors.Messages.size(), 2);
    EXPECT_EQ(errors.Messages[0], QStringLiteral("[Cannot get device properties]Some of returned parameter is NULL"));
    EXPECT_TRUE(errors.Messages[1].startsWith(QStringLiteral("[Cannot set device properties]")));
    // A failed read has to leave the caller's structure as it was, so a name entered before the
    // call survives.
    EXPECT_EQ(none.FriendlyName, QStringLiteral("kept"));
}

TEST_F(DMSQLiteProps, ChannelPropertiesAndCompressionSettingsRoundTrip)
{
    TQuorChannelProperties p;
    p.IdChannel = chRec;
    dm->GetChannelProperties(p);
    EXPECT_FALSE(p.OacConfExists);
    EXPECT_DOUBLE_EQ(p.OacAnalogBiasDefault, 0.1);   // the data type's default
    EXPECT_EQ(p.OacMaxGapSecDefault, 600);
    // While the channel has no settings of its own, its effective bias is the default, 0.1 here.
    EXPECT_DOUBLE_EQ(p.OacAnalogBias, 0.1);

    // The user's settings of the data type become the channel's defaults.
    TQuorOacConf c;
    c.DataType = dtRqAnlg;
    // This flag decides what SetOacConf does: true stores the values as the user's settings for
    // the data type, false, used further down, takes them away again.
    c.ExistsUserConf = true;
    c.CompressEnabled = true;
    c.AnlgBias = 0.25;
    c.MaxGapInSec = 120;
    dm->SetOacConf(c);
    TQuorOacConf back;
    // The data type is the key here, as the serial number is for devices.
    back.DataType = dtRqAnlg;
    dm->GetOacConf(back);
    EXPECT_TRUE(back.ExistsUserConf);
    EXPECT_DOUBLE_EQ(back.AnlgBias, 0.25);
    EXPECT_EQ(back.MaxGapInSec, 120);
    // The user's value sits beside the built-in one and does not replace it: AnlgBias reads 0.25
    // while DefAnlgBias stays 0.1, which is what makes the later return to 0.1 possible.
    EXPECT_DOUBLE_EQ(back.DefAnlgBias, 0.1);
    // Nothing was written to the channel in between; its default moves from 0.1 to 0.25 because it
    // is looked up through the data type on each read.
    dm->GetChannelProperties(p);
    EXPECT_DOUBLE_EQ(p.OacAnalogBiasDefault, 0.25);

    p.Enabled = false;
    p.FriendlyName = QStringLiteral("Core");
    p.DeviceChannelName = QStringLiteral("SMS-1");
    p.Description = QStringLiteral("Core temperature");
    p.OacConfExists = true;
    p.OacEnabled = true;
    // 0.7 differs from both the built-in 0.1 and the user's 0.25, so a read that fell back to
    // either default would be noticed.
    p.OacAnalogBias = 0.7;
    p.OacMaxGapSec = 90;
    dm->SetChannelProperties(p);
    TQuorChannelProperties q;
    q.IdChannel = chRec;
    dm->GetChannelProperties(q);
    EXPECT_FALSE(q.Enabled);
    EXPECT_EQ(q.FriendlyName, QStringLiteral("Core"));
    EXPECT_EQ(q.DeviceChannelName, QStringLiteral("SMS-1"));
    EXPECT_EQ(q.Description, QStringLiteral("Core temperature"));
    EXPECT_TRUE(q.OacConfExists);
    EXPECT_DOUBLE_EQ(q.OacAnalogBias, 0.7);
    EXPECT_EQ(q.OacMaxGapSec, 90);

    std::vector<TOacConfListItem> list;
    dm->SelectOacConf(list);
    int defaults = 0, user = 0;
    for (const TOacConfListItem &it : list) {
        defaults += it.IsDefault;
        // The user's settings form an entry of their own next to the default entries, so the two
        // kinds are counted apart: 11 defaults and one user entry.
        if (!it.IsDefault && it.DataType == dtRqAnlg) {
            ++user;
            EXPECT_DOUBLE_EQ(it.AnlgBias, 0.25);
            EXPECT_EQ(it.DevMask, 1);   // device type 1 has channels of the type
        }
    }
    EXPECT_EQ(defaults, 11);  // every compressible data type
    EXPECT_EQ(user, 1);

    // c still carries the bias 0.25 and the gap 120, but with the flag off they must not be
    // stored.
    c.ExistsUserConf = false;
    dm->SetOacConf(c);
    // back still holds true and 0.25 from the earlier read, so the two checks also show that the
    // read overwrites old contents.
    dm->GetOacConf(back);
    EXPECT_FALSE(back.ExistsUserConf);
    EXPECT_DOUBLE_EQ(back.AnlgBias, 0.1);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();

    TQuorChannelProperties missing;
    // An id without a channel: both calls report their failure as a message, and the test goes on
    // without an exception.
    missing.IdChannel = 777;
    dm->GetChannelProperties(missing);
    dm->SetChannelProperties(missing);
    ASSERT_EQ(errors.Messages.size(), 2);
    EXPECT_TRUE(errors.Messages[0].startsWith(QStringLiteral("[Cannot get channel properties]")));
    EXPECT_TRUE(errors.Messages[1].startsWith(QStringLiteral("[Cannot set channel properties]")));
}

TEST_F(DMSQLiteProps, GlobalConfigurationTriStates)
{
    // The cases run in order on one database and build on each other. After the first all three
    // are true; {1, 2, 1} clears a and c and keeps b, giving false, true, false; {2, 1, 0} keeps
    // a, clears b and sets c, giving false, false, true. Reordering them changes the expected
    // values.
    struct Case { int a, b, c; bool ea, eb, ec; };
    // 0 sets, 1 clears, anything else keeps.
    const Case cases[] = {{0, 0, 0, true, true, true}, {1, 2, 1, false, true, false}, {2, 1, 0, false, false, true}};
    for (const Case &k : cases) {
        dm->SetGlobalConf(k.a, k.b, k.c);
        bool a = false, b = false, c = false;
        ASSERT_TRUE(dm->GetGlobalConf(a, b, c));
        EXPECT_EQ(std::tuple(a, b, c), std::tuple(k.ea, k.eb, k.ec)) << k.a << k.b << k.c;
    }
}

TEST_F(DMSQLiteProps, AlarmNotificationConfigurationsBindsAndRestrictions)
{
    TQuorDANConf c;
    c.Name = QStringLiteral("Night shift");
    c.NotifyOnRaise = true;
    c.NotifByEmailType = 1;
    // 7 is deliberately out of the ordinary: it is stored as id 1 below instead of the 8 that
    // adding one would give.
    c.NotifBySmsType = 7;
    c.CronExpr = QStringLiteral("0 22 * * *");
    int id = 0;
    ASSERT_TRUE(dm->DANInsertConf(c, id));
    int id2 = 0;
    EXPECT_FALSE(dm->DANInsertConf(c, id2));  // the name is taken
    TQuorRowSet r = dm->GetDANConfsQuery();
    // One row although two inserts were tried: the refused one left nothing behind.
    ASSERT_EQ(r.RecordCount(), 1);
    // The stored id is the given type plus one, so 1 is kept as 2; the same rule turns the 2 of
    // the later update into 3.
    EXPECT_EQ(r.Value(0, "id_notif_by_email_type").toInt(), 2);
    EXPECT_EQ(r.Value(0, "id_notif_by_sms_type").toInt(), 1);
    EXPECT_EQ(r.Value(0, "cron_expr").toString(), c.CronExpr);

    // The id handed back by the insert selects the row to update; without it the new name would
    // have no target.
    c.IdConf = id;
    c.Name = QStringLiteral("Weekend");
    c.NotifBySmsType = 2;
    EXPECT_TRUE(dm->DANUpdateConf(c));
    TQuorDANConf other;
    other.Name = QStringLiteral("Day");
    ASSERT_TRUE(dm->DANInsertConf(other, id2));
    other.IdConf = id2;
    other.Name = QStringLiteral("Weekend");
    // The first configuration took the name Weekend in the update above, so unique names are
    // enforced on updates as well as on inserts.
    EXPECT_FALSE(dm->DANUpdateConf(other));
    r = dm->GetDANConfsQuery();
    // Day was inserted later but comes first, so the rows are not in insertion order and the first
    // configuration is found at index 1.
    EXPECT_EQ(r.Value(1, "name").toString(), QStringLiteral("Weekend"));
    EXPECT_EQ(r.Value(1, "id_notif_by_sms_type").toInt(), 3);

    // Users and groups are put in by a writer on a second connection to the same file; the module
    // then has to see them through its own.
    TQuorSqliteConn w;
    ASSERT_TRUE(w.Open(file, false));
    TQuorSqliteWriter writer(w.Db());
    const int ann = writer.InsertUser(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("Ann"), QStringLiteral("Lee"));
    writer.InsertUser(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("Bob"), QStringLiteral("Ray"));
    const int grp = writer.InsertUserGroup(QStringLiteral("Operators"));
    // The third argument chooses the action, 0 to bind and 1 to unbind, and a true last argument
    // applies it to everybody, in which case the id is passed as 0.
    dm->DANInsDelConfUserBind(id, ann, 0, false);
    dm->DANInsDelConfGroupBind(id, grp, 0, false);
    r = dm->GetDANConfUserBindsQuery(id);
    ASSERT_EQ(r.RecordCount(), 1);
    // The shown name is put together as last name, first name and login in brackets, from the
    // fields ann, Ann and Lee given above.
    EXPECT_EQ(r.Value(0, "fullname").toString(), QStringLiteral("Lee Ann(ann)"));
    EXPECT_EQ(dm->GetDANConfGrpBindsQuery(id).Value(0, "name").toString(), QStringLiteral("Operators"));
    dm->DANInsDelConfUserBind(id, 0, 0, true);
    // Binding everybody gives two rows for two users, so ann, who was bound already, is not
    // entered twice.
    EXPECT_EQ(dm->GetDANConfUserBindsQuery(id).RecordCount(), 2);
    dm->DANInsDelConfUserBind(id, ann, 1, false);
    EXPECT_EQ(dm->GetDANConfUserBindsQuery(id).RecordCount(), 1);

    // The third argument separates two sets of restrictions of one configuration: chRec and chBin
    // go into the true set, chAlarm into the false one.
    dm->DANInsDelChanRestrict(id, chRec, true, 0, false);
    dm->DANInsDelChanRestrict(id, chBin, true, 0, false);
    dm->DANInsDelChanRestrict(id, chAlarm, false, 0, false);
    TQuorChannelInfoList list;
    dm->LoadChannels(&list, true, 0);
    // The answer comes as Selected marks on the channels of the list passed in, so the list has to
    // be loaded first; chAlarm stays unmarked because the true set is asked for.
    dm->GetDANChanRestricts(id, true, &list);
    std::vector<int> selected;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]->Selected)
            selected.push_back(list[i]->GetDbIdChannel());
    // The marks are collected in the order of the loaded list, which the test does not want to
    // depend on.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<int>{chRec, chBin}));
    dm->DANInsDelChanRestrict(id, 0, true, 1, true);
    // Deleting the whole true set removes two rows and must spare the false set, so the row of
    // chAlarm is the one left.
    EXPECT_EQ(select(QStringLiteral("SELECT id_virtual_channel FROM tabDANChanRestricts WHERE id_conf = ?"), {id}).RecordCount(), 1);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();

    // A missing list is reported like any other failure and does not end in an exception or a
    // crash.
    dm->GetDANChanRestricts(id, true, nullptr);
    dm->DANInsDelChanRestrict(id, 9999, true, 0, false);   // no such channel
    ASSERT_EQ(errors.Messages.size(), 2);
    EXPECT_EQ(errors.Messages[0], QStringLiteral("[Cannot get channel restrictions]Parameter AChList not assigned."));
    EXPECT_TRUE(errors.Messages[1].startsWith(QStringLiteral("[Insert DAN Channel Restriction failed] "))) << errors.Messages[1].toStdString();

    dm->DANDeleteConf(id);
    EXPECT_EQ(dm->GetDANConfsQuery().RecordCount(), 1);
    // The group binding and the restriction of chAlarm still existed before the delete, so the
    // zero counts show that they went with their configuration. The other configuration, Day, is
    // the one row still listed.
    EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM tabDANConfGroupBind")).Value(0, 0).toInt(), 0);
    EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM tabDANChanRestricts")).Value(0, 0).toInt(), 0);
}
