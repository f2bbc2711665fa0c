// SPDX-License-Identifier: GPL-3.0-or-later
// A failed module replaced by a new one: the old one's entry of a backup (its last kept one, or a
// file the user names) becomes the new one's, its address and name included, and goes through
// the same plan and apply as any desired-settings file. Its address must not be answered by
// anyone else first: the old module must be gone.
#pragma once

#include "BackupFile.h"
#include "FleetFile.h"

#include "Module.h"

#include <QList>
#include <QString>

#include <filesystem>
#include <optional>
#include <variant>

namespace p7 {

struct Replacement {
    FleetFile file;       // one entry: the new module's, with the old one's fields
    QString address;      // the address it is to take (StaticIP); empty when the backup gives none
    QString name;         // the name it is to take
    BackupReadNote read;  // what the backup says of the old module
    QString source;       // the backup it came from
};

// The old module's entry in the backup at sourcePath, for the new module; why not.
std::variant<Replacement, QString> replacementOf(const QString& sourcePath, const MacAddress& oldMac,
                                                 const MacAddress& newMac, const std::filesystem::path& keyFile);

// The upgrade a replacement asks for besides: the backup's version from image (relative to the
// working folder), loaded only once its SHA-256 (64 hex digits) matches, which the run checks
// before anything is sent. Why not: no digest given, or none of a backup that names no version.
std::variant<FleetFirmware, QString> replacementFirmware(const Replacement& r, const QString& image, const QString& sha256);

// Who answers at the address among found, other than the new module: "MAC (name)" joined, or empty.
QString othersAnsweringAt(const QList<Module>& found, const QString& address, const MacAddress& newMac);

// The detail of a restore from the backup read at `at`, for its history line.
QString restoredBackupText(const QDateTime& at);

}  // namespace p7
