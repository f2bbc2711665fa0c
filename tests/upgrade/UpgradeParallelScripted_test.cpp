// SPDX-License-Identifier: GPL-3.0-or-later
// Two attempts at once on shared endpoints, against two boot loaders the test plays on one
// loopback subnet: each BOOTP request answered with its own module's address, blocks and
// acknowledgements interleaved, a lost acknowledgement resent to its own module alone.
#include "ScriptedFixture.h"

namespace p7test {
namespace {

// The transfer end of a second module on the scripted loader's subnet.
class SecondModule {
public:
    explicit SecondModule(const ScriptedBootLoader& first) : pc(first.pcIP()), ip(first.subnet + "11")
    {
        EXPECT_TRUE(tftp.bind(QHostAddress(ip), ScriptPorts.moduleTransfer));
    }
    void sendReadRequest() { send(upgrade::BuildTftpReadRequest(), ScriptPorts.tftpServer); }
    void sendAck(int n) { send(upgrade::BuildTftpAck(static_cast<std::uint16_t>(n)), ScriptPorts.transfer); }
    ScriptedBlock nextBlock(int timeoutMs)
    {
        if (!waitFor([&] { return tftp.hasPendingDatagrams(); }, timeoutMs))
            return {};
        QByteArray data(2048, 0);
        data.resize(tftp.readDatagram(data.data(), data.size()));
        const auto block = upgrade::ParseDataBlock(
            {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())});
        if (!block)
            return {};
        const QByteArray payload(reinterpret_cast<const char*>(block->data.data()), static_cast<qsizetype>(block->data.size()));
        return {block->blockNumber, static_cast<int>(payload.size()), payload};
    }

    static constexpr ScriptedBootLoader::Mac Mac{0x02, 0x77, 0x00, 0x00, 0x00, 0x43};
    QString pc, ip;
    QUdpSocket tftp;

private:
    void send(const Bytes& datagram, quint16 port)
    {
        tftp.writeDatagram(reinterpret_cast<const char*>(datagram.data()), static_cast<qint64>(datagram.size()),
                           QHostAddress(pc), port);
    }
};

QString ipOf(const IPv4Bytes& b)
{
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

class UpgradeParallelScripted : public UpgradeScripted {};

TEST_F(UpgradeParallelScripted, TwoTransfersInterleaveAndALostAcknowledgementIsResentToItsModuleAlone)
{
    ScriptedBootLoader a;
    SecondModule b(a);
    const QString file = image(1500);  // blocks of 512, 512 and 476 bytes
    const ImageLoad load = loadUpgradeImage(file);
    ASSERT_TRUE(load.ok());

    UpgradeEndpointPool pool;
    UpgradeEngine first(UpgradeTimings{5000, 900, 3}), second(UpgradeTimings{5000, 900, 3});
    Record ra(first), rb(second);
    for (UpgradeEngine* e : {&first, &second}) {
        a.attach(*e);
        e->setSharedEndpoints(&pool);
    }
    ASSERT_EQ(first.start({a.moduleIP(), ScriptedBootLoader::targetMacText(), file}, load), UpgradeStart::Started);
    ASSERT_EQ(second.start({b.ip, QStringLiteral("027700000043"), file}, load), UpgradeStart::Started);
    ASSERT_TRUE(first.running() && second.running());
    ASSERT_TRUE(a.wokenWithin(2000));
    ASSERT_TRUE(a.wokenWithin(2000));

    // A request from neither module is answered by neither, and told by both.
    a.sendRequest(ScriptedBootLoader::OtherMac, Tag);
    EXPECT_FALSE(a.nextOffer(ScriptedBootLoader::OtherMac, 300));
    for (Record* r : {&ra, &rb}) {
        ASSERT_EQ(r->notes.size(), 1u);
        EXPECT_EQ(r->notes[0].kind, UpgradeNote::Kind::Unclaimed);
    }

    // The second module asks first: each request gets its own module's address.
    a.sendRequest(SecondModule::Mac, Tag);
    const auto offerB = a.nextOffer(SecondModule::Mac, 2000);
    ASSERT_TRUE(offerB);
    EXPECT_EQ(ipOf(offerB->clientIP), b.ip);
    a.sendRequest(ScriptedBootLoader::TargetMac, Tag);
    const auto offerA = a.nextOffer(ScriptedBootLoader::TargetMac, 2000);
    ASSERT_TRUE(offerA);
    EXPECT_EQ(ipOf(offerA->clientIP), a.moduleIP());

    QByteArray gotA, gotB;
    a.sendReadRequest();
    b.sendReadRequest();
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const ScriptedBlock blockA = a.nextBlock(2000), blockB = b.nextBlock(2000);
        ASSERT_EQ(blockA.number, n);
        ASSERT_EQ(blockB.number, n);
        gotA += blockA.data;
        gotB += blockB.data;
        // Interleaved: the second module's acknowledgement first.
        b.sendAck(n);
        if (n == 1)
            a.sendAck(n);
    }
    // The first module's acknowledgement of block 2 is lost; the second goes on to the end.
    const ScriptedBlock lastB = b.nextBlock(2000);
    ASSERT_EQ(lastB.number, 3);
    gotB += lastB.data;
    b.sendAck(3);
    ASSERT_TRUE(rb.verdictWithin(2000));
    EXPECT_EQ(rb.verdicts, std::vector{UpgradeVerdict::Succeeded});

    const ScriptedBlock resent = a.nextBlock(2000);
    ASSERT_EQ(resent.number, 2);
    EXPECT_FALSE(b.nextBlock(300).number > 0) << "a resend reached the other module";
    a.sendAck(2);
    const ScriptedBlock lastA = a.nextBlock(2000);
    ASSERT_EQ(lastA.number, 3);
    gotA += lastA.data;
    a.sendAck(3);
    ASSERT_TRUE(ra.verdictWithin(2000));
    EXPECT_EQ(ra.verdicts, std::vector{UpgradeVerdict::Succeeded});

    const QByteArray firmware = load.image->bytes.mid(4);
    EXPECT_EQ(gotA, firmware);
    EXPECT_EQ(gotB, firmware);
    EXPECT_EQ(first.retryCount(), 1);
    EXPECT_EQ(second.retryCount(), 0);
    const std::vector<Record::Block> resends = {{2, 512, true}};
    std::vector<Record::Block> resentA, resentB;
    for (const auto& blk : ra.blocks)
        if (blk.resend)
            resentA.push_back(blk);
    for (const auto& blk : rb.blocks)
        if (blk.resend)
            resentB.push_back(blk);
    EXPECT_EQ(resentA, resends);
    EXPECT_TRUE(resentB.empty());
    first.exit();
    second.exit();
}

// One address, two attempts: their answers could not be told apart, so the second fails
// before anything is sent for it, and the first goes on.
TEST_F(UpgradeParallelScripted, ASecondAttemptToTheSameAddressFailsAndTheFirstGoesOn)
{
    ScriptedBootLoader a;
    const QString file = image(100);
    const ImageLoad load = loadUpgradeImage(file);
    UpgradeEndpointPool pool;
    UpgradeEngine first(UpgradeTimings{5000, 400, 3}), second(UpgradeTimings{5000, 400, 3});
    Record ra(first), rb(second);
    for (UpgradeEngine* e : {&first, &second}) {
        a.attach(*e);
        e->setSharedEndpoints(&pool);
    }
    first.start({a.moduleIP(), ScriptedBootLoader::targetMacText(), file}, load);
    second.start({a.moduleIP(), QStringLiteral("027700000043"), file}, load);
    ASSERT_EQ(rb.verdicts, std::vector{UpgradeVerdict::Failed});
    ASSERT_FALSE(rb.details.isEmpty());
    EXPECT_TRUE(rb.details.last().contains("under way")) << rb.details.last().toStdString();
    ASSERT_TRUE(first.running());
    ASSERT_TRUE(a.wokenWithin(2000));
    EXPECT_FALSE(a.wokenWithin(300)) << "the refused attempt woke its module";
    a.sendRequest(ScriptedBootLoader::TargetMac, Tag);
    ASSERT_TRUE(a.nextOffer(ScriptedBootLoader::TargetMac, 2000));
    a.fetchUpTo(1);
    ASSERT_TRUE(ra.verdictWithin(2000));
    EXPECT_EQ(ra.verdicts, std::vector{UpgradeVerdict::Succeeded});
}

}  // namespace
}  // namespace p7test
