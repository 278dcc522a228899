#pragma once
// One client connection: pre-login (with the encryption it agrees on), LOGIN7, SQL batches, RPC requests
// (by name, sp_executesql, sp_prepare/sp_execute/sp_prepexec/sp_unprepare), transaction
// manager requests and attention. Runs in the server's thread.
#include "TdsEngine.h"
#include "TdsLink.h"
#include "TdsReply.h"
#include "TdsServerState.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

namespace tds {

class Session : public QObject {
    Q_OBJECT
public:
    Session(QTcpSocket *socket, ServerState &state, int spid, QObject *parent = nullptr);
    ~Session() override;
    void drop();

signals:
    void finished(Session *self);

private:
    // Every message goes through here: held while the server stalls (and while earlier ones
    // are still held, so that the order stays), handled otherwise.
    void onMessage(quint8 type, const QByteArray &payload);
    void handleMessage(quint8 type, const QByteArray &payload);
    void resumeHeld();
    void onPrelogin(const QByteArray &payload);
    void onLogin(const QByteArray &payload);
    void onBatch(const QByteArray &payload);
    void onRpc(const QByteArray &payload);
    void onTransaction(const QByteArray &payload);
    void onAttention();

    struct Prepared {
        QString statement;
        QStringList names;
    };
    Reply rpcSpecial(int procId, std::vector<Value> params, Received &rec, std::vector<OutParam> &extraOuts);
    Reply runPrepared(const Prepared &p, const std::vector<Value> &values);

    // Sends the reply now or, when the request matches the delay, later (an attention in
    // between cancels it). cuts: the offsets in tokens where a token starts at which an
    // attention may end the reply (the rows).
    void answer(const Received &rec, const QByteArray &tokens, std::vector<int> cuts = {});
    bool dropsOn(const Received &rec) const;
    // A reply goes out as the client takes it (or at the behaviour's pace), so that an
    // attention that arrives meanwhile finds the rest unsent; replies queue behind it.
    void send(const QByteArray &tokens, std::vector<int> cuts = {});
    void pump();
    void endStream(bool cut);
    // The rest of the streaming reply up to its next cut, then the attention's acknowledgement.
    void cutStream();
    QByteArray tokensOf(const Reply &r, bool rpc, std::vector<int> *cuts = nullptr) const;
    QByteArray messageTokens(const Reply &r) const;

    QTcpSocket *m_socket;
    ServerState &m_state;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<Link> m_link;
    QString m_protection;   // what the pre-login agreed on; empty before it
    int m_packetSize = 4096;
    bool m_loggedIn = false;
    QHash<int, Prepared> m_prepared;
    int m_nextHandle = 1;
    quint64 m_transaction = 0;
    bool m_implicit = false;
    QTimer m_delay;
    QByteArray m_delayed;
    std::vector<int> m_delayedCuts;
    std::vector<std::pair<quint8, QByteArray>> m_held;  // arrived during a stall
    QTimer m_resume;
    QString m_login;

    struct Outgoing {
        QByteArray tokens;
        std::vector<int> cuts;
    };
    bool m_streaming = false;
    Outgoing m_out;            // the reply going out
    int m_outAt = 0;           // how much of it is gone
    std::deque<Outgoing> m_queued;
    QTimer m_pace;
};

} // namespace tds
