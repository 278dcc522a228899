#pragma once
// The driver manager's own calls, for what Qt's ODBC driver does not let a test choose: the
// SQL type and size of a parameter, SQLExecDirect with parameters (sp_executesql) and
// SQLCancel from another thread.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <sql.h>
#include <sqlext.h>
#include <vector>

namespace quortest {

struct OdbcParam {
    SQLSMALLINT cType;      // SQL_C_WCHAR, SQL_C_SBIGINT, SQL_C_DOUBLE, SQL_C_BINARY, SQL_C_TYPE_TIMESTAMP
    SQLSMALLINT sqlType;    // SQL_WVARCHAR, SQL_VARCHAR, SQL_INTEGER, SQL_TYPE_TIMESTAMP...
    QVariant value;         // text, integer, double, bytes, or QDateTime
    SQLULEN columnSize = 0;
    SQLSMALLINT digits = 0;
};

class OdbcRaw {
public:
    explicit OdbcRaw(const QString &connString);
    ~OdbcRaw();
    bool connected() const { return m_ok; }
    QString error() const { return m_error; }

    // Runs sql (SQLExecDirect, or SQLPrepare + SQLExecute when prepared) and fetches every
    // column of every row of every result as text; false with the driver's records.
    bool run(const QString &sql, const std::vector<OdbcParam> &params = {}, bool prepared = false);
    const std::vector<std::vector<QStringList>> &results() const { return m_results; }
    QString firstValue() const;
    // Cancels the running statement (from another thread).
    void cancel();

private:
    QString records(SQLSMALLINT type, SQLHANDLE h) const;

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    bool m_ok = false;
    QString m_error;
    std::vector<std::vector<QStringList>> m_results;
};

} // namespace quortest
