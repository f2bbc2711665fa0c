// The header and length lines that head every datagram and serial frame in the data-stream log,
// the PC side first. The hex line under them is DatagramHexText / SerialFrameHexText.
#pragma once

#include "DataStreamMask.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace p7 {

// "[ 10.0.0.1 : 50000 ] → [ 255.255.255.255 : 1500 ]" (← for received datagrams).
std::string DatagramHeaderLine(std::string_view localIP, int localPort, std::string_view peerIP,
                               int peerPort, StreamDirection direction);
// "[ PC ] → [ Device ]" (← for received frames).
std::string SerialHeaderLine(StreamDirection direction);
// "[ Length : 22 ]"
std::string LengthLine(std::size_t length);

}  // namespace p7
