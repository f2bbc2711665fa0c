// SPDX-License-Identifier: GPL-3.0-or-later
// A written or upgraded module looked for again after its restart: by broadcast, and at its own
// address when a unicast search found it (beyond a router no broadcast reaches it), until it
// answers where and with the version it should, or its time is up. Each search is judged once it
// is over: a module moved to an address another module answers from too fails, and so does every
// module of the run written that answers there.
#include "FleetRun.h"

#include "FleetTexts.h"
#include "HistoryRecords.h"

#include "Profile.h"

#include "Unit_Udp.h"

#include <QTimer>

namespace p7 {

void FleetRun::awaitAgain(int index, Refind refind)
{
    refinds_[index] = refind;
    lastRefind_[index] = refind;
    if (!refindTimer_->isActive())
        refindTimer_->start();
}

void FleetRun::judgeRefindRound()
{
    std::vector<std::pair<int, Module>> found;
    for (auto& [index, r] : refinds_) {
        if (r.foundAt)
            found.emplace_back(index, *r.foundAt);
        else if (!r.seenAt.isEmpty() &&
                 refindAnswers_.sharedBy(r.seenAt).contains(QString::fromStdString(modules_[std::size_t(index)].mac.text())))
            r.seenShared = refindAnswers_.collision(r.seenAt);
    }
    for (const auto& [index, module] : found) {
        const auto it = refinds_.find(index);
        if (it == refinds_.end())
            continue;  // failed meanwhile, beside another module at its address
        // Where it is, is where it answers from: alone there, when it was moved there.
        if (const QString why = refindAnswers_.collision(module.answerAddress()); it->second.moves && !why.isEmpty()) {
            modules_[std::size_t(index)].found = module;
            failAllAt(module.answerAddress(), why);
            continue;
        }
        foundAgain(index, module);
    }
    refindAnswers_.clear();
}

void FleetRun::failAllAt(const QString& address, const QString& why)
{
    // Every module of the run written that answers there fails, not only the one that moved there.
    const QStringList macs = refindAnswers_.sharedBy(address);
    holding_ = true;
    for (int i = 0; i < int(modules_.size()); ++i) {
        const FleetModule& m = modules_[std::size_t(i)];
        if (m.state != FleetState::Failed && (m.written || m.committed) && macs.contains(QString::fromStdString(m.mac.text())))
            fail(i, FleetFailure::Mismatch, why);
    }
    holding_ = false;
    finishIfDone();
}

void FleetRun::refindTick()
{
    judgeRefindRound();
    const qint64 now = clock_.elapsed();
    std::vector<std::pair<int, Refind>> expired;
    for (const auto& [index, r] : refinds_)
        if (now >= r.deadline)
            expired.emplace_back(index, r);
    for (const auto& [index, r] : expired) {
        refinds_.erase(index);
        if (r.afterUpgrade)
            noteHistory(index, history::settleUpgrade(modules_[std::size_t(index)].mac, r.seenVersion));
        if (r.version && r.seenVersion)
            fail(index, FleetFailure::Mismatch, fleetText(FleetText::VersionAfterUpgrade).arg(r.seenVersion).arg(r.version));
        else if (!r.seenShared.isEmpty())
            fail(index, FleetFailure::Mismatch, r.seenShared);
        else if (!r.seenAt.isEmpty() && !r.address.isEmpty())
            fail(index, FleetFailure::Mismatch, fleetText(FleetText::AnswersElsewhere).arg(r.seenAt, r.address));
        else
            fail(index, FleetFailure::NoAnswer,
                 fleetText(FleetText::NotFoundAgain).arg(r.address.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(r.address)));
    }
    if (refinds_.empty()) {
        refindTimer_->stop();
        return;
    }
    udp_.Search();
    // A module beyond a router hears no broadcast: it is asked at its own address (the one the
    // file gives it, else the one it had), by the binding that reached it.
    for (const auto& [index, r] : refinds_) {
        const Module& was = *modules_[std::size_t(index)].found;
        if (was.reachedByUnicast())
            udp_.SearchAddress(Route{was.route.local, r.address.isEmpty() ? was.answerAddress() : r.address}, was.site);
    }
}

void FleetRun::foundAgain(int index, const Module& module)
{
    const Refind r = refinds_[index];
    refinds_.erase(index);
    FleetModule& m = modules_[std::size_t(index)];
    m.found = module;
    if (r.afterUpgrade) {
        m.upgraded = true;
        noteHistory(index, history::settleUpgrade(m.mac, module.version));
        return configDone(index);
    }
    if (!send(index, Step::ReadBack, loginAfterWrite(index)))
        fail(index, FleetFailure::ModuleError, fleetText(FleetText::NotConfigurable).arg(profile::kindName(module.kind)));
}

}  // namespace p7
