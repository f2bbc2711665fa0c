// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's own IPv4 addresses and their networks, from the interface list rather than the host
// name, so that every configured address is found, however many there are.
#pragma once

#include "Ipv4.h"

#include <optional>
#include <string>
#include <vector>

namespace p7 {

// IPv4 addresses of the interfaces that are up and not loopback, in interface order, all of
// them, each with its netmask. Empty optional when the system cannot list its interfaces (it
// lists none at all, not even loopback). Fits NetScope's NetworkLister.
std::optional<std::vector<Ipv4Subnet>> GetLocalNetworks();

// The addresses alone.
std::optional<std::vector<std::string>> GetLocalIPList();

}  // namespace p7
