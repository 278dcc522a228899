#pragma once
// The benchmarks' measurement database: the embedded schema, one device and its analog
// channels (ids 1000, 1001, ...), opened in c; the caller then fills the readings as its
// measurement needs them.
#include "db/sqlite/QuorSqliteConn.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/sqlite/QuorSqliteWriter.h"

#include <QFile>
#include <QStringList>

namespace quorbench {

inline void createBenchDatabase(TQuorSqliteConn &c, const QString &file, const QString &scriptPath, int channels)
{
    QFile script(scriptPath);
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("creation script not found");
    const QStringList lines = QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'));
    if (!c.Open(file, false))
        qFatal("cannot create %s", qPrintable(file));
    quorsqlite::createObjects(c.Db(), lines, {});
    TQuorSqliteWriter w(c.Db());
    TQuorDbDevice d;
    d.SerialNumber = 7000;
    d.DevName = QStringLiteral("Bench");
    w.InsertDevice(d);
    for (int ch = 0; ch < channels; ++ch) {
        TQuorDbChannel dc;
        dc.IdVirtualChannel = 1000 + ch;
        dc.SerialNumber = 7000;
        dc.PhysChanNumber = ch + 1;
        dc.IdDataType = 1;
        w.InsertChannel(dc);
    }
}

} // namespace quorbench
