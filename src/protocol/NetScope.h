// SPDX-License-Identifier: GPL-3.0-or-later
// Where the PC's side of the network protocols works: the local addresses it binds, the networks
// they are on and the address its broadcasts go to. The default scope is the real network: every
// IPv4 interface that is up and not loopback, broadcasts to 255.255.255.255. A demo hands the UDP
// service and the upgrade engine a scope on loopback addresses of its own, so nothing it sends
// leaves the machine while the same code runs.
#pragma once

#include "Ipv4.h"
#include "Unit_Public.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace p7 {

// Lists the PC's own IPv4 addresses, each with its interface's netmask (Ipv4Subnet::address()
// is the PC's address); empty optional when the system cannot list them. The protocol core
// knows no interfaces: net/ lists them (GetLocalNetworks), tests hand in their own.
using NetworkLister = std::function<std::optional<std::vector<Ipv4Subnet>>()>;

struct NetScope {
    // Fixed local addresses, in binding order; empty: the PC's interfaces, as system lists them.
    std::vector<std::string> localAddresses;
    std::string broadcastAddress = BroadcastIP;

    // The addresses to bind; empty optional when the interfaces cannot be listed.
    std::optional<std::vector<std::string>> LocalIPList(const NetworkLister& system) const;
    // The networks of those addresses: the netmask the system gives each; a fixed loopback
    // address (a demo) counts its /24, a fixed address the system does not know counts alone.
    std::optional<std::vector<Ipv4Subnet>> LocalNetworks(const NetworkLister& system) const;
    // The local address whose network holds address, or empty.
    std::string FindLocalIP(std::string_view address, const NetworkLister& system) const;
    // Every address of the scope is in 127.0.0.0/8 (the default scope never is).
    bool IsLoopback() const;
    // Whether something may be sent to address: anywhere from the real network, only to a
    // loopback address from a loopback scope.
    bool Reaches(std::string_view address) const;

    bool operator==(const NetScope&) const = default;
};

// The PC address among networks whose network holds address; empty when none does. A module is
// on the PC's segment exactly when one is found: the rule of the device list's mark and of the
// firmware upgrade alike.
std::string FindLocalIP(std::string_view address, const std::vector<Ipv4Subnet>& networks);
// Whether address lies on the network of the PC address local.
bool OnSegmentOf(std::string_view address, std::string_view local, const std::vector<Ipv4Subnet>& networks);

// One PC address and one address that stands for the segment's broadcast, both loopback.
NetScope LoopbackScope(std::string pcAddress, std::string broadcastAddress);

// A dotted IPv4 address in 127.0.0.0/8.
bool IsLoopbackIP(std::string_view address);

}  // namespace p7
