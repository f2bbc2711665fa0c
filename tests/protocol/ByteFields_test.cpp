// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteFields.h"

#include "Unit_Public.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

using namespace p7;

namespace {

// A field in the middle of a filled buffer shows both what is written and that nothing else is.
constexpr std::uint8_t Fill = 0xEE;
// The field starts two bytes in, so even the widest one, an address of four bytes, leaves two fill
// bytes on either side of it in the buffer of 8. A write that starts early or runs long changes
// one of them.
constexpr std::size_t At = 2;

Bytes filled() { return Bytes(8, Fill); }

// Lays the field over a fresh filled buffer, so one comparison checks position, byte order and
// length together: {0x34, 0x12} gives EE EE 34 12 EE EE EE EE. The index is not checked, so the
// list may hold at most six values.
Bytes expectAt(std::initializer_list<int> field)
{
    Bytes out = filled();
    std::size_t i = At;
    for (int v : field)
        out[i++] = static_cast<std::uint8_t>(v);
    return out;
}

}  // namespace

TEST(ByteFields, PutIPv4Reversed)
{
    struct Case {
        const char* text;
        std::optional<Bytes> expected;  // empty: conversion error, buffer untouched
    };
    const Case cases[] = {
        {"192.168.0.7", expectAt({0x07, 0x00, 0xA8, 0xC0})},
        {"192.168.0.201", expectAt({0xC9, 0x00, 0xA8, 0xC0})},
        {" 192 .168.0. 7 ", expectAt({0x07, 0x00, 0xA8, 0xC0})},
        {"192.168.0.7.", expectAt({0x07, 0x00, 0xA8, 0xC0})},
        {"10.7", expectAt({0x00, 0x00, 0x07, 0x0A})},
        {"10", expectAt({0x00, 0x00, 0x00, 0x0A})},
        {"0.0.0.0", expectAt({0, 0, 0, 0})},
        {"255.255.255.0", expectAt({0x00, 0xFF, 0xFF, 0xFF})},
        {"1.2.3.4.5", std::nullopt},
        {"1..2.3", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {".", std::nullopt},
        {".1.2.3", std::nullopt},
        {"1.2.3.4..", std::nullopt},
        {"1.2.3.256", std::nullopt},
        {"1.2.3.-4", std::nullopt},
        {"1.2.3.x", std::nullopt},
        {"1.2.3.99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        Bytes buf = filled();
        const bool ok = PutIPv4Reversed(buf, c.text, At);
        EXPECT_EQ(ok, c.expected.has_value()) << c.text;
        EXPECT_EQ(buf, c.expected.value_or(filled())) << c.text;
    }
}

TEST(ByteFields, NumberFields)
{
    using Put = bool (*)(std::span<std::uint8_t>, std::int64_t, std::size_t);
    struct Case {
        const char* name;
        Put put;
        // Wide and signed, so that 65536 or -1 reaches the function as it is and is not wrapped
        // into range on the way.
        std::int64_t number;
        std::optional<Bytes> expected;
    };
    // Each width is tried at its largest value and one above it: 65535 and 65536 for two bytes,
    // 16777215 and 16777216 for three. 115200 is 0x01C200 and goes in low byte first, as 00 C2 01.
    const Case cases[] = {
        {"port 4660", PutWordLE, 4660, expectAt({0x34, 0x12})},
        {"port 8234", PutWordLE, 8234, expectAt({0x2A, 0x20})},
        {"port 20108", PutWordLE, 20108, expectAt({0x8C, 0x4E})},
        {"port 65535", PutWordLE, 65535, expectAt({0xFF, 0xFF})},
        {"port 0", PutWordLE, 0, expectAt({0x00, 0x00})},
        {"port 65536", PutWordLE, 65536, std::nullopt},
        {"port 201108", PutWordLE, 201108, std::nullopt},
        {"port -1", PutWordLE, -1, std::nullopt},
        {"id 4660", PutWordBE, 4660, expectAt({0x12, 0x34})},
        {"id 65535", PutWordBE, 65535, expectAt({0xFF, 0xFF})},
        {"id 65536", PutWordBE, 65536, std::nullopt},
        {"id -1", PutWordBE, -1, std::nullopt},
        {"baud 115200", PutBaud24, 115200, expectAt({0x00, 0xC2, 0x01})},
        {"baud 1024000", PutBaud24, 1024000, expectAt({0x00, 0xA0, 0x0F})},
        {"baud 921600", PutBaud24, 921600, expectAt({0x00, 0x10, 0x0E})},
        {"baud 16777215", PutBaud24, 16777215, expectAt({0xFF, 0xFF, 0xFF})},
        {"baud 16777216", PutBaud24, 16777216, std::nullopt},
        {"baud -1", PutBaud24, -1, std::nullopt},
        {"baud max", PutBaud24, std::numeric_limits<std::int64_t>::max(), std::nullopt},
    };
    for (const Case& c : cases) {
        Bytes buf = filled();
        EXPECT_EQ(c.put(buf, c.number, At), c.expected.has_value()) << c.name;
        EXPECT_EQ(buf, c.expected.value_or(filled())) << c.name;
    }
}

TEST(ByteFields, FieldOutsideTheBufferIsRefused)
{
    Bytes buf(4, Fill);
    EXPECT_FALSE(PutIPv4Reversed(buf, "1.2.3.4", 1));
    EXPECT_FALSE(PutWordLE(buf, 1, 3));
    EXPECT_FALSE(PutWordBE(buf, 1, 3));
    EXPECT_FALSE(PutBaud24(buf, 1, 2));
    // The largest offset plus the two bytes of the field wraps round to 1, which looks as if it
    // fitted in 4. The bounds check must hold here too.
    EXPECT_FALSE(PutWordLE(buf, 1, std::numeric_limits<std::size_t>::max()));
    EXPECT_EQ(buf, Bytes(4, Fill));
    // The last place that fits is accepted.
    EXPECT_TRUE(PutIPv4Reversed(buf, "1.2.3.4", 0));
    EXPECT_TRUE(PutWordLE(buf, 0x0102, 2));
    // The address leaves 04 03 02 01, and 0x0102 stored low byte first is 02 01 at offset 2, which
    // agrees with it. The outer parentheses keep the macro from splitting the braces at their
    // commas.
    EXPECT_EQ(buf, (Bytes{4, 3, 2, 1}));
}

TEST(ByteFields, ParseDecimal)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // Only digits count, with blanks allowed around them but not between them. A sign is refused
    // even when it is a plus, and leading zeros do not change the base: "009600" is 9600. A number
    // too long for 64 bits gives no value instead of a wrapped one.
    const Case cases[] = {
        {"5555", 5555}, {"009600", 9600}, {" 80 ", 80}, {"0", 0}, {"201108", 201108},
        {"", std::nullopt}, {"  ", std::nullopt}, {"-1", std::nullopt}, {"+1", std::nullopt},
        {"12a", std::nullopt}, {"1 2", std::nullopt}, {"0x10", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}
