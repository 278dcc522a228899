#pragma once
// The TDS test server on the fixture database, and plain QODBC connections to it through
// unixODBC and FreeTDS, as the SQL Server module makes them.
#include "DbFixture.h"
#include "TdsServer.h"
#include "TestEnv.h"

#include "db/mssql/QuorOdbc.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace quortest {

inline constexpr const char *TdsDbName = "QuorTest";

class TdsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The server's options as the fixture made them, before it starts.
    virtual void configure(tds::ServerOptions &) {}

    TConnParams params(const QString &database = QString::fromLatin1(TdsDbName)) const;
    QString connString(const QString &database = QString::fromLatin1(TdsDbName)) const;
    // A QODBC connection of this thread; invalid (with the driver's text in *error) on failure.
    QSqlDatabase open(const QString &database = QString::fromLatin1(TdsDbName), QString *error = nullptr);
    // Requests the server received of a kind ("batch", "rpc", ...), in order.
    std::vector<tds::Received> received(const QString &kind) const;

    ScratchDir dir;
    QString dbFile;
    std::unique_ptr<tds::TdsServer> server;
    QStringList m_connections;
};

// A forward-only query, as the module runs its statements.
inline QSqlQuery forwardQuery(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    return q;
}

} // namespace quortest
