#pragma once
// The demo's readings of the device families that the data module's writer operations serve
// (RQ and Logger channels), written through those operations as the acquisition service writes
// them: the history in batches, the following readings one at a time.
#include "DemoDatabase.h"
#include "db/QuorBatchBlob.h"
#include "db/uQuorDMBase.h"

#include <memory>

class TDemoReadingWriter {
public:
    explicit TDemoReadingWriter(const QString &ADbFile);
    ~TDemoReadingWriter();

    // True for the data types (database numbering) written here.
    static bool Handles(int ADataType);

    // Collects a reading of the history; FlushHistory sends the collected readings, one batch per
    // kind, and returns how many were stored. Raises on a refused batch.
    void AddHistory(const TDemoChannel &AChannel, const TQuorDbSample &ASample);
    int FlushHistory();
    // Writes one reading now; raises when it is refused.
    void WriteNow(const TDemoChannel &AChannel, const TQuorDbSample &ASample);

private:
    std::unique_ptr<TQuorDMBase> m_dm;
    std::vector<QuorBatchBlob::TRqAnalogRow> m_rqAnalog;
    std::vector<QuorBatchBlob::TRqBinaryRow> m_rqBinary;
    std::vector<QuorBatchBlob::TRqAlarmRow> m_rqAlarm;
    std::vector<QuorBatchBlob::TLoggerAnalogRow> m_loggerAnalog;
    std::vector<QuorBatchBlob::TLoggerBinaryRow> m_loggerBinary;
};
