// SPDX-License-Identifier: GPL-3.0-or-later
// The window's texts for backups and replacing a failed module, in both languages: File >
// Backups…, the replace dialog and its firmware offer, File > Back up modules… and its log lines.
#pragma once

#include <QString>

namespace p7 {

struct TextTableView;

enum class BackupText {
    NoneKept,
    KeptOf,             // %1 how many modules, %2 the folder
    WindowTitle,
    ColumnMac,
    ColumnName,
    ColumnReadAt,
    ColumnFirmware,
    ColumnKept,
    IntoModule,
    Reload,
    SaveAsFile,
    Close,
    FileFilter,
    RestoreIntoIt,
    ReplaceFailed,
    KeptTooLarge,
    NotSaved,           // %1 file, %2 why
    Saved,              // %1 file
    OfferUpgrade,       // %1 the module's firmware, %2 the backup's
    Image,
    Browse,
    Sha256,
    Sha256Hint,         // placeholder of the digest field
    ImageDialogTitle,
    RestoreTitle,       // %1 MAC
    ReplaceTitle,       // %1 MAC of the new module
    BackupOfMac,
    FailedMac,
    SettingsBefore,     // %1 when the change was made
    Preview,
    Restore,
    Replace,
    ColumnField,
    ColumnNow,
    ColumnToBe,
    TypeFailedMac,
    NoBackupOf,         // %1 MAC
    Searching,          // %1 MAC
    NoAnswer,           // %1 MAC
    OldStillAnswers,    // %1 the old MAC's address, %2 who answers
    OtherKind,          // %1 the backup's model
    SecretChanged,      // a secret's preview cell
    ChangesRestore,     // %1 how many fields
    ChangesReplace,     // %1 how many fields
    OtherFirmware,      // %1 the backup's firmware, %2 the module's
    Writing,
    Verified,           // %1 what was done, %2 the address
    BackUpItem,
    BackupsItem,
    LogNoNetwork,
    BackUpDialogTitle,
    LogNeverRead,       // %1 the MACs
    LogNoKey,
    LogNotWritten,      // %1 file, %2 why
    LogBackedUp,        // %1 how many, %2 file
    LogNotRestored,     // %1 why
};

QString backupText(BackupText id);
QString backupText(BackupText id, bool chinese);
// The table with its language-file keys (TextTable.h).
TextTableView backupTextTable();

}  // namespace p7
