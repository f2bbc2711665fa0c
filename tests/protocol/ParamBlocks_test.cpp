// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParamBlocks.h"

#include "ParamLayout.h"
#include "Unit_ProFun.h"
#include "XaBody.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>

using namespace p7;

namespace {

// Pins down, byte by byte, how page values become the base, port and cloud blocks of a module's
// parameter data, and how decoded records fill the page again. Most tests share one sample reply
// and one edited page: they copy the reply, run a builder on the copy and compare the buffer with
// hand-patched bytes, so a stray write fails as surely as a wrong value. A build that fails must
// name the field and leave the buffer as it was. The fill and round-trip tests chain decode, fill
// and build, and the build has to run on top of the same reply that was decoded, because the
// builders keep bytes the page cannot show.
void patch(Bytes& bytes, std::size_t offset, std::initializer_list<int> values)
{
    // The cast keeps the low eight bits of each value. Nothing checks the range, so the offset
    // plus the length of the list must stay within the buffer.
    for (int v : values)
        bytes[offset++] = static_cast<std::uint8_t>(v);
}

// Writes the characters with no terminator or padding, so callers that need zeros after the text
// patch into a zeroed buffer first.
void patchText(Bytes& bytes, std::size_t offset, std::string_view text)
{
    for (char c : text)
        bytes[offset++] = static_cast<std::uint8_t>(c);
}

// A parameter reply as a module sends it: the edited fields hold values, the bytes no page
// edits hold a pattern (byte i = 0xC0 ^ i), so a builder that touches them shows.
Bytes sampleReply()
{
    Bytes r(ParamReplyLen);
    // Byte 8, for example, becomes 0xC8 and byte 49 becomes 0xF1; both lie between fields and must
    // come out of a build unchanged.
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<std::uint8_t>(0xC0 ^ i);
    // Base block.
    r[3] = 0x80 | 0x15;                          // static, and low bits the module keeps
    // Numbers are stored low byte first: 0x6C, 0x07 is 0x076C, which is 1900.
    patch(r, 4, {0x6C, 0x07});                   // UPnP port 1900
    patch(r, 6, {0x50, 0x00});                   // web port 80
    patch(r, 9, {0x07, 0x00, 0xA8, 0xC0});       // 192.168.0.7
    patch(r, 13, {0x01, 0x00, 0xA8, 0xC0});      // 192.168.0.1
    patch(r, 17, {0x00, 0xFF, 0xFF, 0xFF});      // 255.255.255.0
    patch(r, 21, {'D', 'o', 'c', 'k', 0xB0, 0xA1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // GBK inside
    patch(r, 37, {'a', 'd', 'm', 'i', 'n', 0});
    patch(r, 43, {'1', '2', '3', '4', '5', 0});
    patch(r, 50, {0x34, 0x12});                  // ID 4660
    r[52] = 0x84;                                // RS485, RFC2217
    patch(r, 53, {0x00, 0x11, 0xAA, 0xBB, 0xCC, 0x0F});
    // Port block at 67.
    const std::size_t p = BaseBlockLen;
    patch(r, p + 0, {0x00, 0x96, 0x00, 0x00});   // 38400
    // These are stored codes, not list positions. On the page the same four bytes appear as items
    // 3, 2, 0 and 2.
    patch(r, p + 4, {8, 3, 1, 5});               // 8 bits, EVEN, 1 stop, RS485
    patch(r, p + 8, {0, 0, 0, 0});
    patch(r, p + 12, {0xB3, 0x15});              // 5555
    patch(r, p + 14, {0x2A, 0x20});              // 8234
    // The remote address has a fixed field of 30 bytes; the 17 characters of this name are
    // followed by 13 zeros.
    Bytes addr(30, 0);
    patchText(addr, 0, "relay.example.net");
    std::copy(addr.begin(), addr.end(), r.begin() + p + 16);
    // Together 0x5D. Bits 0 and 6 belong to no page field, so a build has to carry them over.
    r[p + 50] = 0x04 | 0x08 | 0x10 | 0x41;       // Modbus, baud sync, cloud, two bits kept
    r[p + 51] = 3;                               // TCP Server
    patch(r, p + 52, {0xC8, 0x00, 0x00, 0x00});  // 200
    r[p + 56] = 10;
    // Two values share the byte: the high nibble is the connection count, 8, and the low nibble
    // the style, 3. The page shows them as items 7 and 2, one less each.
    r[p + 58] = 0x83;                            // 8 connections, style 3
    return r;
}

// These return views into the vector, not copies, so a builder changes the caller's reply. The
// vector must outlive the view and must not be resized while it is in use.
std::span<std::uint8_t> baseOf(Bytes& reply) { return std::span(reply).first(BaseBlockLen); }
std::span<std::uint8_t> portOf(Bytes& reply) { return std::span(reply).subspan(BaseBlockLen, PortBlockLen); }

// Page values as a technician would leave them after editing.
XbPageValues editedXbPage()
{
    // Numbers are held as text, as typed, while DataBits, Parity, StopBits, FlowControl,
    // TCPSvrCount and TCPStyle are positions in a list counted from zero. Tests rely on the whole
    // page being convertible and then change single fields.
    XbPageValues page;
    page.Base.AddrType = AddrTypeStatic;
    page.Base.StaticIP = "10.77.1.20";
    page.Base.SubnetMask = "255.255.0.0";
    page.Base.GatewayIP = "10.77.0.1";
    page.Base.HTTPServerPort = "8080";
    page.Base.LocationURLPort = "49152";
    page.Base.ModName = "Line-3";
    page.Base.Username = "tech";
    page.Base.Password = "s3cr3";
    page.Base.Id3 = "513";
    page.Base.UserMAC = "02 00 5E 10 20 30";
    // The two options together are stored as 0x21 in byte 52 of the base block.
    page.Checks = FlagsToRzChecks(OptConnSendId | OptLink);
    page.Port.BaudRate = "921600";
    page.Port.DataBits = 2;
    page.Port.Parity = 1;
    page.Port.StopBits = 1;
    page.Port.FlowControl = 1;
    page.Port.WorkMode = WorkModeTcpClient;
    page.Port.LocalPort = "4001";
    page.Port.RemotePort = "502";
    page.Port.RemoteIP = "10.77.0.9";
    page.Port.ModbusTCP = 1;
    page.Port.BaudSync = false;
    page.Port.UARTLength = "1024";
    page.Port.UARTTime = "255";
    page.Port.TCPSvrCount = 0;
    page.Port.TCPStyle = 1;
    page.CloudEnable = false;
    return page;
}

XcPageValues editedXcPage()
{
    XcPageValues page;
    // XC gets the same base and port values as XB, so the results of the two builders can be
    // compared directly. Only the ID type is set apart.
    const XbPageValues xb = editedXbPage();
    page.Base = xb.Base;
    page.Port = xb.Port;
    page.IdType = "3";
    return page;
}

}  // namespace

TEST(BaseBlock, WritesTheListedBytesAndKeepsTheRest)
{
    Bytes reply = sampleReply();
    // The expected bytes start as a copy of the sample, so offsets that are not patched below, the
    // port block among them, must still match it.
    Bytes expected = reply;
    // The low bits 0x15 come from the reply: XB changes just bit 7 of this byte, and the page asks
    // for a static address, which sets it.
    expected[3] = 0x80 | 0x15;
    patch(expected, 4, {0x00, 0xC0});                 // 49152
    patch(expected, 6, {0x90, 0x1F});                 // 8080
    patch(expected, 9, {20, 1, 77, 10});
    patch(expected, 13, {1, 0, 77, 10});
    patch(expected, 17, {0, 0, 255, 255});
    // The 16-byte name field is padded with zeros, which also removes the two GBK bytes the longer
    // old name had at positions 4 and 5.
    patch(expected, 21, {'L', 'i', 'n', 'e', '-', '3', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    patch(expected, 37, {'t', 'e', 'c', 'h', 0, 0});
    patch(expected, 43, {'s', '3', 'c', 'r', '3', 0});
    patch(expected, 50, {0x01, 0x02});                // 513
    // The option byte is replaced whole: neither bit of the sample's 0x84 is left.
    expected[52] = 0x21;
    patch(expected, 53, {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30});

    ASSERT_TRUE(BuildBaseBlock(editedXbPage(), baseOf(reply)));
    EXPECT_EQ(reply, expected);

    // DHCP clears bit 7 alone; the port block behind it is not touched.
    XbPageValues dhcp = editedXbPage();
    dhcp.Base.AddrType = AddrTypeDhcp;
    // With all bits set beforehand, a bit or byte that gets cleared by mistake shows up, which the
    // sample's own values might hide.
    Bytes allOnes(ParamReplyLen, 0xFF);
    ASSERT_TRUE(BuildBaseBlock(dhcp, baseOf(allOnes)));
    EXPECT_EQ(allOnes[3], 0x7F);
    // These are the gaps between the fields: 8 follows the web port, 49 the password, and 59 to 66
    // the MAC address, which ends at 58.
    for (std::size_t kept : {0, 1, 2, 8, 49, 59, 60, 61, 62, 63, 64, 65, 66})
        EXPECT_EQ(allOnes[kept], 0xFF) << kept;
    EXPECT_EQ(Bytes(allOnes.begin() + BaseBlockLen, allOnes.end()), Bytes(PortBlockLen, 0xFF));
}

TEST(BaseBlock, XCWritesByte3WholeAndTheIdType)
{
    Bytes reply = sampleReply();
    Bytes xbBuilt = reply;
    // The XB result on the same reply serves as the baseline, so the test states just the bytes in
    // which XC differs.
    ASSERT_TRUE(BuildBaseBlock(editedXbPage(), baseOf(xbBuilt)));
    ASSERT_TRUE(BuildBaseBlockXC(editedXcPage(), baseOf(reply)));
    Bytes expected = xbBuilt;
    expected[3] = 0x80;  // the module's low bits are not kept on XC
    expected[52] = 3;    // the ID type instead of option bits
    EXPECT_EQ(reply, expected);

    XcPageValues dhcp = editedXcPage();
    dhcp.Base.AddrType = AddrTypeDhcp;
    // This builds over the previous result, where byte 3 was 0x80, so the 0x00 below shows that
    // DHCP really clears the bit.
    ASSERT_TRUE(BuildBaseBlockXC(dhcp, baseOf(reply)));
    EXPECT_EQ(reply[3], 0x00);
}

TEST(PortBlock, WritesTheListedBytesAndKeepsTheRest)
{
    XbPageValues page = editedXbPage();
    // A TCP server page with Modbus, baud sync and cloud on gives the flag byte, the mode byte and
    // the connection byte values to check together.
    page.Port.WorkMode = WorkModeTcpServer;
    page.Port.TCPSvrCount = 7;
    page.Port.TCPStyle = 2;
    page.Port.BaudSync = true;
    page.CloudEnable = true;
    page.Port.RemoteIP = "plc.example.org";

    Bytes reply = sampleReply();
    Bytes expected = reply;
    const std::size_t p = BaseBlockLen;
    patch(expected, p + 0, {0x00, 0x10, 0x0E, 0x00});  // 921600
    // The builder translates list items to stored codes: data bits item 2 becomes 7, parity item 1
    // becomes 2, stop bits item 1 becomes 2 and flow control item 1 becomes 3.
    patch(expected, p + 4, {7, 2, 2, 3});              // 7 bits, ODD, 2 stop, Hardware
    patch(expected, p + 12, {0xA1, 0x0F});             // 4001
    patch(expected, p + 14, {0xF6, 0x01});             // 502
    Bytes addr(30, 0);
    // At 15 characters this name is shorter than the sample's 17, so the comparison also shows
    // that the end of the old name is overwritten with zeros.
    patchText(addr, 0, "plc.example.org");
    std::copy(addr.begin(), addr.end(), expected.begin() + p + 16);
    // 0x41 is carried over from the reply and the other three bits come from the page. The result
    // equals the sample's byte; the Byte50 test covers the cases where it changes.
    expected[p + 50] = 0x41 | 0x04 | 0x08 | 0x10;
    expected[p + 51] = 3;
    patch(expected, p + 52, {0x00, 0x04, 0x00, 0x00});  // 1024
    expected[p + 56] = 255;
    // The byte counts from one while the lists count from zero: item 7 puts 8 in the high nibble
    // and item 2 puts 3 in the low one.
    expected[p + 58] = 0x83;                            // style item 2, count item 7

    ASSERT_TRUE(BuildPortBlock(page, portOf(reply)));
    EXPECT_EQ(reply, expected);

    // Bytes 8-11 are cleared whatever the reply had there.
    Bytes allOnes(PortBlockLen, 0xFF);
    ASSERT_TRUE(BuildPortBlock(page, allOnes));
    EXPECT_EQ(Bytes(allOnes.begin() + 8, allOnes.begin() + 12), Bytes(4, 0));
    // Bytes 46 to 49 follow the 30-byte address, 57 sits between the pack time and the connection
    // byte, and 59 to 62 end the block.
    for (std::size_t kept : {46, 47, 48, 49, 57, 59, 60, 61, 62})
        EXPECT_EQ(allOnes[kept], 0xFF) << kept;
}

TEST(PortBlock, Byte50)
{
    // Each row gives the page settings, the flag byte found in the block and the byte each model's
    // builder must leave there. Both start from the same value, so any difference is due to the
    // cloud bit.
    struct Case {
        int workMode;
        int modbus;
        bool baudSync;
        bool cloud;
        std::uint8_t before;
        std::uint8_t xb;  // BuildPortBlock
        std::uint8_t xc;  // BuildPortBlockXC: the cloud bit stays as it was
    };
    // XB replaces bits 2, 3 and 4 (0x1C), XC just bits 2 and 3 (0x0C). With everything off, 0xFF
    // becomes 0xFF & ~0x1C = 0xE3 for XB and 0xFF & ~0x0C = 0xF3 for XC. The Modbus bit is set
    // only in modes 1 and 3, whatever the page says in the other modes.
    const Case cases[] = {
        {0, 1, false, false, 0x00, 0x00, 0x00},  // Modbus only for TCP: UDP clears it
        {1, 1, false, false, 0x00, 0x04, 0x04},  // TCP Client
        {3, 1, false, false, 0x00, 0x04, 0x04},  // TCP Server
        {2, 1, false, false, 0x04, 0x00, 0x00},  // UDP Server
        {4, 1, false, false, 0x04, 0x00, 0x00},  // HTTPD Client
        {3, 0, false, false, 0x04, 0x00, 0x00},
        {0, 0, true, false, 0x00, 0x08, 0x08},
        {0, 0, false, true, 0x00, 0x10, 0x00},
        {0, 0, false, false, 0x10, 0x00, 0x10},
        {1, 1, true, true, 0xE3, 0xFF, 0xEF},    // bits 0, 1, 5, 6, 7 kept
        {0, 0, false, false, 0xFF, 0xE3, 0xF3},
    };
    for (const Case& c : cases) {
        // The rest of the page must be valid, since one field that does not convert makes the
        // build fail before the flag byte is written.
        XbPageValues xb = editedXbPage();
        xb.Port.WorkMode = c.workMode;
        xb.Port.ModbusTCP = c.modbus;
        xb.Port.BaudSync = c.baudSync;
        xb.CloudEnable = c.cloud;
        XcPageValues xc = editedXcPage();
        xc.Port = xb.Port;
        Bytes block(PortBlockLen);
        block[layout::PortFlags] = c.before;
        // Copied before the first build, so that XC starts from the original byte and not from
        // XB's result.
        Bytes xcBlock = block;
        ASSERT_TRUE(BuildPortBlock(xb, block));
        ASSERT_TRUE(BuildPortBlockXC(xc, xcBlock));
        EXPECT_EQ(block[layout::PortFlags], c.xb) << c.workMode << " " << int(c.before);
        EXPECT_EQ(xcBlock[layout::PortFlags], c.xc) << c.workMode << " " << int(c.before);
        // The work mode needs no translation: items 0 to 4 are stored as they are.
        EXPECT_EQ(block[layout::PortWorkMode], c.workMode);
    }
}

TEST(CloudBlock, WritesTheTextsZeroPaddedToTheirFields)
{
    Bytes reply(CloudReplyLen);
    for (std::size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<std::uint8_t>(0x30 + i);

    XbPageValues page;
    // The texts fill their fields of 20 and 8 bytes exactly. No terminator is written, so the
    // second text starts at byte 22, right behind the ID.
    page.CloudId = "12345678901234567890";
    page.CloudPswd = "abcdefgh";
    Bytes full = reply;
    ASSERT_TRUE(BuildCloudBlock(page, full));
    Bytes expected = reply;
    patchText(expected, 2, "12345678901234567890abcdefgh");
    EXPECT_EQ(full, expected);

    // A shorter text leaves no tail of the old value behind; the bytes around the fields stay.
    page.CloudId = "ABC";
    page.CloudPswd = "";
    Bytes partial = reply;
    ASSERT_TRUE(BuildCloudBlock(page, partial));
    expected = reply;
    patch(expected, 2, {'A', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    patch(expected, 22, {0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(partial, expected);
    // Decoding ends the ID at the zero padding, so it has three characters and not twenty.
    EXPECT_EQ(DecodeCloudParam(partial)->CloudId, "ABC");
}

TEST(Blocks, ConversionErrorsLeaveTheBlockUntouched)
{
    // A row spoils one valid page through edit, and bad is the field the failing builders must
    // report.
    struct Case {
        const char* name;
        std::function<void(XbPageValues&)> edit;
        PageField bad;
    };
    // One character more than the 30-byte remote address field can hold.
    const std::string longText(31, 'x');
    // Many rows sit one step past a limit: texts of 17, 7, 31, 21 and 9 characters for fields of
    // 16, 6, 30, 20 and 8 bytes, 65536 for two-byte numbers, and 2147483648, one above the largest
    // signed 32-bit value. When two fields are bad, the one converted first is reported, so the
    // web port wins over the ID.
    const Case cases[] = {
        {"address type none", [](auto& p) { p.Base.AddrType = -1; }, PageField::AddrType},
        {"address type 2", [](auto& p) { p.Base.AddrType = 2; }, PageField::AddrType},
        {"UPnP port empty", [](auto& p) { p.Base.LocationURLPort = ""; }, PageField::LocationURLPort},
        {"web port 65536", [](auto& p) { p.Base.HTTPServerPort = "65536"; }, PageField::HTTPServerPort},
        {"web port -1", [](auto& p) { p.Base.HTTPServerPort = "-1"; }, PageField::HTTPServerPort},
        {"web port text", [](auto& p) { p.Base.HTTPServerPort = "http"; }, PageField::HTTPServerPort},
        {"fifth dot", [](auto& p) { p.Base.StaticIP = "1.2.3.4.5"; }, PageField::StaticIP},
        {"two dots", [](auto& p) { p.Base.StaticIP = "1..2.3"; }, PageField::StaticIP},
        {"part above 255", [](auto& p) { p.Base.StaticIP = "1.2.3.256"; }, PageField::StaticIP},
        {"two parts", [](auto& p) { p.Base.StaticIP = "10.7"; }, PageField::StaticIP},
        {"empty address", [](auto& p) { p.Base.StaticIP = ""; }, PageField::StaticIP},
        {"host name", [](auto& p) { p.Base.GatewayIP = "router.lan"; }, PageField::GatewayIP},
        {"mask", [](auto& p) { p.Base.SubnetMask = "255.255.255.0.0"; }, PageField::SubnetMask},
        {"name of 17", [](auto& p) { p.Base.ModName = std::string(17, 'n'); }, PageField::ModName},
        {"user of 7", [](auto& p) { p.Base.Username = "1234567"; }, PageField::Username},
        {"password of 7", [](auto& p) { p.Base.Password = "1234567"; }, PageField::Password},
        // Logins the commands cannot carry: the module would be locked out.
        {"user with a space", [](auto& p) { p.Base.Username = "ab cd"; }, PageField::Username},
        {"password ending in a space", [](auto& p) { p.Base.Password = "pw "; }, PageField::Password},
        {"user with a zero byte", [](auto& p) { p.Base.Username = std::string("a\0b", 3); }, PageField::Username},
        {"ID 65536", [](auto& p) { p.Base.Id3 = "65536"; }, PageField::Id3},
        {"ID empty", [](auto& p) { p.Base.Id3 = ""; }, PageField::Id3},
        {"short MAC", [](auto& p) { p.Base.UserMAC = "02 00 5E 10 20"; }, PageField::UserMAC},
        {"MAC not hex", [](auto& p) { p.Base.UserMAC = "02 00 5E 10 20 3G"; }, PageField::UserMAC},
        {"first bad field wins", [](auto& p) { p.Base.Id3 = "x"; p.Base.HTTPServerPort = "x"; },
         PageField::HTTPServerPort},
        {"custom entry", [](auto& p) { p.Port.BaudRate = "自定义"; }, PageField::BaudRate},
        {"baud 2^31", [](auto& p) { p.Port.BaudRate = "2147483648"; }, PageField::BaudRate},
        {"data bits none", [](auto& p) { p.Port.DataBits = -1; }, PageField::DataBits},
        {"data bits 4", [](auto& p) { p.Port.DataBits = 4; }, PageField::DataBits},
        {"parity 5", [](auto& p) { p.Port.Parity = 5; }, PageField::Parity},
        {"stop bits 2", [](auto& p) { p.Port.StopBits = 2; }, PageField::StopBits},
        {"flow control 3", [](auto& p) { p.Port.FlowControl = 3; }, PageField::FlowControl},
        {"local port 65536", [](auto& p) { p.Port.LocalPort = "65536"; }, PageField::LocalPort},
        {"remote port empty", [](auto& p) { p.Port.RemotePort = " "; }, PageField::RemotePort},
        {"remote of 31", [longText](auto& p) { p.Port.RemoteIP = longText; }, PageField::RemoteIP},
        {"modbus 2", [](auto& p) { p.Port.ModbusTCP = 2; }, PageField::ModbusTCP},
        {"no work mode", [](auto& p) { p.Port.WorkMode = -1; }, PageField::WorkMode},
        {"work mode 5", [](auto& p) { p.Port.WorkMode = 5; }, PageField::WorkMode},
        {"pack length text", [](auto& p) { p.Port.UARTLength = "2OO"; }, PageField::UARTLength},
        {"pack length 2^31", [](auto& p) { p.Port.UARTLength = "2147483648"; }, PageField::UARTLength},
        {"pack time 256", [](auto& p) { p.Port.UARTTime = "256"; }, PageField::UARTTime},
        {"count 8", [](auto& p) { p.Port.TCPSvrCount = 8; }, PageField::TCPSvrCount},
        {"style none", [](auto& p) { p.Port.TCPStyle = -1; }, PageField::TCPStyle},
        {"cloud ID of 21", [](auto& p) { p.CloudId = std::string(21, '1'); }, PageField::CloudId},
        {"cloud code of 9", [](auto& p) { p.CloudPswd = std::string(9, '1'); }, PageField::CloudPswd},
    };
    const Bytes reply = sampleReply();
    const Bytes cloud(CloudReplyLen, 0x5A);
    for (const Case& c : cases) {
        XbPageValues page = editedXbPage();
        c.edit(page);
        // The XC page takes the spoiled base and port values but keeps its default ID type. That
        // default has to convert, or the XC base build would fail in each row and upset the count
        // below.
        XcPageValues xc;
        xc.Base = page.Base;
        xc.Port = page.Port;
        int failures = 0;
        // Runs one builder on a fresh copy of the source. A success is ignored here and shows only
        // in the count; a failure must name the right field and leave the whole buffer, not just
        // the block, equal to the source.
        auto run = [&](const char* which, auto build, const Bytes& source, std::size_t offset,
                       std::size_t length) {
            Bytes bytes = source;
            // The view is cut to the exact block length, because another length is refused as
            // BlockLength and would hide the field under test.
            const BlockResult r = build(std::span(bytes).subspan(offset, length));
            if (r.ok())
                return;
            ++failures;
            EXPECT_EQ(r.badField, c.bad) << c.name << ", " << which;
            EXPECT_EQ(bytes, source) << c.name << ", " << which;
        };
        run("base", [&](auto b) { return BuildBaseBlock(page, b); }, reply, 0, BaseBlockLen);
        run("port", [&](auto b) { return BuildPortBlock(page, b); }, reply, BaseBlockLen, PortBlockLen);
        run("cloud", [&](auto b) { return BuildCloudBlock(page, b); }, cloud, 0, CloudBlockLen);
        run("base XC", [&](auto b) { return BuildBaseBlockXC(xc, b); }, reply, 0, BaseBlockLen);
        run("port XC", [&](auto b) { return BuildPortBlockXC(xc, b); }, reply, BaseBlockLen,
            PortBlockLen);
        // Each field lives in one block, which XB and XC share except for the cloud.
        const bool cloudField = c.bad == PageField::CloudId || c.bad == PageField::CloudPswd;
        // The count also proves that the unaffected builders succeed. A bad web port fails the
        // base build of XB and of XC, which makes 2, while a bad cloud ID fails just the cloud
        // build, which makes 1.
        EXPECT_EQ(failures, cloudField ? 1 : 2) << c.name;
    }
}

TEST(Blocks, XCIdTypeAndBlockLength)
{
    for (const char* bad : {"4", "", "-1", "x"}) {
        XcPageValues page = editedXcPage();
        page.IdType = bad;
        Bytes block(BaseBlockLen, 0x11);
        const BlockResult r = BuildBaseBlockXC(page, block);
        EXPECT_EQ(r.badField, PageField::IdType) << bad;
        // The block is untouched even ahead of the ID type's byte 52, so conversion has to finish
        // before the first byte is written.
        EXPECT_EQ(block, Bytes(BaseBlockLen, 0x11));
    }
    Bytes reply = sampleReply();
    const Bytes before = reply;
    // The length must match exactly; a longer buffer is not accepted either. Here 130 bytes are
    // offered for the 67-byte base block, then 67 bytes for the 63-byte port block.
    EXPECT_EQ(BuildBaseBlock(editedXbPage(), reply).badField, PageField::BlockLength);
    EXPECT_EQ(BuildPortBlock(editedXbPage(), baseOf(reply)).badField, PageField::BlockLength);
    EXPECT_EQ(BuildCloudBlock(editedXbPage(), portOf(reply)).badField, PageField::BlockLength);
    EXPECT_EQ(reply, before);
}

TEST(Blocks, FieldNames)
{
    // The name returned is that of the record field, which can differ from the page field:
    // UARTLength is PackLen and Id3 is DevId.
    EXPECT_EQ(RecordFieldName(PageField::UARTLength), "PackLen");
    EXPECT_EQ(RecordFieldName(PageField::Id3), "DevId");
}

TEST(FillPage, ShowsARead)
{
    const Bytes reply = sampleReply();
    // The decoders return optionals. Dereferencing them unchecked relies on the sample being long
    // enough to decode.
    const TBaseParam base = *DecodeBaseParam(reply);
    const TPortParam port = *DecodePortParam(std::span(reply).subspan(BaseBlockLen));

    XbPageValues page;
    FillXbPage(page, base, {port});
    EXPECT_EQ(page.Base.AddrType, AddrTypeStatic);
    EXPECT_EQ(page.Base.LocationURLPort, "1900");
    EXPECT_EQ(page.Base.HTTPServerPort, "80");
    EXPECT_EQ(page.Base.StaticIP, "192.168.0.7");
    EXPECT_EQ(page.Base.GatewayIP, "192.168.0.1");
    EXPECT_EQ(page.Base.SubnetMask, "255.255.255.0");
    EXPECT_EQ(page.Base.ModName, "Dock\xB0\xA1");  // the module's bytes, not converted here
    EXPECT_EQ(page.Base.Username, "admin");
    EXPECT_EQ(page.Base.Password, "12345");
    EXPECT_EQ(page.Base.Id3, "4660");
    // Box n stands for bit n of the option byte: 0x84 has bits 2 and 7 set, so the third and the
    // eighth box are ticked.
    EXPECT_EQ(page.Checks, (RzChecks{false, false, true, false, false, false, false, true}));
    EXPECT_EQ(page.Base.UserMAC, "00 11 AA BB CC 0F");
    EXPECT_EQ(page.Port.BaudRate, "38400");
    // The stored codes 8, 3, 1 and 5 turn back into list positions 3, 2, 0 and 2.
    EXPECT_EQ(page.Port.DataBits, 3);
    EXPECT_EQ(page.Port.Parity, 2);
    EXPECT_EQ(page.Port.StopBits, 0);
    EXPECT_EQ(page.Port.FlowControl, 2);
    EXPECT_EQ(page.Port.LocalPort, "5555");
    EXPECT_EQ(page.Port.RemotePort, "8234");
    EXPECT_EQ(page.Port.RemoteIP, "relay.example.net");
    EXPECT_EQ(page.Port.ModbusTCP, 1);
    EXPECT_TRUE(page.Port.BaudSync);
    EXPECT_TRUE(page.CloudEnable);
    EXPECT_EQ(page.Port.WorkMode, WorkModeTcpServer);
    EXPECT_EQ(page.Port.UARTLength, "200");
    EXPECT_EQ(page.Port.UARTTime, "10");
    // From byte 0x83: count 8 is item 7 and style 3 is item 2.
    EXPECT_EQ(page.Port.TCPSvrCount, 7);
    EXPECT_EQ(page.Port.TCPStyle, 2);

    // Any address type but 0 is static.
    TBaseParam odd = base;
    odd.AddrType = 5;
    FillXbPage(page, odd, {});
    EXPECT_EQ(page.Base.AddrType, AddrTypeStatic);
}

TEST(FillPage, ValuesTheListsDoNotHave)
{
    // The starting values make the two rules visible: flow control must go from item 1 to no item,
    // while the box must stay unticked.
    XbPageValues before;
    before.Port.FlowControl = 1;
    before.Port.BaudSync = false;
    TPortParam port;
    port.BaudRate = 1024000;
    port.DataBits = 9;
    port.Parity = 0;
    port.StopBits = 3;
    port.FlowControl = 2;  // unknown: no item, not the item the list had
    port.BaudSync = 2;     // unknown: the box stays
    port.ModbusTCP = 2;
    port.WorkMode = 5;
    // Counts start at 1, so zero has no item.
    port.TcpSvrCount = 0;
    port.TcpStyle = 4;
    XbPageValues page = before;
    FillXbPage(page, TBaseParam{}, {port});
    // The baud rate is text and not a position, so a rate missing from the list can still be
    // shown.
    EXPECT_EQ(page.Port.BaudRate, "1024000");
    EXPECT_EQ(page.Port.DataBits, NoItem);
    EXPECT_EQ(page.Port.Parity, NoItem);
    EXPECT_EQ(page.Port.StopBits, NoItem);
    EXPECT_EQ(page.Port.FlowControl, NoItem);
    EXPECT_FALSE(page.Port.BaudSync);
    EXPECT_EQ(page.Port.ModbusTCP, NoItem);
    EXPECT_EQ(page.Port.WorkMode, NoItem);
    EXPECT_EQ(page.Port.TCPSvrCount, NoItem);
    EXPECT_EQ(page.Port.TCPStyle, NoItem);

    // A 1 ticks the box and a 0 clears it, which sets these two apart from the unknown 2 above.
    port.BaudSync = 1;
    FillXbPage(page, TBaseParam{}, {port});
    EXPECT_TRUE(page.Port.BaudSync);
    port.BaudSync = 0;
    FillXbPage(page, TBaseParam{}, {port});
    EXPECT_FALSE(page.Port.BaudSync);

    // The port group is shown only for exactly one port record.
    XbPageValues twoPorts;
    FillXbPage(twoPorts, TBaseParam{}, {port, port});
    EXPECT_EQ(twoPorts.Port, PortPageValues{});
}

// A value that the page cannot show goes back as the module sent it when the page is built on
// top of the same reply, however the page's other fields change.
TEST(FillPage, ValuesThePageCannotShowSurviveAWrite)
{
    // A row puts a single value into the port block that has no counterpart on the page.
    struct Case {
        const char* name;
        std::size_t offset;  // in the port block
        std::uint8_t value;
    };
    const Case cases[] = {
        {"flow control 2", layout::PortFlowControl, 2},
        {"Modbus bit in UDP mode", layout::PortFlags, 0x04 | 0x08},
        {"Modbus bit in UDP Server mode", layout::PortFlags, 0x04},
        {"data bits 9", layout::PortDataBits, 9},
        {"parity 0", layout::PortParity, 0},
        {"stop bits 3", layout::PortStopBits, 3},
        {"work mode 5", layout::PortWorkMode, 5},
        {"no TCP server count", layout::PortTcpServer, 0x02},
        {"TCP style 7", layout::PortTcpServer, 0x17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes reply = sampleReply();
        // The mode is set first, so that the "work mode 5" row can overwrite it on the next line.
        // The row with a bare 0x04 gets mode 2, the others mode 0; neither is a TCP mode, so a
        // Modbus bit set there is something the page cannot show.
        reply[BaseBlockLen + layout::PortWorkMode] = c.offset == layout::PortFlags && c.value == 0x04 ? 2 : 0;
        reply[BaseBlockLen + c.offset] = c.value;
        const TBaseParam base = *DecodeBaseParam(reply);
        const TPortParam port = *DecodePortParam(std::span(reply).subspan(BaseBlockLen));

        XbPageValues xb;
        FillXbPage(xb, base, {port});
        xb.Base.ModName = "Renamed";  // an unrelated change
        Bytes rebuilt = reply;
        // No item is accepted here because the byte under it has no item either: flow control 2
        // stays 2. Over a byte the list does show, the same page value is an error, as the next
        // test checks.
        ASSERT_TRUE(BuildPortBlock(xb, portOf(rebuilt)));
        ASSERT_TRUE(BuildBaseBlock(xb, baseOf(rebuilt)));
        // Only the port block is compared, since the base block now carries the new name.
        EXPECT_EQ(Bytes(rebuilt.begin() + BaseBlockLen, rebuilt.end()),
                  Bytes(reply.begin() + BaseBlockLen, reply.end()));
        EXPECT_EQ(*DecodePortParam(portOf(rebuilt)), port);

        XcPageValues xc;
        FillXcPage(xc, base, {port});
        Bytes xcRebuilt = reply;
        ASSERT_TRUE(BuildPortBlockXC(xc, portOf(xcRebuilt)));
        // The XC base block is not rebuilt, so the whole reply can be compared.
        EXPECT_EQ(xcRebuilt, reply);
    }
}

// No item over a value an item stands for is a field left empty, as before: not converted.
TEST(FillPage, NoItemOverAValueTheListShowsDoesNotConvert)
{
    struct Case {
        const char* name;
        std::function<void(PortPageValues&)> edit;
        PageField bad;
    };
    const Case cases[] = {
        {"flow control", [](auto& p) { p.FlowControl = NoItem; }, PageField::FlowControl},
        {"Modbus over a clear bit", [](auto& p) { p.ModbusTCP = NoItem; }, PageField::ModbusTCP},
        {"work mode", [](auto& p) { p.WorkMode = NoItem; }, PageField::WorkMode},
        {"TCP server count", [](auto& p) { p.TCPSvrCount = NoItem; }, PageField::TCPSvrCount},
    };
    Bytes reply = sampleReply();
    // A clear Modbus bit is a value the list shows, so no item over it counts as an empty field.
    // The sample's flow code 5, mode 3 and count 8 have items too.
    reply[BaseBlockLen + layout::PortFlags] = 0x08;  // Modbus off
    for (const Case& c : cases) {
        XbPageValues page = editedXbPage();
        c.edit(page.Port);
        Bytes block = reply;
        EXPECT_EQ(BuildPortBlock(page, portOf(block)).badField, c.bad) << c.name;
        EXPECT_EQ(block, reply) << c.name;
    }
}

TEST(FillPage, BaudRateChoiceOnTheLists)
{
    // ChooseBaudRate may change the list it is given, so it works on a copy of the fixed items.
    std::vector<std::string> items(XbBaudRateItems.begin(), XbBaudRateItems.end());
    EXPECT_EQ(ChooseBaudRate(items, "9600"), 6);
    EXPECT_EQ(ChooseBaudRate(items, "115200"), 0);
    // A rate that is not in the list takes over entry 0 and is chosen there. That displaces the
    // 115200 found at 0 before, so the next search for it finds 11.
    EXPECT_EQ(ChooseBaudRate(items, "1024000"), 0);
    EXPECT_EQ(items[0], "1024000");
    EXPECT_EQ(ChooseBaudRate(items, "115200"), 11);

    std::vector<std::string> xc(XcBaudRateItems.begin(), XcBaudRateItems.end());
    // The XC list already has this rate at 16, so its entry 0 stays as it is.
    EXPECT_EQ(ChooseBaudRate(xc, "1024000"), 16);
    EXPECT_EQ(xc[0], "115200");
}

TEST(FillPage, Cloud)
{
    XbPageValues page;
    const XbPageValues before = page;
    // The cloud fields are filled for exactly one record; none or two leave the page alone.
    FillXbPageCloud(page, {});
    FillXbPageCloud(page, {TCloudParam{"a", "b"}, TCloudParam{"c", "d"}});
    EXPECT_EQ(page, before);
    FillXbPageCloud(page, {TCloudParam{"ID", "code"}});
    EXPECT_EQ(page.CloudId, "ID");
    EXPECT_EQ(page.CloudPswd, "code");
}

// What p7ctl does: decode the last reply, show it as page values, change a record field, build
// on top of the same reply. Untouched fields go back byte for byte.
TEST(RoundTrip, ReplyToPageToBlocks)
{
    const Bytes reply = sampleReply();
    const TBaseParam base = *DecodeBaseParam(reply);
    const TPortParam port = *DecodePortParam(std::span(reply).subspan(BaseBlockLen));

    XbPageValues page;
    FillXbPage(page, base, {port});
    Bytes rebuilt = reply;
    ASSERT_TRUE(BuildBaseBlock(page, baseOf(rebuilt)));
    ASSERT_TRUE(BuildPortBlock(page, portOf(rebuilt)));
    EXPECT_EQ(rebuilt, reply);

    TPortParam changed = port;
    changed.RemotePort = 9000;
    // The page is filled again from the changed record, which keeps the other fields as decoded.
    // At this point rebuilt still equals the reply, so the one difference to expect is the port:
    // 9000 is 0x2328, stored as 0x28, 0x23.
    FillXbPage(page, base, {changed});
    ASSERT_TRUE(BuildPortBlock(page, portOf(rebuilt)));
    Bytes expected = reply;
    patch(expected, BaseBlockLen + layout::PortRemotePort, {0x28, 0x23});
    EXPECT_EQ(rebuilt, expected);

    // XC keeps its ID type in the option byte and writes byte 3 whole.
    Bytes xcReply = reply;
    // The sample's 0x95 could not survive, since XC drops the low bits. Byte 52 likewise needs a
    // valid ID type in place of the sample's option bits.
    xcReply[3] = 0x80;
    xcReply[52] = 2;
    XcPageValues xc;
    // The port record from the first reply still applies, because only base bytes were changed.
    FillXcPage(xc, *DecodeBaseParam(xcReply), {port});
    EXPECT_EQ(xc.IdType, "2");
    Bytes xcRebuilt = xcReply;
    ASSERT_TRUE(BuildBaseBlockXC(xc, baseOf(xcRebuilt)));
    ASSERT_TRUE(BuildPortBlockXC(xc, portOf(xcRebuilt)));
    EXPECT_EQ(xcRebuilt, xcReply);
}

// The serial write builds the blocks in zeroed bytes; what the module then reads back is the page.
TEST(RoundTrip, ZeroedBlocksDecodeToThePage)
{
    const XbPageValues page = editedXbPage();
    Bytes blocks(ParamReplyLen, 0);
    ASSERT_TRUE(BuildBaseBlock(page, baseOf(blocks)));
    ASSERT_TRUE(BuildPortBlock(page, portOf(blocks)));
    XbPageValues shown;
    FillXbPage(shown, *DecodeBaseParam(blocks),
               {*DecodePortParam(std::span(blocks).subspan(BaseBlockLen))});
    // The cloud texts are not part of these two blocks, so they are copied over to let the whole
    // page be compared.
    shown.CloudId = page.CloudId;
    shown.CloudPswd = page.CloudPswd;
    // Equality covers spelling too: numbers, addresses and the MAC must be formatted exactly as
    // the page had them.
    EXPECT_EQ(shown, page);
    EXPECT_EQ(blocks[0], 0);
    // With no module bits to keep, byte 3 holds just the static bit.
    EXPECT_EQ(blocks[3], 0x80);
}
