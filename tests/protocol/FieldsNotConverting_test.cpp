// SPDX-License-Identifier: GPL-3.0-or-later
// A save refuses every field that does not convert at once, in block order, while the builders
// still name the first one and leave the blocks as they were.
#include "ParamBlocks.h"

#include <gtest/gtest.h>

#include <functional>

using namespace p7;

namespace {

// Holds the list of bad fields a save reports against the single answer of the block builder. Each
// case starts from this page, which must convert completely, spoils some fields through its edit
// and runs the XB check. The same Base and Port then go through the XC check, and last the XB
// blocks are built from the page. The builder must return blocks when the XB list is empty, and
// otherwise the first field of that list.
XbPageValues validXbPage()
{
    XbPageValues page;
    page.Base.StaticIP = "10.77.1.20";
    page.Base.SubnetMask = "255.255.255.0";
    page.Base.GatewayIP = "10.77.1.1";
    page.Base.HTTPServerPort = "80";
    page.Base.LocationURLPort = "49152";
    page.Base.UserMAC = "02 00 5E 10 20 30";
    page.Port.WorkMode = 1;
    return page;
}

TEST(FieldsNotConverting, EveryBadFieldOfASaveInBlockOrder)
{
    // Full length, so that the length check stays out of these cases; the 12-byte reply at the end
    // of the test is there to trigger it.
    const Bytes reply(ParamReplyLen, 0);
    const struct {
        const char* name;
        std::function<void(XbPageValues&)> edit;
        bool withCloud;
        std::vector<PageField> xb;
        std::vector<PageField> xc;  // the same page as XC values
    } cases[] = {
        {"none", [](XbPageValues&) {}, false, {}, {}},
        {"one", [](XbPageValues& p) { p.Port.LocalPort = "70000"; }, false, {PageField::LocalPort}, {PageField::LocalPort}},
        {"across blocks, out of order",
         [](XbPageValues& p) {
             // The edits jump between the blocks on purpose. The expected lists still name both
             // Base fields before the Port fields.
             p.Port.UARTTime = "256";
             p.Base.Id3 = "x";
             p.Base.HTTPServerPort = "-1";
             p.Port.WorkMode = 9;
         },
         false,
         {PageField::HTTPServerPort, PageField::Id3, PageField::WorkMode, PageField::UARTTime},
         {PageField::HTTPServerPort, PageField::Id3, PageField::WorkMode, PageField::UARTTime}},
        {"a login that fails twice is named once", [](XbPageValues& p) { p.Base.Username = "a b c d e f g"; }, false,
         {PageField::Username}, {PageField::Username}},
        {"the cloud only when it is written",
         [](XbPageValues& p) {
             // The cloud id is spoiled first but expected last. The two-part address is refused
             // here, although PutIPv4Reversed would take "10.7" and fill it up with zeros.
             p.CloudId = std::string(21, '1');
             p.Base.StaticIP = "10.7";
         },
         true, {PageField::StaticIP, PageField::CloudId}, {PageField::StaticIP}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XbPageValues page = validXbPage();
        c.edit(page);
        EXPECT_EQ(XbFieldsNotConverting(page, reply, std::nullopt, c.withCloud), c.xb);
        XcPageValues xc;
        // Only Base and Port are carried over, so a bad cloud id cannot show up in the XC list.
        xc.Base = page.Base;
        xc.Port = page.Port;
        EXPECT_EQ(XcFieldsNotConverting(xc, reply), c.xc);
        // The builders agree: the first of them, or the blocks.
        const auto built = BuildXbWriteBlocks(page, reply, std::nullopt, c.withCloud);
        // If the builder returned blocks for a page with bad fields, std::get would throw, which
        // also fails the test.
        if (c.xb.empty())
            EXPECT_TRUE(std::holds_alternative<WriteBlocks>(built));
        else
            EXPECT_EQ(std::get<PageField>(built), c.xb.front());
    }
    EXPECT_EQ(XbFieldsNotConverting(validXbPage(), Bytes(12, 0), std::nullopt, false),
              std::vector<PageField>{PageField::BlockLength});
}

}  // namespace
