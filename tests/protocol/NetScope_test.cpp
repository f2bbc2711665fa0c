// SPDX-License-Identifier: GPL-3.0-or-later
// The scope the UDP service and the upgrade engine work in, and the upgrade's port map: the
// defaults are the real network and ports, a demo's scope stays on loopback.
#include "NetScope.h"
#include "UpgradePackets.h"

#include <gtest/gtest.h>

using namespace p7;

Ipv4Subnet net(const char* text)
{
    return *Ipv4Subnet::parse(text);
}

// Stands for the PC's interfaces, which net/ lists: a /24 at home, a /16 in the plant.
const NetworkLister pcNetworks = [] {
    return std::optional<std::vector<Ipv4Subnet>>({net("192.168.0.9/24"), net("10.1.0.5/16")});
};

TEST(NetScope, TheDefaultIsTheRealNetwork)
{
    const NetScope scope;
    EXPECT_EQ(scope.broadcastAddress, "255.255.255.255");
    EXPECT_EQ(scope.LocalIPList(pcNetworks), (std::vector<std::string>{"192.168.0.9", "10.1.0.5"}));
    EXPECT_FALSE(scope.IsLoopback());
    // Interfaces that cannot be listed, or no way to list them: no address, nothing found.
    const NetworkLister failing = [] { return std::optional<std::vector<Ipv4Subnet>>(); };
    for (const NetworkLister& system : {failing, NetworkLister()}) {
        EXPECT_EQ(scope.LocalIPList(system), std::nullopt);
        EXPECT_EQ(scope.FindLocalIP("192.168.0.50", system), "");
    }
}

TEST(NetScope, TheSegmentIsTheNetmasks)
{
    // A module is on the PC's segment when the network of one of the PC's addresses holds it,
    // by that address's netmask; its third number alone says nothing.
    const NetScope scope;
    struct Case {
        const char* module;
        const char* local;  // the PC address on its segment, empty: none
    } cases[] = {
        {"192.168.0.50", "192.168.0.9"},
        {"10.1.7.20", "10.1.0.5"},    // the plant's /16
        {"10.1.0.20", "10.1.0.5"},
        {"192.168.1.50", ""},         // behind a router, although nothing but the third number differs
        {"10.2.0.5", ""},             // the same third number as the plant's PC, another network
        {"172.16.0.9", ""},
        {"not an address", ""},
    };
    const auto networks = *pcNetworks();
    for (const Case& c : cases) {
        EXPECT_EQ(scope.FindLocalIP(c.module, pcNetworks), c.local) << c.module;
        EXPECT_EQ(FindLocalIP(c.module, networks), c.local) << c.module;
    }
    EXPECT_TRUE(OnSegmentOf("10.1.200.1", "10.1.0.5", networks));
    EXPECT_FALSE(OnSegmentOf("10.1.200.1", "192.168.0.9", networks));  // a segment, but of the other address
    EXPECT_FALSE(OnSegmentOf("10.1.0.1", "10.9.9.9", networks));       // not the PC's address
}

TEST(NetScope, ALoopbackScopeFindsOnlyItsOwnAddress)
{
    const NetScope scope = LoopbackScope("127.77.3.1", "127.77.3.255");
    EXPECT_TRUE(scope.IsLoopback());
    // The PC's interfaces are not asked.
    const NetworkLister unasked = []() -> std::optional<std::vector<Ipv4Subnet>> {
        ADD_FAILURE() << "a fixed scope listed the interfaces";
        return std::nullopt;
    };
    EXPECT_EQ(scope.LocalIPList(unasked), std::vector<std::string>{"127.77.3.1"});
    EXPECT_EQ(scope.FindLocalIP("127.77.3.10", unasked), "127.77.3.1");
    // Whatever network the PC itself has, a target outside the demo's finds no address.
    for (const char* other : {"127.77.4.10", "192.168.3.7", "10.0.3.1"})
        EXPECT_EQ(scope.FindLocalIP(other, pcNetworks), "") << other;
    EXPECT_FALSE(scope.Reaches("192.168.3.7"));
    EXPECT_FALSE(scope.Reaches("255.255.255.255"));
    EXPECT_TRUE(scope.Reaches("127.77.3.10"));
    EXPECT_TRUE(scope.Reaches("127.1.2.3"));
    EXPECT_TRUE(NetScope().Reaches("192.168.3.7"));
    EXPECT_FALSE(LoopbackScope("127.77.3.1", "255.255.255.255").IsLoopback());
    EXPECT_FALSE(LoopbackScope("10.77.3.1", "127.77.3.255").IsLoopback());
    // A fixed address the system knows takes its netmask; one it does not know counts alone.
    NetScope fixed;
    fixed.localAddresses = {"10.1.0.5", "10.9.0.1"};
    EXPECT_EQ(fixed.LocalNetworks(pcNetworks), (std::vector<Ipv4Subnet>{net("10.1.0.5/16"), net("10.9.0.1/32")}));
}

TEST(NetScope, LoopbackAddresses)
{
    struct Case {
        const char* text;
        bool loopback;
    } cases[] = {{"127.0.0.1", true},   {"127.77.0.255", true}, {"127.255.255.255", true},
                 {"128.0.0.1", false},  {"10.127.0.1", false},  {"0.0.0.0", false},
                 {"127.0.0", false},    {"127.0.0.256", false}, {"", false},
                 {"localhost", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsLoopbackIP(c.text), c.loopback) << c.text;
}

TEST(UpgradePortMap, TheDefaultsAreTheRealPorts)
{
    const upgrade::UpgradePortMap map;
    EXPECT_EQ(map.wake, 9);
    EXPECT_EQ(map.bootpServer, 67);
    EXPECT_EQ(map.bootpClient, 68);
    EXPECT_EQ(map.tftpServer, 69);
    EXPECT_EQ(map.transfer, 40300);
    EXPECT_EQ(map.moduleTransfer, 13633);
    EXPECT_EQ(upgrade::FormatPortMap(map), "wake=9,bootps=67,bootpc=68,tftp=69,transfer=40300,module=13633");
    EXPECT_EQ(upgrade::ParsePortMap(""), map);
}

TEST(UpgradePortMap, ReadsBackWhatItWrites)
{
    const upgrade::UpgradePortMap moved{40009, 40067, 40068, 40069, 41300, 14633};
    EXPECT_EQ(upgrade::ParsePortMap(upgrade::FormatPortMap(moved)), moved);
    // Keys in any order; the ones left out keep the real port.
    const auto some = upgrade::ParsePortMap("tftp=1069,wake=1009");
    ASSERT_TRUE(some);
    EXPECT_EQ(some->wake, 1009);
    EXPECT_EQ(some->tftpServer, 1069);
    EXPECT_EQ(some->bootpServer, 67);
    EXPECT_EQ(some->moduleTransfer, 13633);
}

TEST(UpgradePortMap, RefusesWhatIsNoPort)
{
    for (const char* text : {"wake", "wake=", "wake=0", "wake=65536", "wake=-1", "wake=9x", "wake=1,wake=2",
                             "bootp=67", "wake=9,", ",wake=9", "wake=00000009", "wake= 9"})
        EXPECT_FALSE(upgrade::ParsePortMap(text)) << text;
}
