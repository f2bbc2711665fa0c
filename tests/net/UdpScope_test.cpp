// SPDX-License-Identifier: GPL-3.0-or-later
// The UDP service in a scope of its own on loopback (as a demo runs it): it binds the scope's
// address itself, sends its "broadcasts" to the scope's broadcast address, and hears the module
// that answers there. Nothing leaves the machine.
#include "LocalEndpoint.h"
#include "QtBytes.h"
#include "UdpBinding.h"
#include "UdpDatagrams.h"
#include "Unit_Udp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include "EventLoopWait.h"
#include "LoopbackSubnet.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace p7;

using p7test::waitFor;

TEST(LocalEndpoint, ALoopbackAddressIsBoundAsItStands)
{
    // 127.x.y.1 is no interface's address, yet it is this machine's.
    const QHostAddress local(p7test::randomLoopbackSubnet() + "1");
    QUdpSocket socket;
    const auto error = bindEndpoint(socket, local, 0, true);
    ASSERT_FALSE(error) << error->text.toStdString();
    EXPECT_EQ(socket.localAddress(), local);

    UdpBinding binding(0, local.toString());
    ASSERT_TRUE(binding.open()) << binding.errorText().toStdString();
    EXPECT_EQ(binding.boundAddress(), local);
}

TEST(TUdpSvr, TheDefaultScopeIsTheRealNetwork)
{
    TUdpSvr udp;
    EXPECT_EQ(udp.scope(), NetScope());
    EXPECT_EQ(udp.scope().broadcastAddress, "255.255.255.255");
}

TEST(TUdpSvr, InALoopbackScopeItSearchesAndHearsTheModuleThere)
{
    const QString subnet = p7test::randomLoopbackSubnet();
    const QString pc = subnet + "1", broadcast = subnet + "255", moduleIP = subnet + "10";
    QUdpSocket module;
    ASSERT_TRUE(module.bind(QHostAddress(broadcast), SearchPort)) << module.errorString().toStdString();

    TUdpSvr udp(LoopbackScope(pc.toStdString(), broadcast.toStdString()));
    QStringList sentTo;
    QObject::connect(&udp, &TUdpSvr::OnRawSent,
                     [&](const Bytes&, const QString& peer, const QString& local, quint16 port, quint16) {
                         sentTo << QStringLiteral("%1>%2:%3").arg(local, peer).arg(port);
                     });
    std::vector<Module> found;
    QObject::connect(&udp, &TUdpSvr::OnDeviceFound, [&](const Module& m) { found.push_back(m); });

    udp.Search();
    ASSERT_EQ(udp.bindingCount(), 1);
    EXPECT_EQ(udp.bindingAddress(0), pc);
    EXPECT_EQ(udp.bindingBoundAddress(0), QHostAddress(pc));
    EXPECT_EQ(sentTo, QStringList{QStringLiteral("%1>%2:1500").arg(pc, broadcast)});

    ASSERT_TRUE(waitFor([&] { return module.hasPendingDatagrams(); }));
    const QNetworkDatagram request = module.receiveDatagram();
    EXPECT_TRUE(udp::IsSearchRequest(toByteView(request.data())));
    EXPECT_EQ(request.senderAddress(), QHostAddress(pc));
    const std::array<std::uint8_t, 6> mac{0x02, 0x77, 0, 0, 0, 0x10};
    const auto reply = udp::BuildSearchReply(moduleIP.toStdString(), mac, 2005, "scope");
    ASSERT_TRUE(reply);
    module.writeDatagram(toQByteArray(*reply), request.senderAddress(), static_cast<quint16>(request.senderPort()));
    ASSERT_TRUE(waitFor([&] { return !found.empty(); }));
    EXPECT_EQ(found[0].ip, moduleIP);
    EXPECT_EQ(found[0].sender, broadcast);  // the address the reply came from: the socket's here
    EXPECT_EQ(found[0].macText(), "02 77 00 00 00 10");
    EXPECT_EQ(found[0].nameText(), "scope");
    EXPECT_EQ(found[0].kind, KindXB);
    EXPECT_EQ(found[0].route, (Route{pc, broadcast}));

    // A command goes by the module's route, on the port of its kind.
    QUdpSocket xcPort;
    ASSERT_TRUE(xcPort.bind(QHostAddress(broadcast), XCCmdPort));
    EXPECT_NE(udp.Command(found[0], CmdRestart), 0u);
    ASSERT_TRUE(waitFor([&] { return xcPort.hasPendingDatagrams(); }));
    EXPECT_EQ(xcPort.receiveDatagram().data().size(), 22);
}

TEST(TUdpSvr, AScopeSetLaterRebindsAtTheNextSearch)
{
    const QString subnet = p7test::randomLoopbackSubnet();
    TUdpSvr udp;
    udp.setScope(LoopbackScope((subnet + "1").toStdString(), (subnet + "255").toStdString()));
    EXPECT_EQ(udp.bindingCount(), 0);
    udp.Search();
    ASSERT_EQ(udp.bindingCount(), 1);
    EXPECT_EQ(udp.bindingBoundAddress(0), QHostAddress(subnet + "1"));
}

}  // namespace
