// SPDX-License-Identifier: GPL-3.0-or-later
// Which answer belongs to which request, on loopback: the service in a scope of its own, a module
// that answers from its own address and a stranger that answers from another one. A verdict or
// reply counts only when it comes from the module a request is meant for while that request
// awaits it; everything else is an answer no request awaits.
#include "LoopbackModules.h"
#include "UdpDatagrams.h"

#include "EventLoopWait.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace p7;
using namespace looptest;

// Everything the service raises about requests, in order.
struct Events {
    explicit Events(TUdpSvr& udp)
    {
        QObject::connect(&udp, &TUdpSvr::OnParams, [this](RequestId id, const Module&, const ParamReply&) {
            log << QStringLiteral("params %1").arg(id);
        });
        QObject::connect(&udp, &TUdpSvr::OnCloudParams, [this](RequestId id, const Module&, const ParamReply&) {
            log << QStringLiteral("cloud %1").arg(id);
        });
        QObject::connect(&udp, &TUdpSvr::OnVerdict, [this](RequestId id, const Module&, const Verdict& v) {
            log << QStringLiteral("verdict %1 %2").arg(id).arg(v.code);
        });
        QObject::connect(&udp, &TUdpSvr::OnRequestDone, [this](const RequestResult& r) {
            log << QStringLiteral("done %1 %2").arg(r.id).arg(int(r.outcome));
            results[r.id] = r;
        });
        QObject::connect(&udp, &TUdpSvr::OnUnasked, [this](const Bytes& b, const QString& peer, quint16, int code) {
            log << QStringLiteral("unasked %1 %2 %3").arg(peer.section('.', 3)).arg(b.size()).arg(code);
        });
        QObject::connect(&udp, &TUdpSvr::OnRawSent,
                         [this](const Bytes& b, const QString&, const QString&, quint16 port, quint16) {
                             sent.push_back({b, port, clock.nsecsElapsed()});
                         });
        clock.start();
    }
    struct Sent {
        Bytes bytes;
        quint16 port;
        qint64 atNs;
    };
    QStringList log;
    std::map<RequestId, RequestResult> results;
    std::vector<Sent> sent;
    QElapsedTimer clock;
};

class UdpRequests : public LoopbackModules {
protected:
    void SetUp() override
    {
        LoopbackModules::SetUp();
        events_ = std::make_unique<Events>(*udp_);
    }
    // Waits until the log holds n lines, then a little more to see that nothing else comes.
    void expectLog(const QStringList& expected)
    {
        waitFor([&] { return events_->log.size() >= expected.size(); });
        p7test::waitFor(50);
        EXPECT_EQ(events_->log, expected);
        events_->log.clear();
    }

    std::unique_ptr<Events> events_;
};

TEST_F(UdpRequests, AVerdictWithNothingPendingIsAnAnswerNobodyAsked)
{
    answer(stranger_, {0xFF, 0x01, 0x05, 0x4B});  // would be an ACK
    answer(stranger_, {0xFF, 0x01, 0x02, 0x50});  // would open the credentials dialog
    answer(module_, {0x45, 0x12});
    expectLog({QStringLiteral("unasked 99 4 %1").arg(MsgAck), QStringLiteral("unasked 99 4 %1").arg(MsgPswdErr),
               QStringLiteral("unasked 10 2 %1").arg(MsgCheckErr)});
}

TEST_F(UdpRequests, ACommandTakesOnlyItsModulesVerdictWhileItWaits)
{
    const RequestId id = udp_->Command(target(), CmdFactoryReset);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(events_->sent.size(), 1u);
    EXPECT_EQ(events_->sent[0].port, SearchPort);  // an XB module's reset

    answer(stranger_, {0xFF, 0x01, 0x0B, 0x4B});   // another address: not this command's
    expectLog({QStringLiteral("unasked 99 4 %1").arg(MsgAck)});
    EXPECT_TRUE(udp_->isPending(id));

    answer(module_, {0xFF, 0x01, 0x0B, 0x4B});
    expectLog({QStringLiteral("verdict %1 %2").arg(id).arg(MsgAck),
               QStringLiteral("done %1 %2").arg(id).arg(int(RequestOutcome::Done))});

    answer(module_, {0xFF, 0x01, 0x0B, 0x4B});  // the command has its verdict already
    expectLog({QStringLiteral("unasked 10 4 %1").arg(MsgAck)});
}

TEST_F(UdpRequests, AnAcknowledgementWithAnotherCodeOrFromAnotherPortIsNotTheVerdict)
{
    // A party on the module's own address but another port, and the module naming another
    // command: neither is the reset's verdict, each is an answer no request awaits.
    QUdpSocket otherPort;
    ASSERT_TRUE(otherPort.bind(QHostAddress(moduleIP_), 0));
    const RequestId id = udp_->Command(target(), CmdFactoryReset);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(waitFor([&] { return !events_->sent.empty(); }));
    answer(otherPort, {0xFF, 0x01, CmdFactoryReset, udp::VerdictAck});
    answer(module_, {0xFF, 0x01, CmdWriteBase, udp::VerdictAck});
    answer(otherPort, {0xFF, 0x01, CmdFactoryReset, udp::VerdictPswdErr});
    expectLog({QStringLiteral("unasked 10 4 %1").arg(MsgAck), QStringLiteral("unasked 10 4 %1").arg(MsgAck),
               QStringLiteral("unasked 10 4 %1").arg(MsgPswdErr)});
    ASSERT_TRUE(waitFor([&] { return events_->results.count(id) != 0; }));
    EXPECT_EQ(events_->results[id].outcome, RequestOutcome::NoAnswer);
    EXPECT_TRUE(events_->results[id].verdicts.isEmpty());
}

TEST_F(UdpRequests, AVerdictEndsACommandAsTheModuleSaid)
{
    const struct {
        Bytes verdict;
        RequestOutcome outcome;
    } cases[] = {
        {{0xFF, 0x01, 0x02, 0x4B}, RequestOutcome::Done},
        {{0xFF, 0x01, 0x02, 0x50}, RequestOutcome::LoginRejected},
        {{0xFF, 0x01, 0x02, 0x45}, RequestOutcome::ModuleError},
        {{0x45, 0x33}, RequestOutcome::ModuleError},
    };
    for (const auto& c : cases) {
        const std::size_t before = events_->sent.size();
        const RequestId id = udp_->Command(target(), CmdRestart);
        // The module answers what reached it: a verdict before the command left is no answer.
        ASSERT_TRUE(waitFor([&] { return events_->sent.size() > before; }));
        answer(module_, c.verdict);
        ASSERT_TRUE(waitFor([&] { return events_->results.count(id) != 0; }));
        EXPECT_EQ(events_->results[id].outcome, c.outcome);
        EXPECT_EQ(events_->results[id].verdicts.size(), 1);
    }
}

TEST_F(UdpRequests, ACommandWithoutAnswerEndsAfterItsWait)
{
    udp_->setAnswerWaitMs(150);
    const RequestId id = udp_->Command(target(KindXC), CmdRestart);
    ASSERT_TRUE(waitFor([&] { return events_->results.count(id) != 0; }));
    EXPECT_EQ(events_->results[id].outcome, RequestOutcome::NoAnswer);
    EXPECT_EQ(udp_->pendingCount(), 0);
    // Nothing can be sent for a module of a kind that takes no commands.
    EXPECT_EQ(udp_->Command(target(KindNone), CmdFactoryReset), 0u);
    Module noMac = target();
    noMac.mac = MacAddress();
    EXPECT_EQ(udp_->Read(noMac), 0u);
}

TEST_F(UdpRequests, AReadTakesTheFirstReplyOfItsModuleAndItsCloudReply)
{
    answer(module_, paramReply(mac_));  // no read pending: fills nothing
    expectLog({QStringLiteral("unasked 10 130 0")});

    const RequestId id = udp_->Read(target());
    const std::array<std::uint8_t, 6> otherMac{0x02, 0x77, 0, 0, 0, 0x11};
    answer(stranger_, paramReply(otherMac));     // another module's reply
    answer(module_, paramReply(mac_));
    answer(module_, paramReply(mac_));           // a second copy (two of the PC's addresses)
    answer(module_, cloudReply());
    expectLog({QStringLiteral("unasked 99 130 0"), QStringLiteral("params %1").arg(id),
               QStringLiteral("unasked 10 130 0"), QStringLiteral("cloud %1").arg(id),
               QStringLiteral("done %1 %2").arg(id).arg(int(RequestOutcome::Done))});
    const RequestResult& r = events_->results[id];
    ASSERT_TRUE(r.reply);
    EXPECT_EQ(r.reply->peer, moduleIP_);
    EXPECT_EQ(r.reply->bytes, paramReply(mac_));
    EXPECT_EQ(r.reply->kind, KindXB);
    ASSERT_TRUE(r.reply->cloudBytes);
    EXPECT_EQ(*r.reply->cloudBytes, cloudReply());
}

TEST_F(UdpRequests, AReadEndsWithoutTheCloudReplyAndOnARefusal)
{
    const RequestId answered = udp_->Read(target());
    answer(module_, paramReply(mac_));
    ASSERT_TRUE(waitFor([&] { return events_->results.count(answered) != 0; }));
    EXPECT_FALSE(events_->results[answered].reply->cloud);
    answer(module_, cloudReply());  // too late for it
    expectLog({QStringLiteral("params %1").arg(answered),
               QStringLiteral("done %1 %2").arg(answered).arg(int(RequestOutcome::Done)),
               QStringLiteral("unasked 10 50 0")});

    const RequestId refused = udp_->Read(target());
    answer(module_, {0xFF, 0x01, 0x03, 0x50});
    ASSERT_TRUE(waitFor([&] { return events_->results.count(refused) != 0; }));
    EXPECT_EQ(events_->results[refused].outcome, RequestOutcome::LoginRejected);

    udp_->setAnswerWaitMs(100);
    const RequestId unanswered = udp_->Read(target());
    ASSERT_TRUE(waitFor([&] { return events_->results.count(unanswered) != 0; }));
    EXPECT_EQ(events_->results[unanswered].outcome, RequestOutcome::NoAnswer);
}

TEST_F(UdpRequests, WriteSequencesOfTwoModulesInterleaveEachWithItsOwnSpacing)
{
    const Bytes base(BaseBlockLen, 1), port(PortBlockLen, 2);
    const Module other = at(strangerIP_, "02 77 00 00 00 99", KindXC);
    const RequestId xb = udp_->WriteSequence(target(), base, port, Bytes(CloudReplyLen, 3));
    const RequestId xc = udp_->WriteSequence(other, base, port, std::nullopt);
    ASSERT_NE(xb, 0u);
    ASSERT_NE(xc, 0u);
    // Both modules acknowledge every datagram as it comes, naming its code, each from its own
    // port (the XC module from the XC port).
    QUdpSocket xcModule;
    ASSERT_TRUE(xcModule.bind(QHostAddress(strangerIP_), XCCmdPort));
    QObject::connect(&xbPort_, &QUdpSocket::readyRead, [&] {
        while (xbPort_.hasPendingDatagrams()) {
            const Bytes d = toBytes(xbPort_.receiveDatagram().data());
            answer(module_, {0xFF, 0x01, d[udp::CodeOffset], 0x4B});
        }
    });
    QObject::connect(&xcPort_, &QUdpSocket::readyRead, [&] {
        while (xcPort_.hasPendingDatagrams()) {
            const Bytes d = toBytes(xcPort_.receiveDatagram().data());
            answer(xcModule, {0xFF, 0x01, d[udp::CodeOffset], 0x4B});
        }
    });
    ASSERT_TRUE(waitFor([&] { return events_->results.size() == 2; }, 4000));
    EXPECT_EQ(events_->results[xb].outcome, RequestOutcome::Done);
    EXPECT_EQ(events_->results[xb].verdicts.size(), 4);  // base, port, cloud, restart
    EXPECT_EQ(events_->results[xc].outcome, RequestOutcome::Done);
    EXPECT_EQ(events_->results[xc].verdicts.size(), 3);  // base, port, end-write

    // Interleaved: XB base, XC base, ... and each module's own datagrams WriteStepMs apart.
    const auto& sent = events_->sent;
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0].port, SearchPort);
    EXPECT_EQ(sent[1].port, XCCmdPort);
    std::vector<qint64> xbTimes, xcTimes;
    std::vector<int> xbCodes, xcCodes;
    for (const auto& s : sent) {
        (s.port == SearchPort ? xbTimes : xcTimes).push_back(s.atNs);
        (s.port == SearchPort ? xbCodes : xcCodes).push_back(s.bytes[udp::CodeOffset]);
    }
    EXPECT_EQ(xbCodes, (std::vector<int>{CmdWriteBase, CmdWritePort, CmdWriteCloud, CmdRestart}));
    EXPECT_EQ(xcCodes, (std::vector<int>{CmdWriteBase, CmdWritePort, CmdEndWrite}));
    for (const auto* times : {&xbTimes, &xcTimes})
        for (std::size_t i = 1; i < times->size(); ++i)
            EXPECT_GE((*times)[i] - (*times)[i - 1], qint64(WriteStepMs - 1) * 1000000);
}

TEST_F(UdpRequests, ManyCommandsLeaveOneBindingPacedAndACancelledOneNeverLeaves)
{
    std::vector<RequestId> ids;
    udp_->setAnswerWaitMs(100);
    for (int i = 0; i < 20; ++i)
        ids.push_back(udp_->Command(at(QStringLiteral("%1%2").arg(pc_.chopped(1)).arg(20 + i),
                                       QStringLiteral("0277000001%1").arg(i, 2, 10, QLatin1Char('0'))),
                                    CmdRestart));
    udp_->Cancel(ids.back());  // still waiting its turn: it never leaves
    ASSERT_TRUE(waitFor([&] { return events_->results.size() == ids.size(); }, 3000));
    EXPECT_EQ(events_->results[ids.back()].outcome, RequestOutcome::NotSent);
    ASSERT_EQ(events_->sent.size(), ids.size() - 1);
    for (std::size_t i = 1; i < events_->sent.size(); ++i)
        EXPECT_GE(events_->sent[i].atNs - events_->sent[i - 1].atNs, qint64(SendSpacingMs) * 1000000 - 200000)
            << "datagram " << i;
}

}  // namespace
