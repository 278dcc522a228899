// History load benchmark. Makes a measurement database of N samples over C channels (time
// stamps aligned across the channels, and not aligned), loads it through the data module and its
// select-data thread (record counts, the select procedure, the flat data and the final history
// table) and reads the same rows with plain sqlite3 calls in the same run. Prints the ratios
// load / plain read (CPU time of every thread, so that a busy machine does not count other
// programs' work; wall times beside them) and the peak memory of the load per sample, each
// against its target. Each case runs in a fresh process, so that its first load is a cold one.
//
// The case's threads all run on one processor (the one it started on), unless --unpinned: on a
// virtual machine one processor reads the same rows up to 1.7 times slower than another at the
// same moment (its share of the host's caches), so CPU times taken on different processors do
// not compare. On one processor the load's readers take turns, and its wall time is then about
// its CPU time; --unpinned shows the elapsed time of the readers side by side.
#include "BenchDatabase.h"
#include "db/sqlite/QuorSqliteConn.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/sqlite/QuorSqliteWriter.h"
#include "db/load/TQuorSelectDataThread.h"
#include "db/sqlite/TQuorSelectDataThreadSqlite.h"
#include "db/sqlite/uQuorDMSQLite.h"
#include "model/TQuorViewerSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sqlite3.h>

namespace {

// CPU seconds of the process so far (all threads, user and system).
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long procStatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').first().toLong();
    return -1;
}

// Makes the kernel's peak RSS start again from the current RSS.
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

const TDateTime T0 = dt::encodeDateTime(2026, 1, 1);

void makeDb(const QString &file, int samples, int channels, bool aligned)
{
    QFile::remove(file);
    TQuorSqliteConn c;
    quorbench::createBenchDatabase(c, file, QStringLiteral(QUOR_SQL_SCRIPT), channels);
    sqlite3 *h = c.Handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO tabRqDataAnalog (id_virtual_channel, date_time, interrupt, alarm_1, alarm_2, value) "
                          "VALUES (?, ?, 0, ?, 0, ?)", -1, &s, nullptr);
    const qint64 t0 = quorsqlite::toDbTime(T0);
    const int perChannel = samples / channels;
    int left = samples;
    for (int ch = 0; ch < channels; ++ch) {
        const int n = ch == channels - 1 ? left : perChannel;
        left -= n;
        // Aligned: every channel at the same minute marks; else each channel has its own offset.
        const qint64 offset = aligned ? 0 : qint64(ch) * 137 + 1;
        for (int i = 0; i < n; ++i) {
            sqlite3_bind_int(s, 1, 1000 + ch);
            sqlite3_bind_int64(s, 2, t0 + qint64(i) * 60000 + offset);
            sqlite3_bind_int(s, 3, i % 50 == 0 ? 1 : 0);
            sqlite3_bind_double(s, 4, 20.0 + (i % 500) * 0.01);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
    }
    sqlite3_finalize(s);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

// The rows of the selection with sqlite3 alone: the procedure's statement per channel, every
// column read.
double plainRead(const QString &file, int channels, TDateTime from, TDateTime to, qint64 &rows)
{
    QElapsedTimer t;
    t.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const char *sql =
        "SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2, t.value, t.value_min, t.value_max, "
        "t.text, NULL, NULL, NULL, n.note, n.id_note IS NOT NULL FROM tabRqDataAnalog t LEFT JOIN tabNotes n ON "
        "n.id_virtual_channel = t.id_virtual_channel AND n.date_time = t.date_time WHERE t.id_virtual_channel = ? "
        "AND t.date_time >= ? AND t.date_time <= ? ORDER BY t.date_time";
    double sink = 0;
    rows = 0;
    for (int ch = 0; ch < channels; ++ch) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        sqlite3_bind_int(s, 1, 1000 + ch);
        sqlite3_bind_int64(s, 2, quorsqlite::toDbTime(from));
        sqlite3_bind_int64(s, 3, quorsqlite::toDbTime(to));
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++rows;
            sink += double(sqlite3_column_int64(s, 0)) + double(sqlite3_column_int64(s, 1)) + sqlite3_column_int(s, 2)
                + sqlite3_column_int(s, 3) + sqlite3_column_int(s, 4) + sqlite3_column_double(s, 5)
                + sqlite3_column_type(s, 6) + sqlite3_column_type(s, 7) + sqlite3_column_type(s, 8)
                + sqlite3_column_type(s, 12) + sqlite3_column_int(s, 13);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    if (sink == 0.123)
        std::puts("");
    return t.elapsed() / 1000.0;
}

struct LoadResult {
    double seconds = 0;
    double cpu = 0;
    long peakKb = 0;
    long baseKb = 0;
    qint64 samples = 0;
    int rows = 0;
    TSelectDataResult result = sdrRunning;
    QString error;
};

// AFresh: the memory is given back to the system first and the peak is measured from there; the
// load then pays for mapping every page it fills, as the first load of a session does.
LoadResult load(const QString &file, int channels, TDateTime from, TDateTime to, bool AFresh)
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
    if (AFresh) {
        malloc_trim(0);
        resetPeak();
    }
    r.baseKb = procStatusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds();
    {
        // The data module as the viewer uses it: SelectDataStart starts the select-data thread,
        // whose results arrive in the completion (and become the module's there).
        std::unique_ptr<TQuorDMBase> dm = TQuorDMSQLite::Create(false);
        TConnParams params;
        params.DriverID = TQuorDMSQLite::DriverID();
        params.Database = file;
        dm->ApplyConnParams(params);
        dm->SetViewerSettings(&settings);
        // The GUI thread waits in its event loop, as the viewer's does, not in a polling loop.
        QEventLoop loop;
        bool done = false;
        TSelectCancelProc cancel;
        std::shared_ptr<TFlatDataLists> lists;
        std::shared_ptr<TFinalDataSet> table;
        dm->SelectDataStart(
            &list, cancel,
            [&](TSelectDataThreadResult *s) {
                done = true;
                r.result = s->GetResult();
                r.error = s->GetErrorMessage();
                lists = s->FlatDataList();
                table = s->FinalDataSet();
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
        r.cpu = cpuSeconds() - cpu0;
        r.peakKb = procStatusKb("VmHWM:");
        if (lists)
            for (int i = 0; i < lists->Count(); ++i)
                r.samples += lists->GetItem(i)->Items.Count();
        if (table)
            r.rows = table->RowCount();
    }
    return r;
}

// Keeps this thread, and the threads it starts from now on, on the processor it runs on.
// Returns that processor, or -1 when it could not be kept.
int pinToCurrentProcessor()
{
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return -1;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0 ? cpu : -1;
}

// One case (aligned or not) in this process: makes its database, reads it plainly and loads it;
// prints its figures. Returns 0 when they met their targets, 1 when not, 3 when a load failed.
int runCase(bool aligned, int samples, int channels, int repeat, bool pinned)
{
    const int cpu = pinned ? pinToCurrentProcessor() : -1;
    if (pinned && cpu < 0)
        std::printf("  (could not keep the case on one processor: its CPU times may not compare)\n");
    QTemporaryDir dir;
    bool allMet = true;
    const QString file = dir.filePath(aligned ? "aligned.sqlite" : "unaligned.sqlite");
    makeDb(file, samples, channels, aligned);
    const TDateTime from = T0, to = T0 + 3650;
    qint64 plainRows = 0;
    plainRead(file, channels, from, to, plainRows);  // warms the file cache
    double bestPlain = 1e9, bestLoad = 1e9, bestPlainCpu = 1e9, bestLoadCpu = 1e9;
    LoadResult first;
    for (int k = 0; k <= repeat; ++k) {
        const double c0 = cpuSeconds();
        bestPlain = std::min(bestPlain, plainRead(file, channels, from, to, plainRows));
        bestPlainCpu = std::min(bestPlainCpu, cpuSeconds() - c0);
        const LoadResult l = load(file, channels, from, to, k == 0);
        if (l.result != sdrDone) {
            std::printf("  load failed: %d %s\n", int(l.result), qPrintable(l.error));
            return 3;
        }
        if (k == 0)
            first = l;
        else {
            bestLoad = std::min(bestLoad, l.seconds);
            bestLoadCpu = std::min(bestLoadCpu, l.cpu);
        }
    }
    const double ratio = bestLoad / bestPlain;
    const double cpuRatio = bestLoadCpu / bestPlainCpu;
    const double firstCpuRatio = first.cpu / bestPlainCpu;
    const double bytesPerSample = double(first.peakKb - first.baseKb) * 1024.0 / double(std::max<qint64>(1, first.samples));
    const auto mark = [&](bool met) {
        allMet = allMet && met;
        return met ? "met" : "MISSED";
    };
    std::printf("%-10s rows read %lld, samples loaded %lld, table rows %d, %s\n", aligned ? "aligned:" : "unaligned:",
                plainRows, first.samples, first.rows,
                cpu >= 0 ? qPrintable(QStringLiteral("all threads on processor %1").arg(cpu)) : "threads on any processor");
    std::printf("           wall time: first load %.3f s, repeated load %.3f s, plain read %.3f s, ratio %.2f\n",
                first.seconds, bestLoad, bestPlain, ratio);
    std::printf("           CPU time of all threads: load %.3f s, plain read %.3f s: ratio %.2f (target <= 1.3) %s\n",
                bestLoadCpu, bestPlainCpu, cpuRatio, mark(cpuRatio <= 1.3));
    std::printf("           CPU time of the first load %.3f s: ratio to the plain read %.2f (target <= 1.3) %s\n",
                first.cpu, firstCpuRatio, mark(firstCpuRatio <= 1.3));
    std::printf("           peak memory of the load %.1f bytes per sample (target <= 50) %s\n", bytesPerSample,
                mark(bytesPerSample <= 50.0));
    std::fflush(stdout);
    QFile::remove(file);
    return allMet ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int samples = 1500000, channels = 100, repeat = 3;
    bool pinned = true;
    QString only;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--samples") && i + 1 < args.size())
            samples = args[++i].toInt();
        else if (args[i] == QLatin1String("--channels") && i + 1 < args.size())
            channels = args[++i].toInt();
        else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--case") && i + 1 < args.size())
            only = args[++i];
        else if (args[i] == QLatin1String("--unpinned"))
            pinned = false;
        else {
            std::fprintf(stderr, "usage: bench_history_load [--samples N] [--channels C] [--repeat R] [--case aligned|unaligned] [--unpinned]\n");
            return 2;
        }
    }
    if (samples <= 0 || channels <= 0 || channels > 100) {
        std::fprintf(stderr, "samples must be > 0 and channels 1..100 (a selection holds at most 100)\n");
        return 2;
    }
    if (only == QLatin1String("aligned") || only == QLatin1String("unaligned"))
        return runCase(only == QLatin1String("aligned"), samples, channels, repeat, pinned);
    if (!only.isEmpty()) {
        std::fprintf(stderr, "--case is aligned or unaligned\n");
        return 2;
    }
    std::printf("history load: %d samples over %d channels (a first load, then the best of %d repeated loads)\n",
                samples, channels, repeat);
    std::fflush(stdout);
    // Each case runs in a process of its own, so that its first load is the first of a process:
    // memory that an earlier load left to the allocator would be reused without being counted.
    bool allMet = true;
    for (const char *c : {"aligned", "unaligned"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList caseArgs{QStringLiteral("--samples"), QString::number(samples), QStringLiteral("--channels"),
                             QString::number(channels), QStringLiteral("--repeat"), QString::number(repeat),
                             QStringLiteral("--case"), QLatin1String(c)};
        if (!pinned)
            caseArgs << QStringLiteral("--unpinned");
        p.start(QCoreApplication::applicationFilePath(), caseArgs);
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() > 1) {
            std::printf("  %s case failed\n", c);
            return 1;
        }
        allMet = allMet && p.exitCode() == 0;
    }
    std::printf("%s\n", allMet ? "[targets met]" : "[TARGET MISSED]");
    return allMet ? 0 : 1;
}
