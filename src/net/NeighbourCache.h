// SPDX-License-Identifier: GPL-3.0-or-later
// A module may have moved to another MAC or address since the PC last spoke to it, and the PC's
// neighbour (ARP) entry would still send its web page's traffic to the old one.
#pragma once

#include <QString>

namespace p7 {

// Forgets the neighbour entry of moduleAddress on the interface that holds localAddress (the
// binding the module was found on). Started without waiting and without a shell; without the
// rights it fails, which only means the entry stays.
void ForgetNeighbour(const QString& moduleAddress, const QString& localAddress);

}  // namespace p7
