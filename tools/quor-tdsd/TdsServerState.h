#pragma once
// The state every connection of one server shares: its databases, the objects of the creation
// script, its certificate, its behaviour as a test chooses it (version, refusals, delays, drops)
// and the record of every request it received (and, when asked, of the bytes themselves). Lives
// in the server's thread; the settings and the record are guarded for the test thread.
#include "TdsCatalog.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <vector>

namespace tds {

class TlsContext;

// One request as it arrived.
struct Received {
    int session = 0;
    QString kind;       // "batch", "rpc", "attention", "login", "transaction"; "failure": a
                        // connection closed for a broken packet or TLS, or a refused pre-login
    QString name;       // the batch text, the procedure's name (or "sp_executesql", "sp_prepexec"...),
                        // the failure's reason
    QString statement;  // for sp_executesql / sp_prepare / sp_prepexec: the statement text
    QVariantList params;
    QString database;
    QString encryption; // for "login": how it travelled: "none", "login" (that packet alone) or "all"
};

struct DbEntry {
    QString name;
    QString file;       // the SQLite database behind it
};

struct Behaviour {
    QString version = QStringLiteral("16.0.1000.6");  // major.minor.build[.revision]
    QString login;              // empty: any log-in name is accepted
    QString password;
    bool refuseLogins = false;
    QString refusedDatabase;    // the log-in to this database fails with 4060
    bool sysadmin = true;       // the log-in's rights: sysadmin, else reader only
    QString delayPattern;       // requests whose text holds this (case-insensitive) wait
    int delayMs = 0;
    QString dropPattern;        // the connection is closed when such a request arrives
    bool forceEncryption = false;   // with a certificate: everything ciphered, plain clients refused
    bool breakHandshake = false;    // the TLS handshake is answered with bytes that are no TLS
    bool recordWire = false;        // keep every byte received and sent
    // A reply goes out one packet at a time with this pause after each (a slow link); 0: as
    // fast as the client takes it.
    int streamPauseMs = 0;
    bool ignoreAttention = false;   // attentions are recorded but never answered: the reply goes on
};

// The bytes of every connection in the order they travelled.
struct WireBytes {
    QByteArray received;
    QByteArray sent;
};

class ServerState {
public:
    Catalog catalog;
    QString sqliteScript;       // the SQLite schema script, for databases made by CREATE DATABASE
    QString dataDir;            // where such databases go
    std::shared_ptr<const TlsContext> tls;  // null: the server has no certificate

    void addDatabase(const QString &name, const QString &file);
    bool hasDatabase(const QString &name) const;
    DbEntry database(const QString &name) const;
    QStringList databaseNames() const;
    QString defaultDatabase() const;
    void setDefaultDatabase(const QString &name);

    Behaviour behaviour() const;
    void setBehaviour(const Behaviour &b);

    // The server stops answering for ms milliseconds from now, as a stalled server does:
    // connections are accepted and what arrives is kept, then answered in order once the
    // stall is over. 0 ends a stall at once.
    void stallFor(int ms);
    // Milliseconds the stall still lasts; 0 when the server answers.
    int stallLeftMs() const;

    void record(const Received &r);
    std::vector<Received> received() const;
    void clearReceived();   // the requests and the bytes
    int logins() const;
    void countLogin();

    // Kept only while the behaviour asks for it.
    void recordWire(bool received, const QByteArray &bytes);
    WireBytes wire() const;

    // Replies of all connections that have not gone out whole yet, and the replies whose rest
    // an attention threw away.
    void streamStarted();
    void streamEnded(bool cut);
    int streaming() const;
    int cutStreams() const;

private:
    mutable QMutex m_lock;
    QMap<QString, DbEntry> m_dbs;   // by lower-case name
    QString m_default;
    Behaviour m_behaviour;
    QDeadlineTimer m_stallEnd;  // past: no stall
    std::vector<Received> m_received;
    int m_logins = 0;
    WireBytes m_wire;
    int m_streaming = 0;
    int m_cutStreams = 0;
};

} // namespace tds
