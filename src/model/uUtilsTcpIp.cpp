/*
 * Flattens the machine's network interfaces, as Qt reports them, into one list entry per IPv4
 * address, and turns such a list into display text. The filtering by state happens only in the
 * text step, so the list itself also holds loopback interfaces and those that are down.
 */
#include "uUtilsTcpIp.h"

#include "model/QuorExceptions.h"

#include <QNetworkInterface>
#include <QStringList>

void EnumInterfaces(TNetInterfaceList *AList)
{
    try {
        if (!AList)
            throw EQuorBase(QStringLiteral("AList not assigned"));
        // Frees the entries of an earlier call, so raw pointers taken from them become invalid.
        AList->clear();
        const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &ni : all) {
            // Read once per interface and copied to each of its addresses; an interface without an
            // IPv4 address adds no entry.
            const auto flags = ni.flags();
            for (const QNetworkAddressEntry &e : ni.addressEntries()) {
                if (e.ip().protocol() != QAbstractSocket::IPv4Protocol)
                    continue;
                auto info = std::make_unique<TNetInterfaceInfo>();
                info->Address = e.ip().toString();
                info->NetMask = e.netmask().toString();
                info->BroadcastAddress = e.broadcast().isNull() ? QString() : e.broadcast().toString();
                info->IsUp = flags.testFlag(QNetworkInterface::IsUp);
                info->IsBroadcast = flags.testFlag(QNetworkInterface::CanBroadcast);
                info->IsLoopback = flags.testFlag(QNetworkInterface::IsLoopBack);
                AList->push_back(std::move(info));
            }
        }
    } catch (const std::exception &e) {
        throw EQuorBase(QStringLiteral("uUtilsTcpIp.EnumInterfaces(): ") + QString::fromUtf8(e.what()));
    }
}

QString GetLocalIPsText(const TNetInterfaceList &AList)
{
    QStringList out;
    // Empty pointers in the list are skipped; if nothing qualifies, the text is empty.
    for (const auto &i : AList)
        if (i && i->IsUp && !i->IsLoopback)
            out << i->Address;
    return out.join(QStringLiteral(", "));
}

QString GetLocalIPsText()
{
    TNetInterfaceList list;
    EnumInterfaces(&list);
    return GetLocalIPsText(list);
}
