// SPDX-License-Identifier: GPL-3.0-or-later
// The exporter's pieces without a socket: label values escaped as the exposition format asks
// (then checked by promtool in tests/exporter/run.sh), and the parameters of /probe, a table of
// the accepted and the refused.
#include "Exposition.h"
#include "ProbeQuery.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace p7::exporter;

TEST(Exposition, EscapesLabelValuesAndWritesAFamilyOnlyWithSamples)
{
    const struct {
        const char* raw;
        const char* escaped;
    } cases[] = {
        {"plain", "plain"},
        {"a\"b", "a\\\"b"},
        {"back\\slash", "back\\\\slash"},
        {"two\nlines", "two\\nlines"},
        {"\xe4\xb8\xad\xe6\x96\x87", "\xe4\xb8\xad\xe6\x96\x87"},  // UTF-8 stays as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exposition::escapeLabelValue(QString::fromUtf8(c.raw)), QByteArray(c.escaped)) << c.raw;

    Exposition out;
    out.family("p7_empty", "gauge", "Never sampled.");
    out.family("p7_x", "gauge", "Help with a \\ and\na line end.");
    out.sample({{"mac", QStringLiteral("02 77 00 00 00 12")}, {"name", QStringLiteral("Q\"")}}, 1);
    out.sample({}, 0.25);
    EXPECT_EQ(out.text(), QByteArray("# HELP p7_x Help with a \\\\ and\\na line end.\n# TYPE p7_x gauge\n"
                                     "p7_x{mac=\"02 77 00 00 00 12\",name=\"Q\\\"\"} 1\np7_x 0.25\n"));
}

TEST(ProbeQuery, TakesOneScopeAndRefusesTheRestWithAReason)
{
    ProbeContext context;
    context.scope.loopback = true;
    context.scope.networks = {*p7::Ipv4Subnet::parse("127.77.0.1/24")};
    context.sites.insert(QStringLiteral("line-3"), {{QStringLiteral("127.77.0.10-14"), QStringLiteral("line-3")}});
    const struct {
        const char* query;
        std::optional<ProbeSpec::Kind> kind;  // empty: refused
        const char* reason;
    } cases[] = {
        {"target=027700000012", ProbeSpec::Kind::Mac, ""},
        {"target=02:77:00:00:00:12&read=1", ProbeSpec::Kind::Mac, ""},
        {"target=127.77.0.12", ProbeSpec::Kind::Address, ""},
        {"site=line-3", ProbeSpec::Kind::Site, ""},
        {"range=127.77.0.0/24", ProbeSpec::Kind::Range, ""},
        {"", std::nullopt, "exactly one"},
        {"target=1&site=line-3", std::nullopt, "exactly one"},
        {"target=xyz", std::nullopt, "neither"},
        {"target=027700000012&target=027700000013", std::nullopt, "twice"},
        {"target=027700000012&read=2", std::nullopt, "read must"},
        {"target=027700000012&module=1", std::nullopt, "unknown parameter"},
        {"site=other", std::nullopt, "not served"},
        {"range=127.77.0.0/20", std::nullopt, "at most 1024"},
        {"range=10.0.0.1", std::nullopt, ""},     // outside loopback in a loopback scope
        {"target=10.0.0.1", std::nullopt, ""},
        {"range=", std::nullopt, "empty"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseProbeQuery(QUrlQuery(QString::fromLatin1(c.query)), context);
        if (c.kind) {
            ASSERT_TRUE(std::holds_alternative<ProbeSpec>(parsed)) << c.query << ": " << std::get<QString>(parsed).toStdString();
            EXPECT_EQ(std::get<ProbeSpec>(parsed).kind, *c.kind) << c.query;
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(parsed)) << c.query;
            EXPECT_TRUE(std::get<QString>(parsed).contains(QLatin1String(c.reason))) << c.query << ": "
                                                                                     << std::get<QString>(parsed).toStdString();
        }
    }
}

TEST(ProbeQuery, MatchesModulesByMacAddressAndRange)
{
    ProbeContext context;
    context.scope.loopback = true;
    context.scope.networks = {*p7::Ipv4Subnet::parse("127.77.0.1/24")};
    p7::Module m;
    m.ip = QStringLiteral("127.77.0.12");
    m.mac = *p7::MacAddress::parse("027700000012");
    auto spec = [&](const char* q) { return std::get<ProbeSpec>(parseProbeQuery(QUrlQuery(QString::fromLatin1(q)), context)); };
    EXPECT_TRUE(spec("target=02-77-00-00-00-12").matches(m));
    EXPECT_FALSE(spec("target=027700000013").matches(m));
    EXPECT_TRUE(spec("target=127.77.0.12").matches(m));
    EXPECT_FALSE(spec("target=127.77.0.13").matches(m));
    EXPECT_TRUE(spec("range=127.77.0.10-20").matches(m));
    EXPECT_FALSE(spec("range=127.77.0.20-30").matches(m));
    // The address it answers from counts, as well as the one it reports.
    m.sender = QStringLiteral("127.77.0.250");
    EXPECT_TRUE(spec("range=127.77.0.250").matches(m));
}
