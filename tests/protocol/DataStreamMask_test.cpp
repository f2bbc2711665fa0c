// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataStreamMask.h"

#include "ParamBlocks.h"
#include "SerialFrames.h"
#include "UdpDatagrams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace p7;

namespace {

// Checks which bytes of a datagram or serial frame are hidden as "**" in its hex text, and that
// the others stay readable. Each row supplies bytes and a direction; the text made from them goes
// through maskedPositions, which turns it back into a list of offsets to compare with the expected
// one. The rows show that direction, length and leading bytes decide together what is hidden.
constexpr auto Sent = StreamDirection::Sent;
constexpr auto Received = StreamDirection::Received;

// The byte positions a hex line shows as "**"; the line must otherwise be the plain hex text.
std::vector<std::size_t> maskedPositions(const std::string& line, ByteView bytes)
{
    const std::string plain = BytesToHexText(bytes);
    // A hidden byte must take as much room as a plain one, or the cells cut out below would no
    // longer line up with their bytes.
    EXPECT_EQ(line.size(), plain.size());
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each byte takes three characters, two digits and a space, so byte 15 starts at character
        // 45.
        const std::string cell = line.substr(i * 3, 3);
        if (cell == "** ")
            positions.push_back(i);
        else
            EXPECT_EQ(cell, plain.substr(i * 3, 3)) << "byte " << i;
    }
    return positions;
}

// Both ends are included: span(15, 20) is six offsets. The standard view type is written std::span
// in this file, which keeps the two apart.
std::vector<std::size_t> span(std::size_t from, std::size_t to)
{
    std::vector<std::size_t> out;
    for (std::size_t i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

// Appends without sorting, so the lower offsets must come first: maskedPositions returns them in
// rising order, and vectors are equal only element by element.
std::vector<std::size_t> join(std::vector<std::size_t> a, const std::vector<std::size_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr const char* Mac = "00 11 22 33 44 55";

// The builder's result is dereferenced unchecked, so the MAC and the login given here must be ones
// it accepts.
Bytes command(std::uint8_t code)
{
    return *udp::BuildCommand(code, Mac, "admin", "pw1234");
}

// The block has the same byte throughout, so what sets these writes apart is their code and their
// length.
Bytes framed(std::uint8_t code, std::size_t blockLen)
{
    return *udp::BuildFramedWrite(code, Mac, "admin", "pw1234", Bytes(blockLen, 0x31));
}

// Works on its own copy, so a row can spoil one byte of a good command. The offset must lie inside
// it.
Bytes withByte(Bytes bytes, std::size_t offset, std::uint8_t value)
{
    bytes[offset] = value;
    return bytes;
}

}  // namespace

TEST(DataStreamMask, Datagrams)
{
    struct Case {
        const char* name;
        Bytes datagram;
        StreamDirection direction;
        std::vector<std::size_t> masked;
    };
    // The second hidden stretch of a write needs both the code and the length to match: a base
    // code with a port block hides only 15 to 20. If the start or count byte is wrong, the command
    // is not recognised and nothing is hidden. The replies here are one repeated byte, so length
    // and direction alone pick them out.
    const Case cases[] = {
        {"22-byte read command", command(CmdReadParam), Sent, span(15, 20)},
        {"restart", command(CmdRestart), Sent, span(15, 20)},
        {"89-byte base write", framed(CmdWriteBase, BaseBlockLen), Sent,
         join(span(15, 20), span(64, 69))},
        {"85-byte port write", framed(CmdWritePort, PortBlockLen), Sent, span(15, 20)},
        {"72-byte cloud write", framed(CmdWriteCloud, CloudBlockLen), Sent,
         join(span(15, 20), span(43, 50))},
        {"base code, other length", framed(CmdWriteBase, PortBlockLen), Sent, span(15, 20)},
        {"cloud code, other length", framed(CmdWriteCloud, BaseBlockLen), Sent, span(15, 20)},
        {"search request", udp::BuildSearchRequest(), Sent, {}},
        {"count byte off", withByte(command(CmdReadParam), 1, 0x14), Sent, {}},
        {"no start byte", withByte(command(CmdReadParam), 0, 0xFE), Sent, {}},
        {"130-byte reply", Bytes(ParamReplyLen, 0x41), Received, span(43, 48)},
        {"50-byte cloud reply", Bytes(CloudReplyLen, 0x41), Received, span(22, 29)},
        {"36-byte search reply", Bytes(udp::SearchReplyLen, 0x41), Received, {}},
        {"a command received", command(CmdReadParam), Received, {}},
        {"130 bytes sent", Bytes(ParamReplyLen, 0x41), Sent, {}},
        {"empty", Bytes{}, Received, {}},
    };
    for (const Case& c : cases) {
        const std::string line = DatagramHexText(c.datagram, c.direction);
        EXPECT_EQ(maskedPositions(line, c.datagram), c.masked) << c.name;
    }
}

TEST(DataStreamMask, SerialFrames)
{
    // Filled with 0x31 despite the names. The builders take spans of a fixed length, and a vector
    // may be turned into one only when its size is exactly that length.
    Bytes zeroBase(BaseBlockLen, 0x31);
    Bytes zeroPort(PortBlockLen, 0x31);
    struct Case {
        const char* name;
        Bytes frame;
        StreamDirection direction;
        std::vector<std::size_t> masked;
    };
    // A length of 70 is not enough by itself: the same number of bytes received, or sent with
    // other content, stays plain.
    const Case cases[] = {
        {"70-byte base write", BuildXbBaseFrame(std::span<const std::uint8_t, BaseBlockLen>(zeroBase)),
         Sent, span(45, 50)},
        {"66-byte port write", BuildXbPortFrame(std::span<const std::uint8_t, PortBlockLen>(zeroPort)),
         Sent, {}},
        {"137-byte reply", Bytes(XbReplyLen, 0x41), Received, span(45, 50)},
        {"read request", BuildSerialReadRequest(KindXB), Sent, {}},
        {"70 bytes received", Bytes(XbBaseFrameLen, 0x41), Received, {}},
        {"70 bytes of another type", Bytes(XbBaseFrameLen, SerLead), Sent, {}},
        {"32-byte XA reply", Bytes(XaReplyLen, 0x41), Received, {}},
    };
    for (const Case& c : cases) {
        const std::string line = SerialFrameHexText(c.frame, c.direction);
        EXPECT_EQ(maskedPositions(line, c.frame), c.masked) << c.name;
    }
    EXPECT_EQ(SerialFrameHexText(BuildSerialReadRequest(KindXB), Sent), "55 BD ");
}

TEST(DataStreamMask, MaskedHexText)
{
    // Each pair is a start and a count, not a first and a last: {0, 0} hides nothing. A range that
    // runs past the end is cut there, so {2, 10} hides only byte 2 of these three.
    const Bytes bytes = {0xFF, 0x01, 0xAB};
    EXPECT_EQ(MaskedHexText(bytes, {}), "FF 01 AB ");
    EXPECT_EQ(MaskedHexText(bytes, {{1, 1}}), "FF ** AB ");
    EXPECT_EQ(MaskedHexText(bytes, {{2, 10}}), "FF 01 ** ");
    EXPECT_EQ(MaskedHexText(bytes, {{3, 1}, {0, 0}}), "FF 01 AB ");
    EXPECT_EQ(MaskedHexText({}, {{0, 6}}), "");
}
