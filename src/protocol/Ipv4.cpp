// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ipv4.h"

#include <bit>

namespace p7 {

namespace {

// Reads typed addresses, prefixes and ranges into 32-bit values with the first octet on top, so
// subnet tests are masking and range tests plain integer comparison. Ipv4Address::parse serves
// both subnet and entry parsing, and decimal checks the digits and limit of each number.
// ParseAddressEntry picks the form by looking for a slash, then a dash, reduces it to one
// inclusive range and checks its size last.
std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A decimal number of one to maxDigits digits, at most maxValue.
std::optional<std::uint32_t> decimal(std::string_view text, std::size_t maxDigits, std::uint32_t maxValue)
{
    // The digit limit also keeps the sum below from overflowing: callers pass 2 or 3, so it stays
    // under 1000.
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + std::uint32_t(c - '0');
    }
    if (value > maxValue)
        return std::nullopt;
    return value;
}

std::uint32_t maskOfPrefix(int prefixLength)
{
    // Both ends are handled apart because shifting a 32-bit value by 32 is undefined. For 24, 1 <<
    // 8 less one is 0xFF, inverted 0xFFFFFF00.
    return prefixLength <= 0 ? 0u : prefixLength >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefixLength)) - 1);
}

}  // namespace

std::optional<Ipv4Address> Ipv4Address::parse(std::string_view typed)
{
    // Blanks anywhere are ignored, as the pages' address fields ignore them.
    std::string clean;
    for (char c : typed)
        if (c != ' ' && c != '\t')
            clean += c;
    std::string_view text = clean;
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        // The fourth part takes all the remaining text, so in "1.2.3.4.5" it is "4.5", which
        // decimal refuses.
        const std::size_t dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return std::nullopt;
        const auto octet = decimal(text.substr(0, dot), 3, 255);
        if (!octet)
            return std::nullopt;
        value = value << 8 | *octet;
        // The last part has no dot behind it to skip, and removing more than the view holds is
        // undefined.
        text.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    return Ipv4Address(value);
}

Ipv4Address Ipv4Address::fromBytes(const std::array<std::uint8_t, 4>& b)
{
    return Ipv4Address(std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3]);
}

std::array<std::uint8_t, 4> Ipv4Address::bytes() const
{
    return {std::uint8_t(value_ >> 24), std::uint8_t(value_ >> 16), std::uint8_t(value_ >> 8), std::uint8_t(value_)};
}

std::string Ipv4Address::text() const
{
    const auto b = bytes();
    return std::to_string(b[0]) + '.' + std::to_string(b[1]) + '.' + std::to_string(b[2]) + '.' + std::to_string(b[3]);
}

Ipv4Subnet Ipv4Subnet::withPrefix(Ipv4Address address, int prefixLength)
{
    return Ipv4Subnet(address, maskOfPrefix(prefixLength));
}

std::optional<Ipv4Subnet> Ipv4Subnet::parse(std::string_view text)
{
    text = trimmed(text);
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const auto address = Ipv4Address::parse(text.substr(0, slash));
    const auto prefix = decimal(text.substr(slash + 1), 2, 32);
    if (!address || !prefix)
        return std::nullopt;
    return withPrefix(*address, int(*prefix));
}

int Ipv4Subnet::prefixLength() const
{
    // Counting ones gives the prefix length only while the mask is a single run from the top bit.
    return std::popcount(mask_);
}

Ipv4Range Ipv4Range::hostsOf(const Ipv4Subnet& subnet)
{
    const Ipv4Address network = subnet.network();
    const Ipv4Address broadcast = subnet.broadcast();
    if (subnet.prefixLength() >= 31)
        return Ipv4Range(network, broadcast);
    return Ipv4Range(Ipv4Address(network.value() + 1), Ipv4Address(broadcast.value() - 1));
}

std::variant<AddressEntry, AddressEntryError> ParseAddressEntry(std::string_view text)
{
    text = trimmed(text);
    if (text.empty())
        return AddressEntryError::Empty;
    AddressEntry entry;
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        const auto address = Ipv4Address::parse(text.substr(0, slash));
        const auto prefix = decimal(trimmed(text.substr(slash + 1)), 2, 32);
        if (!prefix)
            return AddressEntryError::BadPrefix;
        if (!address)
            return slash == 0 ? AddressEntryError::BadPrefix : AddressEntryError::NotAnAddress;
        entry.range = Ipv4Range::hostsOf(Ipv4Subnet::withPrefix(*address, int(*prefix)));
        entry.subnet = true;
    } else if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        const auto first = Ipv4Address::parse(text.substr(0, dash));
        if (!first)
            return AddressEntryError::NotAnAddress;
        const std::string_view end = trimmed(text.substr(dash + 1));
        std::optional<Ipv4Address> last = Ipv4Address::parse(end);
        if (!last && end.find('.') == std::string_view::npos) {
            // "10.2.0.20-80": the last number alone.
            if (const auto octet = decimal(end, 3, 255))
                last = Ipv4Address((first->value() & 0xFFFFFF00u) | *octet);
        }
        if (!last)
            return AddressEntryError::NotAnAddress;
        // Must precede the size check, since size() is unsigned: a range ending one below its
        // start would count 0 and pass.
        if (*last < *first)
            return AddressEntryError::Backwards;
        entry.range = Ipv4Range(*first, *last);
    } else {
        const auto address = Ipv4Address::parse(text);
        if (!address)
            return AddressEntryError::NotAnAddress;
        entry.range = Ipv4Range(*address, *address);
    }
    // size() counts in 64 bits, so the whole address space gives 4294967296 instead of wrapping to
    // 0. A /16 has 65534 hosts and passes, a /15 has 131070 and does not.
    if (entry.range.size() > MaxEntryAddresses)
        return AddressEntryError::TooLarge;
    return entry;
}

}  // namespace p7
