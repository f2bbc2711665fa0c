// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison of the modules found before with those found now, and the address not yet in
// effect.
#include "ModulePresence.h"

#include <gtest/gtest.h>

using namespace p7;

namespace {

std::vector<MacAddress> macs(std::initializer_list<const char*> texts)
{
    std::vector<MacAddress> out;
    for (const char* t : texts)
        out.push_back(*MacAddress::parse(t));
    return out;
}

}  // namespace

TEST(ModulePresence, MissingAndNewInTheirOrderEachOnce)
{
    const struct {
        std::vector<MacAddress> known, found, missing, fresh;
    } cases[] = {
        {{}, macs({"02 00 00 00 00 01"}), {}, macs({"02 00 00 00 00 01"})},
        {macs({"02 00 00 00 00 01"}), {}, macs({"02 00 00 00 00 01"}), {}},
        {macs({"02 00 00 00 00 01", "02 00 00 00 00 02", "02 00 00 00 00 03"}),
         macs({"02 00 00 00 00 04", "02 00 00 00 00 02", "02 00 00 00 00 04", "02 00 00 00 00 05"}),
         macs({"02 00 00 00 00 01", "02 00 00 00 00 03"}), macs({"02 00 00 00 00 04", "02 00 00 00 00 05"})},
        // The same module on two bindings, known twice: one answer is enough, each named once.
        {macs({"02 00 00 00 00 01", "02 00 00 00 00 01", "02 00 00 00 00 02", "02 00 00 00 00 02"}),
         macs({"02 00 00 00 00 01"}), macs({"02 00 00 00 00 02"}), {}},
    };
    for (const auto& c : cases) {
        const ops::PresenceChange got = ops::comparePresence(c.known, c.found);
        EXPECT_EQ(got.missing, c.missing);
        EXPECT_EQ(got.fresh, c.fresh);
    }
}

TEST(ModulePresence, AnAddressIsNotInEffectWhenTheModuleAnswersFromAnother)
{
    const struct {
        const char* ip;
        const char* sender;
        bool pending;
    } cases[] = {{"10.0.0.5", "10.0.0.9", true}, {"10.0.0.5", "10.0.0.5", false}, {"10.0.0.5", "", false}, {"", "10.0.0.9", false}};
    for (const auto& c : cases) {
        Module m;
        m.ip = c.ip;
        m.sender = c.sender;
        EXPECT_EQ(!m.pendingAddress().isEmpty(), c.pending) << c.ip << " from " << c.sender;
    }
}
