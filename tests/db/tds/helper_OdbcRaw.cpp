/*
 * Runs SQL through the bare ODBC C API and keeps the outcome as strings. The constructor connects
 * and leaves either a statement handle or the driver's diagnostics. Each run drops the previous
 * results, binds the parameters, executes the text and walks through its result sets, filling
 * m_results by set, row and column. A failing step puts the diagnostic records in m_error and
 * makes run return false, with the result sets completed before it still in m_results.
 */
#include "OdbcRaw.h"

#include <QDateTime>

namespace quortest {

OdbcRaw::OdbcRaw(const QString &connString)
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
    // The driver manager needs the ODBC version on the environment before it allocates a
    // connection from it.
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    // The timeout, in seconds, has to be set before connecting, since it governs the log-in
    // itself.
    SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(5)), 0);
    QByteArray cs = connString.toUtf8();
    const SQLRETURN rc = SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR *>(cs.data()), SQLSMALLINT(cs.size()),
                                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    m_ok = SQL_SUCCEEDED(rc);
    if (!m_ok)
        m_error = records(SQL_HANDLE_DBC, m_dbc);
    else
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt);
}

OdbcRaw::~OdbcRaw()
{
    // Handles go child before parent: the statement, the link, the connection handle, then the
    // environment. A connection handle cannot be freed while it is still connected.
    if (m_stmt)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    if (m_ok)
        SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

QString OdbcRaw::records(SQLSMALLINT type, SQLHANDLE h) const
{
    QStringList out;
    // Diagnostic records count from 1, and the first call that does not succeed ends the list. A
    // message longer than the buffer still counts as success and is cut to 1023 bytes.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {};
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &len)))
            break;
        out << QStringLiteral("[%1] (%2) %3").arg(QString::fromLatin1(reinterpret_cast<char *>(state))).arg(native)
                   .arg(QString::fromUtf8(reinterpret_cast<char *>(text)));
    }
    return out.join(QLatin1Char('\n'));
}

void OdbcRaw::cancel() { SQLCancel(m_stmt); }

QString OdbcRaw::firstValue() const
{
    // No result set, no rows and an empty first row all give this text, which differs from the
    // "<null>" that run stores for an SQL NULL.
    if (m_results.empty() || m_results[0].empty() || m_results[0][0].isEmpty())
        return QStringLiteral("<no value>");
    return m_results[0][0][0];
}

bool OdbcRaw::run(const QString &sql, const std::vector<OdbcParam> &params, bool prepared)
{
    m_results.clear();
    m_error.clear();
    // A fresh statement each time: one the driver failed on may be left unusable.
    SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt);
    // Buffers that live until the statement has run.
    std::vector<QByteArray> buffers(params.size());
    // Sized once and never grown, because the driver keeps the address of each element until
    // execution.
    std::vector<SQLLEN> lengths(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        const OdbcParam &p = params[i];
        QByteArray &b = buffers[i];
        SQLULEN size = p.columnSize;
        if (p.value.isNull()) {
            lengths[i] = SQL_NULL_DATA;
            b = QByteArray(16, 0);
        } else if (p.cType == SQL_C_WCHAR) {
            const QString s = p.value.toString();
            b = QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
            lengths[i] = b.size();
            // The column size counts characters while the length counts bytes: "abc" gives size 3
            // and length 6. An empty string still gets size 1.
            if (!size)
                size = SQLULEN(qMax(1, int(s.size())));
        } else if (p.cType == SQL_C_SBIGINT) {
            const qint64 v = p.value.toLongLong();
            b = QByteArray(reinterpret_cast<const char *>(&v), 8);
            lengths[i] = 8;
        } else if (p.cType == SQL_C_DOUBLE) {
            const double v = p.value.toDouble();
            b = QByteArray(reinterpret_cast<const char *>(&v), 8);
            lengths[i] = 8;
        } else if (p.cType == SQL_C_BINARY) {
            b = p.value.toByteArray();
            lengths[i] = b.size();
            if (!size)
                size = SQLULEN(qMax(1, int(b.size())));
        } else if (p.cType == SQL_C_TYPE_TIMESTAMP) {
            const QDateTime d = p.value.toDateTime();
            SQL_TIMESTAMP_STRUCT ts{SQLSMALLINT(d.date().year()), SQLUSMALLINT(d.date().month()), SQLUSMALLINT(d.date().day()),
                                    SQLUSMALLINT(d.time().hour()), SQLUSMALLINT(d.time().minute()), SQLUSMALLINT(d.time().second()),
                                    SQLUINTEGER(d.time().msec()) * 1000000u};
            b = QByteArray(reinterpret_cast<const char *>(&ts), sizeof ts);
            lengths[i] = sizeof ts;
        }
        // Binding records only addresses; the driver reads the value and its length at execution.
        // ODBC numbers parameters from 1, hence i + 1.
        const SQLRETURN rc = SQLBindParameter(m_stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, p.cType, p.sqlType, size, p.digits,
                                              b.data(), SQLLEN(b.size()), &lengths[i]);
        if (!SQL_SUCCEEDED(rc)) {
            m_error = records(SQL_HANDLE_STMT, m_stmt);
            return false;
        }
    }
    const QString text = sql;
    std::vector<SQLWCHAR> w(text.size() + 1, 0);
    for (int i = 0; i < text.size(); ++i)
        w[size_t(i)] = SQLWCHAR(text[i].unicode());
    SQLRETURN rc;
    if (prepared) {
        rc = SQLPrepareW(m_stmt, w.data(), SQLINTEGER(text.size()));
        if (SQL_SUCCEEDED(rc))
            rc = SQLExecute(m_stmt);
    } else {
        rc = SQLExecDirectW(m_stmt, w.data(), SQLINTEGER(text.size()));
    }
    // SQL_NO_DATA is no failure here: an UPDATE or DELETE that touches no row returns it.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        m_error = records(SQL_HANDLE_STMT, m_stmt);
        return false;
    }
    do {
        SQLSMALLINT cols = 0;
        SQLNumResultCols(m_stmt, &cols);
        // A statement without columns adds nothing to m_results; continue jumps to the loop
        // condition, so SQLMoreResults still moves on.
        if (cols == 0)
            continue;
        std::vector<QStringList> rows;
        while (SQL_SUCCEEDED(rc = SQLFetch(m_stmt))) {
            QStringList row;
            for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(cols); ++c) {
                QString value;
                std::vector<SQLWCHAR> buf(4096);
                SQLLEN len = 0;
                SQLRETURN g;
                bool isNull = false;
                while (SQL_SUCCEEDED(g = SQLGetData(m_stmt, c, SQL_C_WCHAR, buf.data(), SQLLEN(buf.size() * sizeof(SQLWCHAR)), &len))) {
                    if (len == SQL_NULL_DATA) { isNull = true; break; }
                    qint64 got = 0;
                    // The buffer holds 4096 units, 8192 bytes, including a terminator. For a value
                    // of 5000 characters the first call reports 10000 bytes, so the scan to the
                    // terminator finds the 4095 units delivered; the second reports the remaining
                    // 1810 bytes, which gives 905.
                    if (len == SQL_NO_TOTAL || len >= SQLLEN(buf.size() * sizeof(SQLWCHAR)))
                        while (got < qint64(buf.size()) && buf[size_t(got)] != 0)
                            ++got;
                    else
                        got = len / 2;
                    value += QString(reinterpret_cast<const QChar *>(buf.data()), int(got));
                    // A cut piece returns SQL_SUCCESS_WITH_INFO and the last one SQL_SUCCESS, so
                    // the loop goes on until the value is complete.
                    if (g == SQL_SUCCESS)
                        break;
                }
                row << (isNull ? QStringLiteral("<null>") : value);
            }
            rows.push_back(row);
        }
        if (rc != SQL_NO_DATA) {
            m_error = records(SQL_HANDLE_STMT, m_stmt);
            return false;
        }
        m_results.push_back(rows);
    } while (SQL_SUCCEEDED(rc = SQLMoreResults(m_stmt)));
    // An error in a later statement of a batch surfaces only here, when moving on to its result.
    if (rc != SQL_NO_DATA) {
        m_error = records(SQL_HANDLE_STMT, m_stmt);
        return false;
    }
    return true;
}

} // namespace quortest
