// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window's commands go and when they may go, without widgets.
#include "CommandRules.h"

#include <gtest/gtest.h>

using namespace p7;

namespace {

RowTarget row(int kind, const char* mac = "00 1A 2B 3C 4D 5E", const char* ip = "10.77.1.10")
{
    const DeviceRow r{ip, "m", mac, "2005", kind, 1};
    return *TargetOf(&r);
}

PageSource network(int kind, const char* compactMac = "001A2B3C4D5E")
{
    PageSource s;
    s.channel = PageSource::Channel::Network;
    s.kind = kind;
    s.compactMac = compactMac;
    return s;
}

PageSource serial(int kind)
{
    PageSource s;
    s.channel = PageSource::Channel::Serial;
    s.kind = kind;
    return s;
}

}  // namespace

TEST(CommandRules, ARowsReadGoesToThePortOfItsKind)
{
    const RowTarget t = row(KindXB);
    EXPECT_EQ(t.compactMac, "001A2B3C4D5E");
    EXPECT_EQ(t.ipIndex, 1);
    EXPECT_FALSE(TargetOf(nullptr));
    EXPECT_EQ(ReadCommandFor(KindXB), ReadCommand::Read);
    EXPECT_EQ(ReadCommandFor(KindXC), ReadCommand::Read);
    EXPECT_EQ(ReadCommandFor(KindNone), ReadCommand::Incompatible);
    EXPECT_EQ(ReadCommandFor(KindXA), ReadCommand::None);
    const ModuleTarget m = ModuleTargetOf(t);
    EXPECT_EQ(m.mac, "001A2B3C4D5E");
    EXPECT_EQ(m.ipIndex, 1);
    EXPECT_EQ(m.kind, KindXB);
}

TEST(CommandRules, ANetworkSaveGoesOnlyToTheModuleWhoseReplyIsOnThePage)
{
    const struct {
        const char* button;
        std::optional<RowTarget> row;
        PageSource source;
        NetworkSave expected;
    } cases[] = {
        {"btn_XBNetSet", std::nullopt, network(KindXB), NetworkSave::NoTarget},
        {"btn_XCNetSet", std::nullopt, network(KindXC), NetworkSave::NoTarget},
        {"btn_XBNetSet", row(KindXB), network(KindXB), NetworkSave::Go},
        {"btn_XCNetSet", row(KindXC), network(KindXC), NetworkSave::Go},
        // Kind and button that do not match: nothing.
        {"btn_XBNetSet", row(KindXC), network(KindXC), NetworkSave::Nothing},
        {"btn_XCNetSet", row(KindXB), network(KindXB), NetworkSave::Nothing},
        {"btn_XASet", row(KindXB), network(KindXB), NetworkSave::Nothing},
        {"btn_XBNetSet", row(KindNone), network(KindXB), NetworkSave::Nothing},
        // The page shows another module, a serial read, or nothing read at all.
        {"btn_XBNetSet", row(KindXB), network(KindXB, "001A2B3C4D5F"), NetworkSave::NotFromThisModule},
        {"btn_XBNetSet", row(KindXB), serial(KindXB), NetworkSave::NotFromThisModule},
        {"btn_XBNetSet", row(KindXB), PageSource{}, NetworkSave::NotFromThisModule},
        {"btn_XCNetSet", row(KindXC), network(KindXB), NetworkSave::NotFromThisModule},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckNetworkSave(c.button, c.row, c.source), c.expected)
            << c.button << " row kind " << (c.row ? c.row->kind : -1);
}

TEST(CommandRules, ASerialSaveSendsOnlyWhatASerialReadPutOnThePage)
{
    EXPECT_TRUE(SerialSaveAllowed("btn_ComSet", serial(KindXA)));
    EXPECT_TRUE(SerialSaveAllowed("btn_XBComSet", serial(KindXB)));
    EXPECT_FALSE(SerialSaveAllowed("btn_ComSet", serial(KindXB)));
    EXPECT_FALSE(SerialSaveAllowed("btn_XBComSet", serial(KindXA)));
    EXPECT_FALSE(SerialSaveAllowed("btn_XBComSet", network(KindXB)));
    EXPECT_FALSE(SerialSaveAllowed("btn_ComSet", PageSource{}));
}

TEST(CommandRules, TheWebPageUsesThePagesPortOnlyForTheModuleOnThePage)
{
    EXPECT_EQ(WebAddress(row(KindXB), network(KindXB), "5555"), "http://10.77.1.10:5555");
    EXPECT_EQ(WebAddress(row(KindXB), network(KindXB), ""), "http://10.77.1.10:80");
    EXPECT_EQ(WebAddress(row(KindXB), network(KindXB, "001A2B3C4D5F"), "5555"), "http://10.77.1.10:80");
    EXPECT_EQ(WebAddress(row(KindXC), network(KindXC), "8080"), "http://10.77.1.10:8080");
    EXPECT_EQ(WebAddress(row(KindXB), serial(KindXB), "5555"), "http://10.77.1.10:80");
}
