#pragma once
// One session's side of the server: its current database and the SQLite connection behind
// it, SQL batches (a table of the statements the viewer sends, the creation script's
// batches, and the small T-SQL of a procedure call: DECLARE, SET, EXEC, SELECT of variables)
// and procedure calls.
#include "TdsReply.h"
#include "TdsServerState.h"

#include <QHash>
#include <QSqlDatabase>

namespace tds {

class Engine {
public:
    Engine(ServerState &state, int spid);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    int spid() const { return m_spid; }
    QString database() const { return m_database; }
    // Makes name the current database; false (with 911) when there is none of that name.
    Reply use(const QString &name);

    // A batch with its parameters (sp_executesql and prepared statements name them @P1...).
    Reply batch(const QString &sql, const std::vector<Value> &params);
    Reply call(const QString &proc, const std::vector<Value> &args);

    void beginTransaction();
    void endTransaction(bool commit);
    bool inTransaction() const { return m_inTransaction; }

    // Collapsed white space, lower case, no trailing ";", every @Pn or ? as "?".
    static QString normalized(const QString &sql);

private:
    QSqlDatabase sqlite();
    std::optional<Reply> known(const QString &norm, const std::vector<Value> &params);
    std::optional<Reply> scriptBatch(const QString &norm);
    Reply select(const QString &sql, const QVariantList &binds, const QString &typeHint = {});
    Reply createDatabase(const QString &name);

    ServerState &m_state;
    int m_spid;
    QString m_database;
    QHash<QString, QString> m_connections;   // database (lower case) -> connection name
    bool m_inTransaction = false;
};

} // namespace tds
