// SPDX-License-Identifier: GPL-3.0-or-later
// Where the PC's side of the network protocols works: the local addresses it binds and the
// address its broadcasts go to. The default scope is the real network: every IPv4 interface
// that is up and not loopback, broadcasts to 255.255.255.255. A demo hands the UDP service and
// the upgrade engine a scope on loopback addresses of its own, so nothing it sends leaves the
// machine while the same code runs.
#pragma once

#include "Unit_Public.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace p7 {

// Lists the PC's own IPv4 addresses; empty optional when the system cannot list them. The
// protocol core knows no interfaces: net/ lists them (GetLocalIPList), tests hand in their own.
using AddressLister = std::function<std::optional<std::vector<std::string>>()>;

struct NetScope {
    // Fixed local addresses, in binding order; empty: the PC's interfaces, as system lists them.
    std::vector<std::string> localAddresses;
    std::string broadcastAddress = BroadcastIP;

    // The addresses to bind; empty optional when the interfaces cannot be listed.
    std::optional<std::vector<std::string>> LocalIPList(const AddressLister& system) const;
    // The local address on the segment of address, or empty.
    std::string FindLocalIP(std::string_view address, const AddressLister& system) const;
    // Every address of the scope is in 127.0.0.0/8 (the default scope never is).
    bool IsLoopback() const;
    // Whether something may be sent to address: anywhere from the real network, only to a
    // loopback address from a loopback scope.
    bool Reaches(std::string_view address) const;

    bool operator==(const NetScope&) const = default;
};

// One PC address and one address that stands for the segment's broadcast, both loopback.
NetScope LoopbackScope(std::string pcAddress, std::string broadcastAddress);

// A dotted IPv4 address in 127.0.0.0/8.
bool IsLoopbackIP(std::string_view address);

}  // namespace p7
