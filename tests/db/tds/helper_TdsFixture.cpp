/*
 * Gives each test its own SQLite file with a TDS server in front of it, and ways to connect to
 * that server. SetUp must have started the server before params, connString or open is used, as
 * they need its port. Connections from open are remembered by name for TearDown.
 */
#include "TdsFixture.h"

namespace quortest {

void TdsFixture::SetUp()
{
    dbFile = dir.file("fixture.sqlite");
    createFixtureDb(dbFile);
    tds::ServerOptions o;
    o.mssqlScript = QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_mssql_script.sql");
    o.sqliteScript = QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_sqlite_script.sql");
    o.dataDir = dir.file("server-data");
    // Runs before the server is built, so changes to the options still take effect.
    configure(o);
    server = std::make_unique<tds::TdsServer>(o);
    server->addDatabase(QString::fromLatin1(TdsDbName), dbFile);
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
}

void TdsFixture::TearDown()
{
    for (const QString &c : m_connections) {
        // Qt wants no QSqlDatabase object left on a connection when it is removed; this temporary
        // is gone by the next statement. The false keeps it from reopening the link.
        QSqlDatabase::database(c, false).close();
        QSqlDatabase::removeDatabase(c);
    }
    server.reset();
}

TConnParams TdsFixture::params(const QString &database) const
{
    TConnParams p;
    p.DriverID = QStringLiteral("MSSQL");
    p.Server = QStringLiteral("127.0.0.1,%1").arg(server->port());
    p.User_Name = QStringLiteral("quor");
    // The semicolon also separates connection string entries, so the password exercises their
    // quoting.
    p.Password = QStringLiteral("secret;pw");
    p.Database = database;
    return p;
}

QString TdsFixture::connString(const QString &database) const
{
    TQuorOdbcConnOptions o;
    o.LoginTimeoutSec = 5;
    return quorodbc::connectionString(params(database), o);
}

QSqlDatabase TdsFixture::open(const QString &database, QString *error)
{
    const QString name = QStringLiteral("tds_test_%1").arg(m_connections.size());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    // Noted before opening, so a failed connection is removed too and its number is not reused.
    m_connections << name;
    db.setDatabaseName(connString(database));
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=5"));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return QSqlDatabase();
    }
    return db;
}

std::vector<tds::Received> TdsFixture::received(const QString &kind) const
{
    std::vector<tds::Received> out;
    for (const tds::Received &r : server->received())
        if (r.kind == kind)
            out.push_back(r);
    return out;
}

} // namespace quortest
