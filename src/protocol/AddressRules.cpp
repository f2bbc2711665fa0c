// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressRules.h"

namespace p7 {

bool IsContiguousMask(std::uint32_t mask)
{
    const std::uint32_t inverted = ~mask;
    return mask != 0 && mask != 0xFFFFFFFFu && (inverted & (inverted + 1)) == 0;
}

std::optional<AddressRefusal> CheckUnicast(Ipv4Address ip, AddressScope scope)
{
    const std::uint32_t top = ip.value() >> 24;
    if (top == 0)
        return AddressRefusal::Unspecified;
    if (top >= 240)
        return AddressRefusal::Reserved;
    if (top >= 224)
        return AddressRefusal::Multicast;
    if (scope.loopback && !ip.isLoopback())
        return AddressRefusal::NotLoopback;
    if (!scope.loopback && ip.isLoopback())
        return AddressRefusal::Loopback;
    return std::nullopt;
}

std::optional<AddressRefusal> CheckModuleAddress(const ModuleAddress& a, AddressScope scope)
{
    if (auto why = CheckUnicast(a.ip, scope))
        return why;
    if (!IsContiguousMask(a.mask))
        return AddressRefusal::BadMask;
    const Ipv4Subnet subnet(a.ip, a.mask);
    // A /31 has neither network nor broadcast address: both its addresses are hosts.
    const bool hasEnds = subnet.prefixLength() < 31;
    if (hasEnds && a.ip == subnet.network())
        return AddressRefusal::NetworkAddress;
    if (hasEnds && a.ip == subnet.broadcast())
        return AddressRefusal::BroadcastAddress;
    if (!a.gateway || a.gateway->value() == 0)
        return std::nullopt;
    const Ipv4Address gw = *a.gateway;
    if (CheckUnicast(gw, scope))
        return AddressRefusal::GatewayUnusable;
    if (!subnet.contains(gw))
        return AddressRefusal::OutsideGateway;
    if (hasEnds && gw == subnet.network())
        return AddressRefusal::GatewayIsNetwork;
    if (hasEnds && gw == subnet.broadcast())
        return AddressRefusal::GatewayIsBroadcast;
    if (gw == a.ip)
        return AddressRefusal::GatewayIsOwn;
    return std::nullopt;
}

bool IsGatewayRefusal(AddressRefusal why)
{
    switch (why) {
    case AddressRefusal::GatewayUnusable:
    case AddressRefusal::GatewayIsNetwork:
    case AddressRefusal::GatewayIsBroadcast:
    case AddressRefusal::GatewayIsOwn:
    case AddressRefusal::OutsideGateway:
        return true;
    default:
        return false;
    }
}

}  // namespace p7
