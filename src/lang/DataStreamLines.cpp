// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataStreamLines.h"

namespace p7 {

namespace {

// Pieces of the direction lines.
constexpr const char* LogOpen = "[ ";
constexpr const char* LogClose = " ]";
constexpr const char* LogSep = " : ";
// Each arrow brings the closing bracket of the left side and the opening one of the right, so
// callers add only the outermost two.
constexpr const char* ArrowIn = " ] \u2190 [ ";
constexpr const char* ArrowOut = " ] \u2192 [ ";
constexpr const char* LogPC = "PC";
constexpr const char* LogDevice = "Device";

// The local side stands on the left in both directions; only the arrow turns.
const char* arrow(StreamDirection direction)
{
    return direction == StreamDirection::Sent ? ArrowOut : ArrowIn;
}

}  // namespace

std::string DatagramHeaderLine(std::string_view localIP, int localPort, std::string_view peerIP,
                               int peerPort, StreamDirection direction)
{
    std::string line = LogOpen;
    line.append(localIP).append(LogSep).append(std::to_string(localPort));
    line.append(arrow(direction));
    line.append(peerIP).append(LogSep).append(std::to_string(peerPort));
    return line.append(LogClose);
}

std::string SerialHeaderLine(StreamDirection direction)
{
    return std::string(LogOpen) + LogPC + arrow(direction) + LogDevice + LogClose;
}

// For 20 bytes this gives "[ Length : 20 ]".
std::string LengthLine(std::size_t length)
{
    return std::string(LogOpen) + "Length" + LogSep + std::to_string(length) + LogClose;
}

std::vector<DataStreamLine> DatagramLogLines(ByteView datagram, std::string_view localIP,
                                             int localPort, std::string_view peerIP, int peerPort,
                                             StreamDirection direction)
{
    // The empty first line sets datagrams apart in the log. The flag is true for the two bracketed
    // lines and false for the empty line and the hex text.
    return {{std::string(), false},
            {DatagramHeaderLine(localIP, localPort, peerIP, peerPort, direction), true},
            {LengthLine(datagram.size()), true},
            {DatagramHexText(datagram, direction), false}};
}

std::vector<DataStreamLine> SerialFrameLogLines(ByteView frame, StreamDirection direction)
{
    // Unlike a datagram, a frame gets no empty line in front.
    return {{SerialHeaderLine(direction), true},
            {LengthLine(frame.size()), true},
            {SerialFrameHexText(frame, direction), false}};
}

}  // namespace p7
