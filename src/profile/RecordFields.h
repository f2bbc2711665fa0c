// SPDX-License-Identifier: GPL-3.0-or-later
// The record fields a profile and p7ctl read and write by name (FIELD=VALUE on the command line, keys of the
// JSON it prints and imports). Each field knows its record, its form and the range that fits its
// bytes on the wire, so a bad value is refused before anything is sent.
#pragma once

#include "Unit_Public.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace p7::profile {

struct ModuleRecords {
    p7::TBaseParam base;
    p7::TPortParam port;
    std::optional<p7::TCloudParam> cloud;
};

// Shown instead of a secret in every output.
inline const QString SecretMask = QStringLiteral("******");

// Sets one field from its text form (UTF-8). Every number is decimal. Returns an error text
// naming the field (never the value of a secret), or nothing.
std::optional<QString> assignRecordField(ModuleRecords& records, const QString& name,
                                         const QString& value);
// Sets every key of a JSON object ("base", "port", "cloud" sub-objects), refusing unknown keys
// and groups. A secret given as SecretMask is left as it is. The names set are added to named.
std::optional<QString> assignRecordFields(ModuleRecords& records, const QJsonObject& json,
                                          QStringList* named = nullptr);

bool isCloudField(const QString& name);
bool isSecretField(const QString& name);
// The fields of a group ("base", "port", "cloud") in the table's order.
QStringList recordFieldNames(const QString& group);

// {"base": {...}, "port": {...}, "cloud": {...}} with secrets masked and texts as UTF-8.
QJsonObject recordsToJson(const ModuleRecords& records);
// A secret field's text as the records hold it, for a caller that seals it (a backup); nothing
// for a field that is no secret or that the records do not hold.
std::optional<QString> secretFieldText(const ModuleRecords& records, const QString& name);

// What a read-back after a write shows: the named fields that do not hold what was asked, and
// the others that no longer hold what the module had before. A named cloud field counts as
// differing when the module sent no cloud settings back.
QStringList verifyMismatches(const ModuleRecords& before, const ModuleRecords& asked,
                             const QStringList& named, const ModuleRecords& after);

// The fields whose values differ between a and b, in the table's order, secrets compared as held;
// a cloud field differs when only one of them holds cloud settings.
QStringList differingFields(const ModuleRecords& a, const ModuleRecords& b);
// Sets the named fields of to as from holds them (a cloud field only when from holds cloud settings).
void copyRecordFields(ModuleRecords& to, const ModuleRecords& from, const QStringList& names);

// Every field with its group, values and meaning, for "p7ctl fields" and "write --help".
QString recordFieldsHelp();
QJsonArray recordFieldsJson();

}  // namespace p7::profile
