// SPDX-License-Identifier: GPL-3.0-or-later
// A module's MAC address as a value. People type it with or without spaces, colons or dashes, in
// either case; the device list shows "00 11 AA BB CC 0F"; the datagrams carry the six bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace p7 {

class MacAddress {
public:
    using Bytes6 = std::array<std::uint8_t, 6>;

    constexpr MacAddress() = default;
    constexpr explicit MacAddress(const Bytes6& bytes) : bytes_(bytes) {}

    // Twelve hex digits, with or without spaces, colons, dashes or tabs between them, in either
    // case. Empty when it is anything else.
    static std::optional<MacAddress> parse(std::string_view text);

    const Bytes6& bytes() const { return bytes_; }
    // "00 11 AA BB CC 0F", as the device list shows it.
    std::string text() const;
    // "0011AABBCC0F", as the commands take it.
    std::string compact() const;
    // A number that sorts as the hex digits do.
    std::uint64_t key() const;
    bool isNull() const { return key() == 0; }
    // The all-FF UserMAC with which a module says it uses its own MAC.
    bool isOwnMacMarker() const { return key() == 0xFFFFFFFFFFFFull; }

    // Spelled out: Qt's moc, which reads the headers that include this one, cannot parse <compare>.
    friend bool operator==(const MacAddress& a, const MacAddress& b) { return a.bytes_ == b.bytes_; }
    friend bool operator!=(const MacAddress& a, const MacAddress& b) { return a.bytes_ != b.bytes_; }
    friend bool operator<(const MacAddress& a, const MacAddress& b) { return a.bytes_ < b.bytes_; }

private:
    Bytes6 bytes_{};
};

}  // namespace p7
