// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleBatch.h"

#include "Unit_Udp.h"

#include <QTimer>

namespace p7 {

BatchOutcome BatchOutcomeOf(RequestOutcome outcome)
{
    switch (outcome) {
    case RequestOutcome::Done: return BatchOutcome::Done;
    case RequestOutcome::LoginRejected: return BatchOutcome::LoginRejected;
    case RequestOutcome::ModuleError: return BatchOutcome::ModuleError;
    case RequestOutcome::NoAnswer: return BatchOutcome::NoAnswer;
    case RequestOutcome::NotSent: return BatchOutcome::Skipped;
    }
    return BatchOutcome::NoAnswer;
}

ModuleBatch::ModuleBatch(TUdpSvr& udp, std::vector<ModuleTarget> targets, QObject* parent)
    : BatchSource(std::move(targets), parent), udp_(udp)
{
    connect(&udp_, &TUdpSvr::OnRequestDone, this, &ModuleBatch::onRequestDone);
}

void ModuleBatch::track(RequestId id, int index)
{
    itemOf_[id] = index;
}

void ModuleBatch::runCommand(std::uint8_t code, int waitMs)
{
    waitMs_ = waitMs;
    for (int i = 0; i < int(items_.size()); ++i) {
        const RequestId id = udp_.Command(items_[i].target, code, waitMs);
        if (id)
            track(id, i);
        else
            finishItem(i, BatchOutcome::Skipped, SkipReason::NotSupported);
    }
    finishIfEmpty();
}

void ModuleBatch::runReadThenWrite(BlockBuilder build, int waitMs)
{
    build_ = std::move(build);
    waitMs_ = waitMs;
    for (int i = 0; i < int(items_.size()); ++i) {
        const RequestId id = udp_.Read(items_[i].target, waitMs);
        if (id)
            track(id, i);
        else
            finishItem(i, BatchOutcome::Skipped, SkipReason::NotSupported);
    }
    finishIfEmpty();
}

void ModuleBatch::finishIfEmpty()
{
    if (items_.empty())
        QTimer::singleShot(0, this, &ModuleBatch::finished);
}

void ModuleBatch::cancel()
{
    cancelled_ = true;
    std::vector<RequestId> out;
    for (const auto& [id, index] : itemOf_)
        out.push_back(id);
    // Each one cancelled ends with NotSent, which marks its module skipped.
    for (RequestId id : out)
        udp_.CancelIfUnsent(id);
}

void ModuleBatch::onRequestDone(const RequestResult& result)
{
    const auto it = itemOf_.find(result.id);
    if (it == itemOf_.end())
        return;
    const int index = it->second;
    itemOf_.erase(it);
    items_[index].verdicts += result.verdicts;
    if (result.kind != RequestKind::Read || result.outcome != RequestOutcome::Done || !build_) {
        const BatchOutcome outcome = BatchOutcomeOf(result.outcome);
        const SkipReason skip = outcome != BatchOutcome::Skipped ? SkipReason::None
                                : cancelled_                     ? SkipReason::Cancelled
                                                                 : SkipReason::NotSupported;
        finishItem(index, outcome, skip);
        return;
    }
    if (cancelled_)
        return finishItem(index, BatchOutcome::Skipped, SkipReason::Cancelled);
    auto blocks = build_(result.target, *result.reply);
    if (auto* why = std::get_if<QString>(&blocks))
        return finishItem(index, BatchOutcome::Skipped, SkipReason::NotBuilt, *why);
    const BatchBlocks& b = std::get<BatchBlocks>(blocks);
    const RequestId id = udp_.WriteSequence(result.target, b.base, b.port, b.cloud, waitMs_);
    if (!id)
        return finishItem(index, BatchOutcome::Skipped, SkipReason::NotBuilt);
    track(id, index);
}

void ModuleBatch::finishItem(int index, BatchOutcome outcome, SkipReason skip, const QString& detail)
{
    endItem(index, outcome, skip, detail);
}

}  // namespace p7
