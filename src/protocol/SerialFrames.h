// SPDX-License-Identifier: GPL-3.0-or-later
// The frames of the serial configuration exchange: the read request, the XA/XC and XB write
// frames, the checks and the split of the module's replies, and how a received chunk is
// recognised. Every frame but the one-byte acknowledgement starts with SerLead and a type byte;
// write frames and the XA/XC reply end with the low byte of the sum of the bytes after the type.
#pragma once

#include "Unit_ProFun.h"
#include "XaBody.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace p7 {

// Serial bytes beside the codes of Unit_Public.h.
inline constexpr std::uint8_t SerWriteXA = 0xBA;  // XA and XC write frame
inline constexpr std::uint8_t SerAck = 0x4B;      // the whole write acknowledgement ('K')

inline constexpr std::size_t SerHeaderLen = 2;    // SerLead and the type byte
inline constexpr std::size_t SerReadRequestLen = 2;
inline constexpr std::size_t SerAckLen = 1;
inline constexpr std::size_t XaWriteFrameLen = SerHeaderLen + XaBodyLen + 1;   // 31
inline constexpr std::size_t XaReplyLen = 32;
inline constexpr std::size_t XaReplyChecksum = 31;  // sum of bytes 2-30; byte 30 is not read
inline constexpr std::size_t XbBaseFrameLen = SerHeaderLen + BaseBlockLen + 1;  // 70
inline constexpr std::size_t XbPortFrameLen = SerHeaderLen + PortBlockLen + 1;  // 66
inline constexpr std::size_t XbReplyLen = 137;
inline constexpr std::size_t XbReplyBase = 2;   // the base block, 67 bytes
inline constexpr std::size_t XbReplyPort = 69;  // the port block of port 0, 63 bytes

// The second byte of the read request for the chosen model: XB has its own, XA, XC and no
// choice at all share one.
std::uint8_t SerialReadCode(DevKind model);
Bytes BuildSerialReadRequest(DevKind model);

// Wraps a body into a write frame: SerLead, the type, the body, the checksum of the body.
Bytes BuildXaWriteFrame(std::span<const std::uint8_t, XaBodyLen> body);
Bytes BuildXbBaseFrame(std::span<const std::uint8_t, BaseBlockLen> baseBlock);
Bytes BuildXbPortFrame(std::span<const std::uint8_t, PortBlockLen> portBlock);

// The XA page into its 31-byte write frame. An empty device ID is written back as "0" first,
// so the page shows what is sent. Empty when a field does not convert.
std::optional<Bytes> BuildXAComFrame(XaPageValues& page);

// A 32-byte XA/XC reply with the right header and checksum.
bool CheckXaReply(ByteView reply);
// The body of a reply that passed CheckXaReply.
std::optional<XaPageValues> DecodeXaReply(ByteView reply);

struct XbReplyBlocks {
    ByteView base;  // 67 bytes
    ByteView port;  // 63 bytes
};
// The XB reply is recognised by its length alone: no header and no checksum to test.
std::optional<XbReplyBlocks> SplitXbReply(ByteView reply);

// What a received chunk is, by its length (and, for one byte, its value).
enum class SerialChunkKind { Ack, OtherByte, XaReply, XbReply, Other };
SerialChunkKind ClassifySerialChunk(ByteView chunk);

// Module side: the length of the frame a PC sends with this type byte (0 for an unknown type),
// and whether a complete write frame's checksum is right.
std::size_t SerialFrameLength(std::uint8_t type);
bool CheckWriteFrame(ByteView frame);

}  // namespace p7
