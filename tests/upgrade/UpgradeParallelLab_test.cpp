// SPDX-License-Identifier: GPL-3.0-or-later
// Upgrades in waves in the lab: p7sim boot loaders, one process per module, each on its own
// address of one module host (they share its wake and BOOTP ports), served at once by one PC.
#include "UpgradeLabFixture.h"

#include "TestModules.h"
#include "Unit_Public.h"
#include "UpgradeQueue.h"

#include <QProcess>
#include <QSignalSpy>

#include <algorithm>
#include <map>

namespace p7test {
namespace {

using namespace p7;

QString labMac(int n)
{
    return QStringLiteral("02 00 4C 00 01 %1").arg(n, 2, 10, QChar('0'));
}

class UpgradeParallelLab : public UpgradeLab {
protected:
    void SetUp() override
    {
        UpgradeLab::SetUp();
        if (IsSkipped())
            return;
        image_ = writeImage("LB02", 60 * 512 + 100);  // 61 blocks
        // The modules' own addresses, beside the host's .10 (already there from an earlier test).
        for (int host = 11; host <= 14; ++host)
            QProcess::execute("ip", {"netns", "exec", qEnvironmentVariable("P7_LAB_PREFIX") + "-m1", "ip", "addr",
                                     "add", QStringLiteral("10.77.1.%1/24").arg(host), "dev", "eth0"});
    }

    // A boot loader for module n at 10.77.1.host; its image goes to out(n).
    LabProcess& loader(int n, const QStringList& extra = {})
    {
        QStringList args{"boot", "--share-ports", "--own-addresses", "--mac", labMac(n), "--out", out(n), "--tag-from",
                         image_, "--bootp-interval", "300", "--linger", "300", "--ack-delay", "3", "--timeout", "60000"};
        loaders_[n] = std::make_unique<LabProcess>("m1", QStringLiteral(P7SIM_PATH), args + extra);
        EXPECT_TRUE(loaders_[n]->waitForLine("ready", 10000)) << "p7sim boot " << n << " did not start";
        return *loaders_[n];
    }
    QString out(int n) const { return m_dir.filePath(QStringLiteral("received-%1.bin").arg(n)); }
    static Module target(int host, int n)
    {
        return moduleAt(QStringLiteral("10.77.1.%1").arg(host), labMac(n), KindXB, PcIP1);
    }

    struct Run {
        std::vector<std::vector<int>> waves;
        std::vector<int> progress;  // the item of each progress report within a transfer, in order
    };
    Run run(UpgradeQueue& queue, const UpgradeWaves& waves)
    {
        queue.setWaves(waves);
        queue.setLocalIP(PcIP1);
        Run r;
        QObject::connect(&queue, &UpgradeQueue::waveStarted, [&r](int, const std::vector<int>& items) { r.waves.push_back(items); });
        QObject::connect(&queue, &UpgradeQueue::itemProgress, [&r](int i, int percent) {
            if (percent > 0 && percent < 100)
                r.progress.push_back(i);
        });
        QSignalSpy finished(&queue, &BatchSource::finished);
        queue.start();
        EXPECT_TRUE(waitFor([&] { return finished.count() == 1; }, 60000));
        return r;
    }
    void expectImage(int n)
    {
        EXPECT_EQ(readFile(out(n)), readFile(image_).mid(4)) << "module " << n;
    }

    QString image_;
    std::map<int, std::unique_ptr<LabProcess>> loaders_;
};

// Three modules in one wave: each gets the whole image byte for byte, and their transfers run
// at the same time (each one's progress comes between the others' first and last).
TEST_F(UpgradeParallelLab, ThreeBootLoadersAreUpgradedAtOnce)
{
    for (int n = 1; n <= 3; ++n)
        loader(n);
    UpgradeQueue queue({target(11, 1), target(12, 2), target(13, 3)}, image_, fastTimings(10000, 2000));
    const Run r = run(queue, {3, false, UpgradeWaves::NoLimit});
    EXPECT_EQ(r.waves, (std::vector<std::vector<int>>{{0, 1, 2}}));
    int lastFirst = 0, firstLast = int(r.progress.size());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queue.items()[i].outcome, BatchOutcome::Done) << queue.itemDetail(i, false).toStdString();
        expectImage(i + 1);
        EXPECT_EQ(loaders_[i + 1]->count("wake"), 1);
        const auto first = std::find(r.progress.begin(), r.progress.end(), i);
        const auto last = std::find(r.progress.rbegin(), r.progress.rend(), i);
        ASSERT_TRUE(first != r.progress.end());
        lastFirst = std::max(lastFirst, int(first - r.progress.begin()));
        firstLast = std::min(firstLast, int(r.progress.rend() - last - 1));
    }
    EXPECT_LT(lastFirst, firstLast) << "the transfers did not overlap";
}

// A module whose boot loader refuses the image fails alone: the others of its wave go on, the
// budget counts it, and with a budget of none the next wave does not start.
TEST_F(UpgradeParallelLab, ARefusingBootLoaderFailsAloneAndTheBudgetCountsIt)
{
    loader(1);
    loader(2, {"--fault", "wrong-tag", "--match-flag", "1"});
    loader(3);
    LabProcess& fourth = loader(4);
    UpgradeQueue queue({target(11, 1), target(12, 2), target(13, 3), target(14, 4)}, image_, fastTimings(10000, 2000));
    const Run r = run(queue, {3, false, 0});
    EXPECT_EQ(r.waves, (std::vector<std::vector<int>>{{0, 1, 2}}));
    EXPECT_EQ(queue.items()[0].outcome, BatchOutcome::Done);
    EXPECT_EQ(queue.items()[2].outcome, BatchOutcome::Done);
    expectImage(1);
    expectImage(3);
    EXPECT_EQ(queue.result(1).verdict, UpgradeVerdict::Mismatch);
    EXPECT_EQ(queue.items()[1].outcome, BatchOutcome::ModuleError);
    EXPECT_EQ(queue.failures(), 1);
    EXPECT_EQ(queue.result(3).heldBack, HeldBack::BudgetSpent);
    EXPECT_EQ(queue.items()[3].outcome, BatchOutcome::Skipped);
    waitFor(500);
    EXPECT_EQ(fourth.count("wake"), 0);
}

// The canary's boot loader fails the transfer: no other module is woken, each says why.
TEST_F(UpgradeParallelLab, ACanaryThatFailsStartsNothingElse)
{
    loader(1, {"--fault", "error=2"});
    LabProcess& second = loader(2);
    LabProcess& third = loader(3);
    UpgradeQueue queue({target(11, 1), target(12, 2), target(13, 3)}, image_, fastTimings(10000, 2000));
    const Run r = run(queue, UpgradeWaves::defaults());
    EXPECT_EQ(r.waves, (std::vector<std::vector<int>>{{0}}));
    EXPECT_EQ(queue.items()[0].outcome, BatchOutcome::ModuleError);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(queue.result(i).heldBack, HeldBack::CanaryFailed) << i;
        EXPECT_TRUE(queue.itemDetail(i, false).contains("canary")) << i;
    }
    waitFor(500);
    EXPECT_EQ(second.count("wake"), 0);
    EXPECT_EQ(third.count("wake"), 0);
}

// Two modules to be given one address are never in one wave: the second boot loader could not
// even take the address while the first holds it. Both are upgraded, one after the other.
TEST_F(UpgradeParallelLab, TwoModulesOfOneAddressAreNeverInOneWave)
{
    loader(1);
    loader(2);
    loader(3);
    UpgradeQueue queue({target(11, 1), target(11, 2), target(12, 3)}, image_, fastTimings(10000, 2000));
    const Run r = run(queue, {3, false, UpgradeWaves::NoLimit});
    EXPECT_EQ(r.waves, (std::vector<std::vector<int>>{{0, 2}, {1}}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(queue.items()[i].outcome, BatchOutcome::Done) << i << ": " << queue.itemDetail(i, false).toStdString();
        expectImage(i + 1);
    }
}

}  // namespace
}  // namespace p7test
