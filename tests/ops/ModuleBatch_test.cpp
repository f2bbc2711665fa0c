// SPDX-License-Identifier: GPL-3.0-or-later
// One command or one write for many modules: each module's outcome comes from its own answers,
// a module that cannot be sent anything is skipped with its reason, and a cancel stops what has
// not left yet.
#include "LoopbackModules.h"
#include "ModuleBatch.h"
#include "UdpDatagrams.h"

#include <gtest/gtest.h>

namespace {

using namespace p7;
using namespace looptest;

using ModuleBatchTest = LoopbackModules;

TEST_F(ModuleBatchTest, EachModulesOutcomeIsItsOwn)
{
    // The module acknowledges, the stranger refuses the login, .50 never answers, .51 is a module
    // the program cannot configure.
    playModules();
    Module refusing = at(strangerIP_, "02 77 00 00 00 99", KindXB);
    Module silent = at(pc_.chopped(1) + "50", "02 77 00 00 00 50", KindXB);
    Module old = at(pc_.chopped(1) + "51", "02 77 00 00 00 51", KindNone);
    ModuleBatch batch(*udp_, {target(), refusing, silent, old});
    int reported = 0;
    QObject::connect(&batch, &ModuleBatch::itemFinished, [&](int) { ++reported; });
    batch.runCommand(CmdFactoryReset);
    ASSERT_TRUE(waitFor([&] { return batch.isFinished(); }, 3000));
    EXPECT_EQ(reported, 4);
    const auto& items = batch.items();
    EXPECT_EQ(items[0].outcome, BatchOutcome::Done);
    EXPECT_EQ(items[1].outcome, BatchOutcome::LoginRejected);
    EXPECT_EQ(items[2].outcome, BatchOutcome::NoAnswer);
    EXPECT_EQ(items[3].outcome, BatchOutcome::Skipped);
    EXPECT_EQ(items[3].skip, SkipReason::NotSupported);
}

TEST_F(ModuleBatchTest, ACancelSkipsWhatHasNotLeft)
{
    std::vector<Module> targets;
    for (int i = 0; i < 40; ++i)
        targets.push_back(at(QStringLiteral("%1%2").arg(pc_.chopped(1)).arg(100 + i),
                             QStringLiteral("0277000002%1").arg(i, 2, 10, QLatin1Char('0')), KindXC));
    int sent = 0;
    QObject::connect(udp_.get(), &TUdpSvr::OnRawSent, [&] { ++sent; });
    ModuleBatch batch(*udp_, targets);
    bool finished = false;
    QObject::connect(&batch, &ModuleBatch::finished, [&] { finished = true; });
    batch.runCommand(CmdRestart);
    p7test::waitFor(30);  // a few have left by now, most still wait their turn
    batch.cancel();
    ASSERT_TRUE(waitFor([&] { return finished; }, 3000));
    int skipped = 0, unanswered = 0;
    for (const BatchItem& item : batch.items()) {
        if (item.outcome == BatchOutcome::Skipped) {
            EXPECT_EQ(item.skip, SkipReason::Cancelled);
            ++skipped;
        } else {
            EXPECT_EQ(item.outcome, BatchOutcome::NoAnswer);
            ++unanswered;
        }
    }
    EXPECT_EQ(unanswered, sent);  // exactly what left still had its wait
    EXPECT_GT(skipped, 20);
    EXPECT_GT(sent, 0);
}

TEST_F(ModuleBatchTest, AWriteBuildsOnEachModulesOwnReply)
{
    playModules();
    Module stranger = at(strangerIP_, "02 77 00 00 00 98", KindXB);  // never answers the read
    Bytes seenReply;
    ModuleBatch batch(*udp_, {target(), stranger});
    batch.runReadThenWrite(
        [&](const Module&, const ParamReply& reply) -> std::variant<BatchBlocks, QString> {
            seenReply = reply.bytes;
            Bytes base(reply.bytes.begin(), reply.bytes.begin() + BaseBlockLen);
            base[21] = 'P';
            return BatchBlocks{base, Bytes(reply.bytes.begin() + BaseBlockLen, reply.bytes.end()), std::nullopt};
        });
    ASSERT_TRUE(waitFor([&] { return batch.isFinished(); }, 4000));
    EXPECT_EQ(seenReply, paramReply(mac_));
    EXPECT_EQ(batch.items()[0].outcome, BatchOutcome::Done);
    EXPECT_EQ(batch.items()[0].verdicts.size(), 3);  // base, port, restart
    EXPECT_EQ(batch.items()[1].outcome, BatchOutcome::NoAnswer);

    // A module whose blocks cannot be built is skipped with the builder's reason.
    ModuleBatch refused(*udp_, {target()});
    refused.runReadThenWrite([](const Module&, const ParamReply&) -> std::variant<BatchBlocks, QString> {
        return QStringLiteral("no such field");
    });
    ASSERT_TRUE(waitFor([&] { return refused.isFinished(); }, 3000));
    EXPECT_EQ(refused.items()[0].skip, SkipReason::NotBuilt);
    EXPECT_EQ(refused.items()[0].detail, "no such field");
}

}  // namespace
