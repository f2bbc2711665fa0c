// SPDX-License-Identifier: GPL-3.0-or-later
// A module as it is against what the desired-settings file says it should be: the fields that
// differ (secrets compared as the module holds them, never shown), the records it should hold,
// and the blocks that write them on the module's own reply, so every byte nobody named goes back
// as the module sent it.
#pragma once

#include "FleetFile.h"
#include "ModuleBatch.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace p7 {

struct FleetFieldChange {
    QString name;
    QJsonValue before;  // as p7ctl read shows it: a secret masked; null when the module sent no such record
    QJsonValue after;
    bool secret = false;
};

struct FleetDiff {
    QList<FleetFieldChange> changes;  // in the order of the field table
    QStringList changed;              // their names
    profile::ModuleRecords desired;   // the module's records with every field of the entry set
    bool withCloud = false;           // a cloud field changes: the cloud block is written too
    bool empty() const { return changes.isEmpty(); }
};

// What the entry would change on the module whose read gave current.
FleetDiff compareWithEntry(const profile::ModuleRecords& current, const FleetEntry& entry);

// The blocks that put the changed fields on the module, built on its own reply; why not when the
// module cannot take them as asked (a cloud field on XC, Modbus TCP in a UDP work mode, ...).
std::variant<BatchBlocks, QString> fleetBlocks(const Module& target, const ParamReply& reply, const FleetDiff& diff);

// The fields a read-back shows that do not hold what the entry asked, or that changed though
// nobody asked.
QStringList fleetMismatches(const profile::ModuleRecords& before, const FleetDiff& diff,
                            const profile::ModuleRecords& after);

// Records as a read reply holds them.
profile::ModuleRecords recordsOf(const ParamReply& reply);

}  // namespace p7
