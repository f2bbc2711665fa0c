// SPDX-License-Identifier: GPL-3.0-or-later
// Number and address fields of the XA parameter body and of the XB/XC write blocks, written into
// a buffer the caller owns. Each writer checks its value and its place first and writes nothing
// when either is wrong, so a caller can abandon the block it was building with the buffer as it
// was. No writer touches a byte outside its field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace p7 {

inline constexpr std::int64_t WordMax = 0xFFFF;
inline constexpr std::int64_t Baud24Max = 0xFFFFFF;
inline constexpr std::size_t IPv4Len = 4;
inline constexpr std::size_t WordLen = 2;
inline constexpr std::size_t Baud24Len = 3;

// A decimal text as a page edit holds it: spaces around it are allowed, then one or more ASCII
// digits and nothing else (no sign). Empty when the text is not such a number or does not fit.
std::optional<std::int64_t> ParseDecimal(std::string_view text);

// The dotted text with spaces removed, one to four numbers 0-255, one trailing dot allowed. The
// first number goes into the field's last byte, the next one into the byte before it; bytes of
// numbers not given are written as 0. So "192.168.0.7" -> 07 00 A8 C0, "10.7" -> 00 00 07 0A.
// False for an empty text or part, a number above 255 or a fifth number.
[[nodiscard]] bool PutIPv4Reversed(std::span<std::uint8_t> dest, std::string_view text,
                                   std::size_t offset);
// 0-65535, low byte first (ports).
[[nodiscard]] bool PutWordLE(std::span<std::uint8_t> dest, std::int64_t number, std::size_t offset);
// 0-65535, high byte first (the XA device ID).
[[nodiscard]] bool PutWordBE(std::span<std::uint8_t> dest, std::int64_t number, std::size_t offset);
// 0-16777215, bits 0-7, 8-15, 16-23 in that order (the XA baud rate).
[[nodiscard]] bool PutBaud24(std::span<std::uint8_t> dest, std::int64_t number, std::size_t offset);

}  // namespace p7
