#pragma once
// Writing side of the SQLite measurement database: devices, channels, samples, users and user
// views, as the acquisition service and the administration tools keep them. Used by the demo
// database tool and by test fixtures; the viewer itself writes only notes and events.
#include "platform/TDateTime.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <optional>

struct TQuorDbDevice {
    int SerialNumber = 0;
    int IdDevType = 1;          // 1..13
    QString DevName;
    QString UserDevName;
    QString UserDevDesc;
    bool EnabledForViewer = true;
    std::optional<int> SampleRateInSec;
    std::optional<bool> FreshUseKoef;
    std::optional<double> FreshKoef;
    std::optional<int> FreshDelayInSec;
    std::optional<QString> LastSampleFromIp;
};

struct TQuorDbChannel {
    int IdVirtualChannel = 0;   // 0: the database gives the next id
    int SerialNumber = 0;
    int PhysChanNumber = 1;
    int IdDataType = 1;         // 1..16
    QString ChanName;
    QString DataUnit;
    QString UserChanName;
    QString ChanTypeDesc;
    int DecimalPlaces = 1;
    QString BinDesc0;
    QString BinDesc1;
    bool IsOnline = false;
    std::optional<int> BindOnlineToRec;
    bool IsAverageValue = false;
    bool EnabledForViewer = true;
};

// One stored sample; the fields that the channel's table does not hold are ignored.
struct TQuorDbSample {
    TDateTime UtcTime = 0;
    bool Interrupt = false;
    bool Alarm1 = false;
    bool Alarm2 = false;
    double Value = 0;
    std::optional<double> ValueMin;
    std::optional<double> ValueMax;
    QString Text;
    int State = 0;
    QByteArray States;
    int CountedStates = 0;
};

class TQuorSqliteWriter {
public:
    explicit TQuorSqliteWriter(const QSqlDatabase &db) : m_db(db) {}

    void InsertDevice(const TQuorDbDevice &d);
    int InsertChannel(const TQuorDbChannel &c);
    void InsertSample(int idVirtualChannel, int idDataType, const TQuorDbSample &s);
    void SetDeviceWarning(int serialNumber, bool warning);

    int InsertUser(const QString &nick, const QString &password, const QString &name = {},
                   const QString &surname = {});
    int InsertUserGroup(const QString &name);
    void BindGroupUser(int idGroup, int idUser);
    int InsertView(const QString &name);
    void BindViewUser(int idView, int idUser);
    void BindViewGroup(int idView, int idGroup);
    void BindViewDevice(int idView, int serialNumber);
    void SetGlobalConf(bool onlineAcqCompress, bool compressStoreAll, bool userViewsEnabled);

    bool Begin();
    bool Commit();

private:
    QSqlDatabase m_db;
};
