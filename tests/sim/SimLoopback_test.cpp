// SPDX-License-Identifier: GPL-3.0-or-later
// "p7sim udp --own-addresses" on a loopback subnet of the test's own, as the demo runs it: modules
// that share one address share its socket and each answers only its own MAC; what is sent to an
// address reaches only the modules there; a restart moves a module to the address written to it;
// a late duplicate ACK and an answer from another address really leave the process.
#include "SimTestSupport.h"

#include "LoopbackSubnet.h"

#include "ParamLayout.h"
#include "UdpDatagrams.h"
#include "Unit_ProFun.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace p7;
using namespace simtest;

namespace {

const QString Shared[] = {"02 00 00 00 01 01", "02 00 00 00 01 02", "02 00 00 00 01 03"};
const QString Elsewhere = "02 00 00 00 01 04";  // other-address: answers commands from .253
const QString Doubling = "02 00 00 00 01 05";   // late-duplicate-ack
const QString Xc = "02 00 00 00 01 06";         // an XC module alone on .249

std::string compact(const QString& mac)
{
    return QString(mac).remove(' ').toStdString();
}

class SimLoopback : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        subnet_ = p7test::randomLoopbackSubnet();
        QStringList args{"--bind", subnet_ + "255", "--own-addresses"};
        for (const QString& mac : Shared)
            args << "--module" << "ip=" + ip(250) + ",mac=" + mac;
        args << "--module"
             << "ip=" + ip(251) + ",mac=" + Elsewhere + ",fault=other-address,answerFromIp=" + ip(253);
        args << "--module" << "ip=" + ip(252) + ",mac=" + Doubling + ",fault=late-duplicate-ack,duplicateMs=30";
        args << "--module" << "kind=XC,ip=" + ip(249) + ",mac=" + Xc;
        sim_ = new SimProcess(args);
    }
    static void TearDownTestSuite()
    {
        delete sim_;
        sim_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(sim_->started()) << sim_->errors().toStdString(); }

    static QString ip(int host) { return subnet_ + QString::number(host); }
    static Bytes command(std::uint8_t code, const QString& mac)
    {
        return *udp::BuildCommand(code, compact(mac), FactoryLoginUser(), FactoryLoginPassword());
    }

    static inline QString subnet_;
    static inline SimProcess* sim_ = nullptr;
};

TEST_F(SimLoopback, ModulesOnOneAddressShareItAndEachAnswersOnlyItsOwnMac)
{
    PcSocket pc(ip(1));
    ASSERT_TRUE(pc.bound());
    ASSERT_TRUE(pc.send(udp::BuildSearchRequest(), ip(255), SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(5));
    std::set<std::string> fromShared;
    for (const Heard& h : pc.heard) {
        const auto reply = udp::DecodeSearchReply(h.bytes, h.fromPort);
        ASSERT_TRUE(reply);
        EXPECT_EQ(h.from.toStdString(), reply->ip);  // each from the address it reports
        if (h.from == ip(250))
            fromShared.insert(reply->mac);
    }
    EXPECT_EQ(fromShared.size(), 3u);

    pc.heard.clear();
    ASSERT_TRUE(pc.send(command(CmdReadParam, Shared[1]), ip(255), SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(1));
    EXPECT_EQ(pc.heard[0].from, ip(250));
    const auto base = DecodeBaseParam(pc.heard[0].bytes);
    ASSERT_TRUE(base);
    EXPECT_EQ(QString::fromStdString(base->UserMAC), Shared[1]);
    ASSERT_TRUE(p7test::waitFor([] { return sim_->count(Shared[1], "reads") == 1; }, WaitMs));
    EXPECT_EQ(sim_->count(Shared[0], "reads"), 0);
    EXPECT_EQ(sim_->count(Shared[2], "reads"), 0);

    // Sent to the shared address itself: its three modules answer, the others never hear it.
    pc.heard.clear();
    const int searchesElsewhere = sim_->module(Elsewhere).value("searches").toInt();
    ASSERT_TRUE(pc.send(udp::BuildSearchRequest(), ip(250), SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(3));
    for (const Heard& h : pc.heard)
        EXPECT_EQ(h.from, ip(250));
    ASSERT_TRUE(p7test::waitFor([] { return sim_->module(Shared[2]).value("searches").toInt() == 2; }, WaitMs));
    EXPECT_EQ(sim_->module(Elsewhere).value("searches").toInt(), searchesElsewhere);
}

// A module takes the search on port 1500 sent to its own address as it takes the broadcast one:
// an XC answers both from port 1901, with the same reply.
TEST_F(SimLoopback, AnXcAnswersAUnicastSearchAsItsBroadcastOne)
{
    PcSocket pc(ip(1));
    ASSERT_TRUE(pc.bound());
    std::vector<Heard> replies;
    for (const QString& to : {ip(255), ip(249)}) {
        SCOPED_TRACE(to.toStdString());
        pc.heard.clear();
        ASSERT_TRUE(pc.send(udp::BuildSearchRequest(), to, SearchPort));
        ASSERT_TRUE(p7test::waitFor([&] {
            return std::any_of(pc.heard.begin(), pc.heard.end(), [](const Heard& h) { return h.from == ip(249); });
        }, WaitMs));
        for (const Heard& h : pc.heard)
            if (h.from == ip(249))
                replies.push_back(h);
        if (to == ip(249)) {
            for (const Heard& h : pc.heard)
                EXPECT_EQ(h.from, ip(249)) << "only the module at the address answers";
        }
    }
    ASSERT_EQ(replies.size(), 2u);
    for (const Heard& h : replies) {
        EXPECT_EQ(h.fromPort, XCCmdPort);
        const auto reply = udp::DecodeSearchReply(h.bytes, h.fromPort);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->kind, KindXC);
        EXPECT_EQ(reply->mac, Xc.toStdString());
    }
    EXPECT_EQ(replies[0].bytes, replies[1].bytes);
}

TEST_F(SimLoopback, ARestartMovesAModuleToTheAddressWrittenToIt)
{
    PcSocket pc(ip(1));
    ASSERT_TRUE(pc.send(command(CmdReadParam, Shared[0]), ip(255), SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(1));
    Bytes base(pc.heard[0].bytes.begin(), pc.heard[0].bytes.begin() + BaseBlockLen);
    ASSERT_TRUE(IPTextToBytesLE(ip(77).toStdString(), std::span<std::uint8_t, 4>(base.data() + layout::BaseStaticIP, 4)));
    ASSERT_TRUE(pc.send(*udp::BuildFramedWrite(CmdWriteBase, compact(Shared[0]), FactoryLoginUser(),
                                               FactoryLoginPassword(), base),
                        ip(255), SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(2));
    ASSERT_TRUE(pc.send(command(CmdRestart, Shared[0]), ip(255), XCCmdPort));
    ASSERT_TRUE(pc.waitForDatagrams(3));
    EXPECT_EQ(pc.heard[2].bytes, udp::BuildAnswer(CmdRestart, udp::VerdictAck));
    EXPECT_EQ(pc.heard[2].from, ip(250));  // answered before it went down

    pc.heard.clear();
    ASSERT_TRUE(pc.send(command(CmdReadParam, Shared[0]), ip(255), SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(1));
    EXPECT_EQ(pc.heard[0].from, ip(77));
    EXPECT_EQ(sim_->module(Shared[0]).value("answersFrom").toString(), ip(77));
    // Back to where it started, at once.
    ASSERT_TRUE(pc.send(command(CmdFactoryReset, Shared[0]), ip(255), SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(2));
    EXPECT_EQ(pc.heard[1].from, ip(77));
    ASSERT_TRUE(p7test::waitFor([] { return sim_->module(Shared[0]).value("answersFrom").toString() == ip(250); },
                                 WaitMs));
}

TEST_F(SimLoopback, ScriptedFaultsLeaveAsScripted)
{
    PcSocket pc(ip(1));
    // The duplicate ACK follows the first one.
    ASSERT_TRUE(pc.send(command(CmdEndWrite, Doubling), ip(255), SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(2));
    for (const Heard& h : pc.heard) {
        EXPECT_EQ(h.bytes, udp::BuildAnswer(CmdEndWrite, udp::VerdictAck));
        EXPECT_EQ(h.from, ip(252));
    }
    // Commands are answered from the second address, the search from the reported one.
    pc.heard.clear();
    ASSERT_TRUE(pc.send(command(CmdReadParam, Elsewhere), ip(255), SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(1));
    EXPECT_EQ(pc.heard[0].bytes.size(), static_cast<std::size_t>(ParamReplyLen));
    EXPECT_EQ(pc.heard[0].from, ip(253));
    ASSERT_TRUE(p7test::waitFor([] { return sim_->count(Elsewhere, "reads") == 1; }, WaitMs));
    const QJsonObject entry = sim_->module(Elsewhere).value("received").toArray().last().toObject();
    EXPECT_EQ(entry.value("outcome").toString(), "read");
    EXPECT_EQ(entry.value("answeredFrom").toString(), ip(253));
}

// A state the disk refuses (here: a folder in the way, which holds for root too) is written
// again once it can, without another change to prompt it.
TEST_F(SimLoopback, AStateThatCouldNotBeWrittenIsWrittenOnceItCan)
{
    const int reads = sim_->count(Shared[1], "reads");
    ASSERT_GE(reads, 0);
    ASSERT_TRUE(QFile::remove(sim_->statePath()));
    ASSERT_TRUE(QDir().mkdir(sim_->statePath()));
    PcSocket pc(ip(1));
    ASSERT_TRUE(pc.send(command(CmdReadParam, Shared[1]), ip(255), SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(1));
    p7test::waitFor(300);  // the write after the reply is refused meanwhile
    EXPECT_FALSE(QFileInfo(sim_->statePath()).isFile());
    ASSERT_TRUE(QDir().rmdir(sim_->statePath()));
    EXPECT_TRUE(p7test::waitFor([&] { return sim_->count(Shared[1], "reads") == reads + 1; }, WaitMs));
}

}  // namespace
