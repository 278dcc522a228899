/*
 * Keeps the SQL texts in one table and finds a text by its name. Two builder functions list the
 * entries, statements() joins them once into a table that later calls share, and statement() scans
 * that table. A text comes back exactly as listed, with its "?" and "%1" marks still in it:
 * binding the values and putting in a table name or a quoted identifier is left to the caller. The
 * fields of an entry are given by position, so the parameter types must keep the order of the "?"
 * marks, and the fills come last.
 */
#include "db/mssql/QuorMssqlStatements.h"

#include "model/QuorExceptions.h"

// A user's shown name as the server builds it: surname, name and the nick in parentheses.
#define QUOR_FULLNAME(nick) "LTRIM(RTRIM(u.surname)) + ' ' + LTRIM(RTRIM(u.name)) + " nick
// The compiler joins adjacent string literals, so this piece becomes part of the statement text
// where QUOR_FULLNAME places it. A surname S, a name N and a nick K give "S N (K)". Both macros
// need the users table under the alias u.
#define QUOR_NICK_TRIMMED "' (' + LTRIM(RTRIM(u.nick)) + ')'"

namespace quormssql {

namespace {

// Connection tests, the database's own version and the viewing statements.
std::vector<TMssqlStatement> viewingStatements()
{
    // A value used twice is listed twice: DbAccess has two "?" marks and so two types. It answers
    // 1 for a system database, 2 for one the login can enter, 0 for one it cannot, and no row for
    // an unknown name. In DbRoles a writer who is neither sysadmin nor db_owner must pass the
    // reader's conditions too. IsDbEmpty returns no row for an empty database and otherwise a
    // single one, as UNION merges the equal NULL rows. EventLog sorts by id_event as well, which
    // settles the order of events with the same time.
    return {
        // Connection tests and the database's own version.
        {"ServerVersion", "execute xp_msver ProductVersion", {}},
        {"DbAccess",
         "SELECT\r  CASE WHEN NAME IN ('master', 'tempdb', 'model', 'msdb')\r    THEN 1\r"
         "    ELSE CASE WHEN HAS_DBACCESS(?) = 1 THEN 2 ELSE 0 END\r  END\rFROM sys.databases\rWHERE NAME = ?\r",
         {"nvarchar(128)", "nvarchar(128)"}},
        {"DbRoles",
         "SELECT\r"
         "  CASE WHEN IS_SRVROLEMEMBER('sysadmin') = 1 OR ISNULL(IS_MEMBER('db_owner'), 0) = 1\r"
         "    OR (ISNULL(IS_MEMBER('quor_reader'), 0) = 1 AND ISNULL(IS_MEMBER('db_denydatareader'), 0) = 0)\r"
         "    THEN 1 ELSE 0 END AS is_reader,\r"
         "  CASE WHEN IS_SRVROLEMEMBER('sysadmin') = 1 OR ISNULL(IS_MEMBER('db_owner'), 0) = 1\r"
         "    OR (ISNULL(IS_MEMBER('quor_reader'), 0) = 1 AND ISNULL(IS_MEMBER('db_denydatareader'), 0) = 0\r"
         "      AND ISNULL(IS_MEMBER('quor_writer'), 0) = 1 AND ISNULL(IS_MEMBER('db_denydatawriter'), 0) = 0)\r"
         "    THEN 1 ELSE 0 END AS is_writer\r",
         {}},
        {"VerifyLookup",
         "SELECT NULL\rFROM INFORMATION_SCHEMA.ROUTINES\rWHERE ROUTINE_TYPE = 'PROCEDURE'\r  AND ROUTINE_SCHEMA = 'dbo'\r"
         "  AND ROUTINE_NAME = 'procVerifyAllObjects'",
         {}},
        {"NewestVersion", "SELECT major, minor FROM keyVersion where version_order = (select MAX(version_order) FROM keyVersion)", {}},
        {"ReadVersion", "SELECT top 1 major, minor\rFROM keyVersion\rORDER BY version_order desc", {}},
        {"RestrictedWriter",
         "SELECT\r  CASE WHEN (IS_SRVROLEMEMBER('sysadmin') = 1) OR (IS_MEMBER('db_owner') = 1) OR "
         "(IS_MEMBER('quor_restricted_writer') = 1)\r    THEN 1 ELSE 0 END AS is_restricted_writer\r",
         {}},
        {"IsSysadmin", "SELECT CASE WHEN (IS_SRVROLEMEMBER('sysadmin') = 1) THEN 1 ELSE 0 END", {}},
        {"HasDbAccess", "SELECT HAS_DBACCESS(?)", {"nvarchar(128)"}},
        {"IsDbOwner", "SELECT CASE WHEN (IS_MEMBER('db_owner') = 1) THEN 1 ELSE 0 END", {}},
        {"DbExists", "SELECT CASE WHEN NAME IN ('master', 'tempdb', 'model', 'msdb') THEN 1 ELSE 0 END\rFROM sys.databases\rWHERE NAME = ?",
         {"nvarchar(128)"}},
        {"IsDbEmpty", "SELECT NULL FROM INFORMATION_SCHEMA.TABLES\rUNION\rSELECT NULL FROM INFORMATION_SCHEMA.ROUTINES", {}},
        {"DatabaseList",
         "select name\rfrom sys.databases\rwhere compatibility_level >= 90\r  and name NOT IN ('master', 'tempdb', 'model', 'msdb')\r", {}},
        {"UseDatabase", "USE %1", {}, {"[QuorTest]"}},
        {"CreateDatabase", "CREATE DATABASE %1", {}, {"[QuorStatementWalk]"}},
        {"SetDbGuid", "SET NOCOUNT ON; INSERT INTO keyDbIdentification (db_guid) VALUES (?); SELECT 1 AS done",
         {"nvarchar(36)"}},
        // Reading.
        {"Spid", "select @@spid as SPID", {}},
        {"ServerUtcTime", "SELECT GETUTCDATE() as utcdate", {}},
        {"NotesHistory", "SELECT insert_date, user_str, note FROM tabNotesHist WHERE id_note = ? order by insert_date desc", {"int"}},
        {"EventLog",
         "SELECT id_event AS id, id_event_level, id_event_type, date_time AS insert_date, description "
         "FROM dbo.tabEventLog ORDER BY date_time DESC, id_event DESC",
         {}},
    };
}

// The second part of the table. Besides the row counts of a compression it holds reads of
// configurations, views, users and groups; their binding tables are read for one id at a time.
std::vector<TMssqlStatement> writingStatements()
{
    // The tables whose rows a compression counts (the data tables of the analog and two-state
    // kinds); the name is one of these, never a text from outside.
    static const QStringList dataTables = {"tabRqDataAnalog",  "tabRqDataBinary",  "tabSensDataAnalog",
                                           "tabSensDataBinary", "tabMulDataAnalog", "tabMulDataBinary",
                                           "tabTarnDataAnalog", "tabTarnDataBinary", "tabWifiSensDataAnalog"};
    // An identifier cannot be bound as a "?" value, so the two compression counts carry "%1" and
    // list the nine data tables as its fills. CompressCountTo includes rows exactly at the given
    // time. DANChanRestricts returns one side of the include flag per run, so reading both sides
    // takes two runs. The inner joins drop a binding whose user or group row does not exist. Where
    // fullname is selected, ORDER BY uses that alias and so sorts by the text as shown, surname
    // first.
    return {
        // Writing and administration.
        {"DevIdVirtChans", "SELECT id_virtual_channel FROM tabVirtualChannels WHERE serial_number = ? ORDER BY id_virtual_channel",
         {"int"}},
        {"CompressCount", "SELECT COUNT(*) as cnt FROM %1 WHERE id_virtual_channel = ?", {"int"}, dataTables},
        {"CompressCountTo", "SELECT COUNT(*) as cnt FROM %1 WHERE id_virtual_channel = ? AND date_time <= ?",
         {"int", "datetime2(3)"}, dataTables},
        {"DANChanRestricts", "SELECT id_virtual_channel FROM dbo.tabDANChanRestricts WHERE id_conf = ? AND include = ?",
         {"int", "bit"}},
        {"DANConfs",
         "SELECT id_conf, name, watch_all_chans, notify_on_raise, notify_on_finish, notify_periodicaly, "
         "period_duration_in_minutes, periodic_notif_when_no_alarm, notify_by_email, notify_by_sms, sms_hi_priority, "
         "id_notif_by_email_type, id_notif_by_sms_type, email_user_note, sms_user_note, period_cron_expr, cron_expr "
         "FROM dbo.tabDANConfs",
         {}},
        // Here the parenthesis follows the name without a blank.
        {"DANConfUserBinds",
         "SELECT b.id_conf, b.id_user, LTRIM(RTRIM(u.surname)) + ' ' + LTRIM(RTRIM(u.name)) + '(' + LTRIM(RTRIM(u.nick)) + ')' "
         "AS fullname FROM dbo.tabDANConfUserBind AS b "
         "INNER JOIN dbo.tabUsers AS u ON u.id_user = b.id_user WHERE b.id_conf = ? ORDER BY fullname",
         {"int"}},
        {"DANConfGroupBinds",
         "SELECT b.id_conf, b.id_group, g.name FROM dbo.tabDANConfGroupBind AS b "
         "INNER JOIN dbo.tabUserGroups AS g ON g.id_group = b.id_group WHERE b.id_conf = ? ORDER BY g.name",
         {"int"}},
        // No view of this database is an administrator's.
        {"UVViews", "SELECT id_view, name, CAST(0 AS bit) AS is_admin FROM dbo.tabUVViews ORDER BY name", {}},
        // Here the nick is shown as stored.
        {"UVViewUserBinds",
         "SELECT b.id_view, b.id_user, " QUOR_FULLNAME("' (' + u.nick + ')'") " AS fullname FROM dbo.tabUVViewUserBind AS b "
         "INNER JOIN dbo.tabUsers AS u ON u.id_user = b.id_user WHERE b.id_view = ? ORDER BY fullname",
         {"int"}},
        {"UVViewGroupBinds",
         "SELECT b.id_view, b.id_group, g.name FROM dbo.tabUVViewGroupBind AS b "
         "INNER JOIN dbo.tabUserGroups AS g ON g.id_group = b.id_group WHERE b.id_view = ? ORDER BY g.name",
         {"int"}},
        {"UVViewDeviceBinds", "SELECT serial_number FROM dbo.tabUVViewDeviceBind WHERE id_view = ?", {"int"}},
        {"UVViewPreDevices", "SELECT serial_number FROM dbo.tabUVViewPreDevices WHERE id_view = ?", {"int"}},
        {"Users",
         "SELECT u.id_user, u.name, u.surname, u.email, u.phone, u.nick, " QUOR_FULLNAME(QUOR_NICK_TRIMMED) " AS fullname "
         "FROM dbo.tabUsers AS u ORDER BY fullname",
         {}},
        {"UserGroups", "SELECT id_group, name FROM dbo.tabUserGroups ORDER BY name", {}},
        {"GroupUserBinds",
         "SELECT b.id_group, b.id_user, " QUOR_FULLNAME(QUOR_NICK_TRIMMED) " AS fullname FROM dbo.tabGroupUserBind AS b "
         "INNER JOIN dbo.tabUsers AS u ON u.id_user = b.id_user WHERE b.id_group = ? ORDER BY fullname",
         {"int"}},
    };
}

} // namespace

const std::vector<TMssqlStatement> &statements()
{
    // Built on the first call; C++ makes other threads wait until the initialisation is complete.
    // The table is const from then on, so the returned reference stays valid and can be read
    // without a lock.
    static const std::vector<TMssqlStatement> s = [] {
        std::vector<TMssqlStatement> all = viewingStatements();
        std::vector<TMssqlStatement> more = writingStatements();
        // The viewing entries stay in front. statement() takes the first match, so an entry that
        // repeats an earlier name could not be reached through it.
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }();
    return s;
}

// The name is compared exactly, including case: "spid" does not find "Spid". The text is read as
// Latin-1, which suits the plain ASCII of the table; a UTF-8 character outside ASCII would come
// out as several wrong ones.
QString statement(const char *name)
{
    for (const TMssqlStatement &s : statements())
        if (qstrcmp(s.Name, name) == 0)
            return QString::fromLatin1(s.Sql);
    // Raising here stops a misspelt name before an empty text could be sent to the server. A null
    // name matches no entry and ends here too.
    throw EQuor(QStringLiteral("Internal error - quormssql.statement - unknown statement: %1").arg(QLatin1String(name)));
}

} // namespace quormssql
