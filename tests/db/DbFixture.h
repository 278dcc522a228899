#pragma once
// A small measurement database made by the creation script, with a few devices and channels
// whose ids and times the tests know.
#include "db/sqlite/QuorSqliteConn.h"
#include "db/sqlite/uQuorDMSQLite.h"
#include "db/sqlite/QuorSqliteWriter.h"
#include "platform/TDateTime.h"
#include "TestEnv.h" // sqliteScriptPath(), sqliteScriptLines()

#include <QString>
#include <QStringList>

namespace quortest {

// Base time of the fixture's samples (UTC).
inline TDateTime fixtureT0() { return dt::encodeDateTime(2026, 3, 1, 12, 0, 0); }

// Channel ids of the fixture.
enum FixtureIds {
    chRec = 10,      // device 1001 (type 1), dtRqAnlg record, phys 1
    chOnline = 11,   // device 1001, dtRqAnlg online, phys 1, bound to 10
    chBin = 12,      // device 1001, dtRqBin, phys 2
    chAlarm = 13,    // device 1001, dtRqAlrm, phys 17
    chSens = 20,     // device 1002 "Alpha" (type 4), dtSensAnlg
    chSensAlrm = 21, // device 1002, dtSensAlrm
    chMul = 30,      // device 999 "Zeta" (type 9), dtMulAnlg averages
    chHidden = 31,   // device 999, disabled for the viewer
};

// Creates the schema in fileName (empty objects only).
void createEmptyDb(const QString &fileName);
// Creates the schema plus the fixture's devices, channels and samples:
// chRec: values 1.0 .. 5.0 at t0 + 0..4 minutes; chOnline: 10.0 at t0 + 4 min and at "now";
// chBin: states 0,1,0 at t0, t0+2min, t0+4min; chAlarm: states bytes 01 02 03 04 at t0 + 1 min,
// 05 06 07 08 at t0 + 3 min; chSens: nothing; chSensAlrm: 0A 0B at t0 - 1 h; chMul: 3 averages.
void createFixtureDb(const QString &fileName);

// Connection parameters of a SQLite file, and a module given them.
TConnParams sqliteParams(const QString &fileName);
std::unique_ptr<TQuorDMBase> sqliteModule(const QString &fileName, bool applyUvFilter = true);

// Collects what a module reports through OnError.
struct ErrorSink {
    QStringList Messages;
    void attach(TQuorDMBase &m)
    {
        m.OnError = [this](QObject *, const QString &msg) { Messages << msg; };
    }
};

} // namespace quortest
