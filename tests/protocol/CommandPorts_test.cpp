// SPDX-License-Identifier: GPL-3.0-or-later
// The port each command goes to, by the module's kind.
#include "CommandPorts.h"

#include <gtest/gtest.h>

using namespace p7;

TEST(CommandPorts, EachCommandGoesToThePortItsKindListensOn)
{
    const struct {
        int kind;
        std::uint8_t code;
        std::optional<std::uint16_t> port;
    } cases[] = {
        {KindXB, CmdReadParam, SearchPort},
        {KindXC, CmdReadParam, XCCmdPort},
        {KindXB, CmdFactoryReset, SearchPort},
        {KindXC, CmdFactoryReset, XCCmdPort},
        {KindNone, CmdFactoryReset, std::nullopt},  // not supported: nothing is sent
        {KindNone, CmdReadParam, std::nullopt},
        {KindXA, CmdReadParam, std::nullopt},       // found on no network
        // A restart on its own goes to the XC port, whatever the kind.
        {KindXB, CmdRestart, XCCmdPort},
        {KindXC, CmdRestart, XCCmdPort},
        {KindNone, CmdRestart, XCCmdPort},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandPort(c.kind, c.code), c.port) << c.kind << " code " << int(c.code);
    // A write sequence, its closing restart or end-write included, stays on the module's port.
    EXPECT_EQ(ModulePort(KindXB), SearchPort);
    EXPECT_EQ(ModulePort(KindXC), XCCmdPort);
    EXPECT_EQ(ModulePort(KindNone), std::nullopt);
}
