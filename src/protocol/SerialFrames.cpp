// SPDX-License-Identifier: GPL-3.0-or-later
#include "SerialFrames.h"

namespace p7 {

namespace {

// Builds the serial read requests and write frames, and checks, cuts up and classifies what the
// module sends back. The write builders all pass through wrap, and CheckWriteFrame tests the same
// checksum from the receiving side: it covers the body but neither SerLead nor the type byte.
// DecodeXaReply runs CheckXaReply before it takes the body, while an XB reply is cut by its
// length. Nothing is kept between calls.
Bytes wrap(std::uint8_t type, ByteView body)
{
    Bytes frame;
    frame.reserve(SerHeaderLen + body.size() + 1);
    frame.push_back(SerLead);
    frame.push_back(type);
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(CheckSum(body));
    return frame;
}

}  // namespace

std::uint8_t SerialReadCode(DevKind model)
{
    switch (model) {
    case KindXB:
        return SerReadXB;
    case KindXC:
        return SerReadXC;
    default:
        return SerReadXA;
    }
}

Bytes BuildSerialReadRequest(DevKind model)
{
    return {SerLead, SerialReadCode(model)};
}

Bytes BuildXaWriteFrame(std::span<const std::uint8_t, XaBodyLen> body)
{
    return wrap(SerWriteXA, body);
}

Bytes BuildXbBaseFrame(std::span<const std::uint8_t, BaseBlockLen> baseBlock)
{
    return wrap(SerWriteBaseXB, baseBlock);
}

Bytes BuildXbPortFrame(std::span<const std::uint8_t, PortBlockLen> portBlock)
{
    return wrap(SerWritePortXB, portBlock);
}

std::optional<Bytes> BuildXAComFrame(XaPageValues& page)
{
    // This changes the caller's page, and the "0" stays there even when the encoding below fails.
    if (page.ID.empty())
        page.ID.push_back('0');
    auto body = EncodeXaBody(page);
    if (!body)
        return std::nullopt;
    return BuildXaWriteFrame(*body);
}

bool CheckXaReply(ByteView reply)
{
    // The length test must come first, because it keeps the fixed indexes after it inside the
    // reply.
    return reply.size() == XaReplyLen && reply[0] == SerLead && reply[1] == SerReadXA &&
           reply[XaReplyChecksum] ==
               CheckSum(reply.subspan(SerHeaderLen, XaReplyChecksum - SerHeaderLen));
}

std::optional<XaPageValues> DecodeXaReply(ByteView reply)
{
    if (!CheckXaReply(reply))
        return std::nullopt;
    // The body is bytes 2-29; byte 30 counts in the checksum but is left out here.
    return DecodeXaBody(reply.subspan(SerHeaderLen, XaBodyLen));
}

std::optional<XbReplyBlocks> SplitXbReply(ByteView reply)
{
    if (reply.size() != XbReplyLen)
        return std::nullopt;
    // Both views point into the caller's bytes, so the reply must outlive the result.
    return XbReplyBlocks{reply.subspan(XbReplyBase, BaseBlockLen),
                         reply.subspan(XbReplyPort, PortBlockLen)};
}

SerialChunkKind ClassifySerialChunk(ByteView chunk)
{
    switch (chunk.size()) {
    case SerAckLen:
        return chunk[0] == SerAck ? SerialChunkKind::Ack : SerialChunkKind::OtherByte;
    case XaReplyLen:
        return SerialChunkKind::XaReply;
    case XbReplyLen:
        return SerialChunkKind::XbReply;
    default:
        return SerialChunkKind::Other;
    }
}

std::size_t SerialFrameLength(std::uint8_t type)
{
    switch (type) {
    case SerReadXA:  // also SerReadXC
    case SerReadXB:
        return SerReadRequestLen;
    case SerWriteXA:
        return XaWriteFrameLen;
    case SerWriteBaseXB:
        return XbBaseFrameLen;
    case SerWritePortXB:
        return XbPortFrameLen;
    default:
        return 0;
    }
}

bool CheckWriteFrame(ByteView frame)
{
    // The size test guards frame[0] and frame[1]. An unknown type gives length 0, which no frame
    // of three or more bytes can match.
    if (frame.size() <= SerHeaderLen || frame[0] != SerLead ||
        SerialFrameLength(frame[1]) != frame.size() || frame.size() == SerReadRequestLen)
        return false;
    const ByteView body = frame.subspan(SerHeaderLen, frame.size() - SerHeaderLen - 1);
    return frame.back() == CheckSum(body);
}

}  // namespace p7
