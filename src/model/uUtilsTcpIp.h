#pragma once
// The machine's IPv4 interfaces and the local addresses shown to the user.
#include <QString>
#include <memory>
#include <vector>

class TNetInterfaceInfo {
public:
    QString Address;          // dotted IPv4 texts
    QString NetMask;
    QString BroadcastAddress; // empty when the interface has none
    bool IsUp = false;
    bool IsBroadcast = false;
    bool IsLoopback = false;
};

using TNetInterfaceList = std::vector<std::unique_ptr<TNetInterfaceInfo>>;

// Clears AList and fills it with one entry per IPv4 address of every interface. Failures are
// raised as "uUtilsTcpIp.EnumInterfaces(): " and the cause.
void EnumInterfaces(TNetInterfaceList *AList);
// Addresses of the interfaces that are up and not loopback, in list order, joined by ", ".
QString GetLocalIPsText(const TNetInterfaceList &AList);
QString GetLocalIPsText();
