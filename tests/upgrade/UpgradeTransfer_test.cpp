// SPDX-License-Identifier: GPL-3.0-or-later
// Whole upgrades against p7sim's boot loader: what the module receives, the blocks and progress
// the engine reports, and transfers that survive lost and late acknowledgements.
#include "UpgradeLabFixture.h"

#include <numeric>

using namespace p7;
using namespace p7test;

namespace {

const QByteArray Tag = QByteArrayLiteral("XB02");

struct Attempt {
    UpgradeEngine engine;
    EngineRecord record{engine};
    explicit Attempt(UpgradeTimings timings = UpgradeTimings::defaults()) : engine(timings) {}

    // Starts and waits for the first verdict.
    bool run(const QString& targetIP, const QString& image, int timeoutMs = 60000)
    {
        if (engine.start({targetIP, SimMAC, image}) != UpgradeStart::Started)
            return false;
        return waitFor([&] { return !record.verdicts.empty(); }, timeoutMs);
    }
};

}  // namespace

class UpgradeTransferLab : public UpgradeLab {};

TEST_F(UpgradeTransferLab, OneMebibyteImageArrivesWithoutItsTag)
{
    const QString image = writeImage(Tag, 1024 * 1024);
    auto sim = startBootSim("m1", image);
    Attempt attempt;
    attempt.engine.setLocalIP(PcIP1);
    ASSERT_TRUE(attempt.run(M1IP, image));

    EXPECT_EQ(attempt.record.verdicts.front(), UpgradeVerdict::Succeeded);
    ASSERT_TRUE(sim->waitForLine(QStringLiteral("done %1").arg(1024 * 1024), 5000));
    EXPECT_EQ(readFile(m_simOut), readFile(image).mid(4));
    // the module was told its address and where to fetch the file
    EXPECT_TRUE(sim->lines().contains("offer 10.77.1.10 10.77.1.1 firmware.bin"));

    const auto& statuses = attempt.record.statuses;
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front().first, upgradekey::Searching);
    EXPECT_TRUE(attempt.record.hasStatus(upgradekey::Ready));
    EXPECT_EQ(statuses.back().first, upgradekey::Success);
    EXPECT_EQ(attempt.record.progress.back(), 0);
    EXPECT_FALSE(attempt.engine.running());
    // 2048 full blocks and an empty final one
    ASSERT_EQ(attempt.record.blocks.size(), 2049u);
    EXPECT_EQ(attempt.record.blocks.back(), (SentBlock{2049, 0, false}));
}

TEST_F(UpgradeTransferLab, BlockSizesProgressAndTheFinalBlock)
{
    struct Case {
        qsizetype payload;
        std::vector<SentBlock> blocks;
        std::vector<int> progress;  // start, each block, verdict
        QStringList suffixes;
    };
    const Case cases[] = {
        {1024, {{1, 512, false}, {2, 512, false}, {3, 0, false}}, {0, 50, 100, 100, 0}, {"50%", "100%", "100%"}},
        {1000, {{1, 512, false}, {2, 488, false}}, {0, 100, 100, 0}, {"100%", "100%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const QString image = writeImage(Tag, c.payload);
        auto sim = startBootSim("m1", image);
        Attempt attempt;
        attempt.engine.setLocalIP(PcIP1);
        ASSERT_TRUE(attempt.run(M1IP, image));
        EXPECT_EQ(attempt.record.verdicts.front(), UpgradeVerdict::Succeeded);
        EXPECT_EQ(attempt.record.blocks, c.blocks);
        EXPECT_EQ(attempt.record.progress, c.progress);
        QStringList suffixes;
        for (const auto& [key, suffix] : attempt.record.statuses)
            if (key == upgradekey::Progress)
                suffixes << suffix;
        EXPECT_EQ(suffixes, c.suffixes);
        ASSERT_TRUE(sim->waitForLine(QStringLiteral("done %1").arg(c.payload), 5000));
        EXPECT_EQ(readFile(m_simOut), readFile(image).mid(4));
    }
}

TEST_F(UpgradeTransferLab, LostAcknowledgementsEachSpendOneResend)
{
    const QString image = writeImage(Tag, 20 * 512 + 77);
    auto sim = startBootSim("m1", image, {"--fault", "drop-ack=5", "--fault", "drop-ack=9"});
    Attempt attempt;  // the full 2 s resend interval: no resend but the two lost ones on a busy machine
    attempt.engine.setLocalIP(PcIP1);
    ASSERT_TRUE(attempt.run(M1IP, image));

    EXPECT_EQ(attempt.record.verdicts.front(), UpgradeVerdict::Succeeded);
    EXPECT_EQ(attempt.engine.retryCount(), 2);  // of nine for the whole attempt
    std::vector<int> resent;
    for (const SentBlock& b : attempt.record.blocks)
        if (b.resend)
            resent.push_back(b.number);
    EXPECT_EQ(resent, (std::vector<int>{5, 9}));
    ASSERT_TRUE(sim->waitForLine(QStringLiteral("done %1").arg(20 * 512 + 77), 5000));
    EXPECT_EQ(readFile(m_simOut), readFile(image).mid(4));
}

// RFC 1350's Sorcerer's Apprentice: a late duplicate acknowledgement must not send the next
// block a second time (and with it every later one).
TEST_F(UpgradeTransferLab, LateDuplicateAcknowledgementIsIgnored)
{
    const QString image = writeImage(Tag, 12 * 512 + 5);
    auto sim = startBootSim("m1", image, {"--fault", "dup-ack=3"});
    Attempt attempt;
    attempt.engine.setLocalIP(PcIP1);
    ASSERT_TRUE(attempt.run(M1IP, image));

    EXPECT_EQ(attempt.record.verdicts.front(), UpgradeVerdict::Succeeded);
    // Every block went out once, in order; only the timer may send one again.
    std::vector<int> firstSends;
    for (const SentBlock& b : attempt.record.blocks)
        if (!b.resend)
            firstSends.push_back(b.number);
    std::vector<int> expected(13);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(firstSends, expected);
    ASSERT_TRUE(sim->waitForLine(QStringLiteral("done %1").arg(12 * 512 + 5), 5000));
    EXPECT_EQ(readFile(m_simOut), readFile(image).mid(4));
}

// The PC has an address on each subnet. The module on the second subnet must be told the
// address the TFTP endpoint listens on, not the PC's first address.
TEST_F(UpgradeTransferLab, ServesFromTheAddressOnTheTargetsSegment)
{
    const QString image = writeImage(Tag, 3000);
    auto sim = startBootSim("m2", image);
    Attempt attempt;
    attempt.engine.setLocalIP(PcIP1);  // found on the other subnet
    ASSERT_TRUE(attempt.run(M2IP, image));

    EXPECT_EQ(attempt.engine.localIP(), PcIP2);
    EXPECT_EQ(attempt.record.verdicts.front(), UpgradeVerdict::Succeeded);
    EXPECT_TRUE(sim->lines().contains("offer 10.77.2.10 10.77.2.1 firmware.bin"));
    ASSERT_TRUE(sim->waitForLine("done 3000", 5000));
    EXPECT_EQ(readFile(m_simOut), readFile(image).mid(4));
}
