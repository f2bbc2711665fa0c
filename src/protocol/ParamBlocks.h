// SPDX-License-Identifier: GPL-3.0-or-later
// The write blocks of XB and XC modules, built from page values on top of the last reply.
//
// A block is built in place of the module's last parameter or cloud reply (over the network or
// the serial line alike), so every byte the page does not edit goes back as the module sent it;
// the port block's bytes 8-11 are the one exception: the layout sets them to 0. A builder checks
// every field first and writes nothing unless all of them convert: after a failure the block
// holds exactly what it held before. A login the commands could not carry (StoredLogin.h) does
// not convert. The reads shown as page values are in PageFill.h, included here for the callers
// that show a read and build it back.
#pragma once

#include "PageField.h"
#include "PageFill.h"
#include "PageValues.h"
#include "StoredLogin.h"
#include "Unit_Public.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace p7 {

inline constexpr std::size_t CloudBlockLen = CloudReplyLen;

struct [[nodiscard]] BlockResult {
    std::optional<PageField> badField;  // empty when the block was built
    std::vector<PageField> badFields;   // every field that did not convert, in block order
    bool ok() const { return !badField; }
    explicit operator bool() const { return ok(); }
};

// XB blocks: base 67 bytes, port 63 bytes, cloud 50 bytes. The cloud ID and code are written
// zero-padded to their fields.
BlockResult BuildBaseBlock(const XbPageValues& page, std::span<std::uint8_t> block);
BlockResult BuildPortBlock(const XbPageValues& page, std::span<std::uint8_t> block);
BlockResult BuildCloudBlock(const XbPageValues& page, std::span<std::uint8_t> block);
// XC blocks: byte 3 is written whole, byte 52 carries the ID type, the cloud bit is kept.
BlockResult BuildBaseBlockXC(const XcPageValues& page, std::span<std::uint8_t> block);
BlockResult BuildPortBlockXC(const XcPageValues& page, std::span<std::uint8_t> block);

// The blocks of a save, built on top of the module's own replies so that every byte no field
// names goes back as the module sent it.
struct WriteBlocks {
    Bytes base;                  // 67 bytes
    Bytes port;                  // 63 bytes
    std::optional<Bytes> cloud;  // 50 bytes, XB with the cloud only
};

// XB: base and port on the parameter reply's 130 bytes (the network reply's blocks or the serial
// reply's); with withCloud also the cloud block, on the cloud reply or on zeros when none came.
// The first field that does not convert, or PageField::BlockLength for a reply of another size.
std::variant<WriteBlocks, PageField> BuildXbWriteBlocks(const XbPageValues& page, const Bytes& paramReply,
                                                        const std::optional<Bytes>& cloudReply, bool withCloud);
// XC: base and port on the parameter reply's 130 bytes.
std::variant<WriteBlocks, PageField> BuildXcWriteBlocks(const XcPageValues& page, const Bytes& paramReply);

// Every field of a save that does not convert, in block order (base, port, cloud); empty when
// the blocks can be built. PageField::BlockLength alone for a reply of another size.
std::vector<PageField> XbFieldsNotConverting(const XbPageValues& page, const Bytes& paramReply,
                                             const std::optional<Bytes>& cloudReply, bool withCloud);
std::vector<PageField> XcFieldsNotConverting(const XcPageValues& page, const Bytes& paramReply);

RzChecks FlagsToRzChecks(int options);
std::uint8_t RzChecksToFlags(const RzChecks& checks);

}  // namespace p7
