// SPDX-License-Identifier: GPL-3.0-or-later
// Which UDP port a datagram to a module goes to. XB modules listen for their commands on the
// search port, XC modules on their own command port; a restart on its own goes to the XC port
// for every kind (the XB write sequence ends with a restart on the XB port instead). Every front
// end asks here, so the rule is written once.
#pragma once

#include "Unit_Public.h"

#include <cstdint>
#include <optional>

namespace p7 {

// A kind this program configures over the network (XB, XC): the one rule for it.
bool IsConfigurableKind(int kind);

// The port of a module's reads, factory reset and write sequence (every step of it, the closing
// restart or end-write included). Empty for a kind the program does not configure.
std::optional<std::uint16_t> ModulePort(int kind);

// The port of one command on its own: CmdRestart goes to XCCmdPort whatever the kind, every other
// code to ModulePort(kind).
std::optional<std::uint16_t> CommandPort(int kind, std::uint8_t code);

}  // namespace p7
