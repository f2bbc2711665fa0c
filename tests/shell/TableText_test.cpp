// SPDX-License-Identifier: GPL-3.0-or-later
// Table text for spreadsheets: a cell that would start a formula (a module's name is anyone's to
// set) is shown as text; quotes, separators and line breaks never split a cell; the CSV file
// carries a byte-order mark so that spreadsheets read its Chinese texts.
#include "TableText.h"

#include <gtest/gtest.h>

using namespace p7;

namespace {

struct CellCase {
    const char* cell;  // UTF-8
    const char* csv;   // the CSV line of the cell alone, without CRLF
    const char* tab;   // the tab-separated line of the cell alone, without LF
};

const CellCase Cells[] = {
    // What a spreadsheet would run.
    {"=HYPERLINK(\"http://x\",\"a\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"a\"\")\"", "'=HYPERLINK(\"http://x\",\"a\")"},
    {"+1+cmd|' /C calc'!A0", "\"'+1+cmd|' /C calc'!A0\"", "'+1+cmd|' /C calc'!A0"},
    {"-2+3", "\"'-2+3\"", "'-2+3"},
    {"@SUM(A1:A2)", "\"'@SUM(A1:A2)\"", "'@SUM(A1:A2)"},
    {"\t=1+1", "\"'\t=1+1\"", "' =1+1"},
    {"\r=1+1", "\"'\r=1+1\"", "' =1+1"},
    {"=", "\"'=\"", "'="},
    // Harmless texts stay as they are, the formula characters inside them too.
    {"Line 3", "\"Line 3\"", "Line 3"},
    {"a=b+c-d@e", "\"a=b+c-d@e\"", "a=b+c-d@e"},
    {" =1+1", "\" =1+1\"", " =1+1"},
    {"'quoted", "\"'quoted\"", "'quoted"},
    {"", "\"\"", ""},
    {"\xE8\xBD\xA6\xE9\x97\xB4 1", "\"\xE8\xBD\xA6\xE9\x97\xB4 1\"", "\xE8\xBD\xA6\xE9\x97\xB4 1"},
    // Separators and breaks inside a cell.
    {"Hall, \"east\"", "\"Hall, \"\"east\"\"\"", "Hall, \"east\""},
    {"two\nlines\r\n", "\"two\nlines\r\n\"", "two lines  "},
    {"tab\there", "\"tab\there\"", "tab here"},
};

}  // namespace

TEST(TableText, EveryCellIsInertAndStaysOneCell)
{
    for (const CellCase& c : Cells) {
        const QString cell = QString::fromUtf8(c.cell);
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(CsvLine({cell}), QString::fromUtf8(c.csv) + "\r\n");
        EXPECT_EQ(TabLine({cell}), QString::fromUtf8(c.tab) + "\n");
    }
}

TEST(TableText, LinesJoinCellsWithTheirSeparator)
{
    const QStringList cells{"10.0.0.7", "=1+1", "02 77 00 00 00 01", "done"};
    EXPECT_EQ(CsvLine(cells), "\"10.0.0.7\",\"'=1+1\",\"02 77 00 00 00 01\",\"done\"\r\n");
    EXPECT_EQ(TabLine(cells), "10.0.0.7\t'=1+1\t02 77 00 00 00 01\tdone\n");
    EXPECT_EQ(CsvLine({}), "\r\n");
}

TEST(TableText, CsvFileIsUtf8AfterAByteOrderMark)
{
    const QString text = CsvLine({QString::fromUtf8("\xE5\x90\x8D\xE7\xA7\xB0"), "-x"});
    const QByteArray bytes = CsvFileBytes(text);
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF\"\xE5\x90\x8D\xE7\xA7\xB0\",\"'-x\"\r\n"));
}
