// SPDX-License-Identifier: GPL-3.0-or-later
// A written or upgraded module looked for again after its restart: by broadcast, and at its own
// address when a unicast search found it (beyond a router no broadcast reaches it), until it
// answers where and with the version it should, or its time is up.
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

void FleetRun::refindTick()
{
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
