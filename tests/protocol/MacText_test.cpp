// SPDX-License-Identifier: GPL-3.0-or-later
#include "MacText.h"

#include <gtest/gtest.h>

using namespace p7;

// Checks that a MAC in different spellings is brought to one form, and that replies are matched to
// modules. A MAC named in a reply is compared whatever its case or spacing, and the address
// decides only when that MAC is all FF.
TEST(MacText, NormalisesEveryWayOfWritingAMac)
{
    // Blanks, tabs, colons and dashes are skipped wherever they stand, and exactly twelve hex
    // digits must remain: 11 or 13 are refused. A dot is not a separator.
    struct Case {
        const char* text;
        const char* shown;  // nullptr: not a MAC
    } cases[] = {
        {"001122aabbcc", "00 11 22 AA BB CC"},
        {"00:11:22:AA:BB:CC", "00 11 22 AA BB CC"},
        {"00-11-22-aa-bb-cc", "00 11 22 AA BB CC"},
        {"00 11 22 AA BB CC", "00 11 22 AA BB CC"},
        {"0011 22AA\tBBCC", "00 11 22 AA BB CC"},
        {"", nullptr},
        {"001122aabbc", nullptr},
        {"001122aabbccd", nullptr},
        {"001122aabbcg", nullptr},
        {"00.11.22.aa.bb.cc", nullptr},
    };
    for (const Case& c : cases) {
        const auto mac = NormaliseMacText(c.text);
        if (c.shown)
            EXPECT_EQ(mac, std::optional<std::string>(c.shown)) << c.text;
        else
            EXPECT_FALSE(mac) << c.text;
    }
    EXPECT_EQ(CompactMacText("00 1a 2B 3C 4D 5E"), "001A2B3C4D5E");
}

TEST(MacText, AReplyBelongsToTheModuleItNamesOrByAddressWhenItNamesItsOwnMac)
{
    const char* mac = "00 1A 2B 3C 4D 5E";
    EXPECT_TRUE(ReplyBelongsTo("00 1A 2B 3C 4D 5E", "10.0.0.9", mac, "10.0.0.7"));
    EXPECT_TRUE(ReplyBelongsTo("001a2b3c4d5e", "", mac, "10.0.0.7"));
    // Another MAC rules the reply out even though the address is the same.
    EXPECT_FALSE(ReplyBelongsTo("00 1A 2B 3C 4D 5F", "10.0.0.7", mac, "10.0.0.7"));
    // All FF: the module keeps its own MAC and is known by its address.
    EXPECT_TRUE(ReplyBelongsTo("FF FF FF FF FF FF", "10.0.0.7", mac, "10.0.0.7"));
    EXPECT_FALSE(ReplyBelongsTo("FF FF FF FF FF FF", "10.0.0.8", mac, "10.0.0.7"));
    // Two empty addresses are equal as text but must not count as a match.
    EXPECT_FALSE(ReplyBelongsTo("FF FF FF FF FF FF", "", mac, ""));
}
