// SPDX-License-Identifier: GPL-3.0-or-later
// The pacer of one binding: its datagrams leave one spacing apart and no closer, and a send's own
// work does not stretch the spacing (a run of a thousand must take its 5 s, not 6 and more).
#include "SendPacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "EventLoopWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace p7;

// Sends that take time (a slow system call, a busy handler): every gap is still at least the
// spacing, and the next turn is already counting while a send works, so that its work overlaps
// the spacing instead of adding to it.
TEST(SendPacer, TheNextTurnCountsFromTheSendNotFromTheEndOfItsWork)
{
    const struct {
        int spacingMs;
        int workMs;
    } cases[] = {{5, 0}, {5, 2}, {8, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spacingMs * 100 + c.workMs);
        SendPacer pacer(c.spacingMs);
        auto* timer = pacer.findChild<QTimer*>();
        ASSERT_TRUE(timer);
        constexpr int Count = 12;
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> startedAt;
        std::vector<bool> nextArmed;
        for (int i = 0; i < Count; ++i)
            pacer.post(RequestId(i + 1), [&] {
                startedAt.push_back(clock.nsecsElapsed());
                nextArmed.push_back(timer->isActive() && timer->remainingTime() <= c.spacingMs);
                std::this_thread::sleep_for(std::chrono::milliseconds(c.workMs));
            });
        ASSERT_TRUE(p7test::waitFor([&] { return int(startedAt.size()) == Count; }, 5000));
        for (int i = 1; i < Count; ++i)
            EXPECT_GE(startedAt[std::size_t(i)] - startedAt[std::size_t(i - 1)], qint64(c.spacingMs) * 1000000)
                << "send " << i;
        // The first left at once from post(); each later one but the last found its successor's
        // turn already counting.
        for (int i = 1; i < Count - 1; ++i)
            EXPECT_TRUE(nextArmed[std::size_t(i)]) << "send " << i;
        EXPECT_EQ(pacer.waiting(), 0);
    }
}

}  // namespace
