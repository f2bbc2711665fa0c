// SPDX-License-Identifier: GPL-3.0-or-later
#include "SerialFrames.h"
#include "XaBody.h"

#include <gtest/gtest.h>

#include <vector>

using namespace p7;

namespace {

// The page's design values with a module port that fits, as the examples of the XA page use.
XaPageValues examplePage()
{
    XaPageValues page;
    // 20108 is 0x4E8C, which stands in ExampleBody as 8C 4E, low byte first. The default port text
    // does not fit in 16 bits, so without this line the page would not encode.
    page.ModulePort = "20108";
    return page;
}

const XaBody ExampleBody = {0xC9, 0x00, 0xA8, 0xC0, 0x2A, 0x20, 0x07, 0x00, 0xA8, 0xC0,
                            0x8C, 0x4E, 0xC9, 0x00, 0xA8, 0xC0, 0x01, 0x00, 0xC2, 0x01,
                            0x03, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF};

}  // namespace

TEST(XaBody, EncodesTheExamplePage)
{
    auto body = EncodeXaBody(examplePage());
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, ExampleBody);
}

TEST(XaBody, DesignModulePortDoesNotConvert)
{
    EXPECT_FALSE(EncodeXaBody(XaPageValues{}));  // "201108" is above 65535
}

// Each case edits the example page and patches just the bytes at its offset into a copy of
// ExampleBody. Comparing whole bodies also shows that an edit leaves the neighbouring fields
// alone.
TEST(XaBody, FieldEncodings)
{
    struct Case {
        const char* what;
        void (*edit)(XaPageValues&);
        std::size_t offset;
        std::vector<std::uint8_t> expected;
    };
    // Worked values: 1024000 is 0x0FA000 and goes out as 00 A0 0F. The ID and the port both use
    // 4660 (0x1234) to show their opposite byte orders. The short address 10.7 is filled up with
    // zeros at the end, giving 10.7.0.0. Checks 2 and 7 give 0x04 + 0x80 = 0x84.
    const Case cases[] = {
        {"baud 1024000", [](XaPageValues& p) { p.BaudRate = "1024000"; }, xa::BaudRate, {0x00, 0xA0, 0x0F}},
        {"baud 921600", [](XaPageValues& p) { p.BaudRate = "921600"; }, xa::BaudRate, {0x00, 0x10, 0x0E}},
        {"baud at the top", [](XaPageValues& p) { p.BaudRate = "16777215"; }, xa::BaudRate, {0xFF, 0xFF, 0xFF}},
        {"ID high byte first", [](XaPageValues& p) { p.ID = "4660"; }, xa::DevId, {0x12, 0x34}},
        {"port low byte first", [](XaPageValues& p) { p.DePort = "4660"; }, xa::DePort, {0x34, 0x12}},
        {"short address", [](XaPageValues& p) { p.DeIP = "10.7"; }, xa::DeIP, {0x00, 0x00, 0x07, 0x0A}},
        {"trailing dot", [](XaPageValues& p) { p.DeIP = "192.168.0.7."; }, xa::DeIP, {0x07, 0x00, 0xA8, 0xC0}},
        {"spaces in address", [](XaPageValues& p) { p.Mask = " 255.255. 0.0 "; }, xa::Mask, {0x00, 0x00, 0xFF, 0xFF}},
        {"UDP Server", [](XaPageValues& p) { p.ModuleWork = 2; }, xa::WorkMode, {0x02}},
        {"EVEN/7/1", [](XaPageValues& p) { p.Parity = 2; p.DataBits = 2; }, xa::SerialFormat, {0x1A}},
        {"RS485 and RFC2217", [](XaPageValues& p) { p.Checks[2] = p.Checks[7] = true; }, xa::Options, {0x84}},
    };
    for (const Case& c : cases) {
        XaPageValues page = examplePage();
        c.edit(page);
        auto body = EncodeXaBody(page);
        ASSERT_TRUE(body) << c.what;
        XaBody expected = ExampleBody;
        // std::copy does not check its target, so offset plus the number of expected bytes must
        // stay within the body.
        std::copy(c.expected.begin(), c.expected.end(), expected.begin() + c.offset);
        EXPECT_EQ(*body, expected) << c.what;
    }
}

TEST(XaBody, FieldsThatDoNotConvert)
{
    struct Case {
        const char* what;
        void (*edit)(XaPageValues&);
        XaField field;  // the field the failure names
    };
    // The numeric cases sit just past the limits: 65536 is one more than two bytes hold, 16777216
    // one more than three. Parity, data bits and stop bits share one body byte, so a bad index in
    // one of them is reported as SerialFormat.
    const Case cases[] = {
        {"five numbers", [](XaPageValues& p) { p.DeIP = "1.2.3.4.5"; }, XaField::DeIP},
        {"empty part", [](XaPageValues& p) { p.ModuleIP = "1..2.3"; }, XaField::ModuleIP},
        {"empty address", [](XaPageValues& p) { p.Gateway = ""; }, XaField::Gateway},
        {"number above 255", [](XaPageValues& p) { p.Mask = "255.256.0.0"; }, XaField::Mask},
        {"port above 65535", [](XaPageValues& p) { p.DePort = "65536"; }, XaField::DePort},
        {"negative port", [](XaPageValues& p) { p.ModulePort = "-1"; }, XaField::ModulePort},
        {"port not a number", [](XaPageValues& p) { p.DePort = "80a"; }, XaField::DePort},
        {"baud above 24 bits", [](XaPageValues& p) { p.BaudRate = "16777216"; }, XaField::BaudRate},
        {"baud custom entry text", [](XaPageValues& p) { p.BaudRate = "Custom"; }, XaField::BaudRate},
        {"ID above 65535", [](XaPageValues& p) { p.ID = "65536"; }, XaField::ID},
        {"empty ID", [](XaPageValues& p) { p.ID = ""; }, XaField::ID},
        {"no work mode", [](XaPageValues& p) { p.ModuleWork = -1; }, XaField::ModuleWork},
        {"no parity", [](XaPageValues& p) { p.Parity = -1; }, XaField::SerialFormat},
        {"data bits out of list", [](XaPageValues& p) { p.DataBits = 4; }, XaField::SerialFormat},
        {"stop bits out of list", [](XaPageValues& p) { p.StopBits = 2; }, XaField::SerialFormat},
    };
    for (const Case& c : cases) {
        XaPageValues page = examplePage();
        c.edit(page);
        // Both entry points must refuse the same pages: this one gives an empty result, the other
        // names the field.
        EXPECT_FALSE(EncodeXaBody(page)) << c.what;
        const auto named = EncodeXaBodyOrField(page);
        // Has to be fatal, because std::get throws when the variant holds a body instead of a
        // field.
        ASSERT_TRUE(std::holds_alternative<XaField>(named)) << c.what;
        EXPECT_EQ(std::get<XaField>(named), c.field) << c.what;
    }
    // The first field in body order is named when several fail.
    XaPageValues page = examplePage();
    // Mask is blanked first here but lies at the end of the body, after DePort, so the order of
    // the edits cannot explain the result.
    page.Mask = "";
    page.DePort = "";
    EXPECT_EQ(std::get<XaField>(EncodeXaBodyOrField(page)), XaField::DePort);
}

TEST(XaBody, SerialFormatBothWays)
{
    EXPECT_EQ(EncodeSerialFormat(0, 3, 0), 0x03);  // NONE/8/1
    EXPECT_EQ(EncodeSerialFormat(2, 2, 0), 0x1A);  // EVEN/7/1
    // Parity index 4 gives 0x38, data bits index 0 adds nothing and stop bits index 1 adds 0x04,
    // together 0x3C.
    EXPECT_EQ(EncodeSerialFormat(4, 0, 1), 0x3C);  // SPACE/5/2
    for (int p = 0; p < xa::ParityItems; ++p)
        for (int d = 0; d < xa::DataBitsItems; ++d)
            for (int s = 0; s < xa::StopBitsItems; ++s) {
                auto format = EncodeSerialFormat(p, d, s);
                ASSERT_TRUE(format);
                // The format uses the low six bits; the top two stay zero for every combination of
                // list items.
                EXPECT_EQ(*format & 0xC0, 0);
                EXPECT_EQ(GetParityCode(*format), p);
                EXPECT_EQ(GetDataBitsCode(*format), d);
                EXPECT_EQ(GetStopBitsCode(*format), s);
            }
    EXPECT_FALSE(EncodeSerialFormat(5, 3, 0));
    EXPECT_FALSE(EncodeSerialFormat(0, -1, 0));
}

TEST(XaBody, OptionFlagsBothWays)
{
    // One flag at a time ties check n to bit n in both directions, which a swapped pair of flags
    // would break.
    for (int bit = 0; bit < 8; ++bit) {
        XaChecks checks{};
        checks[bit] = true;
        EXPECT_EQ(XAFlagsFromChecks(checks), 1 << bit);
        EXPECT_EQ(XAFlagsToChecks(static_cast<std::uint8_t>(1 << bit)), checks);
    }
    // 0xA5 sets checks 0, 2, 5 and 7 together, so flags must also combine without disturbing each
    // other.
    EXPECT_EQ(XAFlagsFromChecks(XAFlagsToChecks(0xA5)), 0xA5);
}

TEST(XaBody, DecodesIntoPageValues)
{
    auto page = DecodeXaBody(ExampleBody);
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, examplePage());

    XaBody other = ExampleBody;
    other[xa::BaudRate] = 0x00;  // 256000 = 03 E8 00
    other[xa::BaudRate + 1] = 0xE8;
    other[xa::BaudRate + 2] = 0x03;
    other[xa::SerialFormat] = 0x3C;
    other[xa::DevId] = 0x12;
    other[xa::DevId + 1] = 0x34;
    other[xa::Options] = 0x81;
    other[xa::WorkMode] = 3;
    page = DecodeXaBody(other);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->BaudRate, "256000");
    EXPECT_EQ(page->Parity, 4);
    EXPECT_EQ(page->DataBits, 0);
    EXPECT_EQ(page->StopBits, 1);
    EXPECT_EQ(page->ID, "4660");
    EXPECT_EQ(page->ModuleWork, 3);
    EXPECT_EQ(XAFlagsFromChecks(page->Checks), 0x81);
    // The encoder returns an optional, and an empty one compares unequal, so a failed conversion
    // fails here as well.
    EXPECT_EQ(EncodeXaBody(*page), other);  // a decoded body goes back byte for byte

    // A body one byte short is refused rather than decoded in part.
    EXPECT_FALSE(DecodeXaBody(ByteView(ExampleBody).first(XaBodyLen - 1)));
}

// Modes 0 and 1 use a destination; mode 2, the UDP Server of the encoding cases, and mode 3 do
// not.
TEST(XaBody, DestinationFieldsFollowTheWorkMode)
{
    EXPECT_TRUE(DestFieldsEnabled(0));
    EXPECT_TRUE(DestFieldsEnabled(1));
    EXPECT_FALSE(DestFieldsEnabled(2));
    EXPECT_FALSE(DestFieldsEnabled(3));
}

TEST(XaBody, BaudRateChoice)
{
    std::vector<std::string> items = XaBaudRateItems();
    EXPECT_EQ(ChooseBaudRate(items, "115200"), 0);  // item 0 starts as 115200
    EXPECT_EQ(ChooseBaudRate(items, "9600"), 7);
    // Finding a listed rate must leave the list as it was; just an unlisted one may rewrite item
    // 0.
    EXPECT_EQ(items, XaBaudRateItems());
    EXPECT_EQ(ChooseBaudRate(items, "256000"), 0);  // not in the list: the custom slot
    EXPECT_EQ(items[0], "256000");
    EXPECT_EQ(items.size(), XaBaudRateItems().size());
    // Item 0 now reads 256000, so the search goes on to the separate 115200 entry at index 12.
    // Before that, item 0 matched first.
    EXPECT_EQ(ChooseBaudRate(items, "115200"), 12);
}
