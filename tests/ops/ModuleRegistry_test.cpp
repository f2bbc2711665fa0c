// SPDX-License-Identifier: GPL-3.0-or-later
// The record of each module follows what the UDP service hears and what reached the module: a
// read makes it current, a restart, a write or a factory reset makes it stale with its reason, a
// factory reset forgets the kept login and the read, a refused login changes nothing. A save's
// merge writes only the fields the page changed, over what the module holds now.
#include "EditMerge.h"
#include "LoopbackModules.h"
#include "ModuleBatch.h"
#include "ModuleRegistry.h"

#include <gtest/gtest.h>

namespace {

using namespace p7;
using namespace looptest;

using ModuleRegistryTest = LoopbackModules;

TEST_F(ModuleRegistryTest, EachChangeThatReachedAModuleMakesItsRecordStaleWithItsReason)
{
    playModules();
    const Module module = target();
    const Module refusing = at(strangerIP_, "02 77 00 00 00 99", KindXB);
    ModuleRegistry registry(udp_.get(), std::make_unique<TModuleLogins>(TModuleLogins::InMemory()));
    registry.logins().set(module.mac, {"tech", "k3y"});
    registry.logins().set(refusing.mac, {"other", "pw"});
    EXPECT_EQ(udp_->loginFor(module.mac), (Login{"tech", "k3y"}));  // the service asks with the kept login

    auto run = [&](const Module& m, std::optional<std::uint8_t> command) {
        ModuleBatch batch(*udp_, {m});
        if (command)
            batch.runCommand(*command);
        else
            batch.runRead();
        ASSERT_TRUE(waitFor([&] { return batch.isFinished(); }, 3000));
    };
    run(module, std::nullopt);
    const ModuleRecord* record = registry.find(module);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->read);
    EXPECT_FALSE(record->stale());
    EXPECT_EQ(record->factoryLogin, std::optional<bool>(false));

    const struct {
        const char* name;
        std::uint8_t code;
        ChangeReason reason;
    } cases[] = {{"restart", CmdRestart, ChangeReason::Restarted}, {"factory reset", CmdFactoryReset, ChangeReason::FactoryReset}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(module, std::nullopt);
        const int generation = registry.find(module)->generation;
        ASSERT_FALSE(registry.find(module)->stale());
        run(module, c.code);
        record = registry.find(module);
        EXPECT_TRUE(record->stale());
        EXPECT_EQ(record->generation, generation + 1);
        EXPECT_EQ(record->lastChange, c.reason);
    }
    // The reset forgot the read and the kept login: the module is on the factory login again.
    EXPECT_FALSE(record->read);
    EXPECT_EQ(record->factoryLogin, std::optional<bool>(true));
    EXPECT_FALSE(registry.keptLogin(module.mac));
    EXPECT_EQ(udp_->loginFor(module.mac), udp_->login());

    // A reset whose login was refused reached nothing: the other module keeps its login.
    run(refusing, CmdFactoryReset);
    EXPECT_EQ(registry.keptLogin(refusing.mac), (Login{"other", "pw"}));
    EXPECT_TRUE(!registry.find(refusing) || registry.find(refusing)->generation == 0);
}

TEST(EditMerge, OnlyThePagesEditsGoOverTheFreshRecordsAndThoseBothChangedAreNamed)
{
    profile::ModuleRecords origin;
    origin.base.ModName = "Pump";
    origin.base.Username = "admin";
    origin.port.LocalPort = 4001;
    origin.port.RemotePort = 5001;

    const struct {
        const char* name;
        std::function<void(profile::ModuleRecords&)> page, module;
        QStringList edited, changed, both;
    } cases[] = {
        {"no edit", [](auto&) {}, [](auto& m) { m.port.LocalPort = 4002; }, {}, {"LocalPort"}, {}},
        {"apart", [](auto& p) { p.base.ModName = "Mine"; }, [](auto& m) { m.port.RemotePort = 6000; },
         {"ModName"}, {"RemotePort"}, {}},
        {"both", [](auto& p) { p.base.ModName = "Mine"; }, [](auto& m) { m.base.ModName = "Theirs"; },
         {"ModName"}, {"ModName"}, {"ModName"}},
        {"module reset", [](auto& p) { p.port.RemotePort = 7000; },
         [](auto& m) {
             m.base.ModName = "Factory";
             m.base.Username = "other";
             m.port.LocalPort = 20108;
         },
         {"RemotePort"}, {"ModName", "Username", "LocalPort"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        profile::ModuleRecords page = origin, fresh = origin;
        c.page(page);
        c.module(fresh);
        const EditMerge merge = mergeEdits(origin, page, fresh);
        EXPECT_EQ(merge.edited, c.edited);
        EXPECT_EQ(merge.changedOnModule, c.changed);
        EXPECT_EQ(merge.both, c.both);
        // Every field as the module holds it now, but those the user changed.
        profile::ModuleRecords expected = fresh;
        c.page(expected);
        EXPECT_EQ(profile::differingFields(merge.desired, expected), QStringList());
        EXPECT_FALSE(merge.withCloud);
    }
}

}  // namespace
