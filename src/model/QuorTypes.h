#pragma once
// Small value types shared across the program.
#include "platform/TDateTime.h"

#include <QString>
#include <cstdint>
#include <vector>

// The seven texts of a database connection.
struct TConnParams {
    QString DriverID;   // "MSSQL", "SQLite"; "MySQL" has no module; empty: none
    QString Server;
    QString Port;       // "3306" when not stored
    QString OSAuthent;  // "Yes" / "No"
    QString User_Name;
    QString Password;   // clear text in memory only
    QString Database;

    bool operator==(const TConnParams &) const = default;
};

class TIntList {
public:
    int Add(std::int32_t n) { m_items.push_back(n); return int(m_items.size()) - 1; }
    int IndexOf(std::int32_t n) const
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == n)
                return int(i);
        return -1;
    }
    int Count() const { return int(m_items.size()); }
    std::int32_t operator[](int i) const { return m_items.at(std::size_t(i)); }
    void Clear() { m_items.clear(); }
    void Delete(int i) { m_items.erase(m_items.begin() + i); }
    const std::vector<std::int32_t> &items() const { return m_items; }
protected:
    std::vector<std::int32_t> m_items;
};

class TUniqueIntList : public TIntList {
public:
    int Add(std::int32_t n) { return Exists(n) ? -1 : TIntList::Add(n); }
    bool Exists(std::int32_t n) const { return IndexOf(n) >= 0; }
};

// One earlier version of a sample's note (note history table).
struct TNote {
    TDateTime InsertDate = 0;
    QString UserStr;
    QString NoteText;
};

// Holders filled by the writer/administration operations of the data module.
struct TQuorPropertiesBase {
    bool Enabled = false;
    QString FriendlyName;
    QString Description;
    void ClearBase() { Enabled = false; FriendlyName.clear(); Description.clear(); }
};

struct TQuorDeviceProperties : TQuorPropertiesBase {
    qint64 SerialNumber = 0;
    bool FreshCoefUsed = false;
    double FreshCoef = 0;
    int FreshDelaySec = 0;
    int SampleRateSec = 0;
    QString LastSenderAddress;
    bool BufferedMode = false;
    int BufferedMaxMsgCount = 0;
};

struct TQuorChannelProperties : TQuorPropertiesBase {
    int IdChannel = 0;
    QString DeviceChannelName;
    bool OacConfExists = false;
    bool OacEnabled = false;
    double OacAnalogBias = 0;
    int OacMaxGapSec = 0;
    bool OacEnabledDefault = false;
    double OacAnalogBiasDefault = 0;
    int OacMaxGapSecDefault = 0;
};
