// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware part of a fleet run: each image read once and checked against the digest the
// file gives before any module is woken; then each module as soon as its own configuration is
// over, in waves on the upgrade queue (a canary, then up to the parallelism, within the failure
// budget), each searched for again until it reports the version asked.
#include "FleetRun.h"

#include "FleetTexts.h"
#include "HistoryRecords.h"
#include "UpgradeQueue.h"

#include "FieldText.h"

#include "Unit_AppLang.h"

#include <QTimer>

namespace p7 {

namespace {

bool chinese()
{
    return CurrentUiLanguage() == UiLanguage::Chinese;
}

// A module whose upgrade never began: its settings may have been written already.
QString cancelledBeforeUpgrade(const FleetModule& m)
{
    return fleetText(m.written ? FleetText::CancelledBeforeUpgrade : FleetText::Cancelled);
}

QString heldBackText(bool canary, int failures, int allowed)
{
    if (canary)
        return chinese() ? QStringLiteral("未开始升级：第一个模块（试点）升级失败。")
                         : QStringLiteral("Upgrade not started: the first module's upgrade (the canary) failed.");
    return (chinese() ? QStringLiteral("未开始升级：已有 %1 个模块升级失败，超过允许的 %2 个。")
                      : QStringLiteral("Upgrade not started: %1 upgrades failed, more than the %2 allowed."))
        .arg(failures)
        .arg(allowed);
}

}  // namespace

void FleetRun::firmwarePhase()
{
    // An apply checked its images before its first write and upgrades each module in its turn.
    checkImages();
    finishIfDone();
}

void FleetRun::checkImages()
{
    // The run ends only once every module has been looked at.
    holding_ = true;
    for (int i = 0; i < int(modules_.size()); ++i) {
        FleetModule& m = modules_[std::size_t(i)];
        if (m.state != FleetState::Waiting || !m.firmware || !m.firmware->needed())
            continue;
        FleetFirmwareStep& fw = *m.firmware;
        // A load that failed is kept as well, so a bad file is read once and then fails each
        // waiting module that needs it.
        auto it = images_.find(fw.wanted.file);
        if (it == images_.end())
            it = images_.emplace(fw.wanted.file, loadUpgradeImage(fw.wanted.file)).first;
        const ImageLoad& load = it->second;
        if (!load.ok()) {
            fail(i, FleetFailure::LocalFailure, fleetText(FleetText::ImageUnusable).arg(imageLoadText(load, chinese())));
            continue;
        }
        // Stored before the comparison, so a module refused for its digest still carries the
        // digest and size found.
        fw.imageSha256 = load.image->sha256Hex();
        fw.imageSize = load.image->size;
        if (!fw.wanted.sha256.isEmpty() && fw.wanted.sha256 != fw.imageSha256)
            fail(i, FleetFailure::Refused,
                 fleetText(FleetText::ImageDigest).arg(profile::terminalSafe(fw.wanted.file), fw.imageSha256, fw.wanted.sha256));
    }
    holding_ = false;
}

void FleetRun::takeReadyUpgrades()
{
    if (mode_ != FleetMode::Apply || !writesStarted_)
        return;
    // Still being written or read back at an address: the boot loader's answers there could not
    // be told from that module's.
    QStringList busy;
    for (std::size_t i = 0; i < modules_.size(); ++i)
        if (!configOver_[i] && modules_[i].found)
            busy << modules_[i].found->ip;
    for (int i = 0; i < int(modules_.size()); ++i) {
        const FleetModule& m = modules_[std::size_t(i)];
        if (upgradeTaken_[std::size_t(i)] || !configOver_[std::size_t(i)] || m.state != FleetState::Waiting ||
            !m.firmware || !m.firmware->needed() || busy.contains(m.found->ip))
            continue;
        upgradeTaken_[std::size_t(i)] = true;
        upgradeReady_.push_back(i);
    }
}

// The next wave: the canary alone, then up to the parallelism of one image, each on its own
// address. Modules met that may not start any more are failed on the way.
std::vector<int> FleetRun::nextUpgradeWave()
{
    const bool budgetSpent = waves_.maxFailures != UpgradeWaves::NoLimit && upgradeFailures_ > waves_.maxFailures;
    const int size = waves_.canary && upgradeWave_ == 0 ? 1 : upgradeNetwork_.value_or(UpgradeNetwork{}).waveSize(waves_.parallel);
    std::vector<int> wave;
    QString file;
    QStringList addresses;
    for (auto it = upgradeReady_.begin(); it != upgradeReady_.end() && int(wave.size()) < size;) {
        const int i = *it;
        FleetModule& m = modules_[std::size_t(i)];
        if (cancelled_ || canaryFailed_ || budgetSpent) {
            it = upgradeReady_.erase(it);
            if (cancelled_)
                fail(i, FleetFailure::Cancelled, cancelledBeforeUpgrade(m));
            else
                fail(i, FleetFailure::ModuleError, heldBackText(canaryFailed_, upgradeFailures_, waves_.maxFailures));
            continue;
        }
        if ((!file.isEmpty() && m.firmware->wanted.file != file) || addresses.contains(m.found->ip)) {
            ++it;
            continue;
        }
        file = m.firmware->wanted.file;
        addresses << m.found->ip;
        wave.push_back(i);
        it = upgradeReady_.erase(it);
    }
    return wave;
}

void FleetRun::upgradeNext()
{
    if (queue_ || upgradeReady_.empty())
        return;
    holding_ = true;
    const std::vector<int> indexes = nextUpgradeWave();
    holding_ = false;
    if (indexes.empty())
        return;
    std::vector<Module> targets;
    for (int i : indexes) {
        const FleetModule& m = modules_[std::size_t(i)];
        targets.push_back(*m.found);
        // Its history line names the version asked, and says succeeded only once it runs it.
        history::expectUpgrade(m.mac, m.firmware->before, m.firmware->wanted.version);
    }
    ++upgradeWave_;
    const QString file = modules_[std::size_t(indexes.front())].firmware->wanted.file;
    queue_ = new UpgradeQueue(std::move(targets), images_.at(file), upgradeTimings_, this);
    if (upgradeNetwork_)
        queue_->setNetwork(*upgradeNetwork_);
    // The wave is one of the queue's: all its modules at once, the budget kept here across waves.
    queue_->setWaves({int(indexes.size()), false, UpgradeWaves::NoLimit});
    UpgradeQueue* queue = queue_;
    connect(queue, &BatchSource::itemFinished, this,
            [this, queue, indexes](int item) { upgradeItemDone(queue, indexes, item); });
    connect(queue, &BatchSource::finished, this, [this, queue] {
        queue->deleteLater();
        queue_ = nullptr;
        finishIfDone();
    });
    for (int i : indexes)
        emit upgradeStarted(i, upgradeWave_);
    queue->start();
}

void FleetRun::upgradeItemDone(UpgradeQueue* queue, const std::vector<int>& indexes, int item)
{
    const int index = indexes[std::size_t(item)];
    FleetModule& m = modules_[std::size_t(index)];
    const BatchItem& done = queue->items()[std::size_t(item)];
    const UpgradeItemResult& result = queue->result(item);
    m.firmware->verdict = result.verdict ? history::upgradeVerdictKey(*result.verdict) : QStringLiteral("skipped");
    if (!done.historyError.isEmpty())
        m.historyError = done.historyError;
    if (done.outcome == BatchOutcome::Done) {
        Refind refind;
        refind.address = m.found->ip;
        refind.version = m.firmware->wanted.version;
        refind.afterUpgrade = true;
        refind.deadline = clock_.elapsed() + upgradeFindAgainMs_;
        return awaitAgain(index, refind);
    }
    // Not taken: no line waits for its version.
    noteHistory(index, history::settleUpgrade(m.mac, 0));
    if (done.outcome == BatchOutcome::Skipped && done.skip == SkipReason::Cancelled)
        return fail(index, FleetFailure::Cancelled, cancelledBeforeUpgrade(m));
    // One wave at a time: the canary's is the first.
    if (upgradeWave_ == 1 && waves_.canary)
        canaryFailed_ = true;
    else
        ++upgradeFailures_;
    const FleetFailure failure = done.outcome == BatchOutcome::Skipped && done.skip == SkipReason::Cancelled
                                     ? FleetFailure::Cancelled
                                 : done.outcome == BatchOutcome::NoAnswer    ? FleetFailure::NoAnswer
                                 : done.outcome == BatchOutcome::ModuleError ? FleetFailure::ModuleError
                                                                             : FleetFailure::LocalFailure;
    fail(index, failure, fleetText(FleetText::UpgradeFailed).arg(queue->itemDetail(item, chinese())));
}

}  // namespace p7
