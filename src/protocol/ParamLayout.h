// SPDX-License-Identifier: GPL-3.0-or-later
// Offsets of the fields in the base block, the port block and the cloud reply. The decoders
// read them and the write-block builders write them, so they are named once, here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace p7::layout {

// Base block offsets.
inline constexpr std::size_t BaseAddrType = 3;
inline constexpr std::uint8_t BaseStaticBit = 0x80;
inline constexpr std::size_t BaseUpnpPort = 4;
inline constexpr std::size_t BaseWebPort = 6;
inline constexpr std::size_t BaseStaticIP = 9;
inline constexpr std::size_t BaseGatewayIP = 13;
inline constexpr std::size_t BaseSubnetMask = 17;
inline constexpr std::size_t BaseModName = 21;
inline constexpr int BaseModNameLen = 16;
inline constexpr std::size_t BaseUsername = 37;
inline constexpr std::size_t BasePassword = 43;
inline constexpr int BaseLoginLen = 6;
inline constexpr std::size_t BaseDevId = 50;
inline constexpr std::size_t BaseOptions = 52;
inline constexpr std::size_t BaseUserMAC = 53;

// Port block offsets.
inline constexpr std::size_t PortBaudRate = 0;
inline constexpr std::size_t PortDataBits = 4;
inline constexpr std::size_t PortParity = 5;
inline constexpr std::size_t PortStopBits = 6;
inline constexpr std::size_t PortFlowControl = 7;
inline constexpr std::size_t PortLocalPort = 12;
inline constexpr std::size_t PortRemotePort = 14;
inline constexpr std::size_t PortRemoteAddr = 16;
inline constexpr int PortRemoteAddrLen = 30;
inline constexpr std::size_t PortFlags = 50;
inline constexpr std::uint8_t PortModbusBit = 0x04;
inline constexpr std::uint8_t PortBaudSyncBit = 0x08;
inline constexpr std::uint8_t PortCloudBit = 0x10;
inline constexpr std::size_t PortWorkMode = 51;
inline constexpr std::size_t PortPackLen = 52;
inline constexpr std::size_t PortPackTime = 56;
inline constexpr std::size_t PortTcpServer = 58;

// Cloud reply offsets.
inline constexpr std::size_t CloudIdOffset = 2;
inline constexpr int CloudIdLen = 20;
inline constexpr std::size_t CloudPswdOffset = 22;
inline constexpr int CloudPswdLen = 8;

}  // namespace p7::layout
