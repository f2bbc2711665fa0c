// SPDX-License-Identifier: GPL-3.0-or-later
// After a queue's module takes its image: once it has restarted, it is searched for until it
// answers at its address or the wait ends; the queue gets its reply (the version it runs now)
// or learns it was not found again, and writes its history line with what it knows.
#pragma once

#include "UpgradeQueue.h"

#include <QObject>

#include <QTimer>

#include <set>

namespace p7 {

class TUdpSvr;

// How long an upgraded module takes to restart before it answers a search again.
inline constexpr int UpgradeRestartMs = 3000;
// How long the search after an upgrade waits for the modules' replies.
inline constexpr int SearchAfterUpgradeWaitMs = 3000;

class UpgradeFindAgain : public QObject {
    Q_OBJECT
public:
    // Follows every item of queue that ends from now on; the queue's history lines wait for it.
    UpgradeFindAgain(UpgradeQueue& queue, TUdpSvr& udp, int restartMs = UpgradeRestartMs,
                     int waitMs = SearchAfterUpgradeWaitMs, QObject* parent = nullptr);

    // Items whose version after is still searched for.
    bool searching() const { return !pending_.empty(); }
    // Stops searching: every item still searched for is not found again.
    void giveUpAll();

signals:
    // The item's part is over: found again (its itemVersionAfter), not found again, or an item
    // that did not take the image (nothing to search for), at once when it ends.
    void settled(int index);

private:
    void onItemFinished(int index);
    void onFound(const Module& module);
    void startSearching();
    void giveUp(int index);

    UpgradeQueue& queue_;
    TUdpSvr& udp_;
    int restartMs_;
    int waitMs_;
    QTimer repeat_;          // the search sent again while a module is awaited
    std::set<int> pending_;  // items searched for
};

}  // namespace p7
