// TLS on the wire, through unixODBC and FreeTDS: a server with a certificate gets the log-in
// ciphered inside the pre-login conversation, everything ciphered when one side insists, plain
// when the client cannot cipher; and handshakes that break, from either side.
#include "TdsFixture.h"
#include "TlsCertificate.h"

#include "db/mssql/uQuorDMMSSQL.h"
#include "db/mssql/uQuorDMMSSQLProcs.h"
#include "platform/TDateTime.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <thread>

using namespace quortest;

namespace {

QByteArray utf16(const QString &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

// The password as LOGIN7 carries it: UTF-16LE, each byte's halves swapped, then XOR 0xA5.
QByteArray obfuscated(const QString &password)
{
    QByteArray b = utf16(password);
    for (char &c : b) {
        const quint8 v = quint8(c);
        c = char(quint8((v << 4) | (v >> 4)) ^ 0xA5);
    }
    return b;
}

class TlsWire : public TdsFixture {
protected:
    void configure(tds::ServerOptions &o) override
    {
        o.certificateFile = dir.file("server.crt");
        o.keyFile = dir.file("server.key");
        QString error;
        ASSERT_TRUE(makeSelfSignedCertificate(o.certificateFile, o.keyFile, &error)) << error.toStdString();
    }
    void SetUp() override
    {
        TdsFixture::SetUp();
        setBehaviour([](tds::Behaviour &b) { b.recordWire = true; });
    }
    template <class F> void setBehaviour(F change)
    {
        tds::Behaviour b = server->behaviour();
        change(b);
        server->setBehaviour(b);
    }
    QString connStringWith(const QString &encryption) const
    {
        TQuorOdbcConnOptions o;
        o.LoginTimeoutSec = 5;
        o.Encryption = encryption;
        return quorodbc::connectionString(params(), o);
    }
    // How each log-in since the last clear travelled.
    QStringList loginEncryptions() const
    {
        QStringList out;
        for (const tds::Received &r : received("login"))
            out << r.encryption;
        return out;
    }
    QStringList failures() const
    {
        QStringList out;
        for (const tds::Received &r : received("failure"))
            out << r.name;
        return out;
    }
    // The SQL Server module on this server with its own settings; errors it reports go to AErrors.
    std::unique_ptr<TQuorDMMSSQL> moduleReportingTo(QStringList &AErrors) const
    {
        std::unique_ptr<TQuorDMBase> b = TQuorDMMSSQL::Create(true);
        std::unique_ptr<TQuorDMMSSQL> module(static_cast<TQuorDMMSSQL *>(b.release()));
        module->Options.LoginTimeoutSec = 5;
        module->ApplyConnParams(params());
        module->OnError = [&AErrors](QObject *, const QString &t) { AErrors << t; };
        return module;
    }
    bool passwordOnTheWire() const
    {
        const QByteArray in = server->wire().received;
        return in.contains(utf16(params().Password)) || in.contains(obfuscated(params().Password));
    }
};

// The module with its own settings logs in with the log-in ciphered; what follows travels
// plain and works.
TEST_F(TlsWire, TheModuleLogsInWithTheLogInCiphered)
{
    QStringList errors;
    std::unique_ptr<TQuorDMMSSQL> module = moduleReportingTo(errors);
    EXPECT_EQ(module->ConnectAndVerify(), 2) << module->ConnectRefusal.toStdString();
    QString guid;
    module->GetDbGuid(guid);
    EXPECT_TRUE(guid.startsWith('{')) << guid.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();

    const QStringList logins = loginEncryptions();
    ASSERT_FALSE(logins.isEmpty());
    EXPECT_EQ(logins.count("login"), logins.size()) << logins.join(",").toStdString();
    const auto rpcs = received("rpc");
    EXPECT_TRUE(std::any_of(rpcs.begin(), rpcs.end(), [](const tds::Received &r) {
        return r.statement.contains("procVerifyAllObjects");
    }));
    EXPECT_FALSE(passwordOnTheWire());
    EXPECT_TRUE(server->wire().received.contains(utf16("procVerifyAllObjects")));
    EXPECT_TRUE(failures().isEmpty()) << failures().join("|").toStdString();
}

// What the client offers and what the server demands decide what is ciphered; a procedure
// call works whenever the log-in does. The client's "off" is the check that the search
// finds a password that travels plain.
TEST_F(TlsWire, ClientAndServerAgreeOnWhatIsCiphered)
{
    const struct {
        const char *client;
        bool forced;
        const char *travelled;  // empty: no log-in
        bool plainAfterLogIn;
    } cases[] = {
        {"request", false, "login", true},
        {"require", false, "all", false},
        {"off", false, "none", true},
        {"request", true, "all", false},
        {"require", true, "all", false},
        {"off", true, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.client) + (c.forced ? " against a forcing server" : ""));
        setBehaviour([&](tds::Behaviour &b) { b.forceEncryption = c.forced; });
        server->clearReceived();
        const bool logsIn = *c.travelled != 0;
        try {
            TQuorMssqlOdbcSession s(connStringWith(QString::fromLatin1(c.client)), 5);
            const TQuorProcResult r = s.Call("procGetFirstLastDataDate", {{"id_virt_chan_enum", "10"}, {"time_shift", 60}});
            EXPECT_TRUE(logsIn);
            EXPECT_EQ(r.ReturnValue, 0);
            EXPECT_EQ(r.Out.value("first_date").toDateTime().toString("yyyy-MM-dd HH:mm:ss"), "2026-03-01 13:00:00");
        } catch (const EQuorOdbc &e) {
            EXPECT_FALSE(logsIn) << e.message().toStdString();
            EXPECT_EQ(quorodbc::classifyConnectFailure(e.Records), 3);
            EXPECT_FALSE(e.Records.empty());
        }
        const tds::WireBytes wire = server->wire();
        EXPECT_EQ(loginEncryptions(), logsIn ? QStringList{QString::fromLatin1(c.travelled)} : QStringList());
        EXPECT_EQ(passwordOnTheWire(), QLatin1String(c.travelled) == QLatin1String("none"));
        EXPECT_EQ(wire.received.contains(utf16("procGetFirstLastDataDate")), c.plainAfterLogIn);
        EXPECT_EQ(wire.sent.contains(utf16("first_date")), c.plainAfterLogIn);
        if (!logsIn) {
            EXPECT_TRUE(failures().join("|").contains("forces encryption")) << failures().join("|").toStdString();
        }
    }
}

// The server's answer to the handshake is no TLS: the log-in fails with the driver's records
// every time it is tried, and the server serves the next client once it answers properly.
TEST_F(TlsWire, ABrokenHandshakeFailsTheLogInEveryTime)
{
    setBehaviour([](tds::Behaviour &b) { b.breakHandshake = true; });
    std::unique_ptr<TQuorDMBase> b = TQuorDMMSSQL::Create(true);
    std::unique_ptr<TQuorDMMSSQL> module(static_cast<TQuorDMMSSQL *>(b.release()));
    module->Options.LoginTimeoutSec = 5;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            TQuorMssqlOdbcSession s(connString(), 5);
            ADD_FAILURE() << "logged in through a broken handshake";
        } catch (const EQuorOdbc &e) {
            // The driver's "unable to connect", not a refused log-in.
            EXPECT_TRUE(quorodbc::recordsText(e.Records).contains("[08001]")) << quorodbc::recordsText(e.Records).toStdString();
            EXPECT_EQ(quorodbc::classifyConnectFailure(e.Records), 3);
        }
        EXPECT_EQ(module->TestServer(params()), 3);
    }
    EXPECT_TRUE(received("login").empty());
    setBehaviour([](tds::Behaviour &b) { b.breakHandshake = false; });
    EXPECT_EQ(module->TestServer(params()), 0);
    EXPECT_EQ(loginEncryptions(), QStringList{"login"});
}

// With everything ciphered, messages of several packets travel whole both ways: a long note
// goes in and comes back, and a cancel reaches the server.
TEST_F(TlsWire, EverythingCipheredCarriesLongMessagesWhole)
{
    setBehaviour([](tds::Behaviour &b) { b.forceEncryption = true; });
    const TDateTime at = dt::incMilliSecond(fixtureT0(), 20 * 60000);
    {
        std::unique_ptr<TQuorDMBase> sq = sqliteModule(dbFile);
        ASSERT_TRUE(sq->InsertRqDataAnalog(chRec, 1, at, 1, 0, 7.5, false, false, false));
    }
    QStringList errors;
    std::unique_ptr<TQuorDMMSSQL> module = moduleReportingTo(errors);
    ASSERT_EQ(module->ConnectAndVerify(), 2) << module->ConnectRefusal.toStdString();
    // 8000 bytes as UTF-16: more than one 4096-byte packet each way.
    const QString text = QString(4000, QChar(0x4E2D));
    ASSERT_TRUE(module->InsUpdNote(chRec, text, at)) << errors.join("|").toStdString();
    bool found = false;
    QString note, user;
    TDateTime inserted = 0;
    int id = -1;
    ASSERT_TRUE(module->ReadNote(chRec, found, at, note, inserted, user, id)) << errors.join("|").toStdString();
    EXPECT_TRUE(found);
    EXPECT_EQ(note, text);
    const QStringList logins = loginEncryptions();
    EXPECT_EQ(logins.count("all"), logins.size()) << logins.join(",").toStdString();
    EXPECT_FALSE(server->wire().received.contains(utf16(text.left(100))));
    EXPECT_FALSE(server->wire().sent.contains(utf16(text.left(100))));

    // The cancel's attention packet is ciphered too and still reaches the server.
    setBehaviour([](tds::Behaviour &b) {
        b.delayPattern = QStringLiteral("procSelectFlatData");
        b.delayMs = 30000;
    });
    module->PrepareSelectFlatData(QStringLiteral("10"), fixtureT0(), dt::incMinute(fixtureT0(), 10));
    TQuorSelectProc *proc = module->GetSelectFlatDataProc();
    QString failure;
    std::thread worker([&] {
        try {
            proc->Open();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    });
    auto sent = [&] {
        const auto rpcs = received("rpc");
        return std::any_of(rpcs.begin(), rpcs.end(), [](const tds::Received &r) {
            return r.statement.contains("procSelectFlatData") || r.name.contains("procSelectFlatData");
        });
    };
    for (int i = 0; i < 500 && !sent(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(sent());
    proc->Cancel();
    worker.join();
    EXPECT_EQ(failure, "interrupted");
    EXPECT_EQ(received("attention").size(), 1u);
}

// A client that agrees on TLS and then sends no handshake is turned away with the reason,
// and the server goes on serving.
TEST_F(TlsWire, AClientWithoutAHandshakeIsTurnedAway)
{
    const struct {
        const char *what;
        quint8 type;
        QByteArray body;
        const char *reason;
    } cases[] = {
        {"garbage in the pre-login packet", 0x12, QByteArrayLiteral("this is no TLS client hello"), "TLS handshake: "},
        {"a ciphered-looking record of rubbish", 0x12, QByteArray("\x16\x03\x01\x00\x08", 5) + QByteArray(8, '\x7f'), "TLS handshake: "},
        {"a plain log-in instead", 0x10, QByteArray(94, '\0'), "instead of a pre-login packet"},
    };
    auto packet = [](quint8 type, const QByteArray &body) {
        QByteArray p(8, 0);
        p[0] = char(type);
        p[1] = 0x01;
        qToBigEndian(quint16(body.size() + 8), p.data() + 2);
        return p + body;
    };
    // Version 9.0, then the client's encryption "off": the log-in is to be ciphered.
    QByteArray prelogin("\x00\x00\x0B\x00\x06\x01\x00\x11\x00\x01\xFF", 11);
    prelogin += QByteArray("\x09\x00\x00\x00\x00\x00", 6) + QByteArray(1, '\x00');
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server->clearReceived();
        QTcpSocket sock;
        sock.connectToHost(QHostAddress::LocalHost, server->port());
        ASSERT_TRUE(sock.waitForConnected(5000));
        sock.write(packet(0x12, prelogin));
        QByteArray reply;
        while (reply.size() < 8 || reply.size() < qFromBigEndian<quint16>(reply.constData() + 2)) {
            ASSERT_TRUE(sock.waitForReadyRead(5000)) << reply.size();
            reply += sock.readAll();
        }
        reply.remove(0, 8);
        // The encryption option: its offset in the second option entry.
        ASSERT_EQ(quint8(reply[5]), 0x01);
        EXPECT_EQ(quint8(reply[qFromBigEndian<quint16>(reply.constData() + 6)]), 0x00) << "log-in only";
        sock.write(packet(c.type, c.body));
        EXPECT_TRUE(sock.state() == QAbstractSocket::UnconnectedState || sock.waitForDisconnected(5000));
        EXPECT_TRUE(failures().join("|").contains(c.reason)) << failures().join("|").toStdString();
        EXPECT_TRUE(received("login").empty());
    }
    TQuorMssqlOdbcSession s(connString(), 5);
    EXPECT_EQ(s.Call("procGetFirstLastDataDate", {{"id_virt_chan_enum", "10"}, {"time_shift", 0}}).ReturnValue, 0);
}

// Without a certificate nothing is ciphered: the module's default logs in plain, and a client
// that insists on encryption gives up with the driver's records.
class PlainWire : public TdsFixture {};

TEST_F(PlainWire, WithoutACertificateNothingIsCiphered)
{
    {
        TQuorMssqlOdbcSession s(connString(), 5);
        EXPECT_EQ(s.Call("procGetFirstLastDataDate", {{"id_virt_chan_enum", "10"}, {"time_shift", 0}}).ReturnValue, 0);
    }
    ASSERT_EQ(received("login").size(), 1u);
    EXPECT_EQ(received("login")[0].encryption, "none");
    TQuorOdbcConnOptions o;
    o.LoginTimeoutSec = 5;
    o.Encryption = QStringLiteral("require");
    try {
        TQuorMssqlOdbcSession s(quorodbc::connectionString(params(), o), 5);
        ADD_FAILURE() << "logged in plain though encryption was required";
    } catch (const EQuorOdbc &e) {
        EXPECT_FALSE(e.Records.empty()) << e.message().toStdString();
    }
    EXPECT_EQ(received("login").size(), 1u);
}

} // namespace
