// SPDX-License-Identifier: GPL-3.0-or-later
// A plan acts on the chosen modules alone and in one order for both front ends: a table of
// choices and orders over one plan file (rows for others not selected, chosen modules without a
// row left alone, a row the module matches already with nothing to change), and a range in the
// order it is handed or by MAC.
#include "AddressPlan.h"
#include "TestModules.h"
#include "Unit_AppLang.h"

#include <gtest/gtest.h>

using namespace p7;
using p7test::moduleAt;

namespace {

Module module(int n, const char* ip, const char* name)
{
    Module m = moduleAt(ip, QStringLiteral("02 77 00 00 00 %1").arg(n), KindXB, "10.0.0.1", "10.0.0.255");
    m.name = name;
    return m;
}

// "MAC>address" given, "MAC?" skipped, "MAC-" not found, "MAC~" not selected, "MAC_" left
// alone, "MAC=" nothing to change.
QStringList shape(const AddressPlan& plan)
{
    QStringList out;
    for (const PlanEntry& e : plan.entries) {
        const QString mac = (e.kind == PlanEntryKind::NotFound ? QString::fromStdString(e.mac.text()) : e.module.macText()).right(2);
        switch (e.kind) {
        case PlanEntryKind::Assign: out << mac + ">" + e.address; break;
        case PlanEntryKind::SkippedAddress: out << e.address + "!"; break;
        case PlanEntryKind::SkippedModule: out << mac + "?"; break;
        case PlanEntryKind::NotFound: out << mac + "-"; break;
        case PlanEntryKind::NotSelected: out << mac + "~"; break;
        case PlanEntryKind::LeftAlone: out << mac + "_"; break;
        case PlanEntryKind::Unchanged: out << mac + "="; break;
        }
    }
    return out;
}

AddressSettings keepMasks()
{
    auto s = ParseAddressSettings({}, {}, {}, false, false);
    EXPECT_TRUE(std::holds_alternative<AddressSettings>(s));
    return std::get<AddressSettings>(s);
}

class PlanSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiLanguage(UiLanguage::English);
        use.found = {a, b, c, d};
        const auto parsed = ParsePlanFile("mac,ip,name\n"
                                          "027700000013,10.0.0.33,Valve\n"
                                          "027700000011,10.0.0.31\n"
                                          "027700000040,10.0.0.40,Pump\n"
                                          "027700000099,10.0.0.39\n");
        ASSERT_TRUE(std::holds_alternative<std::vector<PlanRow>>(parsed));
        rows = std::get<std::vector<PlanRow>>(parsed);
    }

    const Module a = module(11, "10.0.0.250", "Fresh 1");
    const Module b = module(12, "10.0.0.250", "Fresh 2");
    const Module c = module(13, "10.0.0.250", "Fresh 3");
    const Module d = module(40, "10.0.0.40", "Pump");
    AddressUse use;
    std::vector<PlanRow> rows;
};

}  // namespace

TEST_F(PlanSelection, APlanActsOnTheChosenModulesAloneInTheOrderAsked)
{
    using Chosen = std::optional<std::vector<Module>>;
    struct Case {
        const char* name;
        Chosen chosen;
        PlanOrder order;
        QStringList shape;
    } cases[] = {
        {"no choice, the file's order", std::nullopt, PlanOrder::Given, {"13>10.0.0.33", "11>10.0.0.31", "40=", "99-"}},
        {"no choice, by MAC", std::nullopt, PlanOrder::Mac, {"11>10.0.0.31", "13>10.0.0.33", "40=", "99-"}},
        {"two chosen in the list's order", Chosen({c, b}), PlanOrder::Given, {"13>10.0.0.33", "12_", "11~", "40~", "99-"}},
        {"three chosen, by MAC", Chosen({b, c, a}), PlanOrder::Mac, {"11>10.0.0.31", "12_", "13>10.0.0.33", "40~", "99-"}},
        {"none chosen", Chosen(std::vector<Module>{}), PlanOrder::Given, {"13~", "11~", "40~", "99-"}},
        {"the one already in place", Chosen({d}), PlanOrder::Given, {"40=", "13~", "11~", "99-"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const AddressPlan plan = PlanFromRows(rows, keepMasks(), use, k.chosen, k.order);
        EXPECT_EQ(shape(plan), k.shape);
        // Only what is shown as given is written.
        for (const PlanEntry& e : plan.assignments())
            EXPECT_TRUE(!k.chosen || std::any_of(k.chosen->begin(), k.chosen->end(),
                                                 [&](const Module& m) { return m.mac == e.module.mac; }));
    }
    const AddressPlan plan = PlanFromRows(rows, keepMasks(), use, std::vector<Module>{c, b, a}, PlanOrder::Given);
    EXPECT_EQ(plan.entries[0].reason, "");
    EXPECT_EQ(plan.entries[1].reason, "not in the plan: left alone");
    EXPECT_EQ(plan.entries[3].reason, "not selected: gets nothing");
    // The name, now and to be: only a row that names another name renames.
    EXPECT_TRUE(plan.entries[0].renames());
    EXPECT_EQ(plan.entries[0].nameToBe(), "Valve");
    EXPECT_FALSE(plan.entries[2].renames());
    EXPECT_EQ(plan.entries[2].nameToBe(), "Fresh 1");
}

TEST_F(PlanSelection, ARowThatAsksForWhatTheModuleHasChangesNothing)
{
    struct Case {
        const char* row;
        PlanEntryKind kind;
    } cases[] = {
        {"027700000040,10.0.0.40,Pump", PlanEntryKind::Unchanged},
        {"027700000040,10.0.0.40", PlanEntryKind::Unchanged},
        {"027700000040,10.0.0.40,Pump 2", PlanEntryKind::Assign},  // a new name alone is written
        {"027700000040,10.0.0.40,Pump,255.255.0.0", PlanEntryKind::SkippedModule},  // a mask can't be told apart
        {"027700000040,10.0.0.41,Pump", PlanEntryKind::Assign},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.row);
        const auto parsed = ParsePlanFile(k.row);
        ASSERT_TRUE(std::holds_alternative<std::vector<PlanRow>>(parsed));
        const AddressPlan plan = PlanFromRows(std::get<std::vector<PlanRow>>(parsed), keepMasks(), use);
        ASSERT_EQ(plan.entries.size(), 1u);
        EXPECT_EQ(plan.entries[0].kind, k.kind) << plan.entries[0].reason.toStdString();
    }
}

TEST_F(PlanSelection, ARangeGoesInTheOrderHandedOrByMac)
{
    auto s = ParseAddressSettings("10.0.0.21", "255.255.255.0", {}, false, true);
    ASSERT_TRUE(std::holds_alternative<AddressSettings>(s));
    const std::vector<Module> listed{c, a, b};
    EXPECT_EQ(shape(PlanRange(listed, std::get<AddressSettings>(s), use, PlanOrder::Given)),
              (QStringList{"13>10.0.0.21", "11>10.0.0.22", "12>10.0.0.23"}));
    EXPECT_EQ(shape(PlanRange(listed, std::get<AddressSettings>(s), use, PlanOrder::Mac)),
              (QStringList{"11>10.0.0.21", "12>10.0.0.22", "13>10.0.0.23"}));
}
