// SPDX-License-Identifier: GPL-3.0-or-later
// The one address check in address plans: hostile ranges and plan rows, each left out with its
// reason before anything is sent, and a plan row without a mask that keeps the module's own mask
// and gateway (checked on the module's own reply before its blocks are built).
#include "AddressPlan.h"
#include "AssignBlocks.h"
#include "BlockBuild.h"
#include "TestModules.h"
#include "Unit_AppLang.h"
#include "Unit_ProFun.h"

#include <gtest/gtest.h>

using namespace p7;
using p7test::moduleAt;

namespace {

const QString Local = "10.88.0.9";

Module module(int n)
{
    return moduleAt(QStringLiteral("10.88.0.%1").arg(100 + n), QStringLiteral("02 77 00 00 00 %1").arg(n, 2, 10, QLatin1Char('0')),
                    KindXB, Local);
}

AddressSettings settings(const char* first, const char* mask, const char* gateway, bool withRange,
                         AddressScope scope = {})
{
    auto s = ParseAddressSettings(first, mask, gateway, false, withRange, scope);
    EXPECT_TRUE(std::holds_alternative<AddressSettings>(s)) << std::get<QString>(s).toStdString();
    return std::get<AddressSettings>(s);
}

std::vector<PlanRow> rows(const QByteArray& file)
{
    auto parsed = ParsePlanFile(file);
    EXPECT_TRUE(std::holds_alternative<std::vector<PlanRow>>(parsed)) << std::get<QStringList>(parsed).join('\n').toStdString();
    return std::holds_alternative<std::vector<PlanRow>>(parsed) ? std::get<std::vector<PlanRow>>(parsed)
                                                               : std::vector<PlanRow>{};
}

// A module's parameter reply with the address fields given.
ParamReply replyWith(const char* ip, const char* mask, const char* gateway)
{
    profile::ModuleRecords records;
    records.base.AddrType = 1;
    records.base.StaticIP = ip;
    records.base.SubnetMask = mask;
    records.base.GatewayIP = gateway;
    records.base.ModName = "Plant";
    records.base.Username = "admin";
    records.base.Password = "admin";
    records.base.UserMAC = "FF FF FF FF FF FF";
    records.port = {9600, 8, 1, 1, 1, 4001, 5001, "host", 0, 0, 1, 512, 10, 4, 1, 0};
    auto built = profile::buildBlocks(KindXB, Bytes(ParamReplyLen, 0), std::nullopt, records, false);
    EXPECT_TRUE(std::holds_alternative<WriteBlocks>(built));
    ParamReply reply;
    reply.kind = KindXB;
    reply.bytes = std::get<WriteBlocks>(built).base;
    const Bytes& port = std::get<WriteBlocks>(built).port;
    reply.bytes.insert(reply.bytes.end(), port.begin(), port.end());
    reply.base = *DecodeBaseParam(std::span<const std::uint8_t>(reply.bytes.data(), BaseBlockLen));
    reply.port = *DecodePortParam(std::span<const std::uint8_t>(reply.bytes.data() + BaseBlockLen, PortBlockLen));
    return reply;
}

class AddressPlanRules : public ::testing::Test {
protected:
    void SetUp() override { SetUiLanguage(UiLanguage::English); }
};

}  // namespace

TEST_F(AddressPlanRules, HostileSettingsAreRefusedWithTheirReason)
{
    struct Case {
        const char* first;
        const char* mask;
        const char* gateway;
        bool withRange;
        bool loopback;
        const char* error;
    } cases[] = {
        {"127.0.0.5", "255.0.0.0", "", true, false, "127.0.0.5 is a loopback address (127.0.0.0/8)"},
        {"0.0.0.0", "255.255.255.0", "", true, false, "0.0.0.0 is no module's address (0.0.0.0/8)"},
        {"240.0.0.9", "255.255.255.0", "", true, false, "240.0.0.9 is a reserved address (240.0.0.0/4)"},
        {"10.88.1.21", "255.255.255.0", "10.88.1.21", true, false, ""},  // the range skips it (below)
        {"10.88.1.21", "255.255.255.0", "10.88.1.0", true, false,
         "the gateway 10.88.1.0 is the network address of 10.88.1.0/24"},
        {"10.0.0.21", "255.255.255.0", "", true, true, "10.0.0.21 is outside loopback, where these modules are"},
        {"", "", "224.0.0.1", false, false, "the gateway 224.0.0.1 is no address a gateway can have"},
        {"", "255.255.0.255", "", false, false, "\"255.255.0.255\" is not a subnet mask"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.mask + " " + c.gateway);
        const auto s = ParseAddressSettings(c.first, c.mask, c.gateway, false, c.withRange, AddressScope{c.loopback});
        if (*c.error) {
            ASSERT_TRUE(std::holds_alternative<QString>(s));
            EXPECT_EQ(std::get<QString>(s), c.error);
        } else {
            EXPECT_TRUE(std::holds_alternative<AddressSettings>(s));
        }
    }
}

TEST_F(AddressPlanRules, ARangeSkipsItsGatewayAndWhatNoModuleCanHold)
{
    const std::vector<Module> modules{module(1), module(2), module(3)};
    AddressUse use;
    use.found = modules;
    AddressPlan plan = PlanRange(modules, settings("10.88.1.21", "255.255.255.0", "10.88.1.22", true), use);
    ASSERT_EQ(plan.entries.size(), 4u);
    EXPECT_EQ(plan.entries[1].kind, PlanEntryKind::SkippedAddress);
    EXPECT_EQ(plan.entries[1].reason, "it is the gateway");
    EXPECT_EQ(plan.entries[0].mask, "255.255.255.0");
    EXPECT_EQ(plan.entries[0].gateway, "10.88.1.22");

    // A /7 runs from 126.x into loopback: the whole of 127.0.0.0/8 is skipped at once.
    plan = PlanRange(modules, settings("126.255.255.254", "254.0.0.0", "", true), use);
    ASSERT_EQ(plan.entries.size(), 4u);
    EXPECT_EQ(plan.entries[0].address, "126.255.255.254");
    EXPECT_EQ(plan.entries[1].address, "126.255.255.255");  // a host of the /7
    EXPECT_EQ(plan.entries[2].kind, PlanEntryKind::SkippedAddress);
    EXPECT_EQ(plan.entries[2].reason, "127.0.0.0 is a loopback address (127.0.0.0/8)");
    EXPECT_EQ(plan.entries[3].kind, PlanEntryKind::SkippedModule);
}

TEST_F(AddressPlanRules, HostilePlanRowsAreLeftOutWithTheirReason)
{
    std::vector<Module> found;
    for (int n = 1; n <= 5; ++n)
        found.push_back(module(n));
    AddressUse use;
    use.found = found;
    const AddressPlan plan = PlanFromRows(rows("mac,ip,name,mask,gateway\n"
                                               "027700000001,10.88.1.255,,255.255.255.0,\n"
                                               "027700000002,127.0.0.5,,,\n"
                                               "027700000003,10.88.1.30,,255.255.255.0,10.88.1.30\n"
                                               "027700000004,10.88.1.31,,255.255.255.0,10.88.2.1\n"
                                               "027700000005,10.88.1.32,,255.255.255.0,10.88.1.1\n"),
                                          settings("", "", "", false), use);
    ASSERT_EQ(plan.entries.size(), 5u);
    const QStringList reasons = {
        "10.88.1.255: 10.88.1.255 is the broadcast address of 10.88.1.0/24",
        "127.0.0.5: 127.0.0.5 is a loopback address (127.0.0.0/8)",
        "10.88.1.30: the gateway 10.88.1.30 is the module's own address",
        "10.88.1.31: the gateway 10.88.2.1 is not in 10.88.1.0/24",
    };
    for (int i = 0; i < reasons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.entries[std::size_t(i)].kind, PlanEntryKind::SkippedModule);
        EXPECT_EQ(plan.entries[std::size_t(i)].reason, reasons[i]);
    }
    EXPECT_EQ(plan.entries[4].kind, PlanEntryKind::Assign);
    EXPECT_EQ(plan.assignments().size(), 1u);

    // Rows no module can hold whatever its mask are refused with the file, naming their lines.
    const auto refused = ParsePlanFile("027700000001,0.0.0.0\n027700000002,255.255.255.255\n027700000003,10.0.0.1,,255.0.255.0\n");
    ASSERT_TRUE(std::holds_alternative<QStringList>(refused));
    EXPECT_EQ(std::get<QStringList>(refused),
              (QStringList{"line 1: 0.0.0.0 is no module's address (0.0.0.0/8)",
                           "line 2: 255.255.255.255 is a reserved address (240.0.0.0/4)",
                           "line 3: \"255.0.255.0\" is not a subnet mask"}));
}

TEST_F(AddressPlanRules, ARowWithoutAMaskKeepsTheModulesOwnMaskAndGateway)
{
    const Module m = module(1);
    AddressUse use;
    use.found = {m};
    const AddressPlan plan = PlanFromRows(rows("027700000001,10.88.1.21\n"), settings("", "", "", false), use);
    ASSERT_EQ(plan.assignments().size(), 1u);
    EXPECT_TRUE(plan.entries[0].mask.isEmpty());
    EXPECT_TRUE(plan.entries[0].gateway.isEmpty());

    // On a /16 with its gateway there: only the address changes.
    const ParamReply onSixteen = replyWith("10.88.0.101", "255.255.0.0", "10.88.0.1");
    const auto blocks = AddressBlockBuilder(plan)(m, onSixteen);
    ASSERT_TRUE(std::holds_alternative<BatchBlocks>(blocks)) << std::get<QString>(blocks).toStdString();
    const TBaseParam written = *DecodeBaseParam(std::get<BatchBlocks>(blocks).base);
    EXPECT_EQ(written.StaticIP, "10.88.1.21");
    EXPECT_EQ(written.SubnetMask, "255.255.0.0");
    EXPECT_EQ(written.GatewayIP, "10.88.0.1");

    // With its own /24 the new address would leave its gateway behind: refused, with the reason.
    const ParamReply onTwentyFour = replyWith("10.88.0.101", "255.255.255.0", "10.88.0.1");
    const auto refused = AddressBlockBuilder(plan)(m, onTwentyFour);
    ASSERT_TRUE(std::holds_alternative<QString>(refused));
    EXPECT_EQ(std::get<QString>(refused), "GatewayIP: the gateway 10.88.0.1 is not in 10.88.1.0/24");

    // Its own /16 makes 10.88.255.255 its broadcast address.
    const AddressPlan broadcast = PlanFromRows(rows("027700000001,10.88.255.255\n"), settings("", "", "", false), use);
    ASSERT_EQ(broadcast.assignments().size(), 1u);
    const auto refusedToo = AddressBlockBuilder(broadcast)(m, onSixteen);
    ASSERT_TRUE(std::holds_alternative<QString>(refusedToo));
    EXPECT_EQ(std::get<QString>(refusedToo), "StaticIP: 10.88.255.255 is the broadcast address of 10.88.0.0/16");
}

TEST_F(AddressPlanRules, ModulesUnderOneMacGetNoAddress)
{
    // A write to the MAC reaches both: they would come back at one address.
    const Module a = module(1);
    Module twin = module(1);
    twin.ip = twin.sender = "10.88.0.150";
    AddressUse use;
    use.found = {a, twin, module(2)};
    const AddressPlan range = PlanRange({a, module(2)}, settings("10.88.1.21", "255.255.255.0", "", true), use);
    ASSERT_EQ(range.entries.size(), 2u);
    EXPECT_EQ(range.entries[0].kind, PlanEntryKind::SkippedModule);
    EXPECT_EQ(range.entries[0].reason, "2 modules answer under this MAC: a write would give all of them one address");
    EXPECT_EQ(range.entries[1].address, "10.88.1.21");
    const AddressPlan rows = PlanFromRows(::rows("027700000001,10.88.1.30\n"), settings("", "", "", false), use);
    ASSERT_EQ(rows.entries.size(), 1u);
    EXPECT_EQ(rows.entries[0].kind, PlanEntryKind::SkippedModule);
}
