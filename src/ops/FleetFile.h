// SPDX-License-Identifier: GPL-3.0-or-later
// A desired-settings file: what each module of a fleet should hold, by its MAC. A JSON object
// with "modules" (MAC → entry) and an optional "shared" entry that every module's entry
// overrides. An entry names fields as "p7ctl fields" does (flat, or in "base"/"port"/"cloud"
// groups as a profile), may take a profile's fields ("profile": FILE, the module's address,
// MAC and login left out), the site where it stands ("site": a name of the settings file's
// sites, whose ranges are searched for it) and a firmware ("firmware": {"version", "file", "sha256"}; null in an
// entry drops the shared one). Every value is checked when the file is read, so a bad one stops
// everything before a datagram is sent, and every bad one is named at once. An entry gives its module's address itself (StaticIP);
// addresses handed out from a range, module by module, would be filled in here before the compare.
#pragma once

#include "ModuleRequest.h"
#include "RecordFields.h"

#include "MacAddress.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <variant>

namespace p7 {

struct FleetFirmware {
    int version = 0;
    QString file;    // absolute, or relative to the working folder for a file on standard input
    QString sha256;  // lower-case hex; empty when the file gives none
    bool operator==(const FleetFirmware&) const = default;
};

struct FleetEntry {
    MacAddress mac;
    QString key;         // as the file writes it, for messages
    QJsonObject fields;  // {"base": {...}, "port": {...}, "cloud": {...}}, as a profile holds them
    QStringList named;   // the fields it sets, in the order of the field table
    std::optional<FleetFirmware> firmware;
    QString site;        // the site whose ranges are searched for it (beyond a router); empty: none

    // The login the module should keep (GBK), when the entry sets Username or Password: the one
    // it does not set as in otherwise.
    std::optional<Login> login(const Login& otherwise) const;
    bool namesCloud() const;
};

struct FleetFile {
    QList<FleetEntry> entries;  // in the order of their MACs
    int indexOf(const MacAddress& mac) const;
};

struct FleetFileError {
    QString detail;       // every error, one a line
    bool unreadable = false;  // the file (or a profile or image it names) could not be read
    QStringList details = {};  // each bad value or entry, with where it is (modules.MAC.Field); empty: detail alone
};

// A desired-settings file is larger than a profile, yet never this large.
inline constexpr qsizetype MaxFleetFileBytes = 8 * 1024 * 1024;

// baseFolder: where relative profile and image paths start (the file's folder). keyFile: the
// user's key, which opens a secret given as a backup seals it ({"protected": TEXT}); empty: such
// a secret is refused. An entry's "read" (a backup's note of what was read) is passed over.
std::variant<FleetFile, FleetFileError> parseFleetFile(const QByteArray& bytes, const QString& baseFolder,
                                                       const std::filesystem::path& keyFile = {});
// The file read whole ("-": standard input) and parsed.
std::variant<FleetFile, FleetFileError> loadFleetFile(const QString& path, const std::filesystem::path& keyFile = {});

}  // namespace p7
