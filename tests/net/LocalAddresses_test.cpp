// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's address list over Qt's interface list gives what the system's own interface list
// says: IPv4 addresses of interfaces that are up and not loopback, in interface order, all of
// them. Checked against getifaddrs, which lists the same interfaces a different way.
#include "LocalAddresses.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

std::vector<std::string> systemList()
{
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr, text, sizeof text);
        addresses.emplace_back(text);
    }
    freeifaddrs(list);
    return addresses;
}

}  // namespace

TEST(LocalAddresses, TheSystemsUpIPv4InterfacesButLoopbackInOrder)
{
    const auto list = p7::GetLocalIPList();
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, systemList());
    for (const std::string& address : *list)
        EXPECT_NE(address.rfind("127.", 0), 0u) << address;
}
