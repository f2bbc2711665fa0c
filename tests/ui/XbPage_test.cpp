// SPDX-License-Identifier: GPL-3.0-or-later
// The XB page: a read shown and built back, the choices a read pins, the enabling by address
// type and work mode, and the fields that do not convert.
#include "PageChecks.h"
#include "PageFixtures.h"
#include "UiTestSupport.h"

#include "ParamBlocks.h"
#include "ProgramStyle.h"
#include "TextTables.h"
#include "Unit_AppLang.h"
#include "XbPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>

using namespace p7;
using namespace p7::layout;
using namespace pagetest;
using uitest::child;

namespace {

// Runs the XB page against module replies made up in memory. A reply goes through decodeBase and
// decodePort into showParams, a cloud reply through DecodeCloudParam into showCloud; values() then
// gives either the page's values or the one PageField that does not convert, and the Build
// functions write the values over the bytes of a reply. The struct pairs a name for the failure
// trace with an edit made to a fresh xbReply(). The remaining tests set single widgets or decoded
// records and check what depends on them.
struct ReplyCase {
    const char* name;
    std::function<void(Bytes&)> edit;
};

// Replies that differ in what the page must carry back untouched.
const ReplyCase XbReplies[] = {
    {"static, TCP Server with Modbus, GBK name", [](Bytes&) {}},
    {"DHCP, UDP, rate only the custom slot holds, no sync, cloud on",
     [](Bytes& r) {
         // 0x15 means DHCP, and this very byte has to come back from the builder, not just some
         // value that also means DHCP.
         r[BaseAddrType] = 0x15;
         put(r, PortAt + PortBaudRate, {0x00, 0xA0, 0x0F, 0x00});  // 1024000
         r[PortAt + PortFlags] = PortCloudBit | 0x41;
         r[PortAt + PortWorkMode] = 0;
     }},
    {"values longer than the edits let a user type, bytes that are not GBK, TCP Client",
     [](Bytes& r) {
         // Fourteen letters, then two bytes that GBK cannot decode: a plain trip through text
         // would lose them, so the page has to give back the bytes it was shown.
         putText(r, BaseModName, BaseModNameLen, "ABCDEFGHIJKLMN\xFF\xFE");
         putText(r, BaseUsername, BaseLoginLen, "admin6");
         putText(r, BasePassword, BaseLoginLen, "123456");
         put(r, BaseUserMAC, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
         r[PortAt + PortFlowControl] = 1;
         putText(r, PortAt + PortRemoteAddr, PortRemoteAddrLen, "abcdefghijklmnopqrstuvwxyz0123");
         r[PortAt + PortWorkMode] = 1;
         put(r, PortAt + PortPackLen, {0xA0, 0x86, 0x01, 0x00});  // 100000, five digits
         r[PortAt + PortTcpServer] = 0x11;
     }},
};

// values() returns a variant. If it holds a PageField the check fails here, and the design values
// go back to the caller, so the test runs on instead of ending in the exception std::get would
// throw.
XbPageValues valuesOf(const XbPage& page)
{
    const auto v = page.values();
    EXPECT_TRUE(std::holds_alternative<XbPageValues>(v));
    return std::holds_alternative<XbPageValues>(v) ? std::get<XbPageValues>(v) : XbPageValues{};
}

Bytes builtPortBlock(const XbPage& page)
{
    // portOf gives a view into the reply, so the builder writes straight into it. The copy
    // returned holds just the port block, which lets callers index it with the Port offsets
    // without adding PortAt.
    Bytes reply = xbReply();
    EXPECT_TRUE(BuildPortBlock(valuesOf(page), portOf(reply)));
    return Bytes(portOf(reply).begin(), portOf(reply).end());
}

}  // namespace

TEST(XbPage, DesignValuesAreThoseOfTheValuesStruct)
{
    XbPage page;
    // The defaults of the struct and the design of the page have to be changed together: a page
    // that was never filled gives exactly these values.
    EXPECT_EQ(valuesOf(page), XbPageValues{});
    EXPECT_EQ(page.size(), QSize(446, 490));
    EXPECT_EQ(child<QComboBox>(&page, "cbb_BaudRate0")->currentIndex(), 11);
    // No work mode is chosen until a read or the user sets one.
    EXPECT_EQ(child<QComboBox>(&page, "cbb_WorkMode0")->currentIndex(), -1);
    EXPECT_EQ(child<QLineEdit>(&page, "edt_password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>(&page, "edtCloudPswdXB")->echoMode(), QLineEdit::Password);
}

TEST(XbPage, AReadBuiltBackGivesTheReplyBytes)
{
    for (const ReplyCase& c : XbReplies) {
        SCOPED_TRACE(c.name);
        Bytes reply = xbReply();
        c.edit(reply);
        const Bytes cloud = cloudReply();
        XbPage page;
        page.showParams(decodeBase(reply), {decodePort(reply)});
        page.showCloud({*DecodeCloudParam(cloud)});

        const XbPageValues v = valuesOf(page);
        // The builders write over a copy of the reply, so a byte they change by mistake shows in
        // the comparison, whether or not the page has a field for it.
        Bytes built = reply;
        ASSERT_TRUE(BuildBaseBlock(v, baseOf(built)));
        ASSERT_TRUE(BuildPortBlock(v, portOf(built)));
        EXPECT_EQ(built, reply);
        Bytes builtCloud = cloud;
        ASSERT_TRUE(BuildCloudBlock(v, builtCloud));
        EXPECT_EQ(builtCloud, cloud);
    }
}

TEST(XbPage, HiddenFieldsAreFilledAndHidden)
{
    XbPage page;
    // On a page not shown isVisible() is false for every widget, and the loop below would pass
    // whatever the page hides.
    page.show();
    page.showParams(decodeBase(xbReply()), {decodePort(xbReply())});
    for (const char* name : {"edt_LocationURLPort", "edt_UserMAC", "edt_IdType", "lbl_IdType",
                             "cbb_FlowControl0", "cbb_ModbusTCP0", "chk_RFC22170",
                             "edt_UARTLength0", "edt_UARTTime0", "cbb_TCPSvrCount0",
                             "cbb_TCPStyle0"}) {
        SCOPED_TRACE(name);
        auto* w = child<QWidget>(&page, name);
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->isVisible());
    }
    // Hidden fields still take part in a save, so they must hold the module's values and not those
    // of the design.
    EXPECT_EQ(child<QLineEdit>(&page, "edt_LocationURLPort")->text(), "1900");
    EXPECT_EQ(child<QLineEdit>(&page, "edt_UserMAC")->text(), "00 11 AA BB CC 0F");
    EXPECT_EQ(child<QComboBox>(&page, "cbb_FlowControl0")->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>(&page, "cbb_TCPSvrCount0")->currentIndex(), 7);
    EXPECT_EQ(child<QComboBox>(&page, "cbb_TCPStyle0")->currentIndex(), 2);
}

TEST(XbPage, BaudRateChoice)
{
    // Item 0 is the custom slot, and its text becomes the rate that was read: 115200 and 1024000
    // both stand there, each under its own number. 9600 and 921600 are found at their fixed items,
    // 6 and 15.
    const struct {
        int rate;
        int item;
        const char* text;
    } cases[] = {{9600, 6, "9600"}, {115200, 0, "115200"}, {1024000, 0, "1024000"},
                 {921600, 15, "921600"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        Bytes reply = xbReply();
        XbPage page;
        TPortParam port = decodePort(reply);
        port.BaudRate = c.rate;
        page.showParams(decodeBase(reply), {port});
        auto* list = child<QComboBox>(&page, "cbb_BaudRate0");
        EXPECT_EQ(list->currentIndex(), c.item);
        EXPECT_EQ(list->currentText(), c.text);
    }
}

TEST(XbPage, AFlowControlTheListDoesNotKnowShowsNoItemAndGoesBackAsTheModuleSentIt)
{
    // BaudSync the box cannot show leaves the box as it was; a flow-control value no item stands
    // for shows no item, so a save writes the module's own value back instead of item 0's.
    const struct {
        int flowControl;
        int baudSync;
        int flowBefore;
        bool syncBefore;
        int flowAfter;
        bool syncAfter;
    } cases[] = {
        {2, 2, 1, false, -1, false}, {2, 2, 0, true, -1, true}, {5, 0, 1, true, 2, false},
        {1, 1, 2, false, 0, true},   {0, 7, 2, true, -1, true},
    };
    // Flow control 1 shows item 0 and 5 shows item 2, while 0 and 2 have no item and give -1.
    // BaudSync 0 clears the box and 1 ticks it; 2 and 7 leave it, so in the second case a ticked
    // box stays ticked.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flowControl << "/" << c.baudSync);
        XbPage page;
        XbPageValues before;
        before.Port.FlowControl = c.flowBefore;
        before.Port.BaudSync = c.syncBefore;
        // Gives the page a known state before the read, since the box's result can depend on what
        // it was, and the list's must not.
        page.setValues(before);
        Bytes reply = xbReply();
        reply[p7::BaseBlockLen + 7] = static_cast<std::uint8_t>(c.flowControl);
        TPortParam port = decodePort(reply);
        port.BaudSync = c.baudSync;
        page.showParams(decodeBase(reply), {port});
        EXPECT_EQ(child<QComboBox>(&page, "cbb_FlowControl0")->currentIndex(), c.flowAfter);
        EXPECT_EQ(child<QCheckBox>(&page, "chk_RFC22170")->isChecked(), c.syncAfter);
        // The block is built over the reply that still holds the changed byte, so an item of -1
        // has to leave offset 7 alone, while item 2 has to write 5 again.
        ASSERT_TRUE(BuildPortBlock(valuesOf(page), portOf(reply)));
        EXPECT_EQ(reply[p7::BaseBlockLen + 7], c.flowControl);
    }
}

TEST(XbPage, PortGroupOnlyForExactlyOnePortRecord)
{
    XbPage page;
    const Bytes reply = xbReply();
    // Two records, and further down none, leave the port group at its design values; the base
    // fields are filled all the same.
    page.showParams(decodeBase(reply), {decodePort(reply), decodePort(reply)});
    EXPECT_EQ(valuesOf(page).Port, PortPageValues{});
    EXPECT_EQ(child<QLineEdit>(&page, "edt_StaticIP")->text(), "192.168.0.7");
    page.showParams(decodeBase(reply), {});
    EXPECT_EQ(valuesOf(page).Port, PortPageValues{});
    // The cloud fields follow the same rule: an empty list and a list of two both leave the
    // placeholder ID in place.
    page.showCloud({});
    page.showCloud({TCloudParam{"a", "b"}, TCloudParam{"c", "d"}});
    EXPECT_EQ(valuesOf(page).CloudId, XbPageValues{}.CloudId);
}

TEST(XbPage, ModbusBitFollowsTheWorkMode)
{
    const struct {
        int workMode;
        bool bit;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workMode);
        XbPage page;
        XbPageValues v;
        v.Port.WorkMode = c.workMode;
        // Modbus is on in all five cases. The bit goes out set for work modes 1 and 3 and cleared
        // for 0, 2 and 4, whatever the list says.
        v.Port.ModbusTCP = 1;
        page.setValues(v);
        EXPECT_EQ((builtPortBlock(page)[PortFlags] & PortModbusBit) != 0, c.bit);
    }
}

TEST(XbPage, TcpServerCountAndStyleByte)
{
    XbPage page;
    XbPageValues v;
    v.Port.WorkMode = WorkModeTcpServer;
    page.setValues(v);
    child<QComboBox>(&page, "cbb_TCPStyle0")->setCurrentIndex(2);
    child<QComboBox>(&page, "cbb_TCPSvrCount0")->setCurrentIndex(7);
    // Each half of the byte is a list index plus one, the count in the high half and the style in
    // the low: items 7 and 2 give 8 and 3, so 0x83, and items 0 and 0 give 0x11.
    EXPECT_EQ(builtPortBlock(page)[PortTcpServer], 0x83);
    child<QComboBox>(&page, "cbb_TCPSvrCount0")->setCurrentIndex(0);
    child<QComboBox>(&page, "cbb_TCPStyle0")->setCurrentIndex(0);
    EXPECT_EQ(builtPortBlock(page)[PortTcpServer], 0x11);
}

TEST(XbPage, CloudFieldsFollowTheGroupTick)
{
    XbPage page;
    auto* cloud = child<QGroupBox>(&page, "rzgrpbxCloudEnXB");
    auto* id = child<QLineEdit>(&page, "edtCloudIdXB");
    auto* pswd = child<QLineEdit>(&page, "edtCloudPswdXB");
    EXPECT_FALSE(cloud->isChecked());
    EXPECT_FALSE(id->isEnabled());
    EXPECT_FALSE(pswd->isEnabled());
    cloud->setChecked(true);
    EXPECT_TRUE(id->isEnabled());
    EXPECT_TRUE(pswd->isEnabled());
    EXPECT_TRUE(valuesOf(page).CloudEnable);
    // A read ticks it by the port record's cloud bit.
    Bytes reply = xbReply();
    // The ~ works on an int, hence the cast back to a byte. The group was ticked above, so a reply
    // without the bit has to untick it and turn the edits off again.
    reply[PortAt + PortFlags] &= static_cast<std::uint8_t>(~PortCloudBit);
    page.showParams(decodeBase(reply), {decodePort(reply)});
    EXPECT_FALSE(cloud->isChecked());
    EXPECT_FALSE(id->isEnabled());
}

TEST(XbPage, StaticFieldsFollowTheAddressType)
{
    XbPage page;
    checkStaticEnabling(page, QString());
    // A read runs the same handler.
    Bytes reply = xbReply();
    // With DHCP the static fields do not apply, so showParams alone, without a click on the
    // address type, has to disable them and turn their labels silver.
    reply[BaseAddrType] = 0x15;
    page.showParams(decodeBase(reply), {decodePort(reply)});
    EXPECT_FALSE(child<QLineEdit>(&page, "edt_StaticIP")->isEnabled());
    EXPECT_TRUE(silver(child<QLabel>(&page, "lbl_GatewayIP")));
}

TEST(XbPage, PortFieldsFollowTheWorkMode)
{
    XbPage page;
    // The port controls of this page end in 0, as cbb_WorkMode0 does; those of the XC page end in
    // 0XC.
    checkWorkModeEnabling(page, QStringLiteral("0"));
}

TEST(XbPage, AFreeTextFieldWithoutGbkFormIsNamed)
{
    const QString noGbk = QString::fromUtf8("a\xF0\x9F\x98\x80");  // an emoji has no GBK form
    const struct {
        const char* edit;
        PageField field;
    } cases[] = {{"edt_ModName", PageField::ModName},   {"edt_username", PageField::Username},
                 {"edt_password", PageField::Password}, {"edt_RemoteIP0", PageField::RemoteIP},
                 {"edtCloudIdXB", PageField::CloudId},  {"edtCloudPswdXB", PageField::CloudPswd}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        XbPage page;
        child<QLineEdit>(&page, c.edit)->setText(noGbk);
        const auto v = page.values();
        // A PageField in the variant means there are no values at all, so a caller has nothing
        // from which it could build a block with a damaged text.
        ASSERT_TRUE(std::holds_alternative<PageField>(v));
        EXPECT_EQ(std::get<PageField>(v), c.field);
        EXPECT_EQ(child<QLineEdit>(&page, c.edit)->text(), noGbk);  // the user's text stays
    }
    // The first in block order is named.
    XbPage page;
    // The cloud edit is filled first, and still the password is named: the choice follows the
    // blocks, base before cloud, and not the order in which the fields were changed.
    child<QLineEdit>(&page, "edtCloudIdXB")->setText(noGbk);
    child<QLineEdit>(&page, "edt_password")->setText(noGbk);
    EXPECT_EQ(std::get<PageField>(page.values()), PageField::Password);
}

// Every command drops the spaces of its login: a stored login with one would lock the module
// out, so the page refuses it as a field that does not convert, also one a read put there.
TEST(XbPage, ALoginNoCommandCanCarryIsNamed)
{
    // A space is refused at the start, in the middle and at the end, also between Chinese
    // characters. An empty password passes, and so does a space in the module name, which is no
    // login.
    const struct {
        const char* edit;
        QString text;
        std::optional<PageField> refused;
    } cases[] = {
        {"edt_username", "ab cd", PageField::Username},
        {"edt_username", " adm", PageField::Username},
        {"edt_password", "pw ", PageField::Password},
        {"edt_password", QString::fromUtf8("密 码"), PageField::Password},
        {"edt_username", QString::fromUtf8("用户"), std::nullopt},
        {"edt_password", "", std::nullopt},
        {"edt_ModName", "a b", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + "=" + c.text.toStdString());
        XbPage page;
        child<QLineEdit>(&page, c.edit)->setText(c.text);
        const auto v = page.values();
        if (c.refused) {
            ASSERT_TRUE(std::holds_alternative<PageField>(v));
            EXPECT_EQ(std::get<PageField>(v), *c.refused);
        } else {
            EXPECT_TRUE(std::holds_alternative<XbPageValues>(v));
        }
    }
    // A module that keeps such a login (set over the serial line) shows it, and a save is refused
    // until the user changes it.
    Bytes reply = xbReply();
    putText(reply, BaseUsername, BaseLoginLen, "a b");
    XbPage page;
    page.showParams(decodeBase(reply), {decodePort(reply)});
    EXPECT_EQ(child<QLineEdit>(&page, "edt_username")->text(), "a b");
    EXPECT_EQ(std::get<PageField>(page.values()), PageField::Username);
    child<QLineEdit>(&page, "edt_username")->setText("ab");
    EXPECT_TRUE(std::holds_alternative<XbPageValues>(page.values()));
}

TEST(XbPage, FieldCaptionIsTheLabelInTheCurrentLanguageWithoutStar)
{
    // Pairs with FreeAppLang() at the end. A failed ASSERT would leave the function before that
    // call, so the checks in between use EXPECT.
    InitBuiltInAppLang();
    XbPage page;
    const struct {
        PageField field;
        const char* english;
        const char* chinese;
    } cases[] = {{PageField::StaticIP, "ModuleStaticIP", "模块静态IP"},
                 {PageField::ModName, "Device Name", "设备名称"},
                 {PageField::Parity, "Parity/Data/Stop", "校验/数据/停止"},
                 {PageField::RemoteIP, "RemoteIP", "目标IP/域名"},
                 {PageField::UARTLength, "PackLen", "串口打包长度"},
                 {PageField::CloudPswd, "Communication code", "通讯密码"}};
    for (UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        SetUiLanguage(language);
        // Called after SetUiLanguage, so the texts are those of the new language. One page goes
        // through both passes, and the Chinese captions have to replace the English ones.
        ApplyCaptions(&page, MainCaptionTexts());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.english);
            EXPECT_EQ(page.fieldCaption(c.field),
                      QString::fromUtf8(language == UiLanguage::English ? c.english : c.chinese));
        }
    }
    // The XB page keeps its ID type hidden and gives no caption for it, so code that names a bad
    // field has to cope with an empty text. The XC page does name its ID type.
    EXPECT_EQ(page.fieldCaption(PageField::IdType), QString());
    EXPECT_EQ(page.fieldCaption(PageField::BlockLength), QString());
    FreeAppLang();
}
