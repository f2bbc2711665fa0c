// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataStreamMask.h"

#include "ParamBlocks.h"
#include "ParamLayout.h"
#include "SerialFrames.h"
#include "UdpDatagrams.h"

namespace p7 {

namespace {

// Renders datagrams and serial frames as hex text and overwrites the columns of password bytes.
// The two hex-line functions first get byte ranges chosen by direction and frame shape, then hand
// them to MaskedHexText. Sent commands are known by their framing, replies by length alone. A
// further block that carries a password needs its own branch in the range functions.
constexpr char MaskedByte[] = "** ";

// A command the PC sent: start byte, and a count byte that agrees with the length.
bool isSentCommand(ByteView d)
{
    // The length test comes first so that short input is refused before its bytes are indexed.
    return d.size() >= udp::CommandLen && d[0] == udp::StartByte &&
           d[udp::CountOffset] + udp::FrameOverhead == d.size();
}

bool isFramedWrite(ByteView d, std::uint8_t code, std::size_t blockLen)
{
    return d.size() == udp::CommandLen + blockLen && d[udp::CodeOffset] == code;
}

}  // namespace

std::vector<ByteRange> DatagramPasswordBytes(ByteView d, StreamDirection direction)
{
    using namespace layout;
    std::vector<ByteRange> masked;
    if (direction == StreamDirection::Sent) {
        if (!isSentCommand(d))
            return masked;
        // Goes in before the block checks because it applies to every framed command; a base or
        // cloud write then gets a second range.
        masked.push_back({udp::PasswordOffset, udp::LoginFieldLen});
        if (isFramedWrite(d, CmdWriteBase, BaseBlockLen))
            masked.push_back({udp::BlockOffset + BasePassword, BaseLoginLen});
        else if (isFramedWrite(d, CmdWriteCloud, CloudBlockLen))
            masked.push_back({udp::BlockOffset + CloudPswdOffset, CloudPswdLen});
        return masked;
    }
    // Here the field offsets count from the reply's first byte: the password at 43 sits at 64 in a
    // write, whose block starts 21 bytes in.
    if (d.size() == ParamReplyLen)
        masked.push_back({BasePassword, BaseLoginLen});
    else if (d.size() == CloudReplyLen)
        masked.push_back({CloudPswdOffset, CloudPswdLen});
    return masked;
}

std::vector<ByteRange> SerialPasswordBytes(ByteView frame, StreamDirection direction)
{
    using namespace layout;
    // The PC sends the base block only in its own frame type; the module's reply is known by its
    // length alone, as the reader takes it.
    const bool sentBase = direction == StreamDirection::Sent && frame.size() == XbBaseFrameLen &&
                          frame[0] == SerLead && frame[1] == SerWriteBaseXB;
    const bool receivedBase = direction == StreamDirection::Received && frame.size() == XbReplyLen;
    if (sentBase)
        return {{SerHeaderLen + BasePassword, BaseLoginLen}};
    if (receivedBase)
        return {{XbReplyBase + BasePassword, BaseLoginLen}};
    return {};
}

std::string MaskedHexText(ByteView bytes, const std::vector<ByteRange>& masked)
{
    std::string text = BytesToHexText(bytes);
    // sizeof counts the closing zero, hence the minus one: three characters per byte, so byte 15
    // covers characters 45 to 47. The replacement has the same length, which keeps later positions
    // valid.
    constexpr std::size_t charsPerByte = sizeof(MaskedByte) - 1;
    for (const ByteRange& range : masked)
        for (std::size_t i = range.offset; i < bytes.size() && i - range.offset < range.length; ++i)
            text.replace(i * charsPerByte, charsPerByte, MaskedByte);
    return text;
}

std::string DatagramHexText(ByteView datagram, StreamDirection direction)
{
    return MaskedHexText(datagram, DatagramPasswordBytes(datagram, direction));
}

std::string SerialFrameHexText(ByteView frame, StreamDirection direction)
{
    return MaskedHexText(frame, SerialPasswordBytes(frame, direction));
}

}  // namespace p7
