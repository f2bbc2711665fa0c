// SPDX-License-Identifier: GPL-3.0-or-later
// The XA page: its design values into the body example, a body shown and encoded back, and the
// destination fields by work mode.
#include "PageChecks.h"

#include "XaPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <initializer_list>

using namespace p7;
using namespace pagetest;

namespace {

// Checks the XA page in both directions: from widgets through values() and EncodeXaBody to a
// 28-byte body, and from a body through DecodeXaBody and showBody back into the widgets. The
// helper here turns a list of ints into such a body, zero where the list ends early, so expected
// bytes can stand as hex literals. Each test builds its own page and finds its widgets by object
// name, so nothing passes from one test to the next. The later tests change a single widget or
// value and look at what follows from it.
XaBody body(std::initializer_list<int> values)
{
    XaBody b{};
    std::size_t i = 0;
    for (int v : values)
        b[i++] = static_cast<std::uint8_t>(v);
    return b;
}

}  // namespace

TEST(XaPage, DesignValuesGiveTheBodyExampleOnceThePortFits)
{
    XaPage page;
    // isVisible() is false for a widget whose page has not been shown, so the button check below
    // needs this.
    page.show();
    EXPECT_EQ(page.values(), XaPageValues{});
    EXPECT_EQ(child<QComboBox>(&page, "cbb_BaudRate")->currentIndex(), 12);
    EXPECT_TRUE(child<QPushButton>(&page, "btn_XASet")->isVisible());
    EXPECT_EQ(child<QPushButton>(&page, "btn_ComSet")->geometry(),
              child<QPushButton>(&page, "btn_XASet")->geometry());

    // The design port 201108 lies above 65535: no body.
    EXPECT_EQ(child<QLineEdit>(&page, "edt_ModulePort")->text(), "201108");
    EXPECT_FALSE(EncodeXaBody(page.values()));

    child<QLineEdit>(&page, "edt_ModulePort")->setText(QStringLiteral("20108"));
    const auto encoded = EncodeXaBody(page.values());
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, body({0xC9, 0x00, 0xA8, 0xC0, 0x2A, 0x20, 0x07, 0x00, 0xA8, 0xC0,
                              0x8C, 0x4E, 0xC9, 0x00, 0xA8, 0xC0, 0x01, 0x00, 0xC2, 0x01,
                              0x03, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF}));
}

TEST(XaPage, ABodyShownEncodesBackToItsBytes)
{
    // The ID stands high byte first, unlike the ports: 12 34 in the second body is 0x1234 = 4660,
    // while its rate 00 A0 0F is 0x0FA000 = 1024000.
    const XaBody bodies[] = {
        // TCP Client, 115200 NONE/8/1, ID 0, no option.
        body({0xC9, 0x00, 0xA8, 0xC0, 0x2A, 0x20, 0x07, 0x00, 0xA8, 0xC0, 0x8C, 0x4E, 0xC9, 0x00,
              0xA8, 0xC0, 0x01, 0x00, 0xC2, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF}),
        // UDP Server, 1024000 (only the custom slot holds it), EVEN/7/1, ID 4660, options.
        body({0x01, 0x02, 0x03, 0x04, 0x34, 0x12, 0x0A, 0x00, 0x4D, 0x0A, 0xFF, 0xFF, 0xFE, 0x00,
              0x4D, 0x0A, 0x02, 0x00, 0xA0, 0x0F, 0x1A, 0x12, 0x34, 0xA5, 0x00, 0x00, 0xFF, 0xFF}),
        // TCP Server, 921600 SPACE/5/2.
        body({0, 0, 0, 0, 0, 0, 0x02, 0x01, 0x01, 0x0A, 0x00, 0x00, 0x01, 0x01, 0x01, 0x0A, 0x03,
              0x00, 0x10, 0x0E, 0x3C, 0xFF, 0xFF, 0x5A, 0x00, 0x00, 0x00, 0xFF}),
    };
    for (const XaBody& b : bodies) {
        SCOPED_TRACE(BytesToHexText(b));
        // A new page for each body: a field that showBody did not fill would keep its design value
        // and show up as a difference.
        XaPage page;
        page.showBody(*DecodeXaBody(b));
        const auto encoded = EncodeXaBody(page.values());
        ASSERT_TRUE(encoded);
        EXPECT_EQ(*encoded, b);
    }
}

TEST(XaPage, OptionBoxesInBitOrder)
{
    XaPage page;
    XaPageValues v;
    // 0x81 is bits 0 and 7. Ticking one more box below adds 0x20, bit 5, and must leave those two
    // alone, which gives 0xA1.
    v.Checks = XAFlagsToChecks(0x81);
    page.showBody(v);
    EXPECT_TRUE(child<QCheckBox>(&page, "chk_ConnSendId")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&page, "chk_DataWithId")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&page, "chk_RFC2217")->isChecked());
    child<QCheckBox>(&page, "chk_Link")->setChecked(true);
    EXPECT_EQ(XAFlagsFromChecks(page.values().Checks), 0xA1);
}

TEST(XaPage, DestinationFieldsFollowTheWorkMode)
{
    XaPage page;
    auto* list = child<QComboBox>(&page, "cbb_ModuleWork");
    // The last case returns to mode 1 after two modes without a destination, so the fields have to
    // come back on as well as go off.
    const struct {
        int mode;
        bool on;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        list->setCurrentIndex(c.mode);
        EXPECT_EQ(child<QLineEdit>(&page, "edt_DeIP")->isEnabled(), c.on);
        EXPECT_EQ(child<QLineEdit>(&page, "edt_DePort")->isEnabled(), c.on);
        EXPECT_EQ(silver(child<QLabel>(&page, "lbl_DeIP")), !c.on);
        EXPECT_EQ(silver(child<QLabel>(&page, "lbl_DePort")), !c.on);
    }
    // A body shown ends with the fields as its work mode has them.
    XaPageValues v;
    v.ModuleWork = 3;
    page.showBody(v);
    EXPECT_FALSE(child<QLineEdit>(&page, "edt_DeIP")->isEnabled());
    // The handler goes by the index passed to it, not by the list, which still stands at 3.
    page.SetDestFieldsEnabled(0);
    EXPECT_TRUE(child<QLineEdit>(&page, "edt_DeIP")->isEnabled());
    // A work mode the list lacks leaves no item chosen, which has a destination.
    v.ModuleWork = 7;
    page.showBody(v);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_TRUE(child<QLineEdit>(&page, "edt_DePort")->isEnabled());
    EXPECT_FALSE(EncodeXaBody(page.values()));
}

// A field that does not convert is named by the caption of its label.
TEST(XaPage, EveryBodyFieldIsNamedByItsLabel)
{
    XaPage page;
    const struct {
        XaField field;
        const char* label;
    } fields[] = {{XaField::DeIP, "lbl_DeIP"},         {XaField::DePort, "lbl_DePort"},
                  {XaField::ModuleIP, "lbl_ModuleIP"}, {XaField::ModulePort, "lbl_ModulePort"},
                  {XaField::Gateway, "lbl_Gateway"},   {XaField::ModuleWork, "lbl_ModuleWork"},
                  {XaField::BaudRate, "lbl_BaudRate"}, {XaField::SerialFormat, "lbl_PDS"},
                  {XaField::ID, "lbl_ID"},             {XaField::Mask, "lbl_Mask"}};
    for (const auto& f : fields) {
        auto* label = page.findChild<QLabel*>(f.label);
        ASSERT_TRUE(label) << f.label;
        // The caption is read from the label at the time of the call, so a text set after the page
        // was built must come back.
        label->setText(QString::fromLatin1(f.label) + " caption");
        EXPECT_EQ(page.fieldCaption(f.field), QString::fromLatin1(f.label) + " caption");
    }
}
