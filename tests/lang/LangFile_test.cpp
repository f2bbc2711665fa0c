// SPDX-License-Identifier: GPL-3.0-or-later
// The language file on disk: written once from the built-in table, read at every start, GBK.
#include "FileSizeLimit.h"
#include "GbkCodec.h"
#include "Unit_AppLang.h"
#include "Unit_Baselang.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using p7::LangEntry;
using p7::LangFileOutcome;
using p7::TLangList;

// Binary mode keeps CR LF as it is on disk on every platform, which the line-end checks depend on.
// A file that cannot be opened gives an empty string.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held before. The unnamed stream is closed when the statement ends, so the
// bytes can be read back at once.
void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// value() throws when a character has no GBK form, so a mistake in an expected text fails the test
// instead of comparing with something else.
std::string gbk(const std::string& utf8)
{
    return p7::Utf8ToGbk(utf8).value();
}

// Splits on CR LF; a lone CR or LF anywhere fails the test.
std::vector<std::string> crlfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // For "a\r\nb\r\n" the pair is found at 1, giving "a" and moving pos to 3, then at 4,
        // giving "b" and moving pos to 6, the size, which ends the loop.
        const std::size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos) {
            // ADD_FAILURE records the failure and goes on; the ASSERT macros cannot be used in a
            // function that returns a value. The unfinished last line is left out of the result.
            ADD_FAILURE() << "last line has no CR LF";
            break;
        }
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    for (const std::string& line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "lone line break in: " << line;
    return lines;
}

// Each test gets an empty folder of its own, removed with the fixture. file() only names the path
// and creates nothing, so a test decides whether LoadFromFile finds a file there.
class LangFileTest : public ::testing::Test {
protected:
    fs::path file() const { return fs::path(dir.path().toStdString()) / p7::LangFileName; }
    QTemporaryDir dir;
};

TEST_F(LangFileTest, FirstRunWritesHeaderSpacerAndEveryBuiltInEntryInOrderAsGbk)
{
    ASSERT_TRUE(dir.isValid());
    TLangList list;
    // The entries have to be in the list before LoadFromFile, because a missing file is written
    // from what the list holds at that moment.
    p7::RegisterAppTexts(list);
    ASSERT_EQ(list.LoadFromFile(file()), LangFileOutcome::Created);

    const std::vector<std::string> lines = crlfLines(readBytes(file()));
    ASSERT_EQ(lines.size(), 3 + p7::AppTextCount);
    EXPECT_EQ(lines[0], gbk(";语言文件格式为: 名称|中文|英文，竖线分割，逗号与分号为注释，///为换行，空行自动忽略"));
    EXPECT_EQ(lines[1], gbk(";Language file format: Name|Chinese|English，vertical is delimiter， comma or "
                            "semicolon is Comments，///is newline，Empty lines automatically ignored"));
    EXPECT_EQ(lines[2], " ");
    const auto texts = p7::AppTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string line = p7::GbkToUtf8(lines[3 + i]).value();
        // rfind with position 0 can match only at the start, which makes it a prefix test. The "|"
        // after the key stops a longer key with the same beginning from passing.
        EXPECT_EQ(line.rfind(std::string(texts[i].Key) + "|", 0), 0u) << line;
    }
    // Spot checks of whole lines, blanks and encoded line breaks included.
    auto lineOf = [&](const std::string& key) {
        for (std::size_t i = 3; i < lines.size(); ++i) {
            const std::string line = p7::GbkToUtf8(lines[i]).value();
            if (line.rfind(key + "|", 0) == 0)
                return line;
        }
        // An empty string matches none of the expected lines, so a key missing from the file shows
        // up as a failure.
        return std::string();
    };
    EXPECT_EQ(lineOf("lang_ts_OK"), "lang_ts_OK|完成| OK ");
    EXPECT_EQ(lineOf("lang_Upgrade_grpClnt"), "lang_Upgrade_grpClnt| 目标选择 |Select Client");
    EXPECT_EQ(lineOf("lang_lbl_H_PDS"), "lang_lbl_H_PDS|校验位/数据位/停止位|Parity bits/Data bits/Stop bits");
    EXPECT_NE(lineOf("lang_lbl_H_AddrType").find("///DHCP"), std::string::npos);

    // Read back: the spacer line is skipped like an empty line, then the table with line feeds
    // for breaks.
    const std::vector<LangEntry> read = list.fileEntries();
    // After Created the list also holds the file's entries, just as after Read, so one call is
    // enough to check both the writing and the reading.
    ASSERT_EQ(read.size(), p7::AppTextCount);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The break forms of the table are lost on the way through the file, so the expected entry
        // is passed through LangTextAsRead and not taken as it stands.
        const LangEntry expected{texts[i].Key, p7::LangTextAsRead(texts[i].Cn),
                                 p7::LangTextAsRead(texts[i].En)};
        EXPECT_EQ(read[i], expected) << texts[i].Key;
    }
}

TEST_F(LangFileTest, EveryTextThatIsWrittenReadsBackTheSame)
{
    ASSERT_TRUE(dir.isValid());
    // Slashes beside line breaks, blanks at the ends, empty texts: all written, all read back
    // with a line feed for each break.
    const std::vector<LangEntry> entries = {
        {"lang_a", "一\r\n二", "a/b\r\nc//d"},
        {"lang_b", "//x", "x//"},
        {"lang_c", "", " "},
        {"lang_d", "\r\n", "\r\n\r\n"},
        {"lang_e", "a///\r\nb", "  lead and trail  "},
        {"", "no key", "x"},
    };
    TLangList list;
    for (const LangEntry& e : entries)
        list.AddItem(e.Key, e.Cn, e.En);
    ASSERT_EQ(list.LoadFromFile(file()), LangFileOutcome::Created);
    std::vector<LangEntry> expected;
    for (const LangEntry& e : entries)
        expected.push_back({e.Key, p7::LangTextAsRead(e.Cn), p7::LangTextAsRead(e.En)});
    EXPECT_EQ(list.fileEntries(), expected);
}

TEST_F(LangFileTest, ATextTheFileCannotGiveBackLeavesNoFileBehind)
{
    ASSERT_TRUE(dir.isValid());
    // Slashes directly before a break are ambiguous: "a//\nb" would be written as "a/////b", where
    // the first three slashes are read as the break, giving "a\n//b".
    const LangEntry cases[] = {
        {"lang_x", "ok", "/\r"},     // read back as "\n/" before: "/" + "///" is "///" + "/"
        {"lang_x", "a//\nb", "ok"},
        {"lang_x", "ok", "a|b"},     // a "|" splits the entry
        {"lang|x", "ok", "ok"},
        {";lang_x", "ok", "ok"},     // a comment line
        {"lang\r\nx", "ok", "ok"},
    };
    for (const LangEntry& c : cases) {
        TLangList list;
        list.AddItem("lang_ok", "好", "Fine");
        // One entry that cannot be written is enough to refuse the whole file, although the one
        // before it is fine.
        list.AddItem(c.Key, c.Cn, c.En);
        EXPECT_EQ(list.LoadFromFile(file()), LangFileOutcome::CreateFailed) << c.Key << c.Cn << c.En;
        // An empty folder also rules out a temporary file. The next case needs it empty too: a
        // file left here would be read, and its outcome would be Read instead of CreateFailed.
        EXPECT_TRUE(fs::is_empty(dir.path().toStdString()));
        EXPECT_EQ(list.Translate("lang_ok"), "Fine");
    }
    // The built-in table never holds such a text, so its file is always written.
    for (const p7::AppText& t : p7::AppTexts()) {
        EXPECT_TRUE(p7::EncodeLangKey(t.Key)) << t.Key;
        EXPECT_TRUE(p7::EncodeLangText(t.Cn)) << t.Key;
        EXPECT_TRUE(p7::EncodeLangText(t.En)) << t.Key;
    }
}

TEST_F(LangFileTest, LineBreaksComeBackAsSingleLineFeeds)
{
    ASSERT_TRUE(dir.isValid());
    TLangList list;
    list.AddItem("lang_crlf", "一\r\n二", "one\r\ntwo");
    list.AddItem("lang_slash", "三///四", "three///four");
    ASSERT_EQ(list.LoadFromFile(file()), LangFileOutcome::Created);

    const std::vector<std::string> lines = crlfLines(readBytes(file()));
    // Three opening lines and two entries.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], gbk("lang_crlf|一///二|one///two"));
    EXPECT_EQ(lines[4], gbk("lang_slash|三///四|three///four"));

    // The list was given CR LF but answers with a line feed: once the file is loaded, its entry
    // comes before the built-in one with the same key.
    EXPECT_EQ(list.Translate("lang_crlf"), "one\ntwo");
    EXPECT_EQ(list.Translate("lang_slash"), "three\nfour");
    list.IsChinese = true;
    EXPECT_EQ(list.Translate("lang_crlf"), "一\n二");
    EXPECT_EQ(list.Translate("lang_slash"), "三\n四");
}

TEST_F(LangFileTest, RealGbkFixtureIsReadByTheSplittingRules)
{
    ASSERT_TRUE(dir.isValid());
    // The copy has to be in place before LoadFromFile, which then reads it instead of writing a
    // file of its own.
    fs::copy_file(fs::path(P7_LANG_FIXTURE_DIR) / "P7Lang_gbk.txt", file());
    const std::string before = readBytes(file());

    TLangList list;
    list.AddItem("lang_btn_Search", "搜索设备", "Search Device");
    list.AddItem("lang_Lbl_PDS", "校验/数据/停止", "Parity/Data/Stop");
    list.AddItem("lang_Menu_File", "文件", "File");
    ASSERT_EQ(list.LoadFromFile(file()), LangFileOutcome::Read);
    EXPECT_EQ(readBytes(file()), before) << "an existing file is never rewritten";

    // The bytes have to be decoded before the line is split: 東 is 0x96 0x7C in GBK, and 0x7C alone
    // is "|". The entry with three empty fields comes from a line without a separator, which is
    // kept as an entry and not skipped.
    const std::vector<LangEntry> expected = {
        {"lang_btn_Search", "查找模块", "Find Modules"},
        {"lang_BTN_SEARCH", "第二行同名条目", "Second entry of the same key"},
        {"lang_Lbl_PDS", "校验位/数据位/停止位", "Parity/Data/Stop"},  // this line ends in LF alone
        {"lang_Main_Title", "東纜 网络配置", " East Cable Setup "},  // GBK trail bytes equal to "|"
        {"lang_Hint_Mask", "第一行\n第二行", "Line one\nLine two"},
        {"lang_OnlyEnglish", "", "Just English"},
        {"", "", ""},
        {"lang_Extra", "中", "Last field"},  // the last line has no line end
    };
    EXPECT_EQ(list.fileEntries(), expected);

    EXPECT_EQ(list.Translate("lang_btn_search"), "Find Modules");  // file first, first of two
    EXPECT_EQ(list.Translate("lang_Menu_File"), "File");           // built-in for the rest
    EXPECT_EQ(list.Translate("東纜 网络配置"), " East Cable Setup ");
    list.IsChinese = true;
    EXPECT_EQ(list.Translate("lang_lbl_pds"), "校验位/数据位/停止位");
    // The file's English text for this key is "Find Modules", so "Search Device" matches only the
    // built-in entry, and the answer is that entry's Chinese text, not the file's "查找模块".
    EXPECT_EQ(list.Translate("Search Device"), "搜索设备");
}

TEST_F(LangFileTest, AnExistingFileIsKeptAndADeletedOneIsWrittenAfresh)
{
    ASSERT_TRUE(dir.isValid());
    const std::string custom = gbk("lang_ts_OK|好|Fine\r\n");
    // A file with a single entry shows both sides of the lookup: this key is answered from the
    // file, the rest from the built-in table.
    writeBytes(file(), custom);
    {
        TLangList list;
        p7::RegisterAppTexts(list);
        EXPECT_EQ(list.LoadFromFile(file()), LangFileOutcome::Read);
        EXPECT_EQ(list.Translate("lang_ts_OK"), "Fine");
        EXPECT_EQ(list.Translate("lang_ts_Read"), "Read");
    }
    EXPECT_EQ(readBytes(file()), custom);

    fs::remove(file());
    // A new list stands for a new start of the program; it knows nothing of the deleted file, so "
    // OK " comes from the table again.
    TLangList list;
    p7::RegisterAppTexts(list);
    EXPECT_EQ(list.LoadFromFile(file()), LangFileOutcome::Created);
    EXPECT_EQ(crlfLines(readBytes(file())).size(), 3 + p7::AppTextCount);
    EXPECT_EQ(list.Translate("lang_ts_OK"), " OK ");
}

TEST_F(LangFileTest, UnusableFilesLeaveTheBuiltInTableInUse)
{
    ASSERT_TRUE(dir.isValid());
    const fs::path root = dir.path().toStdString();
    struct Case {
        const char* what;
        fs::path path;
        LangFileOutcome outcome;
    };
    fs::create_directory(root / "folder");
    // A folder under the file's own name: the path exists, so no file is written there, but it
    // cannot be read as one. That is why the outcome is ReadFailed and not CreateFailed.
    fs::create_directory(root / "folder" / p7::LangFileName);
    const Case cases[] = {
        {"folder missing", root / "missing" / p7::LangFileName, LangFileOutcome::CreateFailed},
        {"name is a folder", root / "folder" / p7::LangFileName, LangFileOutcome::ReadFailed},
        {"no name", fs::path(), LangFileOutcome::NoFileName},
    };
    for (const Case& c : cases) {
        TLangList list;
        p7::RegisterAppTexts(list);
        EXPECT_EQ(list.LoadFromFile(c.path), c.outcome) << c.what;
        EXPECT_TRUE(list.fileEntries().empty()) << c.what;
        list.IsChinese = true;
        EXPECT_EQ(list.Translate("lang_ts_OK"), "完成") << c.what;
    }
    // A missing folder is not created on the way to writing the file.
    EXPECT_FALSE(fs::exists(root / "missing"));
}

TEST_F(LangFileTest, ATextWithoutGbkFormLeavesNoFileBehind)
{
    ASSERT_TRUE(dir.isValid());
    TLangList list;
    list.AddItem("lang_ok", "好", "Fine");
    // This character is outside what GBK can encode, so the entry has no form in the file and the
    // whole file is refused.
    list.AddItem("lang_smile", "\U0001F600", "smile");
    EXPECT_EQ(list.LoadFromFile(file()), LangFileOutcome::CreateFailed);
    EXPECT_TRUE(fs::is_empty(dir.path().toStdString())) << "no file, no temporary file";
    EXPECT_EQ(list.Translate("lang_ok"), "Fine");
}

TEST_F(LangFileTest, AWriteThatCannotCompleteLeavesNoHalfFile)
{
    ASSERT_TRUE(dir.isValid());
    TLangList list;
    p7::RegisterAppTexts(list);
    {
        // The limit holds for the whole process, so the scope is kept to the one load that has to
        // fail. It must have ended before the last load of this test, which needs to write the
        // full table.
        FileSizeLimit limit(512);  // a nearly full disk: the table is far larger
        ASSERT_TRUE(limit.ok());
        EXPECT_EQ(list.LoadFromFile(file()), LangFileOutcome::CreateFailed);
    }
    EXPECT_TRUE(fs::is_empty(dir.path().toStdString())) << "a half file would be kept for good";
    EXPECT_EQ(list.Translate("lang_ts_Read"), "Read");
    // The same list can try again after a failed write. This works because nothing was left
    // behind: a half file would be found as an existing one and read, not replaced.
    EXPECT_EQ(list.LoadFromFile(file()), LangFileOutcome::Created) << "written at the next start";
}

}  // namespace
