// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldRules.h"

#include "ParamLayout.h"
#include "TextTable.h"

namespace p7 {

namespace {

struct Rule {
    PageField id;
    const char* cn;
    const char* en;
    // Stays 0 for texts without %1; fieldRuleText fills the marker only when this is above 0.
    int length = 0;  // %1 of the text: the field's width in bytes
};

constexpr char PortCn[] = "0 到 65535 的整数";
constexpr char PortEn[] = "a whole number from 0 to 65535";
// The address fields also say what the one address check refuses.
constexpr char StaticIpCn[] = "IPv4 地址，四个 0 到 255 的数，如 192.168.1.10；不能是 0.0.0.0、环回、组播或保留地址，"
                              "也不能是其子网的网络地址或广播地址";
constexpr char StaticIpEn[] = "an IPv4 address, four numbers from 0 to 255 such as 192.168.1.10; not 0.0.0.0, loopback, "
                              "multicast or reserved, nor the network or broadcast address of its subnet";
constexpr char GatewayCn[] = "IPv4 地址，四个 0 到 255 的数，如 192.168.1.1；须在模块的子网内，"
                             "不能是子网的网络地址、广播地址或模块自己的地址";
constexpr char GatewayEn[] = "an IPv4 address, four numbers from 0 to 255 such as 192.168.1.1, inside the module's "
                             "subnet and neither its network nor broadcast address nor the module's own";
constexpr char MaskCn[] = "子网掩码：连续的 1 后接连续的 0，如 255.255.255.0";
constexpr char MaskEn[] = "a subnet mask: ones, then zeros, such as 255.255.255.0";
constexpr char ListCn[] = "请从列表中选择一项";
constexpr char ListEn[] = "choose one of the list's items";

constexpr Rule Rules[] = {
    {PageField::BlockLength, "请先读取模块的参数", "read the module's parameters first"},
    {PageField::AddrType, ListCn, ListEn},
    {PageField::LocationURLPort, PortCn, PortEn},
    {PageField::HTTPServerPort, PortCn, PortEn},
    {PageField::StaticIP, StaticIpCn, StaticIpEn},
    {PageField::GatewayIP, GatewayCn, GatewayEn},
    {PageField::SubnetMask, MaskCn, MaskEn},
    {PageField::ModName, "最多 %1 字节（一个汉字占 2 字节），只能用 GBK 字符",
     "at most %1 bytes (a Chinese character takes 2), characters of GBK only", layout::BaseModNameLen},
    {PageField::Username, "最多 %1 字节，不能有空格", "at most %1 bytes, no spaces", layout::BaseLoginLen},
    {PageField::Password, "最多 %1 字节，不能有空格", "at most %1 bytes, no spaces", layout::BaseLoginLen},
    {PageField::Id3, PortCn, PortEn},
    {PageField::IdType, "0 到 3 的一位数字", "one digit from 0 to 3"},
    {PageField::UserMAC, "六组十六进制数，如 00 1A 2B 3C 4D 5E", "six pairs of hex digits such as 00 1A 2B 3C 4D 5E"},
    {PageField::BaudRate, "1 到 2147483647 的整数", "a whole number from 1 to 2147483647"},
    {PageField::DataBits, ListCn, ListEn},
    {PageField::Parity, ListCn, ListEn},
    {PageField::StopBits, ListCn, ListEn},
    {PageField::FlowControl, ListCn, ListEn},
    {PageField::LocalPort, PortCn, PortEn},
    {PageField::RemotePort, PortCn, PortEn},
    {PageField::RemoteIP, "地址或主机名，最多 %1 字节，只能用 GBK 字符",
     "an address or host name of at most %1 bytes, characters of GBK only", layout::PortRemoteAddrLen},
    {PageField::ModbusTCP, ListCn, ListEn},
    {PageField::WorkMode, ListCn, ListEn},
    {PageField::UARTLength, "0 到 2147483647 的整数（字节）", "a whole number of bytes from 0 to 2147483647"},
    {PageField::UARTTime, "0 到 255 的整数（毫秒）", "a whole number of milliseconds from 0 to 255"},
    {PageField::TCPSvrCount, ListCn, ListEn},
    {PageField::TCPStyle, ListCn, ListEn},
    {PageField::CloudId, "最多 %1 字节，只能用 GBK 字符", "at most %1 bytes, characters of GBK only", layout::CloudIdLen},
    {PageField::CloudPswd, "最多 %1 字节，只能用 GBK 字符", "at most %1 bytes, characters of GBK only",
     layout::CloudPswdLen},
};

constexpr TextTable<Rules> Table("FieldRule");

}  // namespace

QString fieldRuleText(PageField field)
{
    for (const Rule& r : Rules)
        if (r.id == field)
            return FillTextArgs(Table.text(field), {QString::number(r.length)});
    return {};
}

TextTableView fieldRuleTable()
{
    return Table.view();
}

}  // namespace p7
