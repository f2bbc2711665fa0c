// SPDX-License-Identifier: GPL-3.0-or-later
// Tables as text for spreadsheets: CSV files and tab-separated text for the clipboard. Cells hold
// what modules report (a module name is set by anyone with the module's login), and a spreadsheet
// runs a cell that begins with "=", "+", "-", "@", a tab or a carriage return as a formula: such
// a cell gets a leading "'" and is shown as the text it is (OWASP's advice on CSV injection).
// Every CSV or tab-separated text the program writes or copies is made here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace p7 {

// The cell as a spreadsheet must take it: with a leading "'" when it would start a formula.
QString InertCell(const QString& text);

// One CSV line (RFC 4180): every cell inert and quoted, quotes doubled, CRLF at the end.
QString CsvLine(const QStringList& cells);

// One tab-separated line: every cell inert, its tabs and line breaks turned into blanks (they
// would split the table), LF at the end.
QString TabLine(const QStringList& cells);

// The bytes of a CSV file: UTF-8 after a byte-order mark, without which spreadsheets read the
// file in the system's code page and garble Chinese texts.
QByteArray CsvFileBytes(const QString& csvText);

}  // namespace p7
