// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveController.h"

#include "DeviceListView.h"
#include "LogPane.h"
#include "MacText.h"
#include "OwnTexts.h"
#include "ParamPane.h"
#include "SerialExchange.h"
#include "SerialTab.h"
#include "UiText.h"
#include "Unit_Udp.h"
#include "XaBody.h"
#include "XaPage.h"
#include "XbPage.h"
#include "XcPage.h"


namespace p7 {

// Copies the pointers and owns none of them. The pane, device list, serial tab and log pane are
// used without a null check, so they must be set and outlive this object.
SaveController::SaveController(const Parts& parts, QObject* parent) : QObject(parent), parts_(parts)
{
}

void SaveController::UdpParams(const TBaseParam& base, const TarrComParam& ports, bool fromSerial,
                               int devKind)
{
    // Starts empty on each reply, so bytes of an earlier read, the cloud reply included, cannot
    // end up in a later save. source_ is replaced only together with the shown page; a dropped
    // reply leaves both as they were.
    PageSource source;
    if (fromSerial) {
        source.channel = PageSource::Channel::Serial;
        source.kind = devKind;
    } else {
        // Only the module the user chose: a late reply, or one of another module, is dropped.
        const auto row = TargetOf(parts_.devices->selectedDevice());
        // The sender's address comes from the service's buffer; without the service ReplyBelongsTo
        // gets an empty peer.
        const TParamBuf* buf = parts_.udp ? &parts_.udp->ParamBuf() : nullptr;
        const std::string peer = buf ? buf->ParamPeer.toStdString() : std::string();
        if (!row || !ReplyBelongsTo(base.UserMAC, peer, row->mac.toStdString(), row->ip.toStdString()))
            return;
        source.channel = PageSource::Channel::Network;
        source.kind = devKind;
        source.compactMac = row->compactMac;
        source.peerIP = QString::fromStdString(peer);
        if (buf)
            source.paramReply = buf->paramReply();
    }
    if (devKind == KindXB) {
        emit pageWanted(PageXB);
        parts_.pane->xbPage()->showParams(base, ports);
        source_ = source;
    } else if (devKind == KindXC && !fromSerial) {
        emit pageWanted(PageXC);
        parts_.pane->xcPage()->showParams(base, ports);
        source_ = source;
    }
    parts_.logs->LogOpOk(langText("lang_ts_Read") + langText("lang_ts_OK"));
}

void SaveController::serialXbParams(const TBaseParam& base, const TarrComParam& ports, const Bytes& blocks)
{
    // UdpParams must run first: for a serial read it replaces source_ by one without reply bytes,
    // and would wipe blocks stored before it.
    UdpParams(base, ports, true, KindXB);
    source_.paramReply = blocks;
}

void SaveController::UdpCloudParams(const TarrCloudParam& cloud, int devKind)
{
    // The cloud reply follows the parameter reply of the same module: it belongs on the page only
    // when it comes from the module whose parameters the page shows.
    if (devKind != KindXB || cloud.size() != 1 || !parts_.udp)
        return;
    const TParamBuf& buf = parts_.udp->ParamBuf();
    // A serial read since the request has changed the channel in source_, and another module's
    // parameters have changed peerIP, so a late cloud reply stops here.
    if (source_.channel != PageSource::Channel::Network || source_.kind != KindXB ||
        buf.CloudPeer != source_.peerIP)
        return;
    parts_.pane->xbPage()->showCloud(cloud);
    source_.cloudReply = buf.cloudReply();
}

void SaveController::ShowXaReply(const XaPageValues& body)
{
    emit pageWanted(PageXA);
    parts_.pane->xaPage()->showBody(body);
    // No reply bytes are kept, because btn_ComSetClick encodes the XA body from the page values
    // alone.
    source_ = PageSource{PageSource::Channel::Serial, KindXA, {}, {}, {}, std::nullopt};
}

void SaveController::fieldDoesNotConvert(const QString& caption)
{
    parts_.logs->LogOp(ownText(OwnText::FieldDoesNotConvert) + caption, logcolour::Red);
}

// Reading the page and packing the blocks can each stop at a field. Either way the field's caption
// is already logged when nullopt comes back, so the caller just returns.
std::optional<WriteBlocks> SaveController::buildXbBlocks()
{
    XbPage* page = parts_.pane->xbPage();
    const auto read = page->values();
    if (const PageField* bad = std::get_if<PageField>(&read)) {
        fieldDoesNotConvert(page->fieldCaption(*bad));
        return std::nullopt;
    }
    const XbPageValues& values = std::get<XbPageValues>(read);
    // A module that sent no cloud reply gets a block of zeros with the ID and code.
    auto built = BuildXbWriteBlocks(values, source_.paramReply, source_.cloudReply, values.CloudEnable);
    if (const PageField* bad = std::get_if<PageField>(&built)) {
        fieldDoesNotConvert(page->fieldCaption(*bad));
        return std::nullopt;
    }
    return std::get<WriteBlocks>(std::move(built));
}

std::optional<WriteBlocks> SaveController::buildXcBlocks()
{
    XcPage* page = parts_.pane->xcPage();
    const auto read = page->values();
    if (const PageField* bad = std::get_if<PageField>(&read)) {
        fieldDoesNotConvert(page->fieldCaption(*bad));
        return std::nullopt;
    }
    // An XC write has a base and a port part but no cloud part, so source_.cloudReply is not
    // passed.
    auto built = BuildXcWriteBlocks(std::get<XcPageValues>(read), source_.paramReply);
    if (const PageField* bad = std::get_if<PageField>(&built)) {
        fieldDoesNotConvert(page->fieldCaption(*bad));
        return std::nullopt;
    }
    return std::get<WriteBlocks>(std::move(built));
}

void SaveController::btn_XBNetSetClick()
{
    networkSave(SaveButton::XBNet);
}

void SaveController::btn_XCNetSetClick()
{
    networkSave(SaveButton::XCNet);
}

void SaveController::btn_XASetClick()
{
    networkSave(SaveButton::XANet);
}

void SaveController::networkSave(SaveButton button)
{
    const auto row = TargetOf(parts_.devices->selectedDevice());
    // row is dereferenced without a check after this switch, so Go must come only with a selected
    // module.
    switch (CheckNetworkSave(button, row, source_)) {
    case NetworkSave::NoTarget:
        emit pageWanted(PageNone);
        parts_.logs->LogOp(langText("lang_Hint_NoTarget"), logcolour::Red);
        return;
    case NetworkSave::Nothing:
        return;
    case NetworkSave::NotFromThisModule:
        parts_.logs->LogOp(ownText(OwnText::SaveNotFromThisModule), logcolour::Red);
        return;
    case NetworkSave::Go:
        break;
    }
    // The builders lay the page's values over the reply's bytes. A source without a full reply,
    // such as the one ShowXaReply leaves, ends the save without a message.
    if (!parts_.udp || source_.paramReply.size() != static_cast<std::size_t>(ParamReplyLen))
        return;
    const bool xc = row->kind == KindXC;
    const std::optional<WriteBlocks> blocks = xc ? buildXcBlocks() : buildXbBlocks();
    if (!blocks)
        return;
    // source_ changes only once the sequence has started; after a refusal the page can be saved
    // again on the same bytes.
    const bool started =
        xc ? parts_.udp->WriteSequenceXC(row->ipIndex, row->compactMac, blocks->base, blocks->port)
           : parts_.udp->WriteSequenceXB(row->ipIndex, row->compactMac, blocks->base, blocks->port, blocks->cloud);
    if (!started) {
        parts_.logs->LogOp(ownText(OwnText::WriteInProgress), logcolour::Red);
        return;
    }
    // A second save without a new read builds on what was written.
    source_.paramReply = blocks->base;
    // Base first, then ports: the next save puts this through the length check above, so the two
    // parts together must again be ParamReplyLen bytes long.
    source_.paramReply.insert(source_.paramReply.end(), blocks->port.begin(), blocks->port.end());
    if (blocks->cloud)
        source_.cloudReply = blocks->cloud;
}

bool SaveController::serialSaveAllowed(SaveButton button)
{
    if (!parts_.serial)
        return false;
    if (!SerialSaveAllowed(button, source_)) {
        parts_.logs->LogOp(ownText(OwnText::SerialReadFirst), logcolour::Red);
        return false;
    }
    // Set just before the write, because the user may have chosen another port since the page was
    // read.
    parts_.serial->port().setPortName(parts_.serialTab->selectedPort());
    return true;
}

void SaveController::btn_ComSetClick()
{
    if (!serialSaveAllowed(SaveButton::XASerial))
        return;
    XaPage* page = parts_.pane->xaPage();
    XaPageValues values = page->values();
    // The encoding only serves as a test here, so that a bad field is named before anything is
    // written; writeXaXc gets the values, not these bytes.
    const auto body = EncodeXaBodyOrField(values);
    if (const XaField* bad = std::get_if<XaField>(&body)) {
        fieldDoesNotConvert(page->fieldCaption(*bad));
        parts_.logs->LogOp("Error", logcolour::Red);
        return;
    }
    parts_.serial->writeXaXc(values);
    page->setValues(values);  // an empty ID goes as 0 and shows so
}

void SaveController::btn_XBComSetClick()
{
    if (!serialSaveAllowed(SaveButton::XBSerial))
        return;
    XbPage* page = parts_.pane->xbPage();
    // Only a write that succeeds and reports converted replaces the bytes in source_; after
    // another outcome the next save builds on the previous ones.
    const auto read = page->values();
    if (const PageField* bad = std::get_if<PageField>(&read)) {
        fieldDoesNotConvert(page->fieldCaption(*bad));
        return;
    }
    // On the blocks of the serial reply that filled the page; a second save without a new read
    // builds on what was written.
    if (parts_.serial->writeXb(std::get<XbPageValues>(read), source_.paramReply) &&
        parts_.serial->outcome().converted)
        source_.paramReply = parts_.serial->outcome().xbWrittenBlocks;
}

}  // namespace p7
