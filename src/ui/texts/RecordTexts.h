// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of a page that follows its module's record: a save that writes only the fields the
// user changed, the module changed since its page was read, a page left stale by an operation.
// Both languages, in one place.
#pragma once

#include <QString>

namespace p7 {

struct TextTableView;

enum class RecordText {
    NothingEdited,        // a save with nothing changed on the page
    ReadingBeforeSave,    // %1 MAC: the module is read again before the save writes
    ReadBeforeSaveFailed, // %1 MAC: that read got no reply: nothing written
    WritingEdited,        // %1 the fields written
    ModuleChanged,        // %1 MAC, %2 the fields the module changed since its page was read
    ChangedTitle,         // the question's title
    ChangedQuestion,      // %1 MAC, %2 the fields the module changed, %3 the user's fields
    ChangedBoth,          // %1 the fields both changed
    WriteMine,            // the question's buttons
    ReloadPage,
    CancelSave,
    SaveCancelled,        // the user kept the page and wrote nothing
    PageStale,            // %1 MAC, %2 why: the page no longer shows its module
    VersionNow,           // %1 MAC, %2 address, %3 version before, %4 version now: found again after its upgrade
    OnSerialPort,         // %1 the port: the module of a serial save, where the others name a MAC
};

QString recordText(RecordText text);
QString recordText(RecordText text, bool chinese);
// The table with its language-file keys (TextTable.h).
TextTableView recordTextTable();

}  // namespace p7
