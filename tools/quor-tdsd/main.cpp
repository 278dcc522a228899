// quor-tdsd: a TDS test server on 127.0.0.1 that plays SQL Server for the FreeTDS driver,
// answering the viewer's procedures from SQLite databases (the demo database made by
// quor-demo). For the demo and the benchmarks; tests use the library in their own process.
#include "TdsServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// Set by the signal handlers, acted on by the server's own loop.
std::atomic<bool> g_stallAsked{false};
std::atomic<bool> g_dropAsked{false};

} // namespace

// Exit codes: 2 for a bad --db argument, 1 when the server cannot start, otherwise the result of
// the event loop.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quor-tdsd"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("TDS test server on 127.0.0.1 over SQLite databases."));
    p.addHelpOption();
    const QCommandLineOption db("db", "A database: NAME=SQLITE_FILE (repeatable; the first is the default).", "NAME=FILE");
    const QCommandLineOption port("port", "Port on 127.0.0.1 (0: any free one).", "N", "0");
    const QCommandLineOption script("script", "The SQL Server creation script.", "FILE", QStringLiteral(QUOR_SQL_DIR "/quor_mssql_script.sql"));
    const QCommandLineOption sqliteScript("sqlite-script", "The SQLite schema script.", "FILE", QStringLiteral(QUOR_SQL_DIR "/quor_sqlite_script.sql"));
    const QCommandLineOption dataDir("data-dir", "Folder of databases made by CREATE DATABASE.", "DIR");
    const QCommandLineOption version("server-version", "Product version to report.", "V", "16.0.1000.6");
    const QCommandLineOption login("login", "Accept only this log-in: USER:PASSWORD.", "USER:PASSWORD");
    const QCommandLineOption portFile("port-file", "Write the port into this file once listening.", "FILE");
    const QCommandLineOption certificate("certificate", "PEM certificate: the log-in is then ciphered (everything when the client asks).", "FILE");
    const QCommandLineOption key("key", "PEM private key of the certificate (default: in the certificate file).", "FILE");
    const QCommandLineOption stall("stall-seconds", "On SIGUSR1 stop answering for this long, as a stalled server does (SIGUSR2 closes every connection).", "S", "45");
    p.addOptions({db, port, script, sqliteScript, dataDir, version, login, portFile, certificate, key, stall});
    // Ends the process itself on --help or an unknown option, so the code below runs only with a
    // command line that parsed.
    p.process(app);

    tds::ServerOptions o;
    o.mssqlScript = p.value(script);
    o.sqliteScript = p.value(sqliteScript);
    o.dataDir = p.value(dataDir);
    o.port = quint16(p.value(port).toUInt());
    o.certificateFile = p.value(certificate);
    o.keyFile = p.value(key);
    tds::TdsServer server(o);
    for (const QString &d : p.values(db)) {
        const int eq = d.indexOf(QLatin1Char('='));
        // Splits at the first '=', so "demo=/tmp/a=b.db" gives the name "demo" and the file
        // "/tmp/a=b.db". A missing '=' (-1) and an empty name (0) are both refused, as is a file
        // that does not exist yet.
        if (eq <= 0 || !QFileInfo::exists(d.mid(eq + 1))) {
            std::fprintf(stderr, "Not a database NAME=FILE: %s\n", qPrintable(d));
            return 2;
        }
        server.addDatabase(d.left(eq), d.mid(eq + 1));
    }
    tds::Behaviour b;
    b.version = p.value(version);
    if (p.isSet(login)) {
        b.login = p.value(login).section(QLatin1Char(':'), 0, 0);
        // Takes everything after the first colon, so a password may hold colons itself: "sa:a:b"
        // gives the user "sa" and the password "a:b".
        b.password = p.value(login).section(QLatin1Char(':'), 1);
    }
    // Set before start(), so that the version and log-in are in place before the server listens.
    server.setBehaviour(b);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Comes after start() because with port 0 the real number is known only once the server
    // listens.
    if (p.isSet(portFile)) {
        QFile f(p.value(portFile));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::number(server.port()) + '\n');
    }
    std::printf("Listening on 127.0.0.1:%u\n", unsigned(server.port()));
    // Stdout into a pipe is block-buffered; without the flush a program waiting for this line
    // would not see it.
    std::fflush(stdout);
    // Fractions count: "0.5" gives 500 ms.
    const int stallMs = int(p.value(stall).toDouble() * 1000);
    QTimer signalPoll;
    QObject::connect(&signalPoll, &QTimer::timeout, &app, [&] {
        // exchange() reads and clears the flag in one step, so a signal landing in between is not
        // lost. Several signals within one tick count as one stall.
        if (g_stallAsked.exchange(false)) {
            std::printf("Stalling for %d ms\n", stallMs);
            std::fflush(stdout);
            server.stall(stallMs);
        }
        if (g_dropAsked.exchange(false))
            server.dropConnections();
    });
    // A request waits up to about 100 ms for the next tick, longer if the event loop is busy.
    signalPoll.start(100);
    // Unhandled, SIGUSR1 and SIGUSR2 would end the process. These handlers only set a flag,
    // leaving the server calls to the timer.
    std::signal(SIGUSR1, [](int) { g_stallAsked = true; });
    std::signal(SIGUSR2, [](int) { g_dropAsked = true; });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
