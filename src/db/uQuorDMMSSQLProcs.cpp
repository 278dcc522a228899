/*
 * Turns a table of stored-procedure signatures into parameterised T-SQL batches and takes the
 * answers apart again. A call looks its procedure up by name, builds the batch text and the bound
 * inputs from the same table entry, runs both on the ODBC connection and splits the result sets
 * into return value, outputs and rows. Text and binds must follow one parameter order, because the
 * placeholders are matched by position alone. The session adds plain selects, direct execution and
 * transactions on the connection it opened when constructed.
 */
#include "db/uQuorDMMSSQLProcs.h"

#include <cstring>

QString TMssqlProc::FullName() const { return QString::fromLatin1(Schema) + QLatin1Char('.') + QString::fromLatin1(Name); }

namespace quormssql {

namespace {
constexpr const char *kIds = "varchar(2500)";
constexpr const char *kTime = "datetime2(3)";
} // namespace

// Parameter names stand without "@" and must match those of the server's procedure, since
// callBatch passes arguments by name. The flag before the parameters decides whether splitResults
// hands rows over; procSelectNote answers through outputs alone and has false.
const std::vector<TMssqlProc> &procedures()
{
    static const std::vector<TMssqlProc> t = {
        {"dbo", "procVerifyAllObjects", false,
         {{"version_major", "int", false}, {"version_minor", "int", false}, {"all_exists", "bit", true},
          {"keys_ok", "bit", true}, {"version_check_result", "int", true}}},
        {"dbo", "procSelectDbGuid", true, {}},
        {"dbo", "procSelectDevicesVirtChans", true,
         {{"serial_number", "int", false}, {"disable_filter", "bit", false}, {"order", "int", false},
          {"id_user", "int", false}, {"apply_uv_filter", "bit", false}}},
        {"dbo", "procSelectDevicesVirtChansDataBounds", true, {{"disable_filter", "bit", false}, {"order", "int", false}}},
        {"dbo", "procGetFirstLastDataDate", false,
         {{"id_virt_chan_enum", kIds, false}, {"time_shift", "int", false}, {"first_date", kTime, true},
          {"last_date", kTime, true}}},
        {"dbo", "procIsAnyData", false, {{"id_virt_chan_enum", kIds, false}, {"data_exists", "bit", true}}},
        {"dbo", "procSelectFlatData", true,
         {{"id_virt_chan_enum", kIds, false}, {"first_date", kTime, false}, {"last_date", kTime, false},
          {"time_shift", "int", false}}},
        {"dbo", "procSelectOnlineFlatData", true,
         {{"id_virt_chan_enum", kIds, false}, {"hist_len_in_sec", "int", false}, {"time_shift", "int", false}}},
        {"dbo", "procSelectLastAlarmStates", true,
         {{"id_virt_chan_enum", kIds, false}, {"first_date", kTime, false}, {"time_shift", "int", false}}},
        {"dbo", "procSelectMarginSampleBinDateState", false,
         {{"id_virtual_channel", "int", false}, {"margin_date", kTime, false}, {"time_shift", "int", false},
          {"pre_margin", "bit", false}, {"date_time", kTime, true}, {"state", "bit", true}, {"interrupt", "bit", true}}},
        {"dbo", "procSelectOnlineValues", true,
         {{"time_shift", "int", false}, {"id_user", "int", false}, {"apply_uv_filter", "bit", false}}},
        {"quor_restricted_writer", "procInsUpdNote", false,
         {{"id_virtual_channel", "int", false}, {"date_time", kTime, false}, {"note", "nvarchar(4000)", false},
          {"id_user", "int", false}}},
        {"dbo", "procSelectNote", false,
         {{"id_virtual_channel", "int", false}, {"date_time", kTime, false}, {"note", "nvarchar(4000)", true},
          {"insert_date", kTime, true}, {"user_str", "nvarchar(255)", true}, {"id_note", "int", true}}},
        {"quor_restricted_writer", "procInsertEvent", false,
         {{"id_event_level", "int", false}, {"id_event_type", "int", false}, {"description", "nvarchar(max)", false},
          {"id_user", "int", false}, {"origin", "nvarchar(255)", false}}},
        {"dbo", "procUVCanLogIn", false,
         {{"nick", "nvarchar(255)", false}, {"password", "nvarchar(255)", false}, {"id_user", "int", true}}},
        {"dbo", "procGetGlobalConf", false,
         {{"online_acq_compress_enabled", "bit", true}, {"compress_store_all_chans_when_one", "bit", true},
          {"user_views_enabled", "bit", true}}},
    };
    return t;
}

const TMssqlProc &proc(const char *name)
{
    for (const TMssqlProc &p : procedures())
        if (std::strcmp(p.Name, name) == 0)
            return p;
    throw EQuor(QStringLiteral("Internal error - TQuorDMMSSQL - unknown procedure %1").arg(QString::fromLatin1(name)));
}

// For procIsAnyData the call reads "EXEC @RETURN_VALUE = dbo.procIsAnyData @id_virt_chan_enum = ?,
// @data_exists = @out_data_exists OUTPUT", followed by a SELECT of RETURN_VALUE and data_exists.
QString callBatch(const TMssqlProc &p)
{
    // NOCOUNT keeps the row counts of statements inside the procedure from coming back as results
    // of their own.
    QString s = QStringLiteral("SET NOCOUNT ON;\nDECLARE @RETURN_VALUE int;\n");
    QStringList args, outs;
    for (const TMssqlParam &a : p.Params) {
        const QString n = QString::fromLatin1(a.Name);
        if (a.Output) {
            // The variable starts as NULL, so an output the procedure never sets comes back null.
            s += QStringLiteral("DECLARE @out_%1 %2;\n").arg(n, QString::fromLatin1(a.Type));
            args << QStringLiteral("@%1 = @out_%1 OUTPUT").arg(n);
            outs << QStringLiteral("@out_%1 AS %1").arg(n);
        } else {
            args << QStringLiteral("@%1 = ?").arg(n);
        }
    }
    s += QStringLiteral("EXEC @RETURN_VALUE = ") + p.FullName();
    if (!args.isEmpty())
        s += QLatin1Char(' ') + args.join(QStringLiteral(", "));
    // Return value and outputs travel as one row in the last result set, which is where
    // splitResults looks for them.
    s += QStringLiteral(";\nSELECT @RETURN_VALUE AS RETURN_VALUE");
    for (const QString &o : outs)
        s += QStringLiteral(", ") + o;
    s += QLatin1Char(';');
    return s;
}

// Walks the table's order, not the map's, which is sorted by key: for procSelectFlatData the map
// would give first_date before id_virt_chan_enum and shift the values to the wrong placeholders.
QVariantList callBinds(const TMssqlProc &p, const QVariantMap &inputs)
{
    QVariantList binds;
    int used = 0;
    for (const TMssqlParam &a : p.Params) {
        if (a.Output)
            continue;
        const QString n = QString::fromLatin1(a.Name);
        // A null input is accepted, but its key has to be present.
        if (!inputs.contains(n))
            throw EQuor(QStringLiteral("Internal error - TQuorDMMSSQL - %1: input @%2 not set").arg(p.FullName(), n));
        binds << inputs.value(n);
        ++used;
    }
    // Every declared input was found by now, so a larger map holds a misspelt name or the name of
    // an output.
    if (used != inputs.size())
        throw EQuor(QStringLiteral("Internal error - TQuorDMMSSQL - %1: unknown input").arg(p.FullName()));
    return binds;
}

// A non-zero return value raises nothing here; judging it is left to the caller.
TQuorProcResult splitResults(const TMssqlProc &p, std::vector<TQuorRowSet> sets)
{
    if (sets.empty() || sets.back().RecordCount() != 1 || !sets.back().HasField(QStringLiteral("RETURN_VALUE")))
        throw EQuor(QStringLiteral("%1 returned no result.").arg(p.FullName()));
    TQuorProcResult r;
    const TQuorRowSet &last = sets.back();
    r.ReturnValue = last.Value(0, QStringLiteral("RETURN_VALUE")).toInt();
    for (const TMssqlParam &a : p.Params)
        if (a.Output)
            r.Out[QString::fromLatin1(a.Name)] = last.Value(0, QString::fromLatin1(a.Name));
    // With a single set, the front is the status row itself, so rows need at least two. Sets
    // between the first and the last are dropped.
    if (p.ReturnsRows && sets.size() >= 2)
        r.Rows = std::move(sets.front());
    return r;
}

QString causeOf(const std::exception &e)
{
    if (auto q = dynamic_cast<const EQuorBase *>(&e))
        return q->message();
    return QString::fromUtf8(e.what());
}

// Doubling the closing bracket keeps it part of the name: a]b becomes [a]]b].
QString quoteIdent(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

} // namespace quormssql

// ---- the ODBC session ----

TQuorMssqlOdbcSession::TQuorMssqlOdbcSession(const QString &connString, int loginTimeoutSec)
{
    m_conn.Open(connString, loginTimeoutSec);
}

// Gives the first result set only, or an empty one when the batch produced none.
TQuorRowSet TQuorMssqlOdbcSession::Select(const QString &sql, const QVariantList &binds)
{
    std::vector<TQuorRowSet> sets = m_conn.Run(sql, binds);
    return sets.empty() ? TQuorRowSet{} : std::move(sets.front());
}

// An unknown procedure or a wrong set of inputs raises before anything is sent to the server.
TQuorProcResult TQuorMssqlOdbcSession::Call(const char *procName, const QVariantMap &inputs)
{
    const TMssqlProc &p = quormssql::proc(procName);
    return quormssql::splitResults(p, m_conn.Run(quormssql::callBatch(p), quormssql::callBinds(p, inputs)));
}

void TQuorMssqlOdbcSession::ExecDirect(const QString &sql) { m_conn.ExecDirect(sql); }

void TQuorMssqlOdbcSession::BeginTransaction()
{
    if (!m_conn.BeginTransaction())
        throw EQuorOdbc(QStringLiteral("Cannot start a transaction."));
}

// A failed commit becomes an exception, so code after this call runs only when the connection
// reported success.
void TQuorMssqlOdbcSession::Commit()
{
    if (!m_conn.Commit())
        throw EQuorOdbc(QStringLiteral("Cannot commit the transaction."));
}

void TQuorMssqlOdbcSession::Rollback() { m_conn.Rollback(); }
