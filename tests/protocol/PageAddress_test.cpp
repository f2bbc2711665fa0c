// SPDX-License-Identifier: GPL-3.0-or-later
// The pages' address fields under the one address check: a static address the page sets or
// changes is refused with the field to blame, marked with the fields that do not convert; what
// the module holds already, DHCP and fields that do not convert are not the check's to judge.
#include "PageAddress.h"
#include "ParamBlocks.h"
#include "ParamLayout.h"

#include <gtest/gtest.h>

using namespace p7;

namespace {

// A reply whose base block holds a static address, mask and gateway.
Bytes replyWith(const char* ip, const char* mask, const char* gateway, bool isStatic = true)
{
    Bytes reply(ParamReplyLen, 0);
    reply[layout::BaseAddrType] = isStatic ? layout::BaseStaticBit : 0;
    EXPECT_TRUE(IPTextToBytesLE(ip, std::span<std::uint8_t, 4>(reply.data() + layout::BaseStaticIP, 4)));
    EXPECT_TRUE(IPTextToBytesLE(mask, std::span<std::uint8_t, 4>(reply.data() + layout::BaseSubnetMask, 4)));
    EXPECT_TRUE(IPTextToBytesLE(gateway, std::span<std::uint8_t, 4>(reply.data() + layout::BaseGatewayIP, 4)));
    return reply;
}

XbPageValues page(const char* ip, const char* mask, const char* gateway)
{
    XbPageValues p;
    p.Base.StaticIP = ip;
    p.Base.SubnetMask = mask;
    p.Base.GatewayIP = gateway;
    p.Base.HTTPServerPort = "80";
    p.Base.LocationURLPort = "49152";
    p.Base.UserMAC = "02 00 5E 10 20 30";
    p.Port.WorkMode = 1;
    return p;
}

}  // namespace

TEST(PageAddress, ARefusedAddressIsMarkedOnTheFieldToBlame)
{
    const Bytes plant = replyWith("10.88.1.20", "255.255.255.0", "10.88.1.1");
    const Bytes demo = replyWith("127.77.0.10", "255.255.255.0", "127.77.0.1");
    using R = AddressRefusal;
    const struct {
        const char* name;
        const Bytes& reply;
        XbPageValues values;
        std::optional<PageField> field;
        std::optional<R> why;
    } cases[] = {
        {"a new host address", plant, page("10.88.1.21", "255.255.255.0", "10.88.1.1"), {}, {}},
        {"the broadcast", plant, page("10.88.1.255", "255.255.255.0", "10.88.1.1"), PageField::StaticIP, R::BroadcastAddress},
        {"0.0.0.0", plant, page("0.0.0.0", "255.255.255.0", "10.88.1.1"), PageField::StaticIP, R::Unspecified},
        {"loopback on the plant", plant, page("127.0.0.5", "255.0.0.0", "127.0.0.1"), PageField::StaticIP, R::Loopback},
        {"the demo stays on loopback", demo, page("127.77.0.30", "255.255.255.0", "127.77.0.1"), {}, {}},
        {"not off it", demo, page("10.0.0.30", "255.255.255.0", "10.0.0.1"), PageField::StaticIP, R::NotLoopback},
        {"the gateway off the subnet", plant, page("10.88.1.21", "255.255.255.0", "10.88.2.1"), PageField::GatewayIP,
         R::OutsideGateway},
        {"the gateway its own address", plant, page("10.88.1.21", "255.255.255.0", "10.88.1.21"), PageField::GatewayIP,
         R::GatewayIsOwn},
        {"a mask with a hole", plant, page("10.88.1.21", "255.0.255.0", "10.88.1.1"), PageField::SubnetMask, R::BadMask},
        // What the module holds already is left as it is, whatever it is.
        {"unchanged", replyWith("10.88.1.255", "255.255.255.0", "10.88.1.1"), page("10.88.1.255", "255.255.255.0", "10.88.1.1"),
         {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = PageAddressRefusal(c.values.Base, ByteView(c.reply).first(BaseBlockLen));
        ASSERT_EQ(refused.has_value(), c.field.has_value());
        if (refused) {
            EXPECT_EQ(refused->field, *c.field);
            EXPECT_EQ(refused->why, *c.why);
        }
        const std::vector<PageField> bad = XbFieldsNotConverting(c.values, c.reply, std::nullopt, false);
        EXPECT_EQ(bad, c.field ? std::vector<PageField>{*c.field} : std::vector<PageField>{});
        XcPageValues xc;
        xc.Base = c.values.Base;
        xc.Port = c.values.Port;
        EXPECT_EQ(XcFieldsNotConverting(xc, c.reply), bad);
    }
    // DHCP leaves the static fields unjudged.
    XbPageValues dhcp = page("10.88.1.255", "255.255.255.0", "10.88.1.1");
    dhcp.Base.AddrType = 0;
    EXPECT_FALSE(PageAddressRefusal(dhcp.Base, ByteView(plant).first(BaseBlockLen)));
}
