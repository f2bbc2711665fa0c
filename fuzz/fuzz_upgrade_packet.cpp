// SPDX-License-Identifier: GPL-3.0-or-later
// A datagram on the upgrade's endpoints from any host: BOOTP requests (port 67), TFTP read
// requests (69) and acknowledgements (40300), and the module-side readers p7sim uses. The reply
// built from a request changes only what it must, and its file field is the boot file name
// followed by zeros whatever the request held there. Round trips: a data block read and built
// again is the same block; a dotted address read and printed again is the same address.
#include "FuzzCheck.h"

#include "UpgradePackets.h"

#include <algorithm>
#include <string>

using namespace p7;
using namespace p7::upgrade;

namespace {

constexpr std::string_view TargetIP = "10.77.1.10";
constexpr std::string_view ServerIP = "10.77.1.1";

void checkBootp(ByteView d)
{
    const bool request = d.size() == 300 && d[0] == 1 && d[1] == 1 && d[2] == 6 && d[3] == 0
                         && d[10] == 0 && d[11] == 0;
    FUZZ_CHECK(IsBootpRequest(d) == request);
    FUZZ_CHECK(BootpHardwareTag(d).size() == (d.size() >= 48 ? 4u : 0u));
    FUZZ_CHECK(BootpReportsMismatch(d) == (d.size() > 26 && d[26] != 0));
    const auto reply = BuildBootpReply(d, TargetIP, ServerIP);
    FUZZ_CHECK(reply.has_value() == (d.size() == 300));
    if (!reply)
        return;
    const Bytes& r = *reply;
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (i == 0)
            FUZZ_CHECK(r[i] == 2);
        else if (i >= 16 && i < 24)
            continue;  // the two addresses, below
        else if (i >= 108 && i < 120)
            FUZZ_CHECK(r[i] == static_cast<std::uint8_t>(BootFileName[i - 108]));
        else if (i >= 120 && i < 236)
            FUZZ_CHECK(r[i] == 0);
        else
            FUZZ_CHECK(r[i] == d[i]);
    }
    FUZZ_CHECK((IPv4Bytes{r[16], r[17], r[18], r[19]}) == (IPv4Bytes{10, 77, 1, 10}));
    FUZZ_CHECK((IPv4Bytes{r[20], r[21], r[22], r[23]}) == (IPv4Bytes{10, 77, 1, 1}));
    // The module reads exactly the boot file name.
    std::array<std::uint8_t, 6> mac{};
    std::copy_n(d.begin() + bootp::Chaddr, 6, mac.begin());
    const std::uint32_t xid = (std::uint32_t{d[4]} << 24) | (d[5] << 16) | (d[6] << 8) | d[7];
    const auto offer = ParseBootpReply(r, xid, mac);
    FUZZ_CHECK(offer && offer->file == BootFileName);
    FUZZ_CHECK(!ParseBootpReply(d, xid, mac) || d[0] == 2);
}

void checkTftp(ByteView d)
{
    const std::string_view text = p7fuzz::asText(d);
    const bool rrq = d.size() == 21 && d[0] == 0 && d[1] == 1 && text.substr(2, 12) == "firmware.bin"
                     && text.substr(15, 5) == "octet";
    FUZZ_CHECK(IsTftpReadRequest(d) == rrq);
    const auto ack = TftpAckBlock(d);
    FUZZ_CHECK(ack.has_value() == (d.size() == 4 && d[0] == 0 && d[1] == 4));
    if (ack) {
        FUZZ_CHECK(*ack == d[2] * 256 + d[3]);
        FUZZ_CHECK(BuildTftpAck(static_cast<std::uint16_t>(*ack)) == Bytes(d.begin(), d.end()));
    }
    const auto block = ParseDataBlock(d);
    FUZZ_CHECK(block.has_value() == (d.size() >= 4 && d.size() <= 516 && d[0] == 0 && d[1] == 3));
    if (!block)
        return;
    const auto rebuilt = BuildDataBlock(block->blockNumber, block->data);
    FUZZ_CHECK(rebuilt.has_value() == (block->blockNumber >= 1));
    if (rebuilt)
        FUZZ_CHECK(*rebuilt == Bytes(d.begin(), d.end()));
}

// Block arithmetic for a block number and a file size taken from the input.
void checkBlocks(ByteView d)
{
    if (d.size() < 10)
        return;
    const int n = 1 + (d[0] << 8 | d[1]) % MaxBlockNumber;
    std::uint64_t size = 0;
    for (std::size_t i = 2; i < 10; ++i)
        size = size << 8 | d[i];
    size >>= d[2] % 64;  // small files too
    const std::uint64_t offset = BlockFileOffset(n);
    FUZZ_CHECK(offset == static_cast<std::uint64_t>(n - 1) * 512 + 4);
    const std::size_t len = BlockDataLen(n, size);
    FUZZ_CHECK(len == (offset >= size ? 0 : std::min<std::uint64_t>(512, size - offset)));
    const int progress = BlockProgress(n, size);
    if (static_cast<std::uint64_t>(n) <= size / 512)
        FUZZ_CHECK(progress >= 0 && progress <= 100);
}

void checkAddressText(ByteView d)
{
    const std::string_view text = p7fuzz::asText(d);
    const auto ip = IPTextToBytes(text);
    if (!ip)
        return;
    const std::string printed = std::to_string((*ip)[0]) + "." + std::to_string((*ip)[1]) + "."
                                + std::to_string((*ip)[2]) + "." + std::to_string((*ip)[3]);
    FUZZ_CHECK(IPTextToBytes(printed) == ip);
    FUZZ_CHECK(std::count(text.begin(), text.end(), '.') == 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteView d(data, size);
    checkBootp(d);
    checkTftp(d);
    checkBlocks(d);
    checkAddressText(d);
    // A wake datagram is recognised only for the MAC it names.
    const std::array<std::uint8_t, 6> mac = {0xD8, 0xB0, 0x4C, 0x11, 0x22, 0x33};
    if (IsWakeFor(d, mac))
        FUZZ_CHECK(BuildWakeDatagram("D8B04C112233") == Bytes(d.begin(), d.end()));
    return 0;
}
