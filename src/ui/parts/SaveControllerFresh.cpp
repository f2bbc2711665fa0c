// SPDX-License-Identifier: GPL-3.0-or-later
// The network save over a fresh read: only the fields the user changed on the page go to the
// module, over what it holds now; a module changed since its page was read is asked about.
#include "SaveController.h"

#include "DeviceListView.h"
#include "HistoryRecords.h"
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
    const RequestId read = parts_.udp->Read(row);
    if (!read)
        return;
    draft_ = SaveDraft{row, *origin, page, read};
    parts_.logs->LogOpOk(recordText(RecordText::ReadingBeforeSave).arg(row.macText()));
}

void SaveController::saveReadDone(const RequestResult& result)
{
    SaveDraft draft = std::move(*draft_);
    draft_.reset();
    if (result.outcome == RequestOutcome::LoginRejected) {
        loginRetry_.reset();
        emit loginRejected(result.target);
        return;
    }
    const auto fresh = result.outcome == RequestOutcome::Done && result.reply
                           ? profile::recordsOfReply(result.reply->bytes, result.reply->cloudBytes)
                           : std::nullopt;
    if (!fresh) {
        refuse(recordText(RecordText::ReadBeforeSaveFailed).arg(draft.target.macText()));
        if (const QString detail = RequestDetail(result, CurrentUiLanguage() == UiLanguage::Chinese); !detail.isEmpty())
            refuse(detail);
        return;
    }
    // A cloud reply the page was filled without is not the module's change.
    profile::ModuleRecords origin = draft.origin;
    if (!origin.cloud && !source_.cloudReply)
        origin.cloud = fresh->cloud;
    EditMerge merge = mergeEdits(origin, draft.page, *fresh);
    if (merge.changedOnModule.isEmpty())
        return writeMerged(draft.target, *result.reply, merge);
    parts_.logs->LogOp(recordText(RecordText::ModuleChanged).arg(draft.target.macText(), names(merge.changedOnModule)),
                       logcolour::Red);
    askModuleChanged(draft.target, *result.reply, merge);
}

void SaveController::askModuleChanged(const Module& target, const ParamReply& fresh, const EditMerge& merge)
{
    if (changedQuestion_)
        changedQuestion_->deleteLater();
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
    connect(box, &QMessageBox::buttonClicked, this, [this, box, write, reload, target, fresh, merge](QAbstractButton* b) {
        box->hide();
        if (b == write) {
            writeMerged(target, fresh, merge);
        } else if (b == reload) {
            if (source_.mac != target.mac)
                return;
            fillFromReply(target, fresh);
            emit pageSettled();
        } else {
            parts_.logs->LogOp(recordText(RecordText::SaveCancelled), logcolour::Red);
        }
    });
    changedQuestion_ = box;
    box->open();
}

void SaveController::writeMerged(const Module& target, const ParamReply& fresh, const EditMerge& merge)
{
    auto built = mergedBlocks(target.kind, fresh, merge);
    if (const QString* why = std::get_if<QString>(&built)) {
        refuse(ownText(OwnText::FieldDoesNotConvert) + *why);
        return;
    }
    const BatchBlocks& blocks = std::get<BatchBlocks>(built);
    const bool xc = target.kind == KindXC;
    const std::optional<Bytes> cloud = xc ? std::nullopt : blocks.cloud;
    parts_.logs->LogOpOk(recordText(RecordText::WritingEdited).arg(names(merge.edited)));
    pendingSave_ = parts_.udp->WriteSequence(target, blocks.base, blocks.port, cloud);
    if (!pendingSave_)
        return;
    savedWrite_ = SavedWrite{target, fresh.bytes, fresh.cloudBytes, BatchBlocks{blocks.base, blocks.port, cloud}};
    // The page now stands for what the module holds once the write went: the fresh reply with the
    // user's fields, so a second save builds on that (unless the page moved on to another module).
    if (source_.channel != PageSource::Channel::Network || source_.mac != target.mac)
        return;
    source_.peerIP = fresh.peer;
    source_.paramReply = blocks.base;
    source_.paramReply.insert(source_.paramReply.end(), blocks.port.begin(), blocks.port.end());
    source_.cloudReply = cloud ? cloud : fresh.cloudBytes;
    stale_ = ChangeReason::None;
    markGreyed();
    emit pageSettled();
}

void SaveController::recordChanged(const Module& module, ChangeReason reason)
{
    if (reason == ChangeReason::None || source_.channel != PageSource::Channel::Network || source_.mac != module.mac)
        return;
    // This controller's own save: the page holds what it wrote.
    if (reason == ChangeReason::Written && savedWrite_ && savedWrite_->target.mac == module.mac)
        return;
    stale_ = reason;
    markGreyed();
    parts_.logs->LogOp(recordText(RecordText::PageStale)
                           .arg(module.macText(), changeReasonText(reason, CurrentUiLanguage() == UiLanguage::Chinese)),
                       logcolour::Red);
}

}  // namespace p7
