// SPDX-License-Identifier: GPL-3.0-or-later
#include "FleetRun.h"
#include "FleetRunOutcome.h"

#include "FleetTexts.h"
#include "HistoryRecords.h"
#include "Outcomes.h"
#include "RangeSearch.h"
#include "RangeSearchLines.h"
#include "UpgradeQueue.h"

#include "PageValues.h"
#include "Profile.h"

#include "Unit_AppLang.h"
#include "Unit_Udp.h"

#include <QTimer>

#include <algorithm>

namespace p7 {

namespace {

// Once every module of the file has answered, a little longer for a second one under the same MAC.
constexpr int SameMacGraceMs = 250;
// How often a search goes out while modules are awaited after their restart.
constexpr int RefindIntervalMs = 500;

// Carries out a survey, plan or apply as a chain of signal handlers over one UDP service. A search
// fills each module's found address, then every request sent is noted in requests_, and its result
// leads to the next step: read, compare, write, wait for the restart, read back. Each module is
// known by its index in modules_, which the maps use as their key. Modules advance independently,
// and each end of a module's settings work goes through configOver_ to finishIfDone, which starts
// the firmware phase once and later ends the run. start has to come first, since it connects the
// signals and starts the clock.
bool chinese()
{
    return CurrentUiLanguage() == UiLanguage::Chinese;
}

}  // namespace

namespace fleetrun {

// The switch has no default, so a compiler can point out an outcome added later. NotSent is the
// one outcome that depends on the run: after a cancel it counts as cancelled, otherwise as a
// module error.
FleetFailure failureOf(RequestOutcome outcome, bool cancelled)
{
    switch (outcome) {
    case RequestOutcome::Done: return FleetFailure::None;
    case RequestOutcome::LoginRejected: return FleetFailure::LoginRejected;
    case RequestOutcome::NoAnswer: return FleetFailure::NoAnswer;
    case RequestOutcome::NotSent: return cancelled ? FleetFailure::Cancelled : FleetFailure::ModuleError;
    case RequestOutcome::ModuleError:
    case RequestOutcome::OtherAddress:
    case RequestOutcome::Unsure: return FleetFailure::ModuleError;
    }
    return FleetFailure::ModuleError;
}

// Why a request failed: its outcome in words, and what its result says beyond that.
QString failureText(FleetFailure failure, const RequestResult& result)
{
    // Any failure without words of its own here gets the module error text. The detail is appended
    // after a space, so NoAnswer with the detail "x" reads "no answer in time x" in English.
    const FleetText words = failure == FleetFailure::LoginRejected ? FleetText::LoginRejected
                            : failure == FleetFailure::NoAnswer    ? FleetText::NoAnswer
                            : failure == FleetFailure::Cancelled   ? FleetText::Cancelled
                                                                   : FleetText::ModuleError;
    const QString detail = RequestDetail(result, chinese());
    return detail.isEmpty() ? fleetText(words) : fleetText(words) + QLatin1Char(' ') + detail;
}

}  // namespace fleetrun

using fleetrun::failureOf;
using fleetrun::failureText;

FleetRun::FleetRun(TUdpSvr& udp, FleetMode mode, FleetFile file, QObject* parent)
    : QObject(parent), udp_(udp), mode_(mode), file_(std::move(file)), searchTimer_(new QTimer(this)),
      refindTimer_(new QTimer(this))
{
    searchTimer_->setSingleShot(true);
    connect(searchTimer_, &QTimer::timeout, this, &FleetRun::searchWaitOver);
    refindTimer_->setInterval(RefindIntervalMs);
    connect(refindTimer_, &QTimer::timeout, this, &FleetRun::refindTick);
    for (int i = 0; i < file_.entries.size(); ++i) {
        FleetModule m;
        m.mac = file_.entries[i].mac;
        m.entry = i;
        modules_.push_back(m);
    }
}

FleetRun::~FleetRun()
{
    // An upgrade line still waiting for the version it came back with is written as unconfirmed.
    for (const FleetModule& m : modules_)
        if (m.firmware)
            history::settleUpgrade(m.mac, 0);
}

void FleetRun::start()
{
    clock_.start();
    sessionLogin_ = udp_.login();
    connect(&udp_, &TUdpSvr::OnDeviceFound, this, &FleetRun::onFound);
    connect(&udp_, &TUdpSvr::OnRequestDone, this, &FleetRun::onRequestDone);
    searching_ = true;
    udp_.Search();
    if (udp_.bindingCount() == 0)
        return QTimer::singleShot(0, this, &FleetRun::endSearch);
    // After the broadcast: a search forgets the addresses searched before it.
    if (startUnicast_)
        unicast_ = startUnicast_(this);
    if (unicast_)
        connect(unicast_, &RangeSearch::finished, this, [this] {
            if (!searchTimer_->isActive())
                endSearch();
        });
    searchTimer_->start(udp_.answerWaitMs());
}

void FleetRun::searchWaitOver()
{
    // The broadcast's wait is over; the unicast search may still run (its pace), unless every
    // module of the file has answered already.
    if (!unicast_ || !unicast_->isRunning())
        return endSearch();
    if (allFound_ || cancelled_)
        unicast_->cancel();
}

void FleetRun::onFound(const Module& module)
{
    if (searching_) {
        foundInSearch_.append(module);
        const bool all = mode_ != FleetMode::Survey &&
                         std::all_of(modules_.begin(), modules_.end(), [this](const FleetModule& m) {
                             return std::any_of(foundInSearch_.begin(), foundInSearch_.end(),
                                                [&](const Module& f) { return f.mac == m.mac; });
                         });
        allFound_ = all;
        if (all && (!searchTimer_->isActive() || searchTimer_->remainingTime() > SameMacGraceMs))
            searchTimer_->start(SameMacGraceMs);
        return;
    }
    refindAnswers_.add(module);
    std::vector<int> otherVersion;
    for (auto& [index, r] : refinds_) {
        const FleetModule& awaited = modules_[std::size_t(index)];
        if (awaited.mac != module.mac || (awaited.found->reachedByUnicast() && !module.reachedByUnicast()))
            continue;
        // Where it is, is where it answers from: a reply that names the new address while it
        // still comes from the old one is not the module at its new address.
        const bool atAddress = r.address.isEmpty() || module.answerAddress() == r.address;
        const bool atVersion = r.version == 0 || module.version == r.version;
        // Judged when this search is over: no other module may answer there meanwhile.
        if (atAddress && atVersion)
            r.foundAt = module;
        else if (atAddress)
            r.seenVersion = module.version;
        else
            r.seenAt = module.answerAddress();
        // Neither the version it ran nor the one asked: it runs what the image held, for good.
        const FleetModule& m = modules_[std::size_t(index)];
        if (atAddress && !atVersion && r.afterUpgrade && m.firmware && module.version != m.firmware->before)
            otherVersion.push_back(index);
    }
    for (int index : otherVersion) {
        const int asked = refinds_[index].version;
        refinds_.erase(index);
        modules_[std::size_t(index)].found = module;
        noteHistory(index, history::settleUpgrade(module.mac, module.version));
        fail(index, FleetFailure::Mismatch, fleetText(FleetText::VersionAfterUpgrade).arg(module.version).arg(asked));
    }
}

void FleetRun::endSearch()
{
    if (!searching_)
        return;
    searching_ = false;
    searchTimer_->stop();
    emit searched();
    if (mode_ == FleetMode::Survey) {
        for (const Module& f : foundInSearch_)
            if (std::none_of(modules_.begin(), modules_.end(), [&](const FleetModule& m) { return m.mac == f.mac; })) {
                FleetModule m;
                m.mac = f.mac;
                modules_.push_back(m);
            }
    }
    configOver_.assign(modules_.size(), false);
    upgradeTaken_.assign(modules_.size(), false);
    for (int i = 0; i < int(modules_.size()); ++i) {
        FleetModule& m = modules_[std::size_t(i)];
        for (const Module& f : foundInSearch_) {
            if (f.mac != m.mac)
                continue;
            // A module beyond a router is reached at its own address: a reply it gave to a
            // datagram for another address (or a broadcast) does not say how to reach it.
            if (!m.found || (f.answerAddress() == m.found->answerAddress() && f.reachedByUnicast() &&
                             !m.found->reachedByUnicast()))
                m.found = f;
            else if (f.answerAddress() != m.found->answerAddress() && !m.twins.contains(f.answerAddress()))
                m.twins << f.answerAddress();
        }
    }
    for (int i = 0; i < int(modules_.size()); ++i) {
        FleetModule& m = modules_[std::size_t(i)];
        if (!m.found) {
            m.state = FleetState::NotFound;
            m.failure = FleetFailure::NotFound;
            m.detail = fleetText(FleetText::NotFound);
            configOver_[std::size_t(i)] = true;
        } else if (!m.found->configurable()) {
            if (mode_ == FleetMode::Survey)
                configOver_[std::size_t(i)] = true;
            else
                fail(i, FleetFailure::ModuleError, fleetText(FleetText::NotConfigurable).arg(profile::kindName(m.found->kind)));
        } else if (cancelled_) {
            fail(i, FleetFailure::Cancelled, fleetText(FleetText::Cancelled));
        } else if (!send(i, Step::Read, sessionLogin_)) {
            fail(i, FleetFailure::ModuleError, fleetText(FleetText::NotConfigurable).arg(profile::kindName(m.found->kind)));
        }
    }
    finishIfDone();
}

RequestId FleetRun::send(int index, Step step, const Login& login, const BatchBlocks* blocks)
{
    // The login goes with the request from its start; the session's stays for everything else.
    // The first read carries the module's own: the one kept for it, else the session's.
    const Module& target = *modules_[std::size_t(index)].found;
    const Login used = step == Step::Read ? udp_.loginFor(target.mac) : login;
    udp_.setLoginOverride(used);
    // A commit: the closing step of a write its module took without it.
    const RequestId id = blocks                ? udp_.WriteSequence(target, blocks->base, blocks->port, blocks->cloud)
                         : step == Step::Commit ? udp_.Command(target, target.kind == KindXC ? CmdEndWrite : CmdRestart)
                                                : udp_.Read(target);
    udp_.setLoginOverride(std::nullopt);
    if (id) {
        requests_[id] = {index, step};
        if (step == Step::Read || step == Step::ReadWithFileLogin)
            logins_[index] = used;
    }
    return id;
}

void FleetRun::onRequestDone(const RequestResult& result)
{
    const auto it = requests_.find(result.id);
    if (it == requests_.end())
        return;
    const auto [index, step] = it->second;
    requests_.erase(it);
    switch (step) {
    case Step::Read:
    case Step::ReadWithFileLogin: return readDone(index, step, result);
    case Step::Write: return writeDone(index, result);
    case Step::Commit: return commitDone(index, result);
    case Step::ReadBack: return readBackDone(index, result);
    }
}

void FleetRun::readDone(int index, Step step, const RequestResult& result)
{
    FleetModule& m = modules_[std::size_t(index)];
    if (result.outcome == RequestOutcome::Done && result.reply) {
        m.read = result.reply;
        m.loginFromFile = step == Step::ReadWithFileLogin;
        return compare(index);
    }
    // A module already given the file's login refuses the session's: that is the file's state.
    // Once the window and p7ctl keep a login per module, that stored login is the one to try
    // before the file's, and a changed login goes into it.
    if (result.outcome == RequestOutcome::LoginRejected && step == Step::Read && m.entry >= 0 && !cancelled_) {
        // A second try takes a login in the entry that differs from the session's. It runs as its
        // own step, so another refusal falls through to the failure below instead of looping.
        const auto login = file_.entries[m.entry].login(sessionLogin_);
        if (login && *login != sessionLogin_ && send(index, Step::ReadWithFileLogin, *login))
            return;
    }
    const FleetFailure failure = failureOf(result.outcome, cancelled_);
    fail(index, failure, failureText(failure, result));
}

void FleetRun::compare(int index)
{
    FleetModule& m = modules_[std::size_t(index)];
    // A static address it does not answer from: a write whose restart never came.
    const TBaseParam& held = m.read->base;
    const QString named = QString::fromStdString(held.StaticIP);
    if (held.AddrType == AddrTypeStatic && !named.isEmpty() && named != m.found->answerAddress())
        m.notInEffect = named;
    if (m.entry < 0)
        return configDone(index);
    const FleetEntry& entry = file_.entries[m.entry];
    m.diff = compareWithEntry(recordsOf(*m.read), entry);
    if (entry.firmware)
        m.firmware = FleetFirmwareStep{m.found->version, *entry.firmware, {}, 0, {}};
    // Its boot loader asks for the image by broadcast: beyond a router nothing of the entry is
    // sent, so that no module is left half way.
    if (m.firmware && m.firmware->needed() && m.found->reachedByUnicast())
        return fail(index, FleetFailure::Refused, fleetText(FleetText::Refused).arg(OffSegmentUpgradeText(chinese())));
    // Nothing to write: an apply completes a write that is not in effect yet.
    if (m.diff.empty() && !m.notInEffect.isEmpty() && mode_ == FleetMode::Apply)
        m.blocks = BatchBlocks{};
    if (m.diff.empty())
        return m.blocks ? finishIfDone() : configDone(index);
    // A plan says what an apply would refuse, too.
    const auto blocks = fleetBlocks(*m.found, *m.read, m.diff);
    if (const QString* why = std::get_if<QString>(&blocks))
        return fail(index, FleetFailure::Refused, fleetText(FleetText::Refused).arg(*why));
    if (mode_ != FleetMode::Apply)
        return configDone(index);
    // Written once every module of the file has been read and checked (FleetRunWrites.cpp).
    m.blocks = std::get<BatchBlocks>(blocks);
    finishIfDone();
}

Login FleetRun::loginAfterWrite(int index) const
{
    const FleetModule& m = modules_[std::size_t(index)];
    // A write of the login is in force once the module has restarted.
    if (m.diff.changed.contains(QLatin1String("Username")) || m.diff.changed.contains(QLatin1String("Password")))
        return Login{m.diff.desired.base.Username, m.diff.desired.base.Password};
    // Committed: the login it holds is in force from its restart on.
    if (m.committed)
        return Login{m.read->base.Username, m.read->base.Password};
    const auto it = logins_.find(index);
    return it != logins_.end() ? it->second : sessionLogin_;
}

void FleetRun::writeDone(int index, const RequestResult& result)
{
    FleetModule& m = modules_[std::size_t(index)];
    noteHistory(index, history::recordRequest(result, recordsOf(*m.read), m.diff.desired));
    for (const RequestStep& step : result.steps)
        if (step.verdict && step.verdict->isAck())
            m.took << RequestStepName(step.code, chinese());
    if (result.outcome != RequestOutcome::Done) {
        // Interrupted part way: what it took is said, not that nothing was sent.
        if (cancelled_ && !m.took.isEmpty())
            return fail(index, FleetFailure::Cancelled, fleetText(FleetText::CancelledNotRestarted).arg(tookText(m)));
        const FleetFailure failure = failureOf(result.outcome, cancelled_);
        return fail(index, failure, failureText(failure, result));
    }
    m.written = true;
    // The write went through after Ctrl+C: nothing more is sent to look for it.
    if (cancelled_)
        return fail(index, FleetFailure::Cancelled, fleetText(FleetText::CancelledWritten).arg(tookText(m)));
    Refind refind;
    // A static address written is where it answers after its restart; under DHCP anywhere.
    if (m.diff.desired.base.AddrType == 1)
        refind.address = QString::fromStdString(m.diff.desired.base.StaticIP);
    refind.moves = !refind.address.isEmpty() && refind.address != m.found->answerAddress();
    refind.deadline = clock_.elapsed() + findAgainMs_;
    awaitAgain(index, refind);
}

void FleetRun::readBackDone(int index, const RequestResult& result)
{
    FleetModule& m = modules_[std::size_t(index)];
    if (result.outcome == RequestOutcome::Done && result.reply) {
        m.readBack = result.reply;
        const QStringList differing = fleetMismatches(recordsOf(*m.read), m.diff, recordsOf(*result.reply));
        if (!differing.isEmpty())
            return fail(index, FleetFailure::Mismatch, fleetText(FleetText::VerifyFailed).arg(differing.join(QStringLiteral(", "))));
        return configDone(index);
    }
    // It answered the search before it went down for its restart: look for it again.
    const Refind& last = lastRefind_[index];
    if (result.outcome == RequestOutcome::NoAnswer && !cancelled_ && clock_.elapsed() < last.deadline)
        return awaitAgain(index, last);
    const FleetFailure failure = failureOf(result.outcome, cancelled_);
    fail(index, failure, failureText(failure, result));
}

// Ends a module for good: its state is no longer Waiting, so finishIfDone leaves it as it is.
// Needs configOver_ to be sized, so it may be called from endSearch onwards.
void FleetRun::fail(int index, FleetFailure failure, const QString& detail)
{
    FleetModule& m = modules_[std::size_t(index)];
    m.state = FleetState::Failed;
    m.failure = failure;
    m.detail = detail;
    refinds_.erase(index);
    configOver_[std::size_t(index)] = true;
    finishIfDone();
}

void FleetRun::configDone(int index)
{
    // Called again once an upgraded module is found again: said once.
    const bool first = !configOver_[std::size_t(index)];
    configOver_[std::size_t(index)] = true;
    const FleetModule& m = modules_[std::size_t(index)];
    if (first && (m.written || m.committed))
        emit configured(index);
    finishIfDone();
}

void FleetRun::finishIfDone()
{
    if (finished_ || searching_ || holding_)
        return;
    if (mode_ == FleetMode::Apply && !writesStarted_)
        return startWritesIfChecked();
    // A module whose configuration is over is upgraded beside the others' writes.
    takeReadyUpgrades();
    upgradeNext();
    if (finished_ || std::find(configOver_.begin(), configOver_.end(), false) != configOver_.end())
        return;
    if (!firmwareStarted_ && mode_ != FleetMode::Apply) {
        firmwareStarted_ = true;
        return firmwarePhase();
    }
    if (queue_ || !upgradeReady_.empty() || !refinds_.empty() || !requests_.empty())
        return;
    for (FleetModule& m : modules_) {
        if (m.state != FleetState::Waiting)
            continue;
        const bool pending = !m.diff.empty() || (m.firmware && m.firmware->needed()) || !m.notInEffect.isEmpty();
        m.state = m.written || m.upgraded || m.committed   ? FleetState::Changed
                  : mode_ == FleetMode::Plan && pending    ? FleetState::Pending
                                                           : FleetState::Unchanged;
    }
    // The history lines kept while the file could not take them go now: a module is a local
    // failure only while one of its lines is still not in the file.
    const std::optional<QString> unwritten = history::writeUnwritten();
    for (FleetModule& m : modules_) {
        const bool kept = history::isUnwritten(QString::fromStdString(m.mac.text()));
        if (!kept)
            m.historyError.clear();
        else if (unwritten)
            m.historyError = *unwritten;
    }
    finished_ = true;
    refindTimer_->stop();
    recordReplacement();
    emit finished();
}

}  // namespace p7
