// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProbeQuery.h"

#include "ProbeTexts.h"
#include "RangeSearchLines.h"

#include <QStringList>

namespace p7::exporter {

namespace {

std::optional<Ipv4Address> addressOf(const QString& text)
{
    return text.isEmpty() ? std::nullopt : Ipv4Address::parse(text.toStdString());
}

// The entries planned; the refusal of the first refused one, or of a plan too large.
std::optional<QString> plan(const std::vector<RangeEntry>& entries, const ProbeContext& context, ProbeSpec& spec)
{
    const RangePlan planned = PlanRangeSearch(entries, context.scope);
    if (!planned.refused.empty())
        return RefusedEntryLine(planned.refused.front(), context.chinese).trimmed();
    if (planned.addresses > MaxProbeAddresses)
        return probeText(ProbeText::TooManyAddresses, context.chinese).arg(planned.addresses).arg(MaxProbeAddresses);
    for (const RangePart& part : planned.parts) {
        spec.entries.push_back(part.entry);
        spec.ranges.push_back(part.range);
    }
    return std::nullopt;
}

}  // namespace

bool ProbeSpec::matches(const Module& module) const
{
    switch (kind) {
    case Kind::Mac:
        return mac && module.mac == *mac;
    case Kind::Address:
    case Kind::Site:
    case Kind::Range:
        for (const QString& text : {module.answerAddress(), module.ip}) {
            const auto ip = addressOf(text);
            if (!ip)
                continue;
            if (kind == Kind::Address && address && *ip == *address)
                return true;
            for (const Ipv4Range& range : ranges)
                if (range.contains(*ip))
                    return true;
        }
        return kind == Kind::Site && !site.isEmpty() && module.site == site;
    }
    return false;
}

std::variant<ProbeSpec, QString> parseProbeQuery(const QUrlQuery& query, const ProbeContext& context)
{
    const bool zh = context.chinese;
    const QStringList known{QStringLiteral("target"), QStringLiteral("site"), QStringLiteral("range"),
                            QStringLiteral("read")};
    QStringList given;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!known.contains(key))
            return probeText(ProbeText::UnknownParameter, zh).arg(key.left(64));
        if (given.contains(key))
            return probeText(ProbeText::ParameterTwice, zh).arg(key);
        given << key;
    }
    const int scopes = int(given.contains(QLatin1String("target"))) + int(given.contains(QLatin1String("site"))) +
                       int(given.contains(QLatin1String("range")));
    if (scopes != 1)
        return probeText(ProbeText::OneTarget, zh);

    ProbeSpec spec;
    if (given.contains(QLatin1String("read"))) {
        const QString read = query.queryItemValue(QStringLiteral("read"), QUrl::FullyDecoded);
        if (read != QLatin1String("0") && read != QLatin1String("1"))
            return probeText(ProbeText::BadRead, zh);
        spec.read = read == QLatin1String("1");
    }
    if (given.contains(QLatin1String("target"))) {
        spec.asked = query.queryItemValue(QStringLiteral("target"), QUrl::FullyDecoded).trimmed();
        if (const auto mac = MacAddress::parse(spec.asked.toStdString())) {
            spec.kind = ProbeSpec::Kind::Mac;
            spec.mac = mac;
            return spec;
        }
        spec.kind = ProbeSpec::Kind::Address;
        spec.address = addressOf(spec.asked);
        if (!spec.address)
            return probeText(ProbeText::BadTarget, zh).arg(spec.asked.left(64));
        if (auto refused = plan({{spec.asked, {}}}, context, spec))
            return *refused;
        return spec;
    }
    if (given.contains(QLatin1String("site"))) {
        spec.kind = ProbeSpec::Kind::Site;
        spec.asked = spec.site = query.queryItemValue(QStringLiteral("site"), QUrl::FullyDecoded);
        const auto site = context.sites.constFind(spec.site);
        if (site == context.sites.constEnd())
            return probeText(ProbeText::SiteNotServed, zh).arg(spec.site.left(64));
        if (auto refused = plan(*site, context, spec))
            return *refused;
        return spec;
    }
    spec.kind = ProbeSpec::Kind::Range;
    spec.asked = query.queryItemValue(QStringLiteral("range"), QUrl::FullyDecoded);
    std::vector<RangeEntry> entries;
    for (const QString& entry : SplitRangeEntries(spec.asked))
        entries.push_back({entry, {}});
    if (entries.empty())
        return probeText(ProbeText::EmptyRange, zh);
    if (auto refused = plan(entries, context, spec))
        return *refused;
    return spec;
}

}  // namespace p7::exporter
