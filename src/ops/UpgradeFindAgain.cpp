// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradeFindAgain.h"

#include "Unit_Udp.h"

namespace p7 {

namespace {

// A module's first reply after its restart may be lost or late: the search is sent again.
constexpr int SearchRepeatMs = 1000;

}  // namespace

UpgradeFindAgain::UpgradeFindAgain(UpgradeQueue& queue, TUdpSvr& udp, int restartMs, int waitMs, QObject* parent)
    : QObject(parent), queue_(queue), udp_(udp), restartMs_(restartMs), waitMs_(waitMs)
{
    queue_.setAwaitVersions(true);
    repeat_.setInterval(SearchRepeatMs);
    connect(&repeat_, &QTimer::timeout, this, [this] { udp_.Search(); });
    connect(&queue_, &BatchSource::itemFinished, this, &UpgradeFindAgain::onItemFinished);
    connect(&udp_, &TUdpSvr::OnDeviceFound, this, &UpgradeFindAgain::onFound);
}

void UpgradeFindAgain::onItemFinished(int index)
{
    const UpgradeItemResult& r = queue_.result(index);
    if (r.verdict != UpgradeVerdict::Succeeded || queue_.items()[std::size_t(index)].skip != SkipReason::None) {
        emit settled(index);
        return;
    }
    pending_.insert(index);
    QTimer::singleShot(restartMs_, this, &UpgradeFindAgain::startSearching);
    QTimer::singleShot(restartMs_ + waitMs_, Qt::PreciseTimer, this, [this, index] { giveUp(index); });
}

void UpgradeFindAgain::startSearching()
{
    if (pending_.empty() || repeat_.isActive())
        return;
    udp_.Search();
    repeat_.start();
}

void UpgradeFindAgain::onFound(const Module& module)
{
    for (const int index : pending_) {
        const Module& target = queue_.items()[std::size_t(index)].target;
        // Found again where it was upgraded: a module of that MAC elsewhere is another one.
        if (target.mac != module.mac || target.ip != module.ip)
            continue;
        pending_.erase(index);
        if (pending_.empty())
            repeat_.stop();
        queue_.moduleFoundAgain(module);
        emit settled(index);
        return;
    }
}

void UpgradeFindAgain::giveUp(int index)
{
    if (!pending_.erase(index))
        return;
    if (pending_.empty())
        repeat_.stop();
    queue_.settleVersion(index);
    emit settled(index);
}

void UpgradeFindAgain::giveUpAll()
{
    const std::set<int> left = pending_;
    for (const int index : left)
        giveUp(index);
}

}  // namespace p7
