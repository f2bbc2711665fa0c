// SPDX-License-Identifier: GPL-3.0-or-later
// A UDP service in a loopback scope of its own with two modules played by plain sockets: "module"
// answers from its own address, "stranger" from another one. Nothing leaves the machine.
#pragma once

#include "ParamLayout.h"
#include "QtBytes.h"
#include "UdpDatagrams.h"
#include "Unit_Udp.h"

#include "EventLoopWait.h"
#include "LoopbackSubnet.h"
#include "TestModules.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace looptest {

using namespace p7;
using p7test::waitFor;

inline Bytes paramReply(const std::array<std::uint8_t, 6>& userMac)
{
    Bytes reply(ParamReplyLen, 0);
    std::copy(userMac.begin(), userMac.end(), reply.begin() + layout::BaseUserMAC);
    reply[ParamReplyLen - 1] = 0x5A;  // something to tell copies apart by
    return reply;
}

inline Bytes cloudReply()
{
    Bytes reply(CloudReplyLen, 0);
    reply[0] = '7';
    return reply;
}

class LoopbackModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString subnet = p7test::randomLoopbackSubnet();
        pc_ = subnet + "1";
        broadcast_ = subnet + "255";
        moduleIP_ = subnet + "10";
        strangerIP_ = subnet + "99";
        ASSERT_TRUE(xbPort_.bind(QHostAddress(broadcast_), SearchPort));
        ASSERT_TRUE(xcPort_.bind(QHostAddress(broadcast_), XCCmdPort));
        ASSERT_TRUE(module_.bind(QHostAddress(moduleIP_), SearchPort));
        ASSERT_TRUE(stranger_.bind(QHostAddress(strangerIP_), SearchPort));
        udp_ = std::make_unique<TUdpSvr>(LoopbackScope(pc_.toStdString(), broadcast_.toStdString()));
        udp_->setAnswerWaitMs(300);
        udp_->Search();
        ASSERT_EQ(udp_->bindingCount(), 1);
        ASSERT_TRUE(p7test::waitFor([&] { return xbPort_.hasPendingDatagrams(); }, 2000));
        xbPort_.receiveDatagram();  // the search request
    }

    Module target(int kind = KindXB) const { return at(moduleIP_, "02 77 00 00 00 10", kind); }
    // A module of the subnet, reached from the service's binding by the subnet's broadcast.
    Module at(const QString& ip, const QString& mac, int kind = KindXB) const
    {
        return p7test::moduleAt(ip, mac, kind, pc_, broadcast_);
    }

    // A datagram to the service's binding, from the module or from the stranger.
    void answer(QUdpSocket& from, const Bytes& bytes)
    {
        from.writeDatagram(toQByteArray(bytes), QHostAddress(pc_), udp_->bindingPort(0));
    }

    // Commands on the XB port: the module (MAC ...10) acknowledges every one meant for it and
    // answers its reads; the stranger (MAC ...99) refuses the login; nobody else answers.
    void playModules()
    {
        QObject::connect(&xbPort_, &QUdpSocket::readyRead, &module_, [this] {
            while (xbPort_.hasPendingDatagrams()) {
                const Bytes d = toBytes(xbPort_.receiveDatagram().data());
                if (d.size() < udp::CommandLen)
                    continue;
                const std::uint8_t code = d[udp::CodeOffset], macLast = d[udp::MacOffset + 5];
                if (macLast == 0x10 && code == CmdReadParam)
                    answer(module_, paramReply(mac_));
                else if (macLast == 0x10)
                    answer(module_, {0xFF, 0x01, code, udp::VerdictAck});
                else if (macLast == 0x99)
                    answer(stranger_, {0xFF, 0x01, code, udp::VerdictPswdErr});
            }
        });
    }

    const std::array<std::uint8_t, 6> mac_{0x02, 0x77, 0, 0, 0, 0x10};
    QString pc_, broadcast_, moduleIP_, strangerIP_;
    QUdpSocket xbPort_, xcPort_, module_, stranger_;
    std::unique_ptr<TUdpSvr> udp_;
};

}  // namespace looptest
