// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalAddresses.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace p7 {

// Walks Qt's interface list and collects the IPv4 addresses with their prefixes; GetLocalIPList
// reduces the same result to text. An empty optional means that listing failed, an empty vector
// that no address qualified, and callers must keep the two apart.
std::optional<std::vector<Ipv4Subnet>> GetLocalNetworks()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    // Every system has at least its loopback interface: none at all means the list failed.
    if (interfaces.isEmpty())
        return std::nullopt;
    std::vector<Ipv4Subnet> networks;
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : i.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const int prefix = entry.prefixLength();
            // A prefix outside 0 to 32 becomes 32, a network of the address alone: 24 stays 24, -1
            // gives 32.
            networks.push_back(Ipv4Subnet::withPrefix(Ipv4Address(entry.ip().toIPv4Address()),
                                                      prefix >= 0 && prefix <= 32 ? prefix : 32));
        }
    }
    return networks;
}

std::optional<std::vector<std::string>> GetLocalIPList()
{
    const auto networks = GetLocalNetworks();
    // Passes the failure on instead of turning it into an empty list.
    if (!networks)
        return std::nullopt;
    std::vector<std::string> addresses;
    // Keeps the order of GetLocalNetworks and drops no duplicates.
    for (const Ipv4Subnet& n : *networks)
        addresses.push_back(n.address().text());
    return addresses;
}

}  // namespace p7
