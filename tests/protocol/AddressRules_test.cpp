// SPDX-License-Identifier: GPL-3.0-or-later
// The address check every front end shares: a table of addresses, masks and gateways, each
// refused with its own reason or taken, on the real network and in a loopback scope.
#include "AddressRules.h"

#include <gtest/gtest.h>

using namespace p7;

namespace {

struct Case {
    const char* ip;
    const char* mask;
    const char* gateway;  // empty: none
    bool loopback;
    std::optional<AddressRefusal> why;
};

std::uint32_t maskOf(const char* text)
{
    return Ipv4Address::parse(text)->value();
}

}  // namespace

TEST(AddressRules, EachAddressIsRefusedWithItsReasonOrTaken)
{
    using R = AddressRefusal;
    const Case cases[] = {
        {"10.0.0.21", "255.255.255.0", "10.0.0.1", false, std::nullopt},
        {"10.88.1.255", "255.255.0.0", "10.88.0.1", false, std::nullopt},  // a host of a /16
        {"10.0.0.21", "255.255.255.0", "", false, std::nullopt},
        {"10.0.0.21", "255.255.255.0", "0.0.0.0", false, std::nullopt},    // no gateway
        {"0.0.0.0", "255.255.255.0", "", false, R::Unspecified},
        {"0.1.2.3", "255.255.255.0", "", false, R::Unspecified},
        {"127.0.0.5", "255.0.0.0", "", false, R::Loopback},
        {"127.77.3.20", "255.255.255.0", "127.77.3.1", true, std::nullopt},  // the demo's scope
        {"10.0.0.21", "255.255.255.0", "", true, R::NotLoopback},
        {"224.0.0.1", "255.255.255.0", "", false, R::Multicast},
        {"239.255.255.250", "255.255.255.0", "", false, R::Multicast},
        {"240.0.0.1", "255.255.255.0", "", false, R::Reserved},
        {"255.255.255.255", "255.255.255.0", "", false, R::Reserved},
        {"10.88.1.255", "255.255.255.0", "", false, R::BroadcastAddress},
        {"10.88.1.0", "255.255.255.0", "", false, R::NetworkAddress},
        {"10.88.0.0", "255.255.0.0", "", false, R::NetworkAddress},
        {"10.0.0.21", "255.0.255.0", "", false, R::BadMask},
        {"10.0.0.21", "0.0.0.0", "", false, R::BadMask},
        {"10.0.0.21", "255.255.255.255", "", false, R::BadMask},
        {"10.0.0.1", "255.255.255.254", "10.0.0.0", false, std::nullopt},  // a /31: both are hosts
        {"10.0.1.21", "255.255.255.0", "10.0.0.1", false, R::OutsideGateway},
        {"10.88.1.21", "255.255.255.0", "10.88.1.0", false, R::GatewayIsNetwork},
        {"10.88.1.21", "255.255.255.0", "10.88.1.255", false, R::GatewayIsBroadcast},
        {"10.88.1.21", "255.255.255.0", "10.88.1.21", false, R::GatewayIsOwn},
        {"10.88.1.21", "255.255.255.0", "224.0.0.1", false, R::GatewayUnusable},
        {"127.77.3.20", "255.255.255.0", "10.0.0.1", true, R::GatewayUnusable},
    };
    for (const Case& c : cases) {
        ModuleAddress a{*Ipv4Address::parse(c.ip), maskOf(c.mask), std::nullopt};
        if (*c.gateway)
            a.gateway = *Ipv4Address::parse(c.gateway);
        EXPECT_EQ(CheckModuleAddress(a, AddressScope{c.loopback}), c.why)
            << c.ip << " / " << c.mask << " gw " << c.gateway << (c.loopback ? " (loopback)" : "");
        if (c.why) {
            EXPECT_EQ(IsGatewayRefusal(*c.why), *c.why >= R::OutsideGateway && *c.why <= R::GatewayIsOwn) << c.ip;
        }
    }
}

TEST(AddressRules, MasksAreRunsOfOnesWithAHost)
{
    for (const char* good : {"255.0.0.0", "255.255.0.0", "255.255.255.0", "255.255.255.252", "128.0.0.0"})
        EXPECT_TRUE(IsContiguousMask(maskOf(good))) << good;
    for (const char* bad : {"0.0.0.0", "255.255.255.255", "255.0.255.0", "0.255.255.255", "255.255.253.0"})
        EXPECT_FALSE(IsContiguousMask(maskOf(bad))) << bad;
}
