// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestBytes.h"

#include "ParamLayout.h"
#include "Unit_ProFun.h"

#include <gtest/gtest.h>

#include <array>

using namespace p7;
using p7test::bytes;

TEST(Addresses, ConvertBothWays)
{
    // The highest byte is the first number: C0 A8 00 07 reads as 192, 168, 0, 7. The next check
    // stores the same address lowest byte first, so its bytes are reversed.
    EXPECT_EQ(IntToIPText(0xC0A80007u), "192.168.0.7");
    EXPECT_EQ(BytesLEToIPText(bytes({0x07, 0x00, 0xA8, 0xC0})), "192.168.0.7");
    EXPECT_EQ(BytesToMacText(bytes({0x00, 0x11, 0xAA, 0xBB, 0xCC, 0x0F})), "00 11 AA BB CC 0F");
    // Only the space character is dropped. The tab stays.
    EXPECT_EQ(RemoveSpaces(" a b\tc "), "ab\tc");
}

TEST(Addresses, IPTextToBytesLE)
{
    struct Case {
        const char* text;
        bool ok;
        std::array<std::uint8_t, 4> expected;  // starting from 11 22 33 44
    };
    // The first number goes to byte 3 and the following ones to the bytes below it, but the last
    // part goes to byte 0 however many came before. So "10.7" writes bytes 3 and 0 only, and an
    // empty text writes nothing and still succeeds.
    const Case cases[] = {
        {"192.168.0.7", true, {0x07, 0x00, 0xA8, 0xC0}},
        {" 192 .168.0.7 ", true, {0x07, 0x00, 0xA8, 0xC0}},
        {"10.7", true, {7, 0x22, 0x33, 10}},  // bytes 1 and 2 kept
        {"", true, {0x11, 0x22, 0x33, 0x44}},
        {"1.2.3.", true, {0x11, 3, 2, 1}},      // trailing dot: byte 0 kept
        {"256.1.1.1", false, {}},
        {"1..1.1", false, {}},                 // an empty part
        {"1.2.3.4.", true, {4, 3, 2, 1}},      // the fourth dot stores byte 0
        {"1.2.3.4.5.", false, {}},             // a fifth dot
        {"1.2.3.4.5", false, {}},              // a fifth part
        {"a.1.1.1", false, {}},
        {"1.2.3.-4", false, {}},
    };
    for (const Case& c : cases) {
        // Filled anew for each case with known values, so a byte that was kept can be told from
        // one that was written.
        std::array<std::uint8_t, 4> dest = {0x11, 0x22, 0x33, 0x44};
        EXPECT_EQ(IPTextToBytesLE(c.text, dest), c.ok) << c.text;
        // A refused text must leave all four bytes alone. "1.2.3.4.5" has four good parts before
        // the bad one, so nothing may be stored in dest until the whole text has been accepted.
        if (c.ok)
            EXPECT_EQ(dest, c.expected) << c.text;
        else
            EXPECT_EQ(dest, (std::array<std::uint8_t, 4>{0x11, 0x22, 0x33, 0x44})) << c.text;
    }
}

TEST(Addresses, MacTextToBytes)
{
    const std::array<std::uint8_t, 6> mac = {0x00, 0x11, 0xAA, 0xBB, 0xCC, 0x0F};
    // Spaces are optional, either letter case works, and digits after the twelfth are ignored.
    for (const char* text : {"00 11 AA BB CC 0F", "0011AABBCC0F", "0011aabbcc0f", "0011AABBCC0F99"}) {
        std::array<std::uint8_t, 6> dest{};
        EXPECT_TRUE(MacTextToBytes(text, dest)) << text;
        EXPECT_EQ(dest, mac) << text;
    }
    // Too few digits, an odd count and letters that are not hex are refused. So are colons,
    // because only spaces are removed.
    for (const char* text : {"", "00 11 AA BB CC", "0011AABBCC0", "0011AABBCCGG", "00:11:AA:BB:CC:0F"}) {
        std::array<std::uint8_t, 6> dest{};
        EXPECT_FALSE(MacTextToBytes(text, dest)) << text;
    }
}

TEST(Numbers, BytesToInt)
{
    // Lowest byte first: 0x0001C200 is 115200. With false as the last argument the highest byte
    // comes first, as in the next check.
    EXPECT_EQ(BytesToInt(bytes({0x00, 0xC2, 0x01, 0x00}), 4, true), 115200);
    EXPECT_EQ(BytesToInt(bytes({0x12, 0x34}), 2, false), 0x1234);
    EXPECT_EQ(BytesToInt(bytes({0xFF}), 1, true), 255);
    EXPECT_EQ(BytesToInt(bytes({0xFF, 0xFF, 0xFF, 0x7F}), 4, true), 0x7FFFFFFF);
    // As an unsigned number this is 4294967295, above the signed 32-bit limit that the line before
    // just reaches. The result is empty rather than -1.
    EXPECT_EQ(BytesToInt(bytes({0xFF, 0xFF, 0xFF, 0xFF}), 4, true), std::nullopt);
    EXPECT_EQ(BytesToInt(bytes({0x80, 0, 0, 0}), 4, false), std::nullopt);
    EXPECT_EQ(BytesToInt(bytes({1, 2}), 3, true), std::nullopt);  // fewer bytes than asked
    EXPECT_EQ(BytesToInt(bytes({1, 2, 3, 4, 5}), 5, true), std::nullopt);
}

TEST(Numbers, CheckSumAndHexText)
{
    // 97 + 98 + 99 = 294 = 0x126, and only the low byte is kept.
    EXPECT_EQ(CheckSum(bytes({'a', 'b', 'c'})), 0x26);
    EXPECT_EQ(CheckSum(Bytes(255, 0xFF)), static_cast<std::uint8_t>(255 * 255));
    // Each byte is followed by a space, the last one too, so texts can be joined without adding a
    // separator.
    EXPECT_EQ(BytesToHexText(bytes({0xFF, 0x01})), "FF 01 ");
    EXPECT_EQ(BytesToHexText({}), "");
}

TEST(TextFields, ReadAndWrite)
{
    Bytes field = bytes({'A', 'B', 'C'});
    field.resize(16, 0);
    // Reading stops at the first zero, so the padding is not part of the text. The length limit
    // ends it when no zero comes, as in the next check.
    EXPECT_EQ(BytesToText(field, 16), "ABC");
    EXPECT_EQ(BytesToText(bytes({'x', 'y', 'z'}), 2), "xy");

    std::array<std::uint8_t, 4> dest = {9, 9, 9, 9};
    // A text that is too long is cut to the field and gets no terminating zero.
    TextToBytes("abcdef", dest);
    EXPECT_EQ(dest, (std::array<std::uint8_t, 4>{'a', 'b', 'c', 'd'}));
    // The rest of the field is set to zero, otherwise "bcd" from the call before would still
    // follow the "a".
    TextToBytes("a", dest);
    EXPECT_EQ(dest, (std::array<std::uint8_t, 4>{'a', 0, 0, 0}));
}

TEST(TextFields, PutTextField)
{
    struct Case {
        const char* text;
        Bytes expected;
    };
    const Case cases[] = {
        {"", bytes({0, 0, 0, 0, 0, 0})},
        {"ab cd", bytes({0x61, 0x62, 0x63, 0x64, 0, 0})},
        {"abcdefgh", bytes({'a', 'b', 'c', 'd', 'e', 'f'})},
    };
    for (const Case& c : cases) {
        // 0xEE marks the bytes around the field at offsets 2 to 7. Bytes 1 and 8 must still hold
        // it after the write.
        Bytes datagram(10, 0xEE);
        PutTextField(datagram, c.text, 2, 6);
        EXPECT_EQ(Bytes(datagram.begin() + 2, datagram.begin() + 8), c.expected) << c.text;
        EXPECT_EQ(datagram[1], 0xEE);
        EXPECT_EQ(datagram[8], 0xEE);
    }
    Bytes tooShort(4, 0xEE);
    PutTextField(tooShort, "abc", 2, 6);  // would not fit: nothing written
    EXPECT_EQ(tooShort, Bytes(4, 0xEE));
}

TEST(SerialFormat, Decoders)
{
    // The code is not simply the number held in bits 3 to 5: in these four examples the bits hold
    // 3, 6, 1 and 7, and the codes are 2, 0, 1 and 4.
    EXPECT_EQ(GetParityCode(0x18), 2);
    EXPECT_EQ(GetParityCode(0x30), 0);
    EXPECT_EQ(GetParityCode(0x08), 1);
    EXPECT_EQ(GetParityCode(0x38), 4);
    EXPECT_EQ(GetDataBitsCode(0x03), 3);
    EXPECT_EQ(GetStopBitsCode(0x04), 1);
    // Runs through every value of the low six bits and sets the top two, which must not change any
    // of the three codes.
    for (int b = 0; b < 64; ++b) {
        const auto high = static_cast<std::uint8_t>(b | 0xC0);
        EXPECT_EQ(GetParityCode(high), GetParityCode(b));
        EXPECT_EQ(GetDataBitsCode(high), GetDataBitsCode(b));
        EXPECT_EQ(GetStopBitsCode(high), GetStopBitsCode(b));
    }
}

TEST(Decoders, BaseBlock)
{
    Bytes reply(ParamReplyLen, 0);
    reply[3] = 0x80;
    reply[4] = 0x50; reply[5] = 0xC3;              // 50000
    reply[6] = 0x50; reply[7] = 0x00;              // 80
    // Address, gateway and mask, four bytes each with the lowest first. The mask 00 FF FF FF
    // therefore reads as 255.255.255.0.
    const std::uint8_t ip[] = {0x07, 0x00, 0xA8, 0xC0, 0x01, 0x00, 0xA8, 0xC0, 0x00, 0xFF, 0xFF, 0xFF};
    std::copy(std::begin(ip), std::end(ip), reply.begin() + 9);
    const std::string name = "\xC4\xA3\xBF\xE9-1";  // GBK bytes stay as they are
    std::copy(name.begin(), name.end(), reply.begin() + 21);
    // The login field ends where the password begins, at 43. "admin" leaves one zero between them.
    std::copy_n("admin", 5, reply.begin() + 37);
    std::copy_n("secret", 6, reply.begin() + 43);
    reply[50] = 0x39; reply[51] = 0x30;            // 12345
    reply[52] = 0x85;
    const std::uint8_t mac[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::copy(std::begin(mac), std::end(mac), reply.begin() + 53);

    auto base = DecodeBaseParam(reply);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->AddrType, 1);
    EXPECT_EQ(base->UpnpPort, 50000);
    EXPECT_EQ(base->WebPort, 80);
    EXPECT_EQ(base->StaticIP, "192.168.0.7");
    EXPECT_EQ(base->GatewayIP, "192.168.0.1");
    EXPECT_EQ(base->SubnetMask, "255.255.255.0");
    EXPECT_EQ(base->ModName, name);
    EXPECT_EQ(base->Username, "admin");
    EXPECT_EQ(base->Password, "secret");
    EXPECT_EQ(base->DevId, 12345);
    EXPECT_EQ(base->Options, 0x85);
    EXPECT_EQ(base->UserMAC, "FF FF FF FF FF FF");

    // All bits but the top one are set and AddrType is 0, so only the top bit counts.
    reply[3] = 0x7F;
    EXPECT_EQ(DecodeBaseParam(reply)->AddrType, 0);
    // One byte less than the 67 of a base block: nothing is decoded, not even the fields that are
    // still complete.
    EXPECT_FALSE(DecodeBaseParam(ByteView(reply).first(66)));
}

TEST(Decoders, PortBlock)
{
    Bytes block(PortBlockLen, 0);
    const std::uint8_t baud[] = {0x00, 0xC2, 0x01, 0x00};
    std::copy(std::begin(baud), std::end(baud), block.begin());
    // Four different values in adjacent bytes, so that two fields read in the wrong order would
    // show.
    block[4] = 8; block[5] = 3; block[6] = 1; block[7] = 5;
    block[12] = 0x2C; block[13] = 0x4E;   // 20012
    block[14] = 0x2A; block[15] = 0x20;   // 8234
    std::copy_n("example.com", 11, block.begin() + 16);
    // Two flags set in one byte: ModbusTCP and CloudEnable must read 1 while BaudSync stays 0, so
    // each has to test its own bit.
    block[50] = 0x04 | 0x10;
    block[51] = 3;
    block[52] = 0x00; block[53] = 0x04;   // 1024
    block[56] = 20;
    // Two fields share this byte: TcpSvrCount is 8, from the upper four bits, and TcpStyle is 3,
    // from the lower ones.
    block[58] = 0x83;

    auto port = DecodePortParam(block);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->BaudRate, 115200);
    EXPECT_EQ(port->DataBits, 8);
    EXPECT_EQ(port->Parity, 3);
    EXPECT_EQ(port->StopBits, 1);
    EXPECT_EQ(port->FlowControl, 5);
    EXPECT_EQ(port->LocalPort, 20012);
    EXPECT_EQ(port->RemotePort, 8234);
    EXPECT_EQ(port->RemoteAddr, "example.com");
    EXPECT_EQ(port->ModbusTCP, 1);
    EXPECT_EQ(port->BaudSync, 0);
    EXPECT_EQ(port->CloudEnable, 1);
    EXPECT_EQ(port->WorkMode, 3);
    EXPECT_EQ(port->PackLen, 1024);
    EXPECT_EQ(port->PackTime, 20);
    EXPECT_EQ(port->TcpSvrCount, 8);
    EXPECT_EQ(port->TcpStyle, 3);

    // The rate becomes 0x8001C200, above 0x7FFFFFFF. The whole block is refused, not just the one
    // field.
    block[3] = 0x80;  // a baud rate that does not fit a signed 32-bit number
    EXPECT_FALSE(DecodePortParam(block));
}

TEST(Decoders, CloudReply)
{
    Bytes reply(CloudReplyLen, 0);
    // The id takes offsets 2 to 21 and the password follows at once, so only the field length
    // keeps "code1234" out of the id.
    std::copy_n("ABCDEFGHIJKLMNOPQRST", 20, reply.begin() + 2);  // fills the field: no terminator
    std::copy_n("code1234", 8, reply.begin() + 22);
    // The first byte after the eight of the password. It is not zero, so reading one byte too many
    // would give "code1234X".
    reply[30] = 'X';
    auto cloud = DecodeCloudParam(reply);
    ASSERT_TRUE(cloud);
    EXPECT_EQ(cloud->CloudId, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(cloud->CloudPswd, "code1234");
}
