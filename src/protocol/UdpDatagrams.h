// SPDX-License-Identifier: GPL-3.0-or-later
// Byte layouts of the UDP configuration protocol: the search request, the 22-byte command, the
// framed write, the modules' answers and replies, and the classification of a received datagram
// by its length and leading bytes. Both sides are here: the PC's (build commands, classify
// replies) and the module's (read commands, build replies), so p7sim answers in exactly the
// layout the PC reads.
#pragma once

#include "Unit_ProFun.h"
#include "Unit_Public.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace p7::udp {

// Framing shared by the search request, commands and framed writes:
// FF, count, code, MAC(6), user(6), password(6), block(L), checksum of bytes 1 .. before it.
inline constexpr std::uint8_t StartByte = 0xFF;
inline constexpr std::size_t CountOffset = 1;
inline constexpr std::size_t CodeOffset = 2;
inline constexpr std::size_t MacOffset = 3;
inline constexpr std::size_t UserOffset = 9;
inline constexpr std::size_t PasswordOffset = 15;
inline constexpr std::size_t BlockOffset = 21;
inline constexpr std::size_t MacLen = 6;
inline constexpr std::size_t LoginFieldLen = 6;
// Start, count and checksum are not counted by the count byte.
inline constexpr std::size_t FrameOverhead = 3;
inline constexpr std::size_t CommandLen = BlockOffset + 1;  // 22: a command without a block
inline constexpr std::size_t MaxCount = 0xFF;
inline constexpr std::size_t MaxBlockLen = MaxCount + FrameOverhead - CommandLen;  // 236

// The search request is the framing with a count of 1 and no login or block: FF 01 01 02.
inline constexpr std::size_t SearchRequestLen = 4;
inline constexpr std::uint8_t SearchRequestCount = 0x01;

// Search reply, 36 bytes: FF 24 01, module IPv4 first octet first, MAC, version LE, name.
inline constexpr std::size_t SearchReplyLen = 36;
inline constexpr std::size_t ReplyIpOffset = 5;
inline constexpr std::size_t ReplyMacOffset = 9;
inline constexpr std::size_t ReplyVersionOffset = 15;
inline constexpr std::size_t ReplyNameOffset = 19;
inline constexpr std::size_t ReplyNameLen = 14;
inline constexpr int MinSupportedVersion = 2002;

// Checksum-error answer: 45 and the checksum the module computed.
inline constexpr std::size_t CheckErrLen = 2;
inline constexpr std::uint8_t CheckErrLead = 0x45;

// Answer: FF 01 code verdict.
inline constexpr std::size_t AnswerLen = 4;
inline constexpr std::uint8_t AnswerMarker = 0x01;
inline constexpr std::size_t AnswerVerdictOffset = 3;
inline constexpr std::uint8_t VerdictAck = 0x4B;       // 'K'
inline constexpr std::uint8_t VerdictPswdErr = 0x50;   // 'P'
inline constexpr std::uint8_t VerdictOtherErr = 0x45;  // 'E'

// Byte 2 of an answer, when it is a code this program sends: the command it answers. A module
// that fills the byte with anything else names no command (the byte is not part of the verdict).
constexpr bool NamesCommand(std::uint8_t codeByte)
{
    switch (codeByte) {
    case CmdRestart:
    case CmdReadParam:
    case CmdEndWrite:
    case CmdWriteBase:
    case CmdWritePort:
    case CmdFactoryReset:
    case CmdWriteCloud:
        return true;
    default:
        return false;
    }
}

// Lengths that are known but not decoded: 40 bytes is taken silently, 193 and 256 bytes come
// from modules of another family.
inline constexpr std::size_t SilentLen = 40;
inline constexpr std::size_t ForeignLenShort = 193;
inline constexpr std::size_t ForeignLenLong = 256;

// --- PC side -------------------------------------------------------------------------------

Bytes BuildSearchRequest();

// A 22-byte command to the module with the given MAC text. Empty when the MAC text is not
// twelve hex digits.
std::optional<Bytes> BuildCommand(std::uint8_t code, std::string_view macText,
                                  std::string_view user, std::string_view password);

// A command carrying a block between the password and the checksum (L + 22 bytes). Empty on a
// bad MAC text or a block too long for the count byte.
std::optional<Bytes> BuildFramedWrite(std::uint8_t code, std::string_view macText,
                                      std::string_view user, std::string_view password,
                                      ByteView block);

// What a received datagram is, by its length and leading bytes.
enum class DatagramClass {
    CheckErr,       // 2 bytes, 45 xx
    Answer,         // 4 bytes, FF 01 xx verdict
    SearchReply,    // 36 bytes, FF 24 01
    Silent,         // 40 bytes: taken, nothing raised
    CloudReply,     // 50 bytes
    ParamReply,     // 130 bytes
    Incompatible,   // 193 or 256 bytes
    UnknownLength,  // any other length
    Dropped,        // a known length with the wrong leading bytes
};
DatagramClass ClassifyDatagram(ByteView datagram);

struct UdpMessage {
    int code = 0;
    std::string text;
    bool operator==(const UdpMessage&) const = default;
};

// The message a datagram raises by its class alone: checksum error, a known verdict, another
// family, an unknown length. Empty for every other datagram (an unknown verdict included).
std::optional<UdpMessage> MessageForDatagram(ByteView datagram);

// XB modules answer from SearchPort, XC modules from XCCmdPort; anything else is unknown.
DevKind KindFromPort(std::uint16_t senderPort);

struct SearchReply {
    std::string ip;    // dotted
    std::string name;  // raw bytes as the module sent them (GBK)
    std::string mac;   // "00 11 22 33 44 55"
    int version = 0;
    DevKind kind = KindNone;
    bool operator==(const SearchReply&) const = default;
};
// Empty unless the datagram is a search reply.
std::optional<SearchReply> DecodeSearchReply(ByteView datagram, std::uint16_t senderPort);

// --- Module side (p7sim) -------------------------------------------------------------------

bool IsSearchRequest(ByteView datagram);

struct ParsedCommand {
    std::uint8_t code = 0;
    std::array<std::uint8_t, MacLen> mac{};
    std::string user;      // the login field up to its first zero byte
    std::string password;
    Bytes block;           // empty for a plain command
    std::uint8_t checksumSent = 0;
    std::uint8_t checksumComputed = 0;
    bool checksumOk() const { return checksumSent == checksumComputed; }
};
// Reads a command or framed write as a module does. Empty when the datagram is not framed as
// one (start byte, count byte against the length); a wrong checksum is reported, not rejected,
// because the module answers it.
std::optional<ParsedCommand> ParseCommand(ByteView datagram);

// Empty when the address is not dotted IPv4 or the version does not fit 16 bits.
std::optional<Bytes> BuildSearchReply(std::string_view ip, const std::array<std::uint8_t, MacLen>& mac,
                                      int version, std::string_view name);
Bytes BuildAnswer(std::uint8_t code, std::uint8_t verdict);
Bytes BuildCheckErrAnswer(std::uint8_t computedChecksum);

}  // namespace p7::udp
