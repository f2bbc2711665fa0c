// SPDX-License-Identifier: GPL-3.0-or-later
// The network save over a fresh read: only the fields the user changed on the page go to the
// module, over what it holds now; a module changed since its page was read is asked about.
#include "SaveController.h"

#include "DeviceListView.h"
#include "LogPane.h"
#include "Outcomes.h"
#include "OwnTexts.h"
#include "ParamPane.h"
#include "Profile.h"
#include "RecordTexts.h"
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
    EditMerge merge = mergeEdits(origin, draft.page, *records);
    merge.changedOnModule = profile::differingFields(accepted, *records);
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
    if (changedQuestion_)
        changedQuestion_->deleteLater();
    const Module target = draft.target;
    QString text = recordText(RecordText::ChangedQuestion)
                       .arg(target.macText(), names(merge.changedOnModule), names(merge.edited));
    if (!merge.both.isEmpty())
        text += recordText(RecordText::ChangedBoth).arg(names(merge.both));
    auto* box = new QMessageBox(QMessageBox::Warning, recordText(RecordText::ChangedTitle), text, QMessageBox::NoButton,
                                parts_.pane->window());
    box->setObjectName("msg_ModuleChanged");
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* write = box->addButton(recordText(RecordText::WriteMine), QMessageBox::AcceptRole);
    write->setObjectName("btn_WriteMine");
    QPushButton* reload = box->addButton(recordText(RecordText::ReloadPage), QMessageBox::ResetRole);
    reload->setObjectName("btn_ReloadPage");
    QPushButton* cancel = box->addButton(recordText(RecordText::CancelSave), QMessageBox::RejectRole);
    cancel->setObjectName("btn_CancelSave");
    // Nothing is overwritten unless the user says so: Enter and Escape keep the module as it is.
    box->setDefaultButton(reload);
    box->setEscapeButton(cancel);
    const auto freshRecords = profile::recordsOfReply(fresh.bytes, fresh.cloudBytes);
    connect(box, &QMessageBox::buttonClicked, this,
            [this, box, write, reload, draft, fresh, freshRecords](QAbstractButton* b) {
                box->hide();
                if (b == write && freshRecords && !saveBatch_) {
                    // The module as this read found it is accepted; if it changed again since,
                    // the user is asked again.
                    SaveDraft again = draft;
                    again.accepted = *freshRecords;
                    runSave(again);
                } else if (b == reload) {
                    if (source_.mac != draft.target.mac)
                        return;
                    fillFromReply(draft.target, fresh);
                    emit pageSettled();
                } else {
                    parts_.logs->LogOp(recordText(RecordText::SaveCancelled), logcolour::Red);
                }
            });
    changedQuestion_ = box;
    box->open();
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
