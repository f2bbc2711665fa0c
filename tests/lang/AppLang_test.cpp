// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in table and GetLangText as the rest of the program uses them.
#include "GbkCodec.h"
#include "Unit_AppLang.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

using p7::AppText;

// The match is exact, letter case and blanks included, unlike the program's own lookups, which
// ignore the case of ASCII letters. The pointer leads into the table itself, and null means no
// entry has that key.
const AppText* find(std::string_view key)
{
    for (const AppText& text : p7::AppTexts()) {
        if (key == text.Key)
            return &text;
    }
    return nullptr;
}

// substr cuts the count down to what s holds, so an s shorter than the prefix compares unequal
// instead of reading past its end.
bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

TEST(AppTextTable, HoldsTheRegisteredKeysOnceEachInTheirOrder)
{
    const auto texts = p7::AppTexts();
    // Fatal on a mismatch, because the positions below index the table without a check of their
    // own; 184, the last of them, needs 185 entries.
    ASSERT_EQ(texts.size(), 185u);
    std::set<std::string, std::less<>> keys;
    for (const AppText& text : texts) {
        EXPECT_TRUE(startsWith(text.Key, "lang_")) << text.Key;
        // insert() gives second as false when the key is already in the set. The set tells upper
        // from lower case, so keys that differ only in case count as two.
        EXPECT_TRUE(keys.insert(text.Key).second) << "twice: " << text.Key;
    }
    // Samples spread over the table are enough to notice a shift: an entry added at 15 leaves 0
    // and 14 in place but moves the keys expected at 21 and after. Code that adds or removes an
    // entry has to move these numbers too.
    const std::pair<std::size_t, const char*> positions[] = {
        {0, "lang_Main_Title"},       {14, "lang_Menu_DownUrl"},   {21, "lang_NoCom"},
        {41, "lang_BaudRate_Custom"}, {67, "lang_Chkbox_RFC22170"}, {85, "lang_H_lv_Dev"},
        {110, "lang_chk_H_RFC2217"},  {120, "lang_Hint_NetDev"},   {129, "lang_Hint_HexCopy"},
        {134, "lang_About_Description"}, {152, "lang_Hint_DevNum"}, {184, "lang_Ts_ComSetOk"},
    };
    for (const auto& [index, key] : positions)
        EXPECT_STREQ(texts[index].Key, key) << "at " << index;
}

TEST(AppTextTable, QuotedTextsAreExactBlanksIncluded)
{
    struct Case {
        const char* key;
        const char* cn;
        const char* en;
    };
    // The blanks at the ends, the run of blanks in the time-out text and the full-width comma in
    // the send failure are part of the expected values. A text can itself be looked up, and there
    // " OK " and "OK" are different texts.
    const Case cases[] = {
        {"lang_ts_OK", "完成", " OK "},
        {"lang_Hint_Sending", "数据已发送", " Data has been sent"},
        {"lang_Hint_CheckErr", " 校验错误,正确的校验值为: ", " Check Error: it should be: "},
        {"lang_Lbl_InfoTimeOut", "秒     (<256, 0为不使用)", "s  (<256, 0 for no uses)"},
        {"lang_Upgrade_grpFileName", " 固件选择 ", "Select .bin file"},
        {"lang_About_SoftName", "名称：NUV-P7 系列", "Name:  NUV-P7 Series"},
        {"lang_grp_BaseSave", "基础设置 (不带★的一般保持默认)",
         "Base Param (which is without ★,usually keep default)"},
        {"lang_Menu_Cn", "简体中文", "简体中文"},
        {"lang_Ts_ComSendFailure", "串口发送失败，请重试", "Serial Send Failure，please try again"},
        {"lang_H_btn_Search", "搜索局域网内的设备,需要将CFG引脚悬空",
         "Search device in LAN, please leave CFG pin free"},
        {"lang_Hint_HexCopy", "复制数据流", "Copy Hex"},
    };
    for (const Case& c : cases) {
        const AppText* text = find(c.key);
        ASSERT_NE(text, nullptr) << c.key;
        EXPECT_STREQ(text->Cn, c.cn) << c.key;
        EXPECT_STREQ(text->En, c.en) << c.key;
    }
    const AppText* netDev = find("lang_Hint_NetDev");
    const AppText* lvDev = find("lang_H_lv_Dev");
    // Both pointers are read just below, so a missing key has to end the test here. The two hints
    // are compared by content and may be separate strings.
    ASSERT_TRUE(netDev && lvDev);
    EXPECT_STREQ(netDev->Cn, lvDev->Cn);
    EXPECT_STREQ(netDev->En, lvDev->En);
}

TEST(AppTextTable, EveryTextHasAGbkFormAndLineBreaksFollowItsFamily)
{
    for (const AppText& text : p7::AppTexts()) {
        // Both columns go through the same checks, so a break written in the wrong form in one
        // language is reported even when the other is right.
        for (std::string_view s : {std::string_view(text.Cn), std::string_view(text.En)}) {
            EXPECT_TRUE(p7::Utf8ToGbk(s).has_value()) << text.Key;
            EXPECT_FALSE(s.empty()) << text.Key;
            const bool crlf = s.find("\r\n") != std::string_view::npos;
            const bool slashes = s.find("///") != std::string_view::npos;
            // A line break is CR LF in lbl_H_ help, "///" in Hint_ help, and nowhere else.
            if (startsWith(text.Key, "lang_lbl_H_")) {
                // These texts may hold CR LF but not the slashes, which the language file uses as
                // its own sign for a line break.
                EXPECT_FALSE(slashes) << text.Key;
            } else if (startsWith(text.Key, "lang_Hint_")) {
                EXPECT_EQ(s.find_first_of("\r\n"), std::string_view::npos) << text.Key;
            } else {
                EXPECT_FALSE(crlf || slashes) << text.Key;
                // The check before this one finds only the pair and the slashes; this one also
                // catches a CR or an LF that stands alone.
                EXPECT_EQ(s.find_first_of("\r\n"), std::string_view::npos) << text.Key;
            }
            if (crlf) {
                std::string rest(s);
                // With the pairs erased, a CR or LF that is left had no partner: "a\r\nb\rc"
                // becomes "ab\rc" and fails.
                for (std::size_t p; (p = rest.find("\r\n")) != std::string::npos;)
                    rest.erase(p, 2);
                EXPECT_EQ(rest.find_first_of("\r\n"), std::string::npos) << "lone break: " << text.Key;
            }
        }
    }
    // The loop above only forbids the wrong kind of break and would pass on texts without breaks.
    // These keys prove that each family does use its own form.
    for (const char* key : {"lang_lbl_H_AddrType", "lang_lbl_H_FlowControl", "lang_lbl_H_UARTTime"})
        EXPECT_NE(std::string_view(find(key)->En).find("\r\n"), std::string_view::npos) << key;
    for (const char* key : {"lang_Hint_DeIP", "lang_Hint_BaudRate", "lang_Hint_ModuleWork"})
        EXPECT_NE(std::string_view(find(key)->Cn).find("///"), std::string_view::npos) << key;
}

TEST(AppTextTable, TheMakersEntriesComeFromTheBuild)
{
    const AppText* description = find("lang_About_Description");
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(startsWith(description->Cn, "说明："));
    EXPECT_TRUE(startsWith(description->En, "Instruction:  "));
    // Being longer than its label shows that some description follows it, without tying the test
    // to the wording the build supplies.
    EXPECT_GT(std::string_view(description->En).size(), std::string_view("Instruction:  ").size());
    // Contact details are not translated, so both columns have to hold the same text.
    EXPECT_STREQ(find("lang_About_Tel")->Cn, find("lang_About_Tel")->En);
    EXPECT_STREQ(find("lang_About_Email")->Cn, find("lang_About_Email")->En);
    EXPECT_NE(std::string_view(find("lang_About_Email")->En).find('@'), std::string_view::npos);
    for (const char* key : {"lang_Menu_DownUrl", "lang_About_Website"}) {
        EXPECT_TRUE(startsWith(find(key)->Cn, "http")) << key;
        EXPECT_TRUE(startsWith(find(key)->En, "http")) << key;
    }
}

// The language state these tests use belongs to the whole process, not to the fixture. TearDown
// frees it after each test, also after a failed ASSERT, so that no table or chosen language
// reaches the next one. It runs before dir is destroyed and its folder removed.
class GetLangTextTest : public ::testing::Test {
protected:
    void TearDown() override { p7::FreeAppLang(); }
    fs::path folder() const { return fs::path(dir.path().toStdString()); }
    QTemporaryDir dir;
};

TEST_F(GetLangTextTest, AnswersInTheChosenLanguageAndFallsBackToTheKey)
{
    ASSERT_TRUE(dir.isValid());
    // The folder is new and empty, so this start has to write the file; a second start in the same
    // folder would read it instead.
    EXPECT_EQ(p7::InitAppLang(folder()), p7::LangFileOutcome::Created);
    EXPECT_TRUE(fs::exists(folder() / "P7Lang.txt"));
    EXPECT_EQ(p7::CurrentUiLanguage(), p7::UiLanguage::English);
    EXPECT_EQ(p7::GetLangText("lang_ts_OK"), " OK ");
    EXPECT_EQ(p7::GetLangText("lang_lbl_PDS"), "Parity/Data/Stop");
    // The table holds this break as CR LF. It is written to the file as "///" and comes back as a
    // single line feed.
    EXPECT_EQ(p7::GetLangText("lang_lbl_H_AddrType"),
              "Static IP: the module uses a fixed address\nDHCP: the module gets its address from the router");
    EXPECT_EQ(p7::GetLangText("lang_NoSuchKey"), "lang_NoSuchKey");

    p7::SetUiLanguage(p7::UiLanguage::Chinese);
    EXPECT_EQ(p7::CurrentUiLanguage(), p7::UiLanguage::Chinese);
    EXPECT_EQ(p7::GetLangText("lang_ts_OK"), "完成");
    // The argument here is an English text, not a key: texts of either column are looked up too,
    // and the answer is in the current language.
    EXPECT_EQ(p7::GetLangText(" Upgrade time out!"), " 升级超时！");
    EXPECT_EQ(p7::GetLangText("lang_Lbl_PDS"), "校验/数据/停止");

    p7::FreeAppLang();
    // Without a table the argument comes back unchanged, and the language returns to English
    // although Chinese was chosen above.
    EXPECT_EQ(p7::GetLangText("lang_ts_OK"), "lang_ts_OK");
    EXPECT_EQ(p7::CurrentUiLanguage(), p7::UiLanguage::English);
}

TEST_F(GetLangTextTest, EditsOfTheFileShowAtTheNextStart)
{
    ASSERT_TRUE(dir.isValid());
    const fs::path file = folder() / "P7Lang.txt";
    // This first call writes the file; its bytes are then kept as the unedited original for both
    // rewrites.
    p7::InitAppLang(folder());
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();

    // The file is searched as bytes, so the line has to be GBK as well. Its CR LF is included so
    // that a replacement exchanges the whole line.
    const std::string line = p7::Utf8ToGbk("lang_btn_Search|搜索设备|Search Device\r\n").value();
    const std::size_t at = bytes.find(line);
    ASSERT_NE(at, std::string::npos);
    // Each call starts again from the original bytes, so the offset stays right and the second
    // edit does not build on the first.
    auto rewrite = [&](const std::string& replacement) {
        std::string edited = bytes;
        edited.replace(at, line.size(), p7::Utf8ToGbk(replacement).value());
        // The unnamed stream is closed at the end of this statement, so the edit is on disk before
        // InitAppLang reads it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << edited;
        p7::InitAppLang(folder());
    };

    rewrite("lang_btn_Search|搜索设备|Find Modules\r\n");
    EXPECT_EQ(p7::GetLangText("lang_btn_Search"), "Find Modules");
    rewrite("lang_btn_Renamed|搜索设备|Find Modules\r\n");
    // With the key renamed in the file, the lookup finds no file entry for it and falls back to
    // the built-in text.
    EXPECT_EQ(p7::GetLangText("lang_btn_Search"), "Search Device");
}

TEST_F(GetLangTextTest, BuiltInOnlyTouchesNoFile)
{
    p7::InitBuiltInAppLang();
    EXPECT_EQ(p7::GetLangText("lang_Hint_UpTimeOut"), " Upgrade time out!");
    // Entries from a file are kept apart from the built-in ones, so an empty list shows that the
    // answer above came from the table alone.
    EXPECT_TRUE(p7::LangList->fileEntries().empty());
}

TEST(ParseUiLanguage, NamesEitherLanguage)
{
    using p7::UiLanguage;
    // Letter case is ignored but nothing is trimmed, so "zh " with its blank is no language. An
    // unknown name gives nullopt rather than a default, which leaves the choice to the caller.
    const std::pair<const char*, std::optional<UiLanguage>> cases[] = {
        {"en", UiLanguage::English}, {"EN", UiLanguage::English}, {"english", UiLanguage::English},
        {"zh", UiLanguage::Chinese}, {"cn", UiLanguage::Chinese}, {"Chinese", UiLanguage::Chinese},
        {"", std::nullopt},          {"fr", std::nullopt},       {"zh ", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(p7::ParseUiLanguage(name), expected) << '"' << name << '"';
}

}  // namespace
