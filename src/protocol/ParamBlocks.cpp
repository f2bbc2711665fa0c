// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParamBlocks.h"

#include "PageAddress.h"

#include <algorithm>

#include "BlockWriter.h"
#include "ByteFields.h"
#include "ParamLayout.h"
#include "XaBody.h"

#include <utility>

namespace p7 {

using namespace layout;
using blocks::BlockWriter;
using blocks::itemIndex;
using blocks::withBit;

namespace {

// Port block bytes that the builders clear and the decoders do not read.
constexpr std::size_t PortCleared = 8;
// With the offset above, these are bytes 8 to 11.
constexpr std::size_t PortClearedLen = 4;
// Byte 58 of the port block: TCP server count in the high nibble, style in the low one.
constexpr int TcpCountShift = 4;
constexpr int TcpStyleMask = 0x0F;

// A work mode is stored as its item index, so listValue gets a mapping that changes nothing.
int sameValue(int index)
{
    return index;
}

BlockResult wrongLength()
{
    return {PageField::BlockLength, {}};  // no field of the page is at fault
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
    w.login(PageField::Username, page.Username, BaseUsername, BaseLoginLen);
    w.login(PageField::Password, page.Password, BasePassword, BaseLoginLen);
    w.word(PageField::Id3, page.Id3, BaseDevId);
}

// Passes only 0 (DHCP) and 1 (static). The builders need this test because they derive the stored
// bit from AddrType != 0, which would take NoItem (-1) for static.
bool validAddrType(int index)
{
    return itemIndex(index, AddrTypeItems) >= 0;
}

// The whole port block but the cloud bit of byte 50, which only the XB page has.
void writePortFields(BlockWriter& w, const PortPageValues& page)
{
    w.dword(PageField::BaudRate, page.BaudRate, PortBaudRate);
    // The item index becomes the stored value by adding that of item 0: item 3 is 3 + 5 = 8 data
    // bits.
    w.item(PageField::DataBits, page.DataBits, DataBitsItems, PortDataBits,
           [](int i) { return i + DataBitsOfItem0; });
    w.item(PageField::Parity, page.Parity, ParityItems, PortParity,
           [](int i) { return i + ParityOfItem0; });
    w.item(PageField::StopBits, page.StopBits, StopBitsItems, PortStopBits,
           [](int i) { return i + StopBitsOfItem0; });
    // Flow control is no index plus offset: items 0, 1 and 2 stand for 1, 3 and 5, hence the
    // table.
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
    // Both conditions are needed: no item over a clear bit is a list left empty, and the check
    // below then reports ModbusTCP as not converting.
    const bool modbusKept = page.ModbusTCP == NoItem && (flags & PortModbusBit) != 0;
    w.check(PageField::ModbusTCP, modbusKept || itemIndex(page.ModbusTCP, ModbusTCPItems) >= 0);
    // The work mode has to be known before the Modbus bit is set, since the bit depends on it:
    // ModbusTCP item 1 sets the bit in modes 1 and 3 and clears it in 0, 2 and 4.
    const int workMode = w.listValue(PageField::WorkMode, page.WorkMode, WorkModeItems,
                                     w.byteAt(PortWorkMode), sameValue);
    if (!modbusKept)
        flags = withBit(flags, PortModbusBit, page.ModbusTCP != 0 && WorkModeUsesModbus(workMode));
    // Only the Modbus and baud-sync bits of this byte change here; the others, the cloud bit among
    // them, keep the value read above.
    flags = withBit(flags, PortBaudSyncBit, page.BaudSync);
    w.setByte(PortFlags, flags);
    w.setByte(PortWorkMode, static_cast<std::uint8_t>(workMode));
    w.dword(PageField::UARTLength, page.UARTLength, PortPackLen);
    w.byteNumber(PageField::UARTTime, page.UARTTime, PortPackTime);
    // The two lists share one byte, so each gets its own nibble of the present value, and the byte
    // is written once when both halves are known.
    const std::uint8_t tcpServer = w.byteAt(PortTcpServer);
    const int count = w.listValue(PageField::TCPSvrCount, page.TCPSvrCount, TcpSvrCountItems,
                                  tcpServer >> TcpCountShift, [](int i) { return i + TcpSvrCountOfItem0; });
    const int style = w.listValue(PageField::TCPStyle, page.TCPStyle, TcpStyleItems,
                                  tcpServer & TcpStyleMask, [](int i) { return i + TcpStyleOfItem0; });
    // For example, count item 7 stands for 8 and style item 0 for 1, which gives 8 << 4 | 1 =
    // 0x81.
    w.setByte(PortTcpServer, static_cast<std::uint8_t>((count << TcpCountShift) | style));
}

// The parameter reply split into its base and port blocks; empty when it has another size.
std::optional<WriteBlocks> blocksOfReply(const Bytes& paramReply)
{
    // The exact size is required, which keeps the iterator arithmetic below inside the reply.
    if (paramReply.size() != static_cast<std::size_t>(ParamReplyLen))
        return std::nullopt;
    WriteBlocks blocks;
    blocks.base.assign(paramReply.begin(), paramReply.begin() + BaseBlockLen);
    // The port block is whatever follows the base block; the port builders check its length. The
    // cloud block is not part of this reply and stays unset.
    blocks.port.assign(paramReply.begin() + BaseBlockLen, paramReply.end());
    return blocks;
}

}  // namespace

// The XB option byte has the XA option byte's bit assignment.
RzChecks FlagsToRzChecks(int options)
{
    // Only the low eight bits of options count: 0x184 is taken as 0x84.
    return XAFlagsToChecks(static_cast<std::uint8_t>(options));
}

// The page's default boxes, 2 and 7, give 0x04 | 0x80 = 0x84.
std::uint8_t RzChecksToFlags(const RzChecks& checks)
{
    return XAFlagsFromChecks(checks);
}

// The block must come in holding the module's present bytes, since bits that the page has no
// control for are taken from it. The result carries the field that failed, if one did, and the
// list of bad fields.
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
    return {w.commit(block), w.allBad()};
}

BlockResult BuildBaseBlockXC(const XcPageValues& page, std::span<std::uint8_t> block)
{
    if (block.size() != BaseBlockLen)
        return wrongLength();
    BlockWriter w(block);
    w.check(PageField::AddrType, validAddrType(page.Base.AddrType));
    // Unlike on XB, the whole byte is written, so bits 0 to 6 of the old value do not survive.
    w.setByte(BaseAddrType, page.Base.AddrType != 0 ? BaseStaticBit : 0);
    writeBaseFields(w, page.Base);
    // A text that does not parse becomes -1, so one range test refuses it along with numbers above
    // 3.
    const std::int64_t idType = ParseDecimal(page.IdType).value_or(-1);
    w.check(PageField::IdType, idType >= 0 && idType <= IdTypeMax);
    w.setByte(BaseOptions, static_cast<std::uint8_t>(idType));
    w.mac(PageField::UserMAC, page.Base.UserMAC, BaseUserMAC);
    return {w.commit(block), w.allBad()};
}

BlockResult BuildPortBlock(const XbPageValues& page, std::span<std::uint8_t> block)
{
    if (block.size() != PortBlockLen)
        return wrongLength();
    BlockWriter w(block);
    writePortFields(w, page.Port);
    // Comes after writePortFields, which writes the same byte with its Modbus and baud-sync bits;
    // only the cloud bit is changed here.
    w.setByte(PortFlags, withBit(w.byteAt(PortFlags), PortCloudBit, page.CloudEnable));
    return {w.commit(block), w.allBad()};
}

// The cloud bit stays as the block had it, because the XC page has no control for it.
BlockResult BuildPortBlockXC(const XcPageValues& page, std::span<std::uint8_t> block)
{
    if (block.size() != PortBlockLen)
        return wrongLength();
    BlockWriter w(block);
    writePortFields(w, page.Port);
    return {w.commit(block), w.allBad()};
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
    return {w.commit(block), w.allBad()};
}

// Lays the page over copies of the module's own replies, so that what the page cannot show goes
// back as it was read. The blocks are built in the order base, port, cloud, and the first one that
// fails ends the build with its bad field. The caller's replies are not changed, and the cloud
// block stays unset without withCloud.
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
        // With no cloud reply to build on, the page is laid over zeros. A reply of another length
        // is refused by BuildCloudBlock as BlockLength.
        blocks->cloud = cloudReply.value_or(Bytes(CloudBlockLen, 0));
        if (auto r = BuildCloudBlock(page, *blocks->cloud); !r)
            return *r.badField;
    }
    // Dereferencing the moved optional moves the blocks into the variant instead of copying them.
    return *std::move(blocks);
}

// Same steps as for XB, without a cloud block: a reply of the wrong size gives BlockLength, then
// base and port are built in turn.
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

namespace {

// Adds to the end, so the fields of the blocks built earlier come first.
void append(std::vector<PageField>& all, const BlockResult& result)
{
    all.insert(all.end(), result.badFields.begin(), result.badFields.end());
}

}  // namespace

namespace {

// An address the one address check refuses is marked as a field that does not convert, in its
// place among the base block's fields.
void addAddressRefusal(std::vector<PageField>& all, const std::optional<RefusedPageAddress>& refused)
{
    if (!refused || std::find(all.begin(), all.end(), refused->field) != all.end())
        return;
    all.push_back(refused->field);
    std::sort(all.begin(), all.end());
}

}  // namespace

std::vector<PageField> XbFieldsNotConverting(const XbPageValues& page, const Bytes& paramReply,
                                             const std::optional<Bytes>& cloudReply, bool withCloud)
{
    auto blocks = blocksOfReply(paramReply);
    if (!blocks)
        return {PageField::BlockLength};
    std::vector<PageField> all;
    const auto address = PageAddressRefusal(page.Base, ByteView(paramReply).first(BaseBlockLen));
    append(all, BuildBaseBlock(page, blocks->base));
    addAddressRefusal(all, address);
    append(all, BuildPortBlock(page, blocks->port));
    if (withCloud) {
        Bytes cloud = cloudReply.value_or(Bytes(CloudBlockLen, 0));
        append(all, BuildCloudBlock(page, cloud));
    }
    return all;
}

std::vector<PageField> XcFieldsNotConverting(const XcPageValues& page, const Bytes& paramReply)
{
    auto blocks = blocksOfReply(paramReply);
    if (!blocks)
        return {PageField::BlockLength};
    std::vector<PageField> all;
    const auto address = PageAddressRefusal(page.Base, ByteView(paramReply).first(BaseBlockLen));
    append(all, BuildBaseBlockXC(page, blocks->base));
    addAddressRefusal(all, address);
    append(all, BuildPortBlockXC(page, blocks->port));
    return all;
}

}  // namespace p7
