// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window's commands go and when they may go, without widgets.
#include "CommandRules.h"

#include "TestModules.h"

#include <gtest/gtest.h>

using namespace p7;

namespace {

// Checks the main window's decision functions on hand-built values: which read a row's kind gets,
// whether a network or serial save may go, and which web address opens. row() makes the selected
// module, while network() and serial() make the record of what the page holds. The tests pair the
// two and compare the answer. The default MACs of row() and network() are one address in two
// spellings, so they match unless a test passes another.
Module row(int kind, const char* mac = "00 1A 2B 3C 4D 5E", const char* ip = "10.77.1.10")
{
    return p7test::moduleAt(ip, mac, kind, "10.77.1.1", "255.255.255.255");
}

PageSource network(int kind, const char* mac = "001A2B3C4D5E")
{
    PageSource s;
    s.channel = PageSource::Channel::Network;
    s.kind = kind;
    // The result is dereferenced at once, so mac must be text that parse accepts.
    s.mac = *MacAddress::parse(mac);
    return s;
}

// Sets no MAC, so a page read over serial names no module that a row could match.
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
    EXPECT_EQ(ReadCommandFor(KindXB), ReadCommand::Read);
    EXPECT_EQ(ReadCommandFor(KindXC), ReadCommand::Read);
    // Two different refusals: KindNone is reported as incompatible, KindXA gives no command at
    // all.
    EXPECT_EQ(ReadCommandFor(KindNone), ReadCommand::Incompatible);
    EXPECT_EQ(ReadCommandFor(KindXA), ReadCommand::None);
}

TEST(CommandRules, ANetworkSaveGoesOnlyToTheModuleWhoseReplyIsOnThePage)
{
    // The cases also fix which answer wins. A KindNone row with an XB page gives Nothing, not
    // NotFromThisModule, so button against row counts before row against page. The last case has
    // equal MACs but an XB page for an XC row: the kind must agree too.
    const struct {
        SaveButton button;
        std::optional<Module> row;
        PageSource source;
        NetworkSave expected;
    } cases[] = {
        {SaveButton::XBNet, std::nullopt, network(KindXB), NetworkSave::NoTarget},
        {SaveButton::XCNet, std::nullopt, network(KindXC), NetworkSave::NoTarget},
        {SaveButton::XBNet, row(KindXB), network(KindXB), NetworkSave::Go},
        {SaveButton::XCNet, row(KindXC), network(KindXC), NetworkSave::Go},
        // Kind and button that do not match: nothing.
        {SaveButton::XBNet, row(KindXC), network(KindXC), NetworkSave::Nothing},
        {SaveButton::XCNet, row(KindXB), network(KindXB), NetworkSave::Nothing},
        {SaveButton::XANet, row(KindXB), network(KindXB), NetworkSave::Nothing},
        {SaveButton::XBNet, row(KindNone), network(KindXB), NetworkSave::Nothing},
        // The page shows another module, a serial read, or nothing read at all.
        {SaveButton::XBNet, row(KindXB), network(KindXB, "001A2B3C4D5F"), NetworkSave::NotFromThisModule},
        {SaveButton::XBNet, row(KindXB), serial(KindXB), NetworkSave::NotFromThisModule},
        {SaveButton::XBNet, row(KindXB), PageSource{}, NetworkSave::NotFromThisModule},
        {SaveButton::XCNet, row(KindXC), network(KindXB), NetworkSave::NotFromThisModule},
    };
    // The row may be absent, so the failure text prints -1 for its kind.
    for (const auto& c : cases)
        EXPECT_EQ(CheckNetworkSave(c.button, c.row, c.source), c.expected)
            << "button " << static_cast<int>(c.button) << " row kind " << (c.row ? c.row->kind : -1);
}

TEST(CommandRules, ASerialSaveSendsOnlyWhatASerialReadPutOnThePage)
{
    EXPECT_TRUE(SerialSaveAllowed(SaveButton::XASerial, serial(KindXA)));
    EXPECT_TRUE(SerialSaveAllowed(SaveButton::XBSerial, serial(KindXB)));
    EXPECT_FALSE(SerialSaveAllowed(SaveButton::XASerial, serial(KindXB)));
    EXPECT_FALSE(SerialSaveAllowed(SaveButton::XBSerial, serial(KindXA)));
    // The kind fits the button here; the channel alone refuses it.
    EXPECT_FALSE(SerialSaveAllowed(SaveButton::XBSerial, network(KindXB)));
    EXPECT_FALSE(SerialSaveAllowed(SaveButton::XASerial, PageSource{}));
}

TEST(CommandRules, TheWebPageUsesThePagesPortOnlyForTheModuleOnThePage)
{
    EXPECT_EQ(WebAddress(row(KindXB), network(KindXB), "5555"), "http://10.77.1.10:5555");
    EXPECT_EQ(WebAddress(row(KindXB), network(KindXB), ""), "http://10.77.1.10:80");
    // One differing MAC digit drops the typed 5555 for port 80, the same port an empty field
    // gives.
    EXPECT_EQ(WebAddress(row(KindXB), network(KindXB, "001A2B3C4D5F"), "5555"), "http://10.77.1.10:80");
    EXPECT_EQ(WebAddress(row(KindXC), network(KindXC), "8080"), "http://10.77.1.10:8080");
    EXPECT_EQ(WebAddress(row(KindXB), serial(KindXB), "5555"), "http://10.77.1.10:80");
}
