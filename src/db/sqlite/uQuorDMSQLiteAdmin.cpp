// The SQLite module's administration of users, groups and user views, and the device lookup of
// the writer side. Every value is a bound parameter; passwords are kept as salted hashes.
#include "db/sqlite/uQuorDMSQLite.h"

#include "db/sqlite/QuorSqliteModuleUtil.h"
#include "model/QuorExceptions.h"

using namespace quorsqlite;

namespace {

// A bind table of (owner, member): insert one member, delete one, or, with AAll, bind every
// member of AAllMembersSql or remove every bind of the owner.
struct TBindTable {
    // SQLite binds values but not table or column names, so these strings are pasted into the
    // statement text. They must stay compile-time constants and never carry user input.
    const char *Table;
    const char *OwnerCol;
    const char *MemberCol;
    // A select that yields the candidate members in one column, which must be called m because
    // runBind reads it under that name from a subquery.
    const char *AllMembersSql;
};

// AOperation 1 deletes and every other value inserts. AMember is ignored when AAll is set. With
// kGroupUser, owner 5 and member 7, a delete becomes DELETE FROM tabGroupUserBind WHERE id_group =
// 5 AND id_user = 7; with AAll the second condition is dropped and the group loses all its users.
void runBind(const QSqlDatabase &db, const TBindTable &t, int AOwner, int AMember, int AOperation, bool AAll)
{
    const QString table = QString::fromLatin1(t.Table), owner = QString::fromLatin1(t.OwnerCol),
                  member = QString::fromLatin1(t.MemberCol);
    if (AOperation == 1) {
        if (AAll)
            execSql(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, owner), {AOwner});
        else
            execSql(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?").arg(table, owner, member), {AOwner, AMember});
    } else if (AAll) {
        // The owner is a constant column beside each member: for group 5 and users 1, 2 and 3 the
        // select gives (5,1), (5,2), (5,3). OR IGNORE skips a pair that breaks a uniqueness
        // constraint, so members already bound do not stop the rest from being added.
        execSql(db, QStringLiteral("INSERT OR IGNORE INTO %1 (%2, %3) SELECT ?, m FROM (%4)")
                        .arg(table, owner, member, QString::fromLatin1(t.AllMembersSql)), {AOwner});
    } else {
        execSql(db, QStringLiteral("INSERT OR IGNORE INTO %1 (%2, %3) VALUES (?, ?)").arg(table, owner, member), {AOwner, AMember});
    }
}

// The order of owner and member here fixes the order of the arguments to RunBindOp: the group or
// view comes first, then what is bound to it.
const TBindTable kGroupUser{"tabGroupUserBind", "id_group", "id_user", "SELECT id_user AS m FROM tabUsers"};
const TBindTable kViewUser{"tabUVViewUserBind", "id_view", "id_user", "SELECT id_user AS m FROM tabUsers"};
const TBindTable kViewGroup{"tabUVViewGroupBind", "id_view", "id_group", "SELECT id_group AS m FROM tabUserGroups"};
const TBindTable kViewDev{"tabUVViewDeviceBind", "id_view", "serial_number", "SELECT serial_number AS m FROM tabDevices"};

// Needs tabUsers joined under the alias u. Surname ' Smith ', name 'Ann' and nick 'as' give 'Smith
// Ann (as)'. In SQL, || with a NULL operand gives NULL, so one missing part makes the whole name
// NULL.
const char kFullName[] = "trim(u.surname) || ' ' || trim(u.name) || ' (' || trim(u.nick) || ')'";

} // namespace

// The common path of the four bind methods. AKind must be 0 to 3, since it indexes both arrays
// below; a new kind needs an entry at the same position in each. The main connection is opened
// inside the try, so a failure to open the file is reported through DoError like a failed
// statement.
void TQuorDMSQLite::RunBindOp(int AKind, int AOwner, int AMember, int AOperation, bool AAll)
{
    static const TBindTable *const tables[] = {&kGroupUser, &kViewUser, &kViewGroup, &kViewDev};
    static const char *const texts[] = {"[%1 bind tabGroupUserBind failed] %2", "[%1 UV bind tabUVViewUserBind failed] %2",
                                        "%1%2", "[%1 UV bind tabUVViewDeviceBind failed] %2"};
    try {
        runBind(MainConn().Db(), *tables[AKind], AOwner, AMember, AOperation, AAll);
    } catch (const std::exception &e) {
        // The two-argument form of arg fills both places in one pass, so a % sequence inside the
        // database's error text is not taken for a placeholder.
        DoError(QString::fromLatin1(texts[AKind]).arg(opWord(AOperation), causeOf(e)));
    }
}

// Returns false without calling DoError when the nick is taken, so the caller can tell the user.
// The test leaves out the user's own row, which lets a record be saved with its nick unchanged.
bool TQuorDMSQLite::UpdateUser(const TQuorUserRec &AUser, bool AChangePassword)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        // 1: the nick belongs to another user.
        if (!selectSql(db, QStringLiteral("SELECT 1 FROM tabUsers WHERE nick = ? AND id_user <> ?"), {AUser.Nick, AUser.IdUser}).IsEmpty())
            return false;
        // Without a password change a null string is bound as SQL NULL, and COALESCE in the update
        // then keeps the stored hash. AUser.Password is ignored in that case, so a caller need not
        // fill it in.
        const QVariant hash = AChangePassword ? QVariant(hashPassword(AUser.Password)) : QVariant(QMetaType(QMetaType::QString));
        execSql(db, QStringLiteral("UPDATE tabUsers SET name = ?, email = ?, phone = ?, surname = ?, nick = ?, "
                                   "password_hash = COALESCE(?, password_hash) WHERE id_user = ?"),
                {AUser.Name, AUser.Email, AUser.Phone, AUser.Surname, AUser.Nick, hash, AUser.IdUser});
        return true;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Update user failed]") + causeOf(e));
        return false;
    }
}

void TQuorDMSQLite::DeleteUser(int AIdUser)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        // IMMEDIATE takes the write lock at once, so a lock held by another program shows up here,
        // before any row is deleted. SQLite does not nest transactions, so this must not be called
        // while one is open on the main connection.
        execSql(db, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            // The binds go before the user's own row, so no statement leaves a bind pointing at a
            // deleted user. A new table holding id_user belongs in this list, ahead of tabUsers.
            for (const char *t : {"tabGroupUserBind", "tabUVViewUserBind", "tabDANConfUserBind", "tabUsers"})
                execSql(db, QStringLiteral("DELETE FROM %1 WHERE id_user = ?").arg(QString::fromLatin1(t)), {AIdUser});
            execSql(db, QStringLiteral("COMMIT"));
        } catch (...) {
            // Reached only once BEGIN has succeeded. It ends the transaction so that the shared
            // connection is usable again, then passes the error to the outer handler for
            // reporting.
            execSql(db, QStringLiteral("ROLLBACK"));
            throw;
        }
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Delete user failed]") + causeOf(e));
    }
}

void TQuorDMSQLite::InsertUserGroup(const QString &AName, int &AIdGroup)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        execSql(db, QStringLiteral("INSERT INTO tabUserGroups (name) VALUES (?)"), {AName});
        // last_insert_rowid belongs to the connection, so it must be read on the same db and
        // before any other insert there. If the insert fails, AIdGroup keeps the caller's value.
        AIdGroup = selectSql(db, QStringLiteral("SELECT last_insert_rowid()")).Value(0, 0).toInt();
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Insert user group failed]") + causeOf(e));
    }
}

void TQuorDMSQLite::UpdateUserGroup(int AIdGroup, const QString &AName)
{
    try {
        execSql(MainConn().Db(), QStringLiteral("UPDATE tabUserGroups SET name = ? WHERE id_group = ?"), {AName, AIdGroup});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Update user group failed]") + causeOf(e));
    }
}

void TQuorDMSQLite::DeleteUserGroup(int AIdGroup)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        // The group's row goes last, after its binds to users, views and notification
        // configurations, so no bind outlives its group at any step.
        for (const char *t : {"tabGroupUserBind", "tabUVViewGroupBind", "tabDANConfGroupBind", "tabUserGroups"})
            execSql(db, QStringLiteral("DELETE FROM %1 WHERE id_group = ?").arg(QString::fromLatin1(t)), {AIdGroup});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Delete user group failed]") + causeOf(e));
    }
}

void TQuorDMSQLite::InsDelGroupUserBind(int AIdGroup, int AIdUser, int AOperation, bool AAll)
{
    RunBindOp(0, AIdGroup, AIdUser, AOperation, AAll);
}

// A name already in use gives false with AIdView untouched and no error raised. InsertUserGroup
// makes no such check of its own.
bool TQuorDMSQLite::UVInsertView(const QString &AName, int &AIdView)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        if (!selectSql(db, QStringLiteral("SELECT 1 FROM tabUVViews WHERE name = ?"), {AName}).IsEmpty())
            return false;
        execSql(db, QStringLiteral("INSERT INTO tabUVViews (name) VALUES (?)"), {AName});
        AIdView = selectSql(db, QStringLiteral("SELECT last_insert_rowid()")).Value(0, 0).toInt();
        return true;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Insert UV view failed]") + causeOf(e));
        return false;
    }
}

bool TQuorDMSQLite::UVUpdateView(int AIdView, const QString &AName)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        // The view's own row is excluded: saving view 4 under the name it already has finds
        // nothing and goes on to the update, while a name held by view 6 returns false.
        if (!selectSql(db, QStringLiteral("SELECT 1 FROM tabUVViews WHERE name = ? AND id_view <> ?"), {AName, AIdView}).IsEmpty())
            return false;
        execSql(db, QStringLiteral("UPDATE tabUVViews SET name = ? WHERE id_view = ?"), {AName, AIdView});
        return true;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Update UV view failed]") + causeOf(e));
        return false;
    }
}

void TQuorDMSQLite::UVDeleteView(int AIdView)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        // tabUVViews comes last for the same reason as in DeleteUserGroup; the four tables before
        // it hold rows that refer to the view.
        for (const char *t : {"tabUVViewUserBind", "tabUVViewGroupBind", "tabUVViewDeviceBind", "tabUVViewPreDevices", "tabUVViews"})
            execSql(db, QStringLiteral("DELETE FROM %1 WHERE id_view = ?").arg(QString::fromLatin1(t)), {AIdView});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Delete UV view failed]") + causeOf(e));
    }
}

void TQuorDMSQLite::UVInsDelViewUserBind(int AIdView, int AIdUser, int AOperation, bool AAll)
{
    RunBindOp(1, AIdView, AIdUser, AOperation, AAll);
}

void TQuorDMSQLite::UVInsDelViewGroupBind(int AIdView, int AIdGroup, int AOperation, bool AAll)
{
    RunBindOp(2, AIdView, AIdGroup, AOperation, AAll);
}

void TQuorDMSQLite::UVInsDelViewDevBind(int AIdView, int ASerialNumber, int AOperation, bool AAll)
{
    RunBindOp(3, AIdView, ASerialNumber, AOperation, AAll);
}

// These rows are kept apart from the view-device binds of kind 3: neither list changes the other,
// and only UVDeleteView clears both.
void TQuorDMSQLite::UVInsertPreDev(int AIdView, int ASerialNumber)
{
    try {
        execSql(MainConn().Db(), QStringLiteral("INSERT OR IGNORE INTO tabUVViewPreDevices (id_view, serial_number) VALUES (?, ?)"),
                {AIdView, ASerialNumber});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[procUVInsertPreDev failed] ") + causeOf(e));
    }
}

void TQuorDMSQLite::UVDeleteAllPreDev(int AIdView)
{
    try {
        execSql(MainConn().Db(), QStringLiteral("DELETE FROM tabUVViewPreDevices WHERE id_view = ?"), {AIdView});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[procUVDeletePreDev failed] ") + causeOf(e));
    }
}

// password_hash is left out of the columns on purpose to note when adding fields: the rows go to
// the caller. Like the other row-set queries here it has no try block, so a database error reaches
// the caller as thrown, not through DoError.
TQuorRowSet TQuorDMSQLite::GetUsersQuery()
{
    return selectSql(MainConn().Db(), QStringLiteral(
        "SELECT u.id_user, u.name, u.surname, u.email, u.phone, u.nick, %1 AS fullname FROM tabUsers u ORDER BY fullname")
        .arg(QLatin1String(kFullName)));
}

TQuorRowSet TQuorDMSQLite::GetUserGroupsQuery()
{
    return selectSql(MainConn().Db(), QStringLiteral("SELECT id_group, name FROM tabUserGroups ORDER BY name"));
}

// The inner join drops a bind whose user no longer exists, so the list holds only users that can
// be shown by name.
TQuorRowSet TQuorDMSQLite::GetGroupUserBindsQuery(int AIdGroup)
{
    return selectSql(MainConn().Db(), QStringLiteral(
        "SELECT b.id_group, b.id_user, %1 AS fullname FROM tabGroupUserBind b JOIN tabUsers u ON u.id_user = b.id_user "
        "WHERE b.id_group = ? ORDER BY fullname").arg(QLatin1String(kFullName)), {AIdGroup});
}

TQuorRowSet TQuorDMSQLite::GetUVViewsQuery()
{
    // No view of this database is an administrator's.
    return selectSql(MainConn().Db(), QStringLiteral("SELECT id_view, name, 0 AS is_admin FROM tabUVViews ORDER BY name"));
}

TQuorRowSet TQuorDMSQLite::GetUVViewUsersBindsQuery(int AIdView)
{
    return selectSql(MainConn().Db(), QStringLiteral(
        "SELECT b.id_view, b.id_user, trim(u.surname) || ' ' || trim(u.name) || ' (' || u.nick || ')' AS fullname "
        "FROM tabUVViewUserBind b JOIN tabUsers u ON u.id_user = b.id_user WHERE b.id_view = ? ORDER BY fullname"), {AIdView});
}

TQuorRowSet TQuorDMSQLite::GetUVViewGroupBindsQuery(int AIdView)
{
    return selectSql(MainConn().Db(), QStringLiteral(
        "SELECT b.id_view, b.id_group, g.name FROM tabUVViewGroupBind b JOIN tabUserGroups g ON g.id_group = b.id_group "
        "WHERE b.id_view = ? ORDER BY g.name"), {AIdView});
}

// There is no ORDER BY, so callers must not rely on the order of the serial numbers.
TQuorRowSet TQuorDMSQLite::GetUVViewPreDevsQuery(int AIdView)
{
    return selectSql(MainConn().Db(), QStringLiteral("SELECT serial_number FROM tabUVViewPreDevices WHERE id_view = ?"), {AIdView});
}

void TQuorDMSQLite::GetDevIdVirtChans(int ASerialNumber, std::vector<int> &AIds)
{
    try {
        const TQuorRowSet r = selectSql(MainConn().Db(), QStringLiteral(
            "SELECT id_virtual_channel FROM tabVirtualChannels WHERE serial_number = ? ORDER BY id_virtual_channel"), {ASerialNumber});
        // Cleared only after the select has succeeded, so a failed read leaves the caller's list
        // as it was. A device without channels gives an empty list, not an error.
        AIds.clear();
        for (int i = 0; i < r.RecordCount(); ++i)
            AIds.push_back(r.Value(i, 0).toInt());
    } catch (const std::exception &e) {
        throw EQuorBase(QStringLiteral("TQuorDMMSSQL.GetDevIdVirtChans: ") + causeOf(e));
    }
}

// ---- sources and deleting ----

bool TQuorDMSQLite::InsertSourceFile(int ASourceKind, const QString &AName, TDateTime AStart, TDateTime AEnd, int &AIdSource)
{
    // Checked before the database is touched. Kinds 1 and 3 pass; any other, such as 2, raises
    // EQuorSrvFeed.
    if (ASourceKind != 1 && ASourceKind != 3)
        throw EQuorSrvFeed(QStringLiteral("[Internal] Only *.rqx and *.rqs source type supported. (TQuorDMMSSQL.InsertSourceFile)"));
    try {
        const QSqlDatabase &db = MainConn().Db();
        execSql(db, QStringLiteral("INSERT INTO tabSources (id_source_type, name, description, start_time, end_time) VALUES (?, ?, '', ?, ?)"),
                {ASourceKind, AName, toDbTime(AStart), toDbTime(AEnd)});
        AIdSource = selectSql(db, QStringLiteral("SELECT last_insert_rowid()")).Value(0, 0).toInt();
        return true;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert source]") + causeOf(e));
    }
}

// Kind and name must both match, so the same file name stored under another kind does not count.
// InsertSourceFile does not look for duplicates, so a caller that wants to avoid them asks here
// first.
bool TQuorDMSQLite::GetExistsSource(int ASourceKind, const QString &AName)
{
    try {
        return !selectSql(MainConn().Db(), QStringLiteral("SELECT 1 FROM tabSources WHERE id_source_type = ? AND name = ?"),
                          {ASourceKind, AName}).IsEmpty();
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot detect if source exists]") + causeOf(e));
        return false;
    }
}

namespace {
// The data tables a channel's rows may live in; a name read from the database is used only
// when it is one of these.
const char *const kDataTables[] = {"tabRqDataAnalog", "tabRqDataBinary", "tabRqAlarms", "tabSensDataAnalog",
                                   "tabSensAlarms", "tabSensDataBinary", "tabLoggerDataAnalog", "tabLoggerDataBinary",
                                   "tabMulDataAnalog", "tabMulDataBinary", "tabMulAlarms", "tabTarnDataAnalog",
                                   "tabTarnDataBinary", "tabTarnAlarms", "tabWifiSensDataAnalog", "tabWifiSensAlarms"};
// The comparison is exact and case-sensitive. 'tabRqAlarms' is returned unchanged, while
// 'tabUsers' raises, which keeps DeleteByChannel from emptying a table that holds no readings. A
// new data table must be added to the list before its channels can be deleted from.
QString knownDataTable(const QString &name)
{
    for (const char *t : kDataTables)
        if (name == QLatin1String(t))
            return name;
    throw EQuorSqlite(QStringLiteral("Unknown data table of the channel: %1").arg(name));
}
} // namespace

// The channel's data type decides which table holds its rows, so that is looked up first and the
// delete then runs on that one table. The channel's own record stays in tabVirtualChannels.
void TQuorDMSQLite::DeleteByChannel(int AIdVirtualChannel, TDateTime AFrom, bool ADeleteAll)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        const TQuorRowSet r = selectSql(db, QStringLiteral(
            "SELECT t.data_table FROM tabVirtualChannels c JOIN keyDataTypes t ON t.id_data_type = c.id_data_type "
            "WHERE c.id_virtual_channel = ?"), {AIdVirtualChannel});
        // No row means that the channel, or the data type it refers to, is missing; without this
        // check there would be no table name to delete from.
        if (r.RecordCount() != 1)
            throw EQuorSqlite(QStringLiteral("Channel not found"));
        const QString table = knownDataTable(r.Value(0, 0).toString());
        // With ADeleteAll the AFrom value is ignored. Otherwise the limit is inclusive: a reading
        // stamped exactly AFrom is deleted and earlier ones stay. AFrom goes through toDbTime so
        // that it is compared in the database's own time form.
        if (ADeleteAll)
            execSql(db, QStringLiteral("DELETE FROM %1 WHERE id_virtual_channel = ?").arg(table), {AIdVirtualChannel});
        else
            execSql(db, QStringLiteral("DELETE FROM %1 WHERE id_virtual_channel = ? AND date_time >= ?").arg(table),
                    {AIdVirtualChannel, toDbTime(AFrom)});
    } catch (const std::exception &e) {
        throw EQuorBase(QStringLiteral("[Cannot delete data by channel %1]").arg(AIdVirtualChannel) + causeOf(e));
    }
}
