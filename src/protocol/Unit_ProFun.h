// SPDX-License-Identifier: GPL-3.0-or-later
// Stateless conversions between the bytes of the module protocols and the numbers and texts the
// pages show: addresses, integers, fixed-width text fields, the additive checksum, the XA
// serial-format bit fields, the data-stream hex text and the parameter-reply decoders.
//
// Conversion errors come back as values (an empty optional or false), never as exceptions, so
// the caller can abandon the datagram, frame or block it was building.
#pragma once

#include "Unit_Public.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace p7 {

using ByteView = std::span<const std::uint8_t>;

// Addresses.
std::string IntToIPText(std::uint32_t value);
std::string BytesLEToIPText(ByteView fourBytes);
// Reads a dotted text into dest, last part into byte 0. Fewer than four parts leave the bytes
// between the last dotted part and byte 0 as they were. False on a bad part or a fifth dot,
// and then dest is untouched.
[[nodiscard]] bool IPTextToBytesLE(std::string_view text, std::span<std::uint8_t, 4> dest);
std::string BytesToMacText(ByteView sixBytes);
[[nodiscard]] bool MacTextToBytes(std::string_view text, std::span<std::uint8_t, 6> dest);
std::string RemoveSpaces(std::string_view text);

// Numbers and texts in byte fields.
std::optional<std::int32_t> BytesToInt(ByteView bytes, int count, bool littleEndian);
std::string BytesToText(ByteView bytes, int count);
void TextToBytes(std::string_view text, std::span<std::uint8_t> dest);
void PutTextField(std::span<std::uint8_t> datagram, std::string_view text, std::size_t offset,
                  std::size_t count);
std::uint8_t CheckSum(ByteView bytes);
std::string BytesToHexText(ByteView bytes);

// The XA serial-format byte, as item indexes of the page's lists.
int GetParityCode(std::uint8_t format);
int GetDataBitsCode(std::uint8_t format);
int GetStopBitsCode(std::uint8_t format);

// Parameter reply decoders. Empty when the bytes are too short or a number does not fit.
std::optional<TBaseParam> DecodeBaseParam(ByteView block);
std::optional<TPortParam> DecodePortParam(ByteView block);
std::optional<TCloudParam> DecodeCloudParam(ByteView reply);

}  // namespace p7
