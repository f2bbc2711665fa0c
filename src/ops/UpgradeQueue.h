// SPDX-License-Identifier: GPL-3.0-or-later
// One firmware image into several modules, one after another: the upgrade endpoints (wake, BOOTP,
// TFTP) serve one target at a time, so each module gets its own attempt of the engine, and the
// next begins when its verdict is in. The image is read once, at the start, for all of them; in
// each attempt the other modules' BOOTP requests go unanswered, so that a late one cannot take
// the next one's address and image. A module that fails does not stop the others; a module whose
// firmware takes no upgrade (kind none) is skipped with its reason. The window's results view and
// "p7ctl upgrade" with several modules both run this; its items have the shape of a ModuleBatch's.
#pragma once

#include "BatchSource.h"
#include "UpgradeEngine.h"

#include <optional>
#include <vector>

namespace p7 {

// An item's upgrade, as the engine ended it.
struct UpgradeItemResult {
    std::optional<UpgradeVerdict> verdict;  // none while waiting, or when never started
    std::optional<UpgradeNote> reason;      // what the engine knew beyond the verdict
    QString detail;                         // the engine's untranslated second line
    QList<UpgradeNote> notes;               // what it noticed during the attempt
    QString refusal;                        // the status key of a start the engine refused
    int blocksSent = 0;                     // the highest block number sent to it
    int blockCount = 0;                     // of the image
};

class UpgradeQueue : public BatchSource {
    Q_OBJECT
public:
    // The image file is read when the queue starts.
    UpgradeQueue(std::vector<Module> targets, const QString& imageFile,
                 UpgradeTimings timings = UpgradeTimings::defaults(), QObject* parent = nullptr);
    // An image read before (whose identity the caller has shown or checked).
    UpgradeQueue(std::vector<Module> targets, const ImageLoad& image,
                 UpgradeTimings timings = UpgradeTimings::defaults(), QObject* parent = nullptr);
    ~UpgradeQueue() override;

    // Taken by every attempt (the demo's ports and scope; the real network by default).
    void setNetwork(const UpgradeNetwork& network) { engine_.setNetwork(network); }
    // The PC address on the targets' segment; the engine finds one itself for a target elsewhere.
    void setLocalIP(const QString& address) { engine_.setLocalIP(address); }
    // Skip targets of kind none (the default). A caller that knows no kinds (p7ctl, given MACs
    // by the user) turns it off.
    void setSkipUnsupported(bool skip) { skipUnsupported_ = skip; }

    // Begins with the first target; finished() follows the last verdict (also for no targets).
    void start();
    // Targets not begun are skipped; the running attempt is given up while it has sent no data
    // block (the module got nothing), else it runs to its verdict.
    void cancel() override;
    // As cancel, but the running attempt ends at once even mid-transfer (Abandoned).
    void abandon();

    QString itemDetail(int index, bool chinese) const override;
    const UpgradeItemResult& result(int index) const { return results_[std::size_t(index)]; }
    // The item whose attempt runs now, -1 between attempts.
    int current() const { return current_; }
    // The engine of the attempts, for its status and progress reports.
    UpgradeEngine& engine() { return engine_; }
    // The image all attempts serve; none before the queue has started.
    const std::optional<ImageLoad>& image() const { return image_; }

signals:
    // An attempt began (its status and progress come from engine()).
    void itemStarted(int index);

private:
    void startNext();
    QStringList peersOf(int index) const;
    void onVerdict(UpgradeVerdict verdict);
    void finishItem(int index, BatchOutcome outcome, SkipReason skip = SkipReason::None,
                    const QString& detail = {});
    // The line of an attempt that reached its module (not one given up before sending).
    void recordHistory(int index) override;

    UpgradeEngine engine_;
    QString imageFile_;
    std::optional<ImageLoad> image_;
    std::vector<UpgradeItemResult> results_;
    int next_ = 0;
    int current_ = -1;
    bool starting_ = false;  // inside engine_.start(): a verdict now means nothing was sent
    bool cancelled_ = false;
    bool skipUnsupported_ = true;
    bool started_ = false;
};

// The outcome of an upgrade verdict in a results row.
BatchOutcome BatchOutcomeOf(UpgradeVerdict verdict, const std::optional<UpgradeNote>& reason);

}  // namespace p7
