// SPDX-License-Identifier: GPL-3.0-or-later
// TLangList in memory: lookups and the rules that split and encode a language-file line.
#include "Unit_Baselang.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using p7::LangEntry;
using p7::TLangList;

TLangList smallTable()
{
    TLangList list;
    list.AddItem("lang_Lbl_Baudrate", "串口波特率", "Baudrate");
    list.AddItem("lang_ts_OK", "完成", " OK ");
    list.AddItem("lang_Dup", "第一", "First");
    list.AddItem("lang_Dup", "第二", "Second");
    return list;
}

struct LookupCase {
    const char* text;
    bool chinese;
    const char* expected;
};

TEST(LangListTranslate, FindsKeysAndTextsOfEitherColumnInTheCurrentLanguage)
{
    const LookupCase cases[] = {
        {"lang_Lbl_Baudrate", false, "Baudrate"},
        {"lang_Lbl_Baudrate", true, "串口波特率"},
        {"lang_lbl_BaudRate", false, "Baudrate"},      // case of ASCII letters ignored
        {"LANG_LBL_BAUDRATE", true, "串口波特率"},
        {"串口波特率", false, "Baudrate"},              // a Chinese text turns English
        {"Baudrate", true, "串口波特率"},                // an English text turns Chinese
        {"BAUDRATE", true, "串口波特率"},
        {"lang_ts_OK", false, " OK "},                  // blanks belong to the text
        {" ok ", true, "完成"},
        {"ok", true, "ok"},                              // without its blanks it is another text
        {"lang_Dup", false, "First"},                    // the first of duplicate keys
        {"lang_NotThere", true, "lang_NotThere"},        // unknown: the text itself
        {"lang_Lbl_Baudrat", false, "lang_Lbl_Baudrat"}, // no prefix matching
        {"", false, ""},
    };
    TLangList list = smallTable();
    for (const LookupCase& c : cases) {
        list.IsChinese = c.chinese;
        EXPECT_EQ(list.Translate(c.text), c.expected) << c.text << " chinese=" << c.chinese;
    }
}

TEST(LangListTranslate, StartsInEnglish)
{
    EXPECT_EQ(smallTable().Translate("lang_ts_OK"), " OK ");
}

TEST(SameTextIgnoringCase, FoldsOnlyAsciiLettersAndNeverHalfAMultiByteCharacter)
{
    EXPECT_TRUE(p7::SameTextIgnoringCase("lang_Lbl_PDS", "LANG_lbl_pds"));
    EXPECT_FALSE(p7::SameTextIgnoringCase("lang_A", "lang_A "));
    EXPECT_FALSE(p7::SameTextIgnoringCase("[", "{"));   // 0x5B and 0x7B are not letters
    EXPECT_FALSE(p7::SameTextIgnoringCase("@", "`"));
    EXPECT_TRUE(p7::SameTextIgnoringCase("中文", "中文"));
    EXPECT_FALSE(p7::SameTextIgnoringCase("中", "丫"));  // same lead bytes, different trail
    EXPECT_FALSE(p7::SameTextIgnoringCase("Ä", "ä"));       // not ASCII: compared as it is
}

struct SplitCase {
    const char* line;
    LangEntry expected;
};

TEST(SplitLangLine, FollowsTheSeparatorRules)
{
    const SplitCase cases[] = {
        {"lang_A|中|En", {"lang_A", "中", "En"}},
        {"lang_A|only", {"lang_A", "", "only"}},            // one "|": the text is English
        {"no separator", {"", "", ""}},                     // none: an empty entry
        {" ", {"", "", ""}},
        {"lang_A|中|间|En", {"lang_A", "中", "En"}},         // more: first gap and last field
        {"lang_A||", {"lang_A", "", ""}},
        {"|中|En", {"", "中", "En"}},
        {" lang_A | 中 | En ", {" lang_A ", " 中 ", " En "}},  // nothing is trimmed
        {"lang_A|一///二|one///two", {"lang_A", "一\n二", "one\ntwo"}},
        {"lang_///|x|y", {"lang_///", "x", "y"}},           // the key is taken unchanged
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(p7::SplitLangLine(c.line), c.expected) << '"' << c.line << '"';
}

TEST(LineBreaks, EncodeKeepsOneLinePerEntryAndDecodeGivesLineFeeds)
{
    EXPECT_EQ(p7::EncodeLineBreaks("a\r\nb\r\nc"), "a///b///c");
    EXPECT_EQ(p7::EncodeLineBreaks("a///b"), "a///b");  // already encoded: unchanged
    EXPECT_EQ(p7::EncodeLineBreaks("a\nb\rc"), "a///b///c");  // a lone LF or CR would cut the line
    EXPECT_EQ(p7::EncodeLineBreaks("a\r\n\r\n"), "a//////");
    EXPECT_EQ(p7::DecodeLineBreaks("a///b"), "a\nb");
    EXPECT_EQ(p7::DecodeLineBreaks("////"), "\n/");
    EXPECT_EQ(p7::DecodeLineBreaks("//"), "//");
    EXPECT_EQ(p7::DecodeLineBreaks(p7::EncodeLineBreaks("x\r\ny")), "x\ny");
}

TEST(LineBreaks, ATextIsWrittenOnlyWhenItReadsBackTheSame)
{
    struct Case {
        const char* text;
        std::optional<std::string> encoded;
    };
    const Case cases[] = {
        {"a\r\nb", "a///b"},
        {"a///b", "a///b"},      // the table's own line break
        {"a/b//c", "a/b//c"},
        {"x///\r\ny", "x//////y"},  // a whole "///" beside a break is still a break
        {"\r/", "////"},          // read as a break, then "/": right
        {"\n//", "/////"},
        {"/\r", std::nullopt},    // the same four slashes: it would read back as "\n/"
        {"//\n", std::nullopt},
        {"a/\r\n\r\nb", std::nullopt},
        {"a|b", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p7::EncodeLangText(c.text), c.encoded) << '"' << c.text << '"';
    EXPECT_EQ(p7::LangTextAsRead("a\r\nb\rc\nd///e"), "a\nb\nc\nd\ne");
    EXPECT_EQ(p7::LangTextAsRead("/\r"), "/\n");
}

TEST(LangFileLines, BlankAndCommentLinesAreSkipped)
{
    for (const char* line : {"", " ", "\t", "  \t ", ";x|y|z", ",x|y|z"})
        EXPECT_TRUE(p7::IsLangFileSkippedLine(line)) << '"' << line << '"';
    for (const char* line : {"x", " ;x|y|z", "|", "no separator"})
        EXPECT_FALSE(p7::IsLangFileSkippedLine(line)) << '"' << line << '"';
}

}  // namespace
