// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware part of a fleet run: each image read once and checked against the digest the
// file gives before any module is woken, then the modules of one image after another on the
// upgrade queue, each searched for again until it reports the version asked.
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

}  // namespace

void FleetRun::firmwarePhase()
{
    checkImages();
    if (mode_ != FleetMode::Apply)
        return finishIfDone();
    for (const FleetModule& m : modules_)
        if (m.state == FleetState::Waiting && m.firmware && m.firmware->needed() &&
            !upgradeFiles_.contains(m.firmware->wanted.file))
            upgradeFiles_ << m.firmware->wanted.file;
    upgradeNext();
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
        auto it = images_.find(fw.wanted.file);
        if (it == images_.end())
            it = images_.emplace(fw.wanted.file, loadUpgradeImage(fw.wanted.file)).first;
        const ImageLoad& load = it->second;
        if (!load.ok()) {
            fail(i, FleetFailure::LocalFailure, fleetText(FleetText::ImageUnusable).arg(imageLoadText(load, chinese())));
            continue;
        }
        fw.imageSha256 = load.image->sha256Hex();
        fw.imageSize = load.image->size;
        if (!fw.wanted.sha256.isEmpty() && fw.wanted.sha256 != fw.imageSha256)
            fail(i, FleetFailure::Refused,
                 fleetText(FleetText::ImageDigest).arg(profile::terminalSafe(fw.wanted.file), fw.imageSha256, fw.wanted.sha256));
    }
    holding_ = false;
}

void FleetRun::upgradeNext()
{
    if (queue_)
        return;
    holding_ = true;
    while (!upgradeFiles_.isEmpty()) {
        const QString file = upgradeFiles_.takeFirst();
        std::vector<int> indexes;
        std::vector<Module> targets;
        for (int i = 0; i < int(modules_.size()); ++i) {
            FleetModule& m = modules_[std::size_t(i)];
            if (m.state != FleetState::Waiting || !m.firmware || !m.firmware->needed() || m.firmware->wanted.file != file)
                continue;
            if (cancelled_) {
                fail(i, FleetFailure::Cancelled, cancelledBeforeUpgrade(m));
                continue;
            }
            indexes.push_back(i);
            targets.push_back(*m.found);
            // Its history line names the version asked, and says succeeded only once it runs it.
            history::expectUpgrade(m.mac, m.firmware->before, m.firmware->wanted.version);
        }
        if (targets.empty())
            continue;
        queue_ = new UpgradeQueue(std::move(targets), images_.at(file), upgradeTimings_, this);
        if (upgradeNetwork_)
            queue_->setNetwork(*upgradeNetwork_);
        UpgradeQueue* queue = queue_;
        connect(queue, &BatchSource::itemFinished, this,
                [this, queue, indexes](int item) { upgradeItemDone(queue, indexes, item); });
        connect(queue, &BatchSource::finished, this, [this, queue] {
            queue->deleteLater();
            queue_ = nullptr;
            upgradeNext();
        });
        holding_ = false;
        queue->start();
        return;
    }
    holding_ = false;
    finishIfDone();
}

void FleetRun::upgradeItemDone(UpgradeQueue* queue, const std::vector<int>& indexes, int item)
{
    const int index = indexes[std::size_t(item)];
    FleetModule& m = modules_[std::size_t(index)];
    const BatchItem& done = queue->items()[std::size_t(item)];
    const UpgradeItemResult& result = queue->result(item);
    m.firmware->verdict = result.verdict ? history::upgradeVerdictKey(*result.verdict) : QStringLiteral("skipped");
    if (done.outcome == BatchOutcome::Done) {
        Refind refind;
        refind.address = m.found->ip;
        refind.version = m.firmware->wanted.version;
        refind.afterUpgrade = true;
        refind.deadline = clock_.elapsed() + upgradeFindAgainMs_;
        return awaitAgain(index, refind);
    }
    // Not taken: no line waits for its version.
    history::settleUpgrade(m.mac, 0);
    if (done.outcome == BatchOutcome::Skipped && done.skip == SkipReason::Cancelled)
        return fail(index, FleetFailure::Cancelled, cancelledBeforeUpgrade(m));
    const FleetFailure failure = done.outcome == BatchOutcome::Skipped && done.skip == SkipReason::Cancelled
                                     ? FleetFailure::Cancelled
                                 : done.outcome == BatchOutcome::NoAnswer    ? FleetFailure::NoAnswer
                                 : done.outcome == BatchOutcome::ModuleError ? FleetFailure::ModuleError
                                                                             : FleetFailure::LocalFailure;
    fail(index, failure, fleetText(FleetText::UpgradeFailed).arg(queue->itemDetail(item, chinese())));
}

}  // namespace p7
