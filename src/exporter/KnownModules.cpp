// SPDX-License-Identifier: GPL-3.0-or-later
#include "KnownModules.h"

#include "ModulePresence.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <set>
#include <unordered_map>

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
    // Which are missing and which are new is the one rule of every front end (ModulePresence.h);
    // the rows add what was known of each and what answered.
    std::vector<MacAddress> knownMacs, foundMacs;
    for (const KnownModule& k : known)
        knownMacs.push_back(k.mac);
    std::unordered_map<std::uint64_t, const Module*> answered;  // the first answer under each MAC
    for (const Module& m : found) {
        foundMacs.push_back(m.mac);
        answered.emplace(m.mac.key(), &m);
    }
    const ops::PresenceChange change = ops::comparePresence(knownMacs, foundMacs);
    std::vector<PresenceRow> rows;
    for (const KnownModule& k : known) {
        const auto it = answered.find(k.mac.key());
        rows.push_back(it == answered.end() ? PresenceRow{k.mac, Presence::Missing, k, std::nullopt}
                                            : PresenceRow{k.mac, Presence::Present, k, *it->second});
    }
    for (const MacAddress& mac : change.fresh)
        rows.push_back({mac, Presence::New, std::nullopt, *answered.at(mac.key())});
    return rows;
}

}  // namespace p7::exporter
