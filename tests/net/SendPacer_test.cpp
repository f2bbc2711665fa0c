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

// A send may hold the line for a spacing of its own (a range search at the rate asked), the
// others for the pacer's: each next turn waits for exactly what the send before it holds. The
// clock is the test's own, so the turns are decided by it alone.
TEST(SendPacer, EachSendHoldsTheLineForItsOwnSpacing)
{
    SendPacer pacer(5);
    qint64 nowNs = 1000000000;
    pacer.setClock([&] { return nowNs; });
    std::vector<char> sent;
    const auto ms = [](double m) { return qint64(m * 1000000); };

    pacer.post(1, [&] { sent.push_back('a'); }, 1);  // a range request: 1 ms
    pacer.post(2, [&] { sent.push_back('b'); });      // a command: the pacer's 5 ms
    pacer.post(3, [&] { sent.push_back('c'); }, 1);
    EXPECT_EQ(sent, std::vector<char>{'a'});
    EXPECT_EQ(pacer.waiting(), 2);

    nowNs += ms(0.9);
    p7test::waitFor(15);
    EXPECT_EQ(sent, std::vector<char>{'a'}) << "a holds the line for 1 ms";
    nowNs += ms(0.1);
    ASSERT_TRUE(p7test::waitFor([&] { return sent.size() == 2; }, 1000));
    nowNs += ms(4.9);
    p7test::waitFor(15);
    EXPECT_EQ(sent.size(), 2u) << "b holds it for the pacer's 5 ms";
    nowNs += ms(0.1);
    ASSERT_TRUE(p7test::waitFor([&] { return sent.size() == 3; }, 1000));
    EXPECT_EQ(sent, (std::vector<char>{'a', 'b', 'c'}));

    // With the line free again a send leaves at once, whatever the one before held.
    nowNs += ms(1);
    pacer.post(4, [&] { sent.push_back('d'); });
    EXPECT_EQ(sent.size(), 4u);
}

}  // namespace
