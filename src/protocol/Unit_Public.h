// SPDX-License-Identifier: GPL-3.0-or-later
// Shared vocabulary of the configuration protocols: the parameter records, every number the
// protocols fix, the module login in use and the pieces of the data-stream lines (which the
// window and p7ctl print alike). Nothing here has behaviour; every other unit takes these values
// from here instead of repeating literals. What the window shows (page codes, control names)
// lives in src/ui.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace p7 {

using Bytes = std::vector<std::uint8_t>;

// Text fields hold the raw 8-bit bytes the module sent (GBK), so an untouched field goes back
// to the module byte for byte. Convert with GbkCodec.h only where a person sees the text.
struct TBaseParam {
    int AddrType = 0;      // 0 DHCP, 1 static
    int UpnpPort = 0;
    int WebPort = 0;
    std::string StaticIP;
    std::string GatewayIP;
    std::string SubnetMask;
    std::string ModName;   // at most 16 bytes
    std::string Username;  // at most 6 bytes
    std::string Password;  // at most 6 bytes
    int DevId = 0;         // 0-65535
    int Options = 0;       // option bits below
    std::string UserMAC;   // "00 11 AA BB CC 0F"; all FF means the module's own MAC
    bool operator==(const TBaseParam&) const = default;
};

struct TPortParam {
    int BaudRate = 0;
    int DataBits = 0;      // 5-8
    int Parity = 0;        // 1 NONE, 2 ODD, 3 EVEN, 4 MARK, 5 SPACE
    int StopBits = 0;      // 1 or 2
    int FlowControl = 0;   // 1 None, 3 Hardware, 5 RS485
    int LocalPort = 0;
    int RemotePort = 0;
    std::string RemoteAddr;  // at most 30 bytes
    int ModbusTCP = 0;
    int BaudSync = 0;
    int WorkMode = 0;      // 0 UDP, 1 TCP Client, 2 UDP Server, 3 TCP Server, 4 HTTPD Client
    int PackLen = 0;
    int PackTime = 0;      // 0-255 ms
    int TcpSvrCount = 0;   // 1-8
    int TcpStyle = 0;      // 1-3
    int CloudEnable = 0;
    bool operator==(const TPortParam&) const = default;
};

struct TCloudParam {
    std::string CloudId;    // at most 20 bytes
    std::string CloudPswd;  // at most 8 bytes
    bool operator==(const TCloudParam&) const = default;
};

using TarrComParam = std::vector<TPortParam>;
using TarrCloudParam = std::vector<TCloudParam>;

// Option bits of TBaseParam::Options, and of the option byte of the XA body and frames.
enum OptionBit : int {
    OptConnSendId = 0x01,
    OptDataWithId = 0x02,
    OptRS485 = 0x04,
    OptRS422 = 0x08,
    OptReset = 0x10,
    OptLink = 0x20,
    OptIndex = 0x40,
    OptRFC2217 = 0x80,
};

// The modules' factory login: the login every command carries until the user gives another
// (the credentials dialog, p7ctl's options), which the UDP service then holds as a value.
const std::string& FactoryLoginUser();
const std::string& FactoryLoginPassword();

// Network.
inline constexpr const char* BroadcastIP = "255.255.255.255";
inline constexpr std::uint16_t SearchPort = 1500;
inline constexpr std::uint16_t XCCmdPort = 1901;
inline constexpr int ParamReplyLen = 130;
inline constexpr int CloudReplyLen = 50;
inline constexpr int BaseBlockLen = 67;
inline constexpr int PortBlockLen = 63;

// UDP command codes: byte 2 of a command or write datagram.
enum CmdCode : std::uint8_t {
    CmdSearch = 0x01,
    CmdRestart = 0x02,
    CmdReadParam = 0x03,
    CmdEndWrite = 0x04,
    CmdWriteBase = 0x05,
    CmdWritePort = 0x06,
    CmdFactoryReset = 0x0B,
    CmdWriteCloud = 0x0C,
};

// Serial codes. XA and XC are read with the same byte.
inline constexpr std::uint8_t SerLead = 0x55;
inline constexpr std::uint8_t SerReadXA = 0xBC;
inline constexpr std::uint8_t SerReadXB = 0xBD;
inline constexpr std::uint8_t SerReadXC = 0xBC;
inline constexpr std::uint8_t SerWriteBaseXB = 0xBE;
inline constexpr std::uint8_t SerWritePortXB = 0xBF;

enum DevKind : int {
    KindNone = 0,
    KindXB = 2,
    KindXA = 35,
    KindXC = 36,
};

// Outcomes the UDP service raises with a text. MsgPortInUse and SearchPort share the value 1500
// by coincidence; they are different things.
enum MsgCode : int {
    MsgSearchSent = 40,
    MsgCheckErr = 269,
    MsgAck = 275,
    MsgOtherErr = 469,
    MsgPswdErr = 480,
    MsgPortInUse = 1500,
    MsgIncompatible = 193256,
    MsgUnknownLen = 555555,
    // Not a module's answer: the PC's network interfaces could not be listed, so no binding
    // could be made (a port in use is another matter).
    MsgNoInterfaces = 1501,
};

inline constexpr const char* MsgTextAck = "ACK";
inline constexpr const char* MsgTextOtherErr = "Other Error";
inline constexpr const char* MsgTextPswdErr = "UsrName or Password Error";
inline constexpr const char* MsgTextPortInUse = "port is used";
inline constexpr const char* MsgTextIncompatible = "Read W2/T38";
inline constexpr const char* MsgTextNoInterfaces = "the network interfaces cannot be listed";

}  // namespace p7
