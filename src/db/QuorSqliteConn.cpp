/*
 * Owns one named Qt connection to an SQLite file and gives access to the native sqlite3 handle
 * beneath it. Open and Clone both drop the current connection, register a new one under a fresh
 * name and end in finishOpen, which leaves either a usable connection or a closed object with the
 * error text in m_error.
 */
#include "db/QuorSqliteConn.h"

#include <QAtomicInteger>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {
QString uniqueName()
{
    // Relaxed order is enough, as the names need only differ; the first is quor-sqlite-1.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("quor-sqlite-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}
} // namespace

TQuorSqliteConn::~TQuorSqliteConn() { Close(); }

bool TQuorSqliteConn::Open(const QString &fileName, bool readOnly)
{
    Close();
    m_file = fileName;
    m_readOnly = readOnly;
    m_name = uniqueName();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(fileName);
    m_db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                    : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    return finishOpen();
}

bool TQuorSqliteConn::Clone(const QSqlDatabase &other)
{
    Close();
    m_file = other.databaseName();
    m_readOnly = other.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"));
    m_name = uniqueName();
    m_db = QSqlDatabase::cloneDatabase(other, m_name);
    return finishOpen();
}

bool TQuorSqliteConn::finishOpen()
{
    m_error.clear();
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
        Close();
        return false;
    }
    // An empty or foreign file opens without complaint; reading the schema tells.
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
        m_error = q.lastError().text();
        // The query must let go of the connection before Close removes it from Qt's registry.
        q = QSqlQuery();
        Close();
        return false;
    }
    q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    return true;
}

void TQuorSqliteConn::Close()
{
    if (m_name.isEmpty())
        return;
    m_db.close();
    // removeDatabase wants no QSqlDatabase copy left in use, so the member is emptied first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

sqlite3 *TQuorSqliteConn::Handle() const { return IsOpen() ? HandleOf(m_db) : nullptr; }

sqlite3 *TQuorSqliteConn::HandleOf(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The handle comes wrapped in a QVariant; its type name is checked before the cast, so another
    // driver's handle gives null.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

void TQuorSqliteConn::Interrupt(const QSqlDatabase &db)
{
    if (sqlite3 *h = HandleOf(db))
        sqlite3_interrupt(h);
}
