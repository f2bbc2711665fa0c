// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter pages in the main window: a read shown on the page of its module, and the five
// save buttons, which build the write blocks (or the XA body) from the page on top of the reply
// that filled it and hand them to the UDP service or the serial exchange.
#include "Unit_Main.h"

#include "DeviceListView.h"
#include "LogPane.h"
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
    if (!fromSerial)
        return;  // network replies come with their read: UdpReadReply
    if (devKind != KindXB)
        return;
    ShowParamPage(PageXB);
    xbPage_->showParams(base, ports);
    source_ = PageSource{PageSource::Channel::Serial, devKind, {}, {}, {}, std::nullopt};
    LogOpOk(langText("lang_ts_Read") + langText("lang_ts_OK"));
}

void TFrm_Main::UdpReadReply(RequestId id, const ModuleTarget& target, const ParamReply& reply)
{
    // Only the read the user last asked for fills the page, once: a late copy of the reply (a
    // module answering on two of the PC's addresses) never replaces what the user has typed since.
    if (id == 0 || id != pendingRead_)
        return;
    const int kind = reply.kind;
    if (kind != KindXB && kind != KindXC)
        return;
    PageSource source;
    source.channel = PageSource::Channel::Network;
    source.kind = kind;
    source.compactMac = QString::fromStdString(CompactMacText(target.mac.toStdString()));
    source.peerIP = reply.peer;
    source.paramReply = reply.bytes;
    const TarrComParam ports{reply.port};
    if (kind == KindXB) {
        ShowParamPage(PageXB);
        xbPage_->showParams(reply.base, ports);
        // The cloud fields are this module's or none: its own cloud reply may follow.
        xbPage_->showNoCloud();
    } else {
        ShowParamPage(PageXC);
        xcPage_->showParams(reply.base, ports);
    }
    source_ = source;
    LogOpOk(langText("lang_ts_Read") + langText("lang_ts_OK"));
}

void TFrm_Main::UdpReadCloud(RequestId id, const ModuleTarget&, const ParamReply& reply)
{
    if (id == 0 || id != pendingRead_ || !reply.cloud || !reply.cloudBytes)
        return;
    if (source_.channel != PageSource::Channel::Network || source_.kind != KindXB ||
        reply.peer != source_.peerIP)
        return;
    xbPage_->showCloud(TarrCloudParam{*reply.cloud});
    source_.cloudReply = reply.cloudBytes;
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
    // A module that sent no cloud reply gets a block of zeros with the ID and code as typed; a
    // placeholder left in a field would write zeros the user never chose.
    if (values.CloudEnable && !source_.cloudReply) {
        for (PageField field : xbPage_->cloudFieldsAtPlaceholder()) {
            LogOp(ownText(OwnText::CloudPlaceholder) + xbPage_->fieldCaption(field), logcolour::Red);
            return std::nullopt;
        }
    }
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
    if (pendingSave_ && parts_.udp->isPending(pendingSave_)) {
        LogOp(ownText(OwnText::WriteInProgress), logcolour::Red);
        return;
    }
    const bool xc = row->kind == KindXC;
    const std::optional<WriteBlocks> blocks = xc ? buildXcBlocks() : buildXbBlocks();
    if (!blocks)
        return;
    parts_.udp->setLogin({LoginUser, LoginPassword});
    pendingSave_ = parts_.udp->WriteSequence(ModuleTargetOf(*row), blocks->base, blocks->port,
                                             xc ? std::nullopt : blocks->cloud);
    if (!pendingSave_)
        return;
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
    parts_.serial->writeXb(std::get<XbPageValues>(read));
}

}  // namespace p7
