// TQuorDMMSSQL: the database's identity, the connection tests and the creation of a database.
#include "db/mssql/uQuorDMMSSQL.h"
#include "db/QuorScriptBatches.h"

#include "model/QuorExceptions.h"
#include "model/QuorVersioning.h"
#include "platform/OsHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>
#include <QtDebug>
#include <cmath>

namespace {

using quormssql::causeOf;

const char *const kSqlDbAccess =
    "SELECT\r  CASE WHEN NAME IN ('master', 'tempdb', 'model', 'msdb')\r    THEN 1\r"
    "    ELSE CASE WHEN HAS_DBACCESS(?) = 1 THEN 2 ELSE 0 END\r  END\rFROM sys.databases\rWHERE NAME = ?\r";
const char *const kSqlRoles =
    "SELECT\r"
    "  CASE WHEN IS_SRVROLEMEMBER('sysadmin') = 1 OR ISNULL(IS_MEMBER('db_owner'), 0) = 1\r"
    "    OR (ISNULL(IS_MEMBER('quor_reader'), 0) = 1 AND ISNULL(IS_MEMBER('db_denydatareader'), 0) = 0)\r"
    "    THEN 1 ELSE 0 END AS is_reader,\r"
    "  CASE WHEN IS_SRVROLEMEMBER('sysadmin') = 1 OR ISNULL(IS_MEMBER('db_owner'), 0) = 1\r"
    "    OR (ISNULL(IS_MEMBER('quor_reader'), 0) = 1 AND ISNULL(IS_MEMBER('db_denydatareader'), 0) = 0\r"
    "      AND ISNULL(IS_MEMBER('quor_writer'), 0) = 1 AND ISNULL(IS_MEMBER('db_denydatawriter'), 0) = 0)\r"
    "    THEN 1 ELSE 0 END AS is_writer\r";
const char *const kSqlVerifyLookup =
    "SELECT NULL\rFROM INFORMATION_SCHEMA.ROUTINES\rWHERE ROUTINE_TYPE = 'PROCEDURE'\r  AND ROUTINE_SCHEMA = 'dbo'\r"
    "  AND ROUTINE_NAME = 'procVerifyAllObjects'";
const char *const kSqlNewestVersion =
    "SELECT major, minor FROM keyVersion where version_order = (select MAX(version_order) FROM keyVersion)";
const char *const kSqlRestrictedWriter =
    "SELECT\r  CASE WHEN (IS_SRVROLEMEMBER('sysadmin') = 1) OR (IS_MEMBER('db_owner') = 1) OR "
    "(IS_MEMBER('quor_restricted_writer') = 1)\r    THEN 1 ELSE 0 END AS is_restricted_writer\r";
const char *const kSqlDbExists =
    "SELECT CASE WHEN NAME IN ('master', 'tempdb', 'model', 'msdb') THEN 1 ELSE 0 END\rFROM sys.databases\rWHERE NAME = ?";
const char *const kSqlDatabaseList =
    "select name\rfrom sys.databases\rwhere compatibility_level >= 90\r  and name NOT IN ('master', 'tempdb', 'model', 'msdb')\r";
const char *const kSqlIsEmpty =
    "SELECT NULL FROM INFORMATION_SCHEMA.TABLES\rUNION\rSELECT NULL FROM INFORMATION_SCHEMA.ROUTINES";
const char *const kSqlReadVersion = "SELECT top 1 major, minor\rFROM keyVersion\rORDER BY version_order desc";

bool isGoLine(const QString &line) { return line.trimmed().compare(QLatin1String("go"), Qt::CaseInsensitive) == 0; }

bool isBlankBatch(const QString &batch) { return quordb::isEmptyBatch(batch); }

} // namespace

// ---- identity ----

void TQuorDMMSSQL::GetDbGuid(QString &AText)
{
    try {
        const TQuorRowSet r = MainSession().Call("procSelectDbGuid").Rows;
        if (r.IsEmpty())
            throw EQuorOdbc(QStringLiteral("No database identity found."));
        AText = r.Value(0, 0).toString();
    } catch (const std::exception &e) {
        const QString msg = QStringLiteral("[Cannot select database GUID]") + causeOf(e);
        // At start-up nobody listens yet; the failure still reaches the diagnostic log.
        if (!OnError)
            qWarning("%s", qPrintable(msg));
        DoError(msg);
    }
}

// ---- the mappings ----

quint8 TQuorDMMSSQL::ServerVersionResult(const TQuorRowSet &ARows)
{
    if (ARows.RecordCount() != 1)
        return 1;
    const QString text = ARows.Value(0, 3).toString().trimmed();
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 1;
    bool ok = false;
    const int major = text.left(dot).toInt(&ok);
    return ok && major >= MinServerMajor ? 0 : 1;
}

quint8 TQuorDMMSSQL::DbAccessCaseResult(const TQuorRowSet &ARows)
{
    if (ARows.RecordCount() != 1)
        return 0;
    const int v = ARows.Value(0, 0).toInt();
    return v == 1 ? 1 : v == 2 ? 2 : 0;
}

quint8 TQuorDMMSSQL::DbRolesResult(const TQuorRowSet &ARows)
{
    if (ARows.RecordCount() != 1)
        return 2;
    const bool reader = ARows.Value(0, QStringLiteral("is_reader")).toInt() == 1;
    const bool writer = ARows.Value(0, QStringLiteral("is_writer")).toInt() == 1;
    return reader && writer ? 4 : reader ? 3 : 2;
}

quint8 TQuorDMMSSQL::VerifyResult(bool AOk, bool AAllExists, bool AKeysOk, int AVersionCheck)
{
    if (!AOk)
        return 3;
    if (AVersionCheck > 0)
        return 1;
    if (AVersionCheck < 0)
        return 2;
    return AAllExists && AKeysOk ? 0 : 3;
}

// ---- connection tests ----

namespace {

// ConnectAndVerify's shared session lent to one check; the module keeps it.
class TBorrowedSession : public TQuorMssqlSession {
public:
    explicit TBorrowedSession(TQuorMssqlSession &s) : m(s) {}
    TQuorRowSet Select(const QString &sql, const QVariantList &binds) override { return m.Select(sql, binds); }
    TQuorProcResult Call(const char *procName, const QVariantMap &inputs) override { return m.Call(procName, inputs); }
    void ExecDirect(const QString &sql) override { m.ExecDirect(sql); }
    void BeginTransaction() override { m.BeginTransaction(); }
    void Commit() override { m.Commit(); }
    void Rollback() override { m.Rollback(); }
    void Cancel() override { m.Cancel(); }

private:
    TQuorMssqlSession &m;
};

bool sameLogIn(const TConnParams &a, const TConnParams &b)
{
    return a.Server == b.Server && a.Port == b.Port && a.OSAuthent == b.OSAuthent && a.User_Name == b.User_Name
        && a.Password == b.Password;
}

} // namespace

void TQuorDMMSSQL::VerifyScope(bool AEnter)
{
    m_verifyScope = AEnter;
    m_verifySession.reset();
    m_verifyDb.clear();
}

std::unique_ptr<TQuorMssqlSession> TQuorDMMSSQL::settingsSession(const TConnParams &AParams, bool AClearDatabase)
{
    TConnParams p = AParams;
    if (AClearDatabase)
        p.Database.clear();
    if (!mainThread())
        return NewSession(p);
    if (!m_verifyScope)
        return WaitingSession(p, false);
    if (m_verifySession && !sameLogIn(m_verifyParams, p))
        m_verifySession.reset();
    if (!m_verifySession) {
        // The shared log-in goes to the login's default database; a check that needs the
        // named one moves the session there.
        TConnParams login = p;
        login.Database.clear();
        m_verifySession = WaitingSession(login, false);
        m_verifyParams = login;
        m_verifyDb.clear();
    }
    if (!p.Database.isEmpty() && p.Database != m_verifyDb)
        useDatabase(*m_verifySession, p.Database);
    return std::make_unique<TBorrowedSession>(*m_verifySession);
}

void TQuorDMMSSQL::useDatabase(TQuorMssqlSession &ASession, const QString &AName)
{
    ASession.ExecDirect(QStringLiteral("USE ") + quormssql::quoteIdent(AName));
    if (m_verifyScope && m_verifySession)
        m_verifyDb = AName;
}

quint8 TQuorDMMSSQL::TestServer(const TConnParams &AParams)
{
    TConnParams p = AParams;
    p.Database.clear();
    // Without a server name FreeTDS would look up a default one; there is nothing to reach.
    if (quorodbc::serverOf(p.Server).isEmpty())
        return 3;
    if (quorodbc::wantsOsAuthent(p)) {
        // The log-in cannot be made at all (the operating system's log-in): refused, with why.
        try {
            quorodbc::connectionString(p, Options);
        } catch (const std::exception &e) {
            qWarning("%s", qPrintable(causeOf(e)));
            DoError(causeOf(e));
        }
        return 2;
    }
    std::unique_ptr<TQuorMssqlSession> s;
    try {
        s = settingsSession(p, true);
    } catch (const EQuorOdbc &e) {
        return quint8(quorodbc::classifyConnectFailure(e.Records));
    } catch (const std::exception &) {
        return 3;
    }
    try {
        return ServerVersionResult(s->Select(QStringLiteral("execute xp_msver ProductVersion")));
    } catch (const std::exception &) {
        return 1;
    }
}

quint8 TQuorDMMSSQL::TestDbAccess(const TConnParams &AParams)
{
    const QString name = AParams.Database;
    try {
        const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, true);
        const quint8 r = DbAccessCaseResult(s->Select(QString::fromLatin1(kSqlDbAccess), {name, name}));
        if (r != 2)
            return r;
        useDatabase(*s, name);
        return DbRolesResult(s->Select(QString::fromLatin1(kSqlRoles)));
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error occured when verifying database is accesible]") + causeOf(e));
    }
}

quint8 TQuorDMMSSQL::VerifyAllObjects(const TConnParams &AParams)
{
    try {
        const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, false);
        if (s->Select(QString::fromLatin1(kSqlVerifyLookup)).RecordCount() != 1)
            return 4; // a database of another kind
        const TQuorProcResult r = s->Call("procVerifyAllObjects", {{"version_major", int(TQuorVersioning::ApiMajor)},
                                                                   {"version_minor", int(TQuorVersioning::ApiMinor)}});
        bool ok = r.ReturnValue == 0;
        int check = r.Out["version_check_result"].toInt();
        if (ok && check == 0) {
            const TQuorRowSet v = s->Select(QString::fromLatin1(kSqlNewestVersion));
            if (v.RecordCount() != 1)
                ok = false;
            else
                check = TQuorVersioning::CompareVersionParts(TQuorVersioning::ApiMajor, TQuorVersioning::ApiMinor,
                                                             std::uint16_t(v.Value(0, 0).toInt()),
                                                             std::uint16_t(v.Value(0, 1).toInt()));
        }
        return VerifyResult(ok, r.Out["all_exists"].toBool(), r.Out["keys_ok"].toBool(), check);
    } catch (const std::exception &e) {
        if (ErrorBoxHook)
            ErrorBoxHook(QStringLiteral("Error occured when verifying if it is possible to use the database\r\rError message:\r") + causeOf(e));
        return 4;
    }
}

void TQuorDMMSSQL::IsRestrictedWriteAvail()
{
    RestrictedWriteAvail = false;
    try {
        const TQuorRowSet r = MainSession().Select(QString::fromLatin1(kSqlRestrictedWriter));
        RestrictedWriteAvail = r.RecordCount() == 1 && r.Value(0, 0).toInt() == 1;
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error: TQuorDMMSSQL.IsRestrictedWriteAvail]") + causeOf(e));
    }
}

// ---- creation ----

quint8 TQuorDMMSSQL::HasCreateDbRights(const TConnParams &AParams)
{
    try {
        quint8 result = 2;
        {
            const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, true);
            const TQuorRowSet r = s->Select(QStringLiteral("SELECT CASE WHEN (IS_SRVROLEMEMBER('sysadmin') = 1) THEN 1 ELSE 0 END"));
            result = r.RecordCount() == 1 && r.Value(0, 0).toInt() == 1 ? 0 : 2;
            if (result == 0 || AParams.Database.isEmpty())
                return result;
            const TQuorRowSet a = s->Select(QStringLiteral("SELECT HAS_DBACCESS(?)"), {AParams.Database});
            if (a.RecordCount() != 1 || a.Value(0, 0).toInt() != 1)
                return result;
        }
        if (DbExists(AParams) != 0)
            return result;
        const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, false);
        const TQuorRowSet o = s->Select(QStringLiteral("SELECT CASE WHEN (IS_MEMBER('db_owner') = 1) THEN 1 ELSE 0 END"));
        return o.RecordCount() == 1 && o.Value(0, 0).toInt() == 1 ? 1 : result;
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error occured when verifying user has rights for creating datalogger database]") + causeOf(e));
    }
}

quint8 TQuorDMMSSQL::DbExists(const TConnParams &AParams)
{
    try {
        const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, true);
        const TQuorRowSet r = s->Select(QString::fromLatin1(kSqlDbExists), {AParams.Database});
        if (r.RecordCount() != 1)
            return 2;
        return r.Value(0, 0).toInt() == 1 ? 1 : 0;
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error occured when verifying database exists]") + causeOf(e));
    }
}

bool TQuorDMMSSQL::IsDbEmpty(const TConnParams &AParams)
{
    try {
        const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, false);
        return s->Select(QString::fromLatin1(kSqlIsEmpty)).IsEmpty();
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error occured when verifying database is empty]") + causeOf(e));
    }
}

void TQuorDMMSSQL::GetDatabaseList(const TConnParams &AParams, QString &AText)
{
    AText.clear();
    const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, true);
    QStringList names;
    for (const QVariantList &row : s->Select(QString::fromLatin1(kSqlDatabaseList)).Rows)
        names << row.value(0).toString();
    AText = names.join(QLatin1Char(','));
}

void TQuorDMMSSQL::checkCreateName(const TConnParams &AParams) const
{
    if (!CheckDbObjectName(AParams.Database))
        throw EQuorOdbc(QStringLiteral("Invalid database name: \"%1\"").arg(AParams.Database));
}

void TQuorDMMSSQL::CreateDb(const TConnParams &AParams)
{
    checkCreateName(AParams);
    const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, true);
    s->ExecDirect(QStringLiteral("CREATE DATABASE ") + quormssql::quoteIdent(AParams.Database));
}

void TQuorDMMSSQL::createObjectsOn(TQuorMssqlSession &ASession, const QStringList &ALines,
                                   const TProgressFunc &AProgressFunc, void *AProgressData, bool &ACancelled)
{
    QString batch;
    const int count = int(ALines.size());
    for (int i = 0; i < count; ++i) {
        if (AProgressFunc && AProgressFunc(AProgressData, int(std::lround((i + 1) * 100.0 / count)), QString())) {
            ACancelled = true;
            return; // nothing of the batch being gathered is sent
        }
        if (isGoLine(ALines[i])) {
            if (!isBlankBatch(batch))
                ASession.ExecDirect(batch);
            batch.clear();
        } else {
            batch += ALines[i] + QLatin1Char('\n');
        }
    }
    if (!isBlankBatch(batch))
        ASession.ExecDirect(batch);
    ASession.Select(QStringLiteral("SET NOCOUNT ON; INSERT INTO keyDbIdentification (db_guid) VALUES (?); SELECT 1 AS done"),
                    {QUuid::createUuid().toString(QUuid::WithBraces).toUpper()});
}

bool TQuorDMMSSQL::CreateDbObjects(const TConnParams &AParams, const TProgressFunc &AProgressFunc, void *AProgressData)
{
    try {
        // The script comes from the program's own folders only, never from the current one.
        if (!QDir::isAbsolutePath(CreateScriptFileName))
            throw EQuorOdbc(QStringLiteral("The creation script is not in the program's folder: %1").arg(CreateScriptFileName));
        QFile script(CreateScriptFileName);
        if (!script.open(QIODevice::ReadOnly | QIODevice::Text))
            throw EQuorOdbc(QStringLiteral("Cannot read the creation script %1: %2").arg(CreateScriptFileName, script.errorString()));
        QStringList lines;
        QTextStream in(&script);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd())
            lines << in.readLine();
        const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, false);
        // One transaction: a cancel or a failure leaves the database as empty as it was.
        s->BeginTransaction();
        bool cancelled = false;
        try {
            createObjectsOn(*s, lines, AProgressFunc, AProgressData, cancelled);
        } catch (...) {
            s->Rollback();
            throw;
        }
        if (cancelled)
            s->Rollback();
        else
            s->Commit();
        return cancelled;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Error occured when creating database objects]") + causeOf(e));
    }
}

quint32 TQuorDMMSSQL::ReadDbVersionOn(TQuorMssqlSession &ASession)
{
    const TQuorRowSet r = ASession.Select(QString::fromLatin1(kSqlReadVersion));
    if (r.RecordCount() != 1)
        throw EQuorOdbc(QStringLiteral("Getting version from DB failed - no record found"));
    return TQuorVersioning::PackVersion(std::uint16_t(r.Value(0, 0).toInt()), std::uint16_t(r.Value(0, 1).toInt()));
}

quint32 TQuorDMMSSQL::ReadDbVersion(const QSqlDatabase &AQuery)
{
    QSqlQuery q(AQuery);
    if (!q.exec(QString::fromLatin1(kSqlReadVersion)))
        throw EQuorOdbc(q.lastError().text());
    if (!q.next())
        throw EQuorOdbc(QStringLiteral("Getting version from DB failed - no record found"));
    const quint32 v = TQuorVersioning::PackVersion(std::uint16_t(q.value(0).toInt()), std::uint16_t(q.value(1).toInt()));
    if (q.next())
        throw EQuorOdbc(QStringLiteral("Getting version from DB failed - no record found"));
    return v;
}

quint32 TQuorDMMSSQL::ReadDbVersionOnSettingsConn(const TConnParams &AParams)
{
    try {
        const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, false);
        return ReadDbVersionOn(*s);
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error occured when getting database version]") + causeOf(e));
    }
}

void TQuorDMMSSQL::ExecScriptOn(TQuorMssqlSession &ASession, const QString &AText)
{
    QString batch;
    for (const QString &line : AText.split(QLatin1Char('\n'))) {
        if (isGoLine(line)) {
            if (!isBlankBatch(batch))
                ASession.ExecDirect(batch);
            batch.clear();
        } else {
            batch += line + QLatin1Char('\n');
        }
    }
    if (!isBlankBatch(batch))
        ASession.ExecDirect(batch);
}

void TQuorDMMSSQL::ExecScript(const QSqlDatabase &AQuery, const QString &AText)
{
    QString batch;
    auto run = [&] {
        if (isBlankBatch(batch))
            return;
        QSqlQuery q(AQuery);
        if (!q.exec(batch))
            throw EQuorOdbc(q.lastError().text());
    };
    for (const QString &line : AText.split(QLatin1Char('\n'))) {
        if (isGoLine(line)) {
            run();
            batch.clear();
        } else {
            batch += line + QLatin1Char('\n');
        }
    }
    run();
}

void TQuorDMMSSQL::GetAlterScriptFileName(QString &AText) { AText = locateBesideExe(QStringLiteral("quor_mssql_alter_script.sql")); }

// The upgrade's settings connection. Each section runs in one transaction, so a failing part
// leaves the database at its version (statements the server cannot run in a transaction fail
// there and say so).
class TQuorDMMSSQL::TUpgradeConn : public IQuorUpgradeConnection {
public:
    explicit TUpgradeConn(TQuorDMMSSQL &AModule) : m_module(AModule) {}
    void Open(const TConnParams &AParams) override
    {
        Close();
        m_session = m_module.settingsSession(AParams, false);
    }
    void Close() override
    {
        if (m_inSection)
            RollbackSection();
        m_session.reset();
    }
    quint32 ReadDbVersion() override { return m_module.ReadDbVersionOn(session()); }
    void ExecScript(const QString &AText) override { m_module.ExecScriptOn(session(), AText); }
    void BeginSection() override
    {
        session().BeginTransaction();
        m_inSection = true;
    }
    void CommitSection() override
    {
        session().Commit();
        m_inSection = false;
    }
    void RollbackSection() override
    {
        m_inSection = false;
        try {
            session().Rollback();
        } catch (const std::exception &) {
            // The server may have ended the transaction itself.
        }
    }
    int UpgradeVerCount() override { return m_module.GetUpgradeVerCount(); }
    bool IsUpgradeVerAt(int AIndex, quint32 AVersion) override { return m_module.IsUpgradeVerAt(AIndex, AVersion); }
    int CountRows(const QString &ASql) override { return session().Select(ASql).RecordCount(); }
    quint32 ReadNewestVersion() override
    {
        const TQuorRowSet r = session().Select(QStringLiteral(
            "SELECT major, minor FROM keyVersion where version_order = (select MAX(version_order) FROM keyVersion)"));
        if (r.RecordCount() != 1)
            throw EQuorOdbc(QStringLiteral("Error during obtaining DB version"));
        return TQuorVersioning::PackVersion(std::uint16_t(r.Value(0, 0).toInt()), std::uint16_t(r.Value(0, 1).toInt()));
    }
    void Exec(const QString &ASql) override { session().ExecDirect(ASql); }

private:
    TQuorMssqlSession &session()
    {
        if (!m_session)
            throw EQuorOdbc(QStringLiteral("The settings connection is not open."));
        return *m_session;
    }
    TQuorDMMSSQL &m_module;
    std::unique_ptr<TQuorMssqlSession> m_session;
    bool m_inSection = false;
};

std::unique_ptr<IQuorUpgradeConnection> TQuorDMMSSQL::NewUpgradeConnection()
{
    return std::make_unique<TUpgradeConn>(*this);
}
