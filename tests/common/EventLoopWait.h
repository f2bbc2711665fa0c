// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting in tests without blocking the event loop: sockets, timers and windows keep running
// while a test waits for what it expects.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace p7test {

// The one wait of the tests. Runs the event loop until cond() holds or timeoutMs passes, looking
// every pollMs (2 ms: an exchange of many datagrams is not slowed to the pace of the looks);
// returns cond().
inline bool waitFor(const std::function<bool()>& cond, int timeoutMs = 5000, int pollMs = 2)
{
    if (cond())
        return true;
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cond() || elapsed.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(pollMs);
    loop.exec();
    return cond();
}

// Runs the event loop for ms: to see that nothing more arrives, or to let paced sends go.
inline void waitFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace p7test
