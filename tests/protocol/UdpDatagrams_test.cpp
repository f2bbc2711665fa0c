// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestBytes.h"

#include "UdpDatagrams.h"

#include <gtest/gtest.h>

using namespace p7;
using p7test::bytes;
using namespace p7::udp;

namespace {

// Pads the given leading bytes with zeros up to size. resize would also cut, so head must not be
// longer than size.
Bytes filled(std::size_t size, std::initializer_list<int> head)
{
    Bytes out = bytes(head);
    out.resize(size, 0);
    return out;
}

}  // namespace

TEST(UdpCommands, SearchRequestIsFixed)
{
    // The closing 0x02 is the sum of the two bytes after the 0xFF. With 0x03 in that place the
    // datagram is no longer taken for a search request.
    EXPECT_EQ(BuildSearchRequest(), bytes({0xFF, 0x01, 0x01, 0x02}));
    EXPECT_TRUE(IsSearchRequest(bytes({0xFF, 0x01, 0x01, 0x02})));
    EXPECT_FALSE(IsSearchRequest(bytes({0xFF, 0x01, 0x01, 0x03})));
}

TEST(UdpCommands, ReadCommandByteExact)
{
    // Start byte, count, code, six MAC bytes, six login bytes, six password bytes, checksum. The
    // count 0x13 is 19: the code byte and the three six-byte fields. The checksum leaves out the
    // start byte: 0x13 + 0x03 + 0xFF (the MAC bytes) + 0xC3 ("ab") = 0x1D8, of which the low byte
    // 0xD8 is sent.
    const Bytes expected = bytes({0xFF, 0x13, 0x03, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x61,
                                  0x62, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD8});
    EXPECT_EQ(BuildCommand(CmdReadParam, "00 11 22 33 44 55", "ab", ""), expected);
    // Spaces do not count in the MAC or in the login, so this call must give the same 22 bytes as
    // the one above.
    EXPECT_EQ(BuildCommand(CmdReadParam, "001122334455", "a b", ""), expected);
}

TEST(UdpCommands, LoginIsCutAndSpacesDropped)
{
    auto d = BuildCommand(CmdRestart, "00 11 22 33 44 55", "abcdefgh", "p w 1");
    // Stops the test here if no datagram was built, because the lines below dereference the
    // optional.
    ASSERT_TRUE(d);
    // The login field holds six bytes, so "abcdefgh" loses its last two letters and leaves no room
    // for a terminating zero.
    EXPECT_EQ(Bytes(d->begin() + UserOffset, d->begin() + PasswordOffset),
              bytes({'a', 'b', 'c', 'd', 'e', 'f'}));
    // The spaces go before the field is filled: "p w 1" becomes three bytes, and the other three
    // are zero.
    EXPECT_EQ(Bytes(d->begin() + PasswordOffset, d->begin() + BlockOffset),
              bytes({'p', 'w', '1', 0, 0, 0}));
    // The 20 bytes run from the count byte to the end of the password. The start byte and the
    // checksum itself are not summed.
    EXPECT_EQ(d->back(), CheckSum(ByteView(*d).subspan(1, 20)));
}

TEST(UdpCommands, BadMacAbandonsTheDatagram)
{
    // No digits, five bytes only, an odd digit count and a pair that is not hex. Both builders
    // must return nothing rather than a datagram with a partly filled MAC.
    for (const char* mac : {"", "00 11 22 33 44", "00 11 22 33 44 5", "00 11 22 33 44 GG"}) {
        EXPECT_FALSE(BuildCommand(CmdRestart, mac, "ab", "")) << mac;
        EXPECT_FALSE(BuildFramedWrite(CmdWriteBase, mac, "ab", "", Bytes(BaseBlockLen))) << mac;
    }
}

TEST(UdpCommands, FramedWriteLengthsAndCountByte)
{
    struct Case {
        std::uint8_t code;
        std::size_t blockLen;
        std::size_t total;
        std::uint8_t count;
    };
    // The total is the block length plus 22 (21 bytes before the block, one checksum after it),
    // and the count byte is the total less 3. For 67 bytes that gives 89 and 86, which is 0x56.
    // The last row is the limit: 258 - 3 = 255.
    const Case cases[] = {
        {CmdWriteBase, 67, 89, 0x56},
        {CmdWritePort, 63, 85, 0x52},
        {CmdWriteCloud, 50, 72, 0x45},
        {CmdWriteBase, MaxBlockLen, 258, 0xFF},
    };
    for (const Case& c : cases) {
        // Neighbouring bytes differ by 7, and no value repeats within 256 bytes, so a block that
        // is shifted, cut or reordered cannot pass the comparison below.
        Bytes block(c.blockLen);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<std::uint8_t>(i * 7 + 1);
        auto d = BuildFramedWrite(c.code, "0A 0B 0C 0D 0E 0F", "ab", "cd", block);
        ASSERT_TRUE(d) << c.blockLen;
        EXPECT_EQ(d->size(), c.total);
        EXPECT_EQ((*d)[0], 0xFF);
        EXPECT_EQ((*d)[1], c.count);
        EXPECT_EQ((*d)[2], c.code);
        EXPECT_EQ(Bytes(d->begin() + 3, d->begin() + 9), bytes({10, 11, 12, 13, 14, 15}));
        // The block starts right after the password field, at offset 21, and only the checksum
        // follows it.
        EXPECT_EQ(Bytes(d->begin() + 21, d->end() - 1), block);
        // size - 2 leaves out the first byte, which is never summed, and the last, which holds the
        // sum.
        EXPECT_EQ(d->back(), CheckSum(ByteView(*d).subspan(1, d->size() - 2)));
    }
    // The count byte cannot say more than 255.
    EXPECT_FALSE(BuildFramedWrite(CmdWriteBase, "0A0B0C0D0E0F", "", "", Bytes(MaxBlockLen + 1)));
}

TEST(UdpCommands, ModuleReadsWhatThePcBuilds)
{
    Bytes block(PortBlockLen, 0x5A);
    // "user12" fills its field to the last byte and "pw" leaves four zeros. Both must read back as
    // the same text, so the reader has to stop at a zero or at the end of the field, whichever
    // comes first.
    auto d = BuildFramedWrite(CmdWritePort, "A1 B2 C3 D4 E5 F6", "user12", "pw", block);
    ASSERT_TRUE(d);
    auto c = ParseCommand(*d);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->code, CmdWritePort);
    EXPECT_EQ(BytesToMacText(c->mac), "A1 B2 C3 D4 E5 F6");
    EXPECT_EQ(c->user, "user12");
    EXPECT_EQ(c->password, "pw");
    EXPECT_EQ(c->block, block);
    EXPECT_TRUE(c->checksumOk());

    (*d)[30] ^= 0x01;  // a byte changed on the way
    // A wrong checksum does not make parsing fail. The command still comes back, with the sent and
    // the computed sum, and the caller has to ask checksumOk().
    c = ParseCommand(*d);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->checksumOk());
    // Byte 30 lies in the block and was 0x5A, so flipping its lowest bit gives 0x5B and raises the
    // sum by one. The cast lets 255 + 1 wrap to 0, as the one-byte sum does.
    EXPECT_EQ(c->checksumComputed, static_cast<std::uint8_t>(c->checksumSent + 1));

    // Not framed as a command: too short, wrong start byte, count byte that disagrees.
    EXPECT_FALSE(ParseCommand(BuildSearchRequest()));
    Bytes wrongStart = *BuildCommand(CmdRestart, "A1B2C3D4E5F6", "", "");
    wrongStart[0] = 0xFE;
    EXPECT_FALSE(ParseCommand(wrongStart));
    Bytes wrongCount = *BuildCommand(CmdRestart, "A1B2C3D4E5F6", "", "");
    // The datagram is now 23 bytes long while its count byte still stands for 22.
    wrongCount.push_back(0);
    EXPECT_FALSE(ParseCommand(wrongCount));
}

TEST(UdpReplies, ClassificationByLengthAndLeadingBytes)
{
    struct Case {
        Bytes datagram;
        DatagramClass cls;
        std::optional<UdpMessage> message;
    };
    // The length is looked at first, then the leading bytes. A two-byte datagram needs 0x45 in
    // front, and its second byte is shown as two hex digits, so 0x0A gives "0A". Among the
    // four-byte answers the last byte picks the message. 0x41 picks none, though the datagram
    // still counts as an answer.
    const Case cases[] = {
        {bytes({0x45, 0x3C}), DatagramClass::CheckErr, UdpMessage{MsgCheckErr, "3C"}},
        {bytes({0x45, 0x0A}), DatagramClass::CheckErr, UdpMessage{MsgCheckErr, "0A"}},
        {bytes({0x46, 0x3C}), DatagramClass::Dropped, std::nullopt},
        {bytes({0xFF, 0x01, 0x05, 0x4B}), DatagramClass::Answer, UdpMessage{MsgAck, "ACK"}},
        {bytes({0xFF, 0x01, 0x05, 0x50}), DatagramClass::Answer,
         UdpMessage{MsgPswdErr, "UsrName or Password Error"}},
        {bytes({0xFF, 0x01, 0x05, 0x45}), DatagramClass::Answer,
         UdpMessage{MsgOtherErr, "Other Error"}},
        {bytes({0xFF, 0x01, 0x00, 0x41}), DatagramClass::Answer, std::nullopt},
        {bytes({0xFF, 0x02, 0x00, 0x4B}), DatagramClass::Dropped, std::nullopt},
        {filled(36, {0xFF, 0x24, 0x01}), DatagramClass::SearchReply, std::nullopt},
        {filled(36, {0xFF, 0x24, 0x02}), DatagramClass::Dropped, std::nullopt},
        {Bytes(40), DatagramClass::Silent, std::nullopt},
        {Bytes(41), DatagramClass::UnknownLength, UdpMessage{MsgUnknownLen, "41"}},
        {Bytes(50), DatagramClass::CloudReply, std::nullopt},
        {Bytes(130), DatagramClass::ParamReply, std::nullopt},
        {Bytes(193), DatagramClass::Incompatible, UdpMessage{MsgIncompatible, "Read W2/T38"}},
        {Bytes(256), DatagramClass::Incompatible, UdpMessage{MsgIncompatible, "Read W2/T38"}},
        {Bytes(), DatagramClass::UnknownLength, UdpMessage{MsgUnknownLen, "0"}},
        {Bytes(1), DatagramClass::UnknownLength, UdpMessage{MsgUnknownLen, "1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyDatagram(c.datagram), c.cls) << BytesToHexText(c.datagram);
        // An empty optional equals only another empty one, so the rows with std::nullopt also
        // check that no message is made.
        EXPECT_EQ(MessageForDatagram(c.datagram), c.message) << BytesToHexText(c.datagram);
    }
}

TEST(UdpReplies, SearchReplyDecodedAndKindFromPortAndVersion)
{
    // The address is at offset 5, the MAC at 9, the version at 15 with its low byte first (0x07D2
    // is 2002) and the name at 19. AA BB and CC DD fill bytes that must not show up in the decoded
    // result.
    Bytes reply = filled(36, {0xFF, 0x24, 0x01, 0xAA, 0xBB, 0x05, 0x06, 0x07, 0x08, 0x00, 0x11,
                              0x22, 0x33, 0x44, 0x55, 0xD2, 0x07, 0xCC, 0xDD, 'X', 'B', '-', '1'});
    reply[33] = 0x99;  // not read
    struct Case {
        int version;
        std::uint16_t port;
        DevKind kind;
    };
    // The kind needs both a known port and a version of at least 2002: 2001 gives KindNone even
    // from ports 1500 and 1901.
    const Case cases[] = {
        {2002, 1500, KindXB}, {2002, 1901, KindXC}, {2002, 1501, KindNone},
        {2001, 1500, KindNone}, {2001, 1901, KindNone}, {65535, 1901, KindXC},
    };
    for (const Case& c : cases) {
        reply[15] = static_cast<std::uint8_t>(c.version & 0xFF);
        reply[16] = static_cast<std::uint8_t>(c.version >> 8);
        auto r = DecodeSearchReply(reply, c.port);
        ASSERT_TRUE(r);
        // The inner parentheses keep the macro from splitting its argument at the commas between
        // the braces.
        EXPECT_EQ(*r, (SearchReply{"5.6.7.8", "XB-1", "00 11 22 33 44 55", c.version, c.kind}))
            << c.version << " from " << c.port;
    }
    // The third byte must be 0x01. Below, a reply one byte short of 36 is refused as well.
    reply[2] = 0x02;
    EXPECT_FALSE(DecodeSearchReply(reply, 1500));
    EXPECT_FALSE(DecodeSearchReply(Bytes(35), 1500));
}

// Here the port alone decides. The version rule belongs to DecodeSearchReply.
TEST(UdpReplies, KindFromPort)
{
    EXPECT_EQ(KindFromPort(1500), KindXB);
    EXPECT_EQ(KindFromPort(1901), KindXC);
    EXPECT_EQ(KindFromPort(0), KindNone);
    EXPECT_EQ(KindFromPort(68), KindNone);
}

TEST(UdpReplies, ModuleSideBuildersRoundTrip)
{
    const std::array<std::uint8_t, 6> mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    auto reply = BuildSearchReply("10.77.3.10", mac, 2002, "\xD6\xD0\xCE\xC4 name too long!!");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 36u);
    // Unlike the addresses in the parameter blocks, this one is sent with its first number first.
    EXPECT_EQ(Bytes(reply->begin(), reply->begin() + 9),
              bytes({0xFF, 0x24, 0x01, 0, 0, 10, 77, 3, 10}));
    auto r = DecodeSearchReply(*reply, 1901);
    ASSERT_TRUE(r);
    // The name field is 14 bytes: a longer name is cut, GBK bytes kept raw.
    EXPECT_EQ(r->name, "\xD6\xD0\xCE\xC4 name too ");
    EXPECT_EQ(r->ip, "10.77.3.10");
    EXPECT_EQ(r->version, 2002);
    EXPECT_EQ(r->kind, KindXC);

    // Three parts, an empty last part, a part above 255, letters and a fifth part: each stops the
    // reply from being built.
    for (const char* bad : {"10.77.3", "10.77.3.", "10.77.3.256", "a.b.c.d", "1.2.3.4.5"})
        EXPECT_FALSE(BuildSearchReply(bad, mac, 2002, "")) << bad;
    // The version travels in two bytes, so 65535 is the highest that fits.
    EXPECT_FALSE(BuildSearchReply("1.2.3.4", mac, 65536, ""));

    EXPECT_EQ(BuildAnswer(CmdWriteBase, VerdictAck), bytes({0xFF, 0x01, 0x05, 0x4B}));
    EXPECT_EQ(BuildCheckErrAnswer(0x3C), bytes({0x45, 0x3C}));
    // Feeds the module's answer to the PC side's lookup, so the two sides must agree on the
    // verdict byte.
    EXPECT_EQ(MessageForDatagram(BuildAnswer(CmdRestart, VerdictPswdErr))->code, MsgPswdErr);
}

TEST(UdpAnswers, ByteTwoNamesACommandOnlyWhenItIsOneThisProgramSends)
{
    // A module that fills the byte with a command code names what it answers; any other value
    // (the byte is no part of the verdict) names nothing and the answer is matched by its order.
    for (std::uint8_t code : {CmdRestart, CmdReadParam, CmdEndWrite, CmdWriteBase, CmdWritePort, CmdFactoryReset,
                              CmdWriteCloud})
        EXPECT_TRUE(udp::NamesCommand(code)) << int(code);
    for (std::uint8_t other : {0x00, 0x01, 0x07, 0x4B, 0xFF})
        EXPECT_FALSE(udp::NamesCommand(other)) << int(other);
}
