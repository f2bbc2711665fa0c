// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's own IPv4 addresses, from the interface list rather than the host name, so that every
// configured address is found, however many there are.
#include "Unit_ProFun.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace p7 {

std::optional<std::vector<std::string>> GetLocalIPList()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<std::string> addresses;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        addresses.push_back(IntToIPText(ntohl(in->sin_addr.s_addr)));
    }
    freeifaddrs(list);
    return addresses;
}

}  // namespace p7
