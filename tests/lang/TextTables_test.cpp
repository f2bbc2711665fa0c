// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own text tables (TextTable.h): every key has both languages and a form the
// language file can hold, no key is taken twice, and a line of the language file reaches the
// texts of the windows, of p7ctl and of the operations.
#include "AddressRefusalTexts.h"
#include "AssignTexts.h"
#include "BackupsWindow.h"
#include "BackupCtlTexts.h"
#include "BackupTexts.h"
#include "CtlTexts.h"
#include "ExporterCtlTexts.h"
#include "FieldRules.h"
#include "FileReader.h"
#include "FileReaderTexts.h"
#include "FleetTexts.h"
#include "FreshTexts.h"
#include "GbkCodec.h"
#include "HistoryTexts.h"
#include "HistoryWindow.h"
#include "OwnCaptions.h"
#include "OwnTexts.h"
#include "ProbeTexts.h"
#include "ProfileTexts.h"
#include "ItemLineTexts.h"
#include "RangeLineTexts.h"
#include "RangeSearchLines.h"
#include "RangeTexts.h"
#include "RecordTexts.h"
#include "SetLoginDialog.h"
#include "SurveyTexts.h"
#include "TextTable.h"
#include "Unit_AppLang.h"
#include "UpgradeNoteTexts.h"
#include "WindowTexts.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

struct Listed {
    const char* name;
    std::function<p7::TextTableView()> view;
};

const std::vector<Listed>& allTables()
{
    static const std::vector<Listed> tables = {
        {"OwnTexts", p7::ownTextTable},
        {"WindowTexts", p7::windowTextTable},
        {"RangeTexts", p7::rangeTextTable},
        {"FreshTexts", p7::freshTextTable},
        {"RecordTexts", p7::recordTextTable},
        {"HistoryTexts", p7::historyTextTable},
        {"HistoryTexts keys", p7::historyKeyTextTable},
        {"OwnCaptions", p7::ownCaptionTable},
        {"FieldRules", p7::fieldRuleTable},
        {"AssignTexts", p7::assignTextTable},
        {"FleetTexts", p7::fleetTextTable},
        {"AddressRefusalTexts", p7::addressRefusalTextTable},
        {"ProfileTexts", p7::profile::profileTextTable},
        {"CtlTexts", p7ctl::ctlTextTable},
        {"BackupTexts", p7::backupTextTable},
        {"BackupCtlTexts", p7ctl::backupCtlTextTable},
        {"ExporterCtlTexts", p7ctl::exporterCtlTextTable},
        {"SurveyTexts", p7ctl::surveyTextTable},
        {"ProbeTexts", p7::exporter::probeTextTable},
        {"FileReaderTexts", p7::fileReaderTextTable},
        {"UpgradeNoteTexts", p7::upgradeNoteTextTable},
        {"RangeLineTexts", p7::rangeLineTextTable},
        {"ItemLineTexts", p7::itemLineTextTable},
    };
    return tables;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The %1 to %9 a text names.
std::set<char> markers(std::string_view text)
{
    std::set<char> out;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
            out.insert(text[i + 1]);
    return out;
}

TEST(TextTables, EveryKeyHasBothLanguages)
{
    for (const Listed& table : allTables()) {
        const p7::TextTableView view = table.view();
        SCOPED_TRACE(table.name);
        EXPECT_FALSE(view.entries.empty());
        for (const p7::TextTableEntry& e : view.entries) {
            EXPECT_FALSE(e.cn.empty()) << e.key << " has no Chinese text";
            EXPECT_FALSE(e.en.empty()) << e.key << " has no English text";
            EXPECT_EQ(markers(e.cn), markers(e.en)) << e.key << ": the two languages take other values";
        }
        for (const std::string& name : view.withoutText)
            ADD_FAILURE() << name << " has no text in either language";
    }
}

TEST(TextTables, EveryKeyIsOneTheLanguageFileCanHoldAndNoneIsTakenTwice)
{
    std::map<std::string, std::string> taken;  // lower-case key: its table
    for (const p7::AppText& text : p7::AppTexts())
        taken.emplace(lower(text.Key), "the built-in table");
    for (const Listed& table : allTables()) {
        for (const p7::TextTableEntry& e : table.view().entries) {
            EXPECT_TRUE(e.key.starts_with("lang_")) << e.key;
            EXPECT_EQ(p7::EncodeLangKey(e.key), e.key) << e.key;
            EXPECT_TRUE(p7::Utf8ToGbk(e.cn).has_value()) << e.key << ": the Chinese text has no GBK form";
            const auto [at, fresh] = taken.emplace(lower(e.key), table.name);
            EXPECT_TRUE(fresh) << e.key << " of " << table.name << " is a key of " << at->second;
        }
    }
}

TEST(TextTables, KeysNameTheSectionAndTheEnumerator)
{
    std::set<std::string> keys;
    for (const Listed& table : allTables())
        for (const p7::TextTableEntry& e : table.view().entries)
            keys.insert(e.key);
    for (const char* key : {"lang_Fresh_AssignTitle", "lang_Window_ResultsTitleOf", "lang_Ctl_NotFound",
                            "lang_AddressRefusal_Loopback", "lang_FieldRule_StaticIP", "lang_HistoryKey_factory-reset",
                            "lang_chk_Reset", "lang_Profile_NoSuchField", "lang_Backup_WindowTitle",
                            "lang_BackupCtl_NoFolder", "lang_RangeLine_Empty", "lang_FileRead_Folder"})
        EXPECT_TRUE(keys.count(key)) << key;
}

TEST(TextTables, FillingValuesLeavesWhatTheyHoldAndAMarkWithoutValue)
{
    EXPECT_EQ(p7::FillTextArgs(QStringLiteral("%2 of %1, %3"), {QStringLiteral("a%2"), QStringLiteral("b")}),
              QStringLiteral("b of a%2, %3"));
    EXPECT_EQ(p7::FillTextArgs(QStringLiteral("100%"), {QStringLiteral("x")}), QStringLiteral("100%"));
}

class LanguageFileOverride : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const std::string lines = ";a technician's wording\r\n"
                                  "lang_Fresh_SetLoginTitle|设置登录|Change the login\r\n"
                                  "LANG_HISTORY_TITLE|更改记录|Changes\r\n"
                                  "lang_Fresh_AssignStarted|开始分配 %1 个|  Assigning to %1 modules   \r\n"
                                  "lang_Fresh_AssignReady|%1 个模块|%2 modules get one\r\n"
                                  "lang_Range_DialogTitle||Find addresses\r\n"
                                  "lang_Ctl_NotFound|找不到 %1。|No module %1 here.\r\n"
                                  "lang_AddressRefusal_Loopback|%1 是环回地址|%1 is a loopback one\r\n"
                                  "lang_chk_Reset|掉线重启|Reset\r\n"
                                  "lang_BackupCtl_NoFolder|备份无处存放|nowhere to keep backups\r\n"
                                  "lang_RangeLine_Empty|空的|blank\r\n"
                                  "lang_FileRead_Folder|是目录：未读取|a directory: not read\r\n"
                                  "lang_Backup_WindowTitle|备份副本|Kept backups\r\n"
                                  "lang_Backup_NoneKept||Nothing kept yet.\r\n";
        std::ofstream(fs::path(dir.path().toStdString()) / p7::LangFileName, std::ios::binary)
            << p7::Utf8ToGbk(lines).value();
        ASSERT_EQ(p7::InitAppLang(fs::path(dir.path().toStdString())), p7::LangFileOutcome::Read);
    }
    void TearDown() override { p7::FreeAppLang(); }
    QTemporaryDir dir;
};

TEST_F(LanguageFileOverride, ReachesTheNewWindowsInBothLanguages)
{
    p7::SetLoginDialog login(2);
    p7::HistoryWindow history(QString{});
    const fs::path root(dir.path().toStdString());
    p7::BackupsWindow backups(root / "backups", root / "key");
    const auto* backupsStatus = backups.findChild<QLabel*>(QStringLiteral("lbl_BackupsStatus"));
    ASSERT_NE(backupsStatus, nullptr);
    EXPECT_EQ(login.windowTitle(), QStringLiteral("Change the login"));
    EXPECT_EQ(history.windowTitle(), QStringLiteral("Changes"));  // the key's case differs
    EXPECT_EQ(backups.windowTitle(), QStringLiteral("Kept backups"));
    EXPECT_EQ(backupsStatus->text(), QStringLiteral("Nothing kept yet."));

    p7::SetUiLanguage(p7::UiLanguage::Chinese);
    login.applyTexts();
    history.applyTexts();
    EXPECT_EQ(login.windowTitle(), QStringLiteral("设置登录"));
    EXPECT_EQ(history.windowTitle(), QStringLiteral("更改记录"));
    backups.applyTexts();
    backups.reload();
    EXPECT_EQ(backups.windowTitle(), QStringLiteral("备份副本"));
    EXPECT_EQ(backupsStatus->text(), QStringLiteral("尚无备份：每读取一个模块即保留一份。"));  // the table's own
}

TEST_F(LanguageFileOverride, ReachesP7ctlAndTheOperations)
{
    EXPECT_EQ(p7ctl::ctlText(p7ctl::CtlText::NotFound), QStringLiteral("No module %1 here."));
    EXPECT_EQ(p7ctl::backupCtlText(p7ctl::BackupCtlText::NoFolder), QStringLiteral("nowhere to keep backups"));
    EXPECT_EQ(p7::AddressEntryErrorText(p7::AddressEntryError::Empty, false), QStringLiteral("blank"));
    EXPECT_EQ(p7::AddressEntryErrorText(p7::AddressEntryError::Empty, true), QStringLiteral("空的"));
    EXPECT_EQ(p7::NotAFileReason(p7::PathKind::Directory, false), QStringLiteral("a directory: not read"));
    const p7::ModuleAddress loopback{*p7::Ipv4Address::parse("127.0.0.5"), 0xFFFFFF00u, std::nullopt};
    EXPECT_EQ(p7::addressRefusalText(p7::AddressRefusal::Loopback, loopback, false),
              QStringLiteral("127.0.0.5 is a loopback one"));
    EXPECT_EQ(p7::addressRefusalText(p7::AddressRefusal::Loopback, loopback, true), QStringLiteral("127.0.0.5 是环回地址"));
}

TEST_F(LanguageFileOverride, KeepsTheTablesBlanksValuesAndTheOtherLanguage)
{
    // The log line's leading blank stays, the file's blanks at the ends do not.
    EXPECT_EQ(p7::freshText(p7::FreshText::AssignStarted), QStringLiteral(" Assigning to %1 modules"));
    // A text that would drop %1 and show a bare %2: the table's own.
    EXPECT_EQ(p7::freshText(p7::FreshText::AssignReady),
              QStringLiteral("%1 modules get an address; OK reads each module, then writes only its address settings."));
    // A line with an empty Chinese text overrides the English alone.
    EXPECT_EQ(p7::rangeText(p7::RangeText::DialogTitle), QStringLiteral("Find addresses"));
    p7::SetUiLanguage(p7::UiLanguage::Chinese);
    EXPECT_EQ(p7::rangeText(p7::RangeText::DialogTitle), QStringLiteral("搜索地址"));
    EXPECT_EQ(p7::freshText(p7::FreshText::AssignStarted), QStringLiteral(" 开始分配 %1 个"));
    // Keys the file does not name keep the table's texts.
    EXPECT_EQ(p7::freshText(p7::FreshText::AssignTitle), QStringLiteral("分配地址"));
}

}  // namespace
