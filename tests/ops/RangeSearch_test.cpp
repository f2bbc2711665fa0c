// SPDX-License-Identifier: GPL-3.0-or-later
// The unicast search of address ranges: which entries it takes, how it paces its requests, what
// it says once per entry, and how the modules that answer are listed (reached by their own
// address, with their site). On loopback addresses of the test's own; nothing leaves the machine.
#include "RangeSearch.h"
#include "RangeSearchLines.h"

#include "QtBytes.h"
#include "UdpDatagrams.h"
#include "Unit_Udp.h"

#include "EventLoopWait.h"
#include "LoopbackSubnet.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace p7;

Ipv4Subnet net(const char* text)
{
    return *Ipv4Subnet::parse(text);
}

TEST(RangeEntries, TypedTextSplitsAtCommasSemicolonsAndLines)
{
    const struct {
        const char* text;
        QStringList entries;
    } cases[] = {
        {"10.2.0.0/24", {"10.2.0.0/24"}},
        {"10.2.0.0/24, 10.2.1.20-80;10.2.3.7\n10.2.4.1\r\n", {"10.2.0.0/24", "10.2.1.20-80", "10.2.3.7", "10.2.4.1"}},
        {" 10.2.0.20 - 80 ,,\n\n", {"10.2.0.20 - 80"}},
        {"  ,; \n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitRangeEntries(QString::fromUtf8(c.text)), c.entries) << c.text;
}

TEST(RangePlan, EachEntryIsCheckedAndTheOthersGoOn)
{
    const RangeScope pc{{net("10.77.1.1/24"), net("10.77.2.1/24")}, false};
    const RangeScope demo{{net("127.77.3.1/24")}, true};
    struct Case {
        const char* entry;
        const RangeScope* scope;
        std::uint64_t addresses;  // 0: refused
        EntryRefusal why;
        AddressEntryError error;
    } cases[] = {
        {"10.2.0.0/24", &pc, 254, {}, {}},
        {"10.2.0.20-80", &pc, 61, {}, {}},
        {"10.2.0.255", &pc, 1, {}, {}},  // a subnet's broadcast is one entry
        {"10.77.1.0/24", &pc, 254, {}, {}},  // the PC's own network; its own address is passed over when sent
        {"10.2.0.300", &pc, 0, EntryRefusal::Malformed, AddressEntryError::NotAnAddress},
        {"10.2.0.20-10", &pc, 0, EntryRefusal::Malformed, AddressEntryError::Backwards},
        {"/7", &pc, 0, EntryRefusal::Malformed, AddressEntryError::BadPrefix},
        {"10.0.0.0/8", &pc, 0, EntryRefusal::Malformed, AddressEntryError::TooLarge},
        {"10.77.2.1", &pc, 0, EntryRefusal::OwnAddress, {}},
        {"127.0.0.1", &pc, 0, EntryRefusal::Loopback, {}},
        {"126.255.255.250-127.0.0.3", &pc, 0, EntryRefusal::Loopback, {}},
        {"224.0.0.1", &pc, 0, EntryRefusal::NotUnicast, {}},
        {"255.255.255.255", &pc, 0, EntryRefusal::NotUnicast, {}},
        {"0.0.0.5", &pc, 0, EntryRefusal::NotUnicast, {}},
        {"127.77.3.0/24", &demo, 254, {}, {}},
        {"127.78.0.10-20", &demo, 11, {}, {}},
        {"10.2.0.1", &demo, 0, EntryRefusal::NotLoopback, {}},
        {"127.77.3.1", &demo, 0, EntryRefusal::OwnAddress, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const RangePlan plan = PlanRangeSearch({{c.entry, "Plant"}}, *c.scope);
        if (c.addresses == 0) {
            ASSERT_EQ(plan.refused.size(), 1u);
            EXPECT_TRUE(plan.parts.empty());
            EXPECT_EQ(plan.refused[0].why, c.why);
            if (c.why == EntryRefusal::Malformed)
                EXPECT_EQ(plan.refused[0].error, c.error);
            EXPECT_EQ(plan.refused[0].entry.site, "Plant");
            EXPECT_TRUE(RefusedEntryLine(plan.refused[0], false).contains(c.entry));
            continue;
        }
        ASSERT_EQ(plan.parts.size(), 1u);
        EXPECT_TRUE(plan.refused.empty());
        EXPECT_EQ(plan.addresses, c.addresses);
    }
    // Refused entries leave the rest as they were, in their order.
    const RangePlan mixed = PlanRangeSearch({{"10.2.0.1", {}}, {"10.2.0.300", {}}, {"10.3.0.0/30", {}}}, pc);
    ASSERT_EQ(mixed.parts.size(), 2u);
    EXPECT_EQ(mixed.parts[1].entry.text, "10.3.0.0/30");
    EXPECT_EQ(mixed.addresses, 3u);
    EXPECT_TRUE(mixed.parts[0].single);
    EXPECT_FALSE(mixed.parts[1].single);
}

TEST(RangePlan, EachAddressIsAskedOnceHoweverManyEntriesNameIt)
{
    const RangeScope pc{{Ipv4Subnet::withPrefix(*Ipv4Address::parse("10.77.1.1"), 24)}, false};
    const std::vector<RangeEntry> same(300, RangeEntry{"10.2.0.5", {}});
    const RangePlan once = PlanRangeSearch(same, pc);
    EXPECT_EQ(once.addresses, 1u);
    ASSERT_EQ(once.parts.size(), 1u);
    EXPECT_TRUE(once.parts[0].single);

    // Overlapping entries: a /24 (hosts .1-.254), a range inside it, one across its end, and the
    // /24 again. Only what is new of each is asked, under the entry that named it first.
    const RangePlan overlapping = PlanRangeSearch(
        {{"10.2.0.0/24", {}}, {"10.2.0.10-20", {}}, {"10.2.0.250-10.2.1.5", "Plant"}, {"10.2.0.0/24", {}}}, pc);
    EXPECT_EQ(overlapping.addresses, 254u + 7u);
    ASSERT_EQ(overlapping.parts.size(), 2u);
    EXPECT_EQ(overlapping.parts[1].entry.site, "Plant");
    EXPECT_EQ(overlapping.parts[1].range,
              Ipv4Range(*Ipv4Address::parse("10.2.0.255"), *Ipv4Address::parse("10.2.1.5")));
    // A later entry that surrounds earlier ones keeps its gaps.
    const RangePlan around = PlanRangeSearch({{"10.2.0.10", {}}, {"10.2.0.20", {}}, {"10.2.0.5-25", {}}}, pc);
    EXPECT_EQ(around.addresses, 21u);
    EXPECT_EQ(around.parts.size(), 5u);
}

TEST(RangePlan, HowLongASearchTakes)
{
    const struct {
        std::uint64_t addresses;
        int perSecond;
        std::int64_t ms;
    } cases[] = {{1022, 100, 10220 + 2000}, {1024, 100, 10240 + 2000}, {65534, 100, 655340 + 2000},
                 {100, 1000, 100 + 2000}, {3, 0, 3000 + 2000}, {0, 100, 2000},
                 // Whole milliseconds apart: 800 a second is kept as 500, and said so.
                 {100, 800, 200 + 2000}};
    for (const auto& c : cases)
        EXPECT_EQ(RangeSearchMs(c.addresses, c.perSecond, 2000), c.ms) << c.addresses << " at " << c.perSecond;
    EXPECT_EQ(DurationText(12220, false), "13 s");
    EXPECT_EQ(DurationText(657340, false), "10 min 58 s");
    EXPECT_EQ(DurationText(120000, false), "2 min");
}

// A UDP service in a loopback scope of its own: the PC at .1 of one /24, modules the test plays
// in the next /24 (beyond the PC's network, as behind a router).
class RangeSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString subnet = p7test::randomLoopbackSubnet();
        pc_ = subnet + "1";
        // The /24 after the PC's, as a router's other side.
        const QStringList parts = subnet.split('.');
        beyond_ = QStringLiteral("%1.%2.%3.").arg(parts[0], parts[1]).arg((parts[2].toInt() + 1) % 256);
        udp_ = std::make_unique<TUdpSvr>(LoopbackScope(pc_.toStdString(), (subnet + "255").toStdString()));
        udp_->setAnswerWaitMs(200);
        QObject::connect(udp_.get(), &TUdpSvr::OnRawSent,
                         [this](const Bytes& bytes, const QString& peer, const QString&, quint16 port, quint16) {
                             if (bytes == udp::BuildSearchRequest() && port == SearchPort)
                                 sent_.push_back({peer, clock_.nsecsElapsed()});
                         });
        QObject::connect(udp_.get(), &TUdpSvr::OnDeviceFound, [this](const Module& m) { found_.push_back(m); });
        clock_.start();
    }

    // A module at ip answering the search with its reply (from ip itself), reached by unicast.
    QUdpSocket* module(const QString& ip, const QString& answerFrom = {})
    {
        auto listen = std::make_unique<QUdpSocket>();
        if (!listen->bind(QHostAddress(ip), SearchPort))
            return nullptr;
        QUdpSocket* raw = listen.get();
        const QString from = answerFrom.isEmpty() ? ip : answerFrom;
        auto reply = std::make_unique<QUdpSocket>();
        if (from != ip && !reply->bind(QHostAddress(from), 0))
            return nullptr;
        QUdpSocket* out = from == ip ? raw : reply.get();
        QObject::connect(raw, &QUdpSocket::readyRead, raw, [raw, out, from] {
            while (raw->hasPendingDatagrams()) {
                const QNetworkDatagram in = raw->receiveDatagram();
                const auto mac = std::array<std::uint8_t, 6>{0x02, 0x77, 0, 0, 1, std::uint8_t(from.section('.', 3).toInt())};
                const auto bytes = udp::BuildSearchReply(from.toStdString(), mac, 2005, "Far");
                out->writeDatagram(toQByteArray(*bytes), in.senderAddress(), in.senderPort());
            }
        });
        sockets_.push_back(std::move(listen));
        if (from != ip)
            sockets_.push_back(std::move(reply));
        return raw;
    }

    RangeSummary run(RangeSearch& search, const std::vector<RangeEntry>& entries, bool* cancelled = nullptr)
    {
        std::optional<RangeSummary> summary;
        QObject::connect(&search, &RangeSearch::finished, [&](const RangeSummary& s) { summary = s; });
        search.start(PlanRangeSearch(entries, {udp_->scope().LocalNetworks({}).value_or(std::vector<Ipv4Subnet>{}), true}));
        EXPECT_TRUE(p7test::waitFor([&] { return summary.has_value(); }, 20000));
        if (cancelled && summary)
            *cancelled = summary->cancelled;
        return summary.value_or(RangeSummary{});
    }

    struct SentAt {
        QString to;
        qint64 ns;
    };
    QString pc_, beyond_;
    std::unique_ptr<TUdpSvr> udp_;
    std::vector<std::unique_ptr<QUdpSocket>> sockets_;
    std::vector<SentAt> sent_;
    std::vector<Module> found_;
    QElapsedTimer clock_;
};

TEST_F(RangeSearchTest, OneRequestPerAddressNoCloserThanThePace)
{
    for (const int perSecond : {100, 250}) {
        SCOPED_TRACE(perSecond);
        sent_.clear();
        RangeSearch search(*udp_);
        search.setRequestsPerSecond(perSecond);
        std::vector<quint64> progress;
        QObject::connect(&search, &RangeSearch::progress, [&](quint64 done, quint64) { progress.push_back(done); });
        // Given again, alone or inside a range, an address is still asked once.
        const RangeSummary s = run(search, {{beyond_ + "10-21", {}}, {beyond_ + "30", {}}, {beyond_ + "15", {}},
                                            {beyond_ + "30", {}}, {beyond_ + "12-14", {}}});
        ASSERT_EQ(sent_.size(), 13u);
        EXPECT_EQ(s.sent, 13u);
        EXPECT_EQ(s.addresses, 13u);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(sent_[std::size_t(i)].to, beyond_ + QString::number(10 + i));
        EXPECT_EQ(sent_.back().to, beyond_ + "30");
        // The spacing is a whole number of milliseconds, rounded up: never more than asked.
        const qint64 spacingNs = qint64((1000 + perSecond - 1) / perSecond) * 1000000;
        for (std::size_t i = 1; i < sent_.size(); ++i)
            EXPECT_GE(sent_[i].ns - sent_[i - 1].ns, spacingNs - 500000) << "request " << i;
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 13u);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    }
}

TEST_F(RangeSearchTest, ModulesThatAnswerAreReachedByTheirOwnAddressInTheirSite)
{
    ASSERT_TRUE(module(beyond_ + "21"));
    ASSERT_TRUE(module(beyond_ + "23"));
    // One that answers from another address than the one asked is no module of the range, and,
    // from beyond the PC's network to the PC alone, no answer to the broadcast either: unasked.
    ASSERT_TRUE(module(beyond_ + "25", beyond_ + "99"));
    QStringList unasked;
    QObject::connect(udp_.get(), &TUdpSvr::OnUnasked,
                     [&](const Bytes&, const QString& peer, quint16, int) { unasked << peer; });
    RangeSearch search(*udp_);
    search.setRequestsPerSecond(1000);
    const RangeSummary s = run(search, {{beyond_ + "20-22", "Plant 2"}, {beyond_ + "23-25", {}}});
    EXPECT_EQ(s.sent, 6u);
    EXPECT_EQ(s.found, 2);
    ASSERT_EQ(found_.size(), 2u);
    EXPECT_EQ(unasked, QStringList{beyond_ + "99"});
    for (const Module& m : found_) {
        SCOPED_TRACE(m.ip.toStdString());
        EXPECT_EQ(m.route.local, pc_);
        EXPECT_TRUE(m.reachedByUnicast());
        EXPECT_EQ(m.route.destination, m.ip);
        EXPECT_EQ(m.site, m.ip == beyond_ + "21" ? "Plant 2" : "");
    }
    // A new broadcast search forgets them: a late answer is the broadcast's again.
    udp_->Search();
    found_.clear();
    sockets_.front()->writeDatagram(toQByteArray(*udp::BuildSearchReply((beyond_ + "21").toStdString(),
                                                                         {2, 0x77, 0, 0, 1, 21}, 2005, "Far")),
                                    QHostAddress(pc_), udp_->bindingPort(0));
    ASSERT_TRUE(p7test::waitFor([&] { return !found_.empty(); }, 2000));
    EXPECT_FALSE(found_[0].reachedByUnicast());
}

TEST_F(RangeSearchTest, RepliesFromAddressesNeverAskedAreNoRows)
{
    // While a search of three addresses runs, twenty forged replies come from addresses beyond
    // the PC's network that were never asked, each naming a module of its own: none is listed.
    ASSERT_TRUE(module(beyond_ + "11"));
    QStringList unasked;
    QObject::connect(udp_.get(), &TUdpSvr::OnUnasked,
                     [&](const Bytes&, const QString& peer, quint16, int) { unasked << peer; });
    std::vector<std::unique_ptr<QUdpSocket>> forgers;
    RangeSearch search(*udp_);
    search.setRequestsPerSecond(1000);
    QObject::connect(&search, &RangeSearch::progress, [&](quint64 done, quint64) {
        if (done != 1 || !forgers.empty())
            return;
        for (int n = 0; n < 20; ++n) {
            auto forger = std::make_unique<QUdpSocket>();
            const QString ip = beyond_ + QString::number(100 + n);
            ASSERT_TRUE(forger->bind(QHostAddress(ip), 0));
            const auto bytes = udp::BuildSearchReply(ip.toStdString(), {2, 0x66, 0, 0, 0, std::uint8_t(n)}, 2005, "Forged");
            forger->writeDatagram(toQByteArray(*bytes), QHostAddress(pc_), udp_->bindingPort(0));
            forgers.push_back(std::move(forger));
        }
    });
    const RangeSummary s = run(search, {{beyond_ + "10-12", {}}});
    EXPECT_EQ(s.sent, 3u);
    ASSERT_EQ(found_.size(), 1u);
    EXPECT_EQ(found_[0].ip, beyond_ + "11");
    EXPECT_EQ(forgers.size(), 20u);
    EXPECT_EQ(unasked.size(), 20);

    // One asked address that answers for ever more modules is listed only up to the bound.
    found_.clear();
    unasked.clear();
    auto many = std::make_unique<QUdpSocket>();
    ASSERT_TRUE(many->bind(QHostAddress(beyond_ + "40"), SearchPort));
    QObject::connect(many.get(), &QUdpSocket::readyRead, many.get(), [&] {
        while (many->hasPendingDatagrams()) {
            const QNetworkDatagram in = many->receiveDatagram();
            for (int n = 0; n < MaxModulesPerSearchedAddress + 10; ++n) {
                const auto bytes = udp::BuildSearchReply((beyond_ + "40").toStdString(),
                                                         {2, 0x55, 0, 0, std::uint8_t(n >> 8), std::uint8_t(n)}, 2005, "Box");
                many->writeDatagram(toQByteArray(*bytes), in.senderAddress(), in.senderPort());
            }
        }
    });
    RangeSearch again(*udp_);
    run(again, {{beyond_ + "40", {}}});
    p7test::waitFor([&] { return int(found_.size() + unasked.size()) >= MaxModulesPerSearchedAddress + 10; }, 2000);
    EXPECT_EQ(int(found_.size()), MaxModulesPerSearchedAddress);
    EXPECT_EQ(unasked.size(), 10);
}

TEST_F(RangeSearchTest, ASubnetsBroadcastFindsTheModulesBehindIt)
{
    // The subnet beyond listens on its broadcast address; its modules answer from their own.
    ASSERT_TRUE(module(beyond_ + "255", beyond_ + "40"));
    RangeSearch search(*udp_);
    const RangeSummary s = run(search, {{beyond_ + "255", "Yard"}});
    EXPECT_EQ(s.sent, 1u);
    ASSERT_EQ(found_.size(), 1u);
    EXPECT_EQ(found_[0].route.destination, beyond_ + "40");
    EXPECT_EQ(found_[0].site, "Yard");
    EXPECT_EQ(s.found, 1);
}

TEST_F(RangeSearchTest, NothingBackIsSaidAndTheSearchEndsAfterTheWait)
{
    RangeSearch search(*udp_);
    search.setRequestsPerSecond(1000);
    QElapsedTimer took;
    took.start();
    const RangeSummary s = run(search, {{beyond_ + "50-52", {}}});
    EXPECT_EQ(s.sent, 3u);
    EXPECT_EQ(s.found, 0);
    EXPECT_FALSE(s.cancelled);
    EXPECT_GE(took.elapsed(), udp_->answerWaitMs());  // the answers of the last request were awaited
    EXPECT_TRUE(RangeNothingBackLine(false).contains("router"));
}

TEST_F(RangeSearchTest, TheOwnAddressIsPassedOverAndThePcsNetworkLeftToTheBroadcast)
{
    const QString ownNet = pc_.chopped(1);
    {
        RangeSearch search(*udp_);
        search.setRequestsPerSecond(1000);
        const RangeSummary s = run(search, {{ownNet + "1-4", {}}});
        ASSERT_EQ(sent_.size(), 3u);
        EXPECT_EQ(sent_[0].to, ownNet + "2");
        EXPECT_EQ(s.addresses, 4u);
    }
    sent_.clear();
    RangeSearch search(*udp_);
    search.setRequestsPerSecond(1000);
    search.setSkipPcNetworks(true);
    std::vector<RangeNote> notes;
    QObject::connect(&search, &RangeSearch::noted, [&](const RangeNote& n) { notes.push_back(n); });
    const RangeSummary s = run(search, {{ownNet + "0/24", "Here"}, {beyond_ + "7", {}}});
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].to, beyond_ + "7");
    ASSERT_EQ(notes.size(), 1u);  // one line for the 254 addresses
    EXPECT_EQ(notes[0].kind, RangeNote::Kind::OnPcNetwork);
    EXPECT_EQ(notes[0].entry.site, "Here");
    EXPECT_EQ(s.sent, 1u);
}

TEST_F(RangeSearchTest, ACancelStopsTheRequestsAtOnce)
{
    RangeSearch search(*udp_);
    std::optional<RangeSummary> summary;
    QObject::connect(&search, &RangeSearch::finished, [&](const RangeSummary& s) { summary = s; });
    QObject::connect(&search, &RangeSearch::progress, [&](quint64 done, quint64) {
        if (done == 3)
            search.cancel();
    });
    search.start(PlanRangeSearch({{beyond_ + "0/24", {}}}, {{}, true}));
    ASSERT_TRUE(p7test::waitFor([&] { return summary.has_value(); }, 5000));
    EXPECT_TRUE(summary->cancelled);
    EXPECT_EQ(summary->sent, 3u);
    p7test::waitFor(100);  // ten more turns of the pace: nothing more leaves
    EXPECT_EQ(sent_.size(), 3u);
    EXPECT_FALSE(search.isRunning());
}

// Outside a loopback scope, an address the system has no route to, or one reached by an address
// the service does not bind, is said once per entry and not sent. The routing table is the test's
// own, and it never answers with a binding's address, so nothing is sent at all.
TEST(RangeSearchRoutes, AnUnreachableNetworkIsOneLinePerEntry)
{
    const QString pc = p7test::randomLoopbackSubnet() + "1";
    // A fixed address with a real broadcast address: not a loopback scope. Search() is never
    // called, so nothing is broadcast.
    NetScope scope;
    scope.localAddresses = {pc.toStdString()};
    TUdpSvr udp(scope);
    udp.setAnswerWaitMs(50);
    int sent = 0;
    QObject::connect(&udp, &TUdpSvr::OnRawSent, [&] { ++sent; });
    RangeSearch search(udp);
    search.setRequestsPerSecond(1000);
    search.setSourceFinder([](Ipv4Address a) {
        if (a.bytes()[1] == 9)
            return SourceLookup{QString(), QStringLiteral("Network is unreachable")};
        return SourceLookup{QStringLiteral("192.0.2.7"), QString()};
    });
    std::vector<RangeNote> notes;
    QObject::connect(&search, &RangeSearch::noted, [&](const RangeNote& n) { notes.push_back(n); });
    std::optional<RangeSummary> summary;
    QObject::connect(&search, &RangeSearch::finished, [&](const RangeSummary& s) { summary = s; });
    search.start(PlanRangeSearch({{"10.9.0.0/22", "Far"}, {"10.8.0.1-3", {}}}, {{}, false}));
    ASSERT_TRUE(p7test::waitFor([&] { return summary.has_value(); }, 5000));
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(summary->sent, 0u);
    EXPECT_EQ(summary->unreachable, 1022u + 3u);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].kind, RangeNote::Kind::NoRoute);
    EXPECT_EQ(notes[0].address, "10.9.0.1");
    EXPECT_EQ(notes[0].detail, "Network is unreachable");
    EXPECT_EQ(notes[1].kind, RangeNote::Kind::NoBinding);
    EXPECT_EQ(notes[1].detail, "192.0.2.7");
    EXPECT_TRUE(RangeNoteLine(notes[0], false).contains("no route to 10.9.0.1"));
    EXPECT_TRUE(RangeEndLine(*summary, false).contains("1025 addresses had no route"));
}

TEST(RangeSearchLines, TheEndLineCountsOneModuleAsOne)
{
    const struct {
        RangeSummary summary;
        const char* english;
    } cases[] = {
        {{21, 21, 0, 1, false, false}, "Address search done: 21 requests sent, 1 module answered."},
        {{1, 1, 1, 0, true, false}, "Address search cancelled: 1 request sent, 0 modules answered. 1 address had no route."},
        {{11, 11, 0, 11, false, false}, "Address search done: 11 requests sent, 11 modules answered."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RangeEndLine(c.summary, false).trimmed(), QString::fromUtf8(c.english));
    EXPECT_TRUE(RangeEndLine(cases[0].summary, true).contains(QString::fromUtf8("1 个模块应答")));
}

}  // namespace
