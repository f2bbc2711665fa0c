// SPDX-License-Identifier: GPL-3.0-or-later
// A fleet against its desired-settings file, for p7ctl's survey, plan and apply (the window may
// use it too). One search finds the modules: the broadcast, and beside it the unicast search of
// the ranges and sites the front end hands in (a module found so is reached, written and found
// again at its own address). Each is read (with the session's login, and when the module refuses
// it, with the login its entry gives) and compared with its entry. A plan stops there. An apply
// writes nothing until every module has been read and compared and every image checked: one
// refusal stops it for all. Then it writes only the modules that differ, each on its own reply,
// and completes a write still waiting for its restart; a written module is searched for again
// once it has restarted (at the address its entry gives, when it gives one) and read back there.
// A module whose firmware version differs is upgraded as soon as its own write and read-back are
// over (and no module still being configured shares its address), beside the other modules'
// writes: in waves (a canary first, then up to the parallelism at once) while the failures stay
// within the budget, each image read once, and searched for again until it reports the version
// asked. Modules on one address take turns (the UDP service's rule); the others run side by side.
// Every write and upgrade leaves its line in the change history.
#pragma once

#include "FleetCompare.h"
#include "FleetFile.h"
#include "RoundAnswers.h"

#include "Module.h"
#include "ModuleRequest.h"
#include "UpgradeEngine.h"
#include "UpgradeQueue.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QTimer;

namespace p7 {

class RangeSearch;
class TUdpSvr;
class UpgradeQueue;

enum class FleetMode {
    Survey,  // every module found, read: no file
    Plan,    // what the file would change, nothing written
    Apply,
};

enum class FleetState { Waiting, Unchanged, Pending, Changed, Failed, NotFound };

// Why a module failed, as its exit status tells it.
enum class FleetFailure { None, NotFound, Refused, LoginRejected, NoAnswer, ModuleError, Mismatch, LocalFailure, Cancelled };

struct FleetFirmwareStep {
    int before = 0;  // the version it ran when found
    FleetFirmware wanted;
    QString imageSha256;  // the image's, once read
    qint64 imageSize = 0;
    QString verdict;      // the upgrade's verdict key, once it ran
    bool needed() const { return before != wanted.version; }
};

struct FleetModule {
    MacAddress mac;
    int entry = -1;                // its entry in the file; -1 in a survey
    std::optional<Module> found;   // as the last search found it
    QStringList twins;             // other addresses answering under its MAC
    std::optional<ParamReply> read;
    bool loginFromFile = false;    // it refused the session's login and took the file's
    FleetDiff diff;
    std::optional<FleetFirmwareStep> firmware;
    bool written = false;
    QStringList took;  // the steps of its write it acknowledged, named
    bool upgraded = false;
    QString historyError;  // its change-history line could not be written: a local failure
    std::optional<BatchBlocks> blocks;  // an apply's write, built and checked, until it is sent
    // Written, not yet in effect: the static address its settings name, which it does not answer
    // from yet (a write whose restart or end-write never came); empty when none.
    QString notInEffect;
    bool committed = false;  // an apply sent it the restart (or end-write) it was waiting for
    std::optional<ParamReply> readBack;
    FleetState state = FleetState::Waiting;
    FleetFailure failure = FleetFailure::None;
    QString detail;  // why it failed, in the program's language
};

class FleetRun : public QObject {
    Q_OBJECT
public:
    // The file is not needed in a survey.
    FleetRun(TUdpSvr& udp, FleetMode mode, FleetFile file = {}, QObject* parent = nullptr);
    ~FleetRun() override;

    // How long a written or upgraded module may take to answer a search again (tests shorten it).
    void setFindAgainMs(int ms) { findAgainMs_ = ms; }
    void setUpgradeFindAgainMs(int ms) { upgradeFindAgainMs_ = ms; }
    // Where upgrades run (a demo's ports and scope; the real network by default), and their waits.
    void setUpgradeNetwork(const UpgradeNetwork& network) { upgradeNetwork_ = network; }
    void setUpgradeTimings(const UpgradeTimings& timings) { upgradeTimings_ = timings; }
    // Waves, parallelism and failure budget of the upgrades; one after another by default.
    void setUpgradeWaves(const UpgradeWaves& waves) { waves_ = waves; }
    // A unicast search beside the broadcast (ranges and sites beyond a router), started by the
    // front end on the run's service and owned by the run; the search ends when both have.
    void setUnicastSearch(std::function<RangeSearch*(QObject* owner)> start) { startUnicast_ = std::move(start); }
    // An apply that gives the file's one module the settings of a failed one (oldMac), or back
    // settings it held (detail: what was restored): when it ends, the module's history says so
    // (done, or failed once something was written to it).
    void setReplacing(const MacAddress& oldMac) { replacing_ = oldMac; }
    void setRestoring(const QString& detail) { restoring_ = detail; }

    void start();
    // What has not been sent is not sent; a module being upgraded runs to its verdict.
    void cancel();

    const std::vector<FleetModule>& modules() const { return modules_; }
    const FleetFile& file() const { return file_; }
    FleetMode mode() const { return mode_; }
    bool isFinished() const { return finished_; }

signals:
    // The search is over (the front end checks that it could run).
    void searched();
    // An apply's progress, as it goes: a module written and read back at its address, and a
    // module's upgrade begun in a wave (1: the first).
    void configured(int index);
    void upgradeStarted(int index, int wave);
    void finished();

private:
    enum class Step { Read, ReadWithFileLogin, Write, Commit, ReadBack };
    struct Refind {
        QString address;  // the address it must answer at; empty: any
        int version = 0;  // the version it must report; 0: any
        qint64 deadline = 0;
        QString seenAt;   // where it answered meanwhile
        int seenVersion = 0;  // the version it reported meanwhile
        bool afterUpgrade = false;
        bool moves = false;  // the address is a new one: no other module may answer there
        std::optional<Module> foundAt;  // where it should be, in the search now running
        QString seenShared;  // where it answered meanwhile, another module answered too: why
    };

    void onFound(const Module& module);
    void searchWaitOver();
    void endSearch();
    void onRequestDone(const RequestResult& result);
    RequestId send(int index, Step step, const Login& login, const BatchBlocks* blocks = nullptr);
    void readDone(int index, Step step, const RequestResult& result);
    void compare(int index);
    void writeDone(int index, const RequestResult& result);
    void readBackDone(int index, const RequestResult& result);
    void awaitAgain(int index, Refind refind);
    void refindTick();
    void judgeRefindRound();
    void failAllAt(const QString& address, const QString& why);
    void foundAgain(int index, const Module& module);
    void fail(int index, FleetFailure failure, const QString& detail);
    void configDone(int index);
    Login loginAfterWrite(int index) const;
    QString tookText(const FleetModule& m) const;
    void noteHistory(int index, const std::optional<QString>& error);
    void recordReplacement();
    // FleetRunWrites.cpp: the writes, once every module has been read and checked.
    void startWritesIfChecked();
    void commitDone(int index, const RequestResult& result);
    // FleetFirmware.cpp: the images checked, each module upgraded once its configuration is over.
    void firmwarePhase();
    void checkImages();
    void takeReadyUpgrades();
    void upgradeNext();
    std::vector<int> nextUpgradeWave();
    void upgradeItemDone(UpgradeQueue* queue, const std::vector<int>& indexes, int item);
    void finishIfDone();

    TUdpSvr& udp_;
    FleetMode mode_;
    FleetFile file_;
    std::vector<FleetModule> modules_;
    QList<Module> foundInSearch_;
    std::map<RequestId, std::pair<int, Step>> requests_;
    std::map<int, Refind> refinds_;     // the modules awaited after a restart or an upgrade
    std::map<int, Refind> lastRefind_;  // what each was last awaited with
    std::map<int, Login> logins_;       // the login each module's read went through
    RoundAnswers refindAnswers_;        // of the search again that runs now
    std::vector<bool> configOver_;      // its read, and its write and read-back, are over
    QElapsedTimer clock_;
    Login sessionLogin_;
    QTimer* searchTimer_;
    QTimer* refindTimer_;
    std::function<RangeSearch*(QObject*)> startUnicast_;
    RangeSearch* unicast_ = nullptr;
    bool allFound_ = false;
    bool searching_ = false;
    bool firmwareStarted_ = false;
    bool writesStarted_ = false;
    bool holding_ = false;  // modules are being failed in a loop: the run does not end meanwhile
    bool cancelled_ = false;
    bool finished_ = false;
    int findAgainMs_ = 20000;
    int upgradeFindAgainMs_ = 60000;
    std::optional<UpgradeNetwork> upgradeNetwork_;
    UpgradeTimings upgradeTimings_ = UpgradeTimings::defaults();
    UpgradeWaves waves_ = UpgradeWaves::oneByOne();
    std::vector<int> upgradeReady_;    // configured, waiting for their wave, in order
    std::vector<bool> upgradeTaken_;   // put on the ready list once
    int upgradeWave_ = 0;              // waves begun
    int upgradeFailures_ = 0;          // after the canary: what the budget counts
    bool canaryFailed_ = false;
    std::map<QString, ImageLoad> images_;  // each read once
    UpgradeQueue* queue_ = nullptr;
    std::optional<MacAddress> replacing_;
    std::optional<QString> restoring_;
};

}  // namespace p7
