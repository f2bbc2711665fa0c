// SPDX-License-Identifier: GPL-3.0-or-later
// What p7ctl backup and p7ctl replace say, in the chosen language: why nothing was backed up
// or written, and the preview of a replacement.
#pragma once

#include <QString>

namespace p7 {
struct TextTableView;
}  // namespace p7

namespace p7ctl {

enum class BackupCtlText {
    NoFolder,
    NoBackupOf,            // %1 MAC
    NotAMac,               // %1 the argument, %2 the file it would name
    NoKey,
    FirmwareNotSupported,  // %1 version
    NotRead,
    NoneRead,
    BackedUp,              // %1 how many, %2 file
    NoValue,               // a field without a value
    SecretChanged,         // a secret of the preview
    SecretUnchanged,
    Unchanged,             // after a field's value
    Verified,              // %1 what was done, %2 the address
    OtherKind,             // %1 the backup's model, %2 MAC, %3 its model
    Takes,                 // %1 new MAC, %2 old MAC, %3 when read
    OtherFirmware,         // %1 the backup's firmware, %2 MAC, %3 its firmware
    NameImage,             // %1 the backup's firmware
    SameFirmware,
    NothingSent,
    ReplaceItself,
    NoBackupNameOne,       // %1 MAC
    OldStillAnswers,       // %1 the address, %2 who answers
};

QString backupCtlText(BackupCtlText id);
QString backupCtlText(BackupCtlText id, bool chinese);
// The table with its language-file keys (TextTable.h).
p7::TextTableView backupCtlTextTable();

}  // namespace p7ctl
