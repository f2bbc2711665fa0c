// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated module without sockets, on a clock of the test's own: what it reports in its search
// reply and where it answers from as blocks are written and it restarts, its silence while it
// restarts, the scripted faults, and the counts of what reached it.
#include "UdpModule.h"

#include "ParamLayout.h"
#include "UdpDatagrams.h"
#include "Unit_ProFun.h"

#include <gtest/gtest.h>

#include <functional>

using namespace p7;
using namespace p7sim;

namespace {

// Drives UdpModule directly, with no sockets and no waiting. A test builds datagrams with the
// helpers below, passes them to handle with the port they arrive on and a time in milliseconds,
// and checks the replies it returns: their bytes, source address and delay. It then looks at what
// stayed behind in the module, such as its blocks, its log of received commands and its counts.
// Time moves only through the argument of handle, and the order of calls matters because writes
// and restarts change what later calls see.
constexpr std::array<std::uint8_t, 6> OwnMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x05};
constexpr std::array<std::uint8_t, 6> OtherMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x99};
// The command builders take a MAC as hex text while the config takes bytes. Each text has to match
// its array above, or a command would be addressed to a different module than the test means.
const std::string OwnMacText = "020000000005";
const std::string OtherMacText = "020000000099";
const std::string StartIp = "10.0.0.5";

// The login is the factory one, the same that command() and framed() send, so their datagrams pass
// the module's login check. restartMs is left at its default of 0, so a module made from this
// answers again right after a restart.
UdpModuleConfig configOf(DevKind kind = KindXB)
{
    UdpModuleConfig c;
    c.ip = StartIp;
    c.mac = OwnMac;
    c.name = "Start name";
    c.kind = kind;
    c.user = FactoryLoginUser();
    c.password = FactoryLoginPassword();
    return c;
}

Bytes command(std::uint8_t code, const std::string& mac = OwnMacText)
{
    // The result is dereferenced without a check, so the MAC text and login have to be ones the
    // builder accepts.
    return *udp::BuildCommand(code, mac, FactoryLoginUser(), FactoryLoginPassword());
}

Bytes framed(std::uint8_t code, const Bytes& block, const std::string& mac = OwnMacText)
{
    return *udp::BuildFramedWrite(code, mac, FactoryLoginUser(), FactoryLoginPassword(), block);
}

// The module's base block with a name, a static address or DHCP.
Bytes baseWith(const UdpModule& m, const std::string& name, const std::string& ip, bool isStatic = true)
{
    // Starts from a copy of the module's current block, so whatever is not set here, such as its
    // MAC and mask, is written back unchanged.
    Bytes b = m.base();
    TextToBytes(name, std::span<std::uint8_t>(b).subspan(layout::BaseModName, layout::BaseModNameLen));
    EXPECT_TRUE(IPTextToBytesLE(ip, std::span<std::uint8_t, 4>(b.data() + layout::BaseStaticIP, 4)));
    // Sets the whole byte, not just the one bit. The address above is stored for DHCP too, which
    // lets a test show that the module ignores it then.
    b[layout::BaseAddrType] = isStatic ? layout::BaseStaticBit : 0;
    return b;
}

Bytes ack(std::uint8_t code) { return udp::BuildAnswer(code, udp::VerdictAck); }

struct Seen {
    std::string ip, name, from;
};

// What a search finds now: the address and name the reply reports, and where it came from.
Seen search(UdpModule& m, std::int64_t nowMs)
{
    // Anything but exactly one reply gives an empty Seen, which then fails the caller's comparison
    // with a real address. So nowMs has to lie after any restart silence.
    const auto replies = m.handle(udp::BuildSearchRequest(), SearchPort, nowMs);
    if (replies.size() != 1)
        return {};
    const auto decoded = udp::DecodeSearchReply(replies[0].bytes, m.answerPort());
    return decoded ? Seen{decoded->ip, decoded->name, replies[0].fromIp} : Seen{};
}

// Each row runs its steps on a new module at times 1 to 3 and searches at time 10. The reported
// address, the source of the reply and currentIp() have to agree, so a module that reports one
// address and answers from another fails.
TEST(SimModule, ReportsItsNameAtOnceAndAWrittenAddressFromItsRestartOn)
{
    struct Case {
        const char* name;
        DevKind kind;
        std::function<void(UdpModule&)> steps;
        Seen expected;
    };
    const Case cases[] = {
        {"name written", KindXB,
         [](UdpModule& m) { m.handle(framed(CmdWriteBase, baseWith(m, "Line-3", StartIp)), SearchPort, 1); },
         {StartIp, "Line-3", StartIp}},
        {"address written, no restart yet", KindXB,
         [](UdpModule& m) { m.handle(framed(CmdWriteBase, baseWith(m, "Line-3", "10.0.0.77")), SearchPort, 1); },
         {StartIp, "Line-3", StartIp}},
        {"address written and restarted", KindXB,
         [](UdpModule& m) {
             m.handle(framed(CmdWriteBase, baseWith(m, "Line-3", "10.0.0.77")), SearchPort, 1);
             m.handle(command(CmdRestart), XCCmdPort, 2);
         },
         {"10.0.0.77", "Line-3", "10.0.0.77"}},
        {"XC: end-write commits with a restart", KindXC,
         [](UdpModule& m) {
             m.handle(framed(CmdWriteBase, baseWith(m, "C", "10.0.0.78")), XCCmdPort, 1);
             m.handle(command(CmdEndWrite), XCCmdPort, 2);
         },
         {"10.0.0.78", "C", "10.0.0.78"}},
        {"XB: end-write is no restart", KindXB,
         [](UdpModule& m) {
             m.handle(framed(CmdWriteBase, baseWith(m, "B", "10.0.0.78")), SearchPort, 1);
             m.handle(command(CmdEndWrite), SearchPort, 2);
         },
         {StartIp, "B", StartIp}},
        {"DHCP keeps the address it had", KindXB,
         [](UdpModule& m) {
             m.handle(framed(CmdWriteBase, baseWith(m, "D", "10.0.0.79", false)), SearchPort, 1);
             m.handle(command(CmdRestart), XCCmdPort, 2);
         },
         {StartIp, "D", StartIp}},
        {"factory reset goes back to the configured address", KindXB,
         [](UdpModule& m) {
             m.handle(framed(CmdWriteBase, baseWith(m, "Moved", "10.0.0.77")), SearchPort, 1);
             m.handle(command(CmdRestart), XCCmdPort, 2);
             m.handle(command(CmdFactoryReset), SearchPort, 3);
         },
         {StartIp, "Start name", StartIp}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UdpModule m(configOf(c.kind));
        c.steps(m);
        const Seen seen = search(m, 10);
        EXPECT_EQ(seen.ip, c.expected.ip);
        EXPECT_EQ(seen.name, c.expected.name);
        EXPECT_EQ(seen.from, c.expected.from);
        EXPECT_EQ(m.currentIp(), c.expected.ip);
    }
}

// The verdict on a restart leaves from the address the command reached; all that follows, from
// the new one, with the mask written.
TEST(SimModule, AnswersTheRestartFromTheOldAddressAndEverythingAfterFromTheNew)
{
    UdpModule m(configOf());
    Bytes base = baseWith(m, "N", "10.0.9.21");
    ASSERT_TRUE(IPTextToBytesLE("255.255.0.0", std::span<std::uint8_t, 4>(base.data() + layout::BaseSubnetMask, 4)));
    m.handle(framed(CmdWriteBase, base), SearchPort, 1);
    EXPECT_EQ(m.currentPrefixLength(), 24);  // the block's mask counts from the restart on too
    const auto restart = m.handle(command(CmdRestart), XCCmdPort, 2);
    ASSERT_EQ(restart.size(), 1u);
    EXPECT_EQ(restart[0].bytes, ack(CmdRestart));
    EXPECT_EQ(restart[0].fromIp, StartIp);
    // With a restart time of 0 the read one millisecond later is answered, and it shows that
    // commands, not just searches, now leave from the new address.
    const auto read = m.handle(command(CmdReadParam), SearchPort, 3);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].fromIp, "10.0.9.21");
    EXPECT_EQ(m.currentPrefixLength(), 16);
}

// A stale sender names its new address from its restart on, yet everything leaves from the old.
TEST(SimModule, AStaleSenderNamesItsNewAddressButAnswersFromItsOld)
{
    UdpModuleConfig c = configOf();
    c.fault = UdpFault::StaleSender;
    UdpModule m(c);
    m.handle(framed(CmdWriteBase, baseWith(m, "S", "10.0.0.77")), SearchPort, 1);
    m.handle(command(CmdRestart), XCCmdPort, 2);
    const Seen seen = search(m, 10);
    EXPECT_EQ(seen.ip, "10.0.0.77");
    EXPECT_EQ(seen.from, StartIp);
    const auto read = m.handle(command(CmdReadParam), SearchPort, 11);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].fromIp, StartIp);
}

// After a restart, also that of a factory reset or an XC end-write, nothing is answered for
// restartMs; the restart itself is acknowledged first.
TEST(SimModule, IsSilentForItsRestartTime)
{
    struct Case {
        const char* name;
        DevKind kind;
        std::uint8_t code;
    } cases[] = {
        {"restart", KindXB, CmdRestart},
        {"factory reset", KindXB, CmdFactoryReset},
        {"XC end-write", KindXC, CmdEndWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UdpModuleConfig config = configOf(c.kind);
        config.restartMs = 1000;
        UdpModule m(config);
        // With restartMs 1000 and the restart at 5000, the module is silent from 5000 to 5999 and
        // answers again at exactly 6000. The calls below test both ends of that span, t0 + 999 and
        // t0 + 1000.
        const std::int64_t t0 = 5000;
        const auto restarted = m.handle(command(c.code), XCCmdPort, t0);
        ASSERT_EQ(restarted.size(), 1u);
        EXPECT_EQ(restarted[0].bytes, ack(c.code));
        EXPECT_TRUE(m.handle(udp::BuildSearchRequest(), SearchPort, t0).empty());
        EXPECT_TRUE(m.handle(command(CmdReadParam), m.answerPort(), t0 + 999).empty());
        // A command that arrives during the silence gets no reply but is still logged, with an
        // outcome of its own.
        EXPECT_EQ(m.received().back().outcome, "restarting");
        EXPECT_EQ(search(m, t0 + 1000).ip, StartIp);
        EXPECT_EQ(m.handle(command(CmdReadParam), m.answerPort(), t0 + 1000).size(), 1u);
    }
    UdpModule quick(configOf());  // restartMs 0: answers at once
    quick.handle(command(CmdRestart), XCCmdPort, 7);
    EXPECT_EQ(search(quick, 7).ip, StartIp);
}

// Each row sends one datagram to a module with one fault and checks every effect of it: the
// replies, whether each block was kept, and the log entry. Rows whose datagram the fault does not
// concern show that the fault stays limited to its own command.
TEST(SimModule, ShowsTheScriptedFaultsAndLogsThem)
{
    struct Expected {
        Bytes bytes;
        std::string from;
        std::int64_t delayMs;
    };
    struct Case {
        const char* name;
        std::function<void(UdpModuleConfig&)> fault;
        // A function rather than ready bytes, because a base write is built from the block of the
        // module under test, which exists only inside the loop.
        std::function<Bytes(const UdpModule&)> datagram;
        std::vector<Expected> replies;  // 130-byte replies are compared by their length alone
        const char* outcome;
        // True when the block must be the same after the datagram as before. An accepted write
        // makes its own flag false and leaves the other true.
        bool baseKept, portKept;
    };
    // Has to differ from the module's initial port block, or an accepted write would look like a
    // kept one. For the same reason the base write below changes the name.
    const Bytes someBlock(PortBlockLen, 0x33);
    auto baseWrite = [](const UdpModule& m) { return framed(CmdWriteBase, baseWith(m, "New", StartIp)); };
    auto portWrite = [&](const UdpModule&) { return framed(CmdWritePort, someBlock); };
    auto read = [](const UdpModule&) { return command(CmdReadParam); };
    // Stands for any read reply. The loop sees the length 130 and skips the bytes, so the zeros
    // are never compared.
    const Bytes reply130(130, 0);
    const Case cases[] = {
        {"late duplicate ACK", [](UdpModuleConfig& c) { c.fault = UdpFault::LateDuplicateAck; }, portWrite,
         {{ack(CmdWritePort), StartIp, 0}, {ack(CmdWritePort), StartIp, 550}}, "ACK", true, false},
        {"late duplicate ACK, own delay", [](UdpModuleConfig& c) { c.fault = UdpFault::LateDuplicateAck; c.duplicateMs = 20; },
         baseWrite, {{ack(CmdWriteBase), StartIp, 0}, {ack(CmdWriteBase), StartIp, 20}}, "ACK", false, true},
        {"late duplicate ACK: a read is not doubled", [](UdpModuleConfig& c) { c.fault = UdpFault::LateDuplicateAck; },
         read, {{reply130, StartIp, 0}}, "read", true, true},
        {"refuse base", [](UdpModuleConfig& c) { c.fault = UdpFault::RefuseBase; }, baseWrite,
         {{udp::BuildAnswer(CmdWriteBase, udp::VerdictOtherErr), StartIp, 0}}, "refused", true, true},
        {"refuse base with P", [](UdpModuleConfig& c) { c.fault = UdpFault::RefuseBase; c.refuseWith = udp::VerdictPswdErr; },
         baseWrite, {{udp::BuildAnswer(CmdWriteBase, udp::VerdictPswdErr), StartIp, 0}}, "refused", true, true},
        {"refuse base takes the port", [](UdpModuleConfig& c) { c.fault = UdpFault::RefuseBase; }, portWrite,
         {{ack(CmdWritePort), StartIp, 0}}, "ACK", true, false},
        {"refuse port", [](UdpModuleConfig& c) { c.fault = UdpFault::RefusePort; }, portWrite,
         {{udp::BuildAnswer(CmdWritePort, udp::VerdictOtherErr), StartIp, 0}}, "refused", true, true},
        {"other address answers commands", [](UdpModuleConfig& c) { c.fault = UdpFault::OtherAddress; c.answerFromIp = "10.0.0.6"; },
         read, {{reply130, "10.0.0.6", 0}}, "read", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UdpModuleConfig config = configOf();
        // The fault goes into the config before the module is built from it.
        c.fault(config);
        UdpModule m(config);
        // Copies from before the datagram, to compare with the blocks afterwards.
        const Bytes baseBefore = m.base(), portBefore = m.port();
        const auto replies = m.handle(c.datagram(m), SearchPort, 100);
        // Has to be fatal: the loop below uses one index for both lists.
        ASSERT_EQ(replies.size(), c.replies.size());
        for (std::size_t i = 0; i < replies.size(); ++i) {
            if (c.replies[i].bytes.size() == 130)
                EXPECT_EQ(replies[i].bytes.size(), 130u);
            else
                EXPECT_EQ(replies[i].bytes, c.replies[i].bytes);
            EXPECT_EQ(replies[i].fromIp, c.replies[i].from);
            EXPECT_EQ(replies[i].delayMs, c.replies[i].delayMs);
        }
        EXPECT_EQ(m.base() == baseBefore, c.baseKept);
        EXPECT_EQ(m.port() == portBefore, c.portKept);
        // A late duplicate is a second reply, not a second command, so there is one log entry even
        // when two replies were returned.
        ASSERT_EQ(m.received().size(), 1u);
        EXPECT_EQ(m.received()[0].outcome, c.outcome);
        EXPECT_EQ(m.received()[0].answeredFrom, c.replies.front().from);
        // Two expected replies mean a duplicate, and its delay (550 by default, 20 in the row that
        // sets it) has to be in the log. With a single reply the log holds -1.
        EXPECT_EQ(m.received()[0].duplicateAfterMs, c.replies.size() == 2 ? c.replies[1].delayMs : -1);
    }
    // The other address is for commands: the search reply still comes from the one it reports.
    UdpModuleConfig other = configOf();
    other.fault = UdpFault::OtherAddress;
    other.answerFromIp = "10.0.0.6";
    UdpModule m(other);
    EXPECT_EQ(search(m, 1).from, StartIp);
}

// An impostor answers a read of the module it pretends to be at once, without a login, with that
// MAC as UserMAC and its own values; it answers no search and takes nothing else for that MAC.
TEST(SimModule, AnImpostorAnswersReadsForAnotherMac)
{
    UdpModuleConfig config = configOf();
    config.fault = UdpFault::Impostor;
    config.impersonate = OtherMac;
    UdpModule m(config);
    EXPECT_TRUE(m.handle(udp::BuildSearchRequest(), SearchPort, 1).empty());
    // The login is wrong on purpose: a module checking it would reject this read, the impostor
    // answers it.
    const Bytes wrongLogin = *udp::BuildCommand(CmdReadParam, OtherMacText, "nobody", "none");
    const auto replies = m.handle(wrongLogin, SearchPort, 2);
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_EQ(replies[0].bytes.size(), 130u);
    EXPECT_EQ(replies[0].fromIp, StartIp);
    EXPECT_EQ(replies[0].delayMs, 0);
    const auto base = DecodeBaseParam(replies[0].bytes);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->UserMAC, "02 00 00 00 00 99");
    EXPECT_EQ(base->ModName, "Start name");
    for (std::uint8_t code : {CmdWriteBase, CmdRestart, CmdFactoryReset}) {
        // A base write needs a block in its frame while the other two are plain commands. The
        // block is the module's own, so it is the MAC in the datagram that keeps it from being
        // taken.
        const Bytes d = code == CmdWriteBase ? framed(code, m.base(), OtherMacText) : command(code, OtherMacText);
        EXPECT_TRUE(m.handle(d, SearchPort, 3).empty()) << int(code);
    }
    // Of the five datagrams so far only the read left an entry; the search and the three commands
    // for the other MAC did not.
    ASSERT_EQ(m.received().size(), 1u);
    EXPECT_EQ(m.received()[0].outcome, "impostor");
    EXPECT_EQ(m.counts().reads, 1);
    EXPECT_EQ(m.counts().baseWrites + m.counts().restarts + m.counts().factoryResets, 0);
    // The reply carried 99 as the last byte of the MAC, while the stored block still has 05, so
    // the pretended MAC goes into the reply alone.
    EXPECT_EQ(m.base()[layout::BaseUserMAC + 5], 0x05);  // its own block is untouched
    // Its own MAC it answers as a module does.
    EXPECT_EQ(m.handle(command(CmdReadParam), SearchPort, 4).size(), 1u);
    EXPECT_EQ(m.received().back().outcome, "read");
}

// Every command that reached it is counted by kind, whatever its outcome; commands for other
// MACs are not.
TEST(SimModule, CountsWhatReachedItByKind)
{
    UdpModuleConfig config = configOf();
    config.fault = UdpFault::RefusePort;
    UdpModule m(config);
    const Bytes port = m.port();
    const Bytes badLogin = *udp::BuildCommand(CmdRestart, OwnMacText, "nobody", "none");
    const Bytes datagrams[] = {
        command(CmdReadParam), command(CmdReadParam), framed(CmdWriteBase, m.base()),
        framed(CmdWritePort, port),  // refused, counted all the same
        framed(CmdWriteCloud, Bytes(CloudReplyLen, 0)),
        badLogin,  // rejected, counted
        command(CmdEndWrite), command(CmdFactoryReset), command(0x7E),
        command(CmdRestart, OtherMacText), framed(CmdWriteBase, m.base(), OtherMacText),  // not its own
    };
    // All are sent at the same time, 1. That works because restartMs is 0; with a restart time the
    // factory reset would silence the module for the commands after it.
    for (const Bytes& d : datagrams)
        m.handle(d, SearchPort, 1);
    const UdpCommandCounts& n = m.counts();
    EXPECT_EQ(n.reads, 2);
    EXPECT_EQ(n.baseWrites, 1);
    EXPECT_EQ(n.portWrites, 1);
    EXPECT_EQ(n.cloudWrites, 1);
    EXPECT_EQ(n.restarts, 1);
    EXPECT_EQ(n.endWrites, 1);
    EXPECT_EQ(n.factoryResets, 1);
    EXPECT_EQ(n.other, 1);
    EXPECT_EQ(m.restarts(), 0);  // the rejected one was not carried out
    // Eleven datagrams were sent and two were for another MAC, which leaves nine. The log keeps
    // refused and rejected commands as well.
    EXPECT_EQ(m.received().size(), 9u);
}

}  // namespace
