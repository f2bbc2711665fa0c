// SPDX-License-Identifier: GPL-3.0-or-later
// The window's texts for keeping edits, results that name their command, modules that cannot be
// configured, the filter above the device list, the logs kept in a file and the bad values of a
// save, in both languages.
#pragma once

#include <QString>

namespace p7 {

struct TextTableView;

enum class WindowText {
    // The question before a read replaces a page with unsaved edits.
    EditsTitle,
    EditsQuestion,          // %1 MAC, %2 address of the page's module
    EditsSave,
    EditsDiscard,
    EditsCancel,
    // The results window: the command, when it started, a retry.
    CommandRestart,
    CommandReset,
    CommandProfile,         // %1 profile file
    CommandUpgrade,         // %1 image file
    CommandAssign,          // Assign addresses
    CommandSetLogin,        // Set login
    ResultsTitleOf,         // %1 command, %2 start time
    ResultsRetryOf,         // %1 the window's title it retries
    ResultsFirstLine,       // %1 command, %2 start time, %3 count of modules
    ResultsProgressCancelled, // %1 finished, %2 all, %3 sent, %4 cancelled
    ResultsColumnVersion,   // the version the row showed
    ResultsColumnVersionBefore, // an upgrade: the firmware it ran before
    ResultsColumnProgress,  // an upgrade: its transfer so far
    ResultsColumnVersionAfter, // an upgrade: the firmware it runs after, as a search found it
    ResultsVersionSearching, // took the image, not found again yet
    ResultsVersionNotFound, // took the image, not found again by the search after
    ResultsCsvCommand,      // the CSV's columns of the command and its start
    ResultsCsvStarted,
    UpgradeAdvice,          // the end of a batch of upgrades that put firmware in every module
    // Modules the program cannot configure.
    RowUnsupported,         // %1 version, %2 the oldest version configured
    ReadUnsupported,        // %1 version, %2 oldest: a click on such a row
    ResetLeftOut,           // %1 count left out
    ResetNoneLeft,          // every selected module is left out
    // The several-module upgrade's question.
    UpgradeQuestionTitle,
    UpgradeQuestionText,    // %1 count of modules, %2 modules at once after the first
    UpgradeQuestionImage,   // %1 file name, %2 identity
    UpgradeQuestionLeftOut, // %1 count of modules whose firmware takes no upgrade from here
    UpgradeQuestionModule,  // %1 address, %2 name, %3 MAC, %4 version it runs now
    UpgradeQuestionNoImageVersion, // the image file names no version
    UpgradeImageRefused,    // %1 why
    UpgradeNoneLeft,        // no selected module takes an upgrade
    UpgradeStartButton,
    // The profile preview's modules.
    ApplyTargets,           // above the modules' list
    ApplySkippedOld,        // why a module is skipped: its firmware takes no commands
    ApplySkippedKind,       // %1 module's kind, %2 profile's kind
    ApplyTargetsName,       // what a screen reader calls the list
    OptionsCaption,         // the XB page's option boxes as one field
    ValueOn,                // a switch that is on
    ValueOff,
    ValueNone,              // no option ticked
    // Bad values of a save.
    BadValue,               // %1 caption, %2 what the field takes
    // The logs kept in a file.
    SaveLogItem,
    SaveLogFilter,
    SaveLogOperation,       // the heading of the operation log in the file
    SaveLogDataStream,      // and of the data-stream log
    LogSaved,               // %1 file
    LogNotSaved,            // %1 file, %2 why
    // The device list's filter and counts.
    FilterPlaceholder,
    FilterName,
    RowsShown,              // %1 shown, %2 all
    RowsAll,                // %1 all (no filter)
    RowsSelected,           // %1 selected
};

// The text in the current language.
QString windowText(WindowText text);
// The table with its language-file keys (TextTable.h).
TextTableView windowTextTable();

}  // namespace p7
