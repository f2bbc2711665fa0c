// SPDX-License-Identifier: GPL-3.0-or-later
#include "RangeLineTexts.h"

#include "TextTable.h"

namespace p7 {

namespace {

struct Entry {
    RangeLineText id;
    const char* en;
    const char* zh;
};

constexpr Entry Texts[] = {
    {RangeLineText::EntryOfSite, "%1 (site %2)", "%1（站点 %2）"},
    {RangeLineText::Empty, "empty", "为空"},
    {RangeLineText::NotAddress, "not an IPv4 address (four numbers 0-255 joined by dots)",
     "不是IPv4地址（应为以点分隔的四个0-255的数）"},
    {RangeLineText::Reversed, "the range ends before it starts", "范围的结束地址小于起始地址"},
    {RangeLineText::NotSubnet, "not a subnet (an address, \"/\" and a prefix length 0-32)",
     "不是子网（应为地址、\"/\"和0-32的前缀长度）"},
    {RangeLineText::TooLarge, "more than 65,536 addresses (a /16); split it", "超过65536个地址（/16），请拆分"},
    {RangeLineText::OwnAddress, "this is the PC's own address", "这是本机自己的地址"},
    {RangeLineText::Loopback, "127.0.0.0/8 is this PC itself, not a network", "127.0.0.0/8 是本机自身，不是网络"},
    {RangeLineText::DemoLoopbackOnly, "the demo's modules are in 127.0.0.0/8 only", "演示模块只在 127.0.0.0/8 内"},
    {RangeLineText::NoModuleAddress,
     "no module has such an address (0.x, multicast or broadcast; use Search for the broadcast)",
     "模块不可能使用这样的地址（0.x、组播或广播；广播请用搜索设备）"},
    {RangeLineText::EntrySkipped, " %1: %2; nothing sent to it.", " %1：%2，未发送。"},
    {RangeLineText::NoRoute, " %1: this PC has no route to %2 (%3); its addresses without a route are skipped.",
     " %1：本机没有到 %2 的路由（%3），无路由的地址已跳过。"},
    {RangeLineText::Unreachable, "network unreachable", "网络不可达"},
    {RangeLineText::UnusedBinding, " %1: %2 is reached from %3, an address this program does not use; skipped.",
     " %1：到 %2 须经由本机地址 %3，本程序未使用该地址，已跳过。"},
    {RangeLineText::OwnNetwork, " %1: addresses on this PC's own network are covered by the broadcast search.",
     " %1：本机所在网段内的地址已由广播搜索覆盖。"},
    {RangeLineText::Seconds, "%1 s", "%1 秒"},
    {RangeLineText::Minutes, "%1 min", "%1 分钟"},
    {RangeLineText::MinutesSeconds, "%1 min %2 s", "%1 分 %2 秒"},
    {RangeLineText::Searching, " Searching %1 addresses by unicast, %2 a second: about %3.",
     " 正在逐个地址单播搜索 %1 个地址，每秒 %2 个，约需 %3。"},
    {RangeLineText::NoBinding, " This PC has no address to search from.", " 本机没有可用于搜索的地址。"},
    {RangeLineText::Cancelled, " Address search cancelled: %1 requests sent, %2 modules answered.",
     " 地址搜索已取消：已发送 %1 个请求，%2 个模块应答。"},
    {RangeLineText::Done, " Address search done: %1 requests sent, %2 modules answered.",
     " 地址搜索完成：已发送 %1 个请求，%2 个模块应答。"},
    {RangeLineText::WithoutRoute, " %1 addresses had no route.", " %1 个地址无路由。"},
    {RangeLineText::NoneAnswered,
     " No module answered the address search. One possible reason: a module that answers a search by broadcast cannot be reached across a router; search from a PC on its network.",
     " 地址搜索没有收到任何应答。可能的原因之一：以广播应答搜索的模块无法跨路由器到达，请在模块所在网段的计算机上搜索。"},
    {RangeLineText::Confirm, "Search %1 addresses one by one? At this pace it takes about %2.",
     "逐个搜索 %1 个地址？按当前速度约需 %2。"},
    {RangeLineText::UpgradeAcrossRouter,
     "The module is on none of this PC's network segments: a firmware upgrade is not possible from here, because the module's boot loader asks for its image by broadcast, which no router passes. Run the upgrade from a PC on the module's segment, for example \"p7ctl upgrade\" on a machine there.",
     "模块不在本机的任何网段内，无法从这里升级固件：模块的引导程序以广播请求固件，而路由器不转发广播。请在模块所在网段的计算机上升级，例如在那里的机器上运行 \"p7ctl upgrade\"。"},
};

constexpr TextTable<Texts> Table("RangeLine");

}  // namespace

QString rangeLineText(RangeLineText id)
{
    return Table.text(id);
}

QString rangeLineText(RangeLineText id, bool chinese)
{
    return Table.text(id, chinese);
}

TextTableView rangeLineTextTable()
{
    return Table.view();
}

}  // namespace p7
