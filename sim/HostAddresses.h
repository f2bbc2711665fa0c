// SPDX-License-Identifier: GPL-3.0-or-later
// Giving this host an address a simulated module has taken, so that it can answer from it. Only
// for hosts that are the module's alone (a namespace of the network lab): it changes the host.
#pragma once

#include <QString>

namespace p7sim {

// Adds ip/prefixLength to the interface whose IPv4 subnet holds ip, else to the first interface
// that is up, has an IPv4 address and is not loopback, with "ip addr add" (argv, no shell; needs
// root). False with the reason in error.
bool addHostAddress(const QString& ip, int prefixLength, QString& error);

}  // namespace p7sim
