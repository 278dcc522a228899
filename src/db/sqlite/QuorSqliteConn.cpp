#include "db/sqlite/QuorSqliteConn.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace {
QString uniqueName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("quor-sqlite-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}
// Read-only connections cannot checkpoint, so SQLite leaves the "-wal" and "-shm" files it made
// for them. When the last connection of this process to a file closes, files that were not there
// before its first one, hold nothing (an empty "-wal") and that no other process has locked are
// removed again.
struct OpenFiles {
    std::mutex lock;
    QHash<QString, int> open;         // file -> open connections of this process
    QHash<QString, bool> hadSidecars; // file -> "-wal" or "-shm" were there before the first one
    QHash<QString, bool> readOnly;    // file -> a read-only connection took part
};
OpenFiles &openFiles()
{
    static OpenFiles f;
    return f;
}

bool hasSidecars(const QString &file)
{
    return QFileInfo::exists(file + QStringLiteral("-wal")) || QFileInfo::exists(file + QStringLiteral("-shm"));
}

// Whether another process holds a lock on the file (SQLite keeps one on the shared memory while a
// connection is open). Read from the kernel's lock table: opening the file here and closing it
// again would drop this process's own locks on it.
bool lockedElsewhere(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;  // cannot tell: keep the files
    const QByteArray inode = ':' + QByteArray::number(quint64(st.st_ino)) + ' ';
    const QByteArray self = ' ' + QByteArray::number(qint64(::getpid())) + ' ';
    for (const QByteArray &line : locks.readAll().split('\n'))
        if (line.contains(inode) && !line.contains(self))
            return true;
    return false;
}
} // namespace

TQuorSqliteConn::~TQuorSqliteConn() { Close(); }

bool TQuorSqliteConn::Open(const QString &fileName, bool readOnly, int AOpenBusyMs)
{
    Close();
    m_openBusyMs = AOpenBusyMs;
    m_file = fileName;
    m_readOnly = readOnly;
    m_name = uniqueName();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(fileName);
    m_db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(DefaultBusyTimeoutMs)
                                    : QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(DefaultBusyTimeoutMs));
    return finishOpen();
}

bool TQuorSqliteConn::Clone(const QSqlDatabase &other)
{
    Close();
    m_file = other.databaseName();
    m_readOnly = other.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"));
    m_name = uniqueName();
    m_db = QSqlDatabase::cloneDatabase(other, m_name);
    m_openBusyMs = DefaultBusyTimeoutMs;
    return finishOpen();
}

bool TQuorSqliteConn::finishOpen()
{
    m_error.clear();
    m_errorBusy = false;
    if (!m_file.isEmpty()) {
        OpenFiles &f = openFiles();
        std::lock_guard<std::mutex> g(f.lock);
        if (f.open.value(m_file) == 0) {
            f.hadSidecars[m_file] = hasSidecars(m_file);
            f.readOnly[m_file] = false;
        }
        ++f.open[m_file];
        f.readOnly[m_file] = f.readOnly[m_file] || m_readOnly;
        m_counted = true;
    }
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
        Close();
        return false;
    }
    // An empty or foreign file opens without complaint; reading the schema tells.
    QSqlQuery q(m_db);
    bool checked = false;
    {
        const TBusyWait wait(*this, m_openBusyMs);
        checked = q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    }
    if (!checked) {
        m_error = q.lastError().text();
        m_errorBusy = (q.lastError().nativeErrorCode().toInt() & 0xff) == SQLITE_BUSY;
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
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    releaseSidecars();
}

void TQuorSqliteConn::releaseSidecars()
{
    if (!m_counted)
        return;
    m_counted = false;
    OpenFiles &f = openFiles();
    std::lock_guard<std::mutex> g(f.lock);
    if (--f.open[m_file] > 0)
        return;
    f.open.remove(m_file);
    const bool had = f.hadSidecars.take(m_file), readOnly = f.readOnly.take(m_file);
    const QString wal = m_file + QStringLiteral("-wal"), shm = m_file + QStringLiteral("-shm");
    if (had || !readOnly || QFileInfo(wal).size() > 0 || !QFileInfo::exists(shm) || lockedElsewhere(shm))
        return;
    QFile::remove(wal);
    QFile::remove(shm);
}

sqlite3 *TQuorSqliteConn::Handle() const { return IsOpen() ? HandleOf(m_db) : nullptr; }

sqlite3 *TQuorSqliteConn::HandleOf(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

void TQuorSqliteConn::Interrupt(const QSqlDatabase &db)
{
    if (sqlite3 *h = HandleOf(db))
        sqlite3_interrupt(h);
}

TQuorSqliteConn::TBusyWait::TBusyWait(const TQuorSqliteConn &AConn, int AMs) : m_handle(AConn.Handle())
{
    if (m_handle)
        sqlite3_busy_timeout(m_handle, AMs);
}

TQuorSqliteConn::TBusyWait::~TBusyWait()
{
    if (m_handle)
        sqlite3_busy_timeout(m_handle, DefaultBusyTimeoutMs);
}
