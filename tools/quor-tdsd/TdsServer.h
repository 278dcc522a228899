#pragma once
// The TDS test server: listens on 127.0.0.1 only, in a thread of its own, and plays SQL
// Server for the FreeTDS driver over SQLite databases. Every method may be called from any
// thread; what it is told (version, refusals, delays, drops) takes effect on the next request.
#include "TdsServerState.h"

#include <QString>
#include <QThread>
#include <memory>

namespace tds {

class Listener;

struct ServerOptions {
    QString mssqlScript;    // procedures and column types
    QString sqliteScript;   // schema for databases made by CREATE DATABASE
    QString dataDir;        // where those go
    quint16 port = 0;       // 0: any free port
    // PEM files; with them the server ciphers the log-in, or everything when the client asks.
    QString certificateFile;
    QString keyFile;        // empty: the key is in the certificate file
};

class TdsServer {
public:
    explicit TdsServer(const ServerOptions &options);
    ~TdsServer();
    TdsServer(const TdsServer &) = delete;
    TdsServer &operator=(const TdsServer &) = delete;

    // Reads the script and the certificate and listens; false with the reason.
    bool start(QString *error = nullptr);
    // Closes the listener and every connection.
    void stop();
    // Stops and listens again on the same port, as a restarted server does.
    bool restart(QString *error = nullptr);
    bool isListening() const;
    quint16 port() const { return m_port; }
    // Closes every open connection; the listener stays.
    void dropConnections();
    // Stops answering for ms milliseconds (ServerState::stallFor).
    void stall(int ms) { m_state.stallFor(ms); }

    ServerState &state() { return m_state; }
    void addDatabase(const QString &name, const QString &sqliteFile) { m_state.addDatabase(name, sqliteFile); }
    Behaviour behaviour() const { return m_state.behaviour(); }
    void setBehaviour(const Behaviour &b) { m_state.setBehaviour(b); }
    std::vector<Received> received() const { return m_state.received(); }
    void clearReceived() { m_state.clearReceived(); }
    int logins() const { return m_state.logins(); }
    WireBytes wire() const { return m_state.wire(); }

private:
    ServerOptions m_options;
    ServerState m_state;
    QThread m_thread;
    Listener *m_listener = nullptr;
    quint16 m_port = 0;
};

} // namespace tds
