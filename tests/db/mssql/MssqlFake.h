#pragma once
// A SQL Server module whose sessions are scripted by the test: every statement, call and
// transaction step is logged, and the answers come from the test's functions.
#include "db/mssql/QuorMssqlStatements.h"
#include "db/mssql/uQuorDMMSSQL.h"
#include "model/QuorExceptions.h"

#include <QStringList>
#include <atomic>
#include <mutex>
#include <functional>
#include <memory>

struct MssqlScript {
    std::function<TQuorRowSet(const QString &sql, const QVariantList &binds)> onSelect;
    std::function<TQuorProcResult(const QString &proc, const QVariantMap &in)> onCall;
    std::function<void(const QString &sql)> onExec;
    std::mutex lock;                       // a select thread's session logs from its worker
    std::atomic<bool> cancelled{false};
    QStringList log;                       // "SELECT …", "CALL name", "EXEC …", "BEGIN", …
    std::vector<QVariantList> selectBinds;
    std::vector<QVariantMap> callInputs;
    std::vector<TConnParams> opened;       // parameters of every session opened
    bool openFails = false;
    // false: a log-in fails with probeRecords as the driver's records.
    bool probeOk = true;
    std::vector<TQuorOdbcDiagRecord> probeRecords;
};

class MssqlFakeSession : public TQuorMssqlSession {
public:
    explicit MssqlFakeSession(std::shared_ptr<MssqlScript> s) : m(std::move(s)) {}
    TQuorRowSet Select(const QString &sql, const QVariantList &binds) override
    {
        // Unless the test answers it, the server's version is a current one's (asked before a
        // creation), and the question is left out of the log.
        if (!m->onSelect && sql == quormssql::statement("ServerVersion")) {
            TQuorRowSet v;
            v.Columns = QStringList{"Index", "Name", "Internal_Value", "Character_Value"};
            v.Rows.push_back({2, QStringLiteral("ProductVersion"), 1048576, QStringLiteral("16.0.1000.6")});
            return v;
        }
        {
            std::lock_guard<std::mutex> l(m->lock);
            m->log << QStringLiteral("SELECT ") + sql;
            m->selectBinds.push_back(binds);
        }
        return m->onSelect ? m->onSelect(sql, binds) : TQuorRowSet{};
    }
    TQuorProcResult Call(const char *proc, const QVariantMap &in) override
    {
        // Only what the module's procedure table holds may be sent.
        quormssql::callBinds(quormssql::proc(proc), in);
        {
            std::lock_guard<std::mutex> l(m->lock);
            m->log << QStringLiteral("CALL ") + QString::fromLatin1(proc);
            m->callInputs.push_back(in);
        }
        return m->onCall ? m->onCall(QString::fromLatin1(proc), in) : TQuorProcResult{};
    }
    void ExecDirect(const QString &sql) override
    {
        m->log << QStringLiteral("EXEC ") + sql;
        if (m->onExec)
            m->onExec(sql);
    }
    void BeginTransaction() override { m->log << "BEGIN"; }
    void Commit() override { m->log << "COMMIT"; }
    void Rollback() override { m->log << "ROLLBACK"; }
    void Cancel() override
    {
        std::lock_guard<std::mutex> l(m->lock);
        m->cancelled = true;
        m->log << "CANCEL";
    }

private:
    std::shared_ptr<MssqlScript> m;
};

class MssqlFakeModule : public TQuorDMMSSQL {
public:
    MssqlFakeModule() : TQuorDMMSSQL(true), script(std::make_shared<MssqlScript>()) { InitModule(); }
    std::shared_ptr<MssqlScript> script;

protected:
    TSessionMaker SessionMaker(const TConnParams &AParams) const override
    {
        quorodbc::connectionString(AParams); // raises as the real one does
        auto s = script;
        return [s, AParams]() -> std::unique_ptr<TQuorMssqlSession> {
            std::lock_guard<std::mutex> l(s->lock);
            if (s->openFails)
                throw EQuorOdbc(QStringLiteral("[FreeTDS][SQL Server]Unable to connect to data source"));
            if (!s->probeOk)
                throw EQuorOdbc(QStringLiteral("[FreeTDS][SQL Server]Log-in failed"), s->probeRecords);
            s->opened.push_back(AParams);
            return std::make_unique<MssqlFakeSession>(s);
        };
    }
};

inline TQuorRowSet mssqlRows(const QStringList &columns, const std::vector<QVariantList> &rows)
{
    TQuorRowSet r;
    r.Columns = columns;
    r.Rows = rows;
    return r;
}
