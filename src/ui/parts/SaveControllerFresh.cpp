// SPDX-License-Identifier: GPL-3.0-or-later
// The saves over a fresh read, over the network and the serial line: only the fields the user
// changed on the page go to the module, over what it holds now; a module changed since its page
// was read is asked about.
#include "SaveController.h"

#include "DeviceListView.h"
#include "LogPane.h"
#include "Outcomes.h"
#include "OwnTexts.h"
#include "ParamPane.h"
#include "Profile.h"
#include "RecordTexts.h"
#include "SerialExchange.h"
#include "SerialTab.h"
#include "XaPage.h"
#include "XbPage.h"
#include "XcPage.h"
#include "Unit_AppLang.h"
#include "Unit_Udp.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace p7 {

namespace {

profile::ModuleRecords recordsOfBlocks(const WriteBlocks& blocks, const std::optional<TCloudParam>& cloud)
{
    Bytes both = blocks.base;
    both.insert(both.end(), blocks.port.begin(), blocks.port.end());
    auto records = profile::recordsOfReply(both, blocks.cloud);
    if (records && !blocks.cloud)
        records->cloud = cloud;
    return records.value_or(profile::ModuleRecords{});
}

QString names(const QStringList& fields)
{
    return fields.join(QStringLiteral(", "));
}

}  // namespace

void SaveController::startSave(const Module& row, const WriteBlocks& blocks)
{
    const auto origin = profile::recordsOfReply(source_.paramReply, source_.cloudReply);
    if (!origin) {
        refuse(ownText(OwnText::SaveNotFromThisModule));
        return;
    }
    const profile::ModuleRecords page = recordsOfBlocks(blocks, origin->cloud);
    // A save with nothing changed writes nothing: the module keeps what it has, whatever that is now.
    if (editedFields(*origin, page).isEmpty()) {
        parts_.logs->LogOpOk(recordText(RecordText::NothingEdited));
        return;
    }
    parts_.logs->LogOpOk(recordText(RecordText::ReadingBeforeSave).arg(row.macText()));
    runSave(SaveDraft{row, *origin, page, *origin});
}

void SaveController::runSave(const SaveDraft& draft)
{
    // The save is an operation of one module like any other: read, then the blocks built on that
    // read; its line in the change history is the batch's.
    changed_.reset();
    auto* batch = new ModuleBatch(*parts_.udp, {draft.target}, this);
    saveBatch_ = batch;
    connect(batch, &ModuleBatch::finished, this, [this, batch, draft] { saveDone(batch, draft); });
    batch->runReadThenWrite([this, draft](const Module&, const ParamReply& fresh) { return saveBlocks(draft, fresh); });
}

std::variant<BatchBlocks, QString> SaveController::saveBlocks(const SaveDraft& draft, const ParamReply& fresh)
{
    auto records = profile::recordsOfReply(fresh.bytes, fresh.cloudBytes);
    if (!records)
        return recordText(RecordText::ReadBeforeSaveFailed).arg(draft.target.macText());
    // A cloud reply the page was filled without is not the module's change.
    profile::ModuleRecords origin = draft.origin, accepted = draft.accepted;
    if (!origin.cloud)
        origin.cloud = records->cloud;
    if (!accepted.cloud)
        accepted.cloud = records->cloud;
    EditMerge merge = mergeEdits(origin, draft.page, accepted, *records);
    if (!merge.changedOnModule.isEmpty()) {
        changed_ = std::make_pair(fresh, merge);
        return recordText(RecordText::ModuleChanged).arg(draft.target.macText(), merge.changedOnModule.join(", "));
    }
    auto built = mergedBlocks(draft.target.kind, fresh, merge);
    if (const QString* why = std::get_if<QString>(&built))
        return ownText(OwnText::FieldDoesNotConvert) + *why;
    BatchBlocks& blocks = std::get<BatchBlocks>(built);
    if (draft.target.kind == KindXC)
        blocks.cloud.reset();
    parts_.logs->LogOpOk(recordText(RecordText::WritingEdited).arg(names(merge.edited)));
    // The page now stands for what the module holds once the write went: the fresh reply with the
    // user's fields, so a second save builds on that (unless the page moved on to another module).
    if (source_.channel == PageSource::Channel::Network && source_.mac == draft.target.mac) {
        source_.peerIP = fresh.peer;
        source_.paramReply = blocks.base;
        source_.paramReply.insert(source_.paramReply.end(), blocks.port.begin(), blocks.port.end());
        source_.cloudReply = blocks.cloud ? blocks.cloud : fresh.cloudBytes;
        showWritten(blocks);
        stale_ = ChangeReason::None;
        markGreyed();
        emit pageSettled();
    }
    return blocks;
}

void SaveController::saveDone(ModuleBatch* batch, const SaveDraft& draft)
{
    // Over once its outcome is in: the next save may go at once.
    batch->deleteLater();
    if (saveBatch_ == batch)
        saveBatch_ = nullptr;
    const BatchItem& item = batch->items().front();
    const bool chinese = CurrentUiLanguage() == UiLanguage::Chinese;
    switch (item.outcome) {
    case BatchOutcome::Done:
        return;
    case BatchOutcome::LoginRejected:
        loginRefused(item.target, false);
        return;
    case BatchOutcome::Skipped:
        if (changed_) {
            const auto [fresh, merge] = *changed_;
            changed_.reset();
            parts_.logs->LogOp(item.detail, logcolour::Red);
            askModuleChanged(draft, fresh, merge);
            return;
        }
        break;
    default:
        break;
    }
    // No write when the read before it got nothing back.
    if (!item.before)
        refuse(recordText(RecordText::ReadBeforeSaveFailed).arg(draft.target.macText()));
    if (const QString detail = batch->itemDetail(0, chinese); !detail.isEmpty())
        refuse(detail);
}

void SaveController::askModuleChanged(const SaveDraft& draft, const ParamReply& fresh, const EditMerge& merge)
{
    const auto freshRecords = profile::recordsOfReply(fresh.bytes, fresh.cloudBytes);
    askChanged(
        draft.target.macText(), merge.changedOnModule, merge.edited, merge.both,
        [this, draft, freshRecords] {
            if (!freshRecords || saveBatch_)
                return;
            // The module as this read found it is accepted; if it changed again since, the user
            // is asked again.
            SaveDraft again = draft;
            again.accepted = *freshRecords;
            runSave(again);
        },
        [this, draft, fresh] {
            if (source_.mac != draft.target.mac)
                return;
            fillFromReply(draft.target, fresh);
            emit pageSettled();
        });
}

void SaveController::showWritten(const BatchBlocks& blocks)
{
    const auto base = DecodeBaseParam(blocks.base);
    const auto port = DecodePortParam(blocks.port);
    if (!base || !port)
        return;
    if (source_.kind == KindXC)
        parts_.pane->xcPage()->showParams(*base, TarrComParam{*port});
    else
        parts_.pane->xbPage()->showParams(*base, TarrComParam{*port});
}

void SaveController::askChanged(const QString& who, const QStringList& changed, const QStringList& edited,
                                const QStringList& both, std::function<void()> writeMine, std::function<void()> reload)
{
    if (changedQuestion_)
        changedQuestion_->deleteLater();
    QString text = recordText(RecordText::ChangedQuestion).arg(who, names(changed), names(edited));
    if (!both.isEmpty())
        text += recordText(RecordText::ChangedBoth).arg(names(both));
    auto* box = new QMessageBox(QMessageBox::Warning, recordText(RecordText::ChangedTitle), text, QMessageBox::NoButton,
                                parts_.pane->window());
    box->setObjectName("msg_ModuleChanged");
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* write = box->addButton(recordText(RecordText::WriteMine), QMessageBox::AcceptRole);
    write->setObjectName("btn_WriteMine");
    QPushButton* reloadButton = box->addButton(recordText(RecordText::ReloadPage), QMessageBox::ResetRole);
    reloadButton->setObjectName("btn_ReloadPage");
    QPushButton* cancel = box->addButton(recordText(RecordText::CancelSave), QMessageBox::RejectRole);
    cancel->setObjectName("btn_CancelSave");
    // Nothing is overwritten unless the user says so: Enter and Escape keep the module as it is.
    box->setDefaultButton(reloadButton);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this,
            [this, box, write, reloadButton, writeMine, reload](QAbstractButton* b) {
                box->hide();
                if (b == write)
                    writeMine();
                else if (b == reloadButton)
                    reload();
                else
                    parts_.logs->LogOp(recordText(RecordText::SaveCancelled), logcolour::Red);
            });
    changedQuestion_ = box;
    box->open();
}

void SaveController::startSerialXaSave(const XaPageValues& values)
{
    // The page as the module would hold it: a value shown another way is no edit.
    const auto page = xaAsHeld(values);
    if (!page)
        return;
    const XaPageValues origin = xaOrigin_.value_or(*page);
    if (mergeXaEdits(origin, *page, origin, origin).edited.isEmpty()) {
        parts_.logs->LogOpOk(recordText(RecordText::NothingEdited));
        return;
    }
    SerialDraft draft;
    draft.xa = true;
    draft.xaOrigin = draft.xaAccepted = origin;
    draft.xaPage = *page;
    runSerialSave(draft);
}

void SaveController::startSerialXbSave(const XbPageValues& values)
{
    // On the blocks of the serial reply that filled the page (or that the last save wrote).
    const auto origin = profile::recordsOfReply(source_.paramReply, std::nullopt);
    if (!origin) {
        refuse(ownText(OwnText::SerialReadFirst));
        return;
    }
    auto built = BuildXbWriteBlocks(values, source_.paramReply, std::nullopt, false);
    if (const PageField* bad = std::get_if<PageField>(&built)) {
        fieldDoesNotConvert(parts_.pane->xbPage()->fieldCaption(*bad));
        return;
    }
    const profile::ModuleRecords page = recordsOfBlocks(std::get<WriteBlocks>(built), std::nullopt);
    if (editedFields(*origin, page).isEmpty()) {
        parts_.logs->LogOpOk(recordText(RecordText::NothingEdited));
        return;
    }
    runSerialSave(SerialDraft{false, {}, {}, {}, *origin, page, *origin});
}

QString SaveController::serialWho() const
{
    return recordText(RecordText::OnSerialPort).arg(parts_.serial->port().portName());
}

void SaveController::runSerialSave(const SerialDraft& draft)
{
    freshXa_.reset();
    freshXb_.reset();
    serialSave_ = draft;
    // Its reply lands in the save (serialXbParams, ShowXaReply); finished() goes on.
    if (!parts_.serial->read(parts_.serialTab->model())) {
        serialSave_.reset();
        return;
    }
    parts_.logs->LogOpOk(recordText(RecordText::ReadingBeforeSave).arg(serialWho()));
}

void SaveController::serialSaveRead()
{
    const SerialDraft draft = *serialSave_;
    serialSave_.reset();
    if (draft.xa && freshXa_)
        return writeSerialXa(draft, *freshXa_);
    if (!draft.xa && freshXb_)
        return writeSerialXb(draft, *freshXb_);
    refuse(recordText(RecordText::ReadBeforeSaveFailed).arg(serialWho()));
}

void SaveController::askSerialChanged(const SerialDraft& draft, const QStringList& changed, const QStringList& edited,
                                      const QStringList& both, std::function<void(SerialDraft&)> accept,
                                      std::function<void()> reload)
{
    refuse(recordText(RecordText::ModuleChanged).arg(serialWho(), names(changed)));
    // Write mine takes the module as this read found it and reads again: changed once more
    // since, it is asked again.
    askChanged(
        serialWho(), changed, edited, both,
        [this, draft, accept] {
            SerialDraft again = draft;
            accept(again);
            runSerialSave(again);
        },
        std::move(reload));
}

void SaveController::writeSerialXa(const SerialDraft& draft, const XaPageValues& fresh)
{
    const XaEditMerge merge = mergeXaEdits(draft.xaOrigin, draft.xaPage, draft.xaAccepted, fresh);
    if (!merge.changedOnModule.isEmpty())
        return askSerialChanged(
            draft, merge.changedOnModule, merge.edited, merge.both,
            [fresh](SerialDraft& again) { again.xaAccepted = fresh; }, [this, fresh] { ShowXaReply(fresh); });
    parts_.logs->LogOpOk(recordText(RecordText::WritingEdited).arg(names(merge.edited)));
    XaPageValues desired = merge.desired;
    if (!parts_.serial->writeXaXc(desired))
        return;
    // The page now shows and stands for what the module holds once the write went: a field the
    // module changed meanwhile is not left showing its old value, for a later save to write back.
    xaOrigin_ = desired;
    parts_.pane->xaPage()->showBody(desired);
}

void SaveController::writeSerialXb(const SerialDraft& draft, const FreshXb& fresh)
{
    const auto records = profile::recordsOfReply(fresh.blocks, std::nullopt);
    if (!records)
        return refuse(recordText(RecordText::ReadBeforeSaveFailed).arg(serialWho()));
    const EditMerge merge = mergeEdits(draft.origin, draft.page, draft.accepted, *records);
    if (!merge.changedOnModule.isEmpty())
        return askSerialChanged(
            draft, merge.changedOnModule, merge.edited, merge.both,
            [records](SerialDraft& again) { again.accepted = *records; },
            [this, fresh] { serialXbParams(fresh.base, fresh.ports, fresh.blocks); });
    ParamReply reply;
    reply.bytes = fresh.blocks;
    auto built = mergedBlocks(KindXB, reply, merge);
    if (const QString* why = std::get_if<QString>(&built))
        return refuse(ownText(OwnText::FieldDoesNotConvert) + *why);
    const BatchBlocks& blocks = std::get<BatchBlocks>(built);
    parts_.logs->LogOpOk(recordText(RecordText::WritingEdited).arg(names(merge.edited)));
    if (!parts_.serial->writeXbBlocks(blocks.base, blocks.port))
        return;
    // As for XA; a second save builds on what was written.
    source_.paramReply = parts_.serial->outcome().xbWrittenBlocks;
    showWritten(blocks);
}

void SaveController::recordChanged(const Module& module, ChangeReason reason)
{
    if (reason == ChangeReason::None || source_.channel != PageSource::Channel::Network || source_.mac != module.mac)
        return;
    // This controller's own save: the page holds what it wrote.
    if (reason == ChangeReason::Written && saveBatch_ && saveBatch_->items().front().target.mac == module.mac)
        return;
    stale_ = reason;
    markGreyed();
    parts_.logs->LogOp(recordText(RecordText::PageStale)
                           .arg(module.macText(), changeReasonText(reason, CurrentUiLanguage() == UiLanguage::Chinese)),
                       logcolour::Red);
}

}  // namespace p7
