// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteFields.h"

#include "Unit_ProFun.h"

#include <array>
#include <charconv>
#include <string>

namespace p7 {

namespace {

// Turns typed decimal and dotted text into numbers and stores them at an offset in the caller's
// buffer. ParseDecimal yields a 64-bit value, the type the word and baud writers take, so a number
// too large for its field reaches them whole and is refused rather than cut. Each writer goes
// through fits before its first store.
constexpr unsigned OctetMax = 255;

bool fits(std::span<std::uint8_t> dest, std::size_t offset, std::size_t length)
{
    // Subtracting after the first test avoids offset + length, which could wrap. With 10 bytes,
    // offset 8 and length 3, 3 <= 2 fails.
    return offset <= dest.size() && length <= dest.size() - offset;
}

// Little-endian bytes of number into count bytes; the caller has checked range and room.
void putLE(std::span<std::uint8_t> dest, std::uint32_t number, std::size_t offset,
           std::size_t count)
{
    // A baud rate of 115200 is 0x01C200 and is stored as 00 C2 01.
    for (std::size_t i = 0; i < count; ++i)
        dest[offset + i] = static_cast<std::uint8_t>(number >> (8 * i));
}

}  // namespace

std::optional<std::int64_t> ParseDecimal(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text.front() < '0' || text.front() > '9')
        return std::nullopt;  // from_chars would take a '-' sign
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // ec catches a number beyond 64 bits, end catches leftovers such as the "a" of "12a".
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool PutIPv4Reversed(std::span<std::uint8_t> dest, std::string_view text, std::size_t offset)
{
    if (!fits(dest, offset, IPv4Len))
        return false;
    std::string clean = RemoveSpaces(text);
    // Only one dot is dropped, so "10.7.." still ends in an empty part and fails below.
    if (!clean.empty() && clean.back() == '.')
        clean.pop_back();
    if (clean.empty())
        return false;

    // Parts collect here first, so a bad third number leaves dest untouched.
    std::array<std::uint8_t, IPv4Len> field{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = clean.find('.', start);
        const std::string_view part =
            std::string_view(clean).substr(start, dot == std::string::npos ? dot : dot - start);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value, 10);
        // The count test stops a fifth number before the index below would wrap.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() ||
            value > OctetMax || count == IPv4Len)
            return false;
        field[IPv4Len - 1 - count++] = static_cast<std::uint8_t>(value);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    std::copy(field.begin(), field.end(), dest.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

bool PutWordLE(std::span<std::uint8_t> dest, std::int64_t number, std::size_t offset)
{
    if (number < 0 || number > WordMax || !fits(dest, offset, WordLen))
        return false;
    putLE(dest, static_cast<std::uint32_t>(number), offset, WordLen);
    return true;
}

bool PutWordBE(std::span<std::uint8_t> dest, std::int64_t number, std::size_t offset)
{
    if (number < 0 || number > WordMax || !fits(dest, offset, WordLen))
        return false;
    dest[offset] = static_cast<std::uint8_t>(number >> 8);
    dest[offset + 1] = static_cast<std::uint8_t>(number);
    return true;
}

bool PutBaud24(std::span<std::uint8_t> dest, std::int64_t number, std::size_t offset)
{
    if (number < 0 || number > Baud24Max || !fits(dest, offset, Baud24Len))
        return false;
    putLE(dest, static_cast<std::uint32_t>(number), offset, Baud24Len);
    return true;
}

}  // namespace p7
