// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageAddress.h"

#include "ParamLayout.h"

namespace p7 {

namespace {

Ipv4Address storedAddress(ByteView base, std::size_t at)
{
    // Stored last octet first.
    return Ipv4Address::fromBytes({base[at + 3], base[at + 2], base[at + 1], base[at]});
}

}  // namespace

std::optional<RefusedPageAddress> PageAddressRefusal(const BasePageValues& page, ByteView replyBase)
{
    using namespace layout;
    if (page.AddrType == 0 || replyBase.size() < std::size_t(BaseBlockLen))
        return std::nullopt;
    const auto ip = Ipv4Address::parse(page.StaticIP);
    const auto mask = Ipv4Address::parse(page.SubnetMask);
    const auto gateway = Ipv4Address::parse(page.GatewayIP);
    if (!ip || !mask || !gateway)
        return std::nullopt;
    const Ipv4Address wasIp = storedAddress(replyBase, BaseStaticIP);
    const bool wasStatic = (replyBase[BaseAddrType] & BaseStaticBit) != 0;
    if (wasStatic && wasIp == *ip && storedAddress(replyBase, BaseSubnetMask).value() == mask->value() &&
        storedAddress(replyBase, BaseGatewayIP) == *gateway)
        return std::nullopt;  // what the module holds already: not the page's to judge
    const AddressScope scope{wasIp.isLoopback()};
    const auto why = CheckModuleAddress(ModuleAddress{*ip, mask->value(), gateway}, scope);
    if (!why)
        return std::nullopt;
    const PageField field = IsGatewayRefusal(*why)               ? PageField::GatewayIP
                            : *why == AddressRefusal::BadMask ? PageField::SubnetMask
                                                              : PageField::StaticIP;
    return RefusedPageAddress{field, *why};
}

}  // namespace p7
