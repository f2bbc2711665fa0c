// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of the data-stream log: for every datagram and serial frame a header line (the PC
// side first), a length line and the hex line with passwords masked; datagrams are set apart by
// an empty line before them. The window and p7ctl print exactly these. (Which bytes are masked is
// the protocol core's rule; how the lines read is here, with the program's other texts.)
#pragma once

#include "DataStreamMask.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace p7 {

// "[ 10.0.0.1 : 50000 ] → [ 255.255.255.255 : 1500 ]" (← for received datagrams).
std::string DatagramHeaderLine(std::string_view localIP, int localPort, std::string_view peerIP,
                               int peerPort, StreamDirection direction);
// "[ PC ] → [ Device ]" (← for received frames).
std::string SerialHeaderLine(StreamDirection direction);
// "[ Length : 22 ]"
std::string LengthLine(std::size_t length);

struct DataStreamLine {
    std::string text;
    // Header and length lines take the direction's colour (blue sent, green received); the
    // separator and the hex line the log's default text colour.
    bool directionColour = false;
    bool operator==(const DataStreamLine&) const = default;
};

// Separator, header, length and masked hex line of a datagram.
std::vector<DataStreamLine> DatagramLogLines(ByteView datagram, std::string_view localIP,
                                             int localPort, std::string_view peerIP, int peerPort,
                                             StreamDirection direction);
// Header, length and masked hex line of a serial frame (no separator).
std::vector<DataStreamLine> SerialFrameLogLines(ByteView frame, StreamDirection direction);

}  // namespace p7
