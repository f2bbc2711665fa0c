// SPDX-License-Identifier: GPL-3.0-or-later
// A backup of what modules hold, in the desired-settings file's form, so "p7ctl apply" restores
// it: one entry by MAC with every field a write takes (address and name included, UserMAC left
// out), and what was read beside it ("read": kind, version, when). Passwords and cloud codes are
// kept as {"protected": TEXT}, sealed with the user's own key as the settings' password is: a
// backup file never holds a secret in the clear. The kept backups of each module read live in
// the data folder beside the settings ("backups/MAC/DATE.json"): the last KeptBackups different
// settings of each.
#pragma once

#include "MacAddress.h"
#include "RecordFields.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

namespace p7 {

struct BackupModule {
    MacAddress mac;
    int kind = 0;
    int version = 0;
    QDateTime readAt;
    profile::ModuleRecords records;
};

// The folder of the kept backups, beside the settings.
inline constexpr const char* BackupFolderName = "backups";

// The key that seals a backup's secrets: the one of the settings' password.
std::filesystem::path backupKeyFile(const std::filesystem::path& keyFolder);

// The file's bytes (indented JSON); why not when the key cannot be read or made.
std::variant<QByteArray, QString> backupBytes(const std::vector<BackupModule>& modules,
                                              const std::filesystem::path& keyFile);

// A secret of a backup opened again: the text, or why not (not sealed with this user's key).
std::variant<QString, QString> openProtectedSecret(const QJsonObject& sealed, const std::filesystem::path& keyFile);

// What a backup says was read of its module ("read"), from the file's own JSON entry.
struct BackupReadNote {
    int version = 0;
    QString kind;
    QString at;
};
BackupReadNote backupReadNote(const QJsonObject& entry);

// One kept backup as the lists show it: its file, when it was read (its name), and what its
// entry says of the module.
struct KeptBackup {
    QString path;
    QDateTime readAt;  // UTC
    QString name;      // ModName
    BackupReadNote read;
};

// The kept backups of every module, in folder (beside the settings).
class BackupStore {
public:
    static constexpr int KeptBackups = 10;
    BackupStore(std::filesystem::path folder, std::filesystem::path keyFile);

    // Keeps the module's backup, dated by the read; when the newest kept one holds the same, it
    // takes that one's place. The reason when it could not be written.
    std::optional<QString> keep(const BackupModule& module) const;
    // The module's kept backups, newest first (full paths).
    QStringList list(const MacAddress& mac) const;
    // Every module with a kept backup, in the order of their MACs.
    std::vector<MacAddress> modules() const;
    // The module's kept backup at path, as its name and entry tell (a file that cannot be read
    // gives its date alone).
    static KeptBackup describe(const QString& path, const MacAddress& mac);
    // When the backup at path was read, by its name (UTC); invalid for another name.
    static QDateTime readAtOf(const QString& path);
    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& keyFile() const { return keyFile_; }

private:
    QString folderOf(const MacAddress& mac) const;
    std::filesystem::path folder_;
    std::filesystem::path keyFile_;
};

}  // namespace p7
