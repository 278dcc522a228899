// The TDS test server through the real driver stack: Qt's ODBC driver, unixODBC and FreeTDS.
#include "TdsFixture.h"

#include <QSqlRecord>

#include "db/mssql/uQuorDMMSSQLProcs.h"

using namespace quortest;

namespace {

class TdsServerTest : public TdsFixture {};

TEST_F(TdsServerTest, LogsInAndAnswersABatch)
{
    QString error;
    QSqlDatabase db = open(QString::fromLatin1(TdsDbName), &error);
    ASSERT_TRUE(db.isValid()) << error.toStdString();
    QSqlQuery q = forwardQuery(db);
    ASSERT_TRUE(q.exec("select @@spid as SPID")) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_GE(q.value(0).toInt(), 51);
}

} // namespace
