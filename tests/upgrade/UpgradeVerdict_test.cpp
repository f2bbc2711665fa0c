// SPDX-License-Identifier: GPL-3.0-or-later
// How attempts end when something is missing or wrong: the checks before an attempt, the
// mismatch, the time-outs, and endpoints that cannot be bound.
#include "UpgradeLabFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>

#include "UpgradePackets.h"

using namespace p7;
using namespace p7test;

namespace {

const QByteArray Tag = QByteArrayLiteral("XC01");

bool waitForVerdict(const EngineRecord& record, int timeoutMs)
{
    return waitFor([&] { return !record.verdicts.empty(); }, timeoutMs);
}

// A large image without writing its bytes: the tag, then a hole of payloadSize bytes.
QString sparseImage(const QTemporaryDir& dir, const QByteArray& tag, qint64 payloadSize, const QString& name)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(tag) == tag.size() &&
                file.resize(tag.size() + payloadSize));
    return file.fileName();
}

}  // namespace

class UpgradeVerdictLab : public UpgradeLab {};

TEST_F(UpgradeVerdictLab, ChecksBeforeAnAttempt)
{
    const QString image = writeImage(Tag, 600);
    const QString tagOnly = writeImage(Tag, 0, "tag-only.bin");
    const QString shorterThanTag = writeImage("XC0", 0, "short.bin");
    // 65535 blocks can be numbered: 65534 full ones and a final one of up to 511 bytes.
    const QString largest = sparseImage(m_dir, Tag, 65534 * 512 + 511, "largest.bin");
    const QString tooLarge = sparseImage(m_dir, Tag, 65535 * 512, "too-large.bin");
    struct Case {
        const char* name;
        UpgradeTarget target;
        UpgradeStart start;
        const char* key;  // status or message key; empty for a Failed verdict
        QString detailPart;
    };
    const Case cases[] = {
        {"no address", {"", SimMAC, image}, UpgradeStart::NoClient, upgradekey::NoClient, {}},
        {"blank address", {"  ", SimMAC, image}, UpgradeStart::NoClient, upgradekey::NoClient, {}},
        {"no MAC", {M1IP, "", image}, UpgradeStart::NoClient, upgradekey::NoClient, {}},
        {"no file", {M1IP, SimMAC, ""}, UpgradeStart::NoFileName, upgradekey::NoFileName, {}},
        {"no local segment", {"10.77.9.5", SimMAC, image}, UpgradeStart::NoSameNetwork,
         upgradekey::NoSameNetwork, {}},
        {"missing file", {M1IP, SimMAC, m_dir.filePath("absent.bin")}, UpgradeStart::Started, "", "absent.bin"},
        {"tag only", {M1IP, SimMAC, tagOnly}, UpgradeStart::Started, "", "no firmware after"},
        {"shorter than the tag", {M1IP, SimMAC, shorterThanTag}, UpgradeStart::Started, "", "no firmware after"},
        {"too large to number", {M1IP, SimMAC, tooLarge}, UpgradeStart::Started, "", "65536 blocks"},
        {"bad MAC", {M1IP, "02 00 4C 11 22", image}, UpgradeStart::Started, "", "MAC"},
        {"bad address", {"10.77.1.300", SimMAC, image}, UpgradeStart::Started, "", "10.77.1.300"},
    };
    // A module waits for its wake: none of these may reach it.
    auto sim = startBootSim("m1", image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeEngine engine;
        EngineRecord record(engine);
        engine.setLocalIP(PcIP1);
        EXPECT_EQ(engine.start(c.target), c.start);
        if (c.start == UpgradeStart::Started) {
            ASSERT_EQ(record.verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Failed});
            EXPECT_EQ(record.statuses.back().first, upgradekey::Failed);
            EXPECT_FALSE(record.hasStatus(upgradekey::Searching));
            EXPECT_TRUE(record.details.last().contains(c.detailPart)) << record.details.last().toStdString();
        } else {
            EXPECT_TRUE(record.verdicts.empty());
            EXPECT_TRUE(record.hasStatus(c.key) || record.messages.contains(c.key));
            EXPECT_EQ(record.statuses.size() + record.messages.size(), 1u);
        }
        EXPECT_FALSE(engine.running());
    }
    waitFor(300);
    EXPECT_FALSE(sim->lines().contains("wake"));

    // The largest image that can be numbered starts.
    UpgradeEngine engine;
    EngineRecord record(engine);
    engine.setLocalIP(PcIP1);
    ASSERT_EQ(engine.start({M1IP, SimMAC, largest}), UpgradeStart::Started);
    EXPECT_TRUE(record.verdicts.empty());
    EXPECT_TRUE(engine.running());
    engine.exit();
}

TEST_F(UpgradeVerdictLab, MismatchIsReportedForEveryRequest)
{
    const QString image = writeImage(Tag, 2000);
    auto sim = startBootSim("m1", image, {"--fault", "wrong-tag", "--match-flag", "1"});
    UpgradeEngine engine;
    EngineRecord record(engine);
    engine.setLocalIP(PcIP1);
    ASSERT_EQ(engine.start({M1IP, SimMAC, image}), UpgradeStart::Started);
    ASSERT_TRUE(waitForVerdict(record, 10000));
    EXPECT_EQ(record.verdicts.front(), UpgradeVerdict::Mismatch);
    EXPECT_EQ(record.statuses.back().first, upgradekey::BinNotMatch);
    EXPECT_FALSE(engine.running());
    // the endpoints stay open: the module's next request gives the same verdict again
    ASSERT_TRUE(waitFor([&] { return record.verdicts.size() >= 2; }, 10000));
    for (UpgradeVerdict v : record.verdicts)
        EXPECT_EQ(v, UpgradeVerdict::Mismatch);
    EXPECT_FALSE(record.hasStatus(upgradekey::Ready));
    EXPECT_EQ(sim->count("offer"), 0);
}

TEST_F(UpgradeVerdictLab, IgnoredRequestsEndInTheSearchTimeOut)
{
    struct Case {
        const char* name;
        QStringList simOptions;
        QString targetIP;
        const char* simLine;  // what the module got to do before the time-out
    };
    const Case cases[] = {
        // another tag, but the module does not report a mismatch: its request is ignored
        {"wrong tag", {"--fault", "wrong-tag"}, M1IP, "request"},
        // the module reads from 10.77.1.10, the engine only serves 10.77.1.99
        {"read request from another address", {}, "10.77.1.99", "rrq"},
    };
    constexpr int SearchMs = 2500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString image = writeImage(Tag, 2000);
        auto sim = startBootSim("m1", image, c.simOptions);
        UpgradeEngine engine(fastTimings(SearchMs, 500));
        EngineRecord record(engine);
        engine.setLocalIP(PcIP1);
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(engine.start({c.targetIP, SimMAC, image}), UpgradeStart::Started);
        ASSERT_TRUE(waitForVerdict(record, 30000));
        EXPECT_EQ(record.verdicts.front(), UpgradeVerdict::TimedOut);
        EXPECT_GE(clock.elapsed(), SearchMs - 20);  // not cut short by the ignored datagrams
        EXPECT_EQ(record.statuses.back().first, upgradekey::TimeOut);
        EXPECT_TRUE(record.blocks.empty());
        // The module prints a line after it has sent what the line names: give it the time.
        EXPECT_TRUE(sim->waitForLine(c.simLine, 2000));
        EXPECT_EQ(sim->count("data"), 0);
    }
}

TEST_F(UpgradeVerdictLab, NoAcknowledgementSendsBlockOneTenTimes)
{
    constexpr int ResendMs = 400;
    const QString image = writeImage(Tag, 5000);
    auto sim = startBootSim("m1", image, {"--fault", "no-ack"});
    UpgradeEngine engine(fastTimings(10000, ResendMs));
    EngineRecord record(engine);
    engine.setLocalIP(PcIP1);
    ASSERT_EQ(engine.start({M1IP, SimMAC, image}), UpgradeStart::Started);
    ASSERT_TRUE(waitForVerdict(record, 60000));
    EXPECT_EQ(record.verdicts.front(), UpgradeVerdict::TimedOut);
    ASSERT_EQ(record.blocks.size(), 10u);
    for (std::size_t i = 0; i < record.blocks.size(); ++i)
        EXPECT_EQ(record.blocks[i], (SentBlock{1, 512, i > 0}));
    EXPECT_EQ(record.progress.back(), 0);

    // the module saw all ten, spaced by the resend interval (generously: the machine may be busy)
    ASSERT_TRUE(waitFor([&] { return sim->count("data 1 ") == 10; }, 2000));
    std::vector<qint64> times;
    for (const QString& line : sim->lines())
        if (line.startsWith("data 1 "))
            times.push_back(line.section(' ', 3).toLongLong());
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], ResendMs / 4) << "send " << i;
    EXPECT_GE(times.back() - times.front(), 9 * ResendMs - ResendMs / 2);
    // nothing more after the verdict: the endpoints are closed
    waitFor(2 * ResendMs);
    EXPECT_EQ(sim->count("data"), 10);
}

TEST_F(UpgradeVerdictLab, ShortImageFailsBeforeTheWakeEvenAfterAGoodOne)
{
    UpgradeEngine engine;
    EngineRecord record(engine);
    engine.setLocalIP(PcIP1);
    {
        const QString good = writeImage(Tag, 700, "good.bin");
        auto sim = startBootSim("m1", good);
        ASSERT_EQ(engine.start({M1IP, SimMAC, good}), UpgradeStart::Started);
        ASSERT_TRUE(waitForVerdict(record, 30000));
        ASSERT_EQ(record.verdicts.front(), UpgradeVerdict::Succeeded);
    }
    // Three bytes: no tag. The engine still has the earlier image's tag; it must not be served,
    // nor the module woken for it.
    const QString shortImage = writeImage("XC0", 0, "short.bin");
    auto sim = startBootSim("m1", shortImage, {"--tag", QString::fromLatin1(Tag.toHex())});
    record.verdicts.clear();
    ASSERT_EQ(engine.start({M1IP, SimMAC, shortImage}), UpgradeStart::Started);
    ASSERT_EQ(record.verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Failed});
    EXPECT_TRUE(record.details.last().contains("tag"));
    waitFor(300);
    EXPECT_FALSE(sim->lines().contains("wake"));
}

TEST_F(UpgradeVerdictLab, PortInUseFailsBeforeTheWake)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress(PcIP1), upgrade::TftpServerPort));
    const QString image = writeImage(Tag, 700);
    auto sim = startBootSim("m1", image);
    UpgradeEngine engine;
    EngineRecord record(engine);
    engine.setLocalIP(PcIP1);
    ASSERT_EQ(engine.start({M1IP, SimMAC, image}), UpgradeStart::Started);
    ASSERT_EQ(record.verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Failed});
    EXPECT_TRUE(record.details.last().contains("10.77.1.1:69")) << record.details.last().toStdString();
    EXPECT_FALSE(record.details.last().contains("setcap"));
    waitFor(500);
    EXPECT_FALSE(sim->lines().contains("wake"));

    // the ports it did take are free again
    QUdpSocket wake;
    EXPECT_TRUE(wake.bind(QHostAddress(PcIP1), upgrade::WakePort));
}

TEST_F(UpgradeVerdictLab, ExitClosesEverythingWithoutAVerdict)
{
    const QString image = writeImage(Tag, 700);
    UpgradeEngine engine;
    EngineRecord record(engine);
    engine.setLocalIP(PcIP1);
    ASSERT_EQ(engine.start({M1IP, SimMAC, image}), UpgradeStart::Started);
    EXPECT_TRUE(engine.running());
    engine.exit();
    EXPECT_FALSE(engine.running());
    EXPECT_TRUE(record.verdicts.empty());
    EXPECT_EQ(record.progress.back(), 0);
    QUdpSocket tftp;
    EXPECT_TRUE(tftp.bind(QHostAddress(PcIP1), upgrade::TftpServerPort));
}

// Without the right to bind ports below 1024 the attempt fails and says how to grant it. The
// test runs itself again with that capability removed.
TEST_F(UpgradeVerdictLab, PortNeedsPrivilegeSaysWhatToDo)
{
    if (qEnvironmentVariableIsSet("P7_UPGRADE_UNPRIVILEGED")) {
        UpgradeEngine engine;
        EngineRecord record(engine);
        engine.setLocalIP(PcIP1);
        ASSERT_EQ(engine.start({M1IP, SimMAC, writeImage(Tag, 700)}), UpgradeStart::Started);
        ASSERT_EQ(record.verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Failed});
        EXPECT_EQ(record.statuses.back().first, upgradekey::Failed);
        EXPECT_TRUE(record.details.last().contains("Port 9 needs root")) << record.details.last().toStdString();
        EXPECT_TRUE(record.details.last().contains("setcap cap_net_bind_service=+ep"));
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("P7_UPGRADE_UNPRIVILEGED", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("setpriv", {"--inh-caps=-net_bind_service", "--bounding-set=-net_bind_service", "--",
                            QCoreApplication::applicationFilePath(),
                            "--gtest_filter=UpgradeVerdictLab.PortNeedsPrivilegeSaysWhatToDo"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

namespace {

// A module played by the test itself from the PC's own address, so that each datagram it
// sends passes the engine's sender checks and comes exactly when the test says.
struct ScriptedModule {
    QUdpSocket socket;
    ScriptedModule() { EXPECT_TRUE(socket.bind(QHostAddress(PcIP1), upgrade::ModuleTransferPort)); }
    void send(const Bytes& bytes, quint16 port)
    {
        socket.writeDatagram(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()),
                             QHostAddress(PcIP1), port);
    }
    // The next data block's number, or -1 when none comes in time.
    int nextBlock(int timeoutMs)
    {
        if (!waitFor([&] { return socket.hasPendingDatagrams(); }, timeoutMs))
            return -1;
        QByteArray data(1024, 0);
        data.resize(socket.readDatagram(data.data(), data.size()));
        const Bytes bytes(data.begin(), data.end());
        const auto block = upgrade::ParseDataBlock(bytes);
        return block ? block->blockNumber : -1;
    }
};

}  // namespace

// After the final block only its own acknowledgement ends the attempt: a late one of an earlier
// block must not report success, and a repeated read request must not leave it hanging.
TEST_F(UpgradeVerdictLab, AfterTheFinalBlockOnlyItsAcknowledgementSucceeds)
{
    const QString image = writeImage(Tag, 600);  // block 1 (512), final block 2 (88)
    for (bool finalAck : {true, false}) {
        SCOPED_TRACE(finalAck ? "final acknowledgement" : "none");
        UpgradeEngine engine(fastTimings(10000, finalAck ? 2000 : 200));
        EngineRecord record(engine);
        engine.setLocalIP(PcIP1);
        ScriptedModule module;
        ASSERT_EQ(engine.start({PcIP1, SimMAC, image}), UpgradeStart::Started);

        module.send(upgrade::BuildTftpReadRequest(), upgrade::TftpServerPort);
        ASSERT_EQ(module.nextBlock(5000), 1);
        module.send(upgrade::BuildTftpAck(1), upgrade::TransferPort);
        ASSERT_EQ(module.nextBlock(5000), 2);
        module.send(upgrade::BuildTftpAck(1), upgrade::TransferPort);  // late duplicate
        module.send(upgrade::BuildTftpReadRequest(), upgrade::TftpServerPort);
        EXPECT_EQ(module.nextBlock(150), -1);  // the final block has gone: nothing is served again
        EXPECT_TRUE(record.verdicts.empty());
        if (finalAck) {
            module.send(upgrade::BuildTftpAck(2), upgrade::TransferPort);
            ASSERT_TRUE(waitForVerdict(record, 5000));
            EXPECT_EQ(record.verdicts.front(), UpgradeVerdict::Succeeded);
        } else {
            // the expiries resend the final block until the resends run out
            ASSERT_TRUE(waitForVerdict(record, 10000));
            EXPECT_EQ(record.verdicts.front(), UpgradeVerdict::TimedOut);
        }
        const std::size_t resends = finalAck ? 0 : upgrade::ResendsPerAttempt;
        ASSERT_EQ(record.blocks.size(), 2u + resends);
        for (std::size_t i = 2; i < record.blocks.size(); ++i)
            EXPECT_EQ(record.blocks[i], (SentBlock{2, 88, true}));
    }
}

// Only the acknowledgement of the block in flight moves the transfer on, once. A duplicate of an
// earlier one and one ahead of the transfer (which would skip blocks) are ignored; only the timer
// sends a block again.
TEST_F(UpgradeVerdictLab, OnlyTheAcknowledgementOfTheBlockInFlightMovesOn)
{
    constexpr int ResendMs = 600;
    const QString image = writeImage(Tag, 3 * 512 + 10);  // blocks 1-3 full, final block 4
    UpgradeEngine engine(fastTimings(10000, ResendMs));
    EngineRecord record(engine);
    engine.setLocalIP(PcIP1);
    ScriptedModule module;
    ASSERT_EQ(engine.start({PcIP1, SimMAC, image}), UpgradeStart::Started);

    module.send(upgrade::BuildTftpReadRequest(), upgrade::TftpServerPort);
    ASSERT_EQ(module.nextBlock(5000), 1);
    module.send(upgrade::BuildTftpAck(1), upgrade::TransferPort);
    ASSERT_EQ(module.nextBlock(5000), 2);
    module.send(upgrade::BuildTftpAck(1), upgrade::TransferPort);  // a duplicate
    module.send(upgrade::BuildTftpAck(3), upgrade::TransferPort);  // ahead of the transfer
    module.send(upgrade::BuildTftpAck(0), upgrade::TransferPort);
    EXPECT_EQ(module.nextBlock(ResendMs / 3), -1);
    // Nothing came but the timer's resend of the block in flight.
    EXPECT_EQ(module.nextBlock(2 * ResendMs), 2);
    module.send(upgrade::BuildTftpAck(2), upgrade::TransferPort);
    module.send(upgrade::BuildTftpAck(2), upgrade::TransferPort);  // once only
    ASSERT_EQ(module.nextBlock(5000), 3);
    EXPECT_EQ(module.nextBlock(ResendMs / 3), -1);
    module.send(upgrade::BuildTftpAck(3), upgrade::TransferPort);
    ASSERT_EQ(module.nextBlock(5000), 4);
    module.send(upgrade::BuildTftpAck(4), upgrade::TransferPort);
    ASSERT_TRUE(waitForVerdict(record, 5000));
    EXPECT_EQ(record.verdicts.front(), UpgradeVerdict::Succeeded);
    const std::vector<SentBlock> expected = {{1, 512, false}, {2, 512, false}, {2, 512, true},
                                             {3, 512, false}, {4, 10, false}};
    EXPECT_EQ(record.blocks, expected);
}

