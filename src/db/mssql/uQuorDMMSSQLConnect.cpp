// TQuorDMMSSQL: the database's identity, the connection tests and the creation of a database.
#include "db/mssql/uQuorDMMSSQL.h"
#include "db/mssql/QuorMssqlStatements.h"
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

// A separator counts only when it stands alone on its line, in any letter case. Trimming also
// drops the "\r" left over when CRLF text is split at "\n", so "  Go\r" matches, while "GO 5" or
// "go;" stays part of the batch and is sent to the server.
bool isGoLine(const QString &line) { return line.trimmed().compare(QLatin1String("go"), Qt::CaseInsensitive) == 0; }

bool isBlankBatch(const QString &batch) { return quordb::isEmptyBatch(batch); }

} // namespace

// ---- identity ----

void TQuorDMMSSQL::GetDbGuid(QString &AText)
{
    // A failed call and an empty result both end in the handler below, and AText then keeps
    // whatever the caller passed in.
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

int TQuorDMMSSQL::ServerMajor(const TQuorRowSet &ARows)
{
    // -1 stands for a version that cannot be read: not exactly one row, no dot in the text, or
    // something other than a non-negative number before the dot. "11.0.2100.60" gives 11, a bare
    // "11" gives -1.
    if (ARows.RecordCount() != 1)
        return -1;
    const QString text = ARows.Value(0, 3).toString().trimmed();
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return -1;
    bool ok = false;
    const int major = text.left(dot).toInt(&ok);
    // toInt yields 0 for text that is no number, so without the ok test a garbled version would
    // pass as major 0.
    return ok && major >= 0 ? major : -1;
}

// An unreadable version arrives as -1, which is below any non-negative minimum, so it gets the
// same refusal (1) as a server that is too old.
quint8 TQuorDMMSSQL::ServerVersionResult(const TQuorRowSet &ARows)
{
    return ServerMajor(ARows) >= MinServerMajor ? 0 : 1;
}

// Only 1 and 2 pass through; a missing row or any other value becomes 0. TestDbAccess goes on to
// the roles only after a 2.
quint8 TQuorDMMSSQL::DbAccessCaseResult(const TQuorRowSet &ARows)
{
    if (ARows.RecordCount() != 1)
        return 0;
    const int v = ARows.Value(0, 0).toInt();
    return v == 1 ? 1 : v == 2 ? 2 : 0;
}

// These codes take over where DbAccessCaseResult stops at 2: 2 for a login that cannot read, 3 for
// read only, 4 for read and write. A writer who is not also a reader still gets 2.
quint8 TQuorDMMSSQL::DbRolesResult(const TQuorRowSet &ARows)
{
    if (ARows.RecordCount() != 1)
        return 2;
    const bool reader = ARows.Value(0, QStringLiteral("is_reader")).toInt() == 1;
    const bool writer = ARows.Value(0, QStringLiteral("is_writer")).toInt() == 1;
    return reader && writer ? 4 : reader ? 3 : 2;
}

// The order of the tests decides which problem is told. A version difference comes before missing
// objects or keys, since another version may well have other objects: AOk with AVersionCheck 1 and
// AAllExists false gives 1, not 3.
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
    // Only a reference is kept, so destroying the wrapper leaves the connection open. The wrapper
    // must be gone before VerifyScope or a changed log-in resets the session behind it.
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

// Database is deliberately no part of the comparison: an open session can be moved to another
// database with a statement, whereas these five values are fixed when the connection is made.
bool sameLogIn(const TConnParams &a, const TConnParams &b)
{
    return a.Server == b.Server && a.Port == b.Port && a.OSAuthent == b.OSAuthent && a.User_Name == b.User_Name
        && a.Password == b.Password;
}

} // namespace

// Entering and leaving both drop the shared session, so a scope starts with a fresh log-in and
// none outlives it. m_verifyParams may stay stale, because it is compared only while a session
// exists.
void TQuorDMMSSQL::VerifyScope(bool AEnter)
{
    m_verifyScope = AEnter;
    m_verifySession.reset();
    m_verifyDb.clear();
}

// Gives each check its session in one of three ways: a new connection off the main thread, a
// waiting one on the main thread, or, inside a verify scope, a wrapper round the shared one. The
// caller owns what it gets, but in the last case that is only the wrapper, so checks can use the
// result alike without knowing which way was taken.
std::unique_ptr<TQuorMssqlSession> TQuorDMMSSQL::settingsSession(const TConnParams &AParams, bool AClearDatabase)
{
    TConnParams p = AParams;
    if (AClearDatabase)
        p.Database.clear();
    // Other threads leave here with a connection of their own, before the shared m_verify members
    // are read or changed below.
    if (!mainThread())
        return NewSession(p);
    if (!m_verifyScope)
        return WaitingSession(p, false);
    // Changed log-in values make the shared session useless for this check, so it is dropped and
    // the next block logs in again.
    if (m_verifySession && !sameLogIn(m_verifyParams, p))
        m_verifySession.reset();
    if (!m_verifySession) {
        // The shared log-in goes to the login's default database; a check that needs the
        // named one moves the session there.
        TConnParams login = p;
        login.Database.clear();
        m_verifySession = WaitingSession(login, false);
        m_verifyParams = login;
        // Empty means the session is in the login's default database, whose name is not known
        // here; the first check that names a database therefore always switches.
        m_verifyDb.clear();
    }
    // With "A" current, a request for "A" sends nothing and one for "B" switches. A request
    // without a name leaves the session wherever the last check put it, so statements run that way
    // must not depend on the current database.
    if (!p.Database.isEmpty() && p.Database != m_verifyDb)
        useDatabase(*m_verifySession, p.Database);
    return std::make_unique<TBorrowedSession>(*m_verifySession);
}

// The name becomes part of the statement text and cannot be bound as a value, hence quoteIdent.
// m_verifyDb is noted here, not in settingsSession, because TestDbAccess also moves the shared
// session through its wrapper. It is set after the statement, so a failed switch keeps the old
// name.
void TQuorDMMSSQL::useDatabase(TQuorMssqlSession &ASession, const QString &AName)
{
    ASession.ExecDirect(quormssql::statement("UseDatabase").arg(quormssql::quoteIdent(AName)));
    if (m_verifyScope && m_verifySession)
        m_verifyDb = AName;
}

// Answers with a code instead of throwing: 0 or 1 from the version check, 2 when the operating
// system's log-in is asked for, 3 when there is no server name or the failure carries no ODBC
// records, and otherwise what classifyConnectFailure makes of the records.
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
            // The returned string is dropped; the call is made for its exception, whose text
            // explains the refusal. The result is 2 with or without one.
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
        // This handler must stand before the general one, which would also take an EQuorOdbc and
        // lose the distinction its diagnostic records allow.
        return quint8(quorodbc::classifyConnectFailure(e.Records));
    } catch (const std::exception &) {
        return 3;
    }
    // A separate try, because the log-in has succeeded by now: trouble while reading the version
    // counts as an unsuitable server (1), not as a failed connection.
    try {
        return ServerVersionResult(s->Select(quormssql::statement("ServerVersion")));
    } catch (const std::exception &) {
        return 1;
    }
}

quint8 TQuorDMMSSQL::TestDbAccess(const TConnParams &AParams)
{
    const QString name = AParams.Database;
    try {
        // The log-in leaves the database out, so one that is missing or closed to this user shows
        // up as a result code and not as a failed connection.
        const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, true);
        const quint8 r = DbAccessCaseResult(s->Select(quormssql::statement("DbAccess"), {name, name}));
        if (r != 2)
            return r;
        // DbRoles takes no database name and answers for the current database, so the session has
        // to move first. That is tried only after the access check gave 2.
        useDatabase(*s, name);
        return DbRolesResult(s->Select(quormssql::statement("DbRoles")));
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error occured when verifying database is accesible]") + causeOf(e));
    }
}

quint8 TQuorDMMSSQL::VerifyAllObjects(const TConnParams &AParams)
{
    try {
        const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, false);
        // The lookup comes before the procedure call, since a database of another kind would not
        // have the procedure. Result 4 covers this case and every exception.
        if (s->Select(quormssql::statement("VerifyLookup")).RecordCount() != 1)
            return 4; // a database of another kind
        const TQuorProcResult r = s->Call("procVerifyAllObjects", {{"version_major", int(TQuorVersioning::ApiMajor)},
                                                                   {"version_minor", int(TQuorVersioning::ApiMinor)}});
        bool ok = r.ReturnValue == 0;
        int check = r.Out["version_check_result"].toInt();
        // The stored version is compared here only if the procedure succeeded and reported no
        // difference itself; an earlier verdict is kept. Without exactly one version row the check
        // counts as failed, which VerifyResult turns into 3.
        if (ok && check == 0) {
            const TQuorRowSet v = s->Select(quormssql::statement("NewestVersion"));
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
    // Cleared before the query, so an exception leaves the flag off. InsertEvent writes nothing
    // while it is off.
    RestrictedWriteAvail = false;
    try {
        const TQuorRowSet r = MainSession().Select(quormssql::statement("RestrictedWriter"));
        RestrictedWriteAvail = r.RecordCount() == 1 && r.Value(0, 0).toInt() == 1;
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error: TQuorDMMSSQL.IsRestrictedWriteAvail]") + causeOf(e));
    }
}

// ---- creation ----

quint8 TQuorDMMSSQL::HasCreateDbRights(const TConnParams &AParams)
{
    // 0 means the login is a sysadmin, 1 that it owns the named database, 2 that it is neither.
    // Each step runs only if the one before allows it, so the named database is entered last,
    // after access to it has been confirmed.
    try {
        quint8 result = 2;
        {
            // The inner block ends this session before DbExists and the owner check ask for
            // theirs, so outside a verify scope this method does not hold two connections at once.
            const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, true);
            const TQuorRowSet r = s->Select(quormssql::statement("IsSysadmin"));
            result = r.RecordCount() == 1 && r.Value(0, 0).toInt() == 1 ? 0 : 2;
            if (result == 0 || AParams.Database.isEmpty())
                return result;
            const TQuorRowSet a = s->Select(quormssql::statement("HasDbAccess"), {AParams.Database});
            if (a.RecordCount() != 1 || a.Value(0, 0).toInt() != 1)
                return result;
        }
        // 0 is the only answer that leads on to a log-in to the named database; 1 and the unclear
        // 2 both keep the result found so far.
        if (DbExists(AParams) != 0)
            return result;
        const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, false);
        const TQuorRowSet o = s->Select(quormssql::statement("IsDbOwner"));
        return o.RecordCount() == 1 && o.Value(0, 0).toInt() == 1 ? 1 : result;
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error occured when verifying user has rights for creating datalogger database]") + causeOf(e));
    }
}

quint8 TQuorDMMSSQL::DbExists(const TConnParams &AParams)
{
    try {
        const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, true);
        const TQuorRowSet r = s->Select(quormssql::statement("DbExists"), {AParams.Database});
        // Without exactly one row the question stays open, and 2 keeps that apart from the two
        // real answers.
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
        // The statement has no parameter for a name, so the session must be in the database being
        // asked about. No row at all means empty.
        const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, false);
        return s->Select(quormssql::statement("IsDbEmpty")).IsEmpty();
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error occured when verifying database is empty]") + causeOf(e));
    }
}

void TQuorDMMSSQL::GetDatabaseList(const TConnParams &AParams, QString &AText)
{
    // Cleared before connecting, so a failure cannot leave an old list behind. Exceptions reach
    // the caller as they are, without the added text the neighbouring checks use.
    AText.clear();
    const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, true);
    QStringList names;
    for (const QVariantList &row : s->Select(quormssql::statement("DatabaseList")).Rows)
        names << row.value(0).toString();
    AText = names.join(QLatin1Char(','));
}

void TQuorDMMSSQL::checkCreateName(const TConnParams &AParams) const
{
    if (!CheckDbObjectName(AParams.Database))
        throw EQuorOdbc(QStringLiteral("Invalid database name: \"%1\"").arg(AParams.Database));
}

// A server older than the creation script needs is told before anything is created on it: a
// database on it could be viewed, but the script's user-view log-in would not compile there.
void TQuorDMMSSQL::checkCreateServer(TQuorMssqlSession &ASession)
{
    const TQuorRowSet r = ASession.Select(quormssql::statement("ServerVersion"));
    const int major = ServerMajor(r);
    // An unreadable version (-1) is refused too and shown as "(unreadable)". Row 0 is read for the
    // message only when the major is valid, which proves that the row exists.
    if (major < MinCreateServerMajor)
        throw EQuorOdbc(QStringLiteral("A database can be created only on Microsoft SQL Server 2012 (11.0) or later "
                                       "(the creation script hashes user-view passwords with SHA2_256); this server "
                                       "reports version %1. Databases on it can still be viewed.")
                            .arg(major < 0 ? QStringLiteral("(unreadable)") : r.Value(0, 3).toString().trimmed()));
}

// The name is checked before the server is contacted, and the server before anything is created.
// The session leaves the database out because it does not exist yet, and no transaction is opened,
// since SQL Server does not allow CREATE DATABASE inside one.
void TQuorDMMSSQL::CreateDb(const TConnParams &AParams)
{
    checkCreateName(AParams);
    const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, true);
    checkCreateServer(*s);
    s->ExecDirect(quormssql::statement("CreateDatabase").arg(quormssql::quoteIdent(AParams.Database)));
}

// Sends the script batch by batch on a session whose transaction belongs to the caller, who must
// commit or roll back. ACancelled is set only on a cancel and never reset, so it has to come in as
// false.
void TQuorDMMSSQL::createObjectsOn(TQuorMssqlSession &ASession, const QStringList &ALines,
                                   const TProgressFunc &AProgressFunc, void *AProgressData, bool &ACancelled)
{
    QString batch;
    const int count = int(ALines.size());
    for (int i = 0; i < count; ++i) {
        // Progress is reported per line, before the line is handled: three lines give 33, 67 and
        // 100. A true answer from the callback cancels. An empty script skips the loop, so count
        // is never 0 in the division.
        if (AProgressFunc && AProgressFunc(AProgressData, int(std::lround((i + 1) * 100.0 / count)), QString())) {
            ACancelled = true;
            return; // nothing of the batch being gathered is sent
        }
        // GO is a separator for client tools and not a T-SQL statement; the line itself is never
        // sent, as the server would reject it.
        if (isGoLine(ALines[i])) {
            if (!isBlankBatch(batch))
                ASession.ExecDirect(batch);
            batch.clear();
        } else {
            batch += ALines[i] + QLatin1Char('\n');
        }
    }
    // Text after the last separator has no GO to send it off, so it is run here.
    if (!isBlankBatch(batch))
        ASession.ExecDirect(batch);
    // The identity is written after all batches, when the script's objects exist, and within the
    // same transaction. QUuid writes lower-case digits; the stored form is upper case in braces.
    ASession.Select(quormssql::statement("SetDbGuid"),
                    {QUuid::createUuid().toString(QUuid::WithBraces).toUpper()});
}

// Returns true when the user cancelled and false when everything was created and committed;
// failures are thrown. A caller must not read the result as success.
bool TQuorDMMSSQL::CreateDbObjects(const TConnParams &AParams, const TProgressFunc &AProgressFunc, void *AProgressData)
{
    try {
        // The script comes from the program's own folders only, never from the current one.
        if (!QDir::isAbsolutePath(CreateScriptFileName))
            throw EQuorOdbc(QStringLiteral("The creation script is not in the program's folder: %1").arg(CreateScriptFileName));
        QFile script(CreateScriptFileName);
        if (!script.open(QIODevice::ReadOnly | QIODevice::Text))
            throw EQuorOdbc(QStringLiteral("Cannot read the creation script %1: %2").arg(CreateScriptFileName, script.errorString()));
        // The whole script is in memory before the connection is made, so reading the file never
        // happens with a transaction open.
        QStringList lines;
        QTextStream in(&script);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd())
            lines << in.readLine();
        const std::unique_ptr<TQuorMssqlSession> s = settingsSession(AParams, false);
        checkCreateServer(*s);
        // One transaction: a cancel or a failure leaves the database as empty as it was.
        s->BeginTransaction();
        bool cancelled = false;
        // Any exception undoes the batches already run and then goes on to the outer handler,
        // which adds the context. A cancel is no exception and is rolled back separately below.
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
    const TQuorRowSet r = ASession.Select(quormssql::statement("ReadVersion"));
    if (r.RecordCount() != 1)
        throw EQuorOdbc(QStringLiteral("Getting version from DB failed - no record found"));
    return TQuorVersioning::PackVersion(std::uint16_t(r.Value(0, 0).toInt()), std::uint16_t(r.Value(0, 1).toInt()));
}

// Does the work of ReadDbVersionOn for a plain Qt connection. Row counts are found by stepping
// through the result, so none and several rows are both refused.
quint32 TQuorDMMSSQL::ReadDbVersion(const QSqlDatabase &AQuery)
{
    QSqlQuery q(AQuery);
    if (!q.exec(quormssql::statement("ReadVersion")))
        throw EQuorOdbc(q.lastError().text());
    if (!q.next())
        throw EQuorOdbc(QStringLiteral("Getting version from DB failed - no record found"));
    // Both parts are read before the next step, because q.next() moves off the row and its values
    // would be lost.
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

// Splits like createObjectsOn, but without progress, cancel or identity. A failing batch stops the
// script; what ran before it is undone only if the caller has a transaction open, as TUpgradeConn
// does between BeginSection and CommitSection.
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
    // Captures batch by reference and so sees its current text at every call. It does not empty
    // it, so the loop must clear it after each separator.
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
        // Opening again first closes the old session, which also rolls back a section still in
        // progress.
        Close();
        m_session = m_module.settingsSession(AParams, false);
    }
    void Close() override
    {
        // The rollback needs the session, so it comes before the reset.
        if (m_inSection)
            RollbackSection();
        m_session.reset();
    }
    quint32 ReadDbVersion() override { return m_module.ReadDbVersionOn(session()); }
    void ExecScript(const QString &AText) override { m_module.ExecScriptOn(session(), AText); }
    void BeginSection() override
    {
        // The flag is set only after the transaction has begun; if that throws, Close has nothing
        // to roll back.
        session().BeginTransaction();
        m_inSection = true;
    }
    void CommitSection() override
    {
        // If the commit throws, the flag stays set and a later Close still tries a rollback.
        session().Commit();
        m_inSection = false;
    }
    void RollbackSection() override
    {
        // Cleared first, so the section counts as over even if the rollback fails, and Close does
        // not try it a second time.
        m_inSection = false;
        try {
            session().Rollback();
        } catch (const std::exception &) {
            // The server may have ended the transaction itself.
        }
    }
    int UpgradeVerCount() override { return m_module.GetUpgradeVerCount(); }
    bool IsUpgradeVerAt(int AIndex, quint32 AVersion) override { return m_module.IsUpgradeVerAt(AIndex, AVersion); }
    // Counts the rows returned and does not read a value from them: a query of the form SELECT
    // COUNT(*) would always give 1.
    int CountRows(const QString &ASql) override { return session().Select(ASql).RecordCount(); }
    quint32 ReadNewestVersion() override
    {
        const TQuorRowSet r = session().Select(quormssql::statement("NewestVersion"));
        if (r.RecordCount() != 1)
            throw EQuorOdbc(QStringLiteral("Error during obtaining DB version"));
        return TQuorVersioning::PackVersion(std::uint16_t(r.Value(0, 0).toInt()), std::uint16_t(r.Value(0, 1).toInt()));
    }
    void Exec(const QString &ASql) override { session().ExecDirect(ASql); }

private:
    // Every use of the connection goes through here, so a call before Open or after Close ends in
    // a clear message and not in a null pointer.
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

// The connection starts closed, so Open comes first. It keeps a reference to this module, which
// must outlive it.
std::unique_ptr<IQuorUpgradeConnection> TQuorDMMSSQL::NewUpgradeConnection()
{
    return std::make_unique<TUpgradeConn>(*this);
}
