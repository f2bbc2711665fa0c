// SPDX-License-Identifier: GPL-3.0-or-later
// Which local address the system would send from to reach an address beyond the PC's own
// networks: the routing table asked through a connected UDP socket, which sends nothing.
#pragma once

#include "Ipv4.h"

#include <QString>

#include <functional>

namespace p7 {

struct SourceLookup {
    QString source;  // the PC's address the system would send from; empty: no route
    QString error;   // why there is none ("Network unreachable")
};

// Asks the system's routing table; never sends a datagram.
SourceLookup SystemSourceFor(Ipv4Address destination);

// The lookup a range search uses: the system's, or a test's own.
using SourceFinder = std::function<SourceLookup(Ipv4Address)>;

}  // namespace p7
