// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalNetworks.h"

#include "Unit_Udp.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace p7 {

// Turns the PC's binding addresses into subnets and tests whether a module's address lies outside
// them. ParseIPv4 gives the numbers, SubnetsOfAddresses adds a mask from the interfaces' entries,
// and OutsideSubnets compares a module's number with the result, so both sides must keep the first
// octet highest.
std::optional<std::uint32_t> ParseIPv4(QStringView text)
{
    // By hand: the list parses one address per search answer, tens of thousands at a time.
    std::uint32_t value = 0;
    std::uint32_t octet = 0;
    int digits = 0;
    int dots = 0;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            octet = octet * 10 + static_cast<std::uint32_t>(c.unicode() - u'0');
            if (++digits > 3 || octet > 255)
                return std::nullopt;
        } else if (c == u'.' && digits > 0 && dots < 3) {
            value = value << 8 | octet;
            octet = 0;
            digits = 0;
            ++dots;
        } else {
            return std::nullopt;
        }
    }
    if (dots != 3 || digits == 0)
        return std::nullopt;
    return value << 8 | octet;
}

std::vector<Subnet> SubnetsOfAddresses(const QStringList& addresses)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    std::vector<Subnet> subnets;
    for (const QString& text : addresses) {
        // Text that is no IPv4 address gives no subnet, so the result can be shorter than the
        // input.
        const auto address = ParseIPv4(text);
        if (!address)
            continue;
        Subnet subnet{*address, 0xFFFFFFFFu};
        if ((*address >> 24) == 127) {
            subnet.mask = 0xFFFFFF00u;
        } else {
            // An entry with this address replaces the /32: length 24 gives 0xFFFFFFFF << 8, which
            // is 0xFFFFFF00. Length 0 is handled apart, as shifting 32 bits by 32 is undefined.
            const QHostAddress host(*address);
            for (const QNetworkInterface& iface : interfaces)
                for (const QNetworkAddressEntry& entry : iface.addressEntries())
                    if (entry.ip() == host && entry.prefixLength() >= 0 && entry.prefixLength() <= 32)
                        subnet.mask = entry.prefixLength() == 0 ? 0u : 0xFFFFFFFFu << (32 - entry.prefixLength());
        }
        subnets.push_back(subnet);
    }
    return subnets;
}

std::vector<Subnet> BindingSubnets(const TUdpSvr& udp)
{
    QStringList addresses;
    for (int i = 0; i < udp.bindingCount(); ++i)
        addresses << udp.bindingAddress(i);
    return SubnetsOfAddresses(addresses);
}

bool OutsideSubnets(std::uint32_t ip, const std::vector<Subnet>& subnets)
{
    if (subnets.empty())
        return false;
    for (const Subnet& s : subnets)
        if (s.contains(ip))
            return false;
    return true;
}

}  // namespace p7
