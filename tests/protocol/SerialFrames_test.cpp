// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParamLayout.h"
#include "SerialFrames.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

using namespace p7;

namespace {

// Fixes the bytes of the serial read requests, write frames and replies. One XA page and its known
// 31-byte frame serve both directions: the page must build to the frame, and a reply made from the
// same body must decode to the page. A write frame is 0x55, a type byte, the body and a checksum
// of the body, which is why the tests sum from byte 2. Replies are told apart by length first and
// examined afterwards.
XaPageValues examplePage()
{
    XaPageValues page;
    // 20108 is 0x4E8C and appears in the frame as 0x8C, 0x4E. The page's default port does not fit
    // two bytes and would be refused.
    page.ModulePort = "20108";
    return page;
}

const Bytes ExampleFrame = {0x55, 0xBA, 0xC9, 0x00, 0xA8, 0xC0, 0x2A, 0x20, 0x07, 0x00, 0xA8,
                            0xC0, 0x8C, 0x4E, 0xC9, 0x00, 0xA8, 0xC0, 0x01, 0x00, 0xC2, 0x01,
                            0x03, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xB9};

// A module's XA reply: the example body, byte 30 as given, a right checksum.
Bytes xaReply(std::uint8_t byte30 = 0x5A)
{
    // The write frame's checksum is dropped, because a reply has one more body byte, byte 30, and
    // needs a new checksum that includes it.
    Bytes reply(ExampleFrame.begin(), ExampleFrame.end() - 1);
    reply[1] = SerReadXA;
    reply.push_back(byte30);
    reply.push_back(CheckSum(ByteView(reply).subspan(2)));
    return reply;
}

}  // namespace

TEST(SerialFrames, ReadRequestByModel)
{
    EXPECT_EQ(BuildSerialReadRequest(KindXB), (Bytes{0x55, 0xBD}));
    EXPECT_EQ(BuildSerialReadRequest(KindXA), (Bytes{0x55, 0xBC}));
    EXPECT_EQ(BuildSerialReadRequest(KindXC), (Bytes{0x55, 0xBC}));
    // With no model chosen, the request is the one used for XA and XC.
    EXPECT_EQ(BuildSerialReadRequest(KindNone), (Bytes{0x55, 0xBC}));
}

TEST(SerialFrames, XaWriteFrameOfTheExamplePage)
{
    XaPageValues page = examplePage();
    auto frame = BuildXAComFrame(page);
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, ExampleFrame);
    // The sum leaves out the two leading bytes and the checksum itself; its low byte, 0xB9, is the
    // last byte of the frame.
    EXPECT_EQ(std::accumulate(frame->begin() + 2, frame->end() - 1, 0), 0xAB9);
    EXPECT_TRUE(CheckWriteFrame(*frame));
}

TEST(SerialFrames, XaWriteFrameFillsAnEmptyIdAndRefusesBadFields)
{
    XaPageValues page = examplePage();
    page.ID = "";
    auto frame = BuildXAComFrame(page);
    ASSERT_TRUE(frame);
    EXPECT_EQ(page.ID, "0");  // the page shows what was sent
    // The example page's default ID gives the same bytes as the filled-in "0", so the frame does
    // not change.
    EXPECT_EQ(*frame, ExampleFrame);

    XaPageValues design;  // module port 201108
    EXPECT_FALSE(BuildXAComFrame(design));
}

TEST(SerialFrames, XbWriteFramesWrapTheBlocks)
{
    std::array<std::uint8_t, BaseBlockLen> base{};
    std::array<std::uint8_t, PortBlockLen> port{};
    std::iota(base.begin(), base.end(), 1);    // sum 2278 -> E6
    // The stored bytes wrap to 0 after 255. That changes the sum by a multiple of 256 and leaves
    // its low byte at D9.
    std::iota(port.begin(), port.end(), 200);  // sum 14553 -> D9
    Bytes baseFrame = BuildXbBaseFrame(base);
    Bytes portFrame = BuildXbPortFrame(port);
    // The block plus three bytes: 67 + 3 = 70, and 63 + 3 = 66 for the port frame.
    ASSERT_EQ(baseFrame.size(), 70u);
    ASSERT_EQ(portFrame.size(), 66u);
    EXPECT_EQ(baseFrame[0], 0x55);
    EXPECT_EQ(baseFrame[1], 0xBE);
    EXPECT_TRUE(std::equal(base.begin(), base.end(), baseFrame.begin() + 2));
    EXPECT_EQ(baseFrame[69], 0xE6);
    EXPECT_EQ(portFrame[0], 0x55);
    EXPECT_EQ(portFrame[1], 0xBF);
    EXPECT_TRUE(std::equal(port.begin(), port.end(), portFrame.begin() + 2));
    EXPECT_EQ(portFrame[65], 0xD9);
    EXPECT_TRUE(CheckWriteFrame(baseFrame));
    EXPECT_TRUE(CheckWriteFrame(portFrame));
}

TEST(SerialFrames, XaReplyCheck)
{
    struct Case {
        const char* what;
        void (*edit)(Bytes&);
        bool ok;
    };
    // Each edit spoils a valid reply without renewing the checksum, so raising byte 30 alone is
    // enough to have it refused.
    const Case cases[] = {
        {"as sent", [](Bytes&) {}, true},
        {"checksum off by one", [](Bytes& r) { r[31]++; }, false},
        {"byte 30 counts", [](Bytes& r) { r[30]++; }, false},
        {"header", [](Bytes& r) { r[0] = 0x54; }, false},
        {"XB type", [](Bytes& r) { r[1] = SerReadXB; }, false},
        {"one byte short", [](Bytes& r) { r.pop_back(); }, false},
    };
    for (const Case& c : cases) {
        Bytes reply = xaReply();
        c.edit(reply);
        EXPECT_EQ(CheckXaReply(reply), c.ok) << c.what;
        EXPECT_EQ(DecodeXaReply(reply).has_value(), c.ok) << c.what;
    }
    // Another byte 30 with a matching checksum decodes to the same page, so that byte is checked
    // but not shown.
    auto page = DecodeXaReply(xaReply(0x00));
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, examplePage());
}

TEST(SerialFrames, XbReplySplitsIntoBlocks)
{
    Bytes reply(XbReplyLen, 0);
    reply[0] = 0x13;  // the first two bytes are not examined
    reply[1] = 0x37;
    reply[XbReplyBase + layout::BaseModName] = 'X';
    reply[XbReplyBase + layout::BaseModName + 1] = 'B';
    reply[XbReplyPort + layout::PortBaudRate] = 0x80;  // 9600
    reply[XbReplyPort + layout::PortBaudRate + 1] = 0x25;
    reply[XbReplyLen - 1] = 0xEE;  // nor the last five
    auto blocks = SplitXbReply(reply);
    ASSERT_TRUE(blocks);
    // Comparing addresses shows that the blocks are views into the reply and not copies, so the
    // reply must outlive them. The port block starts at 2 + 67 = 69 and ends at 132, five bytes
    // before the end.
    EXPECT_EQ(blocks->base.data(), reply.data() + 2);
    EXPECT_EQ(blocks->base.size(), 67u);
    EXPECT_EQ(blocks->port.data(), reply.data() + 69);
    EXPECT_EQ(blocks->port.size(), 63u);
    EXPECT_EQ(DecodeBaseParam(blocks->base)->ModName, "XB");
    EXPECT_EQ(DecodePortParam(blocks->port)->BaudRate, 9600);

    reply.pop_back();
    EXPECT_FALSE(SplitXbReply(reply));
}

TEST(SerialFrames, ChunksByLength)
{
    struct Case {
        Bytes chunk;
        SerialChunkKind kind;
    };
    // Content matters only for a single byte. Zero-filled chunks of 32 and 137 bytes count as
    // replies, so the caller still has to check what they hold.
    const Case cases[] = {
        {{0x4B}, SerialChunkKind::Ack},
        {{0x4C}, SerialChunkKind::OtherByte},
        {{0x4B, 0x4B}, SerialChunkKind::Other},  // two acknowledgements in one chunk
        {{}, SerialChunkKind::Other},
        {Bytes(32, 0), SerialChunkKind::XaReply},
        {Bytes(137, 0), SerialChunkKind::XbReply},
        {Bytes(136, 0), SerialChunkKind::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifySerialChunk(c.chunk), c.kind) << c.chunk.size();
}

TEST(SerialFrames, ModuleSideFrameChecks)
{
    // The length follows from the type byte and covers the whole frame; an unknown type gives 0.
    EXPECT_EQ(SerialFrameLength(0xBC), 2u);
    EXPECT_EQ(SerialFrameLength(0xBD), 2u);
    EXPECT_EQ(SerialFrameLength(0xBA), 31u);
    EXPECT_EQ(SerialFrameLength(0xBE), 70u);
    EXPECT_EQ(SerialFrameLength(0xBF), 66u);
    EXPECT_EQ(SerialFrameLength(0x00), 0u);

    Bytes frame = ExampleFrame;
    // Flipping the lowest bit spoils the checksum alone. The two checks after it cover a frame one
    // byte short and a read request, which is not a write frame.
    frame.back() ^= 1;
    EXPECT_FALSE(CheckWriteFrame(frame));
    EXPECT_FALSE(CheckWriteFrame(ByteView(ExampleFrame).first(30)));
    EXPECT_FALSE(CheckWriteFrame(Bytes{0x55, 0xBC}));
}
