// SPDX-License-Identifier: GPL-3.0-or-later
// The page fields a write block is built from, as a failed build names them, and the record
// field each stands for.
#pragma once

#include <string_view>

namespace p7 {

// A failed build names the first field that did not convert.
enum class PageField {
    BlockLength,  // the block given has the wrong length
    AddrType,
    LocationURLPort,
    HTTPServerPort,
    StaticIP,
    GatewayIP,
    SubnetMask,
    ModName,
    Username,
    Password,
    Id3,
    IdType,
    UserMAC,
    BaudRate,
    DataBits,
    Parity,
    StopBits,
    FlowControl,
    LocalPort,
    RemotePort,
    RemoteIP,
    ModbusTCP,
    WorkMode,
    UARTLength,
    UARTTime,
    TCPSvrCount,
    TCPStyle,
    CloudId,
    CloudPswd,  // last: the name table in PageField.cpp checks its order against this
};

// The record field the page field stands for ("WebPort", "RemoteAddr"...). The XC ID type
// travels in TBaseParam::Options.
std::string_view RecordFieldName(PageField field);

}  // namespace p7
