// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradePackets.h"

#include "Ipv4.h"

#include <algorithm>
#include <string>
#include <vector>

namespace p7 {

// Converts between upgrade datagrams and plain values for both ends of the exchange, and between
// port maps and their text form. The host side builds the wake datagram, turns a BOOTP request
// into its reply, recognises the TFTP read request, then cuts the image into numbered blocks and
// reads the acknowledgements. The module side builds and parses the counterparts from the same
// offset constants, so a layout change reaches both. No state is kept between calls; a bad packet
// or argument mostly comes back as an empty optional or false.
std::optional<IPv4Bytes> IPTextToBytes(std::string_view text)
{
    const auto address = Ipv4Address::parse(text);
    return address ? std::optional<IPv4Bytes>(address->bytes()) : std::nullopt;
}

}  // namespace p7

namespace p7::upgrade {

namespace {

void putWordBE(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Does no bounds check, so callers test the datagram's size first, in the same short-circuit
// condition. Bytes 01 02 give 258.
int wordBE(ByteView bytes, std::size_t offset)
{
    return (bytes[offset] << 8) | bytes[offset + 1];
}

// The size test comes first, so a short datagram gives false before any byte is read. Characters
// are cast to unsigned because a plain char may be signed and would then never equal a byte above
// 0x7F.
bool textAt(ByteView bytes, std::size_t offset, std::string_view text)
{
    return bytes.size() >= offset + text.size()
        && std::equal(text.begin(), text.end(), bytes.begin() + offset,
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

std::uint32_t readXid(ByteView bytes)
{
    std::uint32_t xid = 0;
    for (std::size_t i = 0; i < 4; ++i)
        xid = (xid << 8) | bytes[bootp::Xid + i];
    return xid;
}

struct PortKey {
    std::string_view key;
    std::uint16_t UpgradePortMap::*port;
};

// Both directions of the port map text use this table: its order is the output order of
// FormatPortMap, and ParsePortMap accepts no key outside it.
constexpr PortKey PortKeys[] = {
    {"wake", &UpgradePortMap::wake},         {"bootps", &UpgradePortMap::bootpServer},
    {"bootpc", &UpgradePortMap::bootpClient}, {"tftp", &UpgradePortMap::tftpServer},
    {"transfer", &UpgradePortMap::transfer}, {"module", &UpgradePortMap::moduleTransfer},
};

}  // namespace

std::string FormatPortMap(const UpgradePortMap& map)
{
    std::string text;
    for (const PortKey& k : PortKeys) {
        if (!text.empty())
            text += ',';
        text += std::string(k.key) + '=' + std::to_string(map.*k.port);
    }
    return text;
}

std::optional<UpgradePortMap> ParsePortMap(std::string_view text)
{
    // Starts from the default ports, so keys left out keep them and an empty text yields the
    // default map.
    UpgradePortMap map;
    std::vector<std::string_view> seen;
    // A comma always promises another item: after "wake=9," start equals the text's length, the
    // next item is empty, has no '=' and the whole text is rejected.
    for (std::size_t start = 0; !text.empty() && start != std::string_view::npos;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        start = comma == std::string_view::npos ? comma : comma + 1;
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = item.substr(0, eq);
        const std::string_view digits = item.substr(eq + 1);
        const auto known = std::find_if(std::begin(PortKeys), std::end(PortKeys),
                                        [key](const PortKey& k) { return k.key == key; });
        if (known == std::end(PortKeys) || std::find(seen.begin(), seen.end(), key) != seen.end())
            return std::nullopt;
        // Digits only, so signs and spaces fail here. The limit of five keeps the value at or
        // below 99999, which std::stoi converts without throwing; leading zeros pass, so "00009"
        // is port 9.
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const int port = std::stoi(std::string(digits));
        if (port < 1 || port > 65535)
            return std::nullopt;
        map.*known->port = static_cast<std::uint16_t>(port);
        seen.push_back(key);
    }
    return map;
}

std::optional<Bytes> BuildWakeDatagram(std::string_view macText)
{
    std::array<std::uint8_t, WakeMacLen> mac{};
    if (!MacTextToBytes(macText, mac))
        return std::nullopt;
    // The parentheses matter: they make six copies of the lead byte, where braces would make a
    // two-byte vector.
    Bytes out(WakeLeadLen, WakeLead);
    for (std::size_t i = 0; i < WakeMacCopies; ++i)
        out.insert(out.end(), mac.begin(), mac.end());
    return out;
}

bool IsBootpRequest(ByteView d)
{
    return d.size() == bootp::Len && d[bootp::Op] == bootp::OpRequest
        && d[bootp::Htype] == bootp::HtypeEthernet && d[bootp::Hlen] == bootp::HlenEthernet
        && d[bootp::Hops] == 0 && d[bootp::Flags] == 0 && d[bootp::Flags + 1] == 0;
}

// The result is a view into the request, valid only as long as those bytes are. A request too
// short to hold the tag gives an empty view.
ByteView BootpHardwareTag(ByteView request)
{
    if (request.size() < bootp::HwTag + ImageTagLen)
        return {};
    return request.subspan(bootp::HwTag, ImageTagLen);
}

ByteView BootpClientMac(ByteView request)
{
    if (request.size() < bootp::Chaddr + WakeMacLen)
        return {};
    return request.subspan(bootp::Chaddr, WakeMacLen);
}

// A request too short to hold the flag counts as no mismatch.
bool BootpReportsMismatch(ByteView request)
{
    return request.size() > bootp::MatchFlag && request[bootp::MatchFlag] != 0;
}

std::optional<Bytes> BuildBootpReply(ByteView request, std::string_view targetIP,
                                     std::string_view serverIP)
{
    if (request.size() != bootp::Len)
        return std::nullopt;
    const auto client = IPTextToBytes(targetIP);
    const auto server = IPTextToBytes(serverIP);
    if (!client || !server)
        return std::nullopt;
    // Starting from a copy carries the xid and hardware address over unchanged, and
    // ParseBootpReply matches a reply on exactly these.
    Bytes reply(request.begin(), request.end());
    reply[bootp::Op] = bootp::OpReply;
    std::copy(client->begin(), client->end(), reply.begin() + bootp::Yiaddr);
    std::copy(server->begin(), server->end(), reply.begin() + bootp::Siaddr);
    // The file field holds the name and zeros: whatever the request carried there would
    // otherwise be read on after the name ("firmware.binA").
    const auto file = reply.begin() + bootp::File;
    std::fill(file, file + bootp::FileLen, 0);
    std::copy(BootFileName.begin(), BootFileName.end(), file);
    return reply;
}

bool IsTftpReadRequest(ByteView d)
{
    // The mode offset is 2 + 12 + 1 = 15 and the length 15 + 5 + 1 = 21. The bytes after the two
    // texts, 14 and 20, are not compared.
    return d.size() == tftp::ReadRequestLen && wordBE(d, 0) == tftp::OpReadRequest
        && textAt(d, tftp::ReadRequestName, BootFileName) && textAt(d, tftp::ReadRequestMode, TransferMode);
}

std::optional<Bytes> BuildDataBlock(int blockNumber, ByteView data)
{
    // The range check makes the later cast to 16 bits lossless. Empty data is allowed and gives a
    // bare four-byte header, needed when the image ends on a block boundary.
    if (blockNumber < 1 || blockNumber > MaxBlockNumber || data.size() > BlockSize)
        return std::nullopt;
    Bytes out;
    out.reserve(tftp::HeaderLen + data.size());
    putWordBE(out, tftp::OpData);
    putWordBE(out, static_cast<std::uint16_t>(blockNumber));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Block 0 is returned like any other number, so callers must test the optional itself and not its
// value.
std::optional<int> TftpAckBlock(ByteView d)
{
    if (d.size() != tftp::AckLen || wordBE(d, 0) != tftp::OpAck)
        return std::nullopt;
    return wordBE(d, tftp::OpcodeLen);
}

std::optional<TftpError> ParseTftpError(ByteView d)
{
    if (d.size() < tftp::ErrorMessage || wordBE(d, 0) != tftp::OpError)
        return std::nullopt;
    const ByteView text = d.subspan(tftp::ErrorMessage);
    const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
    return TftpError{wordBE(d, tftp::OpcodeLen), std::string(text.begin(), end)};
}

// Blocks count from 1, and the number must not be lower. Block 1 starts at byte 4, just past the
// hardware tag, and block 2 at 516.
std::uint64_t BlockFileOffset(int blockNumber)
{
    return static_cast<std::uint64_t>(blockNumber - 1) * BlockSize + ImageStart;
}

std::size_t BlockDataLen(int blockNumber, std::uint64_t fileSize)
{
    const std::uint64_t start = BlockFileOffset(blockNumber);
    // A file of 1028 bytes fills blocks 1 and 2, and block 3 starts at 1028, so it carries 0
    // bytes. That empty block still ends the transfer, since TFTP recognises the end by a block
    // shorter than 512. The test also keeps the subtraction below from wrapping.
    if (start >= fileSize)
        return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, fileSize - start));
}

int BlockProgress(int blockNumber, std::uint64_t fileSize)
{
    const std::uint64_t fullBlocks = fileSize / BlockSize;
    if (fullBlocks == 0)
        return 100;  // only a final block exists
    // round(n / full * 100) with a half up, in integers so that no .5 is lost to binary fractions
    const std::uint64_t n = static_cast<std::uint64_t>(blockNumber);
    // Adding half the divisor before dividing rounds to nearest: block 1 of 8 gives (200 + 8) / 16
    // = 13, for 12.5 percent.
    return static_cast<int>((200 * n + fullBlocks) / (2 * fullBlocks));
}

// The exact length is checked first, so the four MAC copies at offsets 6, 12, 18 and 24 can be
// compared without further bounds tests.
bool IsWakeFor(ByteView d, std::span<const std::uint8_t, WakeMacLen> mac)
{
    if (d.size() != WakeLen)
        return false;
    if (!std::all_of(d.begin(), d.begin() + WakeLeadLen, [](std::uint8_t b) { return b == WakeLead; }))
        return false;
    for (std::size_t i = 0; i < WakeMacCopies; ++i)
        if (!std::equal(mac.begin(), mac.end(), d.begin() + WakeLeadLen + i * WakeMacLen))
            return false;
    return true;
}

Bytes BuildBootpRequest(std::span<const std::uint8_t, WakeMacLen> mac, std::uint32_t xid,
                        std::span<const std::uint8_t, ImageTagLen> hwTag, std::uint8_t matchFlag)
{
    Bytes out(bootp::Len, 0);
    out[bootp::Op] = bootp::OpRequest;
    out[bootp::Htype] = bootp::HtypeEthernet;
    out[bootp::Hlen] = bootp::HlenEthernet;
    // High byte first, the order in which readXid puts the number together again.
    for (std::size_t i = 0; i < 4; ++i)
        out[bootp::Xid + i] = static_cast<std::uint8_t>(xid >> (24 - 8 * i));
    out[bootp::MatchFlag] = matchFlag;
    std::copy(mac.begin(), mac.end(), out.begin() + bootp::Chaddr);
    std::copy(hwTag.begin(), hwTag.end(), out.begin() + bootp::HwTag);
    return out;
}

std::optional<BootpOffer> ParseBootpReply(ByteView d, std::uint32_t xid,
                                          std::span<const std::uint8_t, WakeMacLen> mac)
{
    // The length test must stay first, as the other conditions and the copies below index fixed
    // offsets.
    if (d.size() != bootp::Len || d[bootp::Op] != bootp::OpReply || readXid(d) != xid
        || !std::equal(mac.begin(), mac.end(), d.begin() + bootp::Chaddr))
        return std::nullopt;
    BootpOffer offer;
    std::copy_n(d.begin() + bootp::Yiaddr, 4, offer.clientIP.begin());
    std::copy_n(d.begin() + bootp::Siaddr, 4, offer.serverIP.begin());
    const auto file = d.subspan(bootp::File, bootp::FileLen);
    // A file field without a zero is taken whole, all 128 bytes.
    const auto end = std::find(file.begin(), file.end(), 0);
    offer.file.assign(file.begin(), end);
    return offer;
}

Bytes BuildTftpReadRequest()
{
    // Laid out at its fixed offsets on zeros, which end both texts. (Growing it by inserts
    // draws a false out-of-bounds warning from mingw's g++ 12.)
    Bytes out(tftp::ReadRequestLen, 0);
    out[0] = static_cast<std::uint8_t>(tftp::OpReadRequest >> 8);
    out[1] = static_cast<std::uint8_t>(tftp::OpReadRequest & 0xFF);
    std::copy(BootFileName.begin(), BootFileName.end(), out.begin() + tftp::ReadRequestName);
    std::copy(TransferMode.begin(), TransferMode.end(), out.begin() + tftp::ReadRequestMode);
    return out;
}

Bytes BuildTftpAck(std::uint16_t blockNumber)
{
    Bytes out;
    putWordBE(out, tftp::OpAck);
    putWordBE(out, blockNumber);
    return out;
}

Bytes BuildTftpError(std::uint16_t code, std::string_view message)
{
    // The extra byte stays zero and ends the text: a three-character message gives 4 + 3 + 1 = 8
    // bytes.
    Bytes out(tftp::ErrorMessage + message.size() + 1, 0);
    out[0] = static_cast<std::uint8_t>(tftp::OpError >> 8);
    out[1] = static_cast<std::uint8_t>(tftp::OpError & 0xFF);
    out[2] = static_cast<std::uint8_t>(code >> 8);
    out[3] = static_cast<std::uint8_t>(code & 0xFF);
    std::copy(message.begin(), message.end(), out.begin() + tftp::ErrorMessage);
    return out;  // the text's terminating 0 is the last byte
}

std::optional<DataBlock> ParseDataBlock(ByteView d)
{
    // Accepts 4 to 516 bytes, so a block with no data parses and yields an empty view.
    if (d.size() < tftp::HeaderLen || d.size() > tftp::HeaderLen + BlockSize
        || wordBE(d, 0) != tftp::OpData)
        return std::nullopt;
    return DataBlock{wordBE(d, tftp::OpcodeLen), d.subspan(tftp::HeaderLen)};
}

}  // namespace p7::upgrade
