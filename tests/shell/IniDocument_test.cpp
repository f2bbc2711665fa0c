// SPDX-License-Identifier: GPL-3.0-or-later
// Editing an INI file line by line: what is read, what is kept, where new keys go.
#include "GbkCodec.h"
#include "IniDocument.h"
#include "Unit_Ini.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using p7::TIniDocument;

std::string gbk(const std::string& utf8)
{
    return p7::Utf8ToGbk(utf8).value();
}

TEST(IniDocument, ReadsTrimmedValuesMatchingNamesWithoutCase)
{
    const TIniDocument doc = TIniDocument::Parse(gbk(
        "Language=7\r\n"                 // before any section: belongs to none
        "[ system ]\r\n"
        "  language =  1  \r\n"
        "LANGUAGE=0\r\n"                 // a second one is not read
        "; LocalCom=COM9\r\n"
        "LocalCom=\t端口 2\t\n"          // LF alone ends a line too
        "Empty=\r\n"
        "[Other]\r\n"
        "XNum=3\r\n"
        "[SYSTEM]\r\n"                   // a second section of the name is not read
        "XNum=2"));                      // no line end at the end
    EXPECT_EQ(doc.value("System", "Language"), "1");
    EXPECT_EQ(doc.value("System", "LocalCom"), "端口 2");
    EXPECT_EQ(doc.value("System", "Empty"), "");
    EXPECT_EQ(doc.value("System", "XNum"), std::nullopt);
    EXPECT_EQ(doc.value("other", "xnum"), "3");
    EXPECT_EQ(doc.value("Missing", "XNum"), std::nullopt);
}

TEST(IniDocument, ASectionTakenInOnePassReadsAsItsValuesDo)
{
    // Many lookups (thousands of logins) are one pass and a search each, not a walk of the file
    // each: what they find is what value() finds.
    const TIniDocument doc = TIniDocument::Parse("[Other]\nKey=elsewhere\n[logins]\n ; a comment\n"
                                                 "0011AABBCC0F = first \nKEY=k\n0011aabbcc0f=second\n"
                                                 "[Logins]\nlate=1\n");
    const auto section = doc.section("Logins");
    EXPECT_EQ(section.size(), 2u);
    ASSERT_EQ(section.count("0011aabbcc0f"), 1u);
    EXPECT_EQ(section.at("0011aabbcc0f"), "first");
    EXPECT_EQ(section.at("0011aabbcc0f"), doc.value("Logins", "0011AABBCC0F"));
    EXPECT_EQ(section.at("key"), "k");
    EXPECT_EQ(section.count("late"), 0u);  // only the first section of the name, as value() reads
    EXPECT_TRUE(doc.section("None").empty());
    EXPECT_EQ(p7::AsciiLowered("Ranges1 中文"), "ranges1 中文");
}

TEST(IniDocument, SectionNamesAreDecodedBeforeTheirBracketIsSought)
{
    // The GBK form of "乚" ends in the byte of "]".
    const TIniDocument doc = TIniDocument::Parse(gbk("[乚]\r\nKey=a\r\n[System]\r\nKey=b\r\n"));
    EXPECT_EQ(doc.value("乚", "Key"), "a");
    EXPECT_EQ(doc.value("System", "Key"), "b");
}

TEST(IniDocument, EditsChangeOnlyTheirLinesAndKeepEverythingElseByteForByte)
{
    const std::string original =
        "; settings\r\n"
        "[Other]\r\n"
        "Keep=\xFF\xFE raw bytes that are no GBK\r\n"
        "\r\n"
        "[System]\r\n"
        "  language = 0\r\n"
        "Unknown=stays\r\n"
        "\r\n"
        "[Tail]\r\n"
        "Z=1\r\n";
    TIniDocument doc = TIniDocument::Parse(original);
    ASSERT_TRUE(doc.setValue("System", "Language", "1"));    // in place, the file's spelling
    ASSERT_TRUE(doc.setValue("System", "XNum", "3"));        // after the section's last line
    ASSERT_TRUE(doc.setValue("System", "LocalCom", "串口"));
    ASSERT_TRUE(doc.setValue("New", "A", "b"));              // a new section at the end
    EXPECT_EQ(doc.serialize(),
              "; settings\r\n"
              "[Other]\r\n"
              "Keep=\xFF\xFE raw bytes that are no GBK\r\n"
              "\r\n"
              "[System]\r\n"
              "language=1\r\n"
              "Unknown=stays\r\n"
              "XNum=3\r\n"
              + gbk("LocalCom=串口") + "\r\n"
              "\r\n"
              "[Tail]\r\n"
              "Z=1\r\n"
              "\r\n"
              "[New]\r\n"
              "A=b\r\n");
}

TEST(IniDocument, RefusesValuesThatWouldBreakTheFile)
{
    TIniDocument doc = TIniDocument::Parse("[System]\r\nUpgradeFileName=old.bin\r\n");
    EXPECT_FALSE(doc.setValue("System", "UpgradeFileName", "a.bin\r\nCustom=1"));
    EXPECT_FALSE(doc.setValue("System", "UpgradeFileName", "a\n.bin"));
    EXPECT_FALSE(doc.setValue("System", "UpgradeFileName", "\U0001F600.bin"));  // no GBK form
    // Blanks at the ends would be trimmed away on reading: what is set must read back the same.
    EXPECT_FALSE(doc.setValue("System", "UpgradeFileName", "a.bin "));
    EXPECT_FALSE(doc.setValue("System", "UpgradeFileName", "\ta.bin"));
    // Names the reader would not find again.
    EXPECT_FALSE(doc.setValue("System", "A=B", "x"));
    EXPECT_FALSE(doc.setValue("System", ";A", "x"));
    EXPECT_FALSE(doc.setValue("System", "", "x"));
    EXPECT_FALSE(doc.setValue("Sys]tem", "A", "x"));
    EXPECT_FALSE(doc.setValue(" System", "A", "x"));
    EXPECT_EQ(doc.serialize(), "[System]\r\nUpgradeFileName=old.bin\r\n");

    ASSERT_TRUE(doc.setValue("System", "UpgradeFileName", "a b=c.bin"));  // blanks inside are kept
    EXPECT_EQ(doc.value("System", "UpgradeFileName"), "a b=c.bin");
    ASSERT_TRUE(doc.setValue("System", "UpgradeFileName", ""));
    EXPECT_EQ(doc.value("System", "UpgradeFileName"), "");
}

TEST(IniDocument, AnEmptyFileGetsTheSectionAndKeysInTheOrderWritten)
{
    TIniDocument doc = TIniDocument::Parse("");
    ASSERT_TRUE(doc.setValue("System", "B", "2"));
    ASSERT_TRUE(doc.setValue("System", "A", "1"));
    EXPECT_EQ(doc.serialize(), "[System]\r\nB=2\r\nA=1\r\n");
}

TEST(ParseIniInt, DecimalAndHexadecimalForms)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"0", 0},           {"1", 1},          {"5", 5},           {"-3", -3},
        {"+4", 4},          {"0x10", 16},      {"0XfF", 255},      {"0x7FFFFFFF", 2147483647},
        {"2147483647", 2147483647},            {"2147483648", std::nullopt},
        {"0x80000000", std::nullopt},          {"0x", std::nullopt}, {"0x-1", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1 2", std::nullopt}, {"1.0", std::nullopt},
        {"+-1", std::nullopt}, {"true", std::nullopt}, {"0x1g", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(p7::ParseIniInt(text), expected) << '"' << text << '"';
}

}  // namespace
