// SPDX-License-Identifier: GPL-3.0-or-later
// The stop signals reach their handlers on the event loop, never inside the signal handler; a
// handler lives as long as its owner, and a signal nobody takes any more ends the program as it
// would have without the pipe.
#include "SignalPipe.h"

#include "EventLoopWait.h"

#include <QObject>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace p7;

TEST(SignalPipe, EachSignalReachesItsHandlerOnTheEventLoop)
{
    const struct {
        int number;
        StopSignal expected;
    } cases[] = {{SIGINT, StopSignal::Interrupt}, {SIGTERM, StopSignal::Terminate}, {SIGHUP, StopSignal::HangUp}};
    QObject owner;
    std::vector<StopSignal> got;
    ASSERT_TRUE(CatchStopSignals(&owner, {StopSignal::Interrupt, StopSignal::Terminate, StopSignal::HangUp},
                                 [&got](StopSignal s) { got.push_back(s); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        got.clear();
        ASSERT_EQ(std::raise(c.number), 0);
        EXPECT_TRUE(got.empty()) << "called inside the signal handler";
        ASSERT_TRUE(p7test::waitFor([&] { return !got.empty(); }, 5000));
        EXPECT_EQ(got, std::vector<StopSignal>{c.expected});
    }
}

TEST(SignalPipe, HandlersLastAsLongAsTheirOwners)
{
    auto first = std::make_unique<QObject>();
    QObject second;
    std::vector<int> calls;
    ASSERT_TRUE(CatchStopSignals(first.get(), {StopSignal::Terminate}, [&calls](StopSignal) { calls.push_back(1); }));
    ASSERT_TRUE(CatchStopSignals(&second, {StopSignal::Terminate, StopSignal::HangUp},
                                 [&calls](StopSignal) { calls.push_back(2); }));
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(p7test::waitFor([&] { return calls.size() == 2; }, 5000));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    first.reset();
    calls.clear();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(p7test::waitFor([&] { return !calls.empty(); }, 5000));
    EXPECT_EQ(calls, std::vector<int>{2});
}

TEST(SignalPipeDeathTest, ASignalNobodyTakesEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto owner = std::make_unique<QObject>();
            if (!CatchStopSignals(owner.get(), {StopSignal::Terminate}, [](StopSignal) {}))
                std::exit(2);
            owner.reset();
            std::raise(SIGTERM);
            p7test::waitFor(5000);
            std::exit(0);  // still alive: the signal was swallowed
        },
        ::testing::KilledBySignal(SIGTERM), "");
}
