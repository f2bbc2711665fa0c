// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetScope.h"

#include <algorithm>

namespace p7 {

// Works out which local addresses and networks the PC side uses and which of them can reach a
// given address. Fixed addresses of the scope take precedence over the interface lister, which may
// be unset. LocalNetworks turns either source into subnets, the free FindLocalIP searches them,
// and Reaches keeps a loopback scope from picking a local address for an outside one.
std::optional<std::vector<std::string>> NetScope::LocalIPList(const NetworkLister& system) const
{
    if (!localAddresses.empty())
        return localAddresses;
    const auto networks = system ? system() : std::nullopt;
    if (!networks)
        return std::nullopt;
    std::vector<std::string> addresses;
    for (const Ipv4Subnet& n : *networks)
        addresses.push_back(n.address().text());
    return addresses;
}

std::optional<std::vector<Ipv4Subnet>> NetScope::LocalNetworks(const NetworkLister& system) const
{
    if (localAddresses.empty())
        return system ? system() : std::nullopt;
    std::vector<Ipv4Subnet> networks;
    std::optional<std::vector<Ipv4Subnet>> known;
    for (const std::string& text : localAddresses) {
        const auto address = Ipv4Address::parse(text);
        // A text that is no IPv4 address is dropped, so the result can be shorter than
        // localAddresses.
        if (!address)
            continue;
        if (address->isLoopback()) {
            networks.push_back(Ipv4Subnet::withPrefix(*address, 24));
            continue;
        }
        // The lister is asked at the first fixed address that is not loopback and its answer is
        // kept for the rest; after a failure it is asked again at the next such address.
        if (!known && system)
            known = system();
        Ipv4Subnet network = Ipv4Subnet::withPrefix(*address, 32);
        if (known)
            for (const Ipv4Subnet& n : *known)
                if (n.address() == *address)
                    network = n;
        networks.push_back(network);
    }
    return networks;
}

std::string NetScope::FindLocalIP(std::string_view address, const NetworkLister& system) const
{
    if (!Reaches(address))
        return {};
    const auto networks = LocalNetworks(system);
    return networks ? p7::FindLocalIP(address, *networks) : std::string();
}

bool NetScope::Reaches(std::string_view address) const
{
    return !IsLoopback() || IsLoopbackIP(address);
}

bool NetScope::IsLoopback() const
{
    // all_of holds for an empty list, hence the separate emptiness test. A single outside address,
    // the broadcast one included, makes the scope count as the real network.
    return !localAddresses.empty() && IsLoopbackIP(broadcastAddress) &&
           std::all_of(localAddresses.begin(), localAddresses.end(),
                       [](const std::string& a) { return IsLoopbackIP(a); });
}

std::string FindLocalIP(std::string_view address, const std::vector<Ipv4Subnet>& networks)
{
    const auto ip = Ipv4Address::parse(address);
    if (!ip)
        return {};
    // The first match wins: where networks overlap, list order decides and not the longer prefix.
    for (const Ipv4Subnet& n : networks)
        if (n.contains(*ip))
            return n.address().text();
    return {};
}

bool OnSegmentOf(std::string_view address, std::string_view local, const std::vector<Ipv4Subnet>& networks)
{
    const auto ip = Ipv4Address::parse(address);
    const auto pc = Ipv4Address::parse(local);
    if (!ip || !pc)
        return false;
    // Only the first network whose own address is the PC's decides; a PC address that is not in
    // the list gives false.
    for (const Ipv4Subnet& n : networks)
        if (n.address() == *pc)
            return n.contains(*ip);
    return false;
}

NetScope LoopbackScope(std::string pcAddress, std::string broadcastAddress)
{
    NetScope scope;
    scope.localAddresses = {std::move(pcAddress)};
    scope.broadcastAddress = std::move(broadcastAddress);
    return scope;
}

bool IsLoopbackIP(std::string_view address)
{
    const auto ip = Ipv4Address::parse(address);
    return ip && ip->isLoopback();
}

}  // namespace p7
