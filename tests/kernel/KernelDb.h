#pragma once
// A small measurement database for the kernel tests, made by the creation script, and the
// data module on it.
#include "db/uQuorDMBase.h"
#include "platform/TDateTime.h"

#include <QString>
#include <memory>

namespace kdb {

// Base time of the stored history (UTC; the tests use no time shift).
inline TDateTime t0() { return dt::encodeDateTime(2026, 3, 1, 12, 0, 0); }

enum Ids {
    // device 1001, data logger (device type 0; companion type code 17 = channel 17)
    chRec = 10,     // dtRqAnlg record channel, samples 1..5 at t0 + 0..4 min
    chOnline = 11,  // dtRqAnlg online twin of 10; newest sample "now" with alarm 1
    chBin = 12,     // dtRqBin, states at t0, t0 + 2 min, t0 + 4 min
    chComp = 17,    // dtRqAlrm, the device's companion channel (no samples)
    // device 1002, transmitter (device type 1; companion type code 22 = channel 5)
    chSens = 20,    // dtSensAnlg, samples at t0 + 1 min
    chSensComp = 21,// dtSensAlrm companion, channel 5
    // device 1003 (device type 4: no companion)
    chLone = 30,    // dtSensAnlg without samples
};

void createDb(const QString &AFileName);
// A module on the file, connected and verified for viewing and writing.
std::unique_ptr<TQuorDMBase> module(const QString &AFileName);
// Runs one SQL statement on the file (a second connection).
void exec(const QString &AFileName, const QString &ASql);

} // namespace kdb
