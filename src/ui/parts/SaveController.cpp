// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveController.h"

#include "DeviceListModel.h"
#include "DeviceListView.h"
#include "LogPane.h"
#include "Outcomes.h"
#include "Unit_AppLang.h"
#include "OwnTexts.h"
#include "RecordTexts.h"
#include "ParamPane.h"
#include "SerialExchange.h"
#include "SerialTab.h"
#include "UiText.h"
#include "Unit_Udp.h"
#include "XaBody.h"
#include "XaPage.h"
#include "XbPage.h"
#include "XcPage.h"
#include "FieldMarks.h"
#include "FieldRules.h"
#include "WindowTexts.h"
#include "UdpDatagrams.h"

#include <algorithm>

#include <QGraphicsOpacityEffect>


namespace p7 {

SaveController::SaveController(const Parts& parts, QObject* parent) : QObject(parent), parts_(parts)
{
    if (parts_.registry)
        connect(parts_.registry, &ModuleRegistry::recordChanged, this, &SaveController::recordChanged);
    if (parts_.serial)
        connect(parts_.serial, &SerialExchange::finished, this, [this] {
            if (serialSave_)
                serialSaveRead();
        });
}

void SaveController::readRow(const Module& row)
{
    if (!parts_.udp)
        return;
    if (pendingRead_)
        parts_.udp->Cancel(pendingRead_);
    pendingRead_ = parts_.udp->Read(row);
    readModule_ = row;
    selectionChanged();
}

void SaveController::lv_DevClick()
{
    const auto row = parts_.devices->selectedModule();
    if (!row) {
        emit pageWanted(PageNone);
        return;
    }
    parts_.logs->LogOpOk(langText("lang_ts_Read") + " [ Mac : " + row->macText() + " ]");
    switch (ReadCommandFor(row->kind)) {
    case ReadCommand::Incompatible:
        // A module of the series whose firmware is older than what the program configures.
        emit pageWanted(PageNone);
        parts_.logs->LogOp(windowText(WindowText::ReadUnsupported).arg(row->version).arg(udp::MinSupportedVersion),
                           logcolour::Red);
        break;
    case ReadCommand::Read:
        readRow(*row);
        break;
    case ReadCommand::None:
        break;
    }
}

void SaveController::loginRefused(const Module& module, bool readAgain)
{
    // The one part that handles a refused login asks for it; its OK reads this module again (a
    // read), once.
    if (!loginAsker_) {
        emit loginRejected(module);
        return;
    }
    std::function<void()> retry;
    if (readAgain)
        retry = [this, module] {
            if (parts_.devices->selectModule(module))
                lv_DevClick();
        };
    loginAsker_({module}, std::move(retry));
}

void SaveController::serialParams(const TBaseParam& base, const TarrComParam& ports)
{
    emit pageWanted(PageXB);
    parts_.pane->xbPage()->showParams(base, ports);
    setPageSource(PageSource{PageSource::Channel::Serial, KindXB, {}, {}, {}, std::nullopt});
    parts_.logs->LogOpOk(langText("lang_ts_Read") + langText("lang_ts_OK"));
}

void SaveController::serialXbParams(const TBaseParam& base, const TarrComParam& ports, const Bytes& blocks)
{
    // The read before a serial save: its reply is the save's, the page stays as the user left it.
    if (serialSave_) {
        freshXb_ = FreshXb{base, ports, blocks};
        return;
    }
    serialParams(base, ports);
    source_.paramReply = blocks;
}

void SaveController::UdpReadReply(RequestId id, const Module& target, const ParamReply& reply)
{
    // Only the read the user last asked for fills the page, once: a late copy of the reply (a
    // module answering on two of the PC's addresses) never replaces what the user has typed since.
    if (id == 0 || id != pendingRead_ || (reply.kind != KindXB && reply.kind != KindXC))
        return;
    fillFromReply(target, reply);
    emit pageSettled();
}

void SaveController::fillFromReply(const Module& target, const ParamReply& reply)
{
    PageSource source;
    source.channel = PageSource::Channel::Network;
    source.kind = reply.kind;
    source.mac = target.mac;
    source.peerIP = reply.peer;
    source.paramReply = reply.bytes;
    const TarrComParam ports{reply.port};
    if (reply.kind == KindXB) {
        emit pageWanted(PageXB);
        parts_.pane->xbPage()->showParams(reply.base, ports);
        // The cloud fields are this module's or none: its own cloud reply may follow.
        parts_.pane->xbPage()->showNoCloud();
        if (reply.cloud && reply.cloudBytes) {
            parts_.pane->xbPage()->showCloud(TarrCloudParam{*reply.cloud});
            source.cloudReply = reply.cloudBytes;
        }
    } else {
        emit pageWanted(PageXC);
        parts_.pane->xcPage()->showParams(reply.base, ports);
    }
    setPageSource(source);
    parts_.logs->LogOpOk(langText("lang_ts_Read") + langText("lang_ts_OK"));
}

void SaveController::UdpReadCloud(RequestId id, const Module&, const ParamReply& reply)
{
    if (id == 0 || id != pendingRead_ || !reply.cloud || !reply.cloudBytes)
        return;
    if (source_.channel != PageSource::Channel::Network || source_.kind != KindXB ||
        reply.peer != source_.peerIP)
        return;
    parts_.pane->xbPage()->showCloud(TarrCloudParam{*reply.cloud});
    source_.cloudReply = reply.cloudBytes;
    emit pageSettled();
}

void SaveController::requestDone(const RequestResult& result)
{
    if (result.id != pendingRead_)
        return;
    pendingRead_ = 0;
    readModule_.reset();
    switch (result.outcome) {
    case RequestOutcome::NoAnswer:
    case RequestOutcome::OtherAddress:
        refuse(ownText(OwnText::ReadNoAnswer) + result.target.macText());
        if (const QString detail = RequestDetail(result, CurrentUiLanguage() == UiLanguage::Chinese); !detail.isEmpty())
            refuse(detail);
        break;
    case RequestOutcome::LoginRejected:
        loginRefused(result.target, true);
        break;
    default:
        break;
    }
    // The page was not filled: say whose it still is.
    if (otherModule_)
        parts_.logs->LogOp(pageOwnerText(), logcolour::Red);
}

void SaveController::setPageSource(const PageSource& source)
{
    source_ = source;
    stale_ = ChangeReason::None;
    selectionChanged();
}

void SaveController::selectionChanged()
{
    // Only a page read over the network belongs to a row; a serial read is the cable's module.
    // With no row or several selected there is no row whose page it could be (a save would not
    // go), so it is greyed too.
    const auto row = parts_.devices->selectedModule();
    markOtherModule(source_.channel == PageSource::Channel::Network && (!row || !PageIsFromRow(source_, *row)));
}

void SaveController::markOtherModule(bool other)
{
    otherModule_ = other;
    markGreyed();
}

void SaveController::markGreyed()
{
    const bool other = otherModule_ || stale_ != ChangeReason::None;
    for (int page : {PageXB, PageXC}) {
        QWidget* built = parts_.pane->builtPage(page);
        if (!built)
            continue;
        // Greyed but not disabled: a save pressed on it still says why it does not go.
        if (!other) {
            built->setGraphicsEffect(nullptr);
        } else if (!built->graphicsEffect()) {
            auto* effect = new QGraphicsOpacityEffect(built);
            effect->setOpacity(0.45);
            built->setGraphicsEffect(effect);
        }
        built->setProperty("otherModule", otherModule_);
        built->setProperty("staleReason", int(stale_));
        // Why a stale page is greyed, where the user looks.
        built->setToolTip(stale_ == ChangeReason::None
                              ? QString()
                              : recordText(RecordText::PageStale)
                                    .arg(QString::fromStdString(source_.mac.text()),
                                         changeReasonText(stale_, CurrentUiLanguage() == UiLanguage::Chinese))
                                    .trimmed());
    }
}

QString SaveController::pageOwnerText() const
{
    return ownText(OwnText::PageOfAnotherModule).arg(QString::fromStdString(source_.mac.text()), source_.peerIP);
}

void SaveController::refuse(const QString& line)
{
    parts_.logs->LogOp(line, logcolour::Red);
}

void SaveController::ShowXaReply(const XaPageValues& body)
{
    if (serialSave_) {
        freshXa_ = body;
        return;
    }
    emit pageWanted(PageXA);
    parts_.pane->xaPage()->showBody(body);
    xaOrigin_ = body;
    source_ = PageSource{PageSource::Channel::Serial, KindXA, {}, {}, {}, std::nullopt};
}

void SaveController::fieldDoesNotConvert(const QString& caption)
{
    parts_.logs->LogOp(ownText(OwnText::FieldDoesNotConvert) + caption, logcolour::Red);
}

namespace {

// The fields that did not read and those the builders refused, once each, in page-field order.
std::vector<PageField> together(std::vector<PageField> unreadable, const std::vector<PageField>& refused)
{
    for (PageField f : refused)
        if (std::find(unreadable.begin(), unreadable.end(), f) == unreadable.end())
            unreadable.push_back(f);
    std::sort(unreadable.begin(), unreadable.end());
    return unreadable;
}

}  // namespace

void SaveController::refuseFields(QWidget* page, int kind, const std::vector<PageField>& fields,
                                  const std::function<QString(PageField)>& caption)
{
    // Every refusal of this save at once, each saying what its field takes.
    for (PageField field : fields)
        parts_.logs->LogOp(windowText(WindowText::BadValue).arg(caption(field), fieldRuleText(field)), logcolour::Red);
    MarkBadFields(page, DevKind(kind), fields);
}

std::optional<WriteBlocks> SaveController::buildXbBlocks()
{
    XbPage* page = parts_.pane->xbPage();
    ClearFieldMarks(page);
    std::vector<PageField> unreadable;
    const XbPageValues values = page->valuesAsTyped(&unreadable);
    const std::vector<PageField> bad = together(
        unreadable, XbFieldsNotConverting(values, source_.paramReply, source_.cloudReply, values.CloudEnable));
    if (!bad.empty()) {
        refuseFields(page, KindXB, bad, [page](PageField f) { return page->fieldCaption(f); });
        return std::nullopt;
    }
    // A module that sent no cloud reply gets a block of zeros with the ID and code as typed; a
    // placeholder left in a field would write zeros the user never chose.
    if (values.CloudEnable && !source_.cloudReply) {
        for (PageField field : page->cloudFieldsAtPlaceholder()) {
            refuse(ownText(OwnText::CloudPlaceholder) + page->fieldCaption(field));
            MarkBadFields(page, KindXB, {field});
            return std::nullopt;
        }
    }
    auto built = BuildXbWriteBlocks(values, source_.paramReply, source_.cloudReply, values.CloudEnable);
    if (const PageField* badField = std::get_if<PageField>(&built)) {
        fieldDoesNotConvert(page->fieldCaption(*badField));
        return std::nullopt;
    }
    return std::get<WriteBlocks>(std::move(built));
}

std::optional<WriteBlocks> SaveController::buildXcBlocks()
{
    XcPage* page = parts_.pane->xcPage();
    ClearFieldMarks(page);
    std::vector<PageField> unreadable;
    const XcPageValues values = page->valuesAsTyped(&unreadable);
    const std::vector<PageField> bad = together(unreadable, XcFieldsNotConverting(values, source_.paramReply));
    if (!bad.empty()) {
        refuseFields(page, KindXC, bad, [page](PageField f) { return page->fieldCaption(f); });
        return std::nullopt;
    }
    auto built = BuildXcWriteBlocks(values, source_.paramReply);
    if (const PageField* badField = std::get_if<PageField>(&built)) {
        fieldDoesNotConvert(page->fieldCaption(*badField));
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
    const auto row = parts_.devices->selectedModule();
    switch (CheckNetworkSave(button, row, source_)) {
    case NetworkSave::NoTarget:
        emit pageWanted(PageNone);
        parts_.logs->LogOp(langText("lang_Hint_NoTarget"), logcolour::Red);
        return;
    case NetworkSave::Nothing:  // the page is of another kind than the row: not its module's either
    case NetworkSave::NotFromThisModule:
        refuse(ownText(OwnText::SaveNotFromThisModule));
        if (source_.channel == PageSource::Channel::Network)
            refuse(pageOwnerText());
        return;
    case NetworkSave::Go:
        break;
    }
    if (!parts_.udp)
        return;
    if (source_.paramReply.size() != static_cast<std::size_t>(ParamReplyLen)) {
        refuse(ownText(OwnText::SaveNotFromThisModule));
        return;
    }
    if (saveBatch_ && !saveBatch_->isFinished()) {
        refuse(ownText(OwnText::WriteInProgress));
        return;
    }
    // Every save carries the base block: to a MAC several modules answer under it would copy one
    // identity onto all of them.
    if (const QString why = SharedMacWriteRefusal(parts_.devices->deviceModel()->shared(), *row); !why.isEmpty()) {
        refuse(why);
        return;
    }
    const bool xc = row->kind == KindXC;
    const std::optional<WriteBlocks> blocks = xc ? buildXcBlocks() : buildXbBlocks();
    if (!blocks)
        return;
    startSave(*row, *blocks);
}

bool SaveController::serialSaveAllowed(SaveButton button)
{
    if (!parts_.serial)
        return false;
    if (!SerialSaveAllowed(button, source_)) {
        parts_.logs->LogOp(ownText(OwnText::SerialReadFirst), logcolour::Red);
        return false;
    }
    parts_.serial->port().setPortName(parts_.serialTab->selectedPort());
    return true;
}

void SaveController::btn_ComSetClick()
{
    if (!serialSaveAllowed(SaveButton::XASerial))
        return;
    XaPage* page = parts_.pane->xaPage();
    XaPageValues values = page->values();
    const auto body = EncodeXaBodyOrField(values);
    if (const XaField* bad = std::get_if<XaField>(&body)) {
        fieldDoesNotConvert(page->fieldCaption(*bad));
        parts_.logs->LogOp("Error", logcolour::Red);
        return;
    }
    startSerialXaSave(values);
}

void SaveController::btn_XBComSetClick()
{
    if (!serialSaveAllowed(SaveButton::XBSerial))
        return;
    XbPage* page = parts_.pane->xbPage();
    ClearFieldMarks(page);
    std::vector<PageField> unreadable;
    const XbPageValues typed = page->valuesAsTyped(&unreadable);
    if (const auto bad = together(unreadable, XbFieldsNotConverting(typed, source_.paramReply, std::nullopt, false));
        !bad.empty() && source_.paramReply.size() == static_cast<std::size_t>(ParamReplyLen)) {
        refuseFields(page, KindXB, bad, [page](PageField f) { return page->fieldCaption(f); });
        return;
    }
    const auto read = page->values();
    if (const PageField* bad = std::get_if<PageField>(&read)) {
        fieldDoesNotConvert(page->fieldCaption(*bad));
        return;
    }
    startSerialXbSave(std::get<XbPageValues>(read));
}

}  // namespace p7
