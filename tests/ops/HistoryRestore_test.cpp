// SPDX-License-Identifier: GPL-3.0-or-later
// Which history lines offer their before values back, and the entry that puts them back: each
// value in its field's own type, secrets left out, and checked as any desired-settings file is.
#include "HistoryRestore.h"

#include <gtest/gtest.h>

using namespace p7;

namespace {

HistoryEntry line(const char* operation, QList<HistoryChange> changes, const char* mac = "02 77 00 00 00 15")
{
    HistoryEntry e;
    e.mac = QLatin1String(mac);
    e.operation = QLatin1String(operation);
    e.changes = std::move(changes);
    e.outcome = QStringLiteral("done");
    return e;
}

const HistoryChange Name{"ModName", "Line-4", "Other", false};
const HistoryChange Port{"RemotePort", "4001", "4002", false};
const HistoryChange Secret{"Password", "******", "******", true};

TEST(HistoryRestore, OnlyAWriteOfAModuleWithValuesToPutBackOffersIt)
{
    const struct {
        const char* name;
        HistoryEntry entry;
        int offered;  // changes it can put back
    } cases[] = {
        {"a write", line("write", {Name, Port, Secret}), 2},
        {"an address assignment", line("address", {{"StaticIP", "10.1.2.3", "10.1.2.4", false}}), 1},
        {"a login change of the password alone", line("login", {Secret}), 0},
        {"a restart", line("restart", {}), 0},
        {"an upgrade", line("upgrade", {{"firmware", "2005", "2007", false}}), 0},
        {"a restore", line("restore", {Name}), 0},
        {"a write over a serial line (no MAC)", line("write", {Name}, ""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(restorableChanges(c.entry).size(), c.offered);
        EXPECT_EQ(offersRestore(c.entry), c.offered > 0);
    }
}

TEST(HistoryRestore, TheEntryHoldsTheBeforeValuesInTheirTypes)
{
    auto r = restoreOf(line("write", {Name, Port, Secret}));
    ASSERT_TRUE(std::holds_alternative<Replacement>(r)) << std::get<QString>(r).toStdString();
    const Replacement& restore = std::get<Replacement>(r);
    ASSERT_EQ(restore.file.entries.size(), 1);
    const FleetEntry& e = restore.file.entries.first();
    EXPECT_EQ(e.mac.text(), "02 77 00 00 00 15");
    EXPECT_EQ(e.named, (QStringList{"ModName", "RemotePort"}));
    EXPECT_EQ(e.fields["base"].toObject()["ModName"].toString(), "Line-4");
    EXPECT_EQ(e.fields["port"].toObject()["RemotePort"].toInt(), 4001);
    EXPECT_FALSE(e.fields["base"].toObject().contains("Password"));
    EXPECT_EQ(restore.name, "Line-4");
    EXPECT_TRUE(restore.address.isEmpty());
}

TEST(HistoryRestore, AValueNoModuleCanHoldIsRefused)
{
    for (const char* address : {"0.0.0.0", "not an address"}) {
        SCOPED_TRACE(address);
        const auto r = restoreOf(line("address", {{"StaticIP", address, "10.1.2.4", false}}));
        EXPECT_TRUE(std::holds_alternative<QString>(r));
    }
    EXPECT_TRUE(std::holds_alternative<QString>(restoreOf(line("restart", {}))));
}

}  // namespace
