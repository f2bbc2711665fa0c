// SPDX-License-Identifier: GPL-3.0-or-later
// The XC page: a read shown the way the XC builders write, built back byte for byte; its own
// ID type digit; the enabling its groups share with the XB page.
#include "PageChecks.h"
#include "PageFixtures.h"

#include "ParamBlocks.h"
#include "XcPage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace p7;
using namespace p7::layout;
using namespace pagetest;

namespace {

// An XC module writes byte 3 whole and keeps its ID type digit in byte 52.
Bytes xcReply()
{
    // Starts from the XB reply, as both kinds use the same block offsets, and then overwrites the
    // three bytes in which this reply differs.
    Bytes r = xbReply();
    // 0x80 is a static address here and 0 is DHCP, where the XB replies have 0x15 for DHCP.
    r[BaseAddrType] = 0x80;
    r[BaseOptions] = 2;
    r[PortAt + PortFlowControl] = 3;
    return r;
}

XcPageValues valuesOf(const XcPage& page)
{
    const auto v = page.values();
    EXPECT_TRUE(std::holds_alternative<XcPageValues>(v));
    // After a failed check the defaults go back, so the test runs on to its own comparisons
    // instead of stopping at an exception.
    return std::holds_alternative<XcPageValues>(v) ? std::get<XcPageValues>(v) : XcPageValues{};
}

}  // namespace

TEST(XcPage, DesignValuesAndControls)
{
    XcPage page;
    // Both visibility loops below depend on this: unshown, the first would fail for each control
    // and the second would pass without proving anything.
    page.show();
    EXPECT_EQ(valuesOf(page), XcPageValues{});
    auto* rates = child<QComboBox>(&page, "cbb_BaudRate0XC");
    // 1024000 is a fixed item here, the last of the list; the XB page can show it only in its
    // custom slot.
    EXPECT_EQ(rates->itemText(rates->count() - 2), "921600");
    EXPECT_EQ(rates->itemText(rates->count() - 1), "1024000");
    EXPECT_EQ(child<QLineEdit>(&page, "edt_passwordXC")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(child<QPushButton>(&page, "btn_XCNetSet")->isVisible());
    // findChild is called directly because null is the result wanted: the XC page has no cloud
    // group.
    EXPECT_FALSE(page.findChild<QWidget*>("rzgrpbxCloudEnXB"));
    // Everything shown but the TCP server count and style.
    for (const char* name : {"edt_LocationURLPortXC", "edt_UserMACXC", "edt_IdTypeXC",
                             "cbb_FlowControl0XC", "cbb_ModbusTCP0XC", "chk_RFC22170XC",
                             "edt_UARTLength0XC", "edt_UARTTime0XC"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(child<QWidget>(&page, name)->isVisible());
    }
    for (const char* name : {"cbb_TCPSvrCount0XC", "cbb_TCPStyle0XC", "lbl_TCPStyle0XC"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(child<QWidget>(&page, name)->isVisible());
    }
}

TEST(XcPage, AReadBuiltBackGivesTheReplyBytes)
{
    const struct {
        const char* name;
        std::function<void(Bytes&)> edit;
    } cases[] = {
        {"static, ID type 2, hardware flow control", [](Bytes&) {}},
        {"DHCP, ID type 0, cloud bit kept, UDP Server",
         [](Bytes& r) {
             r[BaseAddrType] = 0;
             r[BaseOptions] = 0;
             // No control of this page stands for the cloud bit, so the port builder has to leave
             // it as the module sent it.
             r[PortAt + PortFlags] = PortCloudBit | PortBaudSyncBit;
             r[PortAt + PortWorkMode] = 2;
             put(r, PortAt + PortBaudRate, {0x00, 0xA0, 0x0F, 0x00});  // 1024000, in the XC list
         }},
        {"a 16-byte name, ID type 3",
         [](Bytes& r) {
             putText(r, BaseModName, BaseModNameLen, "0123456789ABCDEF");
             r[BaseOptions] = 3;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes reply = xcReply();
        c.edit(reply);
        XcPage page;
        page.showParams(decodeBase(reply), {decodePort(reply)});
        const XcPageValues v = valuesOf(page);
        // Both blocks are built from one values() result over a copy of the reply, so bytes
        // without a control on the page have to come through unchanged too.
        Bytes built = reply;
        ASSERT_TRUE(BuildBaseBlockXC(v, baseOf(built)));
        ASSERT_TRUE(BuildPortBlockXC(v, portOf(built)));
        EXPECT_EQ(built, reply);
    }
}

TEST(XcPage, IdTypeIsOneDigitFromZeroToThree)
{
    XcPage page;
    page.show();
    auto* edit = child<QLineEdit>(&page, "edt_IdTypeXC");
    const struct {
        const char* typed;
        const char* result;
    } cases[] = {{"3", "3"}, {"7", ""}, {"x", ""}, {"12", "1"}, {"0", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The edit takes a single digit, so one left over from the case before would keep the next
        // key out.
        edit->clear();
        // Typed keys have to pass the edit's input limits, which is why setText() is not used
        // here. Of 12 the 1 is taken and the 2 refused; 7 and x leave the edit empty.
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), c.result);
    }
    // A module's byte that is no digit 0-3 shows as it is and does not convert.
    TBaseParam base = decodeBase(xcReply());
    // The byte is shown in decimal, 0x84 as 132, although nobody could type that. values() still
    // succeeds: the digit is converted only in BuildBaseBlockXC, which reports the field in
    // badField.
    base.Options = 0x84;
    page.showParams(base, {decodePort(xcReply())});
    EXPECT_EQ(edit->text(), "132");
    Bytes built = xcReply();
    const auto result = BuildBaseBlockXC(valuesOf(page), baseOf(built));
    EXPECT_EQ(result.badField, PageField::IdType);
    // No captions have been applied to this page, so the label still has the Chinese text of its
    // design.
    EXPECT_EQ(page.fieldCaption(PageField::IdType), QString::fromUtf8("设备ID类型"));
}

TEST(XcPage, StaticFieldsFollowTheAddressType)
{
    XcPage page;
    checkStaticEnabling(page, QStringLiteral("XC"));
}

TEST(XcPage, PortFieldsFollowTheWorkMode)
{
    XcPage page;
    // XC control names carry the port's 0 before the page's own ending, as in cbb_BaudRate0XC;
    // base fields such as edt_ModNameXC have the XC alone.
    checkWorkModeEnabling(page, QStringLiteral("0XC"));
}

TEST(XcPage, AFreeTextFieldWithoutGbkFormIsNamed)
{
    // One field from each block, the name from the base block and the remote address from the port
    // block.
    for (const auto& [edit, field] : {std::pair{"edt_ModNameXC", PageField::ModName},
                                      std::pair{"edt_RemoteIP0XC", PageField::RemoteIP}}) {
        SCOPED_TRACE(edit);
        XcPage page;
        child<QLineEdit>(&page, edit)->setText(QString::fromUtf8("\xF0\x9F\x98\x80"));
        const auto v = page.values();
        ASSERT_TRUE(std::holds_alternative<PageField>(v));
        EXPECT_EQ(std::get<PageField>(v), field);
    }
}

// The XC page's login is the XB page's: what no command can carry is refused.
TEST(XcPage, ALoginNoCommandCanCarryIsNamed)
{
    const struct {
        const char* edit;
        const char* text;
        std::optional<PageField> refused;
    } cases[] = {
        {"edt_usernameXC", "ab cd", PageField::Username},
        {"edt_passwordXC", "pw ", PageField::Password},
        {"edt_usernameXC", "admin", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + "=" + c.text);
        XcPage page;
        child<QLineEdit>(&page, c.edit)->setText(QString::fromUtf8(c.text));
        // A login with a space is refused in values() itself, before a builder runs, whereas a bad
        // ID type gets as far as the base builder.
        const auto v = page.values();
        if (c.refused) {
            ASSERT_TRUE(std::holds_alternative<PageField>(v));
            EXPECT_EQ(std::get<PageField>(v), *c.refused);
        } else {
            EXPECT_TRUE(std::holds_alternative<XcPageValues>(v));
        }
    }
}
