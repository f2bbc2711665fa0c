// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a module can hold an address: the one check behind every place that gives a module
// an address (the pages, assign, fleet files, p7ctl write). An address is refused before a
// datagram is sent, with its reason; the texts of the reasons live with the front ends.
#pragma once

#include "Ipv4.h"

#include <cstdint>
#include <optional>

namespace p7 {

enum class AddressRefusal {
    Unspecified,         // 0.0.0.0 (or anything in 0.0.0.0/8): "this host", no module's address
    Loopback,            // in 127.0.0.0/8, outside a loopback scope
    NotLoopback,         // outside 127.0.0.0/8, inside a loopback scope (the demo)
    Multicast,           // 224.0.0.0/4
    Reserved,            // 240.0.0.0/4, the limited broadcast included
    NetworkAddress,      // the network address of its own mask
    BroadcastAddress,    // the broadcast address of its own mask
    BadMask,             // not a run of ones then zeros, or no host address at all
    OutsideGateway,      // the gateway is not in the module's subnet
    GatewayUnusable,     // the gateway itself is 0.x, loopback out of scope, multicast or reserved
    GatewayIsNetwork,    // the gateway is the subnet's network address
    GatewayIsBroadcast,  // the gateway is the subnet's broadcast address
    GatewayIsOwn,        // the gateway is the module's own address
};

// Where the addresses live: the real network, or a loopback scope (127.x.y.0/24 of the demo
// and the tests), where only loopback addresses may be given.
struct AddressScope {
    bool loopback = false;
};

// A module's address fields as values. No gateway (or 0.0.0.0): the module routes nowhere.
struct ModuleAddress {
    Ipv4Address ip;
    std::uint32_t mask = 0xFFFFFF00u;
    std::optional<Ipv4Address> gateway;
};

// A run of ones then zeros with at least one host address (not 0, not 255.255.255.255).
bool IsContiguousMask(std::uint32_t mask);

// The address alone, whatever its mask: 0/8, loopback out of scope, multicast, reserved.
std::optional<AddressRefusal> CheckUnicast(Ipv4Address ip, AddressScope scope);

// The whole set: the address, its mask and its gateway, in that order; the first refusal.
std::optional<AddressRefusal> CheckModuleAddress(const ModuleAddress& address, AddressScope scope);

// Whether the refusal is about the gateway (its field is the one to name).
bool IsGatewayRefusal(AddressRefusal why);

}  // namespace p7
