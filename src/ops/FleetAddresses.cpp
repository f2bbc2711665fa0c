// SPDX-License-Identifier: GPL-3.0-or-later
#include "FleetAddresses.h"

#include "AddressRefusalTexts.h"
#include "AssignTexts.h"

#include <QHash>

#include <algorithm>

namespace p7 {

namespace {

QString baseField(const QJsonObject& fields, const char* name)
{
    return fields.value(QLatin1String("base")).toObject().value(QLatin1String(name)).toString().trimmed();
}

}  // namespace

std::optional<QString> sharedAddressRefusal(const QJsonObject& sharedFields)
{
    if (baseField(sharedFields, "StaticIP").isEmpty())
        return std::nullopt;
    return assignText(AssignText::FleetSharedAddress);
}

bool givesAddresses(const FleetFile& file)
{
    return std::any_of(file.entries.begin(), file.entries.end(),
                       [](const FleetEntry& e) { return !baseField(e.fields, "StaticIP").isEmpty(); });
}

QList<quint32> addressesToProbe(const FleetFile& file, const std::vector<Module>& found)
{
    QList<quint32> out;
    for (const FleetEntry& e : file.entries) {
        const auto ip = Ipv4Address::parse(baseField(e.fields, "StaticIP").toStdString());
        if (!ip)
            continue;
        const QString text = QString::fromStdString(ip->text());
        // A module already there answers for it itself.
        if (std::none_of(found.begin(), found.end(), [&](const Module& m) { return m.mac == e.mac && m.answerAddress() == text; }))
            out << ip->value();
    }
    return out;
}

std::optional<QString> lanHostRefusal(const FleetFile& file, const QSet<quint32>& answered)
{
    for (const FleetEntry& e : file.entries)
        if (const auto ip = Ipv4Address::parse(baseField(e.fields, "StaticIP").toStdString()); ip && answered.contains(ip->value()))
            return QStringLiteral("modules.%1.StaticIP: %2: %3")
                .arg(e.key, QString::fromStdString(ip->text()), assignText(AssignText::HostAnswers));
    return std::nullopt;
}

std::optional<QString> fleetAddressRefusal(const FleetFile& file, std::optional<AddressScope> scope,
                                           const std::vector<Module>& found, const std::vector<Ipv4Address>& pc)
{
    const QStringList all = fleetAddressRefusals(file, scope, found, pc);
    return all.isEmpty() ? std::nullopt : std::optional<QString>(all.front());
}

QStringList fleetAddressRefusals(const FleetFile& file, std::optional<AddressScope> scope,
                                 const std::vector<Module>& found, const std::vector<Ipv4Address>& pc)
{
    QStringList out;
    QHash<quint32, QString> given;  // address → the entry that gives it
    for (const FleetEntry& e : file.entries) {
        const QString ipText = baseField(e.fields, "StaticIP");
        if (ipText.isEmpty())
            continue;
        const auto ip = Ipv4Address::parse(ipText.toStdString());
        if (!ip)
            continue;  // the field table refused it already
        const QString where = QStringLiteral("modules.%1.StaticIP").arg(e.key);
        if (const auto other = given.constFind(ip->value()); other != given.cend()) {
            out << assignText(AssignText::FleetAddressTwice).arg(ipText, *other, e.key);
            continue;
        }
        given.insert(ip->value(), e.key);

        // Without the scope, only what no module anywhere can hold; the loopback rule waits for it.
        const AddressScope rule = scope.value_or(AddressScope{ip->isLoopback()});
        ModuleAddress a{*ip, 0, std::nullopt};
        const auto mask = Ipv4Address::parse(baseField(e.fields, "SubnetMask").toStdString());
        const auto gateway = Ipv4Address::parse(baseField(e.fields, "GatewayIP").toStdString());
        std::optional<AddressRefusal> why = CheckUnicast(*ip, rule);
        if (!why && mask) {
            // With the entry's own mask (and gateway, when it names one) the whole set is known.
            a = ModuleAddress{*ip, mask->value(), gateway};
            why = CheckModuleAddress(a, rule);
        }
        if (why) {
            out << QStringLiteral("%1: %2").arg(where, addressRefusalText(*why, a));
            continue;
        }
        const auto holder = std::find_if(found.begin(), found.end(), [&](const Module& m) {
            return m.mac != e.mac && m.answerAddress() == QString::fromStdString(ip->text());
        });
        if (holder != found.end())
            out << QStringLiteral("%1: %2").arg(where, assignText(AssignText::ModuleHasIt).arg(holder->macText()));
        else if (std::find(pc.begin(), pc.end(), *ip) != pc.end())
            out << QStringLiteral("%1: %2").arg(where, assignText(AssignText::ThisPcHasIt));
    }
    return out;
}

}  // namespace p7
