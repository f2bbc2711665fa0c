// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableText.h"

namespace p7 {

namespace {

// Turns table cells into CSV or tab-separated lines that a spreadsheet takes as plain text. Each
// cell first passes through InertCell(), which puts an apostrophe before a leading character that
// could start a formula; only then is it quoted or flattened for its format.
bool startsFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

}  // namespace

QString InertCell(const QString& text)
{
    // "=A1" becomes "'=A1", and a negative number such as "-5" becomes "'-5" too.
    return startsFormula(text) ? QLatin1Char('\'') + text : text;
}

QString CsvLine(const QStringList& cells)
{
    QStringList quoted;
    quoted.reserve(cells.size());
    for (const QString& cell : cells)
        quoted << QLatin1Char('"') + InertCell(cell).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                      QLatin1Char('"');
    return quoted.join(QLatin1Char(',')) + QLatin1String("\r\n");
}

QString TabLine(const QStringList& cells)
{
    QStringList flat;
    flat.reserve(cells.size());
    for (const QString& cell : cells) {
        QString text = InertCell(cell);
        // Tabs and line breaks would split the cell, and this format has no quoting, so they
        // become blanks.
        for (QChar breaker : {QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n')})
            text.replace(breaker, QLatin1Char(' '));
        flat << text;
    }
    return flat.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

QByteArray CsvFileBytes(const QString& csvText)
{
    // The UTF-8 byte order mark belongs once at the start of the file, so pass the whole text, not
    // single lines.
    return QByteArray("\xEF\xBB\xBF") + csvText.toUtf8();
}

}  // namespace p7
