// SPDX-License-Identifier: GPL-3.0-or-later
#include "MacAddress.h"

namespace p7 {

namespace {

// Converts a MAC address between typed text, six bytes and a 48-bit number. Parsing skips
// separators and folds the digits in pairs into bytes; both text forms write the bytes back in
// upper case from one digit table. The number takes the first byte as its highest, so it sorts as
// the bytes do.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isSeparator(char c)
{
    return c == ' ' || c == ':' || c == '-' || c == '\t';
}

const char HexDigits[] = "0123456789ABCDEF";

}  // namespace

std::optional<MacAddress> MacAddress::parse(std::string_view text)
{
    Bytes6 bytes{};
    int digits = 0;
    for (char c : text) {
        if (isSeparator(c))
            continue;
        const int value = hexValue(c);
        // The count is tested before the write below, so a thirteenth digit is refused and never
        // indexes past the six bytes.
        if (value < 0 || digits == 12)
            return std::nullopt;
        // Two digits share a byte, the first ending up in the high nibble: "1A" gives 0x01, then
        // 0x01 << 4 | 0x0A = 0x1A.
        bytes[std::size_t(digits / 2)] = std::uint8_t(bytes[std::size_t(digits / 2)] << 4 | value);
        ++digits;
    }
    if (digits != 12)
        return std::nullopt;
    return MacAddress(bytes);
}

std::string MacAddress::text() const
{
    std::string out;
    out.reserve(17);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i)
            out += ' ';
        out += HexDigits[bytes_[i] >> 4];
        out += HexDigits[bytes_[i] & 0x0F];
    }
    return out;
}

std::string MacAddress::compact() const
{
    std::string out;
    out.reserve(12);
    for (std::uint8_t b : bytes_) {
        out += HexDigits[b >> 4];
        out += HexDigits[b & 0x0F];
    }
    return out;
}

std::uint64_t MacAddress::key() const
{
    std::uint64_t key = 0;
    for (std::uint8_t b : bytes_)
        key = key << 8 | b;
    return key;
}

}  // namespace p7
