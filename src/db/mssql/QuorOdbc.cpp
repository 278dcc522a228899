#include "db/mssql/QuorOdbc.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <sql.h>
#include <sqlext.h>

namespace quorodbc {

QString quoteValue(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

QString serverOf(const QString &server)
{
    const QString s = server.trimmed();
    const QLatin1String local("(local)");
    if (s.startsWith(local, Qt::CaseInsensitive)) {
        const QString rest = s.mid(local.size());
        if (rest.isEmpty() || rest.startsWith(QLatin1Char('\\')) || rest.startsWith(QLatin1Char(',')))
            return QStringLiteral("127.0.0.1") + rest;
    }
    return s;
}

bool wantsOsAuthent(const TConnParams &params)
{
    return params.OSAuthent.trimmed().compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
}

QString connectionString(const TConnParams &params, const TQuorOdbcConnOptions &options)
{
    if (wantsOsAuthent(params))
        throw EQuorOdbc(QStringLiteral(
            "Windows authentication (OSAuthent=Yes) is not available on this system: it needs a Kerberos "
            "ticket, which this program does not use. Enter a SQL Server login and password instead."));
    QStringList parts;
    auto add = [&](const char *key, const QString &value) {
        parts << QString::fromLatin1(key) + QLatin1Char('=') + quoteValue(value);
    };
    // The program's own settings go as they stand: FreeTDS reads its driver options
    // (TDS_Version, ClientCharset, Encryption) without taking braces off.
    auto own = [&](const char *key, const QString &value) {
        parts << QString::fromLatin1(key) + QLatin1Char('=') + value;
    };
    add("Driver", options.Driver);
    add("Server", serverOf(params.Server));
    if (!params.Database.isEmpty())
        add("Database", params.Database);
    add("UID", params.User_Name);
    add("PWD", params.Password);
    own("TDS_Version", options.TdsVersion);
    own("ClientCharset", QStringLiteral("UTF-8"));
    if (!options.Encryption.isEmpty())
        own("Encryption", options.Encryption);
    return parts.join(QLatin1Char(';'));
}

int classifyConnectFailure(const std::vector<TQuorOdbcDiagRecord> &records)
{
    for (const TQuorOdbcDiagRecord &r : records)
        if (r.NativeError == 18456 || r.SqlState == QLatin1String("28000"))
            return 2;
    return 3;
}

QString recordsText(const std::vector<TQuorOdbcDiagRecord> &records)
{
    QStringList lines;
    for (const TQuorOdbcDiagRecord &r : records)
        lines << QStringLiteral("[%1] (%2) %3").arg(r.SqlState).arg(r.NativeError).arg(r.Message);
    return lines.join(QLatin1Char('\n'));
}

namespace {
void readRecords(SQLSMALLINT type, SQLHANDLE handle, std::vector<TQuorOdbcDiagRecord> *out)
{
    if (!out || !handle)
        return;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, text, SQLSMALLINT(sizeof text), &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        TQuorOdbcDiagRecord r;
        r.SqlState = QString::fromLatin1(reinterpret_cast<const char *>(state));
        r.NativeError = int(native);
        r.Message = QString::fromUtf8(reinterpret_cast<const char *>(text));
        out->push_back(r);
    }
}
} // namespace

bool probeConnect(const QString &connString, int loginTimeoutSec, std::vector<TQuorOdbcDiagRecord> *records)
{
    if (records)
        records->clear();
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        if (records)
            records->push_back({QStringLiteral("HY000"), 0, QStringLiteral("The ODBC driver manager is not available.")});
        return false;
    }
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    bool ok = false;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeoutSec)), 0);
        QByteArray cs = connString.toUtf8();
        const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(cs.data()), SQLSMALLINT(cs.size()),
                                              nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        // The connection string holds the password: it does not stay in memory longer than needed.
        cs.fill('\0');
        ok = SQL_SUCCEEDED(rc);
        if (ok)
            SQLDisconnect(dbc);
        else
            readRecords(SQL_HANDLE_DBC, dbc, records);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    } else {
        readRecords(SQL_HANDLE_ENV, env, records);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return ok;
}

} // namespace quorodbc

// ---- TQuorOdbcConn ----

TQuorOdbcConn::~TQuorOdbcConn() { Close(); }

void TQuorOdbcConn::Open(const QString &connString, int loginTimeoutSec)
{
    Close();
    static QAtomicInteger<quint64> counter;
    m_name = QStringLiteral("quor_odbc_%1").arg(counter.fetchAndAddRelaxed(1));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    // A text with ";" is taken by the driver as a whole connection string.
    m_db.setDatabaseName(connString);
    m_db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(loginTimeoutSec));
    if (!m_db.open()) {
        const QString text = m_db.lastError().text();
        Close();
        throw EQuorOdbc(text);
    }
}

void TQuorOdbcConn::Close()
{
    if (m_name.isEmpty())
        return;
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

void TQuorOdbcConn::setRunning(void *stmt)
{
    std::lock_guard<std::mutex> l(m_lock);
    m_running = stmt;
}

std::vector<TQuorRowSet> TQuorOdbcConn::Run(const QString &sql, const QVariantList &binds)
{
    if (!IsOpen())
        throw EQuorOdbc(QStringLiteral("The connection is not open."));
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_cancelled = false;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EQuorOdbc(q.lastError().text());
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &v = binds[i];
        // An empty text stays an empty text; only a null variant is sent as NULL.
        if (!v.isNull() && v.metaType().id() == QMetaType::QString && v.toString().isNull())
            q.bindValue(i, QString(QLatin1String("")));
        else
            q.bindValue(i, v);
    }
    const QVariant h = q.result()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "SQLHANDLE") == 0)
        setRunning(*static_cast<void *const *>(h.constData()));
    struct Clear {
        TQuorOdbcConn *c;
        ~Clear() { c->setRunning(nullptr); }
    } clear{this};
    if (!q.exec())
        throw EQuorOdbc(q.lastError().text());
    std::vector<TQuorRowSet> sets;
    do {
        if (!q.isSelect())
            continue;
        TQuorRowSet set = TQuorRowSet::Fetch(q);
        if (q.lastError().isValid())
            throw EQuorOdbc(q.lastError().text());
        sets.push_back(std::move(set));
    } while (q.nextResult());
    if (q.lastError().isValid())
        throw EQuorOdbc(q.lastError().text());
    {
        std::lock_guard<std::mutex> l(m_lock);
        if (m_cancelled)
            throw EQuorOdbc(QStringLiteral("interrupted"));
    }
    return sets;
}

void TQuorOdbcConn::ExecDirect(const QString &sql)
{
    if (!IsOpen())
        throw EQuorOdbc(QStringLiteral("The connection is not open."));
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw EQuorOdbc(q.lastError().text());
}

void TQuorOdbcConn::Cancel()
{
    std::lock_guard<std::mutex> l(m_lock);
    m_cancelled = true;
    // ODBC allows SQLCancel from another thread on a running statement.
    if (m_running)
        SQLCancel(static_cast<SQLHSTMT>(m_running));
}

bool TQuorOdbcConn::BeginTransaction() { return m_db.transaction(); }
bool TQuorOdbcConn::Commit() { return m_db.commit(); }
bool TQuorOdbcConn::Rollback() { return m_db.rollback(); }
