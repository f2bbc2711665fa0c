// The record fields p7ctl reads and writes by name (FIELD=VALUE on the command line, keys of the
// JSON it prints and imports). Each field knows its record, its form and the range that fits its
// bytes on the wire, so a bad value is refused before anything is sent.
#pragma once

#include "Unit_Public.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace p7ctl {

struct ModuleRecords {
    p7::TBaseParam base;
    p7::TPortParam port;
    std::optional<p7::TCloudParam> cloud;
};

// Shown instead of a secret in every output.
inline const QString SecretMask = QStringLiteral("******");

// Sets one field from its text form (UTF-8). Returns an error text naming the field, or nothing.
std::optional<QString> assignRecordField(ModuleRecords& records, const QString& name,
                                         const QString& value);
// Sets every key of a JSON object ("base", "port", "cloud" sub-objects), refusing unknown keys.
// A secret given as SecretMask is left as it is.
std::optional<QString> assignRecordFields(ModuleRecords& records, const QJsonObject& json);

bool isRecordField(const QString& name);
bool isCloudField(const QString& name);

// {"base": {...}, "port": {...}, "cloud": {...}} with secrets masked and texts as UTF-8.
QJsonObject recordsToJson(const ModuleRecords& records);

// The names and values that differ between two sets of records, secrets included but masked.
QStringList differingFields(const ModuleRecords& a, const ModuleRecords& b);

}  // namespace p7ctl
