// The plain statements the viewer and the driver send, recognised by their whole text.
#include "TdsEngine.h"

#include "TdsProcRunner.h"

#include "db/sqlite/QuorSqliteProcs.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <functional>

namespace tds {

namespace {

using Handler = std::function<Reply(Engine &, ServerState &, const QVariantList &, QSqlDatabase *)>;

// Turns a SQL type declaration such as "nvarchar(128)" into the TypeInfo for a column. Nothing
// here checks how the parse went, so pass literals that parseSqlType understands.
TypeInfo type(const char *decl)
{
    TypeInfo t;
    parseSqlType(QLatin1String(decl), t);
    return t;
}

// Wraps one result set in a Reply, for handlers that build their rows by hand. Each row has to
// carry its values in the order of cols. Pass an empty row list when the query finds nothing: the
// client then still gets the column headings.
Reply table(std::vector<Column> cols, std::vector<QVariantList> rows)
{
    Reply r;
    r.sets.push_back(ResultSet{std::move(cols), std::move(rows)});
    return r;
}

bool isSystem(const QString &n)
{
    // The name is lowered before the lookup, so these entries must stay in lower case; "Master"
    // and "MASTER" both match.
    static const QStringList sys = {"master", "tempdb", "model", "msdb"};
    return sys.contains(n.toLower());
}

// True for a database the server state knows, unless the behaviour names it as the refused one;
// the refusal ignores case. Callers test isSystem separately, because system databases count as
// accessible whatever this returns.
bool mayUse(const ServerState &s, const QString &db)
{
    return s.hasDatabase(db) && s.behaviour().refusedDatabase.compare(db, Qt::CaseInsensitive) != 0;
}

// Strips the quoting from an identifier. In brackets a doubled "]]" stands for one "]", so
// "[a]]b]" loses its outer pair, leaving "a]]b", and becomes "a]b". Double quotes are only taken
// off, and a bare name comes back trimmed.
QString unquoted(QString name)
{
    name = name.trimmed();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        return name.mid(1, name.size() - 2).replace(QStringLiteral("]]"), QStringLiteral("]"));
    if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2);
    return name;
}

// Bound values as the SQLite file compares them: date-times as its day counts.
QVariantList sqliteBinds(const QVariantList &binds)
{
    QVariantList out;
    // Order and count stay as they came, because the values are matched to the question marks by
    // position. Values other than date-times pass through unchanged.
    for (const QVariant &v : binds)
        out << (v.metaType().id() == QMetaType::QDateTime ? QVariant(toDays(v.toDateTime())) : v);
    return out;
}

// The keyVersion table is taken as the sign that the schema has been created. A null pointer or a
// closed database gives false, so handlers can pass on what they received when no user database is
// in use.
bool hasSchema(QSqlDatabase *db) { return db && db->isOpen() && db->tables().contains(QStringLiteral("keyVersion")); }

// One recognised statement and how it is answered. Engine::known looks at sqlite first, then at
// run; an entry with neither falls through to the newest-version query there, so give a new entry
// one of the two.
struct Known {
    const char *sql;
    Handler run;
    // The same question put to the SQLite file, where no handler is given.
    const char *sqlite = nullptr;
};

// A user's shown name in SQLite's words: surname, name and the nick (trimmed or as stored).
#define TDSD_FULLNAME(open, nick, close) "TRIM(u.surname) || ' ' || TRIM(u.name) || '" open "' || " nick " || '" close "'"

// The log-in's and the connection dialog's questions about the server and its databases.
void addLogInStatements(std::vector<Known> &k)
{
    // The text of each entry is its lookup key, compared after Engine::normalized. It has to
    // follow the client's wording, including its question marks, since a changed word means the
    // statement is no longer found.
    k.insert(k.end(), {
        {"execute xp_msver ProductVersion", [](Engine &, ServerState &s, const QVariantList &, QSqlDatabase *) {
             const QString v = s.behaviour().version;
             // Internal_Value packs the major version into the upper 16 bits and the minor into
             // the lower. For "15.0.2000" that is 15 * 65536 + 0 = 983040. A missing part counts
             // as 0, because value() returns an empty string past the end.
             const QStringList p = v.split(QLatin1Char('.'));
             return table({{"Index", type("int")}, {"Name", type("nvarchar(128)")}, {"Internal_Value", type("int")},
                           {"Character_Value", type("nvarchar(512)")}},
                          {{2, QStringLiteral("ProductVersion"), p.value(0).toInt() * 65536 + p.value(1).toInt(), v}});
         }},
        {"SELECT\r  CASE WHEN NAME IN ('master', 'tempdb', 'model', 'msdb')\r    THEN 1\r"
         "    ELSE CASE WHEN HAS_DBACCESS(?) = 1 THEN 2 ELSE 0 END\r  END\rFROM sys.databases\rWHERE NAME = ?\r",
         [](Engine &, ServerState &s, const QVariantList &b, QSqlDatabase *) {
             // Two values are bound: the first belongs to HAS_DBACCESS, the second to the WHERE
             // clause. The second decides whether there is a row at all; the row then holds 1 for
             // a system database, 2 for an accessible one and 0 for a refused one.
             const QString name = b.value(1).toString();
             std::vector<QVariantList> rows;
             if (s.hasDatabase(name) || isSystem(name))
                 rows.push_back({isSystem(name) ? 1 : mayUse(s, b.value(0).toString()) ? 2 : 0});
             return table({{"", type("int")}}, rows);
         }},
        {"SELECT\r"
         "  CASE WHEN IS_SRVROLEMEMBER('sysadmin') = 1 OR ISNULL(IS_MEMBER('db_owner'), 0) = 1\r"
         "    OR (ISNULL(IS_MEMBER('quor_reader'), 0) = 1 AND ISNULL(IS_MEMBER('db_denydatareader'), 0) = 0)\r"
         "    THEN 1 ELSE 0 END AS is_reader,\r"
         "  CASE WHEN IS_SRVROLEMEMBER('sysadmin') = 1 OR ISNULL(IS_MEMBER('db_owner'), 0) = 1\r"
         "    OR (ISNULL(IS_MEMBER('quor_reader'), 0) = 1 AND ISNULL(IS_MEMBER('db_denydatareader'), 0) = 0\r"
         "      AND ISNULL(IS_MEMBER('quor_writer'), 0) = 1 AND ISNULL(IS_MEMBER('db_denydatawriter'), 0) = 0)\r"
         "    THEN 1 ELSE 0 END AS is_writer\r",
         [](Engine &, ServerState &s, const QVariantList &, QSqlDatabase *) {
             // Role membership is not evaluated: every login counts as a reader, and the
             // behaviour's sysadmin flag alone decides whether it is also a writer.
             return table({{"is_reader", type("int")}, {"is_writer", type("int")}}, {{1, s.behaviour().sysadmin ? 1 : 0}});
         }},
        {"SELECT NULL\rFROM INFORMATION_SCHEMA.ROUTINES\rWHERE ROUTINE_TYPE = 'PROCEDURE'\r  AND ROUTINE_SCHEMA = 'dbo'\r"
         "  AND ROUTINE_NAME = 'procVerifyAllObjects'",
         [](Engine &, ServerState &, const QVariantList &, QSqlDatabase *db) {
             std::vector<QVariantList> rows;
             // The presence of a row is the answer, its value is NULL as in the query. The whole
             // schema stands in for the one procedure asked about, as no list of procedures is
             // consulted.
             if (hasSchema(db))
                 rows.push_back({QVariant()});
             return table({{"", type("int")}}, rows);
         }},
        {"SELECT major, minor FROM keyVersion where version_order = (select MAX(version_order) FROM keyVersion)", nullptr},
        {"SELECT top 1 major, minor\rFROM keyVersion\rORDER BY version_order desc", nullptr},
        {"SELECT\r  CASE WHEN (IS_SRVROLEMEMBER('sysadmin') = 1) OR (IS_MEMBER('db_owner') = 1) OR "
         "(IS_MEMBER('quor_restricted_writer') = 1)\r    THEN 1 ELSE 0 END AS is_restricted_writer\r",
         [](Engine &, ServerState &s, const QVariantList &, QSqlDatabase *) {
             // The sysadmin flag stands for all three memberships the query joins with OR.
             return table({{"is_restricted_writer", type("int")}}, {{s.behaviour().sysadmin ? 1 : 0}});
         }},
        {"SELECT CASE WHEN NAME IN ('master', 'tempdb', 'model', 'msdb') THEN 1 ELSE 0 END\rFROM sys.databases\rWHERE NAME = ?",
         [](Engine &, ServerState &s, const QVariantList &b, QSqlDatabase *) {
             const QString name = b.value(0).toString();
             std::vector<QVariantList> rows;
             // An unknown database gives no row, which the client can tell from the 0 of a known
             // user database.
             if (s.hasDatabase(name) || isSystem(name))
                 rows.push_back({isSystem(name) ? 1 : 0});
             return table({{"", type("int")}}, rows);
         }},
        {"select name\rfrom sys.databases\rwhere compatibility_level >= 90\r  and name NOT IN ('master', 'tempdb', 'model', 'msdb')\r",
         [](Engine &, ServerState &s, const QVariantList &, QSqlDatabase *) {
             std::vector<QVariantList> rows;
             // The names go out as the state lists them; the compatibility level and the exclusion
             // of system databases are not applied here.
             for (const QString &n : s.databaseNames())
                 rows.push_back({n});
             return table({{"name", type("sysname")}}, rows);
         }},
        {"SELECT NULL FROM INFORMATION_SCHEMA.TABLES\rUNION\rSELECT NULL FROM INFORMATION_SCHEMA.ROUTINES",
         [](Engine &, ServerState &, const QVariantList &, QSqlDatabase *db) {
             std::vector<QVariantList> rows;
             // UNION removes duplicates, so any number of NULLs collapses into a single row. One
             // row therefore means the database holds something, and no row means it is empty or
             // not open.
             if (db && db->isOpen() && !db->tables().isEmpty())
                 rows.push_back({QVariant()});
             return table({{"", type("int")}}, rows);
         }},
    });
}

// The server's own facts, the database's identity and the event log.
void addServerStatements(std::vector<Known> &k)
{
    k.insert(k.end(), {
        {"select @@spid as SPID", [](Engine &e, ServerState &, const QVariantList &, QSqlDatabase *) {
             // The number comes from the engine that runs the statement, so each session sees its
             // own.
             return table({{"SPID", type("smallint")}}, {{e.spid()}});
         }},
        {"SELECT GETUTCDATE() as utcdate", [](Engine &, ServerState &, const QVariantList &, QSqlDatabase *) {
             const QDateTime now = QDateTime::currentDateTimeUtc();
             return table({{"utcdate", type("datetime")}}, {{QDateTime(now.date(), now.time(), Qt::UTC)}});
         }},
        {"SELECT CASE WHEN (IS_SRVROLEMEMBER('sysadmin') = 1) THEN 1 ELSE 0 END",
         [](Engine &, ServerState &s, const QVariantList &, QSqlDatabase *) { return table({{"", type("int")}}, {{s.behaviour().sysadmin ? 1 : 0}}); }},
        {"SELECT CASE WHEN (IS_MEMBER('db_owner') = 1) THEN 1 ELSE 0 END",
         [](Engine &, ServerState &s, const QVariantList &, QSqlDatabase *) { return table({{"", type("int")}}, {{s.behaviour().sysadmin ? 1 : 0}}); }},
        {"SELECT HAS_DBACCESS(?)", [](Engine &, ServerState &s, const QVariantList &b, QSqlDatabase *) {
             const QString n = b.value(0).toString();
             // Three outcomes, as with HAS_DBACCESS: NULL for a database that does not exist, 0
             // for the refused one, 1 otherwise. System databases give 1 without asking mayUse.
             return table({{"", type("int")}}, {{s.hasDatabase(n) || isSystem(n) ? QVariant(mayUse(s, n) || isSystem(n) ? 1 : 0) : QVariant()}});
         }},
        {"SET NOCOUNT ON; INSERT INTO keyDbIdentification (db_guid) VALUES (?); SELECT 1 AS done",
         [](Engine &, ServerState &, const QVariantList &b, QSqlDatabase *db) {
             if (!hasSchema(db))
                 return Reply::error(208, QStringLiteral("Invalid object name 'keyDbIdentification'."));
             // The old row goes first, so that sending the statement again replaces the
             // identification instead of adding a second one. The order matters: deleting after
             // the insert would remove the new guid too.
             quorsqlite::execSql(*db, QStringLiteral("DELETE FROM keyDbIdentification"));
             quorsqlite::execSql(*db, QStringLiteral("INSERT INTO keyDbIdentification (db_guid) VALUES (?)"), {b.value(0)});
             return table({{"done", type("int")}}, {{1}});
         }},
        {"SELECT @@VERSION", [](Engine &, ServerState &s, const QVariantList &, QSqlDatabase *) {
             return table({{"", type("nvarchar(300)")}}, {{QStringLiteral("Quorscope TDS test server - %1").arg(s.behaviour().version)}});
         }},
        {"SELECT SERVERPROPERTY('ProductVersion')", [](Engine &, ServerState &s, const QVariantList &, QSqlDatabase *) {
             return table({{"", type("nvarchar(128)")}}, {{s.behaviour().version}});
         }},
        {"SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128))", [](Engine &, ServerState &s, const QVariantList &, QSqlDatabase *) {
             return table({{"", type("nvarchar(128)")}}, {{s.behaviour().version}});
         }},
        {"SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)) AS version", [](Engine &, ServerState &s, const QVariantList &, QSqlDatabase *) {
             // The version variants differ in their column heading: it is empty unless the
             // statement gives an alias, as this one does.
             return table({{"version", type("nvarchar(128)")}}, {{s.behaviour().version}});
         }},
        {"SELECT id_event AS id, id_event_level, id_event_type, date_time AS insert_date, description "
         "FROM dbo.tabEventLog ORDER BY date_time DESC, id_event DESC",
         [](Engine &, ServerState &, const QVariantList &, QSqlDatabase *db) {
             if (!hasSchema(db))
                 return Reply::error(208, QStringLiteral("Invalid object name 'dbo.tabEventLog'."));
             // The SQLite file keeps the time as days (a TDateTime); the server's column is datetime2(3).
             TQuorRowSet rows = quorsqlite::selectSql(*db, QStringLiteral(
                 "SELECT id_event AS id, id_event_level, id_event_type, date_time AS insert_date, description "
                 "FROM tabEventLog ORDER BY date_time DESC, id_event DESC"));
             // The columns are declared by hand, in the order of the select list above, so that
             // insert_date is announced as datetime2(3) and not as the number SQLite stores.
             return table({{"id", type("int")}, {"id_event_level", type("int")}, {"id_event_type", type("int")},
                           {"insert_date", type("datetime2(3)")}, {"description", type("nvarchar(max)")}},
                          rows.Rows);
         }},
    });
}

// What the viewer reads: notes, channels, alarm configurations, views and users.
void addViewingStatements(std::vector<Known> &k)
{
    // Apart from the first, these entries have no handler but a second text in SQLite's dialect:
    // no dbo prefix, || for +, TRIM for LTRIM(RTRIM()). Both texts need the same question marks in
    // the same order, since the client's values are handed over by position. Column names and
    // their order should match as well, because the reply is built from the SQLite query.
    k.insert(k.end(), {
        {"select 1", [](Engine &, ServerState &, const QVariantList &, QSqlDatabase *) { return table({{"", type("int")}}, {{1}}); }},
        // Notes, writing and administration: the tables' rows as they are.
        {"SELECT insert_date, user_str, note FROM tabNotesHist WHERE id_note = ? order by insert_date desc", nullptr,
         "SELECT insert_date, user_str, note FROM tabNotesHist WHERE id_note = ? ORDER BY insert_date DESC, id_note_hist DESC"},
        {"SELECT id_virtual_channel FROM tabVirtualChannels WHERE serial_number = ? ORDER BY id_virtual_channel", nullptr,
         "SELECT id_virtual_channel FROM tabVirtualChannels WHERE serial_number = ? ORDER BY id_virtual_channel"},
        {"SELECT id_virtual_channel FROM dbo.tabDANChanRestricts WHERE id_conf = ? AND include = ?", nullptr,
         "SELECT id_virtual_channel FROM tabDANChanRestricts WHERE id_conf = ? AND include = ?"},
        {"SELECT id_conf, name, watch_all_chans, notify_on_raise, notify_on_finish, notify_periodicaly, "
         "period_duration_in_minutes, periodic_notif_when_no_alarm, notify_by_email, notify_by_sms, sms_hi_priority, "
         "id_notif_by_email_type, id_notif_by_sms_type, email_user_note, sms_user_note, period_cron_expr, cron_expr "
         "FROM dbo.tabDANConfs", nullptr,
         "SELECT id_conf, name, watch_all_chans, notify_on_raise, notify_on_finish, notify_periodicaly, "
         "period_duration_in_minutes, periodic_notif_when_no_alarm, notify_by_email, notify_by_sms, sms_hi_priority, "
         "id_notif_by_email_type, id_notif_by_sms_type, email_user_note, sms_user_note, period_cron_expr, cron_expr "
         "FROM tabDANConfs"},
        {"SELECT b.id_conf, b.id_user, LTRIM(RTRIM(u.surname)) + ' ' + LTRIM(RTRIM(u.name)) + '(' + LTRIM(RTRIM(u.nick)) + ')' "
         "AS fullname FROM dbo.tabDANConfUserBind AS b "
         "INNER JOIN dbo.tabUsers AS u ON u.id_user = b.id_user WHERE b.id_conf = ? ORDER BY fullname", nullptr,
         "SELECT b.id_conf, b.id_user, " TDSD_FULLNAME("(", "TRIM(u.nick)", ")") " AS fullname FROM tabDANConfUserBind AS b "
         "INNER JOIN tabUsers AS u ON u.id_user = b.id_user WHERE b.id_conf = ? ORDER BY fullname"},
        {"SELECT b.id_conf, b.id_group, g.name FROM dbo.tabDANConfGroupBind AS b "
         "INNER JOIN dbo.tabUserGroups AS g ON g.id_group = b.id_group WHERE b.id_conf = ? ORDER BY g.name", nullptr,
         "SELECT b.id_conf, b.id_group, g.name FROM tabDANConfGroupBind AS b "
         "INNER JOIN tabUserGroups AS g ON g.id_group = b.id_group WHERE b.id_conf = ? ORDER BY g.name"},
        {"SELECT id_view, name, CAST(0 AS bit) AS is_admin FROM dbo.tabUVViews ORDER BY name", nullptr,
         "SELECT id_view, name, 0 AS is_admin FROM tabUVViews ORDER BY name"},
        {"SELECT b.id_view, b.id_user, LTRIM(RTRIM(u.surname)) + ' ' + LTRIM(RTRIM(u.name)) + ' (' + u.nick + ')' "
         "AS fullname FROM dbo.tabUVViewUserBind AS b "
         "INNER JOIN dbo.tabUsers AS u ON u.id_user = b.id_user WHERE b.id_view = ? ORDER BY fullname", nullptr,
         "SELECT b.id_view, b.id_user, " TDSD_FULLNAME(" (", "u.nick", ")") " AS fullname FROM tabUVViewUserBind AS b "
         "INNER JOIN tabUsers AS u ON u.id_user = b.id_user WHERE b.id_view = ? ORDER BY fullname"},
        {"SELECT b.id_view, b.id_group, g.name FROM dbo.tabUVViewGroupBind AS b "
         "INNER JOIN dbo.tabUserGroups AS g ON g.id_group = b.id_group WHERE b.id_view = ? ORDER BY g.name", nullptr,
         "SELECT b.id_view, b.id_group, g.name FROM tabUVViewGroupBind AS b "
         "INNER JOIN tabUserGroups AS g ON g.id_group = b.id_group WHERE b.id_view = ? ORDER BY g.name"},
        {"SELECT serial_number FROM dbo.tabUVViewDeviceBind WHERE id_view = ?", nullptr,
         "SELECT serial_number FROM tabUVViewDeviceBind WHERE id_view = ?"},
        {"SELECT serial_number FROM dbo.tabUVViewPreDevices WHERE id_view = ?", nullptr,
         "SELECT serial_number FROM tabUVViewPreDevices WHERE id_view = ?"},
        {"SELECT u.id_user, u.name, u.surname, u.email, u.phone, u.nick, "
         "LTRIM(RTRIM(u.surname)) + ' ' + LTRIM(RTRIM(u.name)) + ' (' + LTRIM(RTRIM(u.nick)) + ')' AS fullname "
         "FROM dbo.tabUsers AS u ORDER BY fullname", nullptr,
         "SELECT u.id_user, u.name, u.surname, u.email, u.phone, u.nick, " TDSD_FULLNAME(" (", "TRIM(u.nick)", ")")
         " AS fullname FROM tabUsers AS u ORDER BY fullname"},
        {"SELECT id_group, name FROM dbo.tabUserGroups ORDER BY name", nullptr,
         "SELECT id_group, name FROM tabUserGroups ORDER BY name"},
        {"SELECT b.id_group, b.id_user, LTRIM(RTRIM(u.surname)) + ' ' + LTRIM(RTRIM(u.name)) + ' (' + LTRIM(RTRIM(u.nick)) + ')' "
         "AS fullname FROM dbo.tabGroupUserBind AS b "
         "INNER JOIN dbo.tabUsers AS u ON u.id_user = b.id_user WHERE b.id_group = ? ORDER BY fullname", nullptr,
         "SELECT b.id_group, b.id_user, " TDSD_FULLNAME(" (", "TRIM(u.nick)", ")") " AS fullname FROM tabGroupUserBind AS b "
         "INNER JOIN tabUsers AS u ON u.id_user = b.id_user WHERE b.id_group = ? ORDER BY fullname"},
    });
}

// Built once, on first use, and const from then on. knownIndex keeps pointers to the elements, so
// the vector must not grow or be rebuilt after that.
const std::vector<Known> &knownStatements()
{
    static const std::vector<Known> k = [] {
        std::vector<Known> all;
        addLogInStatements(all);
        addServerStatements(all);
        addViewingStatements(all);
        return all;
    }();
    return k;
}

// Maps the normalized text to its entry. Two entries whose texts normalize alike would share a
// key, and the one added later would win. The fill is a plain check and insert, not part of the
// static's initialisation, so calls belong on one thread.
QHash<QString, const Known *> &knownIndex()
{
    static QHash<QString, const Known *> index;
    if (index.isEmpty())
        for (const Known &k : knownStatements())
            index.insert(Engine::normalized(QString::fromLatin1(k.sql)), &k);
    return index;
}

} // namespace

// Answers a statement recognised by its whole text, or returns nullopt so that the caller can tell
// "not known" from an empty reply. norm must come from Engine::normalized: the patterns expect
// lower-case keywords and single spaces. The patterns go first, as they cover statements with a
// varying name or form; fixed texts are then looked up in the index.
std::optional<Reply> Engine::known(const QString &norm, const std::vector<Value> &params)
{
    QVariantList binds;
    for (const Value &p : params)
        binds << p.value;
    // The bracket part is greedy up to the last "]", so a doubled "]]" inside the name is captured
    // too and left for unquoted to resolve.
    static const QRegularExpression useRe(QStringLiteral("^use (\\[.*\\]|\\w+)$"));
    static const QRegularExpression createRe(QStringLiteral("^create database (\\[.*\\]|\\w+)$"));
    // Accepts forms such as "begin tran", "commit transaction" and "if @@trancount > 0 rollback".
    // The condition is matched but not evaluated here, so the guarded form reaches endTransaction
    // just like the plain one.
    static const QRegularExpression tranRe(
        QStringLiteral("^(?:if @@trancount > 0 )?(begin|commit|rollback)(?: tran(?:saction)?)?(?: work)?$"));
    if (const auto m = useRe.match(norm); m.hasMatch())
        return use(unquoted(m.captured(1)));
    if (const auto m = createRe.match(norm); m.hasMatch())
        return createDatabase(unquoted(m.captured(1)));
    // A compression's count of one data table, with or without its time limit.
    static const QRegularExpression countRe(QStringLiteral(
        "^select count\\(\\*\\) as cnt from (tab(?:rq|sens|mul|tarn|wifisens)data(?:analog|binary)) "
        "where id_virtual_channel = \\?( and date_time <= \\?)?$"));
    if (const auto m = countRe.match(norm); m.hasMatch()) {
        // The data tables belong to a user database, so without one the client gets the server's
        // invalid-object error instead of a count.
        if (m_database.isEmpty() || isSystem(m_database))
            return Reply::error(208, QStringLiteral("Invalid object name '%1'.").arg(m.captured(1)));
        // A table name cannot be bound, so it is pasted in; the pattern limits it to a fixed set,
        // such as tabrqdataanalog, and SQLite ignores its case. The time limit is added only if
        // the client sent it, which keeps one question mark per bound value: one without the
        // limit, two with it.
        return select(QStringLiteral("SELECT COUNT(*) AS cnt FROM %1 WHERE id_virtual_channel = ?%2")
                          .arg(m.captured(1), m.captured(2).isEmpty() ? QString() : QStringLiteral(" AND date_time <= ?")),
                      sqliteBinds(binds));
    }
    if (const auto m = tranRe.match(norm); m.hasMatch()) {
        // Commit passes true to endTransaction and rollback passes false. Neither they nor begin
        // have rows to return, hence the empty Reply.
        if (m.captured(1) == QLatin1String("begin"))
            beginTransaction();
        else
            endTransaction(m.captured(1) == QLatin1String("commit"));
        return Reply();
    }
    const auto it = knownIndex().constFind(norm);
    if (it == knownIndex().constEnd())
        return std::nullopt;
    QSqlDatabase db;
    // Only a user database has an SQLite file to open. Otherwise db stays unopened and handlers
    // receive a null pointer, which those that read the database have to test for.
    const bool user = !m_database.isEmpty() && !isSystem(m_database);
    if (user)
        db = sqlite();
    // Checked before run, so an entry with both would never reach its handler. Date-times are
    // converted on the way, since the file compares them as day counts.
    if ((*it)->sqlite) {
        if (!user)
            return Reply::error(208, QStringLiteral("Invalid object name: no user database is in use."));
        return select(QString::fromLatin1((*it)->sqlite), sqliteBinds(binds));
    }
    // Reached by the two keyVersion queries, which have neither a handler nor an SQLite text. Both
    // ask for the row with the highest version_order, one through MAX and one through TOP 1, so a
    // single query with LIMIT 1 answers both.
    if (!(*it)->run)
        return select(QStringLiteral("SELECT major, minor FROM keyVersion ORDER BY version_order DESC LIMIT 1"), {});
    // Handlers may run SQL themselves, and a std::exception from one becomes an error reply
    // carrying its text, instead of leaving this method. The select calls above are outside this
    // block.
    try {
        return (*it)->run(*this, m_state, binds, user ? &db : nullptr);
    } catch (const std::exception &e) {
        return Reply::error(50000, QString::fromUtf8(e.what()));
    }
}

} // namespace tds
