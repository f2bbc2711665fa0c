// SPDX-License-Identifier: GPL-3.0-or-later
// The packets of a firmware upgrade: the wake datagram, the BOOTP request and reply (RFC 951)
// and the TFTP read request, data block and acknowledgement (RFC 1350), as the module's boot
// loader sends and expects them. Pure byte work; the upgrade engine does the I/O.
#pragma once

#include "Unit_ProFun.h"
#include "Unit_Public.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace p7 {

using IPv4Bytes = std::array<std::uint8_t, 4>;

// Dotted text to 4 bytes, first number first. Spaces are ignored; exactly four decimal parts
// of 0 to 255 are needed, since the module gets a whole address or none.
std::optional<IPv4Bytes> IPTextToBytes(std::string_view text);

}  // namespace p7

namespace p7::upgrade {

// Ports of an upgrade.
inline constexpr std::uint16_t WakePort = 9;
inline constexpr std::uint16_t BootpServerPort = 67;
inline constexpr std::uint16_t BootpClientPort = 68;
inline constexpr std::uint16_t TftpServerPort = 69;
inline constexpr std::uint16_t TransferPort = 40300;        // this side's end of the transfer
inline constexpr std::uint16_t ModuleTransferPort = 13633;  // the module's end

// The ports an upgrade uses, as both sides see them. The defaults are the real ones; a demo on
// loopback moves the privileged ones to ports anyone may bind.
struct UpgradePortMap {
    std::uint16_t wake = WakePort;
    std::uint16_t bootpServer = BootpServerPort;
    std::uint16_t bootpClient = BootpClientPort;
    std::uint16_t tftpServer = TftpServerPort;
    std::uint16_t transfer = TransferPort;
    std::uint16_t moduleTransfer = ModuleTransferPort;

    bool operator==(const UpgradePortMap&) const = default;
};

// "wake=9,bootps=67,bootpc=68,tftp=69,transfer=40300,module=13633". Parsing takes any of the
// keys in any order (the others keep their real port); empty for an unknown or repeated key or
// a port outside 1-65535.
std::string FormatPortMap(const UpgradePortMap& map);
std::optional<UpgradePortMap> ParsePortMap(std::string_view text);

// The one file the boot loader asks for, and how.
inline constexpr std::string_view BootFileName = "firmware.bin";  // sent without terminator
inline constexpr std::string_view TransferMode = "octet";

// The image file: a 4-byte hardware tag, then the firmware the module receives.
inline constexpr std::size_t ImageTagLen = 4;
inline constexpr std::size_t ImageStart = ImageTagLen;
inline constexpr std::size_t BlockSize = 512;
inline constexpr int MaxBlockNumber = 65535;

// Timing of an attempt.
inline constexpr int SearchTimeoutMs = 10000;
inline constexpr int ResendIntervalMs = 2000;
inline constexpr int ResendsPerAttempt = 9;

// Wake datagram: six lead bytes, then the MAC four times.
inline constexpr std::uint8_t WakeLead = 0xAA;
inline constexpr std::size_t WakeLeadLen = 6;
inline constexpr std::size_t WakeMacCopies = 4;
inline constexpr std::size_t WakeMacLen = 6;
inline constexpr std::size_t WakeLen = WakeLeadLen + WakeMacCopies * WakeMacLen;

// BOOTP layout (only the fields this side reads or writes).
namespace bootp {
inline constexpr std::size_t Len = 300;
inline constexpr std::size_t Op = 0;
inline constexpr std::size_t Htype = 1;
inline constexpr std::size_t Hlen = 2;
inline constexpr std::size_t Hops = 3;
inline constexpr std::size_t Xid = 4;
inline constexpr std::size_t Flags = 10;  // two bytes
inline constexpr std::size_t Yiaddr = 16;
inline constexpr std::size_t Siaddr = 20;
inline constexpr std::size_t Giaddr = 24;
inline constexpr std::size_t MatchFlag = 26;  // not 0: the module reports a firmware mismatch
inline constexpr std::size_t Chaddr = 28;
inline constexpr std::size_t HwTag = 44;      // the first bytes of sname
inline constexpr std::size_t File = 108;
inline constexpr std::size_t FileLen = 128;
inline constexpr std::uint8_t OpRequest = 1;
inline constexpr std::uint8_t OpReply = 2;
inline constexpr std::uint8_t HtypeEthernet = 1;
inline constexpr std::uint8_t HlenEthernet = 6;
}  // namespace bootp

// TFTP layout.
namespace tftp {
inline constexpr std::uint16_t OpReadRequest = 1;
inline constexpr std::uint16_t OpData = 3;
inline constexpr std::uint16_t OpAck = 4;
inline constexpr std::uint16_t OpError = 5;
inline constexpr std::size_t OpcodeLen = 2;
inline constexpr std::size_t HeaderLen = 4;  // opcode, block number
inline constexpr std::size_t AckLen = 4;
inline constexpr std::size_t ReadRequestName = OpcodeLen;
inline constexpr std::size_t ReadRequestMode = ReadRequestName + BootFileName.size() + 1;
inline constexpr std::size_t ReadRequestLen = ReadRequestMode + TransferMode.size() + 1;  // 21
inline constexpr std::size_t ErrorMessage = HeaderLen;  // opcode, error code, then the text
}  // namespace tftp

// Empty when the MAC text does not decode.
std::optional<Bytes> BuildWakeDatagram(std::string_view macText);

// A module's request: exactly 300 bytes with op 1, htype 1, hlen 6, hops 0 and no flags.
bool IsBootpRequest(ByteView datagram);
// The 4-byte hardware tag of a request (bytes 44-47).
ByteView BootpHardwareTag(ByteView request);
// The 6-byte hardware address of a request (the start of chaddr).
ByteView BootpClientMac(ByteView request);
bool BootpReportsMismatch(ByteView request);
// The request turned into the reply: op 2, the module's new address, the TFTP server's address
// and the file field holding the boot file name followed by zeros; every other byte as received. Empty when an address does not convert
// or the request is not 300 bytes.
std::optional<Bytes> BuildBootpReply(ByteView request, std::string_view targetIP,
                                     std::string_view serverIP);

// 21 bytes: opcode 1, "firmware.bin", any byte, "octet", any byte. The name and mode are
// compared exactly, case included.
bool IsTftpReadRequest(ByteView datagram);

// Opcode 3, the block number high byte first, then the data. Empty for a block number outside
// 1..65535 or more than 512 data bytes.
std::optional<Bytes> BuildDataBlock(int blockNumber, ByteView data);

// The acknowledged block number of a 4-byte acknowledgement; empty for anything else.
std::optional<int> TftpAckBlock(ByteView datagram);

// An ERROR packet: opcode 5, the error code high byte first, then a text ending in 0. A text
// without its 0 is taken up to the end, since the packet says all it can either way.
struct TftpError {
    int code = 0;
    std::string message;
};
std::optional<TftpError> ParseTftpError(ByteView datagram);

// Where block n starts in the image file, and how many bytes it carries from a file of
// fileSize bytes (tag included): 512, or what is left (0-511) in the final block.
std::uint64_t BlockFileOffset(int blockNumber);
std::size_t BlockDataLen(int blockNumber, std::uint64_t fileSize);
// Percent shown after sending a full block n: n / (fileSize div 512) x 100, a half rounded up.
int BlockProgress(int blockNumber, std::uint64_t fileSize);

// The module's side, for p7sim: the same layouts read the other way.
struct BootpOffer {
    IPv4Bytes clientIP;  // yiaddr
    IPv4Bytes serverIP;  // siaddr
    std::string file;    // up to the first 0 of the file field
};
struct DataBlock {
    int blockNumber = 0;
    ByteView data;  // points into the datagram
};
bool IsWakeFor(ByteView datagram, std::span<const std::uint8_t, WakeMacLen> mac);
Bytes BuildBootpRequest(std::span<const std::uint8_t, WakeMacLen> mac, std::uint32_t xid,
                        std::span<const std::uint8_t, ImageTagLen> hwTag, std::uint8_t matchFlag);
// A reply to the request with this xid and hardware address; empty for anything else.
std::optional<BootpOffer> ParseBootpReply(ByteView datagram, std::uint32_t xid,
                                          std::span<const std::uint8_t, WakeMacLen> mac);
Bytes BuildTftpReadRequest();
Bytes BuildTftpAck(std::uint16_t blockNumber);
Bytes BuildTftpError(std::uint16_t code, std::string_view message);
std::optional<DataBlock> ParseDataBlock(ByteView datagram);

}  // namespace p7::upgrade
