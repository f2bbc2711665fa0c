// SPDX-License-Identifier: GPL-3.0-or-later
// Address plans before anything is sent: a range handed out in the modules' order with the
// addresses that are taken skipped (and why), the settings as typed, and plan files with their
// errors named by line.
#include "AddressPlan.h"
#include "AssignBlocks.h"
#include "SharedAnswers.h"
#include "TestModules.h"
#include "BlockBuild.h"
#include "ParamLayout.h"
#include "Unit_AppLang.h"
#include "Unit_ProFun.h"

#include <gtest/gtest.h>

using namespace p7;
using p7test::moduleAt;

namespace {

const QString Local = "10.0.0.1";

Module fresh(int n, int kind = KindXB)
{
    return moduleAt("10.0.0.250", QStringLiteral("02 77 00 00 00 %1").arg(n, 2, 10, QLatin1Char('0')), kind, Local,
                    "255.255.255.255");
}

// For literals known to be good: the parse result is dereferenced without a check, so a mistyped
// address here is undefined behaviour and not a failed test.
quint32 ip(const char* text)
{
    return Ipv4Address::parse(text)->value();
}

// Settings for a fixed-address plan with the gateway left empty. EXPECT_TRUE does not stop the
// test, so if the texts are refused, std::get throws right after the failure is recorded.
AddressSettings range(const char* first, const char* mask = "255.255.255.0")
{
    auto s = ParseAddressSettings(first, mask, {}, false, true);
    EXPECT_TRUE(std::holds_alternative<AddressSettings>(s));
    return std::get<AddressSettings>(s);
}

// "MAC>address" for what is given, "address!" for a skipped address, "MAC?" for a skipped
// module, "MAC-" for a plan row not found, "MAC~" for a row not selected, "MAC_" for a chosen
// module left alone, "MAC=" for a row with nothing to change.
QStringList shape(const AddressPlan& plan)
{
    QStringList out;
    for (const PlanEntry& e : plan.entries) {
        switch (e.kind) {
        case PlanEntryKind::Assign: out << e.module.macText().right(2) + ">" + e.address; break;
        case PlanEntryKind::SkippedAddress: out << e.address + "!"; break;
        case PlanEntryKind::SkippedModule: out << e.module.macText().right(2) + "?"; break;
        case PlanEntryKind::NotFound: out << QString::fromStdString(e.mac.text()).right(2) + "-"; break;
        case PlanEntryKind::NotSelected: out << e.module.macText().right(2) + "~"; break;
        case PlanEntryKind::LeftAlone: out << e.module.macText().right(2) + "_"; break;
        case PlanEntryKind::Unchanged: out << e.module.macText().right(2) + "="; break;
        }
    }
    return out;
}

class AddressPlanTest : public ::testing::Test {
protected:
    // The tests compare reasons and error texts word for word, so the language must be fixed
    // before each one.
    void SetUp() override { SetUiLanguage(UiLanguage::English); }
};

}  // namespace

TEST_F(AddressPlanTest, ARangeSkipsTakenAddressesAndKeepsTheModulesOrder)
{
    // Deliberately not in MAC order: 13 has to get the first address, which would fail if the plan
    // sorted its modules.
    const std::vector<Module> modules = {fresh(13), fresh(11), fresh(12)};
    AddressUse use;
    use.found = modules;
    // The three sources of taken addresses are set side by side, .22 from a found module, .23 from
    // a LAN host and .24 from the PC, so that one run from .21 meets each of them and each reason
    // can be checked.
    use.found.push_back(moduleAt("10.0.0.22", "02 00 00 00 00 99", KindXB, Local));
    use.pcAddresses = {ip("10.0.0.1"), ip("10.0.0.24")};
    use.lanAnswers = {ip("10.0.0.23")};

    struct Case {
        const char* name;
        const char* first;
        const char* mask;
        QStringList expected;
    } cases[] = {
        {"taken addresses skipped", "10.0.0.21", "255.255.255.0",
         {"13>10.0.0.21", "10.0.0.22!", "10.0.0.23!", "10.0.0.24!", "11>10.0.0.25", "12>10.0.0.26"}},
        {"the shared factory address is taken too", "10.0.0.249", "255.255.255.0",
         {"13>10.0.0.249", "10.0.0.250!", "11>10.0.0.251", "12>10.0.0.252"}},
        {"the subnet runs out before the broadcast", "10.0.0.253", "255.255.255.0",
         {"13>10.0.0.253", "11>10.0.0.254", "12?"}},
        {"a small subnet", "10.0.0.25", "255.255.255.252", {"13>10.0.0.25", "11>10.0.0.26", "12?"}},
        {"across a third number", "10.0.1.254", "255.255.0.0", {"13>10.0.1.254", "11>10.0.1.255", "12>10.0.2.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(PlanRange(modules, range(c.first, c.mask), use)), c.expected);
    }

    // Skipped addresses have entries of their own between the assignments, so the indexes follow
    // the first case above: 0 is module 13 at .21, 1 to 3 are the skipped .22 to .24, and 4 and 5
    // are the other two modules.
    const AddressPlan plan = PlanRange(modules, range("10.0.0.21"), use);
    EXPECT_EQ(plan.entries[1].reason, "module 02 00 00 00 00 99 already has it");
    EXPECT_EQ(plan.entries[2].reason, "a host on the LAN answers for it");
    EXPECT_EQ(plan.entries[3].reason, "it is this computer's address");
    EXPECT_EQ(PlanRange(modules, range("10.0.0.249"), use).entries[1].reason, "3 modules already answer from it");
    EXPECT_EQ(PlanRange(modules, range("10.0.0.253"), use).entries[2].reason, "no address left in 10.0.0.0/24");
    // What the probe still has to ask: the addresses given, once.
    EXPECT_EQ(plan.unprobed({ip("10.0.0.21")}), (QList<quint32>{ip("10.0.0.25"), ip("10.0.0.26")}));
}

TEST_F(AddressPlanTest, DhcpAndModulesOfAnotherFamily)
{
    // The middle module is of KindNone and must be skipped, while XB and XC modules can share one
    // plan.
    const std::vector<Module> modules = {fresh(11), fresh(12, KindNone), fresh(13, KindXC)};
    AddressUse use;
    use.found = modules;
    // The fourth argument selects DHCP; the address, mask and gateway may then be empty, which
    // would be refused for a fixed address.
    auto dhcp = ParseAddressSettings({}, {}, {}, true, true);
    ASSERT_TRUE(std::holds_alternative<AddressSettings>(dhcp));
    EXPECT_EQ(shape(PlanRange(modules, std::get<AddressSettings>(dhcp), use)), (QStringList{"11>", "12?", "13>"}));
    // A skipped module uses up no address: 13 gets .31, directly after 11 at .30, and no gap is
    // left for 12.
    EXPECT_EQ(shape(PlanRange(modules, range("10.0.0.30"), use)), (QStringList{"11>10.0.0.30", "12?", "13>10.0.0.31"}));
}

TEST_F(AddressPlanTest, SettingsAsTyped)
{
    struct Case {
        const char* name;
        const char* first;
        const char* mask;
        const char* gateway;
        const char* error;  // empty: accepted
    } cases[] = {
        {"a range", "192.168.0.21", "255.255.255.0", "192.168.0.1", ""},
        {"no gateway: each keeps its own", "192.168.0.21", "255.255.255.0", "", ""},
        {"not an address", "192.168.0.300", "255.255.255.0", "", "\"192.168.0.300\" is not an address"},
        {"a multicast address", "224.0.0.5", "255.255.255.0", "", "224.0.0.5 is a multicast address"},
        {"a loopback address", "127.0.0.5", "255.0.0.0", "", "127.0.0.5 is a loopback address (127.0.0.0/8)"},
        {"gateway the broadcast", "192.168.0.21", "255.255.255.0", "192.168.0.255",
         "the gateway 192.168.0.255 is the broadcast address of 192.168.0.0/24"},
        {"gateway the network", "192.168.0.21", "255.255.255.0", "192.168.0.0",
         "the gateway 192.168.0.0 is the network address of 192.168.0.0/24"},
        {"mask with a hole", "192.168.0.21", "255.0.255.0", "", "\"255.0.255.0\" is not a subnet mask"},
        {"the network's own address", "192.168.0.0", "255.255.255.0", "", "192.168.0.0 is no host address of 192.168.0.0/24"},
        {"the broadcast", "192.168.0.255", "255.255.255.0", "", "192.168.0.255 is no host address of 192.168.0.0/24"},
        {"gateway elsewhere", "192.168.0.21", "255.255.255.0", "192.168.1.1", "the gateway 192.168.1.1 is not in 192.168.0.0/24"},
        {"gateway not an address", "192.168.0.21", "255.255.255.0", "gw", "\"gw\" is not a gateway address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = ParseAddressSettings(c.first, c.mask, c.gateway, false, true);
        if (*c.error) {
            ASSERT_TRUE(std::holds_alternative<QString>(s));
            EXPECT_EQ(std::get<QString>(s), c.error);
        } else {
            ASSERT_TRUE(std::holds_alternative<AddressSettings>(s));
            EXPECT_EQ(std::get<AddressSettings>(s).gateway.has_value(), *c.gateway != 0);
        }
    }
}

TEST_F(AddressPlanTest, PlanFileErrorsNameTheirLines)
{
    struct Case {
        const char* name;
        QByteArray file;
        QStringList errors;
    } cases[] = {
        {"not a MAC", "02:77:00:00:00:11,10.0.0.21\nxx,10.0.0.22\n", {"line 2: \"xx\" is not a MAC address"}},
        {"not an address", "027700000011,10.0.0.300\n", {"line 1: \"10.0.0.300\" is not an address a module can take"}},
        {"no address", "027700000011\n", {"line 1: a MAC without an address"}},
        {"a MAC twice", "027700000011,10.0.0.21\n\n027700000011,10.0.0.22\n",
         {"line 3: 02 77 00 00 00 11 is given twice (first on line 1)"}},
        {"an address twice", "027700000011,10.0.0.21\n027700000012,10.0.0.21\n",
         {"line 2: 10.0.0.21 is given twice (first on line 1)"}},
        {"an open quote", "\"027700000011,10.0.0.21\n", {"line 1: a quoted field is not closed"}},
        {"a header without an address column", "mac,name\n027700000011,x\n",
         {"line 1: the header names no MAC or no address column (mac,ip[,name[,mask[,gateway]]])"}},
        {"a name too long", "027700000011,10.0.0.21,a name far too long for it\n", {}},
        {"nothing but comments", "# plan\n\n", {"the file names no module"}},
        {"every error, not the first", "xx,10.0.0.21\n027700000011,nope\n",
         {"line 1: \"xx\" is not a MAC address", "line 2: \"nope\" is not an address a module can take"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ParsePlanFile(c.file);
        ASSERT_TRUE(std::holds_alternative<QStringList>(parsed));
        const QStringList errors = std::get<QStringList>(parsed);
        if (c.errors.isEmpty()) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].startsWith("line 1: ModName")) << errors[0].toStdString();
        } else {
            EXPECT_EQ(errors, c.errors);
        }
    }
    EXPECT_TRUE(std::holds_alternative<QStringList>(ParsePlanFile(QByteArray(MaxPlanBytes + 1, 'a'))));
}

TEST_F(AddressPlanTest, PlanFilesAsSpreadsheetsAndTheResultsWindowWriteThem)
{
    // The files differ in form but must give the same two rows. Between them they cover MACs with
    // spaces, with dashes and without separators, both line endings, and columns found by their
    // header, as in the last file, where the address comes first and the Outcome column has no
    // place in a row.
    struct Case {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"plain", "02 77 00 00 00 11,10.0.0.31,Pump 1\r\n02-77-00-00-00-12,10.0.0.32\r\n"},
        {"semicolons and a byte-order mark", "\xEF\xBB\xBFmac;ip;name\n027700000011;10.0.0.31;Pump 1\n027700000012;10.0.0.32;\n"},
        {"the results window's CSV", "Address,Name,MAC,Outcome\r\n10.0.0.31,\"Pump 1\",02 77 00 00 00 11,\"done: now at 10.0.0.31\"\r\n"
                                      "10.0.0.32,,02 77 00 00 00 12,\"no answer, \"\"written\"\"\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ParsePlanFile(c.file);
        // The streamed text is evaluated only when the assertion fails, which is when the variant
        // holds the error list; on success this std::get would throw.
        ASSERT_TRUE(std::holds_alternative<std::vector<PlanRow>>(parsed))
            << std::get<QStringList>(parsed).join('\n').toStdString();
        const auto& rows = std::get<std::vector<PlanRow>>(parsed);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].mac.text(), "02 77 00 00 00 11");
        EXPECT_EQ(rows[0].address.text(), "10.0.0.31");
        EXPECT_EQ(rows[0].name, "Pump 1");
        EXPECT_EQ(rows[1].address.text(), "10.0.0.32");
        // The second name is missing in a different way in each file: no third column, an empty
        // last field, and an empty field in the middle.
        EXPECT_TRUE(rows[1].name.isEmpty());
    }
}

TEST_F(AddressPlanTest, APlanIsMatchedToTheModulesFoundNeverGuessed)
{
    AddressUse use;
    use.found = {fresh(11), fresh(12), moduleAt("10.0.0.40", "02 00 00 00 00 40", KindXB, Local)};
    const auto parsed = ParsePlanFile("027700000011,10.0.0.31,Pump 1\n"
                                      "027700000099,10.0.0.32\n"
                                      "027700000012,10.0.0.40\n");
    ASSERT_TRUE(std::holds_alternative<std::vector<PlanRow>>(parsed)) << std::get<QStringList>(parsed).join('\n').toStdString();
    const AddressPlan plan = PlanFromRows(std::get<std::vector<PlanRow>>(parsed), range("10.0.0.1"), use);
    // The unknown MAC 99 is reported and its address goes to no other module. For 12 the address
    // is taken, and unlike in a range the plan does not move on to the next one: the module itself
    // is skipped.
    EXPECT_EQ(shape(plan), (QStringList{"11>10.0.0.31", "99-", "12?"}));
    EXPECT_EQ(plan.entries[0].name, "Pump 1");
    // The line in the file, counted from 1, whereas the entries are indexed from 0.
    EXPECT_EQ(plan.entries[1].line, 2);
    EXPECT_EQ(plan.entries[2].reason, "10.0.0.40: module 02 00 00 00 00 40 already has it");

    // A module planned for the address it answers from already is left alone.
    const auto same = ParsePlanFile("020000000040,10.0.0.40\n");
    ASSERT_TRUE(std::holds_alternative<std::vector<PlanRow>>(same));
    const AddressPlan unchanged = PlanFromRows(std::get<std::vector<PlanRow>>(same), range("10.0.0.1"), use);
    EXPECT_EQ(shape(unchanged), (QStringList{"40?"}));
    EXPECT_EQ(unchanged.entries[0].reason, "it already answers from 10.0.0.40");
}

TEST_F(AddressPlanTest, TheWritesChangeOnlyTheirOwnFields)
{
    // A module's reply: its records on a pattern of bytes no field names.
    profile::ModuleRecords records;
    records.base.AddrType = 0;
    records.base.StaticIP = "10.0.0.250";
    records.base.SubnetMask = "255.0.0.0";
    records.base.GatewayIP = "10.0.0.254";
    records.base.ModName = "Fresh";
    records.base.Username = FactoryLoginUser();
    records.base.Password = FactoryLoginPassword();
    records.base.UserMAC = "FF FF FF FF FF FF";
    records.port = {9600, 8, 1, 1, 1, 4001, 5001, "host", 0, 0, 1, 512, 10, 4, 1, 0};
    // The bytes run 3, 10, 17 and so on, wrapping at 256. Neighbours always differ, so a shifted
    // or blanked stretch of the block can be noticed.
    Bytes pattern(ParamReplyLen);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>(3 + 7 * i);
    // The pattern could set these two bits by chance, so they are cleared before the blocks are
    // built. The port block follows the base block, hence the offset.
    pattern[BaseBlockLen + layout::PortFlags] &= ~(layout::PortCloudBit | layout::PortModbusBit);
    auto built = profile::buildBlocks(KindXB, pattern, std::nullopt, records, false);
    ASSERT_TRUE(std::holds_alternative<WriteBlocks>(built));
    ParamReply reply;
    reply.kind = KindXB;
    // Base block first, then port block: the two decode calls below cut the reply at BaseBlockLen
    // and rely on this order.
    reply.bytes = std::get<WriteBlocks>(built).base;
    reply.bytes.insert(reply.bytes.end(), std::get<WriteBlocks>(built).port.begin(), std::get<WriteBlocks>(built).port.end());
    reply.base = *DecodeBaseParam(std::span<const std::uint8_t>(reply.bytes.data(), BaseBlockLen));
    reply.port = *DecodePortParam(std::span<const std::uint8_t>(reply.bytes.data() + BaseBlockLen, PortBlockLen));
    EXPECT_TRUE(KeepsFactoryLogin(reply.base));
    // Copies of the two halves as they were before any builder ran, to compare the results with.
    const Bytes replyBase(reply.bytes.begin(), reply.bytes.begin() + BaseBlockLen);
    const Bytes replyPort(reply.bytes.begin() + BaseBlockLen, reply.bytes.end());

    const Module m = fresh(11);
    AddressUse use;
    use.found = {m};
    // A gateway is given this time, so the plan has to replace the module's own as well.
    auto settings = ParseAddressSettings("192.168.5.21", "255.255.255.0", "192.168.5.1", false, true);
    const AddressPlan plan = PlanRange({m}, std::get<AddressSettings>(settings), use);
    // build produces the blocks to send; expect makes the same change by hand on a decoded record,
    // naming just the fields that may differ.
    struct Case {
        const char* name;
        BlockBuilder build;
        std::function<void(TBaseParam&)> expect;
    } cases[] = {
        {"address", AddressBlockBuilder(plan),
         [](TBaseParam& b) {
             b.AddrType = 1;
             b.StaticIP = "192.168.5.21";
             b.SubnetMask = "255.255.255.0";
             b.GatewayIP = "192.168.5.1";
         }},
        {"login", LoginBlockBuilder(Login{"tech", "s3cret"}),
         [](TBaseParam& b) {
             b.Username = "tech";
             b.Password = "s3cret";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto blocks = c.build(m, reply);
        ASSERT_TRUE(std::holds_alternative<BatchBlocks>(blocks)) << std::get<QString>(blocks).toStdString();
        const BatchBlocks& b = std::get<BatchBlocks>(blocks);
        // Starts from the module's own reply, so a field that expect does not touch must come back
        // unchanged.
        TBaseParam expected = reply.base;
        c.expect(expected);
        EXPECT_EQ(*DecodeBaseParam(b.base), expected);
        EXPECT_EQ(b.port, replyPort);  // the port block goes back as the module sent it
        EXPECT_FALSE(b.cloud);
        // Bytes outside the fields changed stay as they were.
        int differing = 0;
        // The decoded comparison cannot see bytes that belong to no field, so the raw blocks are
        // compared as well. At least one byte must differ, or nothing was written, and 25 limits
        // how much of the block a change may touch.
        for (std::size_t i = 0; i < replyBase.size(); ++i)
            differing += b.base[i] != replyBase[i] ? 1 : 0;
        EXPECT_GT(differing, 0);
        EXPECT_LE(differing, 25);
    }
    // A module the plan does not name gets nothing; a login no command could carry is refused.
    EXPECT_TRUE(std::holds_alternative<QString>(AddressBlockBuilder(plan)(fresh(12), reply)));
    EXPECT_TRUE(std::holds_alternative<QString>(LoginBlockBuilder(Login{"a b", "x"})(m, reply)));
}

TEST_F(AddressPlanTest, SharedAnswersTellModulesTheNetworkCannotTellApart)
{
    // Two separate questions are tested: whether several MACs answer from one address, and whether
    // one MAC answers from several addresses.
    SharedAnswers shared;
    const Module a = fresh(11), b = fresh(12);
    const Module alone = moduleAt("10.0.0.40", "02 00 00 00 00 40", KindXB, Local);
    // One MAC from two addresses: two modules under one MAC; one module on two bindings is not.
    const Module twinA = moduleAt("10.0.0.41", "02 00 00 00 00 41", KindXB, Local);
    const Module twinB = moduleAt("10.0.0.42", "02 00 00 00 00 41", KindXB, Local);
    Module otherBinding = alone;
    // Same MAC and same address, reached through another local address of the PC: still one
    // module.
    otherBinding.route.local = "10.1.0.1";
    // Module a is added twice, as when it answers two searches, and must be counted once:
    // modulesAt(a) is 2, for a and b.
    for (const Module& m : {a, b, a, alone, otherBinding, twinA, twinB})
        shared.add(m);
    EXPECT_EQ(shared.modulesAt(a), 2);
    EXPECT_TRUE(shared.sharesAddress(b));
    EXPECT_FALSE(shared.sharesAddress(alone));
    EXPECT_FALSE(shared.sharesMac(alone));
    EXPECT_TRUE(shared.sharesMac(twinA));
    EXPECT_FALSE(shared.sharesMac(a));
    EXPECT_EQ(shared.sharedAddressCount(), 1);
}
