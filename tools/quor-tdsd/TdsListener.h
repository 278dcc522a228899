#pragma once
// The listening socket and its sessions, in the server's thread.
#include "TdsServerState.h"

#include <QObject>
#include <QTcpServer>
#include <set>

namespace tds {

class Session;

class Listener : public QObject {
    Q_OBJECT
public:
    explicit Listener(ServerState &state) : m_state(state) {}
    ~Listener() override;

public slots:
    // 0 when listening fails; else the port.
    quint16 listen(quint16 port);
    void close();
    void dropAll();
    bool isListening() const { return m_server && m_server->isListening(); }

private:
    void onConnection();

    ServerState &m_state;
    QTcpServer *m_server = nullptr;
    std::set<Session *> m_sessions;
    int m_nextSpid = 51;
};

} // namespace tds
