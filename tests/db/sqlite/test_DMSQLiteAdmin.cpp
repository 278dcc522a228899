// Users, groups, user views and their binds on a SQLite measurement file, through the module.
#include "SqliteModuleFixture.h"
#include "TestEnv.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "model/QuorExceptions.h"

#include <gtest/gtest.h>

using namespace quortest;

namespace {

// Drives the module's account and source-file calls against a fresh measurement file and checks
// the outcome through its own queries, raw SELECTs and the collected error messages. addUser
// creates the people a test needs and hands back their ids, which later calls bind to groups and
// views. column flattens a result set into strings, so that content and row order are compared
// together. Refusals such as a taken name come back as false, database failures land in
// errors.Messages, and a few calls throw instead, so the tests check which of the three ways each
// call uses.
class DMSQLiteAdmin : public SqliteModuleTest {
protected:
    DMSQLiteAdmin() : SqliteModuleTest("a.db") {}
    // The rows are read in the order the query returned them, so comparing the list with an
    // expected one also checks the sorting, not just the set of values.
    QStringList column(const TQuorRowSet &r, const char *name)
    {
        QStringList out;
        const int col = r.FieldIndex(QString::fromLatin1(name));
        for (int i = 0; i < r.RecordCount(); ++i)
            out << r.Value(i, col).toString();
        return out;
    }
    // InsertUser hands the new key back through its second argument. The check is an EXPECT
    // because gtest's ASSERT macros can't be used in a function that returns a value; after a
    // failed insert the test therefore runs on with whatever id holds, which starts as 0.
    int addUser(const QString &nick, const QString &password, const QString &name = QStringLiteral("Ann"),
                const QString &surname = QStringLiteral("Lee"))
    {
        TQuorUserRec u;
        u.Nick = nick;
        u.Password = password;
        u.Name = name;
        u.Surname = surname;
        int id = 0;
        EXPECT_TRUE(dm->InsertUser(u, id));
        return id;
    }
};

} // namespace

TEST_F(DMSQLiteAdmin, PasswordsAreStoredHashedAndChangedOnlyWhenAsked)
{
    const int id = addUser(QStringLiteral("ann"), QStringLiteral("first secret"));
    // The stored text is kept for the end of the test, where it must differ from the hash written
    // by the password change.
    const QString stored = select(QStringLiteral("SELECT password_hash FROM tabUsers WHERE id_user = ?"), {id}).Value(0, 0).toString();
    EXPECT_FALSE(stored.contains(QStringLiteral("first secret")));
    EXPECT_TRUE(dm->UVCanLogIn(QStringLiteral("ann"), QStringLiteral("first secret")));

    TQuorUserRec u;
    u.IdUser = id;
    u.Nick = QStringLiteral("ann");
    u.Name = QStringLiteral(" Ann ");
    u.Surname = QStringLiteral("Lee");
    u.Password = QStringLiteral("ignored");
    // With false as second argument the Password field is not used: the record carries "ignored",
    // yet the first password still logs in afterwards. Only the call with true replaces the hash,
    // and the old password then stops working.
    EXPECT_TRUE(dm->UpdateUser(u, false));
    EXPECT_TRUE(dm->UVCanLogIn(QStringLiteral("ann"), QStringLiteral("first secret")));
    u.Password = QStringLiteral("second secret");
    EXPECT_TRUE(dm->UpdateUser(u, true));
    EXPECT_FALSE(dm->UVCanLogIn(QStringLiteral("ann"), QStringLiteral("first secret")));
    EXPECT_TRUE(dm->UVCanLogIn(QStringLiteral("ann"), QStringLiteral("second secret")));
    EXPECT_NE(select(QStringLiteral("SELECT password_hash FROM tabUsers WHERE id_user = ?"), {id}).Value(0, 0).toString(), stored);

    // A nick of another user: refused without an error.
    addUser(QStringLiteral("bob"), QStringLiteral("x"));
    // The record still carries ann's id, so this tries to rename ann to a nick that bob holds. The
    // result must be false and the error list must stay empty, which separates a refusal from a
    // database failure.
    u.Nick = QStringLiteral("bob");
    EXPECT_FALSE(dm->UpdateUser(u, false));
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DMSQLiteAdmin, GroupsViewsAndBindsWithFullNames)
{
    // The stray spaces are deliberate: the group list must trim each part and give "Lee Ann
    // (ann)", whereas the view's list further down trims the names but not the nick.
    const int ann = addUser(QStringLiteral("ann "), QStringLiteral("p"), QStringLiteral(" Ann"), QStringLiteral("Lee "));
    const int bob = addUser(QStringLiteral("bob"), QStringLiteral("p"), QStringLiteral("Bob"), QStringLiteral("Ash"));
    int group = 0, view = 0;
    dm->InsertUserGroup(QStringLiteral("Ops"), group);
    ASSERT_GT(group, 0);
    dm->InsDelGroupUserBind(group, ann, 0, false);
    EXPECT_EQ(column(dm->GetGroupUserBindsQuery(group), "fullname"), QStringList{QStringLiteral("Lee Ann (ann)")});
    // With true as last argument the user id is ignored and everybody is bound. Ann is bound
    // already and must still appear once. Bob was created after her but comes first, so the list
    // is ordered by the full name and not by id.
    dm->InsDelGroupUserBind(group, 0, 0, true);  // every user
    EXPECT_EQ(column(dm->GetGroupUserBindsQuery(group), "fullname"), (QStringList{"Ash Bob (bob)", "Lee Ann (ann)"}));
    // A third argument of 1 removes the bind, while 0 adds it; the view bind calls below follow
    // the same convention.
    dm->InsDelGroupUserBind(group, bob, 1, false);
    EXPECT_EQ(column(dm->GetGroupUserBindsQuery(group), "id_user"), QStringList{QString::number(ann)});

    ASSERT_TRUE(dm->UVInsertView(QStringLiteral("Hall"), view));
    int other = 0;
    EXPECT_FALSE(dm->UVInsertView(QStringLiteral("Hall"), other));  // name taken: 1
    ASSERT_TRUE(dm->UVInsertView(QStringLiteral("Yard"), other));
    // Renaming has to respect the same uniqueness as inserting: Hall belongs to the first view, so
    // the second stays Yard until a free name is given.
    EXPECT_FALSE(dm->UVUpdateView(other, QStringLiteral("Hall")));
    EXPECT_TRUE(dm->UVUpdateView(other, QStringLiteral("Atrium")));
    EXPECT_EQ(column(dm->GetUVViewsQuery(), "name"), (QStringList{"Atrium", "Hall"}));

    dm->UVInsDelViewUserBind(view, ann, 0, false);
    // The view's user list keeps the nick as written.
    EXPECT_EQ(column(dm->GetUVViewUsersBindsQuery(view), "fullname"), QStringList{QStringLiteral("Lee Ann (ann )")});
    dm->UVInsDelViewGroupBind(view, group, 0, false);
    EXPECT_EQ(column(dm->GetUVViewGroupBindsQuery(view), "name"), QStringList{QStringLiteral("Ops")});
    dm->UVInsDelViewDevBind(view, 1001, 0, false);
    dm->UVInsDelViewDevBind(view, 1002, 0, false);
    // Delete combined with the "all" flag clears both device binds at once, with 0 in place of a
    // device id. The count that follows has no view filter, so the bind table must be completely
    // empty.
    dm->UVInsDelViewDevBind(view, 0, 1, true);
    EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM tabUVViewDeviceBind")).Value(0, 0).toInt(), 0);
    dm->UVInsertPreDev(view, 1001);
    dm->UVInsertPreDev(view, 999);
    EXPECT_EQ(dm->GetUVViewPreDevsQuery(view).RecordCount(), 2);
    dm->UVDeleteAllPreDev(view);
    EXPECT_EQ(dm->GetUVViewPreDevsQuery(view).RecordCount(), 0);

    // Deleting a user has to take the binds in groups and views along. The same holds for the
    // group's bind to the view, checked after DeleteUserGroup, so neither list keeps a row for
    // something that is gone.
    dm->DeleteUser(ann);
    EXPECT_EQ(dm->GetGroupUserBindsQuery(group).RecordCount(), 0);
    EXPECT_EQ(dm->GetUVViewUsersBindsQuery(view).RecordCount(), 0);
    dm->DeleteUserGroup(group);
    EXPECT_EQ(dm->GetUVViewGroupBindsQuery(view).RecordCount(), 0);
    dm->UVDeleteView(view);
    EXPECT_EQ(column(dm->GetUVViewsQuery(), "name"), QStringList{QStringLiteral("Atrium")});
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join(QLatin1Char('\n')).toStdString();

    std::vector<int> ids;
    // Vector equality is sensitive to order, so the channels of the device must come back in
    // exactly this sequence.
    dm->GetDevIdVirtChans(1001, ids);
    EXPECT_EQ(ids, (std::vector<int>{chRec, chOnline, chBin, chAlarm}));
}

TEST_F(DMSQLiteAdmin, FailureTextsKeepTheirOwnWording)
{
    {
        // A separate connection drops the tables behind the module's back. The inner block ends
        // its lifetime before the module is called, so the calls below fail because of the missing
        // tables and not because this connection is still around.
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(file, false));
        for (const char *t : {"tabUVViewPreDevices", "tabUVViewUserBind", "tabUVViewGroupBind"})
            quorsqlite::execSql(c.Db(), QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(t)));
    }
    dm->UVDeleteAllPreDev(1);
    dm->UVInsertPreDev(1, 2);
    dm->UVInsDelViewUserBind(1, 2, 1, false);
    dm->UVInsDelViewGroupBind(1, 2, 0, false);
    // Each of the four calls reports one message and returns normally. This is an ASSERT because
    // the lines below index the list, and a shorter one would be read out of bounds.
    ASSERT_EQ(errors.Messages.size(), 4);
    EXPECT_TRUE(errors.Messages[0].startsWith(QStringLiteral("[procUVDeletePreDev failed] ")));
    EXPECT_TRUE(errors.Messages[1].startsWith(QStringLiteral("[procUVInsertPreDev failed] ")));
    EXPECT_TRUE(errors.Messages[2].startsWith(QStringLiteral("[Delete UV bind tabUVViewUserBind failed] ")));
    EXPECT_TRUE(errors.Messages[3].startsWith(QStringLiteral("Insert"))) << errors.Messages[3].toStdString();
}

TEST_F(DMSQLiteAdmin, SourcesAndDeletingByChannel)
{
    int id = 0;
    // Kind 2 is refused with an exception, while kind 1 is accepted below. A source is looked up
    // by kind and name together: once a.rqx is stored under 1, asking for the same name under 3
    // still gives false.
    EXPECT_THROW(dm->InsertSourceFile(2, QStringLiteral("a.rqd"), 0, 0, id), EQuorSrvFeed);
    EXPECT_FALSE(dm->GetExistsSource(1, QStringLiteral("a.rqx")));
    EXPECT_TRUE(dm->InsertSourceFile(1, QStringLiteral("a.rqx"), fixtureT0(), fixtureT0() + 1, id));
    EXPECT_GT(id, 0);
    EXPECT_TRUE(dm->GetExistsSource(1, QStringLiteral("a.rqx")));
    EXPECT_FALSE(dm->GetExistsSource(3, QStringLiteral("a.rqx")));

    auto count = [&] {
        return select(QStringLiteral("SELECT COUNT(*) FROM tabRqDataAnalog WHERE id_virtual_channel = ?"), {int(chRec)}).Value(0, 0).toInt();
    };
    ASSERT_EQ(count(), 5);
    // A TDateTime counts days, so 3.0 / 1440 is three minutes. The boundary itself is deleted too,
    // which takes the count from 5 to 3. With true as last argument the date is ignored and the
    // remaining 3 go as well.
    dm->DeleteByChannel(chRec, fixtureT0() + 3.0 / 1440, false);  // the readings at 3 and 4 minutes
    EXPECT_EQ(count(), 3);
    dm->DeleteByChannel(chRec, 0, true);
    EXPECT_EQ(count(), 0);
    // The message is checked as well as the type, hence the try block. The failure reaches the
    // caller as an exception and must not also be added to errors.Messages, which the last line
    // verifies.
    try {
        dm->DeleteByChannel(4242, 0, true);
        FAIL();
    } catch (const EQuorBase &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("[Cannot delete data by channel 4242]"))) << e.message().toStdString();
    }
    EXPECT_TRUE(errors.Messages.isEmpty());
}
