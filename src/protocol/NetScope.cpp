// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetScope.h"

#include "Unit_ProFun.h"
#include "UpgradePackets.h"

#include <algorithm>

namespace p7 {

std::optional<std::vector<std::string>> NetScope::LocalIPList(const AddressLister& system) const
{
    if (!localAddresses.empty())
        return localAddresses;
    return system ? system() : std::nullopt;
}

std::string NetScope::FindLocalIP(std::string_view address, const AddressLister& system) const
{
    // A segment is told by its third number alone, so 192.168.3.7 would match 127.77.3.1: in a
    // loopback scope only a loopback address is on a segment of its own.
    if (!Reaches(address))
        return {};
    const auto list = LocalIPList(system);
    return list ? p7::FindLocalIP(address, *list) : std::string();
}

bool NetScope::Reaches(std::string_view address) const
{
    return !IsLoopback() || IsLoopbackIP(address);
}

bool NetScope::IsLoopback() const
{
    return !localAddresses.empty() && IsLoopbackIP(broadcastAddress) &&
           std::all_of(localAddresses.begin(), localAddresses.end(),
                       [](const std::string& a) { return IsLoopbackIP(a); });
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
    const auto bytes = IPTextToBytes(address);
    return bytes && (*bytes)[0] == 127;
}

}  // namespace p7
