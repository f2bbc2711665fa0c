/*
 * Builds the write blocks for an XB or XC module from records and attaches the records those
 * blocks decode to. buildBlocks starts from copies of the module's reply, buildZeroedXbBlocks from
 * zeros. Both fill a page from the records, let the library build the base and then the port block
 * over those bytes, and end in finishBlocks. The first step that fails ends the build with an
 * error text, so a caller gets a complete set or none.
 */
#include "BlockBuild.h"

#include "CtlTexts.h"

#include "ParamBlocks.h"
#include "Unit_ProFun.h"

namespace p7ctl {

namespace {

// Needs a failed result whose badField is set, as it is dereferenced unchecked.
QString fieldError(const p7::BlockResult& result)
{
    // The name is a string_view with no promised terminating zero, so its size goes along to
    // fromUtf8.
    const std::string_view name = p7::RecordFieldName(*result.badField);
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(name.data(), static_cast<int>(name.size())),
                                        ctlText(CtlText::DoesNotFit));
}

std::optional<ModuleRecords> decodeWritten(const BuiltBlocks& blocks)
{
    auto base = p7::DecodeBaseParam(blocks.base);
    auto port = p7::DecodePortParam(blocks.port);
    // Base and port are both required; a cloud block is decoded only if one was built.
    if (!base || !port)
        return std::nullopt;
    ModuleRecords written{*base, *port, std::nullopt};
    if (blocks.cloud)
        written.cloud = p7::DecodeCloudParam(*blocks.cloud);
    return written;
}

std::variant<BuiltBlocks, QString> finishBlocks(BuiltBlocks blocks)
{
    // Runs after the last build step, since it decodes the bytes as they will be sent.
    auto written = decodeWritten(blocks);
    if (!written)
        return QStringLiteral("the blocks do not decode again");
    blocks.written = *written;
    return blocks;
}

p7::XbPageValues xbPage(const ModuleRecords& records)
{
    p7::XbPageValues page;
    p7::FillXbPage(page, records.base, {records.port});
    // Without cloud records the page keeps its default cloud values.
    if (records.cloud)
        p7::FillXbPageCloud(page, {*records.cloud});
    return page;
}

}  // namespace

std::variant<BuiltBlocks, QString> buildBlocks(int devKind, const ReadResult& read,
                                               const ModuleRecords& records, bool withCloud)
{
    BuiltBlocks blocks;
    // The reply holds the base block first and the port block behind it, up to ParamReplyLen; it
    // must be that long already.
    const auto reply = read.paramReply.begin();
    blocks.base.assign(reply, reply + p7::BaseBlockLen);
    blocks.port.assign(reply + p7::BaseBlockLen, reply + p7::ParamReplyLen);

    // XC has its own page type and builders and returns here, so withCloud has no effect and
    // blocks.cloud stays empty.
    if (devKind == p7::KindXC) {
        p7::XcPageValues page;
        p7::FillXcPage(page, records.base, {records.port});
        if (auto r = p7::BuildBaseBlockXC(page, blocks.base); !r)
            return fieldError(r);
        if (auto r = p7::BuildPortBlockXC(page, blocks.port); !r)
            return fieldError(r);
        return finishBlocks(std::move(blocks));
    }

    const p7::XbPageValues page = xbPage(records);
    if (auto r = p7::BuildBaseBlock(page, blocks.base); !r)
        return fieldError(r);
    if (auto r = p7::BuildPortBlock(page, blocks.port); !r)
        return fieldError(r);
    if (withCloud) {
        if (!records.cloud)
            return QStringLiteral("--cloud: the module sent no cloud settings; name CloudId and CloudPswd");
        // With no cloud reply to build on, the block starts as CloudBlockLen zeros.
        blocks.cloud = read.cloudReply.value_or(p7::Bytes(p7::CloudBlockLen, 0));
        if (auto r = p7::BuildCloudBlock(page, *blocks.cloud); !r)
            return fieldError(r);
    }
    return finishBlocks(std::move(blocks));
}

std::variant<BuiltBlocks, QString> buildZeroedXbBlocks(const ModuleRecords& records)
{
    BuiltBlocks blocks;
    // With no reply underneath, a byte the builders do not set is written as zero.
    blocks.base.assign(p7::BaseBlockLen, 0);
    blocks.port.assign(p7::PortBlockLen, 0);
    const p7::XbPageValues page = xbPage(records);
    if (auto r = p7::BuildBaseBlock(page, blocks.base); !r)
        return fieldError(r);
    if (auto r = p7::BuildPortBlock(page, blocks.port); !r)
        return fieldError(r);
    return finishBlocks(std::move(blocks));
}

}  // namespace p7ctl
