// SPDX-License-Identifier: GPL-3.0-or-later
// The writes of an apply, and its interrupt. Nothing is written until every module of the file
// has been read and compared and every image it needs checked (digest, size): one value a module
// cannot take, or one image that will not do, refuses the whole apply before its first datagram,
// so that no fleet is left half written. After Ctrl+C each module's line says what it took.
#include "FleetRun.h"
#include "FleetRunOutcome.h"

#include "FleetTexts.h"
#include "HistoryRecords.h"
#include "Outcomes.h"
#include "RangeSearch.h"
#include "UpgradeQueue.h"

#include "Profile.h"

#include "Unit_AppLang.h"
#include "Unit_Udp.h"

#include <QTimer>

namespace p7 {

namespace {

bool chinese()
{
    return CurrentUiLanguage() == UiLanguage::Chinese;
}

}  // namespace

void FleetRun::startWritesIfChecked()
{
    for (std::size_t i = 0; i < modules_.size(); ++i)
        if (!configOver_[i] && !modules_[i].blocks)
            return;  // still being read
    writesStarted_ = true;
    holding_ = true;
    checkImages();
    QStringList refused;
    for (const FleetModule& m : modules_)
        if (m.failure == FleetFailure::Refused || m.failure == FleetFailure::LocalFailure)
            refused << QString::fromStdString(m.mac.text());
    for (int i = 0; i < int(modules_.size()); ++i) {
        FleetModule& m = modules_[std::size_t(i)];
        if (m.state != FleetState::Waiting)
            continue;
        const bool upgrade = m.firmware && m.firmware->needed();
        if (!refused.isEmpty() && (m.blocks || upgrade)) {
            m.blocks.reset();
            fail(i, FleetFailure::Refused, fleetText(FleetText::RefusedForOthers).arg(refused.join(QStringLiteral(", "))));
            continue;
        }
        if (!m.blocks)
            continue;
        const BatchBlocks blocks = *m.blocks;
        m.blocks.reset();
        // No blocks: it holds the file already, only the closing step of an earlier write is due.
        const bool commit = blocks.base.empty();
        if (cancelled_)
            fail(i, FleetFailure::Cancelled, fleetText(FleetText::Cancelled));
        else if (!(commit ? send(i, Step::Commit, logins_[i]) : send(i, Step::Write, logins_[i], &blocks)))
            fail(i, FleetFailure::Refused, fleetText(FleetText::Refused).arg(profile::kindName(m.found->kind)));
    }
    holding_ = false;
    finishIfDone();
}

void FleetRun::commitDone(int index, const RequestResult& result)
{
    FleetModule& m = modules_[std::size_t(index)];
    noteHistory(index, history::recordRequest(result));
    if (result.outcome != RequestOutcome::Done) {
        const FleetFailure failure = fleetrun::failureOf(result.outcome, cancelled_);
        return fail(index, failure, fleetrun::failureText(failure, result));
    }
    m.committed = true;
    m.took << RequestStepName(result.code, chinese());
    if (cancelled_)
        return fail(index, FleetFailure::Cancelled, fleetText(FleetText::CancelledWritten).arg(tookText(m)));
    Refind refind;
    refind.address = m.notInEffect;
    refind.deadline = clock_.elapsed() + findAgainMs_;
    awaitAgain(index, refind);
}

void FleetRun::cancel()
{
    cancelled_ = true;
    // A search still running ends now: nothing found is read.
    if (searching_) {
        if (unicast_ && unicast_->isRunning())
            unicast_->cancel();
        endSearch();
    }
    std::vector<RequestId> out;
    for (const auto& [id, what] : requests_)
        out.push_back(id);
    // Each one that had not left ends NotSent, which fails its module as cancelled.
    for (RequestId id : out)
        udp_.CancelIfUnsent(id);
    if (queue_)
        queue_->cancel();
    std::vector<std::pair<int, Refind>> awaited(refinds_.begin(), refinds_.end());
    // Each awaited module took its write or its image: said so, not that nothing was sent.
    for (const auto& [index, r] : awaited) {
        FleetModule& m = modules_[std::size_t(index)];
        if (r.afterUpgrade) {
            noteHistory(index, history::settleUpgrade(m.mac, 0));
            fail(index, FleetFailure::Cancelled, fleetText(FleetText::CancelledAfterUpgrade).arg(r.version));
        } else {
            fail(index, FleetFailure::Cancelled, fleetText(FleetText::CancelledWritten).arg(tookText(m)));
        }
    }
}

QString FleetRun::tookText(const FleetModule& m) const
{
    return m.took.isEmpty() ? fleetText(FleetText::NothingTaken) : m.took.join(chinese() ? QStringLiteral("、") : QStringLiteral(", "));
}

void FleetRun::noteHistory(int index, const std::optional<QString>& error)
{
    if (error)
        modules_[std::size_t(index)].historyError = *error;
}

void FleetRun::recordReplacement()
{
    if ((!replacing_ && !restoring_) || modules_.empty())
        return;
    const FleetModule& m = modules_.front();
    // A new module that took nothing replaced nothing.
    const bool failed = m.failure != FleetFailure::None || !m.found;
    if (failed && !(m.found && m.written))
        return;
    const QString outcome = failed ? QStringLiteral("failed") : QStringLiteral("done");
    noteHistory(0, restoring_ ? history::recordRestore(*m.found, outcome, *restoring_)
                              : history::recordReplacement(*replacing_, *m.found, outcome));
}

}  // namespace p7
