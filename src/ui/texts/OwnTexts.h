// SPDX-License-Identifier: GPL-3.0-or-later
// The few lines the program writes that the language table does not have (where it does more
// than the table's texts can say), in both languages, in one place.
#pragma once

#include <QString>

namespace p7 {

struct TextTableView;

enum class OwnText {
    SettingsNotSaved,      // + the reason
    SaveNotFromThisModule, // a network save to a module whose reply is not on the page
    SerialReadFirst,       // a serial save before a serial read filled the page
    FieldDoesNotConvert,   // + the field's caption
    WriteInProgress,       // a network save while the last one is still being sent
    DemoMode,              // the window runs against simulated modules
    DemoTitleMark,         // after the window title in demo mode
    UrlNotOpened,          // + the address the desktop could not open
    DeviceListName,        // what a screen reader calls the device list
    ChannelTabsName,       // and the tabs of the two channels (network, serial)
    RowKindXB,             // tooltip of a device-list row: the module's kind
    RowKindXC,
    RowKindXA,
    RowKindNone,           // a module this program cannot configure
    RowOutsideNetworks,    // a row whose address is on none of the PC's subnets
    ResetQuestionTitle,    // the question before a factory reset
    ResetQuestionOne,      // its question for one module (the module follows)
    ResetQuestionMany,     // for %1 modules (the modules follow)
    ReadNoAnswer,          // + the MAC of a module that did not answer a read
    UnaskedAnswer,         // + the sender: an answer no command of this window awaits
    CloudPlaceholder,      // + the caption of a cloud field still at its placeholder
    UpgradeImageTitle,     // the file dialog of an upgrade of several modules
    PageOfAnotherModule,   // %1 MAC, %2 address: whose parameters the page still holds
    UpgradeCancelled,      // the upgrade window's status after Exit before the first block
    UpgradeExitCancels,    // hint of the upgrade window's Exit button before the first block
    UpgradeExitWhileWriting, // its hint while the module receives the image
    ResultsTitle,          // the results window of a command to many modules
    ResultsProgress,       // its progress line: %1 of %2 modules finished
    ResultsTableName,      // what a screen reader calls its table
    ResultsColumnAddress,
    ResultsColumnName,
    ResultsColumnMac,
    ResultsColumnOutcome,
    ResultsCancel,         // buttons
    ResultsCopy,
    ResultsSaveCsv,
    ResultsRetryFailed,
    ResultsClose,
    ResultsSaved,          // + the file
    ResultsNotSaved,       // + the file and the reason
    ResultsCsvFilter,      // the file dialog's filter
    // Profiles: the two File menu items and the device menu's, their file dialogs, the lines
    // they write and the dialog before a profile is applied.
    ExportConfigItem,      // File menu: export the page's module as a profile
    ApplyProfileItem,      // File menu and device menu: apply a profile to the selected rows
    ProfileFileFilter,     // the file dialogs' name filters
    ExportReadFirst,       // export without a network page of a module
    ExportFieldInvalid,    // + the field's caption: a page value that does not convert
    Exported,              // %1 MAC, %2 file
    ExportFailed,          // %1 file, %2 why
    ApplySelectFirst,      // apply without a selected row
    ProfileUnreadable,     // %1 file, %2 why
    ProfileRefused,        // %1 file, %2 why
    ProfileNotObject,      // why: the document is no JSON object
    ProfileKindNotText,    // why: "kind" is no text
    ProfileKindUnknown,    // why: %1 the kind named
    ApplyTitle,            // the dialog's title
    ApplyFile,             // %1 file
    ApplyOneModule,        // %1 MAC, %2 address
    ApplyManyModules,      // %1 count
    ApplyChangesKnown,     // above the fields when the module's values are on the page
    ApplyChangesUnknown,   // above them when the modules are read only before writing
    ApplyNothingChanges,   // the module already holds every value the profile names
    ApplyKindMismatch,     // %1 profile's kind, %2 module's kind
    ApplyKindMismatchMany, // %1 count of modules of another kind, %2 profile's kind
    ApplyColumnField,
    ApplyColumnNow,
    ApplyColumnProfile,
    ApplyChangesName,      // what a screen reader calls the list of fields
    ApplyWithIdentity,     // the tick box: identity fields too
    ApplyIdentityMark,     // after an identity field's name
    ApplyStarted,          // %1 file, %2 count
    NoInterfaces,          // the network interfaces cannot be listed
    UpgradeImageInfoName,  // what a screen reader calls the upgrade window's line of the image
};

// The text in the current language.
QString ownText(OwnText text);
// The table with its language-file keys (TextTable.h).
TextTableView ownTextTable();

}  // namespace p7
