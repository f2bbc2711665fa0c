// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the change history window and its menu item, in both languages.
#pragma once

#include <QString>

namespace p7 {

struct TextTableView;

enum class HistoryText {
    MenuItem,          // File > Change history
    Title,
    MacLabel,          // the filter's label
    MacPlaceholder,
    TableName,         // what a screen reader calls the table
    ColumnTime,
    ColumnUser,
    ColumnHost,
    ColumnProgram,
    ColumnMac,
    ColumnAddress,
    ColumnOperation,
    ColumnChanges,
    ColumnOutcome,
    Reload,
    Copy,
    SaveCsv,
    Close,
    CsvFilter,
    Count,             // %1 entries shown, %2 in all, %3 the file
    Empty,             // %1 the file
    NotRecorded,       // no history file: the program records none
    BrokenLines,       // %1 lines that are no entry
    Saved,             // %1 the file
    NotSaved,          // %1 the file, %2 why
    SecretChanged,     // a password or cloud code: only that it changed
    RestoreBefore,     // a write's row: its before values written back
    RestoreNone,       // the selected row is no write with settings to restore
};

QString historyText(HistoryText id);
// The table with its language-file keys (TextTable.h).
TextTableView historyTextTable();

// An operation or outcome key of the history ("write", "done", ...) in the current language;
// one it does not know as it stands.
QString historyKeyText(const QString& key);
// The words of those keys with their language-file keys.
TextTableView historyKeyTextTable();

// A changed field and its values as the window shows them: the record keeps them in English
// (p7ctl prints them so); the firmware's in Chinese in a Chinese window. Parameter field names
// are the records' own and stay.
QString historyFieldText(const QString& field);
QString historyValueText(const QString& field, const QString& value);

}  // namespace p7
