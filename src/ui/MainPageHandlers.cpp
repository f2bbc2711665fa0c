// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter pages in the main window: a read shown on the page of its module, and the five
// save buttons, which build the write blocks (or the XA body) from the page on top of the reply
// that filled it and hand them to the UDP service or the serial exchange.
#include "Unit_Main.h"

#include "DeviceListView.h"
#include "MacText.h"
#include "OwnTexts.h"
#include "ParamBlocks.h"
#include "SerialExchange.h"
#include "UiText.h"
#include "Unit_Udp.h"
#include "XaBody.h"
#include "XaPage.h"
#include "XbPage.h"
#include "XcPage.h"

#include <QComboBox>
#include <QLabel>

namespace p7 {

void TFrm_Main::UdpParams(const TBaseParam& base, const TarrComParam& ports, bool fromSerial,
                          int devKind)
{
    PageSource source;
    if (fromSerial) {
        source.channel = PageSource::Channel::Serial;
        source.kind = devKind;
    } else {
        // Only the module the user chose: a late reply, or one of another module, is dropped.
        const auto row = TargetOf(devList_->selectedDevice());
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
        ShowParamPage(PageXB);
        xbPage_->showParams(base, ports);
        source_ = source;
    } else if (devKind == KindXC && !fromSerial) {
        ShowParamPage(PageXC);
        xcPage_->showParams(base, ports);
        source_ = source;
    }
    LogOpOk(langText("lang_ts_Read") + langText("lang_ts_OK"));
}

void TFrm_Main::UdpCloudParams(const TarrCloudParam& cloud, int devKind)
{
    // The cloud reply follows the parameter reply of the same module: it belongs on the page only
    // when it comes from the module whose parameters the page shows.
    if (devKind != KindXB || cloud.size() != 1 || !parts_.udp)
        return;
    const TParamBuf& buf = parts_.udp->ParamBuf();
    if (source_.channel != PageSource::Channel::Network || source_.kind != KindXB ||
        buf.CloudPeer != source_.peerIP)
        return;
    xbPage_->showCloud(cloud);
    source_.cloudReply = buf.cloudReply();
}

void TFrm_Main::ShowXaReply(const XaPageValues& body)
{
    ShowParamPage(PageXA);
    xaPage_->showBody(body);
    source_ = PageSource{PageSource::Channel::Serial, KindXA, {}, {}, {}, std::nullopt};
}

void TFrm_Main::fieldDoesNotConvert(const QString& caption)
{
    LogOp(ownText(OwnText::FieldDoesNotConvert) + caption, logcolour::Red);
}

std::optional<WriteBlocks> TFrm_Main::buildXbBlocks()
{
    const auto read = xbPage_->values();
    if (const PageField* bad = std::get_if<PageField>(&read)) {
        fieldDoesNotConvert(xbPage_->fieldCaption(*bad));
        return std::nullopt;
    }
    const XbPageValues& values = std::get<XbPageValues>(read);
    // A module that sent no cloud reply gets a block of zeros with the ID and code.
    auto built = BuildXbWriteBlocks(values, source_.paramReply, source_.cloudReply, values.CloudEnable);
    if (const PageField* bad = std::get_if<PageField>(&built)) {
        fieldDoesNotConvert(xbPage_->fieldCaption(*bad));
        return std::nullopt;
    }
    return std::get<WriteBlocks>(std::move(built));
}

std::optional<WriteBlocks> TFrm_Main::buildXcBlocks()
{
    const auto read = xcPage_->values();
    if (const PageField* bad = std::get_if<PageField>(&read)) {
        fieldDoesNotConvert(xcPage_->fieldCaption(*bad));
        return std::nullopt;
    }
    auto built = BuildXcWriteBlocks(std::get<XcPageValues>(read), source_.paramReply);
    if (const PageField* bad = std::get_if<PageField>(&built)) {
        fieldDoesNotConvert(xcPage_->fieldCaption(*bad));
        return std::nullopt;
    }
    return std::get<WriteBlocks>(std::move(built));
}

void TFrm_Main::networkSave(const QString& button)
{
    const auto row = TargetOf(devList_->selectedDevice());
    switch (CheckNetworkSave(button.toStdString(), row, source_)) {
    case NetworkSave::NoTarget:
        ShowParamPage(PageNone);
        LogOp(langText("lang_Hint_NoTarget"), logcolour::Red);
        return;
    case NetworkSave::Nothing:
        return;
    case NetworkSave::NotFromThisModule:
        LogOp(ownText(OwnText::SaveNotFromThisModule), logcolour::Red);
        return;
    case NetworkSave::Go:
        break;
    }
    if (!parts_.udp || source_.paramReply.size() != static_cast<std::size_t>(ParamReplyLen))
        return;
    const bool xc = row->kind == KindXC;
    const std::optional<WriteBlocks> blocks = xc ? buildXcBlocks() : buildXbBlocks();
    if (!blocks)
        return;
    const bool started =
        xc ? parts_.udp->WriteSequenceXC(row->ipIndex, row->compactMac, blocks->base, blocks->port)
           : parts_.udp->WriteSequenceXB(row->ipIndex, row->compactMac, blocks->base, blocks->port, blocks->cloud);
    if (!started) {
        LogOp(ownText(OwnText::WriteInProgress), logcolour::Red);
        return;
    }
    // A second save without a new read builds on what was written.
    source_.paramReply = blocks->base;
    source_.paramReply.insert(source_.paramReply.end(), blocks->port.begin(), blocks->port.end());
    if (blocks->cloud)
        source_.cloudReply = blocks->cloud;
}

void TFrm_Main::serialSave(const QString& button)
{
    if (!parts_.serial)
        return;
    if (!SerialSaveAllowed(button.toStdString(), source_)) {
        LogOp(ownText(OwnText::SerialReadFirst), logcolour::Red);
        return;
    }
    parts_.serial->port().setPortName(cbbSelectCom_->currentText());
    if (button == "btn_ComSet") {
        XaPageValues values = xaPage_->values();
        const auto body = EncodeXaBodyOrField(values);
        if (const XaField* bad = std::get_if<XaField>(&body)) {
            const auto* label = findChild<QLabel*>(QString::fromLatin1(XaFieldLabel(*bad)));
            fieldDoesNotConvert(label ? label->text() : QString());
            LogOp("Error", logcolour::Red);
            return;
        }
        parts_.serial->writeXaXc(values);
        xaPage_->setValues(values);  // an empty ID goes as 0 and shows so
        return;
    }
    const auto read = xbPage_->values();
    if (const PageField* bad = std::get_if<PageField>(&read)) {
        fieldDoesNotConvert(xbPage_->fieldCaption(*bad));
        return;
    }
    // On the blocks of the serial reply that filled the page; a second save without a new read
    // builds on what was written.
    if (parts_.serial->writeXb(std::get<XbPageValues>(read), source_.paramReply) &&
        parts_.serial->outcome().converted)
        source_.paramReply = parts_.serial->outcome().xbWrittenBlocks;
}

}  // namespace p7
