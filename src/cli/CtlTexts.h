// SPDX-License-Identifier: GPL-3.0-or-later
// The messages of p7ctl in the chosen language. Why a value or a profile is refused comes from
// the profile library (profileText), texts the window shares from the language table (langText).
#pragma once

#include "ProfileTexts.h"

#include <QString>

namespace p7 {
struct TextTableView;
}  // namespace p7

namespace p7ctl {

using p7::profile::langText;
using p7::profile::profileText;
using p7::profile::ProfileText;

enum class CtlText {
    NotFound,              // %1 MAC
    NoAnswer,
    BadMac,                // %1 text
    Refused,               // %1 why
    VerifyFailed,          // %1 field names
    CannotRead,            // %1 file, %2 why
    CannotWrite,           // %1 file, %2 why
    NoLocalAddress,
    WrongModel,            // %1 model asked, %2 what answered
    NotFieldValue,         // %1 argument
    NotAParity,            // %1 value
    NotXaField,            // %1 name
    DroppedReply,          // %1 sender, %2 its UserMAC, %3 the MAC asked
    Written,               // %1 MAC, %2 fields
    WrittenVerified,       // %1 MAC, %2 fields
    Exported,              // %1 MAC, %2 file
    Restarted,             // %1 MAC
    ResetDone,             // %1 MAC
    SerialWritten,         // %1 fields
    NoSuchPort,            // %1 port
    PortHeld,              // %1 port
    PortDenied,            // %1 port, %2 why
    PortOpenFailed,        // %1 port, %2 why
    ReplyInPieces,         // %1 count, %2 sizes
    DoubledAck,            // %1 bytes
    PartlyAcked,           // %1 acks, %2 frames
    UnexpectedAnswer,      // %1 bytes
    FramesNotSent,
    ProfileMalformed,      // %1 file, %2 why
    UnknownCommand,        // %1 name
    ExtraArgument,         // %1 argument
    MissingArguments,
    LoginTooLong,          // %1 option, %2 bytes
    LoginSpaces,           // %1 option
    LoginNotStorable,      // %1 option
    LocalIpNotLocal,       // %1 address
    LocalIpOtherSegment,   // %1 local, %2 target
    UpgradeNeeds,
    UpgradePairs,
    BadUpgradeMac,         // %1 value
    BadUpgradeIp,          // %1 value
    UpgradeCancelled,
    UpgradePressAgain,
    UpgradeAbandoned,
    UpgradeNowVersion,     // %1 MAC, %2 version: found again after its upgrade
    UpgradeNotFoundAgain,  // %1 MAC: took the image, not found again
    StdoutFailed,          // %1 why
    NoModules,
    SerialNeeds,
    NameAField,
    BadWait,               // %1 value
    BadLang,               // %1 value
    SameMacTwice,          // %1 MAC, %2 addresses
    SameMacReached,        // %1 MAC, %2 addresses: a restart or reset reached all of them
    AddressTaken,          // %1 address, %2 why
    NoneAnswered,
    NoDemo,
    DemoUnusable,          // %1 why
    MacsOrAll,             // several MACs or --all, not both, not neither
    VerifyOneModule,
    OutcomeDone,
    OutcomeLoginRejected,
    OutcomeModuleError,
    OutcomeNoAnswer,
    OutcomeSkipped,
    OutcomeNotFound,
    OutcomeCancelled,
    OutcomeOtherAddress,
    OutcomeUnsure,
    AssignNeeds,           // --first or --plan, and modules for --first
    AssignNothing,         // no module to give an address to
    AssignUnchanged,       // a plan whose modules have what it gives already
    BadOrder,              // %1 value of --order
    PlanUnreadable,        // %1 file, %2 why
    PlanRefused,           // %1 file
    AddressSkipped,        // %1 address, %2 why
    BadRestartWait,        // %1 value
    LoginsUnread,          // %1 why
    LoginsNotSaved,  // %1 why: a factory reset's forgotten login could not be saved
    IdentityToSeveral,     // %1 the fields
    BadRate,               // %1 value, %2 most
    LargeRangeNeedsYes,    // after the question: how to go on
    UnknownSite,           // %1 name
    SettingsUnreadable,    // %1 why
    SiteAdded,             // %1 name, %2 entries
    SiteRemoved,           // %1 name
    SiteProblemText,       // %1 why
    SiteEmptyName,
    SiteNameTooLong,       // %1 most characters
    SiteNameLineBreak,
    SiteNameTaken,         // %1 name
    SiteNoEntries,
    SiteBadEntry,          // %1 entry, %2 why
    SiteTooMany,           // %1 most
    NoSites,
    SitesNotSaved,         // %1 why
    SiteTicked,
    SiteUnticked,
    BadChangeId,           // %1 where it came from, %2 why
    HistoryLinesOf,        // %1 the change id: no line carries it
};

QString ctlText(CtlText id);
// The table with its language-file keys (TextTable.h).
p7::TextTableView ctlTextTable();

}  // namespace p7ctl
