// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator in the network lab (run through tests/lab/with-lab.sh): a module written a new
// address answers a search from it once restarted, its namespace given that address; and the
// router: a module behind it is reached by unicast, never by the PC's broadcast.
#include "SimTestSupport.h"

#include "ParamLayout.h"
#include "UdpDatagrams.h"
#include "Unit_ProFun.h"

#include <QCoreApplication>
#include <QNetworkInterface>

#include <gtest/gtest.h>

#include <algorithm>

using namespace p7;
using namespace simtest;

namespace {

const QString Mac = "02 00 00 00 09 01";
const QString Broadcast = "255.255.255.255";

QString ns(const char* host)
{
    return qEnvironmentVariable("P7_LAB_PREFIX") + "-" + host;
}

Bytes command(std::uint8_t code)
{
    return *udp::BuildCommand(code, QString(Mac).remove(' ').toStdString(), FactoryLoginUser(), FactoryLoginPassword());
}

std::optional<udp::SearchReply> searchReply(const Heard& h)
{
    return udp::DecodeSearchReply(h.bytes, h.fromPort);
}

TEST(SimLab, AModuleWrittenANewAddressAnswersFromItOnceRestarted)
{
    SimProcess sim({"--own-addresses", "--add-addresses", "--module", "ip=10.77.1.10,mac=" + Mac}, ns("m1"));
    ASSERT_TRUE(sim.started()) << sim.errors().toStdString();
    PcSocket pc("10.77.1.1");
    ASSERT_TRUE(pc.send(command(CmdReadParam), Broadcast, SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(1));
    Bytes base(pc.heard[0].bytes.begin(), pc.heard[0].bytes.begin() + BaseBlockLen);
    ASSERT_TRUE(IPTextToBytesLE("10.77.1.77", std::span<std::uint8_t, 4>(base.data() + layout::BaseStaticIP, 4)));
    ASSERT_TRUE(pc.send(*udp::BuildFramedWrite(CmdWriteBase, QString(Mac).remove(' ').toStdString(),
                                               FactoryLoginUser(), FactoryLoginPassword(), base),
                        Broadcast, SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(2));

    struct Step {
        const char* name;
        bool restartFirst;
        const char* address;
    } steps[] = {{"written, not restarted", false, "10.77.1.10"}, {"restarted", true, "10.77.1.77"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        pc.heard.clear();
        if (s.restartFirst) {
            ASSERT_TRUE(pc.send(command(CmdRestart), Broadcast, XCCmdPort));
            ASSERT_TRUE(pc.waitForDatagrams(1));
            pc.heard.clear();
        }
        ASSERT_TRUE(pc.send(udp::BuildSearchRequest(), Broadcast, SearchPort));
        ASSERT_TRUE(pc.waitForDatagrams(1));
        const auto reply = searchReply(pc.heard[0]);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->ip, s.address);
        EXPECT_EQ(pc.heard[0].from, s.address);
    }
    // Reached there by unicast too, as a PC that found it there would.
    pc.heard.clear();
    ASSERT_TRUE(pc.send(command(CmdReadParam), "10.77.1.77", SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(1));
    EXPECT_EQ(pc.heard[0].from, "10.77.1.77");
}

TEST(SimLab, AModuleBehindTheRouterIsReachedByUnicastOnly)
{
    SimProcess sim({"--own-addresses", "--module", "ip=10.77.9.21,mac=" + Mac}, ns("m9"));
    ASSERT_TRUE(sim.started()) << sim.errors().toStdString();
    PcSocket pc("10.77.1.1");
    // The broadcast goes first: had the router passed it on, it would arrive first too.
    ASSERT_TRUE(pc.send(udp::BuildSearchRequest(), Broadcast, SearchPort));
    ASSERT_TRUE(pc.send(udp::BuildSearchRequest(), "10.77.9.21", SearchPort));
    ASSERT_TRUE(pc.waitForDatagrams(1));
    const auto reply = searchReply(pc.heard[0]);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->ip, "10.77.9.21");
    EXPECT_EQ(pc.heard[0].from, "10.77.9.21");
    ASSERT_TRUE(p7test::waitFor([&] { return sim.module(Mac).value("searches").toInt() >= 1; }, WaitMs));
    const QJsonArray heard = sim.state().value("heard").toArray();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].toObject().value("from").toString(), "10.77.1.1");
    EXPECT_EQ(sim.module(Mac).value("searches").toInt(), 1);
}

// Broadcasts must never reach the host's own interfaces: only the lab PC's two addresses may be here.
bool inLabPc(QString& why)
{
    if (qEnvironmentVariableIsEmpty("P7_LAB_PREFIX")) {
        why = "P7_LAB_PREFIX is not set: run through tests/lab/with-lab.sh";
        return false;
    }
    QStringList own;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            own << a.toString();
    own.sort();
    if (own != QStringList{"10.77.1.1", "10.77.2.1"}) {
        why = "this is not the lab's PC namespace (its addresses: " + own.join(", ") + ")";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    QString why;
    if (!inLabPc(why)) {
        std::fprintf(stderr, "sim_lab_tests: %s\n", qPrintable(why));
        return 1;
    }
    return RUN_ALL_TESTS();
}
