// SPDX-License-Identifier: GPL-3.0-or-later
// The XB and XC parameter pages as plain values: texts for the edits and the baud rate, item
// indexes for the lists (NoItem when no item is chosen), one flag per check box. The window maps
// its controls to these structs and p7ctl fills them from records, so both build the same blocks.
//
// A list shows no item after a read whose value none of its items stands for (a flow control
// of 2, a Modbus bit that the work mode ignores). Built on top of that reply, such a list keeps
// the module's bits, so a value the page cannot show goes back as the module sent it; a list
// with no item over a value it could show is a field the user left empty, and does not convert.
//
// The free-text fields (ModName, Username, Password, RemoteIP, CloudId, CloudPswd) hold the
// bytes that go into the block, GBK as the module keeps them; the page converts with GbkCodec.h
// where it shows or reads a control, so a field nobody touched goes back byte for byte.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace p7 {

// Texts of the pages' lists, in item order. The lists the XA page shares with XB and XC
// (parity, data bits, stop bits) are these too.
inline constexpr std::array<std::string_view, 2> AddrTypeItems = {"DHCP/动态IP", "静态IP"};
// Item 0 is the custom slot (its text is whatever custom rate was entered last), item 1 the
// custom entry that asks for one.
inline constexpr int BaudCustomSlot = 0;
inline constexpr int BaudCustomEntry = 1;
inline constexpr std::array<std::string_view, 16> XbBaudRateItems = {
    "115200", "自定义", "600",    "1200",   "2400",   "4800",   "9600",   "14400",
    "19200",  "38400",  "57600",  "115200", "230400", "256000", "460800", "921600"};
inline constexpr std::array<std::string_view, 17> XcBaudRateItems = {
    "115200", "自定义", "600",    "1200",   "2400",   "4800",   "9600",   "14400",  "19200",
    "38400",  "57600",  "115200", "230400", "256000", "460800", "921600", "1024000"};
inline constexpr std::array<std::string_view, 5> ParityItems = {"NONE", "ODD", "EVEN", "MARK",
                                                                "SPACE"};
inline constexpr std::array<std::string_view, 4> DataBitsItems = {"5", "6", "7", "8"};
inline constexpr std::array<std::string_view, 2> StopBitsItems = {"1", "2"};
inline constexpr std::array<std::string_view, 5> WorkModeItems = {"UDP", "TCP Client", "UDP Server",
                                                                  "TCP Server", "HTTPD Client"};
inline constexpr std::array<std::string_view, 3> FlowControlItems = {"None", "Hardware", "RS485"};
inline constexpr std::array<std::string_view, 2> ModbusTCPItems = {"None", "ModbusTCP"};
inline constexpr std::array<std::string_view, 8> TcpSvrCountItems = {"1", "2", "3", "4",
                                                                     "5", "6", "7", "8"};
inline constexpr std::array<std::string_view, 3> TcpStyleItems = {
    "透明传输", "按ID发送-无ID则丢弃", "按ID发送-无ID则群发"};

// The item index of a list that shows no item.
inline constexpr int NoItem = -1;

// What the list items stand for in the records and blocks.
inline constexpr int AddrTypeDhcp = 0;
inline constexpr int AddrTypeStatic = 1;
inline constexpr int DataBitsOfItem0 = 5;  // item index + 5
inline constexpr int ParityOfItem0 = 1;    // item index + 1
inline constexpr int StopBitsOfItem0 = 1;  // item index + 1
inline constexpr std::array<int, 3> FlowControlValues = {1, 3, 5};
inline constexpr int TcpSvrCountOfItem0 = 1;
inline constexpr int TcpStyleOfItem0 = 1;
inline constexpr int WorkModeTcpClient = 1;
inline constexpr int WorkModeUdpServer = 2;
inline constexpr int WorkModeTcpServer = 3;
// The Modbus TCP bit counts only in the TCP work modes.
inline constexpr bool WorkModeUsesModbus(int workMode)
{
    return workMode == WorkModeTcpClient || workMode == WorkModeTcpServer;
}
// The XC page's ID type: one digit, 0 no use, 1 send the ID on connecting, 2 with sent data,
// 3 both.
inline constexpr int IdTypeMax = 3;

// One flag per option check box of the XB page, bit 0 (rzchckbx_ConnSendId) to bit 7
// (rzchckbx_RFC2217), in the order of the option bits.
using RzChecks = std::array<bool, 8>;

// The base group of the XB page (grp_BaseSave) and of the XC page (grp_BaseSaveXC); defaults
// are the design values.
struct BasePageValues {
    int AddrType = AddrTypeStatic;  // cbb_AddrType item index
    std::string StaticIP;           // edt_StaticIP
    std::string SubnetMask;         // edt_SubnetMask
    std::string GatewayIP;          // edt_GatewayIP
    std::string HTTPServerPort;     // edt_HTTPServerPort
    std::string LocationURLPort;    // edt_LocationURLPort (hidden on XB)
    std::string ModName;            // edt_ModName
    std::string Username;           // edt_username
    std::string Password;           // edt_password
    std::string Id3 = "0";          // edt_Id3
    std::string UserMAC;            // edt_UserMAC (hidden on XB)
    bool operator==(const BasePageValues&) const = default;
};

// The port group of the XB page (grp_ComParam, names ending in 0) and of the XC page.
struct PortPageValues {
    std::string BaudRate = "115200";        // text of cbb_BaudRate0
    int Parity = 0;                         // cbb_P0 item index
    int DataBits = 3;                       // cbb_D0
    int StopBits = 0;                       // cbb_S0
    int FlowControl = 0;                    // cbb_FlowControl0
    int WorkMode = -1;                      // cbb_WorkMode0: no item chosen at design time
    std::string LocalPort = "5555";         // edt_LocalPort0
    std::string RemotePort = "5555";        // edt_RemotePort0
    std::string RemoteIP = "192.168.0.131"; // edt_RemoteIP0: an address or a host name
    int ModbusTCP = 0;                      // cbb_ModbusTCP0
    bool BaudSync = true;                   // chk_RFC22170
    std::string UARTLength = "200";         // edt_UARTLength0
    std::string UARTTime = "10";            // edt_UARTTime0
    int TCPSvrCount = 7;                    // cbb_TCPSvrCount0
    int TCPStyle = 0;                       // cbb_TCPStyle0
    bool operator==(const PortPageValues&) const = default;
};

struct XbPageValues {
    BasePageValues Base;
    RzChecks Checks = {false, false, true, false, false, false, false, true};  // RS485, RFC2217
    PortPageValues Port;
    bool CloudEnable = false;                     // rzgrpbxCloudEnXB's check box
    std::string CloudId = "00000000000000000000"; // edtCloudIdXB, 20 characters wanted
    std::string CloudPswd = "00000000";           // edtCloudPswdXB, 8 characters wanted
    bool operator==(const XbPageValues&) const = default;
};

// The XC page: the XB page's fields without option check boxes and cloud group, plus the ID
// type, which XC modules keep in the byte where XB keeps the option bits.
struct XcPageValues {
    BasePageValues Base;
    std::string IdType = "0";  // edt_IdTypeXC
    PortPageValues Port;
    bool operator==(const XcPageValues&) const = default;
};

}  // namespace p7
