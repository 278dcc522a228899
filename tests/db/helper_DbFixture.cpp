/*
 * Builds the databases the tests read and the module that reads them. The fixture is made in two
 * steps: the creation script lays down the schema, then a second connection writes devices,
 * channels and samples through one writer between Begin and Commit. Devices go in before their
 * channels and channels before their samples, so the parent of a row is already there. Sample
 * times hang on the fixed base time, except for one sample written at the current time.
 */
#include "DbFixture.h"

#include "db/sqlite/QuorSqliteProcs.h"

#include <QFile>
#include <QTextStream>
#include <stdexcept>

namespace quortest {

void createEmptyDb(const QString &fileName)
{
    TQuorSqliteConn c;
    if (!c.Open(fileName, false))
        throw std::runtime_error(c.LastError().toStdString());
    quorsqlite::createObjects(c.Db(), sqliteScriptLines(), {});
}

void createFixtureDb(const QString &fileName)
{
    createEmptyDb(fileName);
    TQuorSqliteConn c;
    c.Open(fileName, false);
    TQuorSqliteWriter w(c.Db());
    w.Begin();
    TQuorDbDevice d;
    d.SerialNumber = 1001; d.IdDevType = 1; d.DevName = "Logger A"; d.SampleRateInSec = 60;
    d.FreshUseKoef = true; d.FreshKoef = 2.0; d.FreshDelayInSec = 10;
    w.InsertDevice(d);
    // Assigning {} clears the first device's coefficient and delay settings, which would otherwise
    // carry over into this one.
    d = {}; d.SerialNumber = 1002; d.IdDevType = 4; d.DevName = "Dunmo"; d.UserDevName = "Alpha";
    w.InsertDevice(d);
    d = {}; d.SerialNumber = 999; d.IdDevType = 9; d.DevName = "Zeta";
    w.InsertDevice(d);

    // Builds a channel with the defaults the fixture shares. The c inside is the channel and hides
    // the connection c outside. Of the types used here, type 1 alone gets a unit.
    auto ch = [&](int id, int serial, int phys, int type, const QString &name, bool online = false,
                  std::optional<int> bind = std::nullopt) {
        TQuorDbChannel c;
        c.IdVirtualChannel = id; c.SerialNumber = serial; c.PhysChanNumber = phys; c.IdDataType = type;
        c.ChanName = name; c.DataUnit = type == 1 ? "°C" : ""; c.IsOnline = online; c.BindOnlineToRec = bind;
        c.BinDesc0 = "off"; c.BinDesc1 = "on";
        return c;
    };
    w.InsertChannel(ch(chRec, 1001, 1, 1, "Temperature"));
    w.InsertChannel(ch(chOnline, 1001, 1, 1, "Temperature", true, chRec));
    w.InsertChannel(ch(chBin, 1001, 2, 2, "Door"));
    w.InsertChannel(ch(chAlarm, 1001, 17, 3, "Alarms"));
    w.InsertChannel(ch(chSens, 1002, 1, 4, "Temperature"));
    w.InsertChannel(ch(chSensAlrm, 1002, 10, 5, "Dunmo alarms"));
    TQuorDbChannel mul = ch(chMul, 999, 1, 9, "Average");
    mul.IsAverageValue = true;
    w.InsertChannel(mul);
    TQuorDbChannel hidden = ch(chHidden, 999, 2, 9, "Hidden");
    hidden.EnabledForViewer = false;
    w.InsertChannel(hidden);

    const TDateTime t0 = fixtureT0();
    for (int i = 0; i < 5; ++i) {
        // Alarm2 is set on the last sample alone, the one with value 5.0 at t0 + 4 min.
        TQuorDbSample s; s.UtcTime = dt::incMinute(t0, i); s.Value = 1.0 + i; s.Alarm2 = i == 4;
        w.InsertSample(chRec, 1, s);
    }
    TQuorDbSample on; on.UtcTime = dt::incMinute(t0, 4); on.Value = 10.0;
    w.InsertSample(chOnline, 1, on);
    // The time of this sample changes from run to run, so a test can look for it near the present
    // but cannot compare it with a constant.
    on.UtcTime = quorsqlite::utcNow(); on.Value = 11.0; on.Alarm1 = true;
    w.InsertSample(chOnline, 1, on);
    for (int i = 0; i < 3; ++i) {
        TQuorDbSample s; s.UtcTime = dt::incMinute(t0, 2 * i); s.State = i % 2;
        w.InsertSample(chBin, 2, s);
    }
    TQuorDbSample a; a.UtcTime = dt::incMinute(t0, 1); a.States = QByteArray("\x01\x02\x03\x04", 4); a.State = 1;
    w.InsertSample(chAlarm, 3, a);
    // The sample object is used again: State stays 1, and just the time and the bytes change.
    a.UtcTime = dt::incMinute(t0, 3); a.States = QByteArray("\x05\x06\x07\x08", 4);
    w.InsertSample(chAlarm, 3, a);
    TQuorDbSample sa; sa.UtcTime = dt::incHour(t0, -1); sa.States = QByteArray("\x0a\x0b", 2);
    w.InsertSample(chSensAlrm, 5, sa);
    for (int i = 0; i < 3; ++i) {
        // The value lies in the middle of its range: 20 in 19..21, then 21 in 20..22, then 22 in
        // 21..23.
        TQuorDbSample s; s.UtcTime = dt::incMinute(t0, i); s.Value = 20 + i; s.ValueMin = 19 + i; s.ValueMax = 21 + i;
        w.InsertSample(chMul, 9, s);
    }
    w.Commit();
}

TConnParams sqliteParams(const QString &fileName)
{
    TConnParams p;
    p.DriverID = TQuorDMSQLite::DriverID();
    p.Database = fileName;
    return p;
}

std::unique_ptr<TQuorDMBase> sqliteModule(const QString &fileName, bool applyUvFilter)
{
    auto m = TQuorDMSQLite::Create(applyUvFilter);
    m->CreateScriptFileName = sqliteScriptPath();
    m->ApplyConnParams(sqliteParams(fileName));
    return m;
}

} // namespace quortest
