// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParamBlocks.h"

#include "ByteFields.h"
#include "ParamLayout.h"
#include "Unit_ProFun.h"
#include "XaBody.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

namespace p7 {

using namespace layout;

namespace {

// Port block bytes that the builders clear and the decoders do not read.
constexpr std::size_t PortCleared = 8;
constexpr std::size_t PortClearedLen = 4;
// Byte 58 of the port block: TCP server count in the high nibble, style in the low one.
constexpr int TcpCountShift = 4;
constexpr int TcpStyleMask = 0x0F;
constexpr std::size_t MacLen = 6;
constexpr std::size_t DWordLen = 4;
constexpr std::int64_t DWordMax = std::numeric_limits<std::int32_t>::max();  // decodable back
constexpr std::int64_t ByteMax = std::numeric_limits<std::uint8_t>::max();

struct FieldNames {
    PageField field;
    std::string_view record;
};

constexpr FieldNames Names[] = {
    {PageField::BlockLength, ""},
    {PageField::AddrType, "AddrType"},
    {PageField::LocationURLPort, "UpnpPort"},
    {PageField::HTTPServerPort, "WebPort"},
    {PageField::StaticIP, "StaticIP"},
    {PageField::GatewayIP, "GatewayIP"},
    {PageField::SubnetMask, "SubnetMask"},
    {PageField::ModName, "ModName"},
    {PageField::Username, "Username"},
    {PageField::Password, "Password"},
    {PageField::Id3, "DevId"},
    {PageField::IdType, "IdType"},
    {PageField::UserMAC, "UserMAC"},
    {PageField::BaudRate, "BaudRate"},
    {PageField::DataBits, "DataBits"},
    {PageField::Parity, "Parity"},
    {PageField::StopBits, "StopBits"},
    {PageField::FlowControl, "FlowControl"},
    {PageField::LocalPort, "LocalPort"},
    {PageField::RemotePort, "RemotePort"},
    {PageField::RemoteIP, "RemoteAddr"},
    {PageField::ModbusTCP, "ModbusTCP"},
    {PageField::WorkMode, "WorkMode"},
    {PageField::UARTLength, "PackLen"},
    {PageField::UARTTime, "PackTime"},
    {PageField::TCPSvrCount, "TcpSvrCount"},
    {PageField::TCPStyle, "TcpStyle"},
    {PageField::CloudId, "CloudId"},
    {PageField::CloudPswd, "CloudPswd"},
};

constexpr bool namesInFieldOrder()
{
    for (std::size_t i = 0; i < std::size(Names); ++i)
        if (static_cast<std::size_t>(Names[i].field) != i)
            return false;
    return std::size(Names) == static_cast<std::size_t>(PageField::CloudPswd) + 1;
}
static_assert(namesInFieldOrder(), "Names must list every PageField in declaration order");

const FieldNames& namesOf(PageField field)
{
    return Names[static_cast<std::size_t>(field)];
}

// A block address must be written whole: "10.7" would leave two bytes of the last reply in the
// module's address, a value nobody entered. One trailing dot is allowed, as in the XA body.
bool hasFourParts(std::string_view text)
{
    std::string clean = RemoveSpaces(text);
    if (!clean.empty() && clean.back() == '.')
        clean.pop_back();
    return std::count(clean.begin(), clean.end(), '.') == 3;
}

template <std::size_t N>
int itemIndex(int value, const std::array<std::string_view, N>&)
{
    return value >= 0 && value < static_cast<int>(N) ? value : NoItem;
}

// Whether an item of the list stands for the value.
template <std::size_t N, typename ValueOf>
bool listShows(const std::array<std::string_view, N>&, int value, ValueOf valueOf)
{
    for (std::size_t i = 0; i < N; ++i)
        if (valueOf(static_cast<int>(i)) == value)
            return true;
    return false;
}

int sameValue(int index)
{
    return index;
}

// Collects a block in a copy of the caller's bytes and hands it back only when every field
// converted. After the first failure the other fields are skipped, so the result names the
// first bad field in block order.
class BlockWriter {
public:
    explicit BlockWriter(std::span<const std::uint8_t> block) : bytes_(block.begin(), block.end())
    {
    }

    std::uint8_t byteAt(std::size_t offset) const { return bytes_[offset]; }

    void setByte(std::size_t offset, std::uint8_t value)
    {
        if (!bad_)
            bytes_[offset] = value;
    }

    void word(PageField field, std::string_view text, std::size_t offset)
    {
        if (!bad_ && !PutWordLE(bytes_, ParseDecimal(text).value_or(-1), offset))
            bad_ = field;
    }

    void dword(PageField field, std::string_view text, std::size_t offset)
    {
        const std::int64_t number = ParseDecimal(text).value_or(-1);
        if (bad_)
            return;
        if (number < 0 || number > DWordMax) {
            bad_ = field;
            return;
        }
        for (std::size_t i = 0; i < DWordLen; ++i)
            bytes_[offset + i] = static_cast<std::uint8_t>(number >> (8 * i));
    }

    void byteNumber(PageField field, std::string_view text, std::size_t offset)
    {
        const std::int64_t number = ParseDecimal(text).value_or(-1);
        if (!bad_ && (number < 0 || number > ByteMax))
            bad_ = field;
        setByte(offset, static_cast<std::uint8_t>(number));
    }

    void address(PageField field, std::string_view text, std::size_t offset)
    {
        if (bad_)
            return;
        if (!hasFourParts(text) ||
            !IPTextToBytesLE(text, std::span<std::uint8_t, IPv4Len>(bytes_.data() + offset, IPv4Len)))
            bad_ = field;
    }

    // The text, zero-padded to the field; a text longer than the field is refused, not cut.
    void text(PageField field, std::string_view text, std::size_t offset, std::size_t width)
    {
        if (!bad_ && text.size() > width)
            bad_ = field;
        if (!bad_)
            TextToBytes(text, std::span<std::uint8_t>(bytes_).subspan(offset, width));
    }

    void mac(PageField field, std::string_view text, std::size_t offset)
    {
        if (!bad_ && !MacTextToBytes(text, std::span<std::uint8_t, MacLen>(bytes_.data() + offset, MacLen)))
            bad_ = field;
    }

    // The value a list stands for: its item's; or, when no item is chosen over a value that no
    // item stands for (a read the page could not show), the block's own. No item over a value
    // an item stands for, or an item the list does not have, fails.
    template <std::size_t N, typename ValueOf>
    int listValue(PageField field, int index, const std::array<std::string_view, N>& list, int current,
                  ValueOf valueOf)
    {
        if (bad_)
            return current;
        if (index == NoItem && !listShows(list, current, valueOf))
            return current;
        if (itemIndex(index, list) < 0) {
            bad_ = field;
            return current;
        }
        return valueOf(index);
    }

    template <std::size_t N, typename ValueOf>
    void item(PageField field, int index, const std::array<std::string_view, N>& list,
              std::size_t offset, ValueOf valueOf)
    {
        setByte(offset, static_cast<std::uint8_t>(listValue(field, index, list, bytes_[offset], valueOf)));
    }

    void check(PageField field, bool valid)
    {
        if (!bad_ && !valid)
            bad_ = field;
    }

    BlockResult commit(std::span<std::uint8_t> block) const
    {
        if (!bad_)
            std::copy(bytes_.begin(), bytes_.end(), block.begin());
        return {bad_};
    }

private:
    Bytes bytes_;
    std::optional<PageField> bad_;
};

std::uint8_t withBit(std::uint8_t byte, std::uint8_t bit, bool set)
{
    return static_cast<std::uint8_t>(set ? (byte | bit) : (byte & ~bit));
}

BlockResult wrongLength()
{
    return {PageField::BlockLength};
}

// Bytes 4-51 except the option byte, which XB and XC fill differently.
void writeBaseFields(BlockWriter& w, const BasePageValues& page)
{
    w.word(PageField::LocationURLPort, page.LocationURLPort, BaseUpnpPort);
    w.word(PageField::HTTPServerPort, page.HTTPServerPort, BaseWebPort);
    w.address(PageField::StaticIP, page.StaticIP, BaseStaticIP);
    w.address(PageField::GatewayIP, page.GatewayIP, BaseGatewayIP);
    w.address(PageField::SubnetMask, page.SubnetMask, BaseSubnetMask);
    w.text(PageField::ModName, page.ModName, BaseModName, BaseModNameLen);
    w.text(PageField::Username, page.Username, BaseUsername, BaseLoginLen);
    w.text(PageField::Password, page.Password, BasePassword, BaseLoginLen);
    w.word(PageField::Id3, page.Id3, BaseDevId);
}

bool validAddrType(int index)
{
    return itemIndex(index, AddrTypeItems) >= 0;
}

// The whole port block but the cloud bit of byte 50, which only the XB page has.
void writePortFields(BlockWriter& w, const PortPageValues& page)
{
    w.dword(PageField::BaudRate, page.BaudRate, PortBaudRate);
    w.item(PageField::DataBits, page.DataBits, DataBitsItems, PortDataBits,
           [](int i) { return i + DataBitsOfItem0; });
    w.item(PageField::Parity, page.Parity, ParityItems, PortParity,
           [](int i) { return i + ParityOfItem0; });
    w.item(PageField::StopBits, page.StopBits, StopBitsItems, PortStopBits,
           [](int i) { return i + StopBitsOfItem0; });
    w.item(PageField::FlowControl, page.FlowControl, FlowControlItems, PortFlowControl,
           [](int i) { return FlowControlValues[static_cast<std::size_t>(i)]; });
    for (std::size_t i = 0; i < PortClearedLen; ++i)
        w.setByte(PortCleared + i, 0);
    w.word(PageField::LocalPort, page.LocalPort, PortLocalPort);
    w.word(PageField::RemotePort, page.RemotePort, PortRemotePort);
    w.text(PageField::RemoteIP, page.RemoteIP, PortRemoteAddr, PortRemoteAddrLen);
    // Modbus TCP only means something to a TCP connection: an item clears the bit in any other
    // work mode. A set bit that no item showed (the work mode ignored it) stays as it is.
    std::uint8_t flags = w.byteAt(PortFlags);
    const bool modbusKept = page.ModbusTCP == NoItem && (flags & PortModbusBit) != 0;
    w.check(PageField::ModbusTCP, modbusKept || itemIndex(page.ModbusTCP, ModbusTCPItems) >= 0);
    const int workMode = w.listValue(PageField::WorkMode, page.WorkMode, WorkModeItems,
                                     w.byteAt(PortWorkMode), sameValue);
    if (!modbusKept)
        flags = withBit(flags, PortModbusBit, page.ModbusTCP != 0 && WorkModeUsesModbus(workMode));
    flags = withBit(flags, PortBaudSyncBit, page.BaudSync);
    w.setByte(PortFlags, flags);
    w.setByte(PortWorkMode, static_cast<std::uint8_t>(workMode));
    w.dword(PageField::UARTLength, page.UARTLength, PortPackLen);
    w.byteNumber(PageField::UARTTime, page.UARTTime, PortPackTime);
    const std::uint8_t tcpServer = w.byteAt(PortTcpServer);
    const int count = w.listValue(PageField::TCPSvrCount, page.TCPSvrCount, TcpSvrCountItems,
                                  tcpServer >> TcpCountShift, [](int i) { return i + TcpSvrCountOfItem0; });
    const int style = w.listValue(PageField::TCPStyle, page.TCPStyle, TcpStyleItems,
                                  tcpServer & TcpStyleMask, [](int i) { return i + TcpStyleOfItem0; });
    w.setByte(PortTcpServer, static_cast<std::uint8_t>((count << TcpCountShift) | style));
}

std::string decimal(int value)
{
    return std::to_string(value);
}

void fillBase(BasePageValues& page, const TBaseParam& base)
{
    page.AddrType = base.AddrType != 0 ? AddrTypeStatic : AddrTypeDhcp;
    page.LocationURLPort = decimal(base.UpnpPort);
    page.HTTPServerPort = decimal(base.WebPort);
    page.StaticIP = base.StaticIP;
    page.GatewayIP = base.GatewayIP;
    page.SubnetMask = base.SubnetMask;
    page.ModName = base.ModName;
    page.Username = base.Username;
    page.Password = base.Password;
    page.Id3 = decimal(base.DevId);
    page.UserMAC = base.UserMAC;
}

void fillPort(PortPageValues& page, const TPortParam& port)
{
    page.BaudRate = decimal(port.BaudRate);
    page.DataBits = itemIndex(port.DataBits - DataBitsOfItem0, DataBitsItems);
    page.Parity = itemIndex(port.Parity - ParityOfItem0, ParityItems);
    // The stop-bits list is searched by text: the first item reading the number.
    page.StopBits = -1;
    for (std::size_t i = 0; i < StopBitsItems.size(); ++i)
        if (StopBitsItems[i] == decimal(port.StopBits)) {
            page.StopBits = static_cast<int>(i);
            break;
        }
    // A flow control the list does not know shows no item, so that a build keeps it.
    page.FlowControl = NoItem;
    for (std::size_t i = 0; i < FlowControlValues.size(); ++i)
        if (FlowControlValues[i] == port.FlowControl)
            page.FlowControl = static_cast<int>(i);
    page.LocalPort = decimal(port.LocalPort);
    page.RemotePort = decimal(port.RemotePort);
    page.RemoteIP = port.RemoteAddr;
    page.ModbusTCP = itemIndex(port.ModbusTCP, ModbusTCPItems);
    // A Modbus bit that the work mode ignores cannot be shown as an item: an item would be
    // written as a clear bit.
    if (port.ModbusTCP != 0 && !WorkModeUsesModbus(port.WorkMode))
        page.ModbusTCP = NoItem;
    if (port.BaudSync == 0 || port.BaudSync == 1)
        page.BaudSync = port.BaudSync == 1;
    page.WorkMode = itemIndex(port.WorkMode, WorkModeItems);
    page.UARTLength = decimal(port.PackLen);
    page.UARTTime = decimal(port.PackTime);
    page.TCPSvrCount = itemIndex(port.TcpSvrCount - TcpSvrCountOfItem0, TcpSvrCountItems);
    page.TCPStyle = itemIndex(port.TcpStyle - TcpStyleOfItem0, TcpStyleItems);
}

}  // namespace

std::string_view RecordFieldName(PageField field)
{
    return namesOf(field).record;
}

// The XB option byte has the XA option byte's bit assignment.
RzChecks FlagsToRzChecks(int options)
{
    return XAFlagsToChecks(static_cast<std::uint8_t>(options));
}

std::uint8_t RzChecksToFlags(const RzChecks& checks)
{
    return XAFlagsFromChecks(checks);
}

BlockResult BuildBaseBlock(const XbPageValues& page, std::span<std::uint8_t> block)
{
    if (block.size() != BaseBlockLen)
        return wrongLength();
    BlockWriter w(block);
    // Only bit 7 of byte 3 is the address type; the module keeps other things in bits 0-6.
    w.check(PageField::AddrType, validAddrType(page.Base.AddrType));
    w.setByte(BaseAddrType, withBit(w.byteAt(BaseAddrType), BaseStaticBit, page.Base.AddrType != 0));
    writeBaseFields(w, page.Base);
    w.setByte(BaseOptions, RzChecksToFlags(page.Checks));
    w.mac(PageField::UserMAC, page.Base.UserMAC, BaseUserMAC);
    return w.commit(block);
}

BlockResult BuildBaseBlockXC(const XcPageValues& page, std::span<std::uint8_t> block)
{
    if (block.size() != BaseBlockLen)
        return wrongLength();
    BlockWriter w(block);
    w.check(PageField::AddrType, validAddrType(page.Base.AddrType));
    w.setByte(BaseAddrType, page.Base.AddrType != 0 ? BaseStaticBit : 0);
    writeBaseFields(w, page.Base);
    const std::int64_t idType = ParseDecimal(page.IdType).value_or(-1);
    w.check(PageField::IdType, idType >= 0 && idType <= IdTypeMax);
    w.setByte(BaseOptions, static_cast<std::uint8_t>(idType));
    w.mac(PageField::UserMAC, page.Base.UserMAC, BaseUserMAC);
    return w.commit(block);
}

BlockResult BuildPortBlock(const XbPageValues& page, std::span<std::uint8_t> block)
{
    if (block.size() != PortBlockLen)
        return wrongLength();
    BlockWriter w(block);
    writePortFields(w, page.Port);
    w.setByte(PortFlags, withBit(w.byteAt(PortFlags), PortCloudBit, page.CloudEnable));
    return w.commit(block);
}

BlockResult BuildPortBlockXC(const XcPageValues& page, std::span<std::uint8_t> block)
{
    if (block.size() != PortBlockLen)
        return wrongLength();
    BlockWriter w(block);
    writePortFields(w, page.Port);
    return w.commit(block);
}

BlockResult BuildCloudBlock(const XbPageValues& page, std::span<std::uint8_t> block)
{
    if (block.size() != CloudBlockLen)
        return wrongLength();
    BlockWriter w(block);
    // Zero-padded to the field: a shorter text must not leave another value's tail behind. A
    // longer one would run into the next field (or past the block), so it is refused.
    w.text(PageField::CloudId, page.CloudId, CloudIdOffset, CloudIdLen);
    w.text(PageField::CloudPswd, page.CloudPswd, CloudPswdOffset, CloudPswdLen);
    return w.commit(block);
}

namespace {

// The parameter reply split into its base and port blocks; empty when it has another size.
std::optional<WriteBlocks> blocksOfReply(const Bytes& paramReply)
{
    if (paramReply.size() != static_cast<std::size_t>(ParamReplyLen))
        return std::nullopt;
    WriteBlocks blocks;
    blocks.base.assign(paramReply.begin(), paramReply.begin() + BaseBlockLen);
    blocks.port.assign(paramReply.begin() + BaseBlockLen, paramReply.end());
    return blocks;
}

}  // namespace

std::variant<WriteBlocks, PageField> BuildXbWriteBlocks(const XbPageValues& page, const Bytes& paramReply,
                                                        const std::optional<Bytes>& cloudReply, bool withCloud)
{
    auto blocks = blocksOfReply(paramReply);
    if (!blocks)
        return PageField::BlockLength;
    if (auto r = BuildBaseBlock(page, blocks->base); !r)
        return *r.badField;
    if (auto r = BuildPortBlock(page, blocks->port); !r)
        return *r.badField;
    if (withCloud) {
        blocks->cloud = cloudReply.value_or(Bytes(CloudBlockLen, 0));
        if (auto r = BuildCloudBlock(page, *blocks->cloud); !r)
            return *r.badField;
    }
    return *std::move(blocks);
}

std::variant<WriteBlocks, PageField> BuildXcWriteBlocks(const XcPageValues& page, const Bytes& paramReply)
{
    auto blocks = blocksOfReply(paramReply);
    if (!blocks)
        return PageField::BlockLength;
    if (auto r = BuildBaseBlockXC(page, blocks->base); !r)
        return *r.badField;
    if (auto r = BuildPortBlockXC(page, blocks->port); !r)
        return *r.badField;
    return *std::move(blocks);
}

void FillXbPage(XbPageValues& page, const TBaseParam& base, const TarrComParam& ports)
{
    fillBase(page.Base, base);
    page.Checks = FlagsToRzChecks(base.Options);
    if (ports.size() != 1)
        return;
    fillPort(page.Port, ports.front());
    page.CloudEnable = ports.front().CloudEnable == 1;
}

void FillXbPageCloud(XbPageValues& page, const TarrCloudParam& clouds)
{
    if (clouds.size() != 1)
        return;
    page.CloudId = clouds.front().CloudId;
    page.CloudPswd = clouds.front().CloudPswd;
}

void FillXcPage(XcPageValues& page, const TBaseParam& base, const TarrComParam& ports)
{
    fillBase(page.Base, base);
    page.IdType = decimal(base.Options);
    if (ports.size() == 1)
        fillPort(page.Port, ports.front());
}

}  // namespace p7
