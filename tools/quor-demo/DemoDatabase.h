#pragma once
// The demo measurement database: devices of every device type with channels of every data type,
// a stretch of history, and the acquisition service's job of appending new samples.
#include "db/sqlite/QuorSqliteWriter.h"
#include "platform/TDateTime.h"

#include <QString>
#include <memory>
#include <vector>

struct TDemoOptions {
    QString OutDir = QStringLiteral("quor-demo");
    int Days = 2;
    int StepSeconds = 60;
    bool Follow = false;
    int IntervalSeconds = 5;
    bool UserViews = false;
    QString DemoPassword = QStringLiteral("demo");
};

struct TDemoChannel {
    int Id = 0;
    int Serial = 0;
    int DataType = 1;        // database numbering 1..16
    bool Online = false;
    bool Average = false;
    double Base = 20;        // analog level
    double Swing = 5;        // analog amplitude
    double AlarmHi = 1e9;    // analog alarm 2 above this
    int Phase = 0;           // spreads the channels' curves
    // The channel whose readings this one carries: an online twin reads what its record
    // channel records (the same sensor), every other channel its own.
    int Source = 0;
};

class TDemoReadingWriter;

class TDemoDatabase {
public:
    explicit TDemoDatabase(const TDemoOptions &o);
    ~TDemoDatabase();

    QString DbFile() const;
    QString ConnFile() const;

    // Makes the file (through the data module's creation of objects), its devices and
    // channels, the history and the connection file. False with a message on failure.
    bool Create(QString &error);
    // Loads the channel list of an existing demo database.
    bool Open(QString &error);
    // Appends one sample at utcNow to every channel; tick counts the calls.
    int AppendNow(int tick);
    // Runs AppendNow every IntervalSeconds until the process is stopped.
    void FollowForever();

private:
    void defineDevices(TQuorSqliteWriter &w);
    TQuorDbSample sampleAt(const TDemoChannel &c, TDateTime t, qint64 index, bool follow);
    bool writeConnFile(QString &error) const;
    // The writer of the channels the data module's writer operations serve (made on first use).
    TDemoReadingWriter &readings();

    TDemoOptions m_o;
    std::vector<TDemoChannel> m_channels;
    std::unique_ptr<TDemoReadingWriter> m_readings;
};
