/*
 * Builds the fixture database file and opens it in two ways: as a data module for the code under
 * test and as a plain connection for single statements. createDb must have run on a file before
 * module can verify it. A failed open, verification or statement throws std::runtime_error, so a
 * test stops at the cause.
 */
#include "KernelDb.h"
#include "TestEnv.h"

#include "db/sqlite/QuorSqliteConn.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/sqlite/QuorSqliteWriter.h"
#include "db/sqlite/uQuorDMSQLite.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <optional>
#include <stdexcept>

namespace kdb {

void createDb(const QString &AFileName)
{
    TQuorSqliteConn c;
    if (!c.Open(AFileName, false))
        throw std::runtime_error(c.LastError().toStdString());
    // The tables must exist before the writer inserts into them.
    quorsqlite::createObjects(c.Db(), quortest::sqliteScriptLines(), {});
    TQuorSqliteWriter w(c.Db());
    w.Begin();
    const auto dev = [&](int serial, int idType, const QString &name) {
        TQuorDbDevice d;
        d.SerialNumber = serial;
        d.IdDevType = idType;
        d.DevName = name;
        d.SampleRateInSec = 60;
        d.FreshUseKoef = true;
        d.FreshKoef = 3.0;
        d.FreshDelayInSec = 60;
        w.InsertDevice(d);
    };
    // The stored type id is one above the device type used in code: ids 1, 2 and 5 stand for types
    // 0, 1 and 4.
    dev(1001, 1, "Logger");
    dev(1002, 2, "Transmitter");
    dev(1003, 5, "Probe");
    const auto ch = [&](int id, int serial, int phys, int type, const QString &name, bool online = false,
                        std::optional<int> bind = std::nullopt) {
        TQuorDbChannel c;
        c.IdVirtualChannel = id;
        c.SerialNumber = serial;
        c.PhysChanNumber = phys;
        c.IdDataType = type;
        c.ChanName = name;
        c.IsOnline = online;
        c.BindOnlineToRec = bind;
        c.BinDesc0 = "closed";
        c.BinDesc1 = "open";
        w.InsertChannel(c);
    };
    ch(chRec, 1001, 1, 1, "Temperature");
    // The online twin refers to its record channel by id, so that channel is inserted first.
    ch(chOnline, 1001, 1, 1, "Temperature", true, chRec);
    ch(chBin, 1001, 2, 2, "Door");
    ch(chComp, 1001, 17, 3, "Alarms");
    ch(chSens, 1002, 1, 4, "Temperature");
    ch(chSensComp, 1002, 5, 5, "Alarms");
    ch(chLone, 1003, 1, 4, "Temperature");

    for (int i = 0; i < 5; ++i) {
        TQuorDbSample s;
        s.UtcTime = dt::incMinute(t0(), i);
        // The values run from 1.0 at t0 to 5.0 four minutes later.
        s.Value = 1.0 + i;
        w.InsertSample(chRec, 1, s);
    }
    for (int i = 0; i < 3; ++i) {
        TQuorDbSample s;
        s.UtcTime = dt::incMinute(t0(), 2 * i);
        // The states alternate 0, 1, 0, so each sample is a change.
        s.State = i % 2;
        w.InsertSample(chBin, 2, s);
    }
    TQuorDbSample sens;
    sens.UtcTime = dt::incMinute(t0(), 1);
    sens.Value = 21.5;
    w.InsertSample(chSens, 4, sens);
    TQuorDbSample on;
    // Taken from the current time rather than t0, so that the online value counts as fresh when a
    // test reads it.
    on.UtcTime = quorsqlite::utcNow();
    on.Value = 30.0;
    on.Alarm1 = true;
    w.InsertSample(chOnline, 1, on);
    // All devices, channels and samples become visible together; an exception before this point
    // leaves them uncommitted.
    w.Commit();
}

std::unique_ptr<TQuorDMBase> module(const QString &AFileName)
{
    auto m = TQuorDMSQLite::Create(true);
    m->CreateScriptFileName = quortest::sqliteScriptPath();
    TConnParams p;
    p.DriverID = TQuorDMSQLite::DriverID();
    p.Database = AFileName;
    p.User_Name = QStringLiteral("viewer");
    p.Password = QStringLiteral("s3cret-pass");
    m->ApplyConnParams(p);
    // Only result 2 is accepted; any other means the module cannot be used for the tests.
    if (m->ConnectAndVerify() != 2)
        throw std::runtime_error("fixture database not usable");
    // The answer is not used; the call settles write access before a test gets the module.
    m->IsRestrictedWriteAvail();
    return m;
}

void exec(const QString &AFileName, const QString &ASql)
{
    TQuorSqliteConn c;
    if (!c.Open(AFileName, false))
        throw std::runtime_error(c.LastError().toStdString());
    QSqlQuery q(c.Db());
    if (!q.exec(ASql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

} // namespace kdb
