// SPDX-License-Identifier: GPL-3.0-or-later
// What a results view needs of an operation on many modules, whatever the operation: one item per
// module with its outcome, a signal as each ends and when all have, and a cancel that stops what
// has not begun. A batch of UDP requests (ModuleBatch) and a queue of firmware upgrades
// (UpgradeQueue) both give their results in this shape.
#pragma once

#include "ModuleRequest.h"

#include <QObject>
#include <QString>

#include <optional>

#include <vector>

namespace p7 {

enum class BatchOutcome {
    Waiting,        // not over yet
    Done,
    LoginRejected,
    ModuleError,
    NoAnswer,
    Skipped,        // nothing was sent to it: its reason in skip (and detail)
    OtherAddress,   // it answered from another address than the one it was found at
    Unsure,         // more answers came from its address than went to it: what it did is unknown
};

// Why a module was skipped.
enum class SkipReason {
    None,
    NotSupported,  // a kind that takes no commands (firmware too old, unknown)
    Cancelled,     // the operation was cancelled before anything was sent to it
    NotBuilt,      // what it was to be sent could not be made: the reason in the detail
};

struct BatchItem {
    Module target;
    BatchOutcome outcome = BatchOutcome::Waiting;
    SkipReason skip = SkipReason::None;
    QString detail;  // why, in words, when the outcome alone does not say
    QList<Verdict> verdicts;  // what the module said
    // The last request's result: which blocks a write sequence got through, whether it was
    // stopped before its restart, which other addresses answered.
    std::optional<RequestResult> result;
    // What a read found on the module before anything was written to it.
    std::optional<ParamReply> before;
    // Its change-history line could not be written: the file and why (a local failure).
    QString historyError;
};

class BatchSource : public QObject {
    Q_OBJECT
public:
    // One item per target, in their order, each Waiting.
    explicit BatchSource(std::vector<Module> targets, QObject* parent = nullptr);

    const std::vector<BatchItem>& items() const { return items_; }
    int finishedCount() const { return finished_; }
    bool isFinished() const { return finished_ == int(items_.size()); }
    // What has not begun is skipped (Cancelled); what has begun runs to its end.
    virtual void cancel() = 0;
    // What an item's outcome does not say, in the language asked (the operation's own words):
    // empty when the outcome says it all.
    virtual QString itemDetail(int index, bool chinese) const;
    // An operation that puts firmware into modules: its items have a transfer in progress and
    // a version after (a results view shows both).
    virtual bool upgradesFirmware() const { return false; }
    // How far an item's transfer has come, 0 to 100; -1 when it never began.
    virtual int itemPercent(int index) const { (void)index; return -1; }
    // The version the module was found again with after the operation: 0 while not known,
    // -1 when it was looked for and not found.
    virtual int itemVersionAfter(int index) const { (void)index; return 0; }
    // The module's name once the operation has changed it (an assignment's new name, as the
    // module answers with it): empty when the name it had is still its name.
    virtual QString itemName(int index) const
    {
        (void)index;
        return {};
    }

signals:
    void itemFinished(int index);
    // What is known of an item changed before or after its end (its progress, its version after).
    void itemChanged(int index);
    // Its change-history line was refused (its historyError says why), when it was to be written.
    void historyRefused(int index);
    void finished();

protected:
    // Ends item index, once: its outcome, its line in the change history, itemFinished, and
    // finished after the last.
    void endItem(int index, BatchOutcome outcome, SkipReason skip, const QString& detail);
    // The change history's line of an item whose part has just ended: the one place it is
    // written, for every operation. Nothing by default (a read changes nothing).
    virtual void recordHistory(int index) { (void)index; }

    std::vector<BatchItem> items_;

private:
    int finished_ = 0;
};

}  // namespace p7
