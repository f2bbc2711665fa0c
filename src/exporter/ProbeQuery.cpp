// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProbeQuery.h"

#include "RangeSearchLines.h"

#include <QStringList>

namespace p7::exporter {

namespace {

QString pick(bool chinese, const char* en, const char* zh)
{
    return QString::fromUtf8(chinese ? zh : en);
}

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
        return pick(context.chinese, "%1 addresses: a probe covers at most %2", "%1 个地址：一次探测最多 %2 个")
            .arg(planned.addresses)
            .arg(MaxProbeAddresses);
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
            return pick(zh, "unknown parameter \"%1\" (target, site, range, read)", "未知参数“%1”（target、site、range、read）")
                .arg(key.left(64));
        if (given.contains(key))
            return pick(zh, "parameter \"%1\" given twice", "参数“%1”重复").arg(key);
        given << key;
    }
    const int scopes = int(given.contains(QLatin1String("target"))) + int(given.contains(QLatin1String("site"))) +
                       int(given.contains(QLatin1String("range")));
    if (scopes != 1)
        return pick(zh, "give exactly one of target, site and range", "target、site、range 须且只须给出一个");

    ProbeSpec spec;
    if (given.contains(QLatin1String("read"))) {
        const QString read = query.queryItemValue(QStringLiteral("read"), QUrl::FullyDecoded);
        if (read != QLatin1String("0") && read != QLatin1String("1"))
            return pick(zh, "read must be 0 or 1", "read 只能为 0 或 1");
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
            return pick(zh, "target \"%1\" is neither a MAC nor an IPv4 address", "target“%1”既不是 MAC 也不是 IPv4 地址")
                .arg(spec.asked.left(64));
        if (auto refused = plan({{spec.asked, {}}}, context, spec))
            return *refused;
        return spec;
    }
    if (given.contains(QLatin1String("site"))) {
        spec.kind = ProbeSpec::Kind::Site;
        spec.asked = spec.site = query.queryItemValue(QStringLiteral("site"), QUrl::FullyDecoded);
        const auto site = context.sites.constFind(spec.site);
        if (site == context.sites.constEnd())
            return pick(zh, "site \"%1\" is not served (start the exporter with --site %1)",
                        "未提供站点“%1”（启动导出器时加 --site %1）")
                .arg(spec.site.left(64));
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
        return pick(zh, "range is empty", "range 为空");
    if (auto refused = plan(entries, context, spec))
        return *refused;
    return spec;
}

}  // namespace p7::exporter
