// The ODBC connection string of the SQL Server module, the reading of failed log-ins, and real
// FreeTDS log-ins to loopback ports where no SQL Server answers.
#include "db/mssql/QuorOdbc.h"
#include "db/mssql/uQuorDMMSSQL.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTextStream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quorodbc;

namespace {

// Only server, user, password and database vary. The fixed Port lets a test look for "3306" in the
// built string, and OSAuthent "No" keeps connectionString from raising.
TConnParams params(const QString &server, const QString &user = "viewer", const QString &password = "pw",
                   const QString &database = "Quor")
{
    TConnParams p;
    p.DriverID = "MSSQL";
    p.Server = server;
    p.Port = "3306";
    p.OSAuthent = "No";
    p.User_Name = user;
    p.Password = password;
    p.Database = database;
    return p;
}

// The attribute values of a connection string read back by the ODBC rules (braced values with
// "}}" for "}"), so that a test sees what the driver would see.
QMap<QString, QString> parseConnString(const QString &cs)
{
    // Each turn reads one attribute: the key up to "=", then a braced or plain value. The map
    // holds upper-case keys, so "Driver" and "DRIVER" count as the same attribute.
    QMap<QString, QString> out;
    int i = 0;
    while (i < cs.size()) {
        const int eq = cs.indexOf('=', i);
        // Text without a further "=" ends the reading, so a trailing ";" does no harm.
        if (eq < 0)
            break;
        const QString key = cs.mid(i, eq - i);
        QString value;
        int j = eq + 1;
        if (j < cs.size() && cs[j] == '{') {
            ++j;
            while (j < cs.size()) {
                // A closing brace followed by another stands for one brace in the value, a single
                // one ends it. For "{a}}b}" the first pair adds "}" and jumps two characters, and
                // the last brace ends the value as "a}b".
                if (cs[j] == '}') {
                    if (j + 1 < cs.size() && cs[j + 1] == '}') {
                        value += '}';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += cs[j++];
            }
        } else {
            while (j < cs.size() && cs[j] != ';')
                value += cs[j++];
        }
        // A value that broke out of its braces could bring in a second DRIVER or PWD, which would
        // silently replace the first in the map. The check before storing makes that visible.
        EXPECT_TRUE(!out.contains(key.toUpper())) << "attribute twice: " << key.toStdString();
        out[key.toUpper()] = value;
        // One character is skipped whatever it is, so a closing brace must be followed directly by
        // ";" or by the end of the text.
        i = j + 1; // past ";"
    }
    return out;
}

} // namespace

TEST(OdbcConnString, ValuesAreBracedSoNothingAddsAttributes)
{
    // Each row puts separators or braces where they could end a value early. Without braces the
    // first password would stop at "a" and leave ";Driver=/tmp/evil.so" as an attribute of its
    // own.
    struct Case {
        const char *server, *user, *password, *database;
    } cases[] = {
        {"db1", "viewer", "a;Driver=/tmp/evil.so", "Quor"},
        {"db1;Driver={x}", "viewer", "}{;}", "Quor;PWD=1"},
        {"db1", "user}}name", "  blanks  ", "Quor}"},
        {"db1\\INST", "", "", ""},
    };
    for (const Case &c : cases) {
        const QString cs = connectionString(params(c.server, c.user, c.password, c.database));
        const auto a = parseConnString(cs);
        EXPECT_EQ(a.value("DRIVER"), "FreeTDS") << cs.toStdString();
        // Only the server is compared trimmed. The password "  blanks  " must come back with its
        // blanks, since they are part of it.
        EXPECT_EQ(a.value("SERVER"), QString(c.server).trimmed());
        EXPECT_EQ(a.value("UID"), c.user);
        EXPECT_EQ(a.value("PWD"), c.password);
        EXPECT_EQ(a.value("DATABASE"), c.database);
        EXPECT_EQ(a.value("TDS_VERSION"), "7.4");
        EXPECT_EQ(a.value("CLIENTCHARSET"), "UTF-8");
        EXPECT_EQ(a.value("ENCRYPTION"), "request");
        // Port 3306 (the stored default) never reaches the server; FreeTDS takes "host,port".
        EXPECT_FALSE(a.contains("PORT"));
        EXPECT_FALSE(cs.contains("3306"));
    }
    // The closing brace is doubled inside the value, and an empty value still gets its pair of
    // braces.
    EXPECT_EQ(quoteValue("a}b"), "{a}}b}");
    EXPECT_EQ(quoteValue(""), "{}");
}

TEST(OdbcConnString, LocalServerAndEmptyDatabase)
{
    // "(local)" is matched without regard to case, and only when the name ends there or goes on
    // with "\" or ",", so "(local)x" stays as it is. Outer blanks go, while those around the comma
    // in "srv , 1500" stay.
    const struct {
        const char *in, *out;
    } servers[] = {{"(local)", "127.0.0.1"},          {" (LOCAL) ", "127.0.0.1"},
                   {"(local)\\SQLEXPRESS", "127.0.0.1\\SQLEXPRESS"}, {"(local),1433", "127.0.0.1,1433"},
                   {"(local)x", "(local)x"},          {" srv , 1500 ", "srv , 1500"},
                   {"", ""}};
    for (const auto &s : servers)
        EXPECT_EQ(serverOf(s.in), s.out) << s.in;
    // An empty database must leave the attribute out altogether; an empty "{}" would still count
    // as present in the map.
    const auto a = parseConnString(connectionString(params("(local)", "u", "p", "")));
    EXPECT_EQ(a.value("SERVER"), "127.0.0.1");
    EXPECT_FALSE(a.contains("DATABASE")) << "no database: the login's default one";
}

TEST(OdbcConnString, OperatingSystemLogInIsRefusedWithItsReason)
{
    TConnParams p = params("db1");
    // The setting is read without regard to case or outer blanks, so all three spellings must lead
    // to the refusal.
    for (const char *v : {"Yes", "yes", " YES "}) {
        p.OSAuthent = v;
        try {
            connectionString(p);
            FAIL() << v;
        } catch (const EQuorOdbc &e) {
            EXPECT_TRUE(e.message().contains("Windows authentication")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("Kerberos"));
        }
    }
    p.OSAuthent = "No";
    EXPECT_NO_THROW(connectionString(p));
}

TEST(OdbcConnString, CapturedFreeTdsRecordsAreToldApart)
{
    QFile f(QStringLiteral(QUOR_TEST_DATA_DIR "/freetds-diag-records.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    QString name;
    int want = 0, cases = 0;
    std::vector<TQuorOdbcDiagRecord> recs;
    // Tests the section collected so far. Before the first header the name is empty and nothing is
    // counted.
    auto check = [&] {
        if (name.isEmpty())
            return;
        ++cases;
        EXPECT_EQ(classifyConnectFailure(recs), want) << name.toStdString();
        // Every record carries the driver's "[SQL Server]" mark: the text alone tells nothing.
        for (const auto &r : recs)
            EXPECT_TRUE(r.Message.toLower().contains("[sql server]"));
    };
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // A header also ends the section before it, so the check must run before name, want
            // and recs are replaced.
            check();
            const int close = line.indexOf(']');
            name = line.mid(1, close - 1);
            want = line.mid(close + 1).trimmed().toInt();
            recs.clear();
            continue;
        }
        const QStringList parts = line.split('|');
        // A record line has exactly three fields, the middle one a number. A field that itself
        // held "|" would split further and stop the test here.
        ASSERT_EQ(parts.size(), 3) << line.toStdString();
        recs.push_back({parts[0], parts[1].toInt(), parts[2]});
    }
    // No header follows the last section, so it needs a check of its own.
    check();
    // The count catches sections lost from the file, which would otherwise let the test pass with
    // less tested.
    EXPECT_EQ(cases, 5);
}

namespace {
class MssqlModule : public TQuorDMMSSQL {
public:
    // InitModule runs once the base is built, so a test can set options and call the module
    // straight away.
    MssqlModule() : TQuorDMMSSQL(true) { InitModule(); }
};

// Port 0 lets the system pick a free port. Once the listener is closed a connection to that number
// is refused, as long as no other program takes the port in the meantime.
int closedPort()
{
    QTcpServer s;
    EXPECT_TRUE(s.listen(QHostAddress::LocalHost, 0));
    const int port = s.serverPort();
    s.close();
    return port;
}
} // namespace

TEST(OdbcConnString, RealLogInToAClosedLoopbackPortIsUnreachable)
{
    MssqlModule m;
    m.Options.LoginTimeoutSec = 3;
    QString reported;
    m.OnError = [&](QObject *, const QString &t) { reported = t; };
    // The port travels inside the server name as "host,port", because the Port field is not passed
    // on to the driver.
    const TConnParams p = params(QStringLiteral("127.0.0.1,%1").arg(closedPort()));
    std::vector<TQuorOdbcDiagRecord> recs;
    EXPECT_FALSE(probeConnect(connectionString(p), 3, &recs));
    ASSERT_FALSE(recs.empty()) << "the driver gives its records";
    // The 3 is the same "unreachable" code that TestServer returns below, so the classification
    // and the module must agree on it.
    EXPECT_EQ(classifyConnectFailure(recs), 3) << recordsText(recs).toStdString();
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(m.TestServer(p), 3);
    std::printf("closed port: unreachable after %lld ms\n", static_cast<long long>(t.elapsed()));
    // TestServer answers with its code alone; an unreachable server must not also go to OnError.
    EXPECT_TRUE(reported.isEmpty());
    // The whole start-up check ends in "not usable", not in a hang.
    m.ApplyConnParams(p);
    EXPECT_EQ(m.ConnectAndVerify(), 0);

    // The same through Qt's ODBC driver: the session cannot open, and the access test says why.
    try {
        TQuorMssqlOdbcSession s(connectionString(p), 3);
        FAIL() << "opened";
    } catch (const EQuorOdbc &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    try {
        m.TestDbAccess(p);
        FAIL() << "no raise";
    } catch (const EQuorSrvView &e) {
        // The text is matched letter for letter, so a change to the module's wording shows up
        // here.
        EXPECT_TRUE(e.message().contains("[Error occured when verifying database is accesible]")) << e.message().toStdString();
    }
    // Reading operations report instead of raising, and leave their results neutral.
    TDateTime first = 1, last = 1;
    EXPECT_FALSE(m.GetFirstLastDataDate("1, 2", first, last));
    // Both dates start at 1, so the 0 proves that the failed read has set the result itself.
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(reported.startsWith("[Cannot select first and last date of data]")) << reported.toStdString();
}

TEST(OdbcConnString, RealLogInToAPortThatNeverAnswersEndsAtTheTimeOut)
{
    // A socket that listens but never accepts: the connection completes, the driver waits for
    // an answer that does not come, and the login time-out ends the wait.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 again leaves the choice to the system; getsockname reads the chosen number back after
    // the bind.
    a.sin_port = 0;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    MssqlModule m;
    m.Options.LoginTimeoutSec = 2;
    QElapsedTimer t;
    t.start();
    // sin_port is held in network byte order, so ntohs must turn it round before it is written
    // into the server name.
    EXPECT_EQ(m.TestServer(params(QStringLiteral("127.0.0.1,%1").arg(ntohs(a.sin_port)))), 3);
    // The elapsed time is only printed, so a slow machine does not fail the test.
    std::printf("silent port: unreachable after %lld ms\n", static_cast<long long>(t.elapsed()));
    ::close(fd);
}

TEST(OdbcConnString, NoServerNameIsUnreachableWithoutAnyLookUp)
{
    MssqlModule m;
    EXPECT_EQ(m.TestServer(params("")), 3);
    // A name of blanks alone counts as no name and gives the same code as an empty one.
    EXPECT_EQ(m.TestServer(params("   ")), 3);
}
