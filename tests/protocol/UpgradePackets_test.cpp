// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradePackets.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace p7;
using namespace p7::upgrade;

namespace {

// The same address as the texts in the wake test. The request, wake and reply checks in this file
// compare against it.
const std::array<std::uint8_t, 6> Mac = {0xD8, 0xB0, 0x4C, 0x11, 0x22, 0x33};
const std::array<std::uint8_t, 4> Tag = {'X', 'B', '0', '2'};

// A request as a boot loader sends it, with every byte that the reply must keep set to
// something recognisable.
Bytes sampleRequest()
{
    Bytes r = BuildBootpRequest(Mac, 0x01020304, Tag, 0);
    // Each byte from the file field to the end gets its own offset as its value, starting again
    // from 0 at offset 256. The reply test relies on this to see which bytes were kept and which
    // were cleared.
    for (std::size_t i = bootp::File; i < bootp::Len; ++i)
        r[i] = static_cast<std::uint8_t>(i);
    r[8] = 0x12;  // secs
    r[bootp::Giaddr + 3] = 0x77;
    return r;
}

}  // namespace

TEST(IPTextToBytes, FirstNumberFirst)
{
    struct Case {
        const char* text;
        std::optional<IPv4Bytes> expected;
    };
    // Stricter than IPTextToBytesLE, which accepts "10.7", an empty text and a trailing dot. Here
    // exactly four parts are needed. Spaces are still ignored.
    const Case cases[] = {
        {"192.168.0.7", IPv4Bytes{192, 168, 0, 7}},
        {" 10. 77.1 .10 ", IPv4Bytes{10, 77, 1, 10}},
        {"0.0.0.0", IPv4Bytes{0, 0, 0, 0}},
        {"255.255.255.255", IPv4Bytes{255, 255, 255, 255}},
        {"", std::nullopt},
        {"10.7", std::nullopt},          // the module needs a whole address
        {"1.2.3.", std::nullopt},
        {"1.2.3.4.", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"1..2.3", std::nullopt},
        {"1.2.3.x", std::nullopt},
        {"1.2.3.-4", std::nullopt},
    };
    // The quotes make an empty text or outer spaces visible in a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(IPTextToBytes(c.text), c.expected) << '"' << c.text << '"';
}

TEST(WakeDatagram, LeadThenMacFourTimes)
{
    const Bytes expected = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                            0xD8, 0xB0, 0x4C, 0x11, 0x22, 0x33, 0xD8, 0xB0, 0x4C, 0x11, 0x22, 0x33,
                            0xD8, 0xB0, 0x4C, 0x11, 0x22, 0x33, 0xD8, 0xB0, 0x4C, 0x11, 0x22, 0x33};
    // 6 lead bytes and 4 times 6 MAC bytes make 30. The three spellings of the MAC, with spaces,
    // without and in small letters, must give the same datagram.
    EXPECT_EQ(BuildWakeDatagram("D8B04C112233"), expected);
    EXPECT_EQ(BuildWakeDatagram("D8 B0 4C 11 22 33"), expected);
    EXPECT_EQ(BuildWakeDatagram("d8b04c112233"), expected);
    EXPECT_FALSE(BuildWakeDatagram("D8B04C11223"));
    EXPECT_FALSE(BuildWakeDatagram("D8B04C1122ZZ"));

    EXPECT_TRUE(IsWakeFor(expected, Mac));
    Bytes otherMac = expected;
    // Changes 0x33 to 0x32 in the fourth copy only, so a check that stopped after the first copy
    // would miss it.
    otherMac[WakeLen - 1] ^= 1;  // one copy differs
    EXPECT_FALSE(IsWakeFor(otherMac, Mac));
    Bytes badLead = expected;
    badLead[0] = 0xAB;
    EXPECT_FALSE(IsWakeFor(badLead, Mac));
    EXPECT_FALSE(IsWakeFor(ByteView(expected).first(WakeLen - 1), Mac));
}

TEST(BootpRequest, HeaderChecks)
{
    const Bytes good = sampleRequest();
    EXPECT_TRUE(IsBootpRequest(good));
    // Both sides are copied into Bytes so that they can be compared by content.
    EXPECT_EQ(Bytes(BootpHardwareTag(good).begin(), BootpHardwareTag(good).end()),
              Bytes(Tag.begin(), Tag.end()));
    EXPECT_FALSE(BootpReportsMismatch(good));

    struct Change {
        std::size_t offset;
        std::uint8_t value;
    };
    // One wrong header byte is enough to refuse a request. Both bytes of the flags are tried,
    // since either of them must be zero.
    const Change rejected[] = {
        {bootp::Op, 2}, {bootp::Htype, 6}, {bootp::Hlen, 16}, {bootp::Hops, 1},
        {bootp::Flags, 0x80},  // broadcast flag: 80 00
        {bootp::Flags + 1, 0x01},
    };
    for (const Change& c : rejected) {
        // A new copy each time, so exactly one byte differs from the good request.
        Bytes r = good;
        r[c.offset] = c.value;
        EXPECT_FALSE(IsBootpRequest(r)) << "offset " << c.offset;
    }
    // The length must match exactly: one byte less is refused here, and one byte more below.
    EXPECT_FALSE(IsBootpRequest(ByteView(good).first(bootp::Len - 1)));
    Bytes longer = good;
    longer.push_back(0);
    EXPECT_FALSE(IsBootpRequest(longer));

    Bytes mismatch = good;
    // The flag does not make the request invalid. It is still accepted, and BootpReportsMismatch
    // tells the caller about it separately.
    mismatch[bootp::MatchFlag] = 1;
    EXPECT_TRUE(IsBootpRequest(mismatch));
    EXPECT_TRUE(BootpReportsMismatch(mismatch));
}

TEST(BootpReply, ChangesOnlyOpAddressesAndFileField)
{
    const Bytes request = sampleRequest();
    const auto reply = BuildBootpReply(request, "10.77.1.10", "10.77.1.1");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), bootp::Len);

    // Starts from the request and changes only what the reply may change. Comparing all the bytes
    // then also catches a change in a field that should have been left alone, such as secs or
    // giaddr.
    Bytes expected = request;
    expected[0] = 2;
    const std::uint8_t yiaddr[] = {10, 77, 1, 10};
    const std::uint8_t siaddr[] = {10, 77, 1, 1};
    std::copy(std::begin(yiaddr), std::end(yiaddr), expected.begin() + 16);
    std::copy(std::begin(siaddr), std::end(siaddr), expected.begin() + 20);
    const std::string_view name = "firmware.bin";
    // Clears all 128 bytes of the file field. This has to come before the name is copied in, or it
    // would wipe the name.
    std::fill(expected.begin() + 108, expected.begin() + 236, 0);
    std::copy(name.begin(), name.end(), expected.begin() + 108);
    EXPECT_EQ(*reply, expected);
    // The request had bytes after the name in its file field: the reply has zeros there, so the
    // module reads the name alone, not "firmware.bin" and whatever followed it.
    EXPECT_EQ((*reply)[120], 0);
    EXPECT_EQ((*reply)[235], 0);
    EXPECT_EQ((*reply)[236], 236);  // vend: as received

    // Reads the reply as the module would, with the xid and MAC of its own request. An xid that is
    // off by one gives no offer.
    const auto offer = ParseBootpReply(*reply, 0x01020304, Mac);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->clientIP, (IPv4Bytes{10, 77, 1, 10}));
    EXPECT_EQ(offer->serverIP, (IPv4Bytes{10, 77, 1, 1}));
    EXPECT_EQ(offer->file, "firmware.bin");
    EXPECT_FALSE(ParseBootpReply(*reply, 0x01020305, Mac));  // another request's xid

    // Either address being incomplete or empty is enough to build no reply. The same goes for a
    // request that is one byte short.
    EXPECT_FALSE(BuildBootpReply(request, "10.77.1", "10.77.1.1"));
    EXPECT_FALSE(BuildBootpReply(request, "10.77.1.10", ""));
    EXPECT_FALSE(BuildBootpReply(ByteView(request).first(299), "10.77.1.10", "10.77.1.1"));
}

TEST(TftpReadRequest, NameAndModeExactly)
{
    const Bytes good = BuildTftpReadRequest();
    const Bytes expected = {0x00, 0x01, 'f', 'i', 'r', 'm', 'w', 'a', 'r', 'e', '.', 'b', 'i', 'n',
                            0x00, 'o', 'c', 't', 'e', 't', 0x00};
    EXPECT_EQ(good, expected);
    EXPECT_TRUE(IsTftpReadRequest(good));

    Bytes terminatorsIgnored = good;
    // Offsets 14 and 20 hold the zeros after the name and the mode: 2 + 12 = 14, then 5 letters
    // from 15 to 19. Their values are not compared, only the opcode, the two texts and the length.
    terminatorsIgnored[14] = 0x7F;
    terminatorsIgnored[20] = 0x7F;
    EXPECT_TRUE(IsTftpReadRequest(terminatorsIgnored));

    // Builds a request with correct terminators, so in the checks below only the name or the mode
    // can be the cause of a refusal.
    auto request = [](std::string_view name, std::string_view mode) {
        Bytes r = {0x00, 0x01};
        r.insert(r.end(), name.begin(), name.end());
        r.push_back(0);
        r.insert(r.end(), mode.begin(), mode.end());
        r.push_back(0);
        return r;
    };
    EXPECT_TRUE(IsTftpReadRequest(request("firmware.bin", "octet")));
    // Letter case counts in the name, and in the mode as well.
    EXPECT_FALSE(IsTftpReadRequest(request("Firmware.bin", "octet")));
    EXPECT_FALSE(IsTftpReadRequest(request("firmware.bin", "OCTET")));
    EXPECT_FALSE(IsTftpReadRequest(request("firmware.bin", "netascii")));
    Bytes writeRequest = good;
    writeRequest[1] = 0x02;
    EXPECT_FALSE(IsTftpReadRequest(writeRequest));
    Bytes withOptions = good;
    // A single byte more is refused: the request must be exactly 21 bytes long.
    withOptions.push_back(0);
    EXPECT_FALSE(IsTftpReadRequest(withOptions));
}

TEST(TftpDataBlock, HeaderAndLimits)
{
    Bytes data(BlockSize);
    // Counts from 0 to 255 twice over the 512 bytes, so data copied from a wrong offset would not
    // match.
    std::iota(data.begin(), data.end(), 0);
    const auto full = BuildDataBlock(0x0102, data);
    ASSERT_TRUE(full);
    ASSERT_EQ(full->size(), 516u);
    // Opcode 3, then the block number with its high byte first: 0x0102 is sent as 01 02.
    EXPECT_EQ(Bytes(full->begin(), full->begin() + 4), (Bytes{0x00, 0x03, 0x01, 0x02}));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), full->begin() + 4));

    // The highest number that fits in two bytes, with no data. An empty block is valid, because it
    // closes a transfer whose length is a multiple of the block size.
    EXPECT_EQ(BuildDataBlock(65535, {}), (Bytes{0x00, 0x03, 0xFF, 0xFF}));
    EXPECT_FALSE(BuildDataBlock(65536, {}));
    // Blocks are numbered from 1, so 0 is refused like 65536.
    EXPECT_FALSE(BuildDataBlock(0, {}));
    Bytes tooLong(BlockSize + 1);
    EXPECT_FALSE(BuildDataBlock(1, tooLong));

    const auto parsed = ParseDataBlock(*full);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->blockNumber, 0x0102);
    EXPECT_EQ(parsed->data.size(), BlockSize);
}

TEST(TftpAck, OnlyExactAcknowledgements)
{
    // The number is read high byte first: 01 02 is 258. The two 0xFF bytes give 65535 and not a
    // negative number.
    EXPECT_EQ(TftpAckBlock(Bytes{0x00, 0x04, 0x01, 0x02}), 0x0102);
    EXPECT_EQ(TftpAckBlock(Bytes{0x00, 0x04, 0xFF, 0xFF}), 65535);
    EXPECT_EQ(BuildTftpAck(0xABCD), (Bytes{0x00, 0x04, 0xAB, 0xCD}));
    EXPECT_FALSE(TftpAckBlock(Bytes{0x00, 0x05, 0x00, 0x01}));  // an error packet
    EXPECT_FALSE(TftpAckBlock(Bytes{0x01, 0x04, 0x00, 0x01}));
    // An acknowledgement is exactly four bytes, so both three and five are refused.
    EXPECT_FALSE(TftpAckBlock(Bytes{0x00, 0x04, 0x00}));
    EXPECT_FALSE(TftpAckBlock(Bytes{0x00, 0x04, 0x00, 0x01, 0x00}));
}

TEST(TftpError, CodeAndMessageUpToItsTerminator)
{
    // 00 05 00 03 "Disk full" 00, as a module with no room for the image sends it.
    const Bytes diskFull = {0x00, 0x05, 0x00, 0x03, 'D', 'i', 's', 'k', ' ', 'f', 'u', 'l', 'l', 0x00};
    EXPECT_EQ(BuildTftpError(3, "Disk full"), diskFull);
    struct Case {
        const char* name;
        Bytes datagram;
        std::optional<int> code;
        std::string message;
    };
    // Four bytes are enough for an error, and its text may be empty. The text ends at the first
    // zero or at the end of the datagram, so a missing terminator loses nothing and bytes after
    // one are dropped.
    const Case cases[] = {
        {"disk full", diskFull, 3, "Disk full"},
        {"high code byte", {0x00, 0x05, 0x01, 0x02, 'x', 0x00}, 0x0102, "x"},
        {"empty text", {0x00, 0x05, 0x00, 0x00, 0x00}, 0, ""},
        {"no terminator", {0x00, 0x05, 0x00, 0x02, 'n', 'o'}, 2, "no"},
        {"bytes after the terminator", {0x00, 0x05, 0x00, 0x01, 'a', 0x00, 'b'}, 1, "a"},
        {"header only", {0x00, 0x05, 0x00, 0x04}, 4, ""},
        {"too short", {0x00, 0x05, 0x00}, std::nullopt, ""},
        {"an acknowledgement", {0x00, 0x04, 0x00, 0x01}, std::nullopt, ""},
        {"a data block", {0x00, 0x03, 0x00, 0x01, 'x'}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = ParseTftpError(c.datagram);
        // Checks presence in both directions, and ends the test on a difference, so that c.code
        // certainly has a value where it is dereferenced below.
        ASSERT_EQ(error.has_value(), c.code.has_value());
        if (error) {
            EXPECT_EQ(error->code, *c.code);
            EXPECT_EQ(error->message, c.message);
        }
    }
}

TEST(BootpRequest, ClientMacIsTheStartOfChaddr)
{
    const std::array<std::uint8_t, 6> mac = {0x02, 0x00, 0x4C, 0x11, 0x22, 0x33};
    const std::array<std::uint8_t, 4> tag = {'X', 'C', '0', '1'};
    const Bytes request = BuildBootpRequest(mac, 7, tag, 0);
    // The result is a view and not a copy, so the request must live as long as it is used.
    const ByteView got = BootpClientMac(request);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), mac.begin(), mac.end()));
    // The hardware address starts at offset 28 and needs six bytes, but 30 leave only two. The
    // answer is an empty view, not a shortened MAC.
    EXPECT_EQ(BootpClientMac(ByteView(request).first(30)).size(), 0u);
}

TEST(ImageBlocks, LengthsAndProgress)
{
    struct Case {
        std::uint64_t fileSize;  // tag included
        std::vector<std::size_t> lengths;
        std::vector<int> progress;  // of the full blocks; the final block shows 100
    };
    // The four tag bytes are not sent. With 1024 bytes left there are two full blocks and then an
    // empty one. A file no longer than its tag gives a single empty block. Progress is counted in
    // full blocks, not bytes: of 1000 bytes the first 512 already show 100, as no other full block
    // follows.
    const Case cases[] = {
        {4 + 1024, {512, 512, 0}, {50, 100}},
        {4 + 1000, {512, 488}, {100}},
        {4 + 511, {511}, {}},
        {4, {0}, {}},
        {3, {0}, {}},
        {4 + 8 * 512 + 1, {512, 512, 512, 512, 512, 512, 512, 512, 1},
         {13, 25, 38, 50, 63, 75, 88, 100}},  // 12.5 and 37.5 round up
        {4 + 3 * 512 + 100, {512, 512, 512, 100}, {33, 67, 100}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> lengths;
        std::vector<int> progress;
        // Asks for one block after another as a sender would. The first block shorter than 512
        // bytes is the last, which is why an exact multiple needs an empty one to end the loop.
        for (int n = 1;; ++n) {
            const std::size_t len = BlockDataLen(n, c.fileSize);
            lengths.push_back(len);
            // Leaves before the progress is asked for, so BlockProgress is called for full blocks
            // only and never for a file that has none.
            if (len < BlockSize)
                break;
            progress.push_back(BlockProgress(n, c.fileSize));
        }
        EXPECT_EQ(lengths, c.lengths) << c.fileSize;
        EXPECT_EQ(progress, c.progress) << c.fileSize;
    }
    // Block n starts at 4 + (n - 1) * 512, past the tag: block 3 at 4 + 1024 = 1028.
    EXPECT_EQ(BlockFileOffset(1), 4u);
    EXPECT_EQ(BlockFileOffset(3), 4u + 1024u);
}
