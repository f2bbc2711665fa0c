// SPDX-License-Identifier: GPL-3.0-or-later
// A datagram from any host on the LAN, as TUdpSvr takes it: the classification by length, the
// message it raises, every decoder, the password mask and the hex line of the data-stream log.
// Round trips: a decoded search reply, command, parameter or cloud reply built again gives the
// bytes that were read.
#include "FuzzCheck.h"

#include "DataStreamLines.h"
#include "DataStreamMask.h"
#include "ParamBlocks.h"
#include "ParamLayout.h"
#include "UdpDatagrams.h"
#include "Unit_ProFun.h"

#include <algorithm>
#include <array>

using namespace p7;
using p7fuzz::Input;

namespace {

constexpr std::uint16_t Ports[] = {SearchPort, XCCmdPort, 40000};

void checkClass(ByteView d)
{
    const udp::DatagramClass cls = udp::ClassifyDatagram(d);
    const std::optional<udp::UdpMessage> msg = udp::MessageForDatagram(d);
    switch (d.size()) {
    case udp::CheckErrLen:
        FUZZ_CHECK(cls == (d[0] == 0x45 ? udp::DatagramClass::CheckErr : udp::DatagramClass::Dropped));
        FUZZ_CHECK(msg.has_value() == (d[0] == 0x45));
        if (msg)
            FUZZ_CHECK(msg->code == MsgCheckErr && msg->text == BytesToHexText(d.subspan(1)).substr(0, 2));
        break;
    case udp::AnswerLen: {
        const bool answer = d[0] == 0xFF && d[1] == 0x01;
        FUZZ_CHECK(cls == (answer ? udp::DatagramClass::Answer : udp::DatagramClass::Dropped));
        const bool known = answer && (d[3] == 'K' || d[3] == 'P' || d[3] == 'E');
        FUZZ_CHECK(msg.has_value() == known);
        break;
    }
    case udp::SearchReplyLen:
        FUZZ_CHECK((cls == udp::DatagramClass::SearchReply) == (d[0] == 0xFF && d[1] == 36 && d[2] == 1));
        FUZZ_CHECK(!msg);
        break;
    case 40:
    case 50:
    case 130:
        FUZZ_CHECK(!msg);
        break;
    case 193:
    case 256:
        FUZZ_CHECK(msg && msg->code == MsgIncompatible);
        break;
    default:
        FUZZ_CHECK(cls == udp::DatagramClass::UnknownLength);
        FUZZ_CHECK(msg && msg->code == MsgUnknownLen && msg->text == std::to_string(d.size()));
    }
}

void checkSearchReply(ByteView d)
{
    for (const std::uint16_t port : Ports) {
        const auto reply = udp::DecodeSearchReply(d, port);
        FUZZ_CHECK(reply.has_value() == (udp::ClassifyDatagram(d) == udp::DatagramClass::SearchReply));
        if (!reply)
            continue;
        FUZZ_CHECK(reply->version == d[15] + 256 * d[16]);
        FUZZ_CHECK(reply->kind == (reply->version < 2002 ? KindNone : udp::KindFromPort(port)));
        std::array<std::uint8_t, udp::MacLen> mac{};
        FUZZ_CHECK(MacTextToBytes(reply->mac, mac));
        const auto rebuilt = udp::BuildSearchReply(reply->ip, mac, reply->version, reply->name);
        FUZZ_CHECK(rebuilt && rebuilt->size() == d.size());
        // Every byte that is read comes back: header, address, MAC, version and the name up to
        // its first zero (what follows that zero is not read).
        FUZZ_CHECK(std::equal(d.begin(), d.begin() + 3, rebuilt->begin()));
        FUZZ_CHECK(std::equal(d.begin() + 5, d.begin() + 17, rebuilt->begin() + 5));
        const std::size_t nameEnd = udp::ReplyNameOffset + reply->name.size();
        FUZZ_CHECK(std::equal(d.begin() + udp::ReplyNameOffset, d.begin() + nameEnd,
                              rebuilt->begin() + udp::ReplyNameOffset));
        FUZZ_CHECK(std::all_of(rebuilt->begin() + nameEnd, rebuilt->begin() + 33,
                               [](std::uint8_t b) { return b == 0; }));
    }
}

bool topBitSet(ByteView d, std::size_t offset) { return (d[offset + 3] & 0x80) != 0; }

// A text field as the module should send it: the text, then zeros. What follows the first zero
// is not read, so a block built again writes zeros there.
Bytes zeroPadded(ByteView block, std::initializer_list<std::pair<std::size_t, int>> fields)
{
    Bytes out(block.begin(), block.end());
    for (const auto& [offset, len] : fields) {
        const auto begin = out.begin() + static_cast<std::ptrdiff_t>(offset);
        const auto end = begin + len;
        std::fill(std::find(begin, end, 0), end, 0);
    }
    return out;
}

void checkParamReply(ByteView d)
{
    if (d.size() != static_cast<std::size_t>(ParamReplyLen))
        return;
    const ByteView baseBytes = d.first(BaseBlockLen);
    const ByteView portBytes = d.subspan(BaseBlockLen, PortBlockLen);
    const auto base = DecodeBaseParam(baseBytes);
    const auto port = DecodePortParam(portBytes);
    FUZZ_CHECK(base);
    // Only a 32-bit value with its top bit set (baud rate, packing length) cannot be decoded.
    FUZZ_CHECK(port.has_value()
               == (!topBitSet(portBytes, layout::PortBaudRate) && !topBitSet(portBytes, layout::PortPackLen)));
    FUZZ_CHECK(base->Password.size() <= 6 && base->ModName.size() <= 16);
    if (!port)
        return;
    // Shown on the XB page and written back on top of the same reply, an untouched page gives
    // the bytes the module sent (when each value is one the page can show).
    using namespace layout;
    XbPageValues page;
    FillXbPage(page, *base, TarrComParam{*port});
    Bytes block(baseBytes.begin(), baseBytes.end());
    if (BuildBaseBlock(page, block).ok())
        FUZZ_CHECK(block == zeroPadded(baseBytes, {{BaseModName, BaseModNameLen},
                                                   {BaseUsername, BaseLoginLen},
                                                   {BasePassword, BaseLoginLen}}));
    // Values the lists cannot show (a flow control of 2, a Modbus bit the work mode ignores)
    // show no item and go back as the module sent them.
    block.assign(portBytes.begin(), portBytes.end());
    if (BuildPortBlock(page, block).ok()) {
        // Written as the write block is defined: bytes 8-11 as 0.
        Bytes expected = zeroPadded(portBytes, {{PortRemoteAddr, PortRemoteAddrLen}});
        std::fill(expected.begin() + 8, expected.begin() + 12, 0);
        FUZZ_CHECK(block == expected);
    }
}

void checkCloudReply(ByteView d)
{
    if (d.size() != static_cast<std::size_t>(CloudReplyLen))
        return;
    const auto cloud = DecodeCloudParam(d);
    FUZZ_CHECK(cloud && cloud->CloudId.size() <= 20 && cloud->CloudPswd.size() <= 8);
    // A shorter text is written zero-padded, never merged with the old one's tail.
    XbPageValues page;
    FillXbPageCloud(page, TarrCloudParam{*cloud});
    Bytes block(d.begin(), d.end());
    if (BuildCloudBlock(page, block).ok())
        FUZZ_CHECK(block == zeroPadded(d, {{layout::CloudIdOffset, layout::CloudIdLen},
                                           {layout::CloudPswdOffset, layout::CloudPswdLen}}));
}

// The module's reading of a command, and the PC's building of it from what was read.
void checkCommand(ByteView d)
{
    const auto cmd = udp::ParseCommand(d);
    const bool framed = d.size() >= udp::CommandLen && d.size() <= 258 && d[0] == 0xFF
                        && d[1] + 3u == d.size();
    FUZZ_CHECK(cmd.has_value() == framed);
    if (!cmd)
        return;
    FUZZ_CHECK(cmd->block.size() == d.size() - udp::CommandLen);
    FUZZ_CHECK(cmd->checksumOk() == (CheckSum(d.subspan(1, d.size() - 2)) == d.back()));
    // A login field as the PC writes it: its text without spaces, then zeros.
    auto canonical = [&](std::size_t offset, const std::string& text) {
        if (text.find(' ') != std::string::npos)
            return false;
        return std::all_of(d.begin() + offset + text.size(), d.begin() + offset + 6,
                           [](std::uint8_t b) { return b == 0; });
    };
    if (!cmd->checksumOk() || !canonical(udp::UserOffset, cmd->user)
        || !canonical(udp::PasswordOffset, cmd->password))
        return;
    const std::string mac = BytesToMacText(cmd->mac);
    const auto rebuilt = cmd->block.empty()
                             ? udp::BuildCommand(cmd->code, mac, cmd->user, cmd->password)
                             : udp::BuildFramedWrite(cmd->code, mac, cmd->user, cmd->password, cmd->block);
    FUZZ_CHECK(rebuilt && std::equal(rebuilt->begin(), rebuilt->end(), d.begin(), d.end()));
}

// The hex line shows every byte as two hex digits and a space, except the password bytes,
// which show as "**" and never as their value.
void checkHexLine(ByteView d)
{
    const std::string plain = BytesToHexText(d);
    FUZZ_CHECK(plain.size() == 3 * d.size());
    for (const StreamDirection dir : {StreamDirection::Sent, StreamDirection::Received}) {
        const std::string text = DatagramHexText(d, dir);
        FUZZ_CHECK(text.size() == plain.size());
        std::vector<bool> masked(d.size(), false);
        for (const ByteRange& r : DatagramPasswordBytes(d, dir))
            for (std::size_t i = r.offset; i < r.offset + r.length && i < d.size(); ++i)
                masked[i] = true;
        // The login password of a command and the stored password of a reply are always hidden.
        if (dir == StreamDirection::Sent && d.size() >= udp::CommandLen && d[0] == 0xFF
            && d[1] + 3u == d.size())
            for (std::size_t i = 15; i < 21; ++i)
                FUZZ_CHECK(masked[i]);
        if (dir == StreamDirection::Received && d.size() == 130)
            for (std::size_t i = 43; i < 49; ++i)
                FUZZ_CHECK(masked[i]);
        for (std::size_t i = 0; i < d.size(); ++i) {
            const std::string_view shown(text.data() + 3 * i, 3);
            FUZZ_CHECK(shown == (masked[i] ? std::string_view("** ")
                                           : std::string_view(plain.data() + 3 * i, 3)));
        }
        const auto lines = DatagramLogLines(d, "10.0.0.1", 50000, "10.0.0.2", 1500, dir);
        FUZZ_CHECK(lines.size() == 4 && lines.back().text == text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteView d(data, size);
    checkClass(d);
    checkSearchReply(d);
    checkParamReply(d);
    checkCloudReply(d);
    checkCommand(d);
    checkHexLine(d);
    return 0;
}
