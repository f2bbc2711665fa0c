// SPDX-License-Identifier: GPL-3.0-or-later
// A chunk from the serial line, as the serial exchange takes it: its kind by length, the XA/XC
// reply check and body, the XB reply split and its decoders, the module-side frame checks and
// the data-stream hex line. Round trip: a body that was read, encoded from the page values it
// gave, is the body again (the bits the page cannot show excepted).
#include "FuzzCheck.h"

#include "DataStreamLines.h"
#include "DataStreamMask.h"
#include "SerialFrames.h"
#include "XaBody.h"

#include <algorithm>

using namespace p7;

namespace {

// The serial-format byte as the page gives it back: bits 6-7 dropped, the parity kind kept
// only while parity is on.
std::uint8_t canonicalFormat(std::uint8_t b)
{
    return static_cast<std::uint8_t>((b & 0x07) | ((b & 0x08) ? (b & 0x38) : 0));
}

void checkXaReply(ByteView chunk)
{
    const bool good = chunk.size() == XaReplyLen && chunk[0] == 0x55 && chunk[1] == 0xBC
                      && chunk[31] == CheckSum(chunk.subspan(2, 29));
    FUZZ_CHECK(CheckXaReply(chunk) == good);
    const auto page = DecodeXaReply(chunk);
    FUZZ_CHECK(page.has_value() == good);
    if (!page)
        return;
    FUZZ_CHECK(page->Parity >= 0 && page->Parity < xa::ParityItems);
    FUZZ_CHECK(page->DataBits >= 0 && page->DataBits < xa::DataBitsItems);
    FUZZ_CHECK(page->StopBits >= 0 && page->StopBits < xa::StopBitsItems);
    // The page as shown goes back as the same body: bytes 2-29 of the reply.
    XaPageValues shown = *page;
    const auto frame = BuildXAComFrame(shown);
    FUZZ_CHECK(frame && frame->size() == XaWriteFrameLen);
    Bytes expected(chunk.begin() + 2, chunk.begin() + 2 + XaBodyLen);
    expected[xa::SerialFormat] = canonicalFormat(expected[xa::SerialFormat]);
    FUZZ_CHECK(std::equal(expected.begin(), expected.end(), frame->begin() + 2));
    FUZZ_CHECK(CheckWriteFrame(*frame));
    // The baud-rate list shows the rate that was read, whichever item it ends on.
    std::vector<std::string> items = XaBaudRateItems();
    const int chosen = ChooseBaudRate(items, page->BaudRate);
    FUZZ_CHECK(chosen >= 0 && static_cast<std::size_t>(chosen) < items.size());
    FUZZ_CHECK(items[static_cast<std::size_t>(chosen)] == page->BaudRate);
}

void checkXbReply(ByteView chunk)
{
    const auto blocks = SplitXbReply(chunk);
    FUZZ_CHECK(blocks.has_value() == (chunk.size() == XbReplyLen));
    if (!blocks)
        return;
    FUZZ_CHECK(blocks->base.data() == chunk.data() + 2 && blocks->base.size() == 67);
    FUZZ_CHECK(blocks->port.data() == chunk.data() + 69 && blocks->port.size() == 63);
    FUZZ_CHECK(DecodeBaseParam(blocks->base));
    const bool portFits = (blocks->port[3] & 0x80) == 0 && (blocks->port[55] & 0x80) == 0;
    FUZZ_CHECK(DecodePortParam(blocks->port).has_value() == portFits);
}

void checkKind(ByteView chunk)
{
    const SerialChunkKind kind = ClassifySerialChunk(chunk);
    switch (chunk.size()) {
    case 1:
        FUZZ_CHECK(kind == (chunk[0] == 0x4B ? SerialChunkKind::Ack : SerialChunkKind::OtherByte));
        break;
    case 32:
        FUZZ_CHECK(kind == SerialChunkKind::XaReply);
        break;
    case 137:
        FUZZ_CHECK(kind == SerialChunkKind::XbReply);
        break;
    default:
        FUZZ_CHECK(kind == SerialChunkKind::Other);
    }
}

// The module's side: a frame is complete when its type names its length, and right when the
// checksum of its body agrees.
void checkWriteFrame(ByteView chunk)
{
    if (chunk.size() < 2)
        return;
    const std::size_t len = SerialFrameLength(chunk[1]);
    const bool good = chunk[0] == 0x55 && len == chunk.size() && len > 2
                      && chunk.back() == CheckSum(chunk.subspan(2, chunk.size() - 3));
    FUZZ_CHECK(CheckWriteFrame(chunk) == good);
}

void checkHexLines(ByteView chunk)
{
    const std::string plain = BytesToHexText(chunk);
    for (const StreamDirection dir : {StreamDirection::Sent, StreamDirection::Received}) {
        const std::string text = SerialFrameHexText(chunk, dir);
        FUZZ_CHECK(text.size() == plain.size());
        const bool hidesPassword =
            (dir == StreamDirection::Received && chunk.size() == XbReplyLen)
            || (dir == StreamDirection::Sent && chunk.size() == XbBaseFrameLen && chunk[0] == 0x55
                && chunk[1] == 0xBE);
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            const bool masked = hidesPassword && i >= 45 && i < 51;
            FUZZ_CHECK(std::string_view(text.data() + 3 * i, 3)
                       == (masked ? std::string_view("** ") : std::string_view(plain.data() + 3 * i, 3)));
        }
        const auto lines = SerialFrameLogLines(chunk, dir);
        FUZZ_CHECK(lines.size() == 3 && lines.back().text == text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteView chunk(data, size);
    checkKind(chunk);
    checkXaReply(chunk);
    checkXbReply(chunk);
    checkWriteFrame(chunk);
    checkHexLines(chunk);
    return 0;
}
