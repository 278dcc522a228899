/*
 * Guards the settings, counters and records that the connections share with the controlling
 * thread, each access taking the same mutex. Getters return copies, so a result stays usable after
 * the lock is released, and a later change shows up at the next call. The mutex is not recursive,
 * so a method here must not call another locking one while it holds the lock.
 */
#include "TdsServerState.h"

namespace tds {

void ServerState::addDatabase(const QString &name, const QString &file)
{
    QMutexLocker l(&m_lock);
    // The lower-case key makes lookups ignore case, while the entry keeps the spelling given.
    // Adding a name again replaces its entry.
    m_dbs.insert(name.toLower(), DbEntry{name, file});
    if (m_default.isEmpty())
        m_default = name;
}

bool ServerState::hasDatabase(const QString &name) const
{
    QMutexLocker l(&m_lock);
    return m_dbs.contains(name.toLower());
}

DbEntry ServerState::database(const QString &name) const
{
    QMutexLocker l(&m_lock);
    // An unknown name yields an entry with empty name and file.
    return m_dbs.value(name.toLower());
}

QStringList ServerState::databaseNames() const
{
    QMutexLocker l(&m_lock);
    QStringList out;
    for (const DbEntry &d : m_dbs)
        out << d.name;
    return out;
}

QString ServerState::defaultDatabase() const
{
    QMutexLocker l(&m_lock);
    return m_default;
}

void ServerState::setDefaultDatabase(const QString &name)
{
    QMutexLocker l(&m_lock);
    m_default = name;
}

Behaviour ServerState::behaviour() const
{
    QMutexLocker l(&m_lock);
    return m_behaviour;
}

void ServerState::setBehaviour(const Behaviour &b)
{
    QMutexLocker l(&m_lock);
    m_behaviour = b;
}

void ServerState::record(const Received &r)
{
    QMutexLocker l(&m_lock);
    m_received.push_back(r);
}

std::vector<Received> ServerState::received() const
{
    QMutexLocker l(&m_lock);
    return m_received;
}

void ServerState::clearReceived()
{
    QMutexLocker l(&m_lock);
    m_received.clear();
    m_wire = WireBytes();
}

void ServerState::stallFor(int ms)
{
    QMutexLocker l(&m_lock);
    // A negative time counts as 0, a deadline already reached.
    m_stallEnd = QDeadlineTimer(qMax(0, ms));
}

int ServerState::stallLeftMs() const
{
    QMutexLocker l(&m_lock);
    return int(qMax<qint64>(0, m_stallEnd.remainingTime()));
}

int ServerState::logins() const
{
    QMutexLocker l(&m_lock);
    return m_logins;
}

void ServerState::countLogin()
{
    QMutexLocker l(&m_lock);
    ++m_logins;
}

void ServerState::recordWire(bool received, const QByteArray &bytes)
{
    QMutexLocker l(&m_lock);
    // Reads m_behaviour directly, since behaviour() would wait for the lock held here.
    if (m_behaviour.recordWire)
        (received ? m_wire.received : m_wire.sent) += bytes;
}

WireBytes ServerState::wire() const
{
    QMutexLocker l(&m_lock);
    return m_wire;
}


void ServerState::streamStarted()
{
    QMutexLocker l(&m_lock);
    ++m_streaming;
}

void ServerState::streamEnded(bool cut)
{
    QMutexLocker l(&m_lock);
    --m_streaming;
    m_cutStreams += cut ? 1 : 0;
}

int ServerState::streaming() const
{
    QMutexLocker l(&m_lock);
    return m_streaming;
}

int ServerState::cutStreams() const
{
    QMutexLocker l(&m_lock);
    return m_cutStreams;
}

} // namespace tds
