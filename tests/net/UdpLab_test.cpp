// SPDX-License-Identifier: GPL-3.0-or-later
// TUdpSvr against p7sim in the network lab: bindings, search across two subnets and a foreign
// one, reads, the write sequences and the modules' verdicts, end to end over real sockets.
#include "LabFixture.h"

#include "UdpDatagrams.h"
#include "Unit_ProFun.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace labtest;
using namespace p7;

namespace {

const QString MacM1 = "00 11 22 33 44 01";
const QString MacM2 = "00 11 22 33 44 02";
const QString MacM3 = "00 11 22 33 44 03";
const QString MacM12 = "00 11 22 33 44 12";

// Names each module so a test can say what it expects of it.
class UdpLab : public ::testing::Test {
protected:
    // Starts a p7sim per host and checks that each came up.
    void startSims(std::initializer_list<std::pair<QString, QJsonObject>> hosts)
    {
        for (const auto& [host, cfg] : hosts) {
            sims_.push_back(std::make_unique<SimHost>(host, cfg));
            ASSERT_TRUE(sims_.back()->started()) << host.toStdString() << ": "
                                                 << sims_.back()->errors().toStdString();
        }
    }
    SimHost& sim(std::size_t i) { return *sims_.at(i); }

    // Searches and waits until `expected` devices are found, then a little longer for extras.
    void searchFor(TUdpSvr& svr, Recorder& rec, std::size_t expected)
    {
        rec.clear();
        svr.Search();
        EXPECT_TRUE(waitFor([&] { return rec.found.size() >= expected; }))
            << "found " << rec.found.size() << " of " << expected;
        waitFor(300);
    }

    std::vector<std::unique_ptr<SimHost>> sims_;
};

int indexOfBinding(const TUdpSvr& svr, const QString& address)
{
    for (int i = 0; i < svr.bindingCount(); ++i)
        if (svr.bindingAddress(i) == address)
            return i;
    return -1;
}

// The four lab modules: m1 and m2 on the PC's two subnets, m3 on a foreign subnet answering by
// broadcast, m12 on both subnets.
QJsonObject m1Config(std::initializer_list<std::pair<QString, QJsonValue>> extra = {})
{
    return config({module("10.77.1.10", MacM1, "XB", extra)});
}

}  // namespace

TEST_F(UdpLab, SearchFromTwoBindingsFindsEveryModuleOnItsOwnBinding)
{
    startSims({{"m1", m1Config()},
               {"m2", config({module("10.77.2.10", MacM2, "XC")})},
               {"m3", config({module("10.77.3.10", MacM3, "XB", {{"answer", "broadcast"}})})},
               {"m12", config({module("10.77.1.20", MacM12, "XC")})}});
    TUdpSvr svr;
    Recorder rec(svr);
    searchFor(svr, rec, 5);

    ASSERT_EQ(svr.bindingCount(), 2);
    const int b1 = indexOfBinding(svr, "10.77.1.1");
    const int b2 = indexOfBinding(svr, "10.77.2.1");
    ASSERT_EQ(b1, 0);
    ASSERT_EQ(b2, 1);

    // One request from each binding, logged with that binding's address and port.
    ASSERT_EQ(rec.sent.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rec.sent[i].bytes, Bytes({0xFF, 0x01, 0x01, 0x02}));
        EXPECT_EQ(rec.sent[i].peerIP, "255.255.255.255");
        EXPECT_EQ(rec.sent[i].peerPort, SearchPort);
        EXPECT_EQ(rec.sent[i].localIP, svr.bindingAddress(i));
        EXPECT_EQ(rec.sent[i].localPort, svr.bindingPort(i));
        EXPECT_NE(rec.sent[i].localPort, 0);
    }
    EXPECT_EQ(rec.messages(MsgSearchSent), 1);
    EXPECT_EQ(rec.msgs.back().code, MsgSearchSent);

    // Each broadcast reached only its own subnet; m12 is listed once per binding.
    struct Expect {
        QString mac;
        std::vector<int> bindings;
        QString ip;
        int kind;
    };
    const Expect expects[] = {{MacM1, {b1}, "10.77.1.10", KindXB},
                              {MacM2, {b2}, "10.77.2.10", KindXC},
                              {MacM3, {b1}, "10.77.3.10", KindXB},
                              {MacM12, {b1, b2}, "10.77.1.20", KindXC}};
    for (const Expect& e : expects) {
        auto found = rec.foundWithMac(e.mac);
        std::vector<int> bindings;
        for (const Found& f : found) {
            bindings.push_back(indexOfBinding(svr, f.route.local));
            EXPECT_EQ(f.ip, e.ip);
            EXPECT_EQ(f.kind, e.kind) << e.mac.toStdString();
            EXPECT_EQ(f.version, 2005);
        }
        std::sort(bindings.begin(), bindings.end());
        EXPECT_EQ(bindings, e.bindings) << e.mac.toStdString();
    }
    EXPECT_EQ(rec.found.size(), 5u);
    EXPECT_EQ(rec.foundWithMac(MacM1).at(0).nameText(), "XB-10");

    // The foreign module's reply came by broadcast from its own address.
    auto fromM3 = std::find_if(rec.received.begin(), rec.received.end(),
                               [](const Received& r) { return r.peerIP == "10.77.3.10"; });
    ASSERT_NE(fromM3, rec.received.end());
    EXPECT_EQ(fromM3->localIP, "10.77.1.1");
    EXPECT_EQ(fromM3->peerPort, SearchPort);

    // A second search keeps the bindings and their ports, and starts the list afresh.
    const quint16 port0 = svr.bindingPort(0), port1 = svr.bindingPort(1);
    searchFor(svr, rec, 5);
    EXPECT_EQ(svr.bindingPort(0), port0);
    EXPECT_EQ(svr.bindingPort(1), port1);
    EXPECT_EQ(rec.found.size(), 5u);
}

TEST_F(UdpLab, ReadDecodesTheRepliesAndHandsThemWithTheRequest)
{
    startSims({{"m1", config({module("10.77.1.10", MacM1, "XB",
                                     {{"cloudId", "CLOUD-ID-1"}, {"cloudCode", "c0de"}})})},
               {"m2", config({module("10.77.2.10", MacM2, "XC")})}});
    TUdpSvr svr;
    Recorder rec(svr);
    searchFor(svr, rec, 2);
    const QJsonObject m1 = sim(0).module(MacM1);
    const Bytes base = hexBytes(m1.value("base").toString());
    const Bytes port = hexBytes(m1.value("port").toString());
    const Bytes cloud = hexBytes(m1.value("cloud").toString());
    ASSERT_EQ(base.size(), 67u);

    rec.clear();
    ASSERT_NE(svr.Read(labModule("10.77.1.10", MacM1, KindXB)), 0u);
    ASSERT_TRUE(waitFor([&] { return !rec.clouds.empty(); }));
    ASSERT_EQ(rec.sent.size(), 1u);
    EXPECT_EQ(rec.sent[0].bytes, *udp::BuildCommand(CmdReadParam, MacM1.toStdString(), FactoryLoginUser(),
                                                    FactoryLoginPassword()));
    ASSERT_EQ(rec.params.size(), 1u);
    EXPECT_EQ(rec.params[0].base, *DecodeBaseParam(base));
    EXPECT_EQ(rec.params[0].base.StaticIP, "10.77.1.10");
    ASSERT_EQ(rec.params[0].ports.size(), 1u);
    EXPECT_EQ(rec.params[0].ports[0], *DecodePortParam(port));
    EXPECT_EQ(rec.params[0].ports[0].BaudRate, 115200);
    EXPECT_FALSE(rec.params[0].fromSerial);
    EXPECT_EQ(rec.params[0].kind, KindXB);
    ASSERT_EQ(rec.clouds.size(), 1u);
    EXPECT_EQ(rec.clouds[0].cloud.at(0), (TCloudParam{"CLOUD-ID-1", "c0de"}));
    EXPECT_EQ(rec.clouds[0].kind, KindXB);

    ASSERT_TRUE(waitFor([&] { return rec.done.size() == 1; }));
    const RequestResult& read = rec.done[0];
    ASSERT_TRUE(read.reply);
    EXPECT_EQ(read.reply->peer, "10.77.1.10");
    EXPECT_EQ(read.reply->bytes, [&] { Bytes b = base; b.insert(b.end(), port.begin(), port.end()); return b; }());
    EXPECT_EQ(read.reply->cloudBytes, cloud);

    // An XC module is read on 1901, answers from 1901 and is reported as XC.
    rec.clear();
    ASSERT_NE(svr.Read(labModule("10.77.2.10", MacM2, KindXC)), 0u);
    ASSERT_TRUE(waitFor([&] { return !rec.params.empty(); }));
    EXPECT_EQ(rec.sent.at(0).peerPort, XCCmdPort);
    EXPECT_EQ(rec.params[0].kind, KindXC);
    EXPECT_EQ(rec.params[0].base.StaticIP, "10.77.2.10");
    EXPECT_TRUE(rec.clouds.empty());
    ASSERT_TRUE(waitFor([&] { return rec.done.size() == 1; }));
    const Bytes base2 = hexBytes(sim(1).module(MacM2).value("base").toString());
    EXPECT_TRUE(std::equal(base2.begin(), base2.end(), rec.done[0].reply->bytes.begin()));
    EXPECT_EQ(rec.done[0].reply->peer, "10.77.2.10");
    EXPECT_FALSE(rec.done[0].reply->cloudBytes);
}

TEST_F(UdpLab, WriteSequencesChangeTheModuleExactlyAsWritten)
{
    startSims({{"m1", config({module("10.77.1.10", MacM1, "XB", {{"cloudId", "OLD"}})})},
               {"m2", config({module("10.77.2.10", MacM2, "XC")})}});
    TUdpSvr svr;
    Recorder rec(svr);
    searchFor(svr, rec, 2);

    Bytes base = hexBytes(sim(0).module(MacM1).value("base").toString());
    Bytes port = hexBytes(sim(0).module(MacM1).value("port").toString());
    Bytes cloud(50, 0);
    base[21] = 'N';  // module name
    base[60] = 0x5A;  // a byte no page edits goes back as given
    port[0] = 0x80;   // 9600 baud
    port[1] = 0x25;
    port[2] = 0;
    cloud[2] = 'Z';

    struct Case {
        bool withCloud;
        std::vector<std::size_t> lengths;
        std::vector<int> codes;
    };
    const Case cases[] = {{false, {89, 85, 22}, {CmdWriteBase, CmdWritePort, CmdRestart}},
                          {true, {89, 85, 72, 22}, {CmdWriteBase, CmdWritePort, CmdWriteCloud, CmdRestart}}};
    int restartsBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withCloud ? "with cloud" : "without cloud");
        rec.clear();
        base[22] = c.withCloud ? '2' : '1';
        const RequestId id = svr.WriteSequence(labModule("10.77.1.10", MacM1, KindXB), base, port,
                                               c.withCloud ? std::optional<Bytes>(cloud) : std::nullopt);
        ASSERT_NE(id, 0u);
        EXPECT_TRUE(svr.isPending(id));
        ASSERT_TRUE(waitFor([&] { return rec.sequencesFinished == 1 &&
                                         rec.messages(MsgAck) == static_cast<int>(c.codes.size()); },
                            10000))
            << "acks: " << rec.messages(MsgAck);

        ASSERT_EQ(rec.sent.size(), c.lengths.size());
        for (std::size_t i = 0; i < rec.sent.size(); ++i) {
            EXPECT_EQ(rec.sent[i].bytes.size(), c.lengths[i]);
            EXPECT_EQ(rec.sent[i].bytes[2], c.codes[i]);
            EXPECT_EQ(rec.sent[i].peerPort, SearchPort);
            EXPECT_EQ(rec.sent[i].localIP, "10.77.1.1");
            if (i > 0) {
                const qint64 gap = rec.sent[i].atMs - rec.sent[i - 1].atMs;
                EXPECT_GE(gap, 450) << "datagram " << i;
                EXPECT_LE(gap, 2000) << "datagram " << i;
            }
        }
        EXPECT_EQ(rec.sent[0].bytes, *udp::BuildFramedWrite(CmdWriteBase, MacM1.toStdString(),
                                                            FactoryLoginUser(), FactoryLoginPassword(), base));
        ASSERT_EQ(rec.done.size(), 1u);
        EXPECT_EQ(rec.done[0].outcome, RequestOutcome::Done);
        EXPECT_EQ(rec.messages(MsgAck), static_cast<int>(c.codes.size()));
        EXPECT_EQ(rec.msgs.size(), c.codes.size());

        ASSERT_TRUE(waitFor([&] {
            return sim(0).module(MacM1).value("restarts").toInt() == restartsBefore + 1;
        }));
        restartsBefore += 1;
        const QJsonObject m = sim(0).module(MacM1);
        EXPECT_EQ(hexBytes(m.value("base").toString()), base);
        EXPECT_EQ(hexBytes(m.value("port").toString()), port);
        if (c.withCloud)
            EXPECT_EQ(hexBytes(m.value("cloud").toString()), cloud);
        else
            EXPECT_NE(hexBytes(m.value("cloud").toString()), cloud);
    }

    // XC: base, port and end-write to 1901 from the XC module's binding.
    rec.clear();
    Bytes xcBase = hexBytes(sim(1).module(MacM2).value("base").toString());
    xcBase[21] = 'C';
    ASSERT_NE(svr.WriteSequence(labModule("10.77.2.10", MacM2, KindXC), xcBase, port, std::nullopt), 0u);
    ASSERT_TRUE(waitFor([&] { return rec.sequencesFinished == 1 && rec.messages(MsgAck) == 3; }, 10000));
    ASSERT_EQ(rec.sent.size(), 3u);
    const std::vector<int> xcCodes = {CmdWriteBase, CmdWritePort, CmdEndWrite};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rec.sent[i].bytes[2], xcCodes[i]);
        EXPECT_EQ(rec.sent[i].peerPort, XCCmdPort);
        EXPECT_EQ(rec.sent[i].localIP, "10.77.2.1");
    }
    ASSERT_TRUE(waitFor([&] { return sim(1).module(MacM2).value("endWrites").toInt() == 1; }));
    EXPECT_EQ(hexBytes(sim(1).module(MacM2).value("base").toString()), xcBase);
    EXPECT_EQ(hexBytes(sim(1).module(MacM2).value("port").toString()), port);

    // Blocks of the wrong length start nothing.
    EXPECT_EQ(svr.WriteSequence(labModule("10.77.2.10", MacM2, KindXC), Bytes(66), port, std::nullopt), 0u);
    EXPECT_EQ(svr.WriteSequence(labModule("10.77.1.10", MacM1, KindXB), base, port, Bytes(49)), 0u);
}

TEST_F(UdpLab, RepliesDuringASequenceAreHandledButDoNotChangeWhatIsSent)
{
    startSims({{"m1", m1Config()}});
    TUdpSvr svr;
    Recorder rec(svr);
    searchFor(svr, rec, 1);
    Bytes base = hexBytes(sim(0).module(MacM1).value("base").toString());
    Bytes port = hexBytes(sim(0).module(MacM1).value("port").toString());
    base[21] = 'W';
    rec.clear();
    const RequestId write = svr.WriteSequence(labModule("10.77.1.10", MacM1, KindXB), base, port, std::nullopt);
    ASSERT_NE(write, 0u);
    // A read of the same module answers from the same address: it waits until the sequence has
    // its verdicts, and its reply changes none of the blocks sent.
    ASSERT_NE(svr.Read(labModule("10.77.1.10", MacM1, KindXB)), 0u);
    ASSERT_TRUE(waitFor([&] { return !rec.params.empty(); }, 10000));
    EXPECT_FALSE(svr.isPending(write));
    ASSERT_EQ(rec.sent.size(), 4u);
    EXPECT_EQ(rec.sent[1].bytes.size(), 85u);
    EXPECT_EQ(Bytes(rec.sent[1].bytes.begin() + 21, rec.sent[1].bytes.end() - 1), port);
    EXPECT_EQ(rec.sent[3].bytes[udp::CodeOffset], CmdReadParam);
    ASSERT_TRUE(waitFor([&] { return svr.pendingCount() == 0; }));

    // A sequence to what is no MAC starts nothing; one from a binding that is not there sends
    // nothing and ends so.
    rec.clear();
    EXPECT_EQ(svr.WriteSequence(labModule("10.77.1.10", "00 11 22", KindXB), base, port, std::nullopt), 0u);
    ASSERT_NE(svr.WriteSequence(labModule("10.77.1.10", MacM1, KindXB, "10.77.7.1"), base, port, std::nullopt), 0u);
    ASSERT_TRUE(waitFor([&] { return rec.sequencesFinished == 1; }, 10000));
    EXPECT_TRUE(rec.sent.empty());
    EXPECT_EQ(rec.done.at(0).outcome, RequestOutcome::NotSent);
    EXPECT_EQ(svr.pendingCount(), 0);
}

TEST_F(UdpLab, ModuleVerdictsAndOddRepliesBecomeMessages)
{
    const QString macOld = "00 11 22 33 44 A1", macForeign = "00 11 22 33 44 A2",
                  macOdd = "00 11 22 33 44 A3", macCheck = "00 11 22 33 44 A4",
                  macSilent = "00 11 22 33 44 A5";
    startSims({{"m1", config({module("10.77.1.10", MacM1, "XB"),
                              module("10.77.1.11", macOld, "XB", {{"version", 2001}}),
                              module("10.77.1.12", macForeign, "XB", {{"fault", "foreign193"}}),
                              module("10.77.1.13", macOdd, "XC", {{"fault", "oddlength"}}),
                              module("10.77.1.15", macSilent, "XB", {{"fault", "silent"}})})},
               // On a host of its own: a verdict is taken by the address it comes from, and the
               // modules of one lab host all answer from that host's address.
               {"m2", config({module("10.77.2.10", macCheck, "XB", {{"fault", "checksum"}})})}});
    TUdpSvr svr;
    Recorder rec(svr);
    searchFor(svr, rec, 3);
    EXPECT_TRUE(waitFor([&] { return rec.received.size() >= 5; }));

    // Version 2001 is found but not supported; the foreign and odd replies are reported.
    EXPECT_EQ(rec.found.size(), 3u);
    ASSERT_EQ(rec.foundWithMac(macOld).size(), 1u);
    EXPECT_EQ(rec.foundWithMac(macOld)[0].kind, KindNone);
    EXPECT_EQ(rec.foundWithMac(macOld)[0].version, 2001);
    EXPECT_EQ(rec.foundWithMac(MacM1).at(0).kind, KindXB);
    EXPECT_EQ(rec.foundWithMac(macCheck).size(), 1u);
    EXPECT_TRUE(rec.foundWithMac(macSilent).empty());
    EXPECT_EQ(rec.messages(MsgIncompatible), 1);
    EXPECT_EQ(rec.messages(MsgUnknownLen), 1);
    for (const Message& m : rec.msgs) {
        if (m.code == MsgIncompatible) {
            EXPECT_EQ(m.text, "Read W2/T38");
        }
        if (m.code == MsgUnknownLen) {
            EXPECT_EQ(m.text, "41");
        }
    }
    // 6 modules on the switch, one silent: every reply was reported raw.
    EXPECT_EQ(rec.received.size(), 5u);

    struct Case {
        const char* what;
        QString ip, mac;
        std::string password;
        int code;
        QString text;
    };
    const std::string goodPassword = FactoryLoginPassword();
    const Case cases[] = {
        {"good login", "10.77.1.10", MacM1, goodPassword, MsgAck, "ACK"},
        {"wrong login", "10.77.1.10", MacM1, "wrong", MsgPswdErr, "UsrName or Password Error"},
        {"checksum fault", "10.77.2.10", macCheck, goodPassword, MsgCheckErr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec.clear();
        svr.setLogin({FactoryLoginUser(), c.password});
        ASSERT_NE(svr.Command(labModule(c.ip, c.mac, KindXB), CmdRestart), 0u);
        ASSERT_TRUE(waitFor([&] { return !rec.msgs.empty(); }));
        waitFor(100);
        ASSERT_EQ(rec.msgs.size(), 1u);
        EXPECT_EQ(rec.msgs[0].code, c.code);
        ASSERT_EQ(rec.sent.size(), 1u);
        EXPECT_EQ(rec.sent[0].peerPort, XCCmdPort);  // restart goes to 1901 for every kind
        if (c.code == MsgCheckErr) {
            // The module names the checksum it computed over what it got.
            const Bytes& d = rec.sent[0].bytes;
            const std::uint8_t sum = CheckSum(ByteView(d).subspan(1, d.size() - 2));
            EXPECT_EQ(rec.msgs[0].text.toStdString(),
                      BytesToHexText(ByteView(&sum, 1)).substr(0, 2));
        } else {
            EXPECT_EQ(rec.msgs[0].text, c.text);
        }
    }
    EXPECT_EQ(sim(0).module(MacM1).value("restarts").toInt(), 1);

    // A factory reset of an XB module goes to 1500.
    rec.clear();
    svr.setLogin({FactoryLoginUser(), FactoryLoginPassword()});
    ASSERT_NE(svr.Command(labModule("10.77.1.10", MacM1, KindXB), CmdFactoryReset), 0u);
    ASSERT_TRUE(waitFor([&] { return rec.messages(MsgAck) == 1; }));
    EXPECT_EQ(rec.sent.at(0).peerPort, SearchPort);

    ASSERT_TRUE(waitFor([&] { return sim(0).module(MacM1).value("factoryResets").toInt() == 1; }));

    // A request to a module by a binding that is not there sends nothing and ends so.
    rec.clear();
    ASSERT_NE(svr.Command(labModule("10.77.1.10", MacM1, KindXB, "10.77.7.1"), CmdRestart), 0u);
    ASSERT_TRUE(waitFor([&] { return !rec.done.empty(); }));
    EXPECT_EQ(rec.done[0].outcome, RequestOutcome::NotSent);
    EXPECT_TRUE(rec.sent.empty());
    EXPECT_TRUE(rec.msgs.empty());
}

namespace {

// A second address on one of the PC's interfaces for the length of a test.
class ExtraAddress {
public:
    ExtraAddress(QString address, QString device) : address_(std::move(address)), device_(std::move(device))
    {
        added_ = QProcess::execute("ip", {"addr", "add", address_, "dev", device_}) == 0;
    }
    ~ExtraAddress()
    {
        if (added_)
            QProcess::execute("ip", {"addr", "del", address_, "dev", device_});
    }
    bool added() const { return added_; }

private:
    QString address_, device_;
    bool added_ = false;
};

int heardFrom(const QJsonObject& state, const QString& from, int fromPort)
{
    int count = 0;
    for (const QJsonValue& h : state.value("heard").toArray()) {
        const QJsonObject o = h.toObject();
        if (o.value("from").toString() == from && (fromPort < 0 || o.value("fromPort").toInt() == fromPort))
            ++count;
    }
    return count;
}

}  // namespace

TEST_F(UdpLab, BindingsFollowTheAddressListAndSendFromTheirOwnAddress)
{
    startSims({{"m1", m1Config()}, {"m2", config({module("10.77.2.10", MacM2, "XC")})}});
    TUdpSvr svr;
    Recorder rec(svr);
    searchFor(svr, rec, 2);
    ASSERT_EQ(svr.bindingCount(), 2);

    // A second address on the first interface: the next search adds a binding for it, which
    // sends from that address (not the interface's first) and gets its own replies.
    ExtraAddress extra("10.77.1.2/24", "eth1");
    ASSERT_TRUE(extra.added());
    searchFor(svr, rec, 3);
    ASSERT_EQ(svr.bindingCount(), 3);
    const int first = indexOfBinding(svr, "10.77.1.1");
    const int second = indexOfBinding(svr, "10.77.1.2");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(rec.sent.size(), 3u);
    ASSERT_TRUE(waitFor([&] { return heardFrom(sim(0).state(), "10.77.1.2", -1) >= 1; }));
    EXPECT_EQ(heardFrom(sim(0).state(), "10.77.1.2", svr.bindingPort(second)), 1);
    EXPECT_EQ(heardFrom(sim(0).state(), "10.77.1.1", svr.bindingPort(first)), 1);
    EXPECT_EQ(heardFrom(sim(1).state(), "10.77.1.2", -1), 0);
    std::vector<int> m1Bindings;
    for (const Found& f : rec.foundWithMac(MacM1))
        m1Bindings.push_back(indexOfBinding(svr, f.route.local));
    std::sort(m1Bindings.begin(), m1Bindings.end());
    EXPECT_EQ(m1Bindings, (std::vector<int>{std::min(first, second), std::max(first, second)}));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    QString why;
    if (!inLab(why)) {
        std::fprintf(stderr, "net_lab_tests: %s\n", qPrintable(why));
        return 77;  // never broadcast outside the lab
    }
    return RUN_ALL_TESTS();
}

// A module whose UserMAC is set answers under it from its next restart on: the search reports
// it, commands reach it by it, and its old MAC names no module any more.
TEST_F(UdpLab, AModuleAnswersUnderItsUserMacOnceRestarted)
{
    startSims({{"m1", m1Config()}});
    TUdpSvr svr;
    Recorder rec(svr);
    searchFor(svr, rec, 1);
    const QString userMac = "02 AB CD 00 00 01";
    Bytes base = hexBytes(sim(0).module(MacM1).value("base").toString());
    const Bytes port = hexBytes(sim(0).module(MacM1).value("port").toString());
    std::array<std::uint8_t, 6> mac{};
    ASSERT_TRUE(MacTextToBytes(userMac.toStdString(), mac));
    std::copy(mac.begin(), mac.end(), base.begin() + 53);

    // Until the restart at the end of the sequence, the module still answers under its own MAC.
    rec.clear();
    ASSERT_NE(svr.WriteSequence(labModule("10.77.1.10", MacM1, KindXB), base, port, std::nullopt), 0u);
    ASSERT_TRUE(waitFor([&] { return rec.sequencesFinished == 1 && rec.messages(MsgAck) == 3; }, 10000));
    EXPECT_TRUE(waitFor([&] { return sim(0).module(MacM1).value("answersAs").toString() == userMac; }));

    searchFor(svr, rec, 1);
    ASSERT_EQ(rec.found.size(), 1u);
    EXPECT_EQ(rec.found[0].macText(), userMac);
    rec.clear();
    svr.setAnswerWaitMs(500);
    svr.Read(labModule("10.77.1.10", MacM1, KindXB));
    waitFor(700);
    EXPECT_TRUE(rec.params.empty());
    EXPECT_EQ(rec.done.at(0).outcome, RequestOutcome::NoAnswer);
    svr.Read(labModule("10.77.1.10", userMac, KindXB));
    ASSERT_TRUE(waitFor([&] { return !rec.params.empty(); }));
    EXPECT_EQ(rec.params[0].base.UserMAC, userMac.toStdString());
}

