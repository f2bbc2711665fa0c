// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit_ProFun.h"

#include "ParamLayout.h"

#include <array>
#include <charconv>

namespace p7 {

using namespace layout;

namespace {

// Converts between the modules' raw bytes and the text and numbers shown to the user, and decodes
// whole blocks on top of those conversions. Each of the three decoders at the end checks the
// block's length once, then reads the fields at the ParamLayout offsets. That check matters
// because word, BytesLEToIPText and BytesToMacText index without testing bounds. The IP and MAC
// parsers work in a local array and copy it out only on success, so a failed parse leaves the
// destination as it was.
constexpr char HexDigits[] = "0123456789ABCDEF";

void appendHexByte(std::string& out, std::uint8_t byte)
{
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 0x0F];
}

std::optional<std::uint8_t> hexPair(char high, char low)
{
    std::uint8_t value = 0;
    const char pair[2] = {high, low};
    auto [end, ec] = std::from_chars(pair, pair + 2, value, 16);
    // The end test is needed because from_chars stops quietly at the first character that is not a
    // hex digit: "4G" would otherwise pass as 4.
    if (ec != std::errc() || end != pair + 2)
        return std::nullopt;
    return value;
}

int word(ByteView bytes, std::size_t offset)
{
    return bytes[offset] + 256 * bytes[offset + 1];
}

}  // namespace

std::string IntToIPText(std::uint32_t value)
{
    // The highest byte is the first octet: 0xC0A80007 becomes 192.168.0.7.
    return std::to_string(value >> 24) + '.' + std::to_string((value >> 16) & 0xFF) + '.' +
           std::to_string((value >> 8) & 0xFF) + '.' + std::to_string(value & 0xFF);
}

std::string BytesLEToIPText(ByteView b)
{
    return std::to_string(b[3]) + '.' + std::to_string(b[2]) + '.' + std::to_string(b[1]) + '.' +
           std::to_string(b[0]);
}

bool IPTextToBytesLE(std::string_view text, std::span<std::uint8_t, 4> dest)
{
    const std::string clean = RemoveSpaces(text);
    // Blank text is a success that leaves dest untouched, so a caller that needs an address must
    // test for it separately.
    if (clean.empty())
        return true;
    std::array<std::uint8_t, 4> out;
    std::copy(dest.begin(), dest.end(), out.begin());

    auto storePart = [&](std::string_view part, int index) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value, 10);
        // "12a" parses as 12 without an error and is caught only by the end test; 256 is caught
        // only by the range test.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value > 255)
            return false;
        out[index] = static_cast<std::uint8_t>(value);
        return true;
    };

    // The first octet belongs in byte 3, and each dot moves index down by one. A fourth dot takes
    // it to -1, so "1.2.3.4." still passes, with no last part left to store.
    int index = 3;
    std::size_t start = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        if (clean[i] != '.')
            continue;
        if (index < 0 || !storePart(std::string_view(clean).substr(start, i - start), index))
            return false;  // a bad part, or a fifth dot
        --index;
        start = i + 1;
    }
    // A part after the fourth dot would overwrite byte 0: that is a fifth part, not an address.
    if (clean.back() != '.' && (index < 0 || !storePart(std::string_view(clean).substr(start), 0)))
        return false;
    std::copy(out.begin(), out.end(), dest.begin());
    return true;
}

std::string BytesToMacText(ByteView b)
{
    std::string text;
    for (std::size_t i = 0; i < 6; ++i) {
        if (i)
            text += ' ';
        appendHexByte(text, b[i]);
    }
    return text;
}

bool MacTextToBytes(std::string_view text, std::span<std::uint8_t, 6> dest)
{
    const std::string clean = RemoveSpaces(text);
    if (clean.size() < 12)
        return false;
    std::array<std::uint8_t, 6> out;
    for (std::size_t i = 0; i < 6; ++i) {
        // Only spaces were removed, so a separator such as ':' lands in a pair and is refused by
        // hexPair.
        auto value = hexPair(clean[2 * i], clean[2 * i + 1]);
        if (!value)
            return false;
        out[i] = *value;
    }
    std::copy(out.begin(), out.end(), dest.begin());
    return true;
}

std::string RemoveSpaces(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

std::optional<std::int32_t> BytesToInt(ByteView bytes, int count, bool littleEndian)
{
    if (count < 1 || count > 4 || bytes.size() < static_cast<std::size_t>(count))
        return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        // Either order feeds the highest byte first. Little-endian 00 C2 01 00 is taken as 00 01
        // C2 00, which is 0x1C200 or 115200.
        const int index = littleEndian ? count - 1 - i : i;
        value = (value << 8) | bytes[index];
    }
    // A value above the int32 range is refused here, as the cast below would turn it negative.
    if (value > 0x7FFFFFFFu)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string BytesToText(ByteView bytes, int count)
{
    std::string text;
    // The size test stands before bytes[i], so a view shorter than count ends the text and is not
    // read past.
    for (int i = 0; i < count && static_cast<std::size_t>(i) < bytes.size() && bytes[i]; ++i)
        text += static_cast<char>(bytes[i]);
    return text;
}

void TextToBytes(std::string_view text, std::span<std::uint8_t> dest)
{
    for (std::size_t i = 0; i < dest.size(); ++i)
        dest[i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

void PutTextField(std::span<std::uint8_t> datagram, std::string_view text, std::size_t offset,
                  std::size_t count)
{
    // Subtracting avoids offset + count wrapping round, and the first test keeps the subtraction
    // from going below zero. A field that does not fit is skipped without any report.
    if (offset > datagram.size() || count > datagram.size() - offset)
        return;
    // Spaces removed, zero-padded; TextToBytes pads to any width.
    TextToBytes(RemoveSpaces(text), datagram.subspan(offset, count));
}

std::uint8_t CheckSum(ByteView bytes)
{
    std::uint16_t sum = 0;
    for (std::uint8_t b : bytes)
        sum = static_cast<std::uint16_t>(sum + b);
    return static_cast<std::uint8_t>(sum & 0xFF);
}

std::string BytesToHexText(ByteView bytes)
{
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        appendHexByte(text, b);
        // hexByte in UdpDatagrams.cpp removes the last character of this text, so the space after
        // the final byte must stay.
        text += ' ';
    }
    return text;
}

int GetParityCode(std::uint8_t format)
{
    // Without bit 3 the code is 0 whatever bits 4-5 hold; with it they give 1 to 4. The format
    // 0x1B gives parity code 2, data bits code 3 and stop bits code 0.
    if (!(format & 0x08))
        return 0;
    return 1 + ((format >> 4) & 0x03);
}

int GetDataBitsCode(std::uint8_t format)
{
    return format & 0x03;
}

int GetStopBitsCode(std::uint8_t format)
{
    return (format >> 2) & 0x01;
}

std::optional<TBaseParam> DecodeBaseParam(ByteView b)
{
    if (b.size() < static_cast<std::size_t>(BaseBlockLen))
        return std::nullopt;
    TBaseParam p;
    p.AddrType = (b[BaseAddrType] & BaseStaticBit) ? 1 : 0;
    p.UpnpPort = word(b, BaseUpnpPort);
    p.WebPort = word(b, BaseWebPort);
    p.StaticIP = BytesLEToIPText(b.subspan(BaseStaticIP, 4));
    p.GatewayIP = BytesLEToIPText(b.subspan(BaseGatewayIP, 4));
    p.SubnetMask = BytesLEToIPText(b.subspan(BaseSubnetMask, 4));
    p.ModName = BytesToText(b.subspan(BaseModName), BaseModNameLen);
    // The user field ends where the password begins, so the count keeps a full 6-byte name from
    // running on into it.
    p.Username = BytesToText(b.subspan(BaseUsername), BaseLoginLen);
    p.Password = BytesToText(b.subspan(BasePassword), BaseLoginLen);
    p.DevId = word(b, BaseDevId);
    p.Options = b[BaseOptions];
    p.UserMAC = BytesToMacText(b.subspan(BaseUserMAC, 6));
    return p;
}

std::optional<TPortParam> DecodePortParam(ByteView b)
{
    if (b.size() < static_cast<std::size_t>(PortBlockLen))
        return std::nullopt;
    auto baud = BytesToInt(b.subspan(PortBaudRate), 4, true);
    auto packLen = BytesToInt(b.subspan(PortPackLen), 4, true);
    // One number out of the int32 range rejects the whole block, so a caller never gets a partly
    // filled result.
    if (!baud || !packLen)
        return std::nullopt;
    TPortParam p;
    p.BaudRate = *baud;
    p.DataBits = b[PortDataBits];
    p.Parity = b[PortParity];
    p.StopBits = b[PortStopBits];
    p.FlowControl = b[PortFlowControl];
    p.LocalPort = word(b, PortLocalPort);
    p.RemotePort = word(b, PortRemotePort);
    p.RemoteAddr = BytesToText(b.subspan(PortRemoteAddr), PortRemoteAddrLen);
    p.ModbusTCP = (b[PortFlags] & PortModbusBit) ? 1 : 0;
    p.BaudSync = (b[PortFlags] & PortBaudSyncBit) ? 1 : 0;
    p.CloudEnable = (b[PortFlags] & PortCloudBit) ? 1 : 0;
    p.WorkMode = b[PortWorkMode];
    p.PackLen = *packLen;
    p.PackTime = b[PortPackTime];
    // One byte carries both values: 0x52 gives a TcpSvrCount of 5 and a TcpStyle of 2.
    p.TcpSvrCount = b[PortTcpServer] >> 4;
    p.TcpStyle = b[PortTcpServer] & 0x0F;
    return p;
}

std::optional<TCloudParam> DecodeCloudParam(ByteView b)
{
    if (b.size() < static_cast<std::size_t>(CloudReplyLen))
        return std::nullopt;
    TCloudParam p;
    // A 20-byte ID fills bytes 2-21 with no zero after it; the count stops it before the password
    // at byte 22.
    p.CloudId = BytesToText(b.subspan(CloudIdOffset), CloudIdLen);
    p.CloudPswd = BytesToText(b.subspan(CloudPswdOffset), CloudPswdLen);
    return p;
}

}  // namespace p7
