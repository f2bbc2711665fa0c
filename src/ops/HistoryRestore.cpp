// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryRestore.h"

#include "RecordFields.h"

#include <QJsonDocument>

namespace p7 {

namespace {

QString groupOf(const QString& field)
{
    for (const char* g : {"base", "port", "cloud"})
        if (profile::recordFieldNames(QLatin1String(g)).contains(field))
            return QLatin1String(g);
    return {};
}

}  // namespace

QList<HistoryChange> restorableChanges(const HistoryEntry& entry)
{
    const QString op = entry.operation;
    if (op != QLatin1String(historyop::Write) && op != QLatin1String(historyop::Address) &&
        op != QLatin1String(historyop::Login))
        return {};
    const auto mac = MacAddress::parse(entry.mac.toStdString());
    if (!mac || mac->isNull())
        return {};
    QList<HistoryChange> out;
    for (const HistoryChange& c : entry.changes)
        if (!c.secret && !profile::isSecretField(c.field) && !groupOf(c.field).isEmpty())
            out.append(c);
    return out;
}

std::variant<Replacement, QString> restoreOf(const HistoryEntry& entry)
{
    const QList<HistoryChange> changes = restorableChanges(entry);
    if (changes.isEmpty())
        return QStringLiteral("this line holds no settings to restore");
    // Each value as its field's own type: set from its text, as p7ctl write takes it, then read.
    profile::ModuleRecords records{};
    records.cloud = TCloudParam{};
    for (const HistoryChange& c : changes)
        if (auto error = profile::assignRecordField(records, c.field, c.before))
            return *error;
    const QJsonObject all = profile::recordsToJson(records);
    QJsonObject fields;
    for (const HistoryChange& c : changes) {
        const QString g = groupOf(c.field);
        QJsonObject group = fields.value(g).toObject();
        group.insert(c.field, all.value(g).toObject().value(c.field));
        fields.insert(g, group);
    }
    const auto mac = MacAddress::parse(entry.mac.toStdString());
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{"modules", QJsonObject{{QString::fromStdString(mac->text()), fields}}}}).toJson();
    // The same checks as any desired-settings file (an address a module can hold, ...).
    auto parsed = parseFleetFile(bytes, QString());
    if (const auto* error = std::get_if<FleetFileError>(&parsed))
        return error->detail;
    Replacement r;
    r.file = std::get<FleetFile>(std::move(parsed));
    r.address = fields.value(QStringLiteral("base")).toObject().value(QStringLiteral("StaticIP")).toString();
    r.name = fields.value(QStringLiteral("base")).toObject().value(QStringLiteral("ModName")).toString();
    return r;
}

QString restoredChangeText(const HistoryEntry& entry)
{
    return QStringLiteral("restored the settings before the change of %1").arg(entry.time.toUTC().toString(Qt::ISODate));
}

}  // namespace p7
