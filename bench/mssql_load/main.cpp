// SQL Server history load benchmark. Makes a measurement database of N samples over C
// channels, serves it with the TDS test server on 127.0.0.1, loads it through the SQL Server
// module (its ODBC layer, unixODBC, FreeTDS) and its select-data thread, and fetches the same
// rows from the same server with the driver manager's own calls. Prints
//  - the wall-clock ratio load / plain row-by-row fetch (target <= 1.5); wall time includes the
//    test server's own work, which runs in this process;
//  - the client's processor time: the load thread's own CPU clock against that of a thread
//    doing a bound-column block fetch of the same rows (target <= 1.3);
//  - the log-ins one start of the module costs (target <= 2).
// The block fetch and the load take MSSQL_LOAD_ROUNDS turns (default 3); each figure is the least.
// The exit status is 0 when every target is met, 1 when one is missed.
#include "TdsServer.h"

#include "db/load/TQuorSelectDataThread.h"
#include "db/mssql/QuorOdbc.h"
#include "db/mssql/uQuorDMMSSQL.h"
#include "BenchDatabase.h"
#include "db/sqlite/QuorSqliteConn.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/sqlite/QuorSqliteWriter.h"
#include "model/TQuorViewerSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <thread>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace {

const TDateTime T0 = dt::encodeDateTime(2026, 1, 1);

void makeDb(const QString &file, int samples, int channels)
{
    TQuorSqliteConn c;
    quorbench::createBenchDatabase(c, file, QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_sqlite_script.sql"), channels);
    sqlite3 *h = c.Handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO tabRqDataAnalog (id_virtual_channel, date_time, interrupt, alarm_1, alarm_2, value) "
                          "VALUES (?, ?, 0, ?, 0, ?)", -1, &s, nullptr);
    const qint64 t0 = quorsqlite::toDbTime(T0);
    for (int i = 0; i < samples; ++i) {
        sqlite3_bind_int(s, 1, 1000 + i % channels);
        sqlite3_bind_int64(s, 2, t0 + qint64(i / channels) * 60000);
        sqlite3_bind_int(s, 3, i % 50 == 0 ? 1 : 0);
        sqlite3_bind_double(s, 4, 20.0 + (i % 500) * 0.01);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

TConnParams params(quint16 port)
{
    TConnParams p;
    p.DriverID = TQuorDMMSSQL::DriverID();
    p.Server = QStringLiteral("127.0.0.1,%1").arg(port);
    p.User_Name = QStringLiteral("quor");
    p.Password = QStringLiteral("bench");
    p.Database = QStringLiteral("QuorBench");
    return p;
}

QString idsText(int channels)
{
    QStringList ids;
    for (int ch = 0; ch < channels; ++ch)
        ids << QString::number(1000 + ch);
    return ids.join(QLatin1Char(','));
}

// The select procedure run on a driver-manager connection of its own, its parameters bound as
// texts; the handles go with it.
struct PlainSelect {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
    QByteArray texts[3];
    SQLLEN lengths[3] = {};

    PlainSelect(quint16 port, int channels, TDateTime from, TDateTime to)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        QByteArray cs = quorodbc::connectionString(params(port)).toUtf8();
        if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(cs.data()), SQLSMALLINT(cs.size()),
                                            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
            qFatal("plain connection failed");
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        const QByteArray sql("EXEC dbo.procSelectFlatData @id_virt_chan_enum = ?, @first_date = ?, @last_date = ?, @time_shift = 0");
        texts[0] = idsText(channels).toUtf8();
        texts[1] = dt::toQDateTime(from).toString("yyyy-MM-dd HH:mm:ss.zzz").toUtf8();
        texts[2] = dt::toQDateTime(to).toString("yyyy-MM-dd HH:mm:ss.zzz").toUtf8();
        for (int i = 0; i < 3; ++i) {
            lengths[i] = texts[i].size();
            SQLBindParameter(st, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, SQLULEN(texts[i].size()), 0,
                             texts[i].data(), lengths[i], &lengths[i]);
        }
        if (!SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql.constData())), SQLINTEGER(sql.size()))))
            qFatal("plain select failed");
    }
    ~PlainSelect()
    {
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    PlainSelect(const PlainSelect &) = delete;
    PlainSelect &operator=(const PlainSelect &) = delete;
};

// The select procedure's rows fetched with SQLExecDirect / SQLFetch / SQLGetData, every column.
double plainFetch(quint16 port, int channels, TDateTime from, TDateTime to, qint64 &rows)
{
    QElapsedTimer t;
    t.start();
    const PlainSelect select(port, channels, from, to);
    const SQLHSTMT st = select.st;
    rows = 0;
    double sink = 0;
    SQLSMALLINT cols = 0;
    SQLNumResultCols(st, &cols);
    while (SQL_SUCCEEDED(SQLFetch(st))) {
        ++rows;
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(cols); ++c) {
            char buf[256];
            SQLLEN len = 0;
            SQLGetData(st, c, SQL_C_CHAR, buf, sizeof buf, &len);
            sink += double(len);
        }
    }
    if (sink == 0.5)
        std::puts("");
    return t.elapsed() / 1000.0;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double threadSystemSeconds()
{
    rusage use{};
    getrusage(RUSAGE_THREAD, &use);
    return double(use.ru_stime.tv_sec) + double(use.ru_stime.tv_usec) / 1e6;
}

struct CpuTime {
    double total = 0;
    double system = 0;   // of it, in the kernel (fresh pages, the socket)
};

// One column bound to a row array of the block fetch: a buffer of Width bytes per row.
struct BoundColumn {
    SQLSMALLINT CType = SQL_C_CHAR;
    SQLLEN Width = 0;
    std::vector<char> Data;
    std::vector<SQLLEN> Ind;
};

BoundColumn boundColumnOf(SQLSMALLINT sqlType, SQLULEN size, std::size_t rows)
{
    BoundColumn b;
    switch (sqlType) {
    case SQL_BIT: b.CType = SQL_C_BIT; b.Width = 1; break;
    case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: b.CType = SQL_C_SLONG; b.Width = sizeof(SQLINTEGER); break;
    case SQL_BIGINT: b.CType = SQL_C_SBIGINT; b.Width = sizeof(SQLBIGINT); break;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: b.CType = SQL_C_DOUBLE; b.Width = sizeof(SQLDOUBLE); break;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: b.CType = SQL_C_TYPE_TIMESTAMP; b.Width = sizeof(SQL_TIMESTAMP_STRUCT); break;
    case SQL_BINARY: case SQL_VARBINARY: b.CType = SQL_C_BINARY; b.Width = SQLLEN(size); break;
    default: b.CType = SQL_C_WCHAR; b.Width = SQLLEN(size + 1) * 2; break;
    }
    b.Data.resize(std::size_t(b.Width) * rows);
    b.Ind.resize(rows);
    return b;
}

// The select procedure's rows fetched in row arrays of 1000 into bound columns (every column by
// its own type), on a thread of its own: its processor time is what a driver-manager client
// cannot go below.
CpuTime blockFetchCpu(quint16 port, int channels, TDateTime from, TDateTime to, qint64 &rows)
{
    CpuTime cpu;
    std::thread([&] {
        constexpr SQLULEN kRows = 1000;
        const PlainSelect select(port, channels, from, to);
        const SQLHSTMT st = select.st;
        SQLSMALLINT cols = 0;
        SQLNumResultCols(st, &cols);
        std::vector<BoundColumn> bound;
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(cols); ++c) {
            SQLCHAR name[128];
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(st, c, name, sizeof name, &nameLen, &type, &size, &digits, &nullable);
            bound.push_back(boundColumnOf(type, size, kRows));
        }
        SQLULEN fetched = 0;
        SQLSetStmtAttr(st, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
        SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0);
        SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        for (std::size_t c = 0; c < bound.size(); ++c)
            SQLBindCol(st, SQLUSMALLINT(c + 1), bound[c].CType, bound[c].Data.data(), bound[c].Width, bound[c].Ind.data());
        rows = 0;
        qint64 sink = 0;
        while (SQL_SUCCEEDED(SQLFetch(st))) {
            rows += qint64(fetched);
            for (const BoundColumn &b : bound)
                sink += b.Ind[0];
        }
        if (sink == 7)
            std::puts("");
        cpu = {threadCpuSeconds(), threadSystemSeconds()};
    }).join();
    return cpu;
}

struct LoadResult {
    double seconds = 0;
    CpuTime cpu;   // the load thread's own processor time
    qint64 samples = 0;
    int logins = 0;
    QString error;
};

LoadResult load(tds::TdsServer &server, int channels, TDateTime from, TDateTime to)
{
    LoadResult r;
    TQuorChannelInfoList list(true);
    for (int ch = 0; ch < channels; ++ch) {
        TDeviceChannel d;
        d.SerialNumber = 7000;
        d.IdVirtualChannel = 1000 + ch;
        d.DataType = dtRqAnlg;
        auto *c = new TQuorChannelInfo(d);
        c->Selected = true;
        list.Add(c);
    }
    TQuorViewerSettings settings;
    std::unique_ptr<TQuorDMBase> dm = TQuorDMMSSQL::Create(false);
    dm->ApplyConnParams(params(server.port()));
    dm->SetViewerSettings(&settings);
    const int before = server.logins();
    // One start as the database kernel makes it: the connection tests, then the identity.
    if (dm->ConnectAndVerify() == 0)
        r.error = QStringLiteral("ConnectAndVerify refused the database");
    QString guid;
    dm->GetDbGuid(guid);
    r.logins = server.logins() - before;
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    bool done = false;
    TSelectCancelProc cancel;
    std::shared_ptr<TFlatDataLists> lists;
    dm->SelectDataStart(
        &list, cancel,
        [&](TSelectDataThreadResult *s) {
            done = true;
            if (s->GetResult() != sdrDone)
                r.error = s->GetErrorMessage();
            if (auto *t = dynamic_cast<TQuorSelectDataThreadBase *>(s))
                r.cpu = {t->WorkCpuSeconds(), t->WorkSystemSeconds()};
            lists = s->FlatDataList();
            loop.quit();
        },
        [](int, TSelectConfirmKind k, bool &go) { go = k == sckAskContinue; }, {}, from, to);
    if (!done)
        loop.exec();
    r.seconds = t.elapsed() / 1000.0;
    while (TQuorSelectDataThreadBase::LiveCount() > 0) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    if (lists)
        for (int i = 0; i < lists->Count(); ++i)
            r.samples += lists->GetItem(i)->Items.Count();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int samples = 1500000, channels = 10;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--samples"))
            samples = args[++i].toInt();
        else if (args[i] == QLatin1String("--channels"))
            channels = qMax(1, args[++i].toInt());
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.sqlite"));
    makeDb(file, samples, channels);
    tds::ServerOptions o;
    o.mssqlScript = QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_mssql_script.sql");
    o.sqliteScript = QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_sqlite_script.sql");
    o.dataDir = dir.filePath(QStringLiteral("server"));
    tds::TdsServer server(o);
    server.addDatabase(QStringLiteral("QuorBench"), file);
    QString error;
    if (!server.start(&error))
        qFatal("%s", qPrintable(error));
    const TDateTime from = T0, to = T0 + double(samples / channels + 1) * dt::OneMinute;
    qint64 rows = 0, blockRows = 0;
    const double plain = plainFetch(server.port(), channels, from, to, rows);
    // The block fetch and the load take turns, and each keeps its least processor time: this
    // machine's speed drifts between runs (other guests of its host), which a single pair of
    // runs turned into the ratio swinging by half either way.
    const int rounds = qMax(1, qEnvironmentVariableIntValue("MSSQL_LOAD_ROUNDS") > 0
                                   ? qEnvironmentVariableIntValue("MSSQL_LOAD_ROUNDS")
                                   : 3);
    CpuTime block = blockFetchCpu(server.port(), channels, from, to, blockRows);
    LoadResult l = load(server, channels, from, to);
    for (int k = 1; k < rounds && l.error.isEmpty(); ++k) {
        qint64 again = 0;
        const CpuTime b = blockFetchCpu(server.port(), channels, from, to, again);
        if (again == blockRows && b.total < block.total)
            block = b;
        const LoadResult r = load(server, channels, from, to);
        if (!r.error.isEmpty()) {
            l.error = r.error;
            break;
        }
        if (r.samples != l.samples)
            continue;
        l.seconds = std::min(l.seconds, r.seconds);
        if (r.cpu.total < l.cpu.total)
            l.cpu = r.cpu;
    }
    if (!l.error.isEmpty())
        std::printf("mssql_load: the module's load failed: %s\n", qPrintable(l.error));
    const double ratio = plain > 0 ? l.seconds / plain : 0;
    const double cpuRatio = block.total > 0 ? l.cpu.total / block.total : 0;
    const bool loaded = l.error.isEmpty() && l.samples == rows && blockRows == rows;
    const bool wallMet = loaded && ratio <= 1.5;
    const bool cpuMet = loaded && cpuRatio > 0 && cpuRatio <= 1.3;
    const bool loginsMet = l.logins <= 2;
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("mssql_load %d samples over %d channels through the TDS test server (least of %d turns):\n", samples,
                channels, rounds);
    std::printf("           module load %.3f s (%lld samples), plain ODBC fetch %.3f s (%lld rows), ratio %.2f (target <= 1.5) %s\n",
                l.seconds, static_cast<long long>(l.samples), plain, static_cast<long long>(rows), ratio, verdict(wallMet));
    std::printf("           client CPU: load thread %.3f s (system %.3f), block fetch thread %.3f s (system %.3f; %lld rows, "
                "1000 per fetch), ratio %.2f (target <= 1.3) %s\n",
                l.cpu.total, l.cpu.system, block.total, block.system, static_cast<long long>(blockRows), cpuRatio,
                verdict(cpuMet));
    const bool met = wallMet && cpuMet && loginsMet;
    std::printf("           log-ins per start %d (target <= 2) %s %s\n", l.logins, verdict(loginsMet),
                met ? "[targets met]" : "[TARGET MISSED]");
    return met ? 0 : 1;
}
