// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandPorts.h"

namespace p7 {

// One switch maps a kind to its port, and the other two functions build on it, so a kind added
// there becomes configurable at once.
std::optional<std::uint16_t> ModulePort(int kind)
{
    switch (kind) {
    case KindXB: return SearchPort;
    case KindXC: return XCCmdPort;
    default: return std::nullopt;
    }
}

bool IsConfigurableKind(int kind)
{
    return ModulePort(kind).has_value();
}

std::optional<std::uint16_t> CommandPort(int kind, std::uint8_t code)
{
    if (code == CmdRestart)
        return XCCmdPort;
    return ModulePort(kind);
}

}  // namespace p7
