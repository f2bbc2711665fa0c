// SPDX-License-Identifier: GPL-3.0-or-later
// Which answer belongs to which request, without a socket: the book sends through a recorder and
// is handed answers as the service would hand them (binding, sender, verdict). A verdict names no
// module, so one address answers one request at a time, and nothing is ever reported done that
// the module did not do.
#include "RequestBook.h"

#include "EventLoopWait.h"
#include "TestModules.h"
#include "UdpDatagrams.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace p7;

const QString Pc = QStringLiteral("10.77.1.1");
const QString Broadcast = QStringLiteral("255.255.255.255");
const Verdict Ack{MsgAck, QStringLiteral("ACK"), std::nullopt};
const Verdict Refused{MsgOtherErr, QStringLiteral("Other Error"), std::nullopt};
const Verdict WrongLogin{MsgPswdErr, QStringLiteral("UsrName or Password Error"), std::nullopt};

Module moduleAt(const QString& ip, int n, int kind = KindXB)
{
    return p7test::moduleAt(ip, QStringLiteral("02 77 00 00 00 %1").arg(n, 2, 10, QLatin1Char('0')), kind, Pc, Broadcast);
}

Bytes paramReply(const Module& m)
{
    Bytes reply(ParamReplyLen, 0);
    std::copy(m.mac.bytes().begin(), m.mac.bytes().end(), reply.begin() + 53);  // UserMAC
    return reply;
}

class Book : public ::testing::Test {
protected:
    Book()
        : book_(
              [this](RequestId id, const Route& route, Bytes datagram, std::uint16_t port, std::function<void(bool)> sent) {
                  sent_.push_back({id, route, datagram[udp::CodeOffset], port});
                  sent(true);
              },
              [this](RequestId id) { dropped_.push_back(id); })
    {
        book_.setAnswerWaitMs(60);
        book_.setStepSpacingMs(20);
        QObject::connect(&book_, &RequestBook::done, [this](const RequestResult& r) {
            results_[r.id] = r;
            order_.push_back(r.id);
        });
    }

    bool ended(RequestId id, int ms = 2000)
    {
        return p7test::waitFor([&] { return results_.count(id) != 0; }, ms);
    }
    // The codes sent for request id, in order.
    std::vector<int> codesOf(RequestId id) const
    {
        std::vector<int> codes;
        for (const Sent& s : sent_)
            if (s.id == id)
                codes.push_back(s.code);
        return codes;
    }
    RequestId write(const Module& m)
    {
        return book_.start(RequestKind::WriteSequence, m, SearchPort,
                           {{CmdWriteBase, Bytes(BaseBlockLen, 1)}, {CmdWritePort, Bytes(PortBlockLen, 2)}, {CmdRestart, {}}});
    }

    struct Sent {
        RequestId id;
        Route route;
        int code;
        std::uint16_t port;
    };
    RequestBook book_;
    std::vector<Sent> sent_;
    std::vector<RequestId> dropped_;
    std::map<RequestId, RequestResult> results_;
    std::vector<RequestId> order_;
};

TEST_F(Book, ModulesOnOneAddressTakeTurnsAndEachGetsItsOwnOutcome)
{
    // Five modules fresh from the factory, all at one address; the third is mute. Every verdict
    // comes from that address, and each belongs to the one request that waits for it.
    std::vector<Module> box;
    for (int n = 1; n <= 5; ++n)
        box.push_back(moduleAt("192.168.0.7", n));
    std::vector<RequestId> ids;
    for (const Module& m : box)
        ids.push_back(book_.start(RequestKind::Command, m, XCCmdPort, {{CmdRestart, {}}}));
    ASSERT_EQ(sent_.size(), 1u);  // only the first may wait for a verdict from that address
    for (int n = 0; n < 5; ++n) {
        ASSERT_TRUE(p7test::waitFor([&] { return sent_.size() == std::size_t(n + 1); }, 1000)) << n;
        EXPECT_EQ(sent_.back().id, ids[std::size_t(n)]);
        if (n != 2) {
            EXPECT_TRUE(book_.takeVerdict(Pc, "192.168.0.7", SearchPort, Ack));
        }
        ASSERT_TRUE(ended(ids[std::size_t(n)]));
    }
    const RequestOutcome expected[] = {RequestOutcome::Done, RequestOutcome::Done, RequestOutcome::NoAnswer,
                                       RequestOutcome::Done, RequestOutcome::Done};
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(results_[ids[std::size_t(n)]].outcome, expected[n]) << n;

    // Modules on different addresses do not wait for each other.
    const RequestId a = book_.start(RequestKind::Command, moduleAt("10.77.1.10", 10), XCCmdPort, {{CmdRestart, {}}});
    const RequestId b = book_.start(RequestKind::Command, moduleAt("10.77.1.11", 11), XCCmdPort, {{CmdRestart, {}}});
    EXPECT_EQ(codesOf(a).size(), 1u);
    EXPECT_EQ(codesOf(b).size(), 1u);
    // The same address seen from another binding is another line: no wait either.
    Module elsewhere = moduleAt("10.77.1.10", 12);
    elsewhere.route.local = QStringLiteral("10.77.2.1");
    EXPECT_EQ(codesOf(book_.start(RequestKind::Command, elsewhere, XCCmdPort, {{CmdRestart, {}}})).size(), 1u);
}

TEST_F(Book, TwoModulesOnOneAddressOneRejectingTheLoginInEveryOrder)
{
    for (const bool rejectingFirst : {true, false}) {
        SCOPED_TRACE(rejectingFirst ? "the rejecting module first" : "the accepting module first");
        const Module accepting = moduleAt("192.168.0.7", 1), rejecting = moduleAt("192.168.0.7", 2);
        const Module first = rejectingFirst ? rejecting : accepting, second = rejectingFirst ? accepting : rejecting;
        const RequestId one = book_.start(RequestKind::Command, first, XCCmdPort, {{CmdRestart, {}}});
        const RequestId two = book_.start(RequestKind::Command, second, XCCmdPort, {{CmdRestart, {}}});
        for (const Module* m : {&first, &second}) {
            ASSERT_TRUE(p7test::waitFor([&] { return !codesOf(m == &first ? one : two).empty(); }, 1000));
            book_.takeVerdict(Pc, "192.168.0.7", SearchPort, m->mac == rejecting.mac ? WrongLogin : Ack);
        }
        ASSERT_TRUE(ended(one) && ended(two));
        EXPECT_EQ(results_[rejectingFirst ? one : two].outcome, RequestOutcome::LoginRejected);
        EXPECT_EQ(results_[rejectingFirst ? two : one].outcome, RequestOutcome::Done);
    }
}

TEST_F(Book, AVerdictNoRequestWaitsForIsNeverKeptForALaterOne)
{
    const Module m = moduleAt("10.77.1.10", 10);
    EXPECT_FALSE(book_.takeVerdict(Pc, "10.77.1.10", SearchPort, Ack));  // nothing asked yet
    const RequestId id = book_.start(RequestKind::Command, m, XCCmdPort, {{CmdRestart, {}}});
    ASSERT_TRUE(ended(id));
    EXPECT_EQ(results_[id].outcome, RequestOutcome::NoAnswer);

    // An acknowledgement from another address, or after the request ended, is not its.
    const RequestId next = book_.start(RequestKind::Command, m, XCCmdPort, {{CmdRestart, {}}});
    EXPECT_FALSE(book_.takeVerdict(Pc, "10.77.1.99", SearchPort, Ack));
    EXPECT_FALSE(book_.takeVerdict(QStringLiteral("10.77.2.1"), "10.77.1.10", SearchPort, Ack));  // another binding
    EXPECT_TRUE(book_.takeVerdict(Pc, "10.77.1.10", SearchPort, Ack));
    ASSERT_TRUE(ended(next));
    EXPECT_EQ(results_[next].outcome, RequestOutcome::Done);
    EXPECT_FALSE(book_.takeVerdict(Pc, "10.77.1.10", SearchPort, Ack));
}

TEST_F(Book, ARefusedBlockStopsTheSequenceBeforeItsRestart)
{
    const struct {
        const char* what;
        std::vector<Verdict> answers;  // to base, port, ... as each leaves
        RequestOutcome outcome;
        std::vector<int> sent;
        std::vector<std::uint8_t> taken;
    } cases[] = {
        {"every block taken", {Ack, Ack, Ack}, RequestOutcome::Done, {CmdWriteBase, CmdWritePort, CmdRestart},
         {CmdWriteBase, CmdWritePort, CmdRestart}},
        {"the port block refused", {Ack, Refused}, RequestOutcome::ModuleError, {CmdWriteBase, CmdWritePort},
         {CmdWriteBase}},
        {"the base block's login refused", {WrongLogin}, RequestOutcome::LoginRejected, {CmdWriteBase}, {}},
    };
    int n = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Module m = moduleAt("10.77.1.10", n++);
        const RequestId id = write(m);
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            ASSERT_TRUE(p7test::waitFor([&] { return codesOf(id).size() == i + 1; }, 1000));
            EXPECT_TRUE(book_.takeVerdict(Pc, "10.77.1.10", SearchPort, c.answers[i]));
        }
        ASSERT_TRUE(ended(id));
        p7test::waitFor(60);  // a step still due would have left by now
        const RequestResult& r = results_[id];
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(codesOf(id), c.sent);
        EXPECT_EQ(r.acknowledgedCodes(), c.taken);
        EXPECT_EQ(r.stopped, c.sent.size() < 3);
    }
}

TEST_F(Book, AnswersThatDoNotAddUpStopTheSequenceAndAreNeverDone)
{
    // A copy of the base block's acknowledgement arrives between the blocks: the answers no
    // longer tell which block they are for, so nothing more is sent, the restart above all.
    const Module m = moduleAt("10.77.1.10", 30);
    const RequestId id = write(m);
    EXPECT_TRUE(book_.takeVerdict(Pc, "10.77.1.10", SearchPort, Ack));
    EXPECT_FALSE(book_.takeVerdict(Pc, "10.77.1.10", SearchPort, Ack));  // the copy: not kept for the port block
    ASSERT_TRUE(ended(id));
    p7test::waitFor(60);
    EXPECT_EQ(results_[id].outcome, RequestOutcome::Unsure);
    EXPECT_TRUE(results_[id].stopped);
    EXPECT_EQ(codesOf(id), (std::vector<int>{CmdWriteBase}));

    // The port block's refusal after a copy of an acknowledgement still counts as a refusal.
    const RequestId late = write(moduleAt("10.77.1.11", 31));
    EXPECT_TRUE(book_.takeVerdict(Pc, "10.77.1.11", SearchPort, Ack));
    ASSERT_TRUE(p7test::waitFor([&] { return codesOf(late).size() == 2; }, 1000));
    // The copy names the base block, which has its verdict: never taken as the port block's.
    EXPECT_FALSE(book_.takeVerdict(Pc, "10.77.1.11", SearchPort, Verdict{MsgAck, "ACK", CmdWriteBase}));
    EXPECT_TRUE(book_.takeVerdict(Pc, "10.77.1.11", SearchPort, Refused));  // the port block's own answer
    ASSERT_TRUE(ended(late));
    EXPECT_EQ(results_[late].outcome, RequestOutcome::ModuleError);
    p7test::waitFor(60);
    EXPECT_EQ(codesOf(late).size(), 2u);  // not restarted

    // A flood of acknowledgements from a mute module's address makes nothing done.
    const Module mute = moduleAt("10.77.1.12", 32);
    const RequestId flooded = book_.start(RequestKind::Command, mute, XCCmdPort, {{CmdRestart, {}}});
    EXPECT_TRUE(book_.takeVerdict(Pc, "10.77.1.12", SearchPort, Ack));
    EXPECT_FALSE(book_.takeVerdict(Pc, "10.77.1.12", SearchPort, Ack));
    ASSERT_TRUE(ended(flooded));
    EXPECT_EQ(results_[flooded].outcome, RequestOutcome::Unsure);
}

TEST_F(Book, AVerdictCountsOnlyWithItsDatagramsCodeAndFromTheModulesPort)
{
    // An XB module's restart goes to the XC port; the module answers from its own port (the one
    // its search reply came from) or the one the restart went to, naming the restart.
    const Verdict ackOf{MsgAck, "ACK", CmdRestart};
    const struct {
        const char* what;
        std::uint16_t port;
        Verdict verdict;
        bool taken;
        RequestOutcome outcome;
    } cases[] = {
        {"from the module's own port", SearchPort, ackOf, true, RequestOutcome::Done},
        {"from the port the restart went to", XCCmdPort, ackOf, true, RequestOutcome::Done},
        {"another command's code", SearchPort, {MsgAck, "ACK", CmdWriteBase}, false, RequestOutcome::NoAnswer},
        {"the code of a read it never sent", XCCmdPort, {MsgAck, "ACK", CmdReadParam}, false, RequestOutcome::NoAnswer},
        {"another port of the module's address", 40000, ackOf, false, RequestOutcome::NoAnswer},
        {"a refusal with another code", SearchPort, {MsgOtherErr, "Other Error", CmdFactoryReset}, false,
         RequestOutcome::NoAnswer},
        {"a refusal from another port", 1902, {MsgPswdErr, "UsrName or Password Error", CmdRestart}, false,
         RequestOutcome::NoAnswer},
        {"a checksum error, which names no command", SearchPort, {MsgCheckErr, "3C", std::nullopt}, true,
         RequestOutcome::ModuleError},
    };
    int n = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Module m = moduleAt("10.77.1.20", n++);
        const RequestId id = book_.start(RequestKind::Command, m, XCCmdPort, {{CmdRestart, {}}});
        EXPECT_EQ(book_.takeVerdict(Pc, "10.77.1.20", c.port, c.verdict), c.taken);
        ASSERT_TRUE(ended(id));
        EXPECT_EQ(results_[id].outcome, c.outcome);
        EXPECT_EQ(results_[id].verdicts.size(), c.taken ? 1 : 0);
    }

    // Older firmware (no kind): its own port is the one its search reply came from.
    Module old = moduleAt("10.77.1.22", 71, KindNone);
    old.senderPort = SearchPort;
    for (const std::uint16_t port : {XCCmdPort, SearchPort}) {
        const RequestId restart = book_.start(RequestKind::Command, old, XCCmdPort, {{CmdRestart, {}}});
        EXPECT_FALSE(book_.takeVerdict(Pc, "10.77.1.22", 1600, ackOf));
        EXPECT_TRUE(book_.takeVerdict(Pc, "10.77.1.22", port, ackOf)) << port;
        ASSERT_TRUE(ended(restart));
        EXPECT_EQ(results_[restart].outcome, RequestOutcome::Done);
    }

    // In a write sequence each verdict goes to the block it names: an acknowledgement of the port
    // block from another port, then the module's refusal of it, leave only the base block taken.
    const RequestId id = write(moduleAt("10.77.1.21", 70));
    EXPECT_TRUE(book_.takeVerdict(Pc, "10.77.1.21", SearchPort, Verdict{MsgAck, "ACK", CmdWriteBase}));
    ASSERT_TRUE(p7test::waitFor([&] { return codesOf(id).size() == 2; }, 1000));
    EXPECT_FALSE(book_.takeVerdict(Pc, "10.77.1.21", 40001, Verdict{MsgAck, "ACK", CmdWritePort}));
    EXPECT_FALSE(book_.takeVerdict(Pc, "10.77.1.21", SearchPort, Verdict{MsgAck, "ACK", CmdRestart}));
    EXPECT_TRUE(book_.takeVerdict(Pc, "10.77.1.21", SearchPort, Verdict{MsgOtherErr, "Other Error", CmdWritePort}));
    ASSERT_TRUE(ended(id));
    EXPECT_EQ(results_[id].outcome, RequestOutcome::ModuleError);
    EXPECT_EQ(results_[id].acknowledgedCodes(), (std::vector<std::uint8_t>{CmdWriteBase}));
    p7test::waitFor(60);
    EXPECT_EQ(codesOf(id), (std::vector<int>{CmdWriteBase, CmdWritePort}));  // never restarted
}

TEST_F(Book, AReadTakesOnlyItsModulesReplyFromItsOwnAddress)
{
    const Module m = moduleAt("10.77.1.10", 40);
    const RequestId id = book_.start(RequestKind::Read, m, SearchPort, {{CmdReadParam, {}}});
    // Another party answers first with a reply that carries the module's MAC: not the module's.
    EXPECT_FALSE(book_.takeParams(Pc, "10.77.1.66", SearchPort, paramReply(m)));
    EXPECT_TRUE(book_.takeParams(Pc, "10.77.1.10", SearchPort, paramReply(m)));
    ASSERT_TRUE(ended(id));
    EXPECT_EQ(results_[id].outcome, RequestOutcome::Done);
    EXPECT_EQ(results_[id].reply->peer, "10.77.1.10");

    // A module that answers only from another address than it was found at is reported so.
    const RequestId elsewhere = book_.start(RequestKind::Read, m, SearchPort, {{CmdReadParam, {}}});
    EXPECT_FALSE(book_.takeParams(Pc, "10.77.1.66", SearchPort, paramReply(m)));
    ASSERT_TRUE(ended(elsewhere));
    EXPECT_EQ(results_[elsewhere].outcome, RequestOutcome::OtherAddress);
    EXPECT_EQ(results_[elsewhere].otherSenders, QStringList{"10.77.1.66"});

    // A command whose verdicts come only from another address says where they came from.
    const RequestId command = book_.start(RequestKind::Command, m, XCCmdPort, {{CmdRestart, {}}});
    EXPECT_FALSE(book_.takeVerdict(Pc, "10.77.1.66", SearchPort, Ack));
    ASSERT_TRUE(ended(command));
    EXPECT_EQ(results_[command].outcome, RequestOutcome::OtherAddress);
    EXPECT_EQ(results_[command].otherSenders, QStringList{"10.77.1.66"});
}

TEST_F(Book, ACancelledRequestWaitingForItsTurnNeverLeaves)
{
    const Module first = moduleAt("192.168.0.7", 50), second = moduleAt("192.168.0.7", 51);
    const RequestId a = book_.start(RequestKind::Command, first, XCCmdPort, {{CmdRestart, {}}});
    const RequestId b = book_.start(RequestKind::Command, second, XCCmdPort, {{CmdRestart, {}}});
    EXPECT_TRUE(book_.cancelIfUnsent(b));
    ASSERT_TRUE(ended(b));
    EXPECT_EQ(results_[b].outcome, RequestOutcome::NotSent);
    EXPECT_FALSE(book_.cancelIfUnsent(a));  // already left
    ASSERT_TRUE(ended(a));
    EXPECT_TRUE(codesOf(b).empty());
    // Nothing can be asked of a module without a MAC, nor with no steps.
    EXPECT_EQ(book_.start(RequestKind::Command, Module{}, XCCmdPort, {{CmdRestart, {}}}), 0u);
    EXPECT_EQ(book_.start(RequestKind::Command, first, XCCmdPort, {}), 0u);
}

}  // namespace
