// The database kernel's start over the wire: the SQL Server module through unixODBC and FreeTDS
// against the TDS test server. A database the start cannot use keeps the reason, in the words
// the connection settings use for the same failure.
#include "TdsFixture.h"

#include "db/uQuorDBKernel.h"
#include "platform/ResourceStrings.h"

#include <QFile>

using namespace quortest;

namespace {

class KernelWire : public TdsFixture {
protected:
    // A connection file for the fixture server, as an administrator writes one.
    QString connFile(const TConnParams &AParams)
    {
        const QString f = dir.file("conn.ini");
        QFile out(f);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QStringLiteral("[Quor]\r\nDriverID=MSSQL\r\nServer=%1\r\nOSAuthent=No\r\nUser_Name=%2\r\n"
                                 "Password=%3\r\nDatabase=%4\r\n")
                      .arg(AParams.Server, AParams.User_Name, AParams.Password, AParams.Database)
                      .toUtf8());
        out.close();
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return f;
    }
    std::unique_ptr<TQuorDBKernel> start(const TConnParams &AParams)
    {
        auto k = std::make_unique<TQuorDBKernel>(true, true);
        k->ReadDbConnPars({"quorviewer", "read_db_conn_pars_from_file", connFile(AParams)}, nullptr);
        return k;
    }
};

} // namespace

// Each way a start fails says why; the same connection that works says nothing.
TEST_F(KernelWire, AStartThatCannotUseTheDatabaseKeepsTheReason)
{
    struct Case {
        const char *what;
        std::function<void(tds::Behaviour &, TConnParams &)> fault;
        QStringList says;
    };
    const QString serverName = params().Server;
    const std::vector<Case> cases = {
        {"a wrong password",
         [](tds::Behaviour &b, TConnParams &) {
             b.login = QStringLiteral("quor");
             b.password = QStringLiteral("the right one");
         },
         {rs(rsid::DbMssqlLoginFailed), serverName}},
        {"a database that is not there", [](tds::Behaviour &, TConnParams &p) { p.Database = "NoSuchDb"; },
         {rs(rsid::DbNoAccess), "NoSuchDb"}},
        {"a server version the program refuses", [](tds::Behaviour &b, TConnParams &) { b.version = "9.0.5000.0"; },
         {rs(rsid::DbMssqlTooOld)}},
        {"a check the link breaks under",
         [](tds::Behaviour &b, TConnParams &) { b.dropPattern = QStringLiteral("HAS_DBACCESS"); },
         {"[Error occured when verifying database is accesible]"}},
        {"the write right that cannot be read",
         [](tds::Behaviour &b, TConnParams &) { b.dropPattern = QStringLiteral("is_restricted_writer"); },
         {"IsRestrictedWriteAvail"}},
    };
    const tds::Behaviour usual = server->behaviour();
    for (const Case &c : cases) {
        tds::Behaviour b = usual;
        TConnParams p = params();
        c.fault(b, p);
        server->setBehaviour(b);
        std::unique_ptr<TQuorDBKernel> k;
        ASSERT_NO_THROW(k = start(p)) << c.what;
        EXPECT_EQ(k->ActiveDMKind(), TQuorDBKernel::dmkMSSQL) << c.what;
        EXPECT_FALSE(k->Connected) << c.what;
        EXPECT_EQ(k->GetActiveDM(), nullptr) << c.what;
        for (const QString &s : c.says)
            EXPECT_TRUE(k->ConnRefusal.contains(s)) << c.what << ": " << k->ConnRefusal.toStdString();
        EXPECT_FALSE(k->ConnRefusal.contains(p.Password)) << c.what;
    }
    server->setBehaviour(usual);
    const std::unique_ptr<TQuorDBKernel> k = start(params());
    EXPECT_TRUE(k->Connected) << k->ConnRefusal.toStdString();
    EXPECT_TRUE(k->ConnRefusal.isEmpty()) << k->ConnRefusal.toStdString();
    EXPECT_TRUE(k->DbGuid.startsWith('{'));
}

// A server that does not listen (a closed port on this machine) is unreachable, and the
// reason names the server tried; a failure that persists says the same on every attempt.
TEST_F(KernelWire, AStoppedServerIsUnreachable)
{
    const TConnParams p = params();
    server->stop();
    const std::unique_ptr<TQuorDBKernel> k = start(p);
    EXPECT_FALSE(k->Connected);
    EXPECT_TRUE(k->ConnRefusal.startsWith(rs(rsid::DbServerUnreachable))) << k->ConnRefusal.toStdString();
    EXPECT_TRUE(k->ConnRefusal.contains(p.Server)) << k->ConnRefusal.toStdString();
    const QString first = k->ConnRefusal;
    EXPECT_EQ(k->ConnectDb(), 0);
    EXPECT_EQ(k->ConnRefusal, first);
    // Started again, the server is used and the reason goes.
    ASSERT_TRUE(server->restart());
    EXPECT_EQ(k->ConnectDb(), 2) << k->ConnRefusal.toStdString();
    EXPECT_TRUE(k->ConnRefusal.isEmpty());
}

// A database whose identity cannot be read is still used, with an empty identity.
TEST_F(KernelWire, AnUnreadableIdentityIsAnEmptyOne)
{
    tds::Behaviour b = server->behaviour();
    b.dropPattern = QStringLiteral("procSelectDbGuid");
    server->setBehaviour(b);
    const std::unique_ptr<TQuorDBKernel> k = start(params());
    EXPECT_TRUE(k->Connected) << k->ConnRefusal.toStdString();
    EXPECT_TRUE(k->WriteAccess);
    EXPECT_EQ(k->GetActiveDM(), k->DMMSSQL.get());
    EXPECT_TRUE(k->DbGuid.isEmpty());
}
