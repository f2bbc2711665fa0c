// SPDX-License-Identifier: GPL-3.0-or-later
#include "KnownModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <set>

namespace p7::exporter {

std::variant<std::vector<KnownModule>, QString> parseKnownModules(const QByteArray& json)
{
    if (json.size() > MaxKnownModulesBytes)
        return QStringLiteral("larger than %1 bytes").arg(MaxKnownModulesBytes);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (doc.isNull())
        return error.errorString();
    std::vector<KnownModule> modules;
    std::set<std::uint64_t> seen;
    auto add = [&](const QString& macText, const QString& ip, const QString& name) -> std::optional<QString> {
        const auto mac = MacAddress::parse(macText.trimmed().toStdString());
        if (!mac)
            return QStringLiteral("\"%1\" is not a MAC address").arg(macText.left(40));
        if (seen.insert(mac->key()).second)
            modules.push_back({*mac, ip, name});
        return std::nullopt;
    };
    if (doc.isObject() && doc.object().value(QLatin1String("modules")).isObject()) {
        // A desired-settings file: its modules by MAC, at the address their entry gives.
        const QJsonObject entries = doc.object().value(QLatin1String("modules")).toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const QJsonObject entry = it.value().toObject();
            QString ip = entry.value(QLatin1String("StaticIP")).toString();
            if (ip.isEmpty())
                ip = entry.value(QLatin1String("base")).toObject().value(QLatin1String("StaticIP")).toString();
            if (auto refused = add(it.key(), ip, entry.value(QLatin1String("ModName")).toString()))
                return *refused;
        }
        // In the order of their MACs, as the fleet commands take them.
        std::sort(modules.begin(), modules.end(),
                  [](const KnownModule& a, const KnownModule& b) { return a.mac.key() < b.mac.key(); });
        return modules;
    }
    if (doc.isArray()) {
        // What a search or survey printed with --json.
        for (const QJsonValue& v : doc.array()) {
            const QJsonObject o = v.toObject();
            if (!o.value(QLatin1String("mac")).isString())
                return QStringLiteral("an entry without \"mac\"");
            if (auto refused = add(o.value(QLatin1String("mac")).toString(), o.value(QLatin1String("ip")).toString(),
                                   o.value(QLatin1String("name")).toString()))
                return *refused;
        }
        return modules;
    }
    return QStringLiteral("neither a desired-settings file ({\"modules\": ...}) nor a list of modules ([{\"mac\": ...}])");
}

std::vector<PresenceRow> comparePresence(const std::vector<KnownModule>& known, const QList<Module>& found)
{
    std::vector<PresenceRow> rows;
    std::set<std::uint64_t> knownMacs;
    for (const KnownModule& k : known) {
        knownMacs.insert(k.mac.key());
        PresenceRow row{k.mac, Presence::Missing, k, std::nullopt};
        for (const Module& m : found)
            if (m.mac == k.mac) {
                row.presence = Presence::Present;
                row.found = m;
                break;
            }
        rows.push_back(row);
    }
    std::set<std::uint64_t> newMacs;
    for (const Module& m : found)
        if (!knownMacs.count(m.mac.key()) && newMacs.insert(m.mac.key()).second)
            rows.push_back({m.mac, Presence::New, std::nullopt, m});
    return rows;
}

}  // namespace p7::exporter
