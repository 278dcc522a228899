#pragma once
// The stored procedures the SQL Server module calls, as one table: schema, name, whether rows
// come back, and every parameter with its T-SQL type and direction. The module sends nothing
// but what this table holds, and the creation script (quor_mssql_script.sql) is checked against
// it. A call is one batch that declares the outputs, runs the procedure and selects the return
// value and the outputs as its last row, so that outputs are read after the procedure's own
// rows and text outputs are not cut to the size of an input.
#include "db/mssql/QuorOdbc.h"
#include "db/QuorRowSet.h"
#include "db/QuorProcResult.h"

#include <QVariantMap>
#include <memory>
#include <vector>

struct TMssqlParam {
    const char *Name;   // without "@"
    const char *Type;   // T-SQL type as declared by the procedure
    bool Output;
};

struct TMssqlProc {
    const char *Schema;
    const char *Name;
    bool ReturnsRows;
    std::vector<TMssqlParam> Params;

    QString FullName() const;
};

namespace quormssql {

const std::vector<TMssqlProc> &procedures();
// The procedure of that name; raises EQuor for a name the table does not hold.
const TMssqlProc &proc(const char *name);

// The call batch; its "?" placeholders are the input parameters in table order.
QString callBatch(const TMssqlProc &p);
// The binds of a call from the inputs by name (without "@"); an input the table does not know,
// or one that is missing, raises EQuor. A null QVariant is sent as NULL.
QVariantList callBinds(const TMssqlProc &p, const QVariantMap &inputs);
// The result of a call from the result sets it produced: the last one holds the return value
// ("RETURN_VALUE") and the outputs; rows are the first one when the procedure returns rows.
TQuorProcResult splitResults(const TMssqlProc &p, std::vector<TQuorRowSet> sets);

// True for a procedure that only reads (schema dbo): sending it again changes nothing.
bool isReader(const TMssqlProc &p);
// A NULL of the parameter's declared T-SQL type.
QVariant typedNull(const char *tsqlType);

// The text of a caught failure: the program's own message, or the library's.
QString causeOf(const std::exception &e);

// A name sent as a delimited identifier: "[" + name + "]" with "]" doubled.
QString quoteIdent(const QString &name);

} // namespace quormssql

// What the module needs of one connection: statements with binds, procedure calls by name,
// script text as it stands, a transaction and a cancel. The ODBC form is below; tests give
// the module one of their own.
class TQuorMssqlSession {
public:
    virtual ~TQuorMssqlSession() = default;
    virtual TQuorRowSet Select(const QString &sql, const QVariantList &binds = {}) = 0;
    virtual TQuorProcResult Call(const char *procName, const QVariantMap &inputs = {}) = 0;
    // A call whose rows are many: they come in typed columns (ARows) instead of the result's
    // Rows, with the same values. This form takes them over from Call.
    virtual TQuorProcResult CallColumns(const char *procName, const QVariantMap &inputs, TQuorOdbcColumnSet &ARows)
    {
        TQuorProcResult r = Call(procName, inputs);
        ARows = TQuorOdbcColumnSet::FromRowSet(std::move(r.Rows));
        return r;
    }
    virtual void ExecDirect(const QString &sql) = 0;
    virtual void BeginTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual void Cancel() = 0;
    // Seconds each later statement may wait for the server's answer; 0: no limit.
    virtual void SetQueryTimeout(int) {}
};

// A session on the driver manager's calls. When the link to the server is lost it logs in
// once more and sends a read again; a write is not repeated (its failure is reported), but
// the next call finds the session open again.
class TQuorMssqlOdbcSession : public TQuorMssqlSession {
public:
    // Opens in the calling thread; raises EQuorOdbc.
    TQuorMssqlOdbcSession(const QString &connString, int loginTimeoutSec);

    TQuorRowSet Select(const QString &sql, const QVariantList &binds = {}) override;
    TQuorProcResult Call(const char *procName, const QVariantMap &inputs = {}) override;
    // The rows are fetched in row arrays; a value longer than its column declared has the
    // call (a read) sent again and its rows read one by one.
    TQuorProcResult CallColumns(const char *procName, const QVariantMap &inputs, TQuorOdbcColumnSet &ARows) override;
    void ExecDirect(const QString &sql) override;
    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    void Cancel() override { m_conn.Cancel(); }
    void SetQueryTimeout(int ASeconds) override { m_conn.SetQueryTimeout(ASeconds); }
    // The row-array buffers' width for text (a test's seam; see TQuorOdbcConn).
    void SetBoundTextLimit(int AChars) { m_conn.SetBoundTextLimit(AChars); }

private:
    template <class F> auto guarded(bool retry, F &&f);

    QString m_connString;
    int m_timeout;
    TQuorOdbcConn m_conn;
};
