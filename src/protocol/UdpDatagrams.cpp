// SPDX-License-Identifier: GPL-3.0-or-later
#include "UdpDatagrams.h"

#include <algorithm>

namespace p7::udp {

namespace {

// Start byte, count, code, MAC and login; the caller adds the block and the checksum.
std::optional<Bytes> frame(std::uint8_t code, std::string_view macText, std::string_view user,
                           std::string_view password, std::size_t blockLen)
{
    // The count byte is the datagram's length less 3 and cannot pass 255. A 236-byte block just
    // fits: 22 + 236 = 258 bytes, count 255.
    if (blockLen > MaxBlockLen)
        return std::nullopt;
    Bytes d(CommandLen + blockLen, 0);
    d[0] = StartByte;
    d[CountOffset] = static_cast<std::uint8_t>(d.size() - FrameOverhead);
    d[CodeOffset] = code;
    if (!MacTextToBytes(macText, std::span<std::uint8_t, MacLen>(d.data() + MacOffset, MacLen)))
        return std::nullopt;
    PutTextField(d, user, UserOffset, LoginFieldLen);
    PutTextField(d, password, PasswordOffset, LoginFieldLen);
    return d;
}

// Must run last, since the sum covers everything from the count byte up to the checksum's own
// place; a byte changed afterwards makes it wrong. The start byte is left out, so the search
// request sums 01 + 01 to 02.
void sealChecksum(Bytes& d)
{
    d.back() = CheckSum(ByteView(d).subspan(CountOffset, d.size() - 1 - CountOffset));
}

std::string hexByte(std::uint8_t b)
{
    std::string text = BytesToHexText(ByteView(&b, 1));
    text.pop_back();  // the log's trailing space
    return text;
}

// The view runs on to the end of the datagram, so the count is what stops a full 6-byte login,
// which has no zero after it, from running into the next field.
std::string loginField(ByteView d, std::size_t offset)
{
    return BytesToText(d.subspan(offset), static_cast<int>(LoginFieldLen));
}

}  // namespace

Bytes BuildSearchRequest()
{
    Bytes d(SearchRequestLen, 0);
    d[0] = StartByte;
    d[CountOffset] = SearchRequestCount;
    d[CodeOffset] = CmdSearch;
    sealChecksum(d);
    return d;
}

std::optional<Bytes> BuildCommand(std::uint8_t code, std::string_view macText,
                                  std::string_view user, std::string_view password)
{
    auto d = frame(code, macText, user, password, 0);
    if (d)
        sealChecksum(*d);
    return d;
}

std::optional<Bytes> BuildFramedWrite(std::uint8_t code, std::string_view macText,
                                      std::string_view user, std::string_view password,
                                      ByteView block)
{
    auto d = frame(code, macText, user, password, block.size());
    if (!d)
        return std::nullopt;
    // frame sized the datagram for this very block, so the copy ends right before the checksum
    // byte.
    std::copy(block.begin(), block.end(), d->begin() + BlockOffset);
    sealChecksum(*d);
    return d;
}

DatagramClass ClassifyDatagram(ByteView d)
{
    // Each length is matched before its bytes are read, so the indexes in a case are always in
    // range. Cloud and parameter replies are told by length alone.
    switch (d.size()) {
    case CheckErrLen:
        return d[0] == CheckErrLead ? DatagramClass::CheckErr : DatagramClass::Dropped;
    case AnswerLen:
        return d[0] == StartByte && d[CountOffset] == AnswerMarker ? DatagramClass::Answer
                                                                   : DatagramClass::Dropped;
    case SearchReplyLen:
        // Here the second byte is the whole length, 36, and not the length less 3 as in a command.
        return d[0] == StartByte && d[CountOffset] == SearchReplyLen && d[CodeOffset] == CmdSearch
                   ? DatagramClass::SearchReply
                   : DatagramClass::Dropped;
    case SilentLen:
        return DatagramClass::Silent;
    case static_cast<std::size_t>(CloudReplyLen):
        return DatagramClass::CloudReply;
    case static_cast<std::size_t>(ParamReplyLen):
        return DatagramClass::ParamReply;
    case ForeignLenShort:
    case ForeignLenLong:
        return DatagramClass::Incompatible;
    default:
        return DatagramClass::UnknownLength;
    }
}

std::optional<UdpMessage> MessageForDatagram(ByteView d)
{
    switch (ClassifyDatagram(d)) {
    case DatagramClass::CheckErr:
        // Only a 2-byte datagram gets this class, so d[1] exists. The bytes 45 0A give the text
        // "0A".
        return UdpMessage{MsgCheckErr, hexByte(d[1])};
    case DatagramClass::Answer:
        switch (d[AnswerVerdictOffset]) {
        case VerdictAck:
            return UdpMessage{MsgAck, MsgTextAck};
        case VerdictPswdErr:
            return UdpMessage{MsgPswdErr, MsgTextPswdErr};
        case VerdictOtherErr:
            return UdpMessage{MsgOtherErr, MsgTextOtherErr};
        default:
            return std::nullopt;
        }
    case DatagramClass::Incompatible:
        return UdpMessage{MsgIncompatible, MsgTextIncompatible};
    case DatagramClass::UnknownLength:
        return UdpMessage{MsgUnknownLen, std::to_string(d.size())};
    default:
        return std::nullopt;
    }
}

DevKind KindFromPort(std::uint16_t senderPort)
{
    if (senderPort == SearchPort)
        return KindXB;
    if (senderPort == XCCmdPort)
        return KindXC;
    return KindNone;
}

std::optional<SearchReply> DecodeSearchReply(ByteView d, std::uint16_t senderPort)
{
    if (ClassifyDatagram(d) != DatagramClass::SearchReply)
        return std::nullopt;
    SearchReply r;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i)
            r.ip += '.';
        r.ip += std::to_string(d[ReplyIpOffset + i]);
    }
    r.mac = BytesToMacText(d.subspan(ReplyMacOffset, MacLen));
    // Low byte first: D2 07 is 210 + 256 * 7 = 2002, the lowest version that still gets a kind.
    r.version = d[ReplyVersionOffset] + 256 * d[ReplyVersionOffset + 1];
    r.name = BytesToText(d.subspan(ReplyNameOffset), static_cast<int>(ReplyNameLen));
    // An older module is still returned with its address and name, but its kind stays KindNone
    // whatever port it answered from.
    r.kind = r.version < MinSupportedVersion ? KindNone : KindFromPort(senderPort);
    return r;
}

bool IsSearchRequest(ByteView d)
{
    // Compares every byte with a freshly built request, so a wrong length or checksum fails too.
    return std::ranges::equal(d, BuildSearchRequest());
}

std::optional<ParsedCommand> ParseCommand(ByteView d)
{
    // The length test comes first so that the reads after it, up to the login fields, stay in
    // range. The count is compared as a full size, so a datagram of more than 258 bytes can never
    // match its one-byte count.
    if (d.size() < CommandLen || d[0] != StartByte || d[CountOffset] != d.size() - FrameOverhead)
        return std::nullopt;
    ParsedCommand c;
    c.code = d[CodeOffset];
    std::copy_n(d.begin() + MacOffset, MacLen, c.mac.begin());
    c.user = loginField(d, UserOffset);
    c.password = loginField(d, PasswordOffset);
    // For a plain 22-byte command both ends fall on byte 21, which leaves the block empty.
    c.block.assign(d.begin() + BlockOffset, d.end() - 1);
    c.checksumSent = d.back();
    // This must cover the same range as sealChecksum, or correct commands would be reported as
    // wrong.
    c.checksumComputed = CheckSum(d.subspan(CountOffset, d.size() - 1 - CountOffset));
    return c;
}

std::optional<Bytes> BuildSearchReply(std::string_view ip, const std::array<std::uint8_t, MacLen>& mac,
                                      int version, std::string_view name)
{
    // The reply carries the address first octet first, the reverse of the parameter blocks.
    std::array<std::uint8_t, 4> le{};
    // IPTextToBytesLE alone is too lenient here: it accepts blank text and addresses with fewer
    // than four parts. Counting the dots first also rules out empty text, on which ip.back() would
    // be undefined.
    if (std::ranges::count(ip, '.') != 3 || ip.back() == '.' || !IPTextToBytesLE(ip, le))
        return std::nullopt;
    if (version < 0 || version > 0xFFFF)
        return std::nullopt;
    Bytes d(SearchReplyLen, 0);
    d[0] = StartByte;
    d[CountOffset] = SearchReplyLen;
    d[CodeOffset] = CmdSearch;
    std::reverse_copy(le.begin(), le.end(), d.begin() + ReplyIpOffset);
    std::copy(mac.begin(), mac.end(), d.begin() + ReplyMacOffset);
    d[ReplyVersionOffset] = static_cast<std::uint8_t>(version & 0xFF);
    d[ReplyVersionOffset + 1] = static_cast<std::uint8_t>(version >> 8);
    // A name longer than 14 bytes is cut and a shorter one is padded with zeros; a name of exactly
    // 14 has no zero after it within its field.
    TextToBytes(name, std::span<std::uint8_t>(d).subspan(ReplyNameOffset, ReplyNameLen));
    return d;
}

Bytes BuildAnswer(std::uint8_t code, std::uint8_t verdict)
{
    return Bytes{StartByte, AnswerMarker, code, verdict};
}

Bytes BuildCheckErrAnswer(std::uint8_t computedChecksum)
{
    return Bytes{CheckErrLead, computedChecksum};
}

}  // namespace p7::udp
