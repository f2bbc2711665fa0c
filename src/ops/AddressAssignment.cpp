// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressAssignment.h"

#include "AssignBlocks.h"
#include "AssignTexts.h"
#include "ModuleBatch.h"
#include "Unit_Udp.h"

namespace p7 {

namespace {

// The order of this list fixes every index used later: items_, before_, planned_, found_ and
// written_ all follow plan.assignments(). It takes the plan as an argument because it runs for the
// base class, before plan_ has been constructed.
std::vector<Module> targetsOf(const AddressPlan& plan)
{
    std::vector<Module> out;
    for (const PlanEntry& e : plan.assignments())
        out.push_back(e.module);
    return out;
}

}  // namespace

AddressAssignment::AddressAssignment(TUdpSvr& udp, const AddressPlan& plan, QObject* parent)
    : BatchSource(targetsOf(plan), parent), udp_(udp), plan_(plan)
{
    for (const PlanEntry& e : plan_.assignments()) {
        before_.push_back(e.module);
        planned_.push_back(e.address);
    }
    found_.resize(before_.size());
    written_.resize(before_.size(), false);
    seen_.resize(before_.size(), false);
    collided_.resize(before_.size(), false);
    namesButAnswersFrom_.resize(before_.size());
    searchTimer_.setSingleShot(true);
    connect(&searchTimer_, &QTimer::timeout, this, &AddressAssignment::searchAgain);
}

void AddressAssignment::start()
{
    if (items_.empty()) {
        // Raised from the event loop rather than from inside start(), so a caller that connects
        // right after start() still gets it.
        QTimer::singleShot(0, this, &AddressAssignment::finished);
        return;
    }
    batch_ = new ModuleBatch(udp_, before_, this);
    connect(batch_, &ModuleBatch::itemFinished, this, &AddressAssignment::writeEnded);
    connect(batch_, &ModuleBatch::finished, this, &AddressAssignment::writesEnded);
    // The address blocks never carry the cloud block: a read ends with the parameter reply.
    batch_->runReadThenWrite(AddressBlockBuilder(plan_), CloudReply::NotNeeded);
}

// The batch was built from before_, so its index is also ours. Only a write that succeeded leaves
// its item open; every other outcome ends it here.
void AddressAssignment::writeEnded(int index)
{
    const BatchItem& item = batch_->items()[std::size_t(index)];
    BatchItem& mine = items_[std::size_t(index)];
    mine.verdicts = item.verdicts;
    mine.result = item.result;
    mine.before = item.before;
    if (item.outcome == BatchOutcome::Done) {
        written_[std::size_t(index)] = true;  // its end comes with the search again
        return;
    }
    endItem(index, item.outcome, item.skip, item.detail);
}

void AddressAssignment::writesEnded()
{
    if (cancelled_ || std::none_of(written_.begin(), written_.end(), [](bool w) { return w; })) {
        giveUp();
        return;
    }
    connect(&udp_, &TUdpSvr::OnDeviceFound, this, &AddressAssignment::moduleFound, Qt::UniqueConnection);
    searching_.start();
    roundAnswers_.clear();
    // The last module written needs its restart time before it answers anywhere.
    searchTimer_.start(timing_.restartMs);
}

void AddressAssignment::searchAgain()
{
    if (cancelled_)
        return;
    judgeRound();
    if (isFinished())
        return;
    if (searching_.elapsed() >= qint64(timing_.restartMs) + timing_.findWithinMs) {
        giveUp();
        return;
    }
    emit searchingAgain();
    roundAnswers_.clear();
    udp_.Search();
    searchTimer_.start(timing_.searchEveryMs);
}

void AddressAssignment::moduleFound(const Module& module)
{
    const QString from = module.answerAddress();
    roundAnswers_.add(module);
    for (std::size_t i = 0; i < written_.size(); ++i) {
        if (!written_[i] || module.mac != before_[i].mac)
            continue;
        // With DHCP any address will do; else only the one it was given, as its answers' source.
        if (!planned_[i].isEmpty() && from != planned_[i]) {
            if (module.ip == planned_[i])
                namesButAnswersFrom_[i] = from;
            continue;
        }
        seen_[i] = true;
        found_[i] = from;
        items_[i].target = module;
    }
}

void AddressAssignment::judgeRound()
{
    for (std::size_t i = 0; i < written_.size(); ++i) {
        if (!written_[i] || !seen_[i])
            continue;
        seen_[i] = false;
        written_[i] = false;
        if (const QString why = roundAnswers_.collision(found_[i]); !why.isEmpty())
            collided_[i] = true, endItem(int(i), BatchOutcome::ModuleError, SkipReason::None, why);
        else
            endItem(int(i), BatchOutcome::Done, SkipReason::None, {});
    }
    if (isFinished())
        searchTimer_.stop();
}

void AddressAssignment::giveUp()
{
    searchTimer_.stop();
    disconnect(&udp_, &TUdpSvr::OnDeviceFound, this, &AddressAssignment::moduleFound);
    judgeRound();
    for (std::size_t i = 0; i < written_.size(); ++i) {
        if (!written_[i])
            continue;
        written_[i] = false;
        if (!namesButAnswersFrom_[i].isEmpty())
            endItem(int(i), BatchOutcome::OtherAddress, SkipReason::None,
                    assignText(AssignText::AnswersFromElsewhere).arg(planned_[i], namesButAnswersFrom_[i]));
        else
            endItem(int(i), BatchOutcome::NoAnswer, SkipReason::None, {});
    }
}

void AddressAssignment::cancel()
{
    // Set before the batch is cancelled, because writesEnded reads it, even if the batch finishes
    // inside that call.
    cancelled_ = true;
    if (batch_ && !batch_->isFinished()) {
        batch_->cancel();
        return;  // writesEnded follows once what has left has ended
    }
    giveUp();
}

int AddressAssignment::secondsAllowed() const
{
    // Rounded up to whole seconds: 3000 + 15000 gives 18, 3000 + 15001 gives 19.
    return (timing_.restartMs + timing_.findWithinMs + 999) / 1000;
}

QString AddressAssignment::itemName(int index) const
{
    const std::size_t i = std::size_t(index);
    return found_[i].isEmpty() ? QString() : items_[i].target.nameText();
}

QString AddressAssignment::itemDetail(int index, bool chinese) const
{
    const std::size_t i = std::size_t(index);
    const BatchItem& item = items_[i];
    const bool dhcp = planned_[i].isEmpty();
    if (item.outcome == BatchOutcome::Done)
        return dhcp ? assignText(AssignText::NowOnDhcp, chinese).arg(found_[i])
                    : assignText(AssignText::NowAt, chinese).arg(found_[i]);
    // NoAnswer has two sources. A write sequence that ended Done means the module was written but
    // not found again; anything else is a failure of the read or write itself and gets its text
    // below.
    if (item.outcome == BatchOutcome::NoAnswer && item.result && item.result->kind == RequestKind::WriteSequence &&
        item.result->outcome == RequestOutcome::Done)
        return dhcp ? assignText(AssignText::NotFoundAfterDhcp, chinese).arg(secondsAllowed())
                    : assignText(AssignText::NotFoundAt, chinese).arg(planned_[i]).arg(secondsAllowed());
    if (!item.detail.isEmpty())
        return item.detail;
    if (batch_ && item.result)
        return batch_->itemDetail(index, chinese);
    return {};
}

}  // namespace p7
