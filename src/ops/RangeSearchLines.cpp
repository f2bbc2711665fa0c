// SPDX-License-Identifier: GPL-3.0-or-later
#include "RangeSearchLines.h"

#include "Plurals.h"

namespace p7 {

namespace {

QString pick(bool chinese, const char* en, const char* zh)
{
    return QString::fromUtf8(chinese ? zh : en);
}

// "Plant 2: 10.2.0.0/24" or the entry alone.
QString entryName(const RangeEntry& e, bool chinese)
{
    if (e.site.isEmpty())
        return e.text;
    return pick(chinese, "%1 (site %2)", "%1（站点 %2）").arg(e.text, e.site);
}

}  // namespace

QString AddressEntryErrorText(AddressEntryError error, bool chinese)
{
    switch (error) {
    case AddressEntryError::Empty: return pick(chinese, "empty", "为空");
    case AddressEntryError::NotAnAddress:
        return pick(chinese, "not an IPv4 address (four numbers 0-255 joined by dots)",
                    "不是IPv4地址（应为以点分隔的四个0-255的数）");
    case AddressEntryError::Backwards: return pick(chinese, "the range ends before it starts", "范围的结束地址小于起始地址");
    case AddressEntryError::BadPrefix:
        return pick(chinese, "not a subnet (an address, \"/\" and a prefix length 0-32)",
                    "不是子网（应为地址、\"/\"和0-32的前缀长度）");
    case AddressEntryError::TooLarge:
        return pick(chinese, "more than 65,536 addresses (a /16); split it", "超过65536个地址（/16），请拆分");
    }
    return {};
}

QString RefusedEntryLine(const RefusedEntry& r, bool chinese)
{
    QString why;
    switch (r.why) {
    case EntryRefusal::Malformed: why = AddressEntryErrorText(r.error, chinese); break;
    case EntryRefusal::OwnAddress: why = pick(chinese, "this is the PC's own address", "这是本机自己的地址"); break;
    case EntryRefusal::Loopback:
        why = pick(chinese, "127.0.0.0/8 is this PC itself, not a network", "127.0.0.0/8 是本机自身，不是网络");
        break;
    case EntryRefusal::NotLoopback:
        why = pick(chinese, "the demo's modules are in 127.0.0.0/8 only", "演示模块只在 127.0.0.0/8 内");
        break;
    case EntryRefusal::NotUnicast:
        why = pick(chinese, "no module has such an address (0.x, multicast or broadcast; use Search for the broadcast)",
                   "模块不可能使用这样的地址（0.x、组播或广播；广播请用搜索设备）");
        break;
    }
    return pick(chinese, " %1: %2; nothing sent to it.", " %1：%2，未发送。").arg(entryName(r.entry, chinese), why);
}

QString RangeNoteLine(const RangeNote& n, bool chinese)
{
    const QString entry = entryName(n.entry, chinese);
    switch (n.kind) {
    case RangeNote::Kind::NoRoute:
        return pick(chinese, " %1: this PC has no route to %2 (%3); its addresses without a route are skipped.",
                    " %1：本机没有到 %2 的路由（%3），无路由的地址已跳过。")
            .arg(entry, n.address, n.detail.isEmpty() ? pick(chinese, "network unreachable", "网络不可达") : n.detail);
    case RangeNote::Kind::NoBinding:
        return pick(chinese, " %1: %2 is reached from %3, an address this program does not use; skipped.",
                    " %1：到 %2 须经由本机地址 %3，本程序未使用该地址，已跳过。")
            .arg(entry, n.address, n.detail);
    case RangeNote::Kind::OnPcNetwork:
        return pick(chinese, " %1: addresses on this PC's own network are covered by the broadcast search.",
                    " %1：本机所在网段内的地址已由广播搜索覆盖。")
            .arg(entry);
    }
    return {};
}

QString DurationText(std::int64_t ms, bool chinese)
{
    const std::int64_t seconds = (ms + 999) / 1000;
    if (seconds < 60)
        return pick(chinese, "%1 s", "%1 秒").arg(seconds);
    if (seconds % 60 == 0)
        return pick(chinese, "%1 min", "%1 分钟").arg(seconds / 60);
    return pick(chinese, "%1 min %2 s", "%1 分 %2 秒").arg(seconds / 60).arg(seconds % 60);
}

QString RangeStartLine(std::uint64_t addresses, int perSecond, std::int64_t ms, bool chinese)
{
    return pick(chinese, " Searching %1 addresses by unicast, %2 a second: about %3.",
                " 正在逐个地址单播搜索 %1 个地址，每秒 %2 个，约需 %3。")
        .arg(addresses)
        .arg(perSecond)
        .arg(DurationText(ms, chinese));
}

QString RangeEndLine(const RangeSummary& s, bool chinese)
{
    if (s.noBinding)
        return pick(chinese, " This PC has no address to search from.", " 本机没有可用于搜索的地址。");
    QString line = s.cancelled ? pick(chinese, " Address search cancelled: %1 requests sent, %2 modules answered.",
                                      " 地址搜索已取消：已发送 %1 个请求，%2 个模块应答。")
                               : pick(chinese, " Address search done: %1 requests sent, %2 modules answered.",
                                      " 地址搜索完成：已发送 %1 个请求，%2 个模块应答。");
    line = line.arg(s.sent).arg(s.found);
    if (s.unreachable > 0)
        line += pick(chinese, " %1 addresses had no route.", " %1 个地址无路由。").arg(s.unreachable);
    return chinese ? line : EnglishSingularAfterOne(line);
}

QString RangeNothingBackLine(bool chinese)
{
    return pick(chinese,
                " No module answered the address search. One possible reason: a module that answers a search "
                "by broadcast cannot be reached across a router; search from a PC on its network.",
                " 地址搜索没有收到任何应答。可能的原因之一：以广播应答搜索的模块无法跨路由器到达，"
                "请在模块所在网段的计算机上搜索。");
}

QString LargeRangeQuestion(std::uint64_t addresses, std::int64_t ms, bool chinese)
{
    return pick(chinese, "Search %1 addresses one by one? At this pace it takes about %2.",
                "逐个搜索 %1 个地址？按当前速度约需 %2。")
        .arg(addresses)
        .arg(DurationText(ms, chinese));
}

QString OffSegmentUpgradeText(bool chinese)
{
    return pick(chinese,
                "The module is on none of this PC's network segments: a firmware upgrade is not possible from "
                "here, because the module's boot loader asks for its image by broadcast, which no router passes. "
                "Run the upgrade from a PC on the module's segment, for example \"p7ctl upgrade\" on a machine there.",
                "模块不在本机的任何网段内，无法从这里升级固件：模块的引导程序以广播请求固件，而路由器不转发广播。"
                "请在模块所在网段的计算机上升级，例如在那里的机器上运行 \"p7ctl upgrade\"。");
}

}  // namespace p7
