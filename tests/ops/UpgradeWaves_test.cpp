// SPDX-License-Identifier: GPL-3.0-or-later
// How a queue spreads its upgrades: which modules each wave holds, what the canary and the
// failure budget stop, and that two modules of one address never share a wave. On loopback with
// no boot loader: every attempt times out quickly, which is the failure the waves count.
#include "UpgradeQueue.h"

#include "Unit_Public.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "EventLoopWait.h"
#include "LoopbackSubnet.h"
#include "TestModules.h"

#include <gtest/gtest.h>

namespace {

using namespace p7;

const upgrade::UpgradePortMap WavePorts{44009, 44067, 44068, 44069, 44300, 17633};

struct WaveRun {
    std::vector<std::vector<int>> waves;
    std::vector<std::size_t> atOnce;  // attempts running as each began
    std::map<int, int> searching;     // status lines of each item
};

class UpgradeWavesLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        subnet_ = p7test::randomLoopbackSubnet();
        image_ = dir_.filePath("image.bin");
        QFile file(image_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("LB01") + QByteArray(600, 'x'));
    }

    WaveRun run(UpgradeQueue& queue)
    {
        queue.setNetwork({WavePorts, LoopbackScope((subnet_ + "1").toStdString(), (subnet_ + "255").toStdString())});
        queue.setLocalIP(subnet_ + "1");
        WaveRun r;
        QObject::connect(&queue, &UpgradeQueue::waveStarted, [&r](int, const std::vector<int>& items) { r.waves.push_back(items); });
        QObject::connect(&queue, &UpgradeQueue::itemStarted, [&](int) { r.atOnce.push_back(queue.running().size()); });
        QObject::connect(&queue, &UpgradeQueue::itemStatus, [&r](int i, const QString& key, const QString&) {
            if (key == QLatin1String(upgradekey::Searching))
                ++r.searching[i];
        });
        QSignalSpy finished(&queue, &BatchSource::finished);
        queue.start();
        EXPECT_TRUE(p7test::waitFor([&] { return finished.count() == 1; }, 20000));
        return r;
    }

    std::vector<Module> targets(const std::vector<int>& hosts) const
    {
        std::vector<Module> out;
        for (std::size_t i = 0; i < hosts.size(); ++i)
            out.push_back(p7test::moduleAt(subnet_ + QString::number(hosts[i]), QStringLiteral("0277000000%1").arg(0x40 + i, 2, 16, QChar('0')),
                                           KindXB, subnet_ + "1", subnet_ + "255"));
        return out;
    }

    QTemporaryDir dir_;
    QString subnet_;
    QString image_;
};

TEST_F(UpgradeWavesLoopback, TheCanaryAndTheBudgetStopNewWavesAndEveryModuleNotStartedSaysWhy)
{
    const struct {
        const char* name;
        UpgradeWaves waves;
        int modules;
        std::vector<std::vector<int>> expectedWaves;
        HeldBack held;
        const char* says;
    } cases[] = {
        {"a canary that fails", {3, true, 2}, 4, {{0}}, HeldBack::CanaryFailed, "canary"},
        {"a budget of one, spent by the first wave", {2, false, 1}, 5, {{0, 1}}, HeldBack::BudgetSpent, "2 upgrades failed, more than the 1"},
        {"no budget", {2, false, UpgradeWaves::NoLimit}, 5, {{0, 1}, {2, 3}, {4}}, HeldBack::No, ""},
        {"a budget the failures reach but do not pass", {2, false, 2}, 5, {{0, 1}, {2, 3}}, HeldBack::BudgetSpent, "4 upgrades failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> hosts;
        for (int i = 0; i < c.modules; ++i)
            hosts.push_back(10 + i);
        UpgradeQueue queue(targets(hosts), image_, UpgradeTimings{300, 100, 1});
        queue.setWaves(c.waves);
        const WaveRun r = run(queue);
        EXPECT_EQ(r.waves, c.expectedWaves);
        int started = 0;
        for (const auto& wave : c.expectedWaves) {
            for (int i : wave) {
                EXPECT_EQ(queue.result(i).verdict, UpgradeVerdict::TimedOut) << i;
                EXPECT_EQ(r.searching.at(i), 1) << i;  // its own status line, once
                ++started;
            }
        }
        for (int i = started; i < c.modules; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(queue.items()[i].outcome, BatchOutcome::Skipped);
            EXPECT_EQ(queue.result(i).heldBack, c.held);
            EXPECT_FALSE(queue.result(i).verdict);
            EXPECT_TRUE(queue.itemDetail(i, false).contains(QLatin1String(c.says))) << queue.itemDetail(i, false).toStdString();
            EXPECT_NE(queue.itemDetail(i, false), queue.itemDetail(i, true));
        }
        EXPECT_EQ(queue.failures(), started);
    }
}

// The modules of a wave run at once; one on an address already in the wave waits for a later one.
TEST_F(UpgradeWavesLoopback, ModulesOfOneAddressAreNeverInOneWave)
{
    UpgradeQueue queue(targets({10, 10, 11, 10, 12}), image_, UpgradeTimings{300, 100, 1});
    queue.setWaves({3, false, UpgradeWaves::NoLimit});
    const WaveRun r = run(queue);
    EXPECT_EQ(r.waves, (std::vector<std::vector<int>>{{0, 2, 4}, {1}, {3}}));
    EXPECT_EQ(r.atOnce, (std::vector<std::size_t>{1, 2, 3, 1, 1}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(queue.result(i).verdict, UpgradeVerdict::TimedOut) << i;
    EXPECT_EQ(queue.result(4).wave, 0);
    EXPECT_EQ(queue.result(3).wave, 2);
}

}  // namespace
