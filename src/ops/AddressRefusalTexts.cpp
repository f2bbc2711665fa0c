// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressRefusalTexts.h"

#include "TextTable.h"

namespace p7 {

namespace {

struct Entry {
    AddressRefusal id;
    const char* en;
    const char* zh;
};

// %1 the address, %2 its subnet, %3 the gateway, %4 the mask.
constexpr Entry Texts[] = {
    {AddressRefusal::Unspecified, "%1 is no module's address (0.0.0.0/8)", "%1 不能作为模块地址（0.0.0.0/8）"},
    {AddressRefusal::Loopback, "%1 is a loopback address (127.0.0.0/8)", "%1 是环回地址（127.0.0.0/8）"},
    {AddressRefusal::NotLoopback, "%1 is outside loopback, where these modules are",
     "%1 不是环回地址，而这些模块位于环回地址上"},
    {AddressRefusal::Multicast, "%1 is a multicast address", "%1 是组播地址"},
    {AddressRefusal::Reserved, "%1 is a reserved address (240.0.0.0/4)", "%1 是保留地址（240.0.0.0/4）"},
    {AddressRefusal::NetworkAddress, "%1 is the network address of %2", "%1 是 %2 的网络地址"},
    {AddressRefusal::BroadcastAddress, "%1 is the broadcast address of %2", "%1 是 %2 的广播地址"},
    {AddressRefusal::BadMask, "%4 is not a subnet mask", "%4 不是有效的子网掩码"},
    {AddressRefusal::OutsideGateway, "the gateway %3 is not in %2", "网关 %3 不在 %2 中"},
    {AddressRefusal::GatewayUnusable, "the gateway %3 is no address a gateway can have", "网关 %3 不是可用的网关地址"},
    {AddressRefusal::GatewayIsNetwork, "the gateway %3 is the network address of %2", "网关 %3 是 %2 的网络地址"},
    {AddressRefusal::GatewayIsBroadcast, "the gateway %3 is the broadcast address of %2", "网关 %3 是 %2 的广播地址"},
    {AddressRefusal::GatewayIsOwn, "the gateway %3 is the module's own address", "网关 %3 是模块自己的地址"},
};

constexpr TextTable<Texts> Table("AddressRefusal");

QString text(Ipv4Address a)
{
    return QString::fromStdString(a.text());
}

}  // namespace

QString addressRefusalText(AddressRefusal why, const ModuleAddress& a, bool chinese)
{
    const Ipv4Subnet subnet(a.ip, a.mask);
    const QString subnetText = IsContiguousMask(a.mask)
                                   ? QStringLiteral("%1/%2").arg(text(subnet.network())).arg(subnet.prefixLength())
                                   : QString();
    // Each text names only some of the four.
    return FillTextArgs(Table.text(why, chinese), {text(a.ip), subnetText, a.gateway ? text(*a.gateway) : QString(),
                                                   text(Ipv4Address(a.mask))});
}

QString addressRefusalText(AddressRefusal why, const ModuleAddress& address)
{
    return addressRefusalText(why, address, TextsInChinese());
}

TextTableView addressRefusalTextTable()
{
    return Table.view();
}

std::optional<ModuleAddress> ModuleAddressOf(const TBaseParam& base)
{
    const auto ip = Ipv4Address::parse(base.StaticIP);
    const auto mask = Ipv4Address::parse(base.SubnetMask);
    if (!ip || !mask)
        return std::nullopt;
    ModuleAddress a{*ip, mask->value(), std::nullopt};
    if (!base.GatewayIP.empty()) {
        const auto gateway = Ipv4Address::parse(base.GatewayIP);
        if (!gateway)
            return std::nullopt;
        a.gateway = *gateway;
    }
    return a;
}

std::optional<QString> AddressWriteRefusal(const TBaseParam& before, const TBaseParam& after, AddressScope scope)
{
    if (after.AddrType == 0)
        return std::nullopt;
    const auto was = ModuleAddressOf(before);
    const auto now = ModuleAddressOf(after);
    if (!now)
        return std::nullopt;  // a field that is no address: the block builder names it
    const bool same = before.AddrType != 0 && was && was->ip == now->ip && was->mask == now->mask &&
                      was->gateway.value_or(Ipv4Address()) == now->gateway.value_or(Ipv4Address());
    if (same)
        return std::nullopt;
    if (const auto why = CheckModuleAddress(*now, scope)) {
        const char* field = IsGatewayRefusal(*why) ? "GatewayIP" : *why == AddressRefusal::BadMask ? "SubnetMask" : "StaticIP";
        return QStringLiteral("%1: %2").arg(QLatin1String(field), addressRefusalText(*why, *now));
    }
    return std::nullopt;
}

}  // namespace p7
