// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ipv4.h"
#include "MacAddress.h"

#include <gtest/gtest.h>

namespace {

using namespace p7;

// Pins down which texts the address types accept and what they turn into. Text goes through a
// parse function that gives nothing on bad input, or an error code in the case of address entries,
// and accepted values are read back as numbers, bytes or text. Subnets and ranges build on single
// addresses: the hosts of a subnet leave out its network and broadcast addresses, except that a
// /32 keeps its one address.
TEST(Ipv4Address, ParsesFourDecimalNumbersOnly)
{
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"192.168.0.7", 0xC0A80007u},
        {"  10.0.0.1 ", 0x0A000001u},
        {"010.000.000.001", 0x0A000001u},  // decimal, never octal
        {"255.255.255.255", 0xFFFFFFFFu},
        {"0.0.0.0", 0u},
        {"256.0.0.1", std::nullopt},
        {"10.2.0.300", std::nullopt},
        {"10.0.0", std::nullopt},
        {"10.0.0.1.", std::nullopt},
        {"10.0.0.1.5", std::nullopt},
        {"10..0.1", std::nullopt},
        {"10.0. 0.1", 0x0A000001u},
        {"0010.0.0.1", std::nullopt},
        {"a.b.c.d", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = Ipv4Address::parse(c.text);
        // Stops the test on a mismatch, so that below a parsed address always has an expected
        // value to dereference.
        ASSERT_EQ(parsed.has_value(), c.value.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->value(), *c.value) << c.text;
        }
    }
    const Ipv4Address a(0xC0A80007u);
    EXPECT_EQ(a.text(), "192.168.0.7");
    EXPECT_EQ(a.bytes(), (std::array<std::uint8_t, 4>{192, 168, 0, 7}));
    // The bytes run in reading order, the reverse of what PutIPv4Reversed stores.
    EXPECT_EQ(Ipv4Address::fromBytes(a.bytes()), a);
    EXPECT_TRUE(Ipv4Address::parse("127.77.0.1")->isLoopback());
    EXPECT_FALSE(a.isLoopback());
}

TEST(Ipv4Subnet, ContainsByItsMask)
{
    const auto net = *Ipv4Subnet::parse("192.168.0.5/16");
    EXPECT_EQ(net.prefixLength(), 16);
    EXPECT_EQ(net.network().text(), "192.168.0.0");
    EXPECT_EQ(net.broadcast().text(), "192.168.255.255");
    EXPECT_TRUE(net.contains(*Ipv4Address::parse("192.168.7.9")));
    EXPECT_FALSE(net.contains(*Ipv4Address::parse("192.169.0.5")));
    EXPECT_FALSE(Ipv4Subnet::parse("10.0.0.0/33"));
    EXPECT_FALSE(Ipv4Subnet::parse("10.0.0.0"));
    EXPECT_EQ(Ipv4Range::hostsOf(*Ipv4Subnet::parse("10.2.0.0/24")),
              Ipv4Range(*Ipv4Address::parse("10.2.0.1"), *Ipv4Address::parse("10.2.0.254")));
    EXPECT_EQ(Ipv4Range::hostsOf(*Ipv4Subnet::parse("10.2.0.7/32")).size(), 1u);
}

TEST(AddressEntry, ReadsAddressesRangesAndSubnets)
{
    struct Case {
        const char* text;
        const char* first;  // null: refused with error
        const char* last;
        std::uint64_t size;
        // Compared only in rows where first is null; the {} of the accepted rows is never looked
        // at.
        AddressEntryError error;
    } cases[] = {
        {"10.2.0.7", "10.2.0.7", "10.2.0.7", 1, {}},
        {"10.2.0.20-80", "10.2.0.20", "10.2.0.80", 61, {}},
        {"10.2.0.250-10.2.1.5", "10.2.0.250", "10.2.1.5", 12, {}},
        {"10.2.0.0/24", "10.2.0.1", "10.2.0.254", 254, {}},
        {"10.2.0.0/22", "10.2.0.1", "10.2.3.254", 1022, {}},
        {"10.2.0.255", "10.2.0.255", "10.2.0.255", 1, {}},  // a directed broadcast: one entry
        {"10.0.0.0/16", "10.0.0.1", "10.0.255.254", 65534, {}},
        {"", nullptr, nullptr, 0, AddressEntryError::Empty},
        {"10.2.0.300", nullptr, nullptr, 0, AddressEntryError::NotAnAddress},
        {"10.2.0.20-10", nullptr, nullptr, 0, AddressEntryError::Backwards},
        {"10.2.0.20-300", nullptr, nullptr, 0, AddressEntryError::NotAnAddress},
        {"/7", nullptr, nullptr, 0, AddressEntryError::BadPrefix},
        {"10.0.0.0/33", nullptr, nullptr, 0, AddressEntryError::BadPrefix},
        {"10.0.0.0/7", nullptr, nullptr, 0, AddressEntryError::TooLarge},
        {"10.0.0.0/15", nullptr, nullptr, 0, AddressEntryError::TooLarge},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseAddressEntry(c.text);
        if (!c.first) {
            // Must come before std::get, which throws when the other alternative is held.
            ASSERT_TRUE(std::holds_alternative<AddressEntryError>(parsed)) << c.text;
            EXPECT_EQ(std::get<AddressEntryError>(parsed), c.error) << c.text;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<AddressEntry>(parsed)) << c.text;
        const Ipv4Range r = std::get<AddressEntry>(parsed).range;
        EXPECT_EQ(r.first().text(), c.first) << c.text;
        EXPECT_EQ(r.last().text(), c.last) << c.text;
        EXPECT_EQ(r.size(), c.size) << c.text;
    }
}

TEST(MacAddress, ReadsEveryFormPeopleTypeAndShowsTheListForm)
{
    for (const char* text : {"00 11 aa BB cc 0f", "00:11:AA:BB:CC:0F", "00-11-aa-bb-cc-0f", "0011AABBCC0F"}) {
        const auto mac = MacAddress::parse(text);
        ASSERT_TRUE(mac) << text;
        EXPECT_EQ(mac->text(), "00 11 AA BB CC 0F");
        EXPECT_EQ(mac->compact(), "0011AABBCC0F");
        // The first byte is the highest of the six, as in the text.
        EXPECT_EQ(mac->key(), 0x0011AABBCC0Full);
    }
    // One digit short, two digits too many, letters that are not hexadecimal, and nothing at all.
    for (const char* text : {"0011AABBCC0", "0011AABBCC0F00", "0011AABBCCGG", ""})
        EXPECT_FALSE(MacAddress::parse(text)) << text;
    EXPECT_TRUE(MacAddress::parse("FF:FF:FF:FF:FF:FF")->isOwnMacMarker());
    EXPECT_LT(*MacAddress::parse("00 00 00 00 00 09"), *MacAddress::parse("00 00 00 00 00 0A"));
}

}  // namespace
