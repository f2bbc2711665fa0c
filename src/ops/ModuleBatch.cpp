// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleBatch.h"

#include "HistoryRecords.h"
#include "Outcomes.h"
#include "Unit_Udp.h"

#include <QTimer>

namespace p7 {

// Runs a command, a read or a read followed by a write over a list of modules, and turns the
// service's signals back into one outcome per item. Each request started is entered in itemOf_
// under its id; the two slots look the id up there and pass over ids that are not in it. When a
// builder is set, a finished read leads on to a write of the same item under a new id. An item
// ends through endItem, either in the loop that starts the requests or when its last request is
// done.
ModuleBatch::ModuleBatch(TUdpSvr& udp, std::vector<Module> targets, QObject* parent)
    : BatchSource(std::move(targets), parent), udp_(udp)
{
    connect(&udp_, &TUdpSvr::OnRequestDone, this, &ModuleBatch::onRequestDone);
    connect(&udp_, &TUdpSvr::OnVerdict, this, &ModuleBatch::onVerdict);
}

void ModuleBatch::track(RequestId id, int index)
{
    itemOf_[id] = index;
}

void ModuleBatch::runCommand(std::uint8_t code)
{
    for (int i = 0; i < int(items_.size()); ++i) {
        const RequestId id = udp_.Command(items_[i].target, code);
        // Without an id there is no request whose end could close the item, so it is closed at
        // once.
        if (id)
            track(id, i);
        else
            endItem(i, BatchOutcome::Skipped, SkipReason::NotSupported, {});
    }
    finishIfEmpty();
}

void ModuleBatch::runRead(const MacAddress& owner)
{
    owner_ = owner;
    // The empty builder makes onRequestDone end each item at its read.
    runReadThenWrite({});
}

void ModuleBatch::runReadThenWrite(BlockBuilder build, CloudReply cloud)
{
    build_ = std::move(build);
    cloud_ = cloud;
    for (int i = 0; i < int(items_.size()); ++i) {
        const RequestId id = udp_.Read(items_[i].target, owner_, cloud_);
        if (id)
            track(id, i);
        else
            endItem(i, BatchOutcome::Skipped, SkipReason::NotSupported, {});
    }
    finishIfEmpty();
}

void ModuleBatch::finishIfEmpty()
{
    // With no items, no request would ever end the batch. The zero timer lets the run call return
    // before finished is emitted.
    if (items_.empty())
        QTimer::singleShot(0, this, &ModuleBatch::finished);
}

void ModuleBatch::cancel()
{
    // Set before the loop, so that items it ends read as Cancelled, not NotSupported. It also
    // keeps a read already under way from leading on to a write.
    cancelled_ = true;
    // The ids are copied first: onRequestDone erases from itemOf_, which would upset a loop over
    // the map itself.
    std::vector<RequestId> out;
    for (const auto& [id, index] : itemOf_)
        out.push_back(id);
    // Each one cancelled ends with NotSent, which marks its module skipped.
    for (RequestId id : out)
        udp_.CancelIfUnsent(id);
}

QString ModuleBatch::itemDetail(int index, bool chinese) const
{
    const BatchItem& item = items_[std::size_t(index)];
    // A text stored with the item, such as the builder's reason, comes first; otherwise the words
    // are made from the last result, in the language asked for now.
    if (!item.detail.isEmpty() || !item.result)
        return item.detail;
    return RequestDetail(*item.result, chinese);
}

void ModuleBatch::onVerdict(RequestId id, const Module&, const Verdict& v)
{
    if (const auto it = itemOf_.find(id); it != itemOf_.end())
        emit verdict(it->second, v);
}

void ModuleBatch::onRequestDone(const RequestResult& result)
{
    const auto it = itemOf_.find(result.id);
    if (it == itemOf_.end())
        return;
    const int index = it->second;
    itemOf_.erase(it);
    BatchItem& item = items_[std::size_t(index)];
    item.verdicts += result.verdicts;
    item.result = result;
    if (result.kind == RequestKind::Read && result.reply)
        item.before = result.reply;
    if (result.kind != RequestKind::Read || result.outcome != RequestOutcome::Done || !build_) {
        const BatchOutcome outcome = BatchOutcomeOf(result.outcome);
        const SkipReason skip = outcome != BatchOutcome::Skipped ? SkipReason::None
                                : cancelled_                     ? SkipReason::Cancelled
                                                                 : SkipReason::NotSupported;
        endItem(index, outcome, skip, {});
        return;
    }
    if (cancelled_)
        return endItem(index, BatchOutcome::Skipped, SkipReason::Cancelled, {});
    auto blocks = build_(result.target, *result.reply);
    if (auto* why = std::get_if<QString>(&blocks))
        return endItem(index, BatchOutcome::Skipped, SkipReason::NotBuilt, *why);
    const BatchBlocks& b = std::get<BatchBlocks>(blocks);
    const RequestId id = udp_.WriteSequence(result.target, b.base, b.port, b.cloud);
    if (!id)
        return endItem(index, BatchOutcome::Skipped, SkipReason::NotBuilt, {});
    written_[index] = b;
    track(id, index);
}

void ModuleBatch::recordHistory(int index)
{
    const BatchItem& item = items_[std::size_t(index)];
    if (!item.result)
        return;
    std::optional<profile::ModuleRecords> before, after;
    if (const auto it = written_.find(index); it != written_.end() && item.before) {
        before = profile::ModuleRecords{item.before->base, item.before->port, item.before->cloud};
        after = history::recordsAfterWrite(*item.before, it->second);
    }
    if (const auto error = history::recordRequest(*item.result, before, after)) {
        items_[std::size_t(index)].historyError = *error;
        emit historyRefused(index);
    }
}

}  // namespace p7
