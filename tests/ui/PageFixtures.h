// SPDX-License-Identifier: GPL-3.0-or-later
// Replies and bodies as modules send them, for the page tests: every byte a page does not edit
// holds a pattern, so a page or builder that loses one shows.
#pragma once

#include "ParamLayout.h"
#include "Unit_ProFun.h"
#include "Unit_Public.h"
#include "XaBody.h"

#include <initializer_list>
#include <span>
#include <string_view>

namespace pagetest {

using p7::Bytes;

inline void put(Bytes& bytes, std::size_t offset, std::initializer_list<int> values)
{
    for (int v : values)
        bytes[offset++] = static_cast<std::uint8_t>(v);
}

// The text, then zeros to the end of the field.
inline void putText(Bytes& bytes, std::size_t offset, std::size_t width, std::string_view text)
{
    for (std::size_t i = 0; i < width; ++i)
        bytes[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

inline constexpr std::size_t PortAt = p7::BaseBlockLen;

// A 130-byte XB reply: static address, TCP Server with Modbus, 38400 8E1 RS485 flow control,
// options RS485 and RFC2217, a GBK name, kept bytes in a pattern.
inline Bytes xbReply()
{
    using namespace p7::layout;
    Bytes r(p7::ParamReplyLen);
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<std::uint8_t>(0xC0 ^ i);
    r[BaseAddrType] = 0x80 | 0x15;  // static, and low bits the module keeps
    put(r, BaseUpnpPort, {0x6C, 0x07});
    put(r, BaseWebPort, {0x50, 0x00});
    put(r, BaseStaticIP, {0x07, 0x00, 0xA8, 0xC0});
    put(r, BaseGatewayIP, {0x01, 0x00, 0xA8, 0xC0});
    put(r, BaseSubnetMask, {0x00, 0xFF, 0xFF, 0xFF});
    putText(r, BaseModName, BaseModNameLen, "Dock\xB0\xA1");  // "Dock啊" in GBK
    putText(r, BaseUsername, BaseLoginLen, "admin");
    putText(r, BasePassword, BaseLoginLen, "12345");
    put(r, BaseDevId, {0x34, 0x12});
    r[BaseOptions] = 0x84;
    put(r, BaseUserMAC, {0x00, 0x11, 0xAA, 0xBB, 0xCC, 0x0F});
    put(r, PortAt + PortBaudRate, {0x00, 0x96, 0x00, 0x00});
    put(r, PortAt + PortDataBits, {8, 3, 1, 5});
    put(r, PortAt + 8, {0, 0, 0, 0});  // cleared by every write
    put(r, PortAt + PortLocalPort, {0xB3, 0x15});
    put(r, PortAt + PortRemotePort, {0x2A, 0x20});
    putText(r, PortAt + PortRemoteAddr, PortRemoteAddrLen, "relay.example.net");
    r[PortAt + PortFlags] = PortModbusBit | PortBaudSyncBit | PortCloudBit | 0x41;
    r[PortAt + PortWorkMode] = 3;
    put(r, PortAt + PortPackLen, {0xC8, 0x00, 0x00, 0x00});
    r[PortAt + PortPackTime] = 10;
    r[PortAt + PortTcpServer] = 0x83;
    return r;
}

// A 50-byte cloud reply.
inline Bytes cloudReply()
{
    using namespace p7::layout;
    Bytes r(p7::CloudReplyLen);
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<std::uint8_t>(0x5A ^ i);
    putText(r, CloudIdOffset, CloudIdLen, "12345678901234567890");
    putText(r, CloudPswdOffset, CloudPswdLen, "87654321");
    return r;
}

inline std::span<std::uint8_t> baseOf(Bytes& reply)
{
    return std::span(reply).first(p7::BaseBlockLen);
}

inline std::span<std::uint8_t> portOf(Bytes& reply)
{
    return std::span(reply).subspan(p7::BaseBlockLen, p7::PortBlockLen);
}

inline p7::TBaseParam decodeBase(const Bytes& reply)
{
    return *p7::DecodeBaseParam(std::span(reply).first(p7::BaseBlockLen));
}

inline p7::TPortParam decodePort(const Bytes& reply)
{
    return *p7::DecodePortParam(std::span(reply).subspan(p7::BaseBlockLen));
}

}  // namespace pagetest
