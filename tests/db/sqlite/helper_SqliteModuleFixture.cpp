/*
 * Prepares a new database file, then a module on it, then the collecting of that module's errors;
 * exec and select work on the same file, so SetUp must run first.
 */
#include "SqliteModuleFixture.h"

#include "db/sqlite/QuorSqliteConn.h"
#include "db/sqlite/QuorSqliteProcs.h"

namespace quortest {

void SqliteModuleTest::SetUp()
{
    file = dir.file(QString::fromLatin1(m_fileName));
    createFixtureDb(file);
    dm = sqliteModule(file);
    errors.attach(*dm);
}

void SqliteModuleTest::exec(const QString &sql, const QVariantList &binds)
{
    TQuorSqliteConn c;
    ASSERT_TRUE(c.Open(file, false));
    quorsqlite::execSql(c.Db(), sql, binds);
}

TQuorRowSet SqliteModuleTest::select(const QString &sql, const QVariantList &binds)
{
    TQuorSqliteConn c;
    // ASSERT_TRUE cannot stand in a function that returns a value.
    EXPECT_TRUE(c.Open(file, true));
    return quorsqlite::selectSql(c.Db(), sql, binds);
}

} // namespace quortest
