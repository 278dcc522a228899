/*
 * Answers one session's SQL batches and procedure calls from SQLite files. batch() tries a
 * statement as a known one, then as a batch of the creation script, then as a small call batch
 * that runs its procedures through call(); the first step that returns a reply ends the search.
 * Procedures and the script need a current database that is not a system one, which use() sets.
 * sqlite() opens a connection at the first need of each database, and the destructor closes them
 * all. m_inTransaction follows the client's view of its transaction, even on system databases,
 * where SQLite has none.
 */
#include "TdsEngine.h"

#include "TdsProcRunner.h"
#include "TdsTsql.h"

#include "db/sqlite/QuorSqliteProcs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <functional>

namespace tds {

namespace {

Reply withSet(ResultSet s)
{
    Reply r;
    r.sets.push_back(std::move(s));
    return r;
}

// An empty name counts as no system database, so call() tests for that case apart.
bool isSystemDb(const QString &n)
{
    static const QStringList sys = {"master", "tempdb", "model", "msdb"};
    return sys.contains(n.toLower());
}


} // namespace

Engine::Engine(ServerState &state, int spid) : m_state(state), m_spid(spid) {}

Engine::~Engine()
{
    for (const QString &c : std::as_const(m_connections)) {
        // The false keeps Qt from reopening a closed connection just to close it. The temporary
        // handle is gone at the end of this line, as removeDatabase() wants no handle left in use.
        QSqlDatabase::database(c, false).close();
        QSqlDatabase::removeDatabase(c);
    }
}

QString Engine::normalized(const QString &sql)
{
    // Lower case comes first because the parameter pattern knows only "@p". "SELECT a  FROM t
    // WHERE x = @P12 ;" becomes "select a from t where x = ?". Text inside quotes changes too, so
    // the result serves for comparing statements.
    static const QRegularExpression ws(QStringLiteral("\\s+"));
    static const QRegularExpression param(QStringLiteral("@p\\d+\\b"));
    QString s = sql.toLower();
    s.replace(ws, QStringLiteral(" "));
    s.replace(param, QStringLiteral("?"));
    s = s.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s = s.left(s.size() - 1).trimmed();
    return s;
}

QSqlDatabase Engine::sqlite()
{
    const QString key = m_database.toLower();
    auto it = m_connections.constFind(key);
    if (it != m_connections.constEnd())
        return QSqlDatabase::database(*it);
    // Qt keeps connection names for the whole process, so the name joins this engine's address,
    // the spid and a running number. The map only grows while the engine lives, so the number does
    // not come twice.
    const QString name = QStringLiteral("tdsd_%1_%2_%3").arg(quintptr(this)).arg(m_spid).arg(m_connections.size());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_state.database(m_database).file);
    db.open();
    // Another session may hold the file's lock: SQLite then waits up to 5000 ms before it reports
    // the database as busy.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    m_connections.insert(key, name);
    return db;
}

Reply Engine::use(const QString &name)
{
    if (!m_state.hasDatabase(name))
        return Reply::error(911, QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.").arg(name));
    // The name is kept as the server state spells it, not as the client typed it. An unknown name
    // has returned above and left the current database as it was.
    m_database = m_state.database(name).name;
    Reply r;
    r.newDatabase = m_database;
    r.messages.push_back(Message{false, 5701, 2, 0, QStringLiteral("Changed database context to '%1'.").arg(m_database), {}});
    return r;
}

void Engine::beginTransaction()
{
    // A second begin inside an open transaction starts nothing new: there is no nesting, and one
    // endTransaction() ends it.
    if (!m_inTransaction && !isSystemDb(m_database))
        sqlite().transaction();
    m_inTransaction = true;
}

void Engine::endTransaction(bool commit)
{
    if (m_inTransaction && !isSystemDb(m_database)) {
        if (commit)
            sqlite().commit();
        else
            sqlite().rollback();
    }
    m_inTransaction = false;
}

Reply Engine::select(const QString &sql, const QVariantList &binds, const QString &)
{
    // Exceptions from the SQLite layer end here as error 50000, so the caller handles one kind of
    // failure, a Reply.
    try {
        return withSet(ProcRunner::typed(m_state.catalog, quorsqlite::selectSql(sqlite(), sql, binds)));
    } catch (const std::exception &e) {
        return Reply::error(50000, QString::fromUtf8(e.what()));
    }
}

Reply Engine::createDatabase(const QString &name)
{
    if (m_state.hasDatabase(name))
        return Reply::error(1801, QStringLiteral("Database '%1' already exists. Choose a different database name.").arg(name));
    // A name of up to 100 letters, digits, "_" or "-" is also the file's name. Others, such as "my
    // db" with its space, get a file named by 32 random hex digits; the server state ties the two
    // together.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_\\-]{1,100}$"));
    const QString base = plain.match(name).hasMatch() ? name : QUuid::createUuid().toString(QUuid::Id128);
    const QString file = QDir(m_state.dataDir).filePath(base + QStringLiteral(".sqlite"));
    QDir().mkpath(m_state.dataDir);
    // A file left under this name is removed first, so that the new database starts empty.
    QFile::remove(file);
    m_state.addDatabase(name, file);
    Reply r;
    r.rowCount = -1;
    return r;
}

std::optional<Reply> Engine::scriptBatch(const QString &norm)
{
    // Filled at the first call and kept. Batches that normalize to nothing are left out, so an
    // empty batch from the client does not pass for a part of the script.
    static QHash<QString, bool> scriptBatches;
    if (scriptBatches.isEmpty())
        for (const QString &b : m_state.catalog.batches())
            if (!normalized(b).isEmpty())
                scriptBatches.insert(normalized(b), true);
    if (!scriptBatches.contains(norm))
        return std::nullopt;
    // The first batch of the script on an empty database gives it the measurement schema.
    if (isSystemDb(m_database))
        return Reply::error(2714, QStringLiteral("The creation script is not run on a system database here."));
    QSqlDatabase db = sqlite();
    // The table keyVersion marks a database that has its schema. The script's later batches find
    // it there and get an empty, successful reply.
    if (!db.tables().contains(QStringLiteral("keyVersion"))) {
        QFile f(m_state.sqliteScript);
        if (!f.open(QIODevice::ReadOnly))
            return Reply::error(50000, QStringLiteral("No SQLite schema script: %1").arg(m_state.sqliteScript));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        try {
            // An open transaction is committed before the objects are created and a new one begun
            // afterwards, to keep SQLite in step with m_inTransaction. What the client did before
            // this point can then no longer be rolled back.
            const bool wasInTransaction = m_inTransaction;
            if (wasInTransaction)
                db.commit();
            quorsqlite::createObjects(db, lines, [](int) { return false; });
            if (wasInTransaction)
                db.transaction();
        } catch (const std::exception &e) {
            return Reply::error(50000, QString::fromUtf8(e.what()));
        }
    }
    return Reply();
}

Reply Engine::call(const QString &proc, const std::vector<Value> &args)
{
    if (isSystemDb(m_database) || m_database.isEmpty())
        return Reply::error(2812, QStringLiteral("Could not find stored procedure '%1'.").arg(proc));
    return ProcRunner(m_state.catalog, sqlite()).call(proc, args);
}

Reply Engine::batch(const QString &sql, const std::vector<Value> &params)
{
    const QString norm = normalized(sql);
    if (auto r = known(norm, params))
        return *r;
    if (auto r = scriptBatch(norm))
        return *r;
    // This step gets the original text, not the normalized one, because lower case would change
    // the values inside quotes.
    if (auto r = runCallBatch(sql, params, [this](const QString &p, const std::vector<Value> &a) { return call(p, a); }))
        return *r;
    return Reply::error(102, QStringLiteral("This test server does not know the statement: %1").arg(sql.left(200)), 15);
}

} // namespace tds
