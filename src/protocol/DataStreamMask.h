// SPDX-License-Identifier: GPL-3.0-or-later
// The password mask of the data-stream log: which bytes of a datagram or serial frame carry a
// password, and the hex line with those bytes shown as "**". Login user names, MAC addresses and
// every other value stay readable; only the bytes listed here are hidden.
#pragma once

#include "Unit_ProFun.h"

#include <cstddef>
#include <string>
#include <vector>

namespace p7 {

enum class StreamDirection { Sent, Received };

struct ByteRange {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const ByteRange&) const = default;
};

// Datagrams: the login password of every command the PC sends (bytes 15-20), the module's
// stored password in a base-block write (64-69) and the cloud code in a cloud-block write
// (43-50); in replies, the password of a parameter reply (43-48) and the code of a cloud reply
// (22-29).
std::vector<ByteRange> DatagramPasswordBytes(ByteView datagram, StreamDirection direction);

// Serial frames: the stored password of the XB base block in the 70-byte write frame and in the
// 137-byte reply (bytes 45-50, the block's password field behind the 2-byte header).
std::vector<ByteRange> SerialPasswordBytes(ByteView frame, StreamDirection direction);

// BytesToHexText with each byte inside a range shown as "**" (the separating space stays).
// Ranges reaching past the bytes are cut to them.
std::string MaskedHexText(ByteView bytes, const std::vector<ByteRange>& masked);

// The hex lines of the data-stream log.
std::string DatagramHexText(ByteView datagram, StreamDirection direction);
std::string SerialFrameHexText(ByteView frame, StreamDirection direction);

}  // namespace p7
