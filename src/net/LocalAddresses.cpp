// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalAddresses.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace p7 {

std::optional<std::vector<std::string>> GetLocalIPList()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    // Every system has at least its loopback interface: none at all means the list failed.
    if (interfaces.isEmpty())
        return std::nullopt;
    std::vector<std::string> addresses;
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : i.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.push_back(entry.ip().toString().toStdString());
    }
    return addresses;
}

}  // namespace p7
