// The embedded measurement database: a fuzzed file opened as the SQLite module opens a
// connection's file, verified, and its devices and channels read.
#include "FuzzSupport.h"
#include "db/sqlite/QuorSqliteConn.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/sqlite/QuorSqliteWriter.h"
#include "db/sqlite/uQuorDMSQLite.h"
#include "model/TQuorChannelInfoList.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <exception>

namespace {

// A small measurement database made by the program's own schema script: one logger with an
// analog channel and a few samples. scripts/run-fuzz asks for it as the seed.
void makeSeed(const QString &AFile, const QString &AScript)
{
    QFile script(AScript);
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "no schema script %s\n", qPrintable(AScript));
        return;
    }
    QStringList lines;
    QTextStream in(&script);
    while (!in.atEnd())
        lines << in.readLine();
    QFile::remove(AFile);
    TQuorSqliteConn c;
    if (!c.Open(AFile, false))
        return;
    quorsqlite::createObjects(c.Db(), lines, {});
    TQuorSqliteWriter w(c.Db());
    w.Begin();
    TQuorDbDevice d;
    d.SerialNumber = 1001;
    d.IdDevType = 1;
    d.DevName = QStringLiteral("Logger A");
    d.SampleRateInSec = 60;
    w.InsertDevice(d);
    TQuorDbChannel ch;
    ch.IdVirtualChannel = 1;
    ch.SerialNumber = 1001;
    ch.PhysChanNumber = 1;
    ch.IdDataType = 1;
    ch.ChanName = QStringLiteral("Temperature");
    w.InsertChannel(ch);
    for (int i = 0; i < 5; ++i) {
        TQuorDbSample s;
        s.UtcTime = 46000.0 + i / 1440.0;
        s.Value = 20.0 + i;
        w.InsertSample(1, 1, s);
    }
    w.Commit();
    c.Close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quorfuzz::Init(argc, argv);
    const QByteArray seed = qgetenv("QUOR_FUZZ_MAKE_SEED");
    if (!seed.isEmpty())
        makeSeed(QString::fromLocal8Bit(seed), QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_sqlite_script.sql"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    quorfuzz::ClearScratch();
    const QString path = quorfuzz::WriteInput(QStringLiteral("m.db"), data, size);
    TConnParams params;
    params.DriverID = TQuorDMSQLite::DriverID();
    params.Database = path;
    try {
        auto dm = TQuorDMSQLite::Create(false);
        dm->ApplyConnParams(params);
        // As the database kernel connects: the module's tests, then the file's identity and
        // the devices and channels the viewer lists.
        if (dm->ConnectAndVerify() != 0) {
            QString guid;
            dm->GetDbGuid(guid);
            dm->IsRestrictedWriteAvail();
            TQuorChannelInfoList list;
            dm->SelectDevicesVirtChans(false, &list, 0, true, true, 0);
        }
        dm->CloseConn();
    } catch (const std::exception &) {
        // damaged files are refused with a message
    }
    return 0;
}
