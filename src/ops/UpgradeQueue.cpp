// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradeQueue.h"

#include "HistoryRecords.h"
#include "MacText.h"
#include "RangeSearchLines.h"
#include "Unit_Public.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace p7 {

namespace {

QString pick(bool chinese, const char* cn, const char* en)
{
    return QString::fromUtf8(chinese ? cn : en);
}

QString verdictText(UpgradeVerdict verdict, bool chinese)
{
    switch (verdict) {
    case UpgradeVerdict::Succeeded: return {};
    case UpgradeVerdict::Failed: return pick(chinese, "升级失败。", "Upgrade failed.");
    case UpgradeVerdict::Mismatch: return pick(chinese, "固件与模块硬件不匹配。", "The image does not match the module's hardware.");
    case UpgradeVerdict::TimedOut: return pick(chinese, "模块未请求固件（超时）。", "The module did not ask for the image (timed out).");
    case UpgradeVerdict::Cancelled: return {};
    case UpgradeVerdict::ServedOther: return {};  // the reason names the module served
    case UpgradeVerdict::Abandoned:
        return pick(chinese, "模块可能无法启动，需重新升级。", "The module may not start until it is upgraded again.");
    }
    return {};
}

// Why the engine did not begin an attempt, by the status key it reported.
QString refusalText(const QString& key, bool chinese)
{
    if (key == QLatin1String(upgradekey::NoClient))
        return pick(chinese, "缺少模块的地址或MAC地址。", "The module's address or MAC is missing.");
    if (key == QLatin1String(upgradekey::NoFileName))
        return pick(chinese, "未选择固件文件。", "No image file was chosen.");
    if (key == QLatin1String(upgradekey::NoSameNetwork))
        return OffSegmentUpgradeText(chinese);
    return key;
}

}  // namespace

BatchOutcome BatchOutcomeOf(UpgradeVerdict verdict, const std::optional<UpgradeNote>& reason)
{
    switch (verdict) {
    case UpgradeVerdict::Succeeded: return BatchOutcome::Done;
    case UpgradeVerdict::Mismatch: return BatchOutcome::ModuleError;
    case UpgradeVerdict::TimedOut: return BatchOutcome::NoAnswer;
    case UpgradeVerdict::Cancelled: return BatchOutcome::Skipped;
    // Another module may hold the image: the target's upgrade is not done.
    case UpgradeVerdict::ServedOther: return BatchOutcome::ModuleError;
    case UpgradeVerdict::Abandoned: return BatchOutcome::NoAnswer;
    case UpgradeVerdict::Failed:
        // A failure of this computer (a port, the file) is not the module's; it has the reason.
        return reason && reason->kind == UpgradeNote::Kind::ModuleError ? BatchOutcome::ModuleError
                                                                        : BatchOutcome::NoAnswer;
    }
    return BatchOutcome::NoAnswer;
}

UpgradeQueue::UpgradeQueue(std::vector<Module> targets, const QString& imageFile,
                           UpgradeTimings timings, QObject* parent)
    : BatchSource(std::move(targets), parent), timings_(timings), ownEngine_(std::make_unique<UpgradeEngine>(timings)),
      engine_(ownEngine_.get()), imageFile_(imageFile)
{
    results_.resize(items_.size());
    engineOf(0);
}

UpgradeQueue::UpgradeQueue(std::vector<Module> targets, const ImageLoad& image, UpgradeTimings timings,
                           QObject* parent)
    : UpgradeQueue(std::move(targets), image.image ? image.image->path : image.note ? image.note->text : QString(),
                   timings, parent)
{
    image_ = image;
}

UpgradeQueue::UpgradeQueue(const Module& target, const UpgradeTarget& typed, UpgradeEngine& engine, QObject* parent)
    : BatchSource({target}, parent), timings_(UpgradeTimings::defaults()), engine_(&engine), typed_(typed),
      imageFile_(typed.imageFile)
{
    results_.resize(items_.size());
    skipUnsupported_ = false;  // the window names the module by its address and MAC alone
    engineOf(0);
}

UpgradeQueue::~UpgradeQueue()
{
    settleVersions();  // no line is lost when the queue's window closes before the search
    for (const Slot& slot : slots_)
        if (slot.engine != engine_ || ownEngine_)
            slot.engine->exit();
}

UpgradeEngine& UpgradeQueue::engineOf(std::size_t slot)
{
    while (slots_.size() <= slot) {
        const std::size_t n = slots_.size();
        UpgradeEngine* engine = engine_;
        if (n > 0) {
            moreEngines_.push_back(std::make_unique<UpgradeEngine>(timings_));
            engine = moreEngines_.back().get();
        }
        slots_.push_back({engine});
        // By slot, not by pointer: the vector grows.
        auto item = [this, n] { return slots_[n].item; };
        connect(engine, &UpgradeEngine::finished, this, [this, n](UpgradeVerdict v) { onVerdict(n, v); });
        connect(engine, &UpgradeEngine::detailChanged, this, [this, item](const QString& text) {
            if (item() >= 0)
                results_[std::size_t(item())].detail = text;
        });
        connect(engine, &UpgradeEngine::noted, this, [this, item](const UpgradeNote& note) {
            if (item() < 0)
                return;
            results_[std::size_t(item())].notes.append(note);
            emit itemNoted(item(), note);
        });
        connect(engine, &UpgradeEngine::statusChanged, this, [this, item](const QString& key, const QString& suffix) {
            if (item() >= 0)
                emit itemStatus(item(), key, suffix);
        });
        connect(engine, &UpgradeEngine::progressChanged, this, [this, item](int percent) {
            if (item() < 0)
                return;
            // The engine's bar goes back to 0 at the verdict: the item keeps how far it came.
            if (percent == 0 && results_[std::size_t(item())].verdict)
                return;
            results_[std::size_t(item())].percent = percent;
            emit itemProgress(item(), percent);
            emit itemChanged(item());
        });
    }
    return *slots_[slot].engine;
}

int UpgradeQueue::current() const
{
    for (const Slot& slot : slots_)
        if (slot.item >= 0)
            return slot.item;
    return -1;
}

std::vector<int> UpgradeQueue::running() const
{
    std::vector<int> items;
    for (const Slot& slot : slots_)
        if (slot.item >= 0)
            items.push_back(slot.item);
    return items;
}

void UpgradeQueue::start()
{
    if (started_)
        return;
    started_ = true;
    for (int i = 0; i < int(items_.size()); ++i)
        pending_.push_back(i);
    // Never from inside the caller's call: it connects to the signals first.
    QTimer::singleShot(0, this, &UpgradeQueue::startWave);
}

void UpgradeQueue::startNow()
{
    if (started_)
        return;
    started_ = true;
    for (int i = 0; i < int(items_.size()); ++i)
        pending_.push_back(i);
    startWave();
}

QStringList UpgradeQueue::peersOf(int index) const
{
    QStringList macs;
    for (int i = 0; i < int(items_.size()); ++i)
        if (i != index)
            macs << items_[std::size_t(i)].target.macText();
    return macs;
}

void UpgradeQueue::startWave()
{
    if (inWave_ || runningCount_ > 0)
        return;
    inWave_ = true;
    // A wave whose every start failed at once is followed by the next straight away.
    while (runningCount_ == 0) {
        const std::vector<int> wave = nextWave();
        if (wave.empty())
            break;
        const int number = wave_++;
        emit waveStarted(number, wave);
        // Alone, an attempt binds its own endpoints, as a single upgrade does.
        const bool shared = wave.size() > 1;
        for (std::size_t k = 0; k < wave.size(); ++k)
            startItem(wave[k], k, shared);
    }
    inWave_ = false;
    if (items_.empty())
        emit finished();
}

// The modules of the next wave, in order; the ones met before it is full that cannot run are
// ended on the way with their reason. A module on an address already in the wave waits for a
// later one.
std::vector<int> UpgradeQueue::nextWave()
{
    const int size = waves_.canary && wave_ == 0 ? 1 : engine_->network().waveSize(waves_.parallel);
    const bool budgetSpent = waves_.maxFailures != UpgradeWaves::NoLimit && failures_ > waves_.maxFailures;
    std::vector<int> wave;
    QStringList addresses;
    for (auto it = pending_.begin(); it != pending_.end() && int(wave.size()) < size;) {
        const int index = *it;
        const BatchItem& item = items_[std::size_t(index)];
        // A module that takes no upgrade says so even after a cancel: a retry would not help it.
        if (skipUnsupported_ && item.target.kind == KindNone) {
            it = pending_.erase(it);
            finishItem(index, BatchOutcome::Skipped, SkipReason::NotSupported);
            continue;
        }
        if (cancelled_) {
            it = pending_.erase(it);
            finishItem(index, BatchOutcome::Skipped, SkipReason::Cancelled);
            continue;
        }
        if (canaryFailed_ || budgetSpent) {
            it = pending_.erase(it);
            results_[std::size_t(index)].heldBack = canaryFailed_ ? HeldBack::CanaryFailed : HeldBack::BudgetSpent;
            finishItem(index, BatchOutcome::Skipped, SkipReason::NotBuilt);
            continue;
        }
        const QString address = QString(item.target.ip).remove(QLatin1Char(' '));
        if (addresses.contains(address)) {
            ++it;
            continue;
        }
        addresses << address;
        wave.push_back(index);
        it = pending_.erase(it);
    }
    return wave;
}

void UpgradeQueue::startItem(int index, std::size_t slot, bool shared)
{
    UpgradeEngine& engine = engineOf(slot);
    if (slot > 0) {
        // Where the attempts run is set on the first engine (the queue's, or a test's own).
        engine.setNetwork(engine_->network());
        engine.setLocalIP(localIP_.isEmpty() ? engine_->localIP() : localIP_);
    }
    engine.setSharedEndpoints(shared ? &endpoints_ : nullptr);
    const BatchItem& item = items_[std::size_t(index)];
    slots_[slot].item = index;
    results_[std::size_t(index)].wave = wave_ - 1;
    ++runningCount_;
    emit itemStarted(index);
    // The engine takes the device list's form.
    const UpgradeTarget target = typed_ ? *typed_ : UpgradeTarget{item.target.ip, item.target.macText(), imageFile_};
    // The engine reports a start that is refused by status or message, a failure while
    // starting by its verdict; both arrive here.
    QString refused;
    const auto onStatus = connect(&engine, &UpgradeEngine::statusChanged, this,
                                  [&refused](const QString& key, const QString&) { refused = key; });
    const auto onMessage = connect(&engine, &UpgradeEngine::messageRequested, this,
                                   [&refused](const QString& key) { refused = key; });
    // Once for every module: they all get the same bytes, whatever happens to the file.
    if (!image_ && !imageFile_.isEmpty())
        image_ = loadUpgradeImage(imageFile_);
    engine.setQueuePeers(peersOf(index));
    slots_[slot].starting = true;
    const UpgradeStart started = image_ ? engine.start(target, *image_) : engine.start(target);
    slots_[slot].starting = false;
    disconnect(onStatus);
    disconnect(onMessage);
    if (started != UpgradeStart::Started) {
        // Nothing was sent to it: the reason is the engine's status key.
        slots_[slot].item = -1;
        --runningCount_;
        results_[std::size_t(index)].refusal = refused;
        countFailure(index);
        finishItem(index, BatchOutcome::Skipped, SkipReason::NotBuilt);
    }
    // Failed while starting: its verdict is in, and the slot is free again.
}

void UpgradeQueue::countFailure(int index)
{
    ++failures_;
    if (waves_.canary && results_[std::size_t(index)].wave == 0)
        canaryFailed_ = true;
}

void UpgradeQueue::onVerdict(std::size_t slot, UpgradeVerdict verdict)
{
    const int index = slots_[slot].item;
    if (index < 0 || items_[std::size_t(index)].outcome != BatchOutcome::Waiting)
        return;  // a repeated final acknowledgement after the item ended
    UpgradeEngine& engine = *slots_[slot].engine;
    UpgradeItemResult& r = results_[std::size_t(index)];
    r.verdict = verdict;
    r.reason = engine.verdictReason();
    r.blocksSent = engine.blocksSent();
    r.blockCount = engine.blockCount();
    const bool beforeSending = slots_[slot].starting || verdict == UpgradeVerdict::Cancelled;
    // Endpoints left before the next target's: a late datagram of this module counts for none.
    // A lent engine is the upgrade window's: its endpoints stay after the verdict, as a single
    // upgrade's do (a repeated mismatch is shown again), until the window's Exit.
    if (ownEngine_ || slot > 0)
        engine.exit();
    slots_[slot].item = -1;
    --runningCount_;
    if (beforeSending) {
        if (verdict != UpgradeVerdict::Cancelled)
            countFailure(index);
        finishItem(index, BatchOutcome::Skipped,
                   verdict == UpgradeVerdict::Cancelled ? SkipReason::Cancelled : SkipReason::NotBuilt);
    } else {
        const BatchOutcome outcome = BatchOutcomeOf(verdict, r.reason);
        if (outcome != BatchOutcome::Done && verdict != UpgradeVerdict::Cancelled)
            countFailure(index);
        finishItem(index, outcome);
    }
    if (inWave_ || runningCount_ > 0)
        return;  // the wave goes on, or startWave goes on by itself once start() returns
    // The next wave from a fresh call: the engine is still inside its report.
    QTimer::singleShot(0, this, &UpgradeQueue::startWave);
}

void UpgradeQueue::cancel()
{
    cancelled_ = true;
    if (!started_) {
        start();  // every module is skipped, and finished() still comes
        return;
    }
    for (const Slot& slot : slots_)
        if (slot.item >= 0 && slot.engine->running())
            slot.engine->cancel();  // reports Cancelled before the first block, else runs on
    // Between waves the next startWave, already queued, skips the rest.
}

void UpgradeQueue::abandon()
{
    cancel();
    for (const Slot& slot : slots_)
        if (slot.item >= 0 && slot.engine->running())
            slot.engine->abandon();
}

QString UpgradeQueue::itemDetail(int index, bool chinese) const
{
    const BatchItem& item = items_[std::size_t(index)];
    const UpgradeItemResult& r = results_[std::size_t(index)];
    QStringList parts;
    if (!r.refusal.isEmpty())
        parts << refusalText(r.refusal, chinese);
    if (r.heldBack == HeldBack::CanaryFailed)
        parts << pick(chinese, "未开始：第一个模块（试点）升级失败。", "Not started: the first module's upgrade (the canary) failed.");
    if (r.heldBack == HeldBack::BudgetSpent)
        parts << pick(chinese, "未开始：已有 %1 个模块升级失败，超过允许的 %2 个。",
                      "Not started: %1 upgrades failed, more than the %2 allowed.")
                     .arg(failures_)
                     .arg(waves_.maxFailures);
    if (r.verdict == UpgradeVerdict::Abandoned) {
        QString abandoned = abandonedText(r.blocksSent, r.blockCount, chinese);
        abandoned[0] = abandoned[0].toUpper();
        parts << abandoned + (chinese ? QStringLiteral("。") : QStringLiteral("."));
    }
    if (r.verdict)
        parts << verdictText(*r.verdict, chinese);
    if (r.reason)
        parts << upgradeReasonText(*r.reason, chinese);
    if (!item.detail.isEmpty())
        parts << item.detail;
    if (!r.detail.isEmpty())
        parts << r.detail;
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

void UpgradeQueue::recordHistory(int index)
{
    const BatchItem& item = items_[std::size_t(index)];
    const UpgradeItemResult& r = results_[std::size_t(index)];
    if (!r.verdict || item.skip != SkipReason::None)
        return;
    if (awaitVersions_ && *r.verdict == UpgradeVerdict::Succeeded) {
        awaiting_.push_back(index);
        return;
    }
    writeHistory(index);
}

void UpgradeQueue::writeHistory(int index)
{
    const BatchItem& item = items_[std::size_t(index)];
    const UpgradeItemResult& r = results_[std::size_t(index)];
    if (auto error = history::recordUpgrade(item.target, item.target.version, image_ && image_->image ? &*image_->image : nullptr,
                                            history::upgradeVerdictKey(*r.verdict), itemDetail(index, false), r.versionAfter)) {
        items_[std::size_t(index)].historyError = *error;
        emit historyRefused(index);
    }
}

void UpgradeQueue::moduleFoundAgain(const Module& module)
{
    for (auto it = awaiting_.begin(); it != awaiting_.end(); ++it) {
        const int index = *it;
        if (items_[std::size_t(index)].target.mac != module.mac)
            continue;
        awaiting_.erase(it);
        results_[std::size_t(index)].versionAfter = module.version;
        writeHistory(index);
        emit itemVersionFound(index);
        emit itemChanged(index);
        return;
    }
}

void UpgradeQueue::settleVersions()
{
    const std::vector<int> left = awaiting_;
    for (const int index : left)
        settleVersion(index);
}

void UpgradeQueue::settleVersion(int index)
{
    const auto it = std::find(awaiting_.begin(), awaiting_.end(), index);
    if (it == awaiting_.end())
        return;
    awaiting_.erase(it);
    results_[std::size_t(index)].notFoundAgain = true;
    writeHistory(index);
    emit itemChanged(index);
}

int UpgradeQueue::itemPercent(int index) const
{
    const UpgradeItemResult& r = results_[std::size_t(index)];
    if (r.wave < 0)
        return -1;
    if (r.verdict == UpgradeVerdict::Succeeded)
        return 100;
    if (r.verdict && r.blockCount > 0)
        return r.blocksSent * 100 / r.blockCount;
    return r.percent;
}

int UpgradeQueue::itemVersionAfter(int index) const
{
    const UpgradeItemResult& r = results_[std::size_t(index)];
    return r.versionAfter > 0 ? r.versionAfter : r.notFoundAgain ? -1 : 0;
}

void UpgradeQueue::finishItem(int index, BatchOutcome outcome, SkipReason skip, const QString& detail)
{
    endItem(index, outcome, skip, detail);
}

}  // namespace p7
