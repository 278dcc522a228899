#pragma once
// The ODBC side of the SQL Server module: the one connection-string builder, the reading of a
// failed log-in's diagnostic records (refused or unreachable), and one connection on the
// driver manager's own calls. Statements go out as SQLExecDirect on a forward-only, read-only
// statement: a text without parameters is a plain batch, one with parameters a single call
// (no server cursor, no prepare). Text is bound as Unicode and date-times with their fraction.
#include "db/QuorRowSet.h"
#include "db/mssql/QuorOdbcColumns.h"
#include "model/QuorExceptions.h"
#include "model/QuorTypes.h"

#include <QString>
#include <QVariantList>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

// One diagnostic record of a failed ODBC call (SQLGetDiagRec).
struct TQuorOdbcDiagRecord {
    QString SqlState;
    int NativeError = 0;
    QString Message;
};

// A failure reported by the ODBC driver; the message is the driver's text, the records say
// what kind of failure it was.
class EQuorOdbc : public EQuorBase {
public:
    using EQuorBase::EQuorBase;
    EQuorOdbc(const QString &msg, std::vector<TQuorOdbcDiagRecord> records)
        : EQuorBase(msg), Records(std::move(records))
    {}
    std::vector<TQuorOdbcDiagRecord> Records;
    // The link to the server is gone (SQLSTATE class 08): the connection must be opened anew.
    bool ConnectionLost() const;
    // The statement was stopped by a cancel.
    bool Cancelled() const;
    // The server did not answer within the statement's time-out (SQLSTATE HYT00, HYT01).
    bool TimedOut() const;
    // A value did not fit the buffer it was fetched into (SQLSTATE 01004).
    bool Truncated() const;
};

// How the module talks to the driver. The driver name is the program's own (unixODBC's
// odbcinst entry of FreeTDS), never taken from the stored connection.
struct TQuorOdbcConnOptions {
    QString Driver = QStringLiteral("FreeTDS");
    QString TdsVersion = QStringLiteral("7.4");
    // Seconds a log-in may take; an unreachable server never holds the window longer.
    int LoginTimeoutSec = 8;
    // Seconds a statement of the main connection may wait for the server's answer (the
    // window's own statements; a load's may take as long as it needs).
    int QueryTimeoutSec = 4;
    // FreeTDS: "request" has the log-in ciphered by a server with a certificate, and everything
    // by one that forces encryption; a server without one is talked to plain. No CA file is
    // given, so the driver checks no certificate.
    QString Encryption = QStringLiteral("request");
};

namespace quorodbc {

// "{" + value + "}" with every "}" doubled, so that no text can end the value early and add
// attributes of its own.
QString quoteValue(const QString &value);

// The server as FreeTDS should reach it: trimmed, "(local)" as the loopback address (also in
// "(local)\INSTANCE" and "(local),1433").
QString serverOf(const QString &server);

// True when the parameters ask for the operating system's log-in.
bool wantsOsAuthent(const TConnParams &params);

// The connection string of the parameters: driver, server (a freetds.conf server name as
// Servername, anything else as Server), database, login and password (each brace-quoted), then the program's own TDS version, UTF-8 and encryption settings. Port is
// not used: the stored default "3306" is no SQL Server port; a port is given as "host,port" in
// Server. A request for the operating system's log-in raises EQuorOdbc with the reason.
QString connectionString(const TConnParams &params, const TQuorOdbcConnOptions &options = {});

// 2 when the records say the server refused the log-in (native error 18456, SQLSTATE 28000,
// or 4060: the login's database cannot be opened), else 3 (not reachable). The driver marks
// both kinds "[SQL Server]", so the text tells nothing.
int classifyConnectFailure(const std::vector<TQuorOdbcDiagRecord> &records);

// Connects with the driver manager's own calls and disconnects at once. False with the
// diagnostic records of the failure.
bool probeConnect(const QString &connString, int loginTimeoutSec, std::vector<TQuorOdbcDiagRecord> *records);

// The text of the records, one per line: "[SQLSTATE] (native) message".
QString recordsText(const std::vector<TQuorOdbcDiagRecord> &records);

} // namespace quorodbc

// One ODBC connection. Statements run one at a time, each on a statement handle of its own
// that is freed when the statement ends, also after a failure, so a failed statement never
// leaves the connection with pending results. Cancel stops the running one from any thread
// (SQLCancel sends the server an attention) and every later one before it is sent: a
// cancelled connection serves no more statements. Cancel never waits; a statement that has
// not ended CancelGrace after it (the server goes on sending, or never acknowledges the
// attention) has its link shut down, which the driver reports as a lost connection.
class TQuorOdbcConn {
public:
    static constexpr std::chrono::milliseconds CancelGrace{1000};

    TQuorOdbcConn();
    ~TQuorOdbcConn();
    TQuorOdbcConn(const TQuorOdbcConn &) = delete;
    TQuorOdbcConn &operator=(const TQuorOdbcConn &) = delete;

    // Raises EQuorOdbc with the driver's text and records when the connection cannot be opened.
    void Open(const QString &connString, int loginTimeoutSec);
    void Close();
    bool IsOpen() const { return m_dbc != nullptr; }

    // Runs a statement with positional binds ("?") and returns every result set it produced.
    // A null QVariant of a known type is sent as NULL of that type.
    std::vector<TQuorRowSet> Run(const QString &sql, const QVariantList &binds);
    // The same, but the first result set with columns is fetched in row arrays into typed
    // columns (AFirstRows); its place among the returned sets holds only its column names.
    // Raises EQuorOdbc with SQLSTATE 01004 (Truncated) when a text or byte value comes longer
    // than its column declared: the statement has then to be read anew by the other Run.
    std::vector<TQuorRowSet> Run(const QString &sql, const QVariantList &binds, TQuorOdbcColumnSet &AFirstRows);
    // Sends a text as it stands, as one plain batch (no placeholders are looked for).
    void ExecDirect(const QString &sql);
    void Cancel();
    // Seconds each later statement may wait for the server; 0: no limit.
    void SetQueryTimeout(int ASeconds) { m_queryTimeout = ASeconds; }
    // Characters a text column's row-array buffer holds at most (bytes of a byte column: twice
    // that); a wider declared column gets this much, a longer value fails as Truncated.
    static constexpr int DefaultBoundTextLimit = 8000;
    void SetBoundTextLimit(int AChars) { m_boundTextLimit = std::max(1, AChars); }

    void BeginTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

private:
    std::vector<TQuorRowSet> execute(const QString &sql, const QVariantList *binds, TQuorOdbcColumnSet *AFirstRows);
    // The current result of a statement: its rows, or (AInto) its column names with the rows
    // in AInto's typed columns. A failure says whether the cancel or a lost link caused it.
    TQuorRowSet readResult(void *AStmt, int ACols, TQuorOdbcColumnSet *AInto);
    void endTransaction(bool commit);
    // Adds a class-08 record when the connection is dead but the records do not say so.
    void markDeadLink(std::vector<TQuorOdbcDiagRecord> &records) const;

    // Raises the cancel's failure when the connection has been cancelled.
    void refuseWhenCancelled() const;
    bool cancelled() const;

    void *m_dbc = nullptr;
    bool m_inTransaction = false;
    // What a Cancel from another thread reaches; shared with the cancel's watch, which may
    // outlive the connection.
    struct TState;
    std::shared_ptr<TState> m_state;
    int m_queryTimeout = 0;
    int m_boundTextLimit = DefaultBoundTextLimit;
};
