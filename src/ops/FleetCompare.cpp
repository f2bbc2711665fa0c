// SPDX-License-Identifier: GPL-3.0-or-later
#include "FleetCompare.h"

#include "BlockBuild.h"

#include <QJsonObject>

namespace p7 {

using profile::ModuleRecords;

profile::ModuleRecords recordsOf(const ParamReply& reply)
{
    return ModuleRecords{reply.base, reply.port, reply.cloud};
}

// Works on a copy of the module's records: the entry's fields are set in it, then verifyMismatches
// gets current both as the state before and as the read-back, so it names the fields a write would
// still have to change.
FleetDiff compareWithEntry(const ModuleRecords& current, const FleetEntry& entry)
{
    FleetDiff diff;
    diff.desired = current;
    // The file's values were checked when it was read: they all go in.
    (void)profile::assignRecordFields(diff.desired, entry.fields);
    // The named fields whose value differs, secrets compared as the module holds them.
    const QStringList differing = profile::verifyMismatches(current, diff.desired, entry.named, current);
    const QJsonObject before = profile::recordsToJson(current);
    const QJsonObject after = profile::recordsToJson(diff.desired);
    // Walking entry.named rather than the mismatch list keeps the order of the field table and
    // limits the diff to fields the entry sets.
    for (const QString& name : entry.named) {
        if (!differing.contains(name))
            continue;
        QString group;
        for (const char* g : {"base", "port", "cloud"})
            if (profile::recordFieldNames(QLatin1String(g)).contains(name))
                group = QLatin1String(g);
        FleetFieldChange change;
        change.name = name;
        change.before = before.value(group).toObject().value(name);
        // A record missing from the JSON yields an undefined value, which is turned into an
        // explicit null so that before can be shown as "not sent".
        if (change.before.isUndefined())
            change.before = QJsonValue::Null;
        change.after = after.value(group).toObject().value(name);
        change.secret = profile::isSecretField(name);
        diff.changes.append(change);
        diff.changed << name;
        diff.withCloud = diff.withCloud || profile::isCloudField(name);
    }
    return diff;
}

std::variant<BatchBlocks, QString> fleetBlocks(const Module& target, const ParamReply& reply, const FleetDiff& diff)
{
    const ModuleRecords before = recordsOf(reply);
    // Every value the module cannot take is named, not only the first: each field on its own,
    // the cloud fields together (they are written as one block).
    QStringList refusals;
    QStringList cloud;
    const auto refuse = [&](const QStringList& named, bool withCloud) {
        if (auto why = profile::refuseUnwritable(target.kind, profile::WritePath::Network, before, diff.desired, named,
                                                 withCloud, reply.cloudBytes.has_value());
            why && !refusals.contains(*why))
            refusals << *why;
    };
    for (const QString& name : diff.changed) {
        if (profile::isCloudField(name))
            cloud << name;
        else
            refuse({name}, false);
    }
    if (!cloud.isEmpty() || diff.withCloud)
        refuse(cloud, diff.withCloud);
    if (!refusals.isEmpty())
        return refusals.join(QStringLiteral("; "));
    auto built = profile::buildBlocks(target.kind, reply.bytes, reply.cloudBytes, diff.desired, diff.withCloud);
    if (const QString* error = std::get_if<QString>(&built))
        return *error;
    profile::BuiltBlocks& b = std::get<profile::BuiltBlocks>(built);
    return BatchBlocks{std::move(b.base), std::move(b.port), std::move(b.cloud)};
}

// Passes diff.changed as the fields asked for, so a named field that already held its value counts
// as one that must not move.
QStringList fleetMismatches(const ModuleRecords& before, const FleetDiff& diff, const ModuleRecords& after)
{
    return profile::verifyMismatches(before, diff.desired, diff.changed, after);
}

}  // namespace p7
