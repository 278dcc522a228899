// The SQL Server instances offered for a connection: configuration files, and a loopback
// responder that answers the browser request with canned bytes.
#include "db/mssql/uQuorDMMSSQLEnum.h"
#include "TestEnv.h"

#include <QFile>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace quorsqlenum;

namespace {

// Builds a browser reply: the byte 0x05, the text's length in two bytes with the low one first,
// then the text. A text of 300 bytes gives 05 2C 01. Just 16 bits of the length are sent, so the
// text must stay below 65536 bytes.
QByteArray ssrp(const QByteArray &text)
{
    QByteArray r;
    r += char(0x05);
    r += char(text.size() & 0xFF);
    r += char((text.size() >> 8) & 0xFF);
    return r + text;
}

const QByteArray kTwoInstances = ssrp(
    "ServerName;HOST1;InstanceName;MSSQLSERVER;IsClustered;No;Version;10.50.1600.1;tcp;1433;;"
    "ServerName;HOST1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;50123;;");

// A browser on a loopback port: answers one request with the given datagrams.
class Responder {
public:
    explicit Responder(std::vector<QByteArray> answers) : m_answers(std::move(answers))
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // The port stays zero from the initialiser, so the system picks a free one at bind;
        // getsockname reads it back for port().
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Without this limit the thread would wait for ever when no request comes, and the join in
        // the destructor with it.
        timeval tv{5, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // The socket is bound before the thread starts, so a request sent at once waits in the
        // socket's queue. The thread uses this object's members, so the object must stay in place
        // until the join.
        m_thread = std::thread([this] {
            char buf[64];
            sockaddr_in from{};
            socklen_t flen = sizeof from;
            const ssize_t n = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &flen);
            if (n <= 0)
                return;
            // Stored before the answers go out, so a test that has got an answer compares a
            // request already written.
            request = QByteArray(buf, int(n));
            for (const QByteArray &d : m_answers)
                ::sendto(m_fd, d.constData(), size_t(d.size()), 0, reinterpret_cast<sockaddr *>(&from), flen);
        });
    }
    // The thread uses the socket until it ends, so it is joined before the close. With no request
    // this takes up to the five seconds of the receive limit.
    ~Responder()
    {
        m_thread.join();
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }
    QByteArray request;

private:
    std::vector<QByteArray> m_answers;
    int m_fd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

// A failed ASSERT here leaves just this helper: the failure is recorded, but the calling test goes
// on. The file is flushed and closed when f goes out of scope.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(MSSQLEnum, ConfigurationFiles)
{
    // [global] is no server, egServer50 is left out with its protocol version 5.0, and [PROD]
    // repeats prod in another case, so the first spelling stays.
    EXPECT_EQ(freeTdsServers("[global]\n\ttds version = auto\n[egServer50]\n\thost = a\n\ttds version = 5.0\n"
                             "# a comment\n[prod]\n\thost = 10.0.0.5\n\ttds version = 7.4\n[Other Server]\n\thost = b\n"
                             "[PROD]\n"),
              (QStringList{"prod", "Other Server"}));
    // A source counts when its driver is FreeTDS, by name or by library path, and gives its Server
    // or Servername value, not its section name. [empty] has neither and adds nothing.
    EXPECT_EQ(odbcServers("[dsn1]\nDriver = FreeTDS\nServer = db1,1433\n[pg]\nDriver=PostgreSQL Unicode\nServer=pg1\n"
                          "[dsn2]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so\nServername=prod\n[empty]\nDriver=FreeTDS\n"),
              (QStringList{"db1,1433", "prod"}));
    EXPECT_TRUE(freeTdsServers("").isEmpty());
}

TEST(MSSQLEnum, BrowserAnswers)
{
    // The instance MSSQLSERVER is the default one and is offered as the bare host; a named one
    // gets host, backslash and instance.
    EXPECT_EQ(parseSsrpReply(kTwoInstances), (QStringList{"HOST1", "HOST1\\SQLEXPRESS"}));
    QByteArray wrongKind = kTwoInstances;
    wrongKind[0] = 0x04;
    EXPECT_TRUE(parseSsrpReply(wrongKind).isEmpty());
    // The header still announces the whole text, but after its 3 bytes just 17 of the text are
    // left.
    EXPECT_TRUE(parseSsrpReply(kTwoInstances.left(20)).isEmpty()) << "shorter than its length";
    EXPECT_TRUE(parseSsrpReply(ssrp("InstanceName;X;tcp;1433;;")).isEmpty()) << "no server name";
    EXPECT_TRUE(parseSsrpReply(QByteArray()).isEmpty());
}

TEST(MSSQLEnum, LoopbackBrowserAndFilesTogether)
{
    quortest::ScratchDir dir;
    writeFile(dir.file("freetds.conf"), "[global]\n[prod]\n\thost = 10.0.0.5\n[HOST1]\n\thost = 127.0.0.1\n");
    writeFile(dir.file("odbc.ini"), "[dsn]\nDriver=FreeTDS\nServer=my server;x\n");
    // The first datagram does not begin with 0x05; the reader must pass over it and still take the
    // second.
    Responder r({QByteArray("garbage"), kTwoInstances});
    TQuorSqlServerEnumOptions o;
    o.FreeTdsConfFiles = {dir.file("freetds.conf"), dir.file("missing.conf")};
    o.OdbcIniFiles = {dir.file("odbc.ini")};
    o.BrowserAddress = QHostAddress(QHostAddress::LocalHost);
    o.BrowserPort = r.port();
    o.BrowserTimeoutMs = 1000;
    const QStringList names = enumServers(o);
    // The order is FreeTDS file, ODBC file, browser. HOST1 comes from both the file and the
    // browser and is listed once, at its first place.
    EXPECT_EQ(names, (QStringList{"prod", "HOST1", "my server;x", "HOST1\\SQLEXPRESS"}));
    EXPECT_EQ(r.request, QByteArray(1, char(0x03))) << "one host is asked with the unicast request";
    EXPECT_EQ(delimitedText(names), "prod;HOST1;\"my server;x\";HOST1\\SQLEXPRESS");
}

TEST(MSSQLEnum, DelimitedTextQuotesWhatNeedsIt)
{
    EXPECT_EQ(delimitedText({"A", "B C"}), "A;\"B C\"");
    // A quote inside an item is doubled. The empty last item adds no text, so the result just ends
    // with the separator.
    EXPECT_EQ(delimitedText({"say \"hi\"", "x;y", ""}), "\"say \"\"hi\"\"\";\"x;y\";");
    EXPECT_EQ(delimitedText({}), "");
}

TEST(MSSQLEnum, NoBrowserAnswersWithinTheTimeOut)
{
    TQuorSqlServerEnumOptions o;
    quortest::ScratchDir dir;
    writeFile(dir.file("freetds.conf"), "[only]\n");
    o.FreeTdsConfFiles = {dir.file("freetds.conf")};
    o.OdbcIniFiles = {dir.file("none.ini")};
    o.BrowserAddress = QHostAddress(QHostAddress::LocalHost);
    o.BrowserPort = 9; // nothing listens on loopback's discard port here
    o.BrowserTimeoutMs = 300;
    EXPECT_EQ(enumServers(o), QStringList{"only"});
}
