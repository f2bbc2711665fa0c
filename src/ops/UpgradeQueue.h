// SPDX-License-Identifier: GPL-3.0-or-later
// One firmware image into several modules: each module gets its own attempt of the engine. By
// default one after another, each begun when the last verdict is in; with waves (UpgradeWaves) a
// first wave of one module, a canary, then waves of several at once on shared endpoints, each
// wave begun when the last has ended, while the failures stay within a budget. The image is read
// once, at the start, for all of them; the other modules' BOOTP requests are never answered in an
// attempt, so that a late one cannot take another's address and image. Modules that share an
// address are never in one wave: their answers could not be told apart. A module whose firmware
// takes no upgrade (kind none) is skipped with its reason. The window's results view and
// "p7ctl upgrade" with several modules both run this; its items have the shape of a ModuleBatch's.
#pragma once

#include "BatchSource.h"
#include "UpgradeEngine.h"

#include <memory>
#include <optional>
#include <vector>

namespace p7 {

// How a queue spreads its upgrades over time.
struct UpgradeWaves {
    // Four at once keeps a wave's transfers well inside what one PC's endpoints and a boot
    // loader's lock step allow, and a bad image reaches few modules before the budget stops it.
    static constexpr int DefaultParallel = 4;
    // After the canary, a third failure stops the queue: one or two modules that do not answer
    // are common on a site, a bad image or a bad batch of modules shows at once.
    static constexpr int DefaultMaxFailures = 2;
    static constexpr int NoLimit = -1;

    int parallel = 1;               // modules at once in a wave after the first
    bool canary = false;            // a first wave of one module, which must succeed
    int maxFailures = NoLimit;      // failures after the canary that still let a wave start

    // What the front ends take when the user says nothing: a canary, then waves of 4, 2 failures.
    static UpgradeWaves defaults() { return {DefaultParallel, true, DefaultMaxFailures}; }
    // One after another, every module tried whatever the others did (the queue's default).
    static UpgradeWaves oneByOne() { return {}; }
};

// Why a module was never started.
enum class HeldBack {
    No,
    CanaryFailed,  // the first module's upgrade failed
    BudgetSpent,   // more modules failed than the budget allows
};

// An item's upgrade, as the engine ended it.
struct UpgradeItemResult {
    std::optional<UpgradeVerdict> verdict;  // none while waiting, or when never started
    std::optional<UpgradeNote> reason;      // what the engine knew beyond the verdict
    QString detail;                         // the engine's untranslated second line
    QList<UpgradeNote> notes;               // what it noticed during the attempt
    QString refusal;                        // the status key of a start the engine refused
    int blocksSent = 0;                     // the highest block number sent to it
    int blockCount = 0;                     // of the image
    HeldBack heldBack = HeldBack::No;        // never started, and why
    int wave = -1;                          // the wave it ran in (0: the first), -1 never
    int percent = 0;                        // its transfer so far
    int versionAfter = 0;                   // the version it was found again with (0: not yet)
    bool notFoundAgain = false;             // took the image, and the search after did not find it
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
    // One module as the upgrade window names it, on the window's own engine (whose reports it
    // shows): the engine gets the address and MAC as typed, so that it says what is wrong with
    // them; target is the module as the list knew it (its version before), for the history.
    UpgradeQueue(const Module& target, const UpgradeTarget& typed, UpgradeEngine& engine, QObject* parent = nullptr);
    ~UpgradeQueue() override;

    // Taken by every attempt (the demo's ports and scope; the real network by default).
    void setNetwork(const UpgradeNetwork& network) { engine_->setNetwork(network); }
    // The PC address on the targets' segment; the engine finds one itself for a target elsewhere.
    void setLocalIP(const QString& address)
    {
        localIP_ = address;
        engine_->setLocalIP(address);
    }
    // Waves, parallelism and failure budget; taken by start(). One after another by default.
    void setWaves(const UpgradeWaves& waves) { waves_ = waves; }
    const UpgradeWaves& waves() const { return waves_; }
    // Skip targets of kind none (the default). A caller that knows no kinds (p7ctl, given MACs
    // by the user) turns it off.
    void setSkipUnsupported(bool skip) { skipUnsupported_ = skip; }

    // Begins with the first target; finished() follows the last verdict (also for no targets).
    void start();
    // The same at once, inside the call: for a caller whose connections are made already (the
    // upgrade window shows a refused start or a failure while starting as Program returns).
    void startNow();
    // Targets not begun are skipped; the running attempt is given up while it has sent no data
    // block (the module got nothing), else it runs to its verdict.
    void cancel() override;
    // As cancel, but the running attempt ends at once even mid-transfer (Abandoned).
    void abandon();

    QString itemDetail(int index, bool chinese) const override;
    bool upgradesFirmware() const override { return true; }
    int itemPercent(int index) const override;
    int itemVersionAfter(int index) const override;
    const UpgradeItemResult& result(int index) const { return results_[std::size_t(index)]; }
    // The item whose attempt runs now (the first of a wave's), -1 between attempts.
    int current() const;
    // The items whose attempts run now.
    std::vector<int> running() const;
    // The engine of the attempts one after another, and of every wave of one module: for its
    // status and progress reports. The attempts of a wave of several report per item
    // (itemStatus, itemProgress), as this one's do too.
    UpgradeEngine& engine() { return *engine_; }
    // Modules that failed so far (started and not done); what the budget counts.
    int failures() const { return failures_; }
    // The image all attempts serve; none before the queue has started.
    const std::optional<ImageLoad>& image() const { return image_; }

    // The image names no version: what a module runs after it is known only when it answers a
    // search again. With this on, the history line of a module that took the image waits for
    // moduleFoundAgain (or settleVersions, or the queue's end) so that it names both versions.
    void setAwaitVersions(bool await) { awaitVersions_ = await; }
    // A search reply of a module after its upgrade: its item, if it took the image, gets the
    // version it runs now, and its history line is written.
    void moduleFoundAgain(const Module& module);
    // The lines still waiting are written without a version after (the module was not found).
    void settleVersions();
    // The same for one item (its module was not found again in time).
    void settleVersion(int index);

signals:
    // An attempt began.
    void itemStarted(int index);
    // A wave began, with its items.
    void waveStarted(int wave, const std::vector<int>& indexes);
    // An item's status line (a language key and its suffix, as UpgradeEngine::statusChanged).
    void itemStatus(int index, const QString& key, const QString& suffix);
    void itemProgress(int index, int percent);
    // What an item's attempt noticed, when it notices it.
    void itemNoted(int index, const p7::UpgradeNote& note);
    // An item that took the image was found again: its versionAfter is known.
    void itemVersionFound(int index);

private:
    // One engine per module at once: slot 0 is engine_.
    struct Slot {
        UpgradeEngine* engine = nullptr;
        int item = -1;
        bool starting = false;  // inside start(): a verdict now means nothing was sent
    };

    void startWave();
    std::vector<int> nextWave();
    void startItem(int index, std::size_t slot, bool shared);
    UpgradeEngine& engineOf(std::size_t slot);
    QStringList peersOf(int index) const;
    void onVerdict(std::size_t slot, UpgradeVerdict verdict);
    void countFailure(int index);
    void finishItem(int index, BatchOutcome outcome, SkipReason skip = SkipReason::None,
                    const QString& detail = {});
    // The line of an attempt that reached its module (not one given up before sending).
    void recordHistory(int index) override;
    void writeHistory(int index);

    UpgradeEndpointPool endpoints_;  // before the engines: they leave it when they end
    UpgradeTimings timings_;
    std::unique_ptr<UpgradeEngine> ownEngine_;  // none when the caller lends its engine
    UpgradeEngine* engine_;
    std::optional<UpgradeTarget> typed_;  // the one module as the window names it
    std::vector<std::unique_ptr<UpgradeEngine>> moreEngines_;
    std::vector<Slot> slots_;
    UpgradeWaves waves_;
    QString localIP_;
    QString imageFile_;
    std::optional<ImageLoad> image_;
    std::vector<UpgradeItemResult> results_;
    std::vector<int> pending_;  // not begun, in order
    std::vector<int> awaiting_;  // took the image, their history line waits for the version after
    bool awaitVersions_ = false;
    int wave_ = 0;
    int runningCount_ = 0;
    int failures_ = 0;
    bool canaryFailed_ = false;
    bool inWave_ = false;
    bool cancelled_ = false;
    bool skipUnsupported_ = true;
    bool started_ = false;
};

// The outcome of an upgrade verdict in a results row.
BatchOutcome BatchOutcomeOf(UpgradeVerdict verdict, const std::optional<UpgradeNote>& reason);

}  // namespace p7
