// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's own IPv4 subnets as the device list needs them: a module whose address lies on none
// of them answered a broadcast from outside the PC's networks (typically one fresh from the
// factory). It can still be read and given a new address, since commands go by MAC.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace p7 {

class TUdpSvr;

struct Subnet {
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    bool contains(std::uint32_t ip) const { return (ip & mask) == (address & mask); }
    bool operator==(const Subnet&) const = default;
};

// A dotted-decimal IPv4 address as a number (first octet highest); empty when it is not one.
std::optional<std::uint32_t> ParseIPv4(QStringView text);

// The subnet of each binding address: the netmask its interface gives it; a loopback address
// (a demo's scope) counts its own /24; an address no interface holds counts alone (/32).
std::vector<Subnet> SubnetsOfAddresses(const QStringList& addresses);
// The same for the UDP service's current bindings.
std::vector<Subnet> BindingSubnets(const TUdpSvr& udp);

// Whether ip lies on none of subnets; false when subnets is empty (nothing is known yet).
bool OutsideSubnets(std::uint32_t ip, const std::vector<Subnet>& subnets);

}  // namespace p7
