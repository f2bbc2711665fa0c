// SPDX-License-Identifier: GPL-3.0-or-later
// "ip neigh del ADDRESS dev IFACE" (iproute2). Windows needs "arp -d ADDRESS", or
// DeleteIpNetEntry2 from the IP helper API, which needs no interface name.
#include "NeighbourCache.h"

#include "DetachedCommand.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace p7 {

namespace {

// The interface that holds a local address: the neighbour entry of a module lives there.
QString interfaceOf(const QString& localAddress)
{
    const QHostAddress address(localAddress);
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (entry.ip() == address)
                return iface.name();
    return {};
}

}  // namespace

void ForgetNeighbour(const QString& moduleAddress, const QString& localAddress)
{
    // Only a real address goes on the command line: never an option or a word of a command.
    const QHostAddress module(moduleAddress);
    if (module.isNull() || module.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    const QString iface = interfaceOf(localAddress);
    if (iface.isEmpty())
        return;
    RunDetached(QStringLiteral("ip"), {QStringLiteral("neigh"), QStringLiteral("del"), module.toString(),
                                       QStringLiteral("dev"), iface});
}

}  // namespace p7
