// SPDX-License-Identifier: GPL-3.0-or-later
// The data-stream log's lines: header, length and masked hex, as the window and p7ctl print them.
#include "DataStreamLines.h"

#include "UdpDatagrams.h"

#include <gtest/gtest.h>

#include <string>

using namespace p7;

namespace {

constexpr auto Sent = StreamDirection::Sent;
constexpr auto Received = StreamDirection::Received;

}  // namespace

TEST(DataStreamLines, HeadersAndLength)
{
    // The first address and port stay on the left in both directions; only the arrow turns, right
    // for sent and left for received.
    EXPECT_EQ(p7::DatagramHeaderLine("10.77.1.1", 50000, "255.255.255.255", 1500,
                                     p7::StreamDirection::Sent),
              "[ 10.77.1.1 : 50000 ] \u2192 [ 255.255.255.255 : 1500 ]");
    EXPECT_EQ(p7::DatagramHeaderLine("10.77.1.1", 50000, "10.77.1.10", 1901,
                                     p7::StreamDirection::Received),
              "[ 10.77.1.1 : 50000 ] \u2190 [ 10.77.1.10 : 1901 ]");
    EXPECT_EQ(p7::SerialHeaderLine(p7::StreamDirection::Sent), "[ PC ] \u2192 [ Device ]");
    EXPECT_EQ(p7::SerialHeaderLine(p7::StreamDirection::Received), "[ PC ] \u2190 [ Device ]");
    EXPECT_EQ(p7::LengthLine(22), "[ Length : 22 ]");
}

TEST(DataStreamLines, ADatagramIsSeparatorHeaderLengthAndMaskedHex)
{
    const Bytes command = *udp::BuildCommand(CmdReadParam, "001122334455", "admin", "secret");
    const auto lines = DatagramLogLines(command, "10.77.1.1", 50000, "255.255.255.255", 1500, Sent);
    // Fatal, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (DataStreamLine{"", false}));
    EXPECT_EQ(lines[1], (DataStreamLine{"[ 10.77.1.1 : 50000 ] \u2192 [ 255.255.255.255 : 1500 ]", true}));
    EXPECT_EQ(lines[2], (DataStreamLine{"[ Length : 22 ]", true}));
    // Comparing with DatagramHexText only shows that the log uses that text. The masking itself is
    // proved by the next check, which wants at least six masked bytes in a row, as many as
    // "secret" has.
    EXPECT_EQ(lines[3], (DataStreamLine{DatagramHexText(command, Sent), false}));
    EXPECT_NE(lines[3].text.find("** ** ** ** ** **"), std::string::npos);

    const Bytes frame = {0x55, 0xBD};
    // A serial frame gets no empty separator line, so its header is at index 0 and there are three
    // lines instead of four. The direction is Received, hence the left arrow.
    const auto serial = SerialFrameLogLines(frame, Received);
    ASSERT_EQ(serial.size(), 3u);
    EXPECT_EQ(serial[0], (DataStreamLine{"[ PC ] \u2190 [ Device ]", true}));
    EXPECT_EQ(serial[1], (DataStreamLine{"[ Length : 2 ]", true}));
    EXPECT_EQ(serial[2], (DataStreamLine{"55 BD ", false}));  // a space after every byte
}
