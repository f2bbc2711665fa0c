// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScrapeRound.h"

#include "ModuleBatch.h"
#include "RangeSearch.h"
#include "Unit_Udp.h"

#include <set>

namespace p7::exporter {

namespace {

// Once every module asked for by its MAC has answered, the search waits this much longer only,
// for a second module answering under the same MAC.
constexpr int SameMacGraceMs = 250;

}  // namespace

ScrapeRound::ScrapeRound(TUdpSvr& udp, RoundPlan plan, QObject* parent)
    : QObject(parent), udp_(udp), plan_(std::move(plan))
{
    searchTimer_.setSingleShot(true);
    connect(&searchTimer_, &QTimer::timeout, this, [this] {
        broadcastOver_ = true;
        endSearchIfDone();
    });
}

ScrapeRound::~ScrapeRound()
{
    if (batch_ && savedAnswerWaitMs_ > 0)
        udp_.setAnswerWaitMs(savedAnswerWaitMs_);
}

const ModuleRead* ScrapeRound::readOf(const MacAddress& mac) const
{
    const auto it = reads_.find(mac.key());
    return it == reads_.end() ? nullptr : &it->second;
}

void ScrapeRound::start()
{
    connect(&udp_, &TUdpSvr::OnDeviceFound, this, &ScrapeRound::onFound);
    udp_.Search();
    if (udp_.bindingCount() == 0) {
        couldSearch_ = false;
        broadcastOver_ = true;
        QTimer::singleShot(0, this, &ScrapeRound::endSearchIfDone);
        return;
    }
    std::vector<RangeEntry> entries;
    std::set<std::pair<QString, QString>> seen;
    for (const ProbeSpec& probe : plan_.probes)
        for (const RangeEntry& entry : probe.entries)
            if (seen.insert({entry.text, entry.site}).second)
                entries.push_back(entry);
    if (!entries.empty()) {
        range_ = new RangeSearch(udp_, this);
        range_->setRequestsPerSecond(plan_.rangePerSecond);
        // The broadcast beside it covers the PC's own networks.
        range_->setSkipPcNetworks(true);
        connect(range_, &RangeSearch::finished, this, &ScrapeRound::endSearchIfDone);
        range_->start(PlanRangeSearch(entries, plan_.scope));
    }
    searchTimer_.start(plan_.searchWaitMs);
}

bool ScrapeRound::allMacsFound() const
{
    for (const ProbeSpec& probe : plan_.probes) {
        if (probe.kind != ProbeSpec::Kind::Mac)
            return false;
        bool found = false;
        for (const Module& m : found_)
            found = found || probe.matches(m);
        if (!found)
            return false;
    }
    return true;
}

void ScrapeRound::onFound(const Module& module)
{
    if (searchOver_)
        return;
    shared_.add(module);
    for (const Module& m : found_)
        if (m.mac == module.mac)
            return;  // one module per MAC: the first to answer
    found_.append(module);
    if (!range_ && allMacsFound() && searchTimer_.isActive() && searchTimer_.remainingTime() > SameMacGraceMs)
        searchTimer_.start(SameMacGraceMs);
}

void ScrapeRound::endSearchIfDone()
{
    if (!searchOver_ && broadcastOver_ && (!range_ || !range_->isRunning()))
        endSearch();
}

void ScrapeRound::endSearch()
{
    searchOver_ = true;
    disconnect(&udp_, &TUdpSvr::OnDeviceFound, this, &ScrapeRound::onFound);
    startReads();
}

bool ScrapeRound::needsRead(const Module& module) const
{
    if (!module.configurable())
        return false;
    const bool inFleet = plan_.fleet && plan_.fleet->indexOf(module.mac) >= 0;
    for (const ProbeSpec& probe : plan_.probes)
        if (probe.matches(module) && (probe.read || inFleet))
            return true;
    return false;
}

void ScrapeRound::startReads()
{
    std::vector<Module> targets;
    for (const Module& m : found_)
        if (needsRead(m)) {
            targets.push_back(m);
            reads_[m.mac.key()] = {};
        }
    if (targets.empty()) {
        over_ = true;
        emit finished();
        return;
    }
    savedAnswerWaitMs_ = udp_.answerWaitMs();
    udp_.setAnswerWaitMs(plan_.readWaitMs);
    batch_ = new ModuleBatch(udp_, std::move(targets), this);
    connect(batch_, &BatchSource::itemFinished, this, [this](int index) {
        const BatchItem& item = batch_->items().at(std::size_t(index));
        ModuleRead& read = reads_[item.target.mac.key()];
        read.over = true;
        read.answered = item.outcome == BatchOutcome::Done && item.before.has_value();
        read.loginRejected = item.outcome == BatchOutcome::LoginRejected;
        read.factoryLoginRejected =
            read.loginRejected && udp_.loginFor(item.target.mac) == Login{FactoryLoginUser(), FactoryLoginPassword()};
        read.reply = item.before;
    });
    connect(batch_, &BatchSource::finished, this, [this] {
        udp_.setAnswerWaitMs(savedAnswerWaitMs_);
        savedAnswerWaitMs_ = 0;
        over_ = true;
        emit finished();
    });
    batch_->runRead();
}

}  // namespace p7::exporter
