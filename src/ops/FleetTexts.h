// SPDX-License-Identifier: GPL-3.0-or-later
// What plan, apply and the change history say, in both languages: the operations library's own
// texts, which p7ctl and the window show alike.
#pragma once

#include <QString>

namespace p7 {

struct TextTableView;

enum class FleetText {
    FileTooLarge,          // %1 the most bytes
    NotJson,               // %1 the parser's reason
    NotAnObject,           // %1 the path
    UnknownTopKey,         // %1 the key
    NoModules,
    BadMac,                // %1 the key
    MacTwice,              // %1 the MAC, %2 and %3 the keys
    KeyTwice,              // %1 the path
    FieldError,            // %1 the path, %2 why
    NoUserMac,             // %1 the path
    MaskedSecret,          // %1 the path
    ProfileUnreadable,     // %1 the path, %2 the file, %3 why
    ProfileRefused,        // %1 the path, %2 the file, %3 why
    BadFirmware,           // %1 the path, %2 why
    FirmwareVersion,
    FirmwareFile,
    FirmwareDigest,
    NotFound,
    NotConfigurable,       // %1 the kind
    LoginFromFile,         // the file's login was tried after the session's was refused
    NotFoundAgain,         // %1 where it was looked for
    AnswersElsewhere,      // %1 the address it answers from, %2 the one the file gives
    VerifyFailed,          // %1 the fields
    ImageUnusable,         // %1 why
    ImageDigest,           // %1 the file, %2 its digest, %3 the one asked
    VersionAfterUpgrade,   // %1 the version it runs, %2 the one asked
    UpgradeFailed,         // %1 what the queue said
    Cancelled,
    Refused,               // %1 why
    LoginRejected,
    NoAnswer,
    ModuleError,
    BadSite,               // %1 the path
    CancelledWritten,      // %1 what it took: written and restarted, not found again
    CancelledNotRestarted, // %1 what it took: the closing step never left
    CancelledBeforeUpgrade,
    CancelledAfterUpgrade, // %1 the version asked
    WrittenNotInEffect,    // %1 what is pending (the address it will take)
    LocalHistory,          // %1 why the history line could not be written
    NobodyAnswered,
    NothingTaken,
    RefusedForOthers,      // %1 the modules refused
    NotInEffectAddress,    // %1 where it answers from, %2 the address its settings name
};

QString fleetText(FleetText id);
// The same in the language asked, whatever the program's language is (the history's English).
QString fleetText(FleetText id, bool chinese);
// The table with its language-file keys (TextTable.h).
TextTableView fleetTextTable();
// "written, not yet in effect: it answers from … while its settings name …", said alike by
// search, survey, plan and apply.
QString notInEffectText(const QString& answersFrom, const QString& pending);

}  // namespace p7
