// SPDX-License-Identifier: GPL-3.0-or-later
// IPv4 addresses, subnets and ranges as values: the one way the program reads a dotted address
// that a person typed or a module reported, and the arithmetic of subnets (which of the PC's
// networks holds a module) and ranges (which addresses a search covers).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace p7 {

class Ipv4Address {
public:
    constexpr Ipv4Address() = default;
    constexpr explicit Ipv4Address(std::uint32_t value) : value_(value) {}

    // Four decimal numbers 0-255 of one to three digits each, joined by dots; blanks are
    // ignored. "010" is ten (never octal). Empty when it is anything else.
    static std::optional<Ipv4Address> parse(std::string_view text);
    // First octet first.
    static Ipv4Address fromBytes(const std::array<std::uint8_t, 4>& bytes);

    constexpr std::uint32_t value() const { return value_; }
    std::array<std::uint8_t, 4> bytes() const;  // first octet first
    std::string text() const;
    bool isLoopback() const { return (value_ >> 24) == 127; }

    // Spelled out: Qt's moc, which reads the headers that include this one, cannot parse <compare>.
    friend constexpr bool operator==(Ipv4Address a, Ipv4Address b) { return a.value_ == b.value_; }
    friend constexpr bool operator!=(Ipv4Address a, Ipv4Address b) { return a.value_ != b.value_; }
    friend constexpr bool operator<(Ipv4Address a, Ipv4Address b) { return a.value_ < b.value_; }
    friend constexpr bool operator<=(Ipv4Address a, Ipv4Address b) { return a.value_ <= b.value_; }

private:
    std::uint32_t value_ = 0;
};

class Ipv4Subnet {
public:
    constexpr Ipv4Subnet() = default;
    // The subnet of address under mask (a run of ones, then zeros).
    constexpr Ipv4Subnet(Ipv4Address address, std::uint32_t mask) : address_(address), mask_(mask) {}
    static Ipv4Subnet withPrefix(Ipv4Address address, int prefixLength);
    // "10.2.0.0/24". Empty when it is not an address and a prefix length 0-32.
    static std::optional<Ipv4Subnet> parse(std::string_view text);

    Ipv4Address address() const { return address_; }
    std::uint32_t mask() const { return mask_; }
    int prefixLength() const;
    Ipv4Address network() const { return Ipv4Address(address_.value() & mask_); }
    Ipv4Address broadcast() const { return Ipv4Address(address_.value() | ~mask_); }
    bool contains(Ipv4Address ip) const { return (ip.value() & mask_) == (address_.value() & mask_); }

    bool operator==(const Ipv4Subnet&) const = default;

private:
    Ipv4Address address_;
    std::uint32_t mask_ = 0;
};

// The addresses first to last, both included.
class Ipv4Range {
public:
    constexpr Ipv4Range() = default;
    constexpr Ipv4Range(Ipv4Address first, Ipv4Address last) : first_(first), last_(last) {}
    // A subnet's host addresses: without its network and broadcast addresses (a /31 and a /32
    // have no such addresses and keep all theirs).
    static Ipv4Range hostsOf(const Ipv4Subnet& subnet);

    Ipv4Address first() const { return first_; }
    Ipv4Address last() const { return last_; }
    std::uint64_t size() const { return std::uint64_t(last_.value()) - first_.value() + 1; }
    bool contains(Ipv4Address ip) const { return first_ <= ip && ip <= last_; }
    Ipv4Address at(std::uint64_t index) const { return Ipv4Address(first_.value() + std::uint32_t(index)); }

    bool operator==(const Ipv4Range&) const = default;

private:
    Ipv4Address first_;
    Ipv4Address last_;
};

// One entry of an address search as a person writes it: an address ("10.2.0.7"), a range of the
// last number ("10.2.0.20-80") or of whole addresses ("10.2.0.20-10.2.0.80"), or a subnet
// ("10.2.0.0/24", its host addresses).
struct AddressEntry {
    Ipv4Range range;
    bool subnet = false;  // written as a subnet
    bool operator==(const AddressEntry&) const = default;
};

enum class AddressEntryError {
    Empty,
    NotAnAddress,  // a part is not an address ("10.2.0.300")
    Backwards,     // a range that ends before it starts ("10.2.0.20-10")
    BadPrefix,     // a prefix length that is not 0-32, or none ("/7" alone)
    TooLarge,      // more addresses than an entry may cover
};

// The largest entry: a /16, 65,536 addresses (about eleven minutes at 100 a second).
inline constexpr std::uint64_t MaxEntryAddresses = 65536;

std::variant<AddressEntry, AddressEntryError> ParseAddressEntry(std::string_view text);

}  // namespace p7
