/*
 * Runs a TDS listener in a thread of its own and lets other threads control it. TdsServer reads
 * the procedure script and the certificate into the shared state, starts the thread and reaches
 * the Listener through blocking queued calls, so a caller waits until the server's thread has done
 * the work. The Listener turns each accepted socket into a Session and keeps it in a set until the
 * session reports that it finished or dropAll takes it out. Making one of the blocking calls from
 * the server's own thread would deadlock.
 */
#include "TdsServer.h"

#include "TdsListener.h"
#include "TdsSession.h"
#include "TdsTls.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpSocket>

namespace tds {

Listener::~Listener() { close(); }

quint16 Listener::listen(quint16 port)
{
    close();
    m_server = new QTcpServer(this);
    m_server->setListenBacklogSize(64);
    connect(m_server, &QTcpServer::newConnection, this, &Listener::onConnection);
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        delete m_server;
        m_server = nullptr;
        return 0;
    }
    return m_server->serverPort();
}

void Listener::close()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    dropAll();
}

void Listener::dropAll()
{
    // Aborting a socket can emit finished at once, and that handler erases from m_sessions, so the
    // loop walks a copy and the set is emptied first.
    const std::set<Session *> all = m_sessions;
    m_sessions.clear();
    for (Session *s : all) {
        s->drop();
        s->deleteLater();
    }
}

void Listener::onConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        auto *s = new Session(socket, m_state, m_nextSpid++, this);
        m_sessions.insert(s);
        connect(s, &Session::finished, this, [this](Session *done) {
            // Zero means dropAll has already taken the session and scheduled its deletion.
            if (m_sessions.erase(done))
                done->deleteLater();
        });
    }
}

TdsServer::TdsServer(const ServerOptions &options) : m_options(options)
{
    m_state.sqliteScript = options.sqliteScript;
    m_state.dataDir = options.dataDir.isEmpty() ? QDir::tempPath() + QStringLiteral("/quor-tdsd") : options.dataDir;
    m_port = options.port;
    m_thread.setObjectName(QStringLiteral("quor-tdsd"));
}

TdsServer::~TdsServer()
{
    stop();
    if (m_listener) {
        // The listener has to be deleted in the thread it lives in, which needs that thread's
        // event loop, hence before quit().
        QMetaObject::invokeMethod(m_listener, [l = m_listener] { delete l; }, Qt::BlockingQueuedConnection);
        m_listener = nullptr;
    }
    m_thread.quit();
    m_thread.wait();
}

bool TdsServer::start(QString *error)
{
    // A catalog that is already filled is kept, so restart() does not read the script again.
    if (m_state.catalog.procs().empty() && !m_state.catalog.load(m_options.mssqlScript, error))
        return false;
    if (!m_options.certificateFile.isEmpty() && !m_state.tls) {
        const QString key = m_options.keyFile.isEmpty() ? m_options.certificateFile : m_options.keyFile;
        m_state.tls = TlsContext::load(m_options.certificateFile, key, error);
        if (!m_state.tls)
            return false;
    }
    if (!m_thread.isRunning())
        m_thread.start();
    if (!m_listener) {
        m_listener = new Listener(m_state);
        m_listener->moveToThread(&m_thread);
    }
    quint16 port = 0;
    QMetaObject::invokeMethod(m_listener, "listen", Qt::BlockingQueuedConnection, Q_RETURN_ARG(quint16, port), Q_ARG(quint16, m_port));
    if (!port) {
        if (error)
            *error = QStringLiteral("Cannot listen on 127.0.0.1:%1").arg(m_port);
        return false;
    }
    // A requested port 0 has become a real one here, so a later start() asks for the same port.
    m_port = port;
    return true;
}

void TdsServer::stop()
{
    if (m_listener)
        QMetaObject::invokeMethod(m_listener, "close", Qt::BlockingQueuedConnection);
}

bool TdsServer::restart(QString *error)
{
    stop();
    return start(error);
}

bool TdsServer::isListening() const
{
    bool on = false;
    if (m_listener)
        QMetaObject::invokeMethod(m_listener, "isListening", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, on));
    return on;
}

void TdsServer::dropConnections()
{
    if (m_listener)
        QMetaObject::invokeMethod(m_listener, "dropAll", Qt::BlockingQueuedConnection);
}

} // namespace tds
