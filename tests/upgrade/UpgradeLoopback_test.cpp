// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade engine with its ports and broadcast address moved, as a demo runs it: on loopback
// addresses of its own, against p7sim's boot loader given the same mapping, with no privilege and
// nothing sent beyond the machine. The default network stays the real one.
#include "BoundSockets.h"
#include "UpgradeEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "EventLoopWait.h"
#include "LoopbackSubnet.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace p7;

const upgrade::UpgradePortMap Moved{41009, 41067, 41068, 41069, 41300, 14633};
const QString MacText = QStringLiteral("02 77 00 00 00 42");

class UpgradeLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        subnet_ = p7test::randomLoopbackSubnet();
        image_ = dir_.filePath("image.bin");
        QFile file(image_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes("LB01");
        for (int i = 0; i < 5 * 512 + 77; ++i)
            bytes.append(static_cast<char>(i * 13));
        file.write(bytes);
    }

    // The boot loader listens where the PC broadcasts (.255) and broadcasts to the PC (.1).
    bool startBootLoader()
    {
        boot_.setProgram(QStringLiteral(P7SIM_PATH));
        boot_.setArguments({"boot", "--mac", QString(MacText).remove(' '), "--tag-from", image_, "--out",
                            dir_.filePath("received.bin"), "--bind", subnet_ + "255", "--broadcast", subnet_ + "1",
                            "--ports", QString::fromStdString(upgrade::FormatPortMap(Moved)), "--timeout", "20000"});
        boot_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        boot_.start();
        return boot_.waitForReadyRead(10000) && boot_.readLine().trimmed() == "ready";
    }

    void TearDown() override
    {
        if (boot_.state() != QProcess::NotRunning) {
            boot_.kill();
            boot_.waitForFinished(5000);
        }
    }

    QTemporaryDir dir_;
    QString subnet_;
    QString image_;
    QProcess boot_;
};

TEST(UpgradeNetwork, TheDefaultIsTheRealPortsAndNetwork)
{
    UpgradeEngine engine;
    EXPECT_EQ(engine.network(), UpgradeNetwork());
    EXPECT_EQ(engine.network().ports, upgrade::UpgradePortMap());
    EXPECT_EQ(engine.network().scope.broadcastAddress, "255.255.255.255");
}

TEST_F(UpgradeLoopback, RunsToSuccessOnMovedPortsWithEverySocketOnLoopback)
{
    ASSERT_TRUE(startBootLoader());
    UpgradeEngine engine(UpgradeTimings{5000, 500, 3});
    engine.setNetwork({Moved, LoopbackScope((subnet_ + "1").toStdString(), (subnet_ + "255").toStdString())});
    engine.setLocalIP(subnet_ + "1");
    std::vector<UpgradeVerdict> verdicts;
    QStringList details;
    QObject::connect(&engine, &UpgradeEngine::finished, [&](UpgradeVerdict v) { verdicts.push_back(v); });
    QObject::connect(&engine, &UpgradeEngine::detailChanged, [&](const QString& d) { details << d; });

    ASSERT_EQ(engine.start({subnet_ + "10", MacText, image_}), UpgradeStart::Started);
    ASSERT_TRUE(p7test::waitFor([&] { return !verdicts.empty(); }, 10000)) << details.join(" ").toStdString();
    EXPECT_EQ(verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Succeeded}) << details.join(" ").toStdString();

    QFile sent(image_), received(dir_.filePath("received.bin"));
    ASSERT_TRUE(p7test::waitFor([&] { return received.exists(); }, 2000));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly) && received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), sent.readAll().mid(4));

    // The endpoints stay open after a success: each on the PC's loopback address and its moved port.
    QStringList bound;
    for (const auto& s : sockettest::boundUdpSockets(QCoreApplication::applicationPid()))
        bound << s.text();
    bound.sort();
    QStringList expected;
    for (quint16 port : {Moved.wake, Moved.bootpServer, Moved.tftpServer, Moved.transfer})
        expected << QStringLiteral("%1:%2").arg(subnet_ + "1").arg(port);
    expected.sort();
    EXPECT_EQ(bound, expected);
    EXPECT_EQ(sockettest::notOnLoopback(sockettest::boundUdpSockets(boot_.processId())), QStringList());
}

// A target typed with leading zeros ("010") is the module the boot reply names, in decimal: the
// blocks go there and its acknowledgements are taken as its own.
TEST_F(UpgradeLoopback, ATargetWithLeadingZerosIsTheSameModule)
{
    ASSERT_TRUE(startBootLoader());
    UpgradeEngine engine(UpgradeTimings{5000, 500, 3});
    engine.setNetwork({Moved, LoopbackScope((subnet_ + "1").toStdString(), (subnet_ + "255").toStdString())});
    engine.setLocalIP(subnet_ + "1");
    std::vector<UpgradeVerdict> verdicts;
    QObject::connect(&engine, &UpgradeEngine::finished, [&](UpgradeVerdict v) { verdicts.push_back(v); });

    QStringList padded;
    for (const QString& part : QString(subnet_ + "10").split('.'))
        padded << part.rightJustified(3, '0');
    ASSERT_EQ(engine.start({padded.join('.'), MacText, image_}), UpgradeStart::Started);
    ASSERT_TRUE(p7test::waitFor([&] { return !verdicts.empty(); }, 10000));
    EXPECT_EQ(verdicts, std::vector<UpgradeVerdict>{UpgradeVerdict::Succeeded});
}

TEST_F(UpgradeLoopback, ATargetOutsideTheScopeBindsAndSendsNothing)
{
    UpgradeEngine engine;
    engine.setNetwork({Moved, LoopbackScope((subnet_ + "1").toStdString(), (subnet_ + "255").toStdString())});
    engine.setLocalIP(subnet_ + "1");
    QStringList messages;
    QObject::connect(&engine, &UpgradeEngine::messageRequested, [&](const QString& key) { messages << key; });
    // A segment is told by its third number: these would be on the PC's, yet only loopback is a
    // demo's.
    const QString third = subnet_.section('.', 2, 2);
    const QString otherThird = QString::number((third.toInt() + 1) % 256);
    for (const QString& target : {"192.168." + third + ".7", "10.0." + third + ".7", "127.1." + otherThird + ".3"}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(engine.start({target, MacText, image_}), UpgradeStart::NoSameNetwork);
        EXPECT_FALSE(engine.running());
        EXPECT_TRUE(sockettest::boundUdpSockets(QCoreApplication::applicationPid()).empty());
    }
    EXPECT_EQ(messages.size(), 3);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
