// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradeQueue.h"

#include "HistoryRecords.h"
#include "MacText.h"
#include "RangeSearchLines.h"
#include "Unit_Public.h"

#include <QTimer>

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
    : BatchSource(std::move(targets), parent), engine_(timings, this), imageFile_(imageFile)
{
    results_.resize(items_.size());
    connect(&engine_, &UpgradeEngine::finished, this, &UpgradeQueue::onVerdict);
    connect(&engine_, &UpgradeEngine::detailChanged, this, [this](const QString& text) {
        if (current_ >= 0)
            results_[std::size_t(current_)].detail = text;
    });
    connect(&engine_, &UpgradeEngine::noted, this, [this](const UpgradeNote& note) {
        if (current_ >= 0)
            results_[std::size_t(current_)].notes.append(note);
    });
}

UpgradeQueue::UpgradeQueue(std::vector<Module> targets, const ImageLoad& image, UpgradeTimings timings,
                           QObject* parent)
    : UpgradeQueue(std::move(targets), image.image ? image.image->path : image.note ? image.note->text : QString(),
                   timings, parent)
{
    image_ = image;
}

UpgradeQueue::~UpgradeQueue()
{
    engine_.exit();
}

void UpgradeQueue::start()
{
    if (started_)
        return;
    started_ = true;
    // Never from inside the caller's call: it connects to the signals first.
    QTimer::singleShot(0, this, &UpgradeQueue::startNext);
}

QStringList UpgradeQueue::peersOf(int index) const
{
    QStringList macs;
    for (int i = 0; i < int(items_.size()); ++i)
        if (i != index)
            macs << items_[std::size_t(i)].target.macText();
    return macs;
}

void UpgradeQueue::startNext()
{
    current_ = -1;
    while (next_ < int(items_.size())) {
        const int index = next_++;
        const BatchItem& item = items_[std::size_t(index)];
        // A module that takes no upgrade says so even after a cancel: a retry would not help it.
        if (skipUnsupported_ && item.target.kind == KindNone) {
            finishItem(index, BatchOutcome::Skipped, SkipReason::NotSupported);
            continue;
        }
        if (cancelled_) {
            finishItem(index, BatchOutcome::Skipped, SkipReason::Cancelled);
            continue;
        }
        current_ = index;
        emit itemStarted(index);
        // The engine takes the device list's form.
        UpgradeTarget target{item.target.ip, item.target.macText(), imageFile_};
        // The engine reports a start that is refused by status or message, a failure while
        // starting by its verdict; both arrive here.
        QString refused;
        const auto onStatus = connect(&engine_, &UpgradeEngine::statusChanged, this,
                                      [&refused](const QString& key, const QString&) { refused = key; });
        const auto onMessage = connect(&engine_, &UpgradeEngine::messageRequested, this,
                                       [&refused](const QString& key) { refused = key; });
        // Once for every module: they all get the same bytes, whatever happens to the file.
        if (!image_ && !imageFile_.isEmpty())
            image_ = loadUpgradeImage(imageFile_);
        engine_.setQueuePeers(peersOf(index));
        starting_ = true;
        const UpgradeStart started = image_ ? engine_.start(target, *image_) : engine_.start(target);
        starting_ = false;
        disconnect(onStatus);
        disconnect(onMessage);
        if (started != UpgradeStart::Started) {
            // Nothing was sent to it: the reason is the engine's status key.
            current_ = -1;
            results_[std::size_t(index)].refusal = refused;
            finishItem(index, BatchOutcome::Skipped, SkipReason::NotBuilt);
            continue;
        }
        if (!engine_.running()) {
            current_ = -1;
            continue;  // failed while starting: its verdict is in
        }
        return;
    }
    if (items_.empty())
        emit finished();
}

void UpgradeQueue::onVerdict(UpgradeVerdict verdict)
{
    const int index = current_;
    if (index < 0 || items_[std::size_t(index)].outcome != BatchOutcome::Waiting)
        return;  // a repeated final acknowledgement after the item ended
    UpgradeItemResult& r = results_[std::size_t(index)];
    r.verdict = verdict;
    r.reason = engine_.verdictReason();
    r.blocksSent = engine_.blocksSent();
    r.blockCount = engine_.blockCount();
    const bool beforeSending = starting_ || verdict == UpgradeVerdict::Cancelled;
    // Endpoints closed before the next target's: a late datagram of this module counts for none.
    engine_.exit();
    if (beforeSending) {
        finishItem(index, BatchOutcome::Skipped,
                   verdict == UpgradeVerdict::Cancelled ? SkipReason::Cancelled : SkipReason::NotBuilt);
    } else {
        finishItem(index, BatchOutcomeOf(verdict, r.reason));
    }
    if (starting_)
        return;  // startNext goes on by itself once start() returns
    current_ = -1;
    // The next attempt from a fresh call: the engine is still inside its report.
    QTimer::singleShot(0, this, &UpgradeQueue::startNext);
}

void UpgradeQueue::cancel()
{
    cancelled_ = true;
    if (!started_) {
        start();  // every module is skipped, and finished() still comes
        return;
    }
    if (current_ >= 0 && engine_.running())
        engine_.cancel();  // reports Cancelled before the first block, else runs on
    // Between attempts the next startNext, already queued, skips the rest.
}

void UpgradeQueue::abandon()
{
    cancel();
    if (current_ >= 0 && engine_.running())
        engine_.abandon();
}

QString UpgradeQueue::itemDetail(int index, bool chinese) const
{
    const BatchItem& item = items_[std::size_t(index)];
    const UpgradeItemResult& r = results_[std::size_t(index)];
    QStringList parts;
    if (!r.refusal.isEmpty())
        parts << refusalText(r.refusal, chinese);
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
    history::recordUpgrade(item.target, item.target.version, image_ && image_->image ? &*image_->image : nullptr,
                           history::upgradeVerdictKey(*r.verdict), itemDetail(index, false));
}

void UpgradeQueue::finishItem(int index, BatchOutcome outcome, SkipReason skip, const QString& detail)
{
    endItem(index, outcome, skip, detail);
}

}  // namespace p7
