// SPDX-License-Identifier: GPL-3.0-or-later
// P7Cfg.ini through TCfgFile: defaults, forms of values, the order of a new file, what is kept,
// the protected password and a save that cannot complete.
#include "FileSizeLimit.h"
#include "GbkCodec.h"
#include "PasswordProtect.h"
#include "Unit_Baselang.h"
#include "Unit_Ini.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

using p7::TCfgFile;
using p7::TSettings;

// Runs TCfgFile against real files in a temporary folder and compares both the settings it loads
// and the raw bytes it leaves on disk. Tests either write an INI file by hand and load it, or save
// the sample settings and take the file apart line by line. The key lies in a folder of its own
// beside the INI file, so a test can remove or spoil it separately. Files are read and written in
// binary, as CR LF and the GBK bytes are part of what is checked.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed when the statement ends and the next load
// sees the whole text.
void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Splits at CR LF and keeps empty lines: "A", an empty line and "B" give three entries. Text after
// the last CR LF is not returned but leaves pos short of the size, which fails the check below.
std::vector<std::string> lines(const std::string& bytes)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (std::size_t end; (end = bytes.find("\r\n", pos)) != std::string::npos; pos = end + 2)
        out.push_back(bytes.substr(pos, end - pos));
    EXPECT_EQ(pos, bytes.size()) << "every line ends in CR LF";
    return out;
}

// Help, port and XNum differ from their defaults, so a value lost on the way shows up as its
// default. The file name has Chinese characters, so a save must also pass through GBK.
TSettings sample()
{
    TSettings s;
    s.Language = true;
    s.RealTimeHelp = false;
    s.LocalCom = "/dev/ttyUSB0";
    s.XNum = 3;
    s.UserName = "user1";
    s.Password = "s3cRt";
    s.Upgrade = {"10.77.1.5", "00 11 22 33 44 55", "/srv/固件/x.bin"};
    return s;
}

class SettingsTest : public ::testing::Test {
protected:
    fs::path folder() const { return fs::path(dir.path().toStdString()); }
    fs::path ini() const { return folder() / "P7Cfg.ini"; }
    // Each call makes a new object, so a test that reads lastError must keep the one it saved
    // with.
    TCfgFile cfg() const { return TCfgFile::InFolders({folder(), folder() / "keys"}); }
    QTemporaryDir dir;
};

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndCreatesNothing)
{
    ASSERT_TRUE(dir.isValid());
    const TSettings s = cfg().LoadSettings();
    EXPECT_FALSE(s.CustomMode);
    // The default language follows the machine the test runs on, so the expected value is asked
    // for, not fixed.
    EXPECT_EQ(s.Language, p7::TLangList::IsSystemChinese());
    EXPECT_TRUE(s.RealTimeHelp);
    EXPECT_EQ(s.LocalCom, "COM1");
    EXPECT_EQ(s.XNum, 1);
    EXPECT_EQ(cfg().LoadUpgradeSettings(), p7::TUpgradeSettings{});
    EXPECT_FALSE(fs::exists(ini()));
}

TEST_F(SettingsTest, ValuesOfEachFormAndBadValuesFallBackToTheirDefault)
{
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* body;  // lines of the System section
        bool custom, chinese, help;
        const char* com;
        int xnum;
    };
    const bool sys = p7::TLangList::IsSystemChinese();
    // A row sets one or two keys and expects defaults for the rest. Switches are true for a number
    // other than 0, so 0x10 (16) turns Chinese on, while text that is no number gives the default.
    // XNum takes 2 and 3, but 0 and 7 fall back to 1 although they parse.
    const Case cases[] = {
        {"Language=0\r\n", false, false, true, "COM1", 1},
        {"Language=5\r\n", false, true, true, "COM1", 1},
        {"language=0x10\r\n", false, true, true, "COM1", 1},
        {"Language=yes\r\n", false, sys, true, "COM1", 1},
        {"Language=\r\n", false, sys, true, "COM1", 1},
        {"Custom=1\r\nRealTimeHelp=0\r\n", true, sys, false, "COM1", 1},
        {"Custom=abc\r\nRealTimeHelp=-1\r\n", false, sys, true, "COM1", 1},
        {"LocalCom=  COM3  \r\n", false, sys, true, "COM3", 1},
        {"LocalCom=\r\n", false, sys, true, "", 1},  // present but empty: empty
        {"XNum=2\r\n", false, sys, true, "COM1", 2},
        {"XNum=0x3\r\n", false, sys, true, "COM1", 3},
        {"XNum=7\r\n", false, sys, true, "COM1", 1},
        {"XNum=0\r\n", false, sys, true, "COM1", 1},
        {"XNum=two\r\n", false, sys, true, "COM1", 1},
    };
    for (const Case& c : cases) {
        // The section name is in lower case on purpose: it must match without case. The file is
        // cut to nothing first, so no key of the previous row remains.
        writeBytes(ini(), std::string("[system]\r\n") + c.body);
        const TSettings s = cfg().LoadSettings();
        EXPECT_EQ(s.CustomMode, c.custom) << c.body;
        EXPECT_EQ(s.Language, c.chinese) << c.body;
        EXPECT_EQ(s.RealTimeHelp, c.help) << c.body;
        EXPECT_EQ(s.LocalCom, c.com) << c.body;
        EXPECT_EQ(s.XNum, c.xnum) << c.body;
    }
}

TEST_F(SettingsTest, ANewFileHoldsTheKeysInOrderWithoutCustomAndNoClearPassword)
{
    ASSERT_TRUE(dir.isValid());
    TCfgFile file = cfg();
    ASSERT_TRUE(file.SaveSettings(sample())) << file.lastError();

    const std::string bytes = readBytes(ini());
    const std::vector<std::string> got = lines(bytes);
    ASSERT_EQ(got.size(), 10u);
    // Nine of the ten lines; the tenth, the file name, is compared in its GBK form after the loop.
    const char* expected[] = {"[System]",          "Language=1",    "RealTimeHelp=0",
                              "LocalCom=/dev/ttyUSB0", "XNum=3",    "UserName=user1",
                              "Password=",         "UpgradeIP=10.77.1.5",
                              "UpgradeMAC=00 11 22 33 44 55"};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // The protected text differs from save to save, so only the start of the line can be
        // compared.
        if (std::string(expected[i]) == "Password=")
            EXPECT_EQ(got[i].rfind("Password=", 0), 0u);
        else
            EXPECT_EQ(got[i], expected[i]);
    }
    EXPECT_EQ(got[9], p7::Utf8ToGbk("UpgradeFileName=/srv/固件/x.bin").value());
    EXPECT_EQ(bytes.find("s3cRt"), std::string::npos);
    EXPECT_EQ(bytes.find("Custom"), std::string::npos);

    // The stored form opens with the user's key, and only with it.
    const std::string stored = got[6].substr(std::string("Password=").size());
    std::string error;
    const auto key = p7::TSecretKey::LoadOrCreate(folder() / "keys" / p7::SecretKeyFileName, error);
    ASSERT_TRUE(key) << error;
    EXPECT_EQ(key->Unprotect(stored), "s3cRt");
    // No such file exists yet, so this makes a second key, which must not open what the first one
    // protected.
    const auto otherKey = p7::TSecretKey::LoadOrCreate(folder() / "other.key", error);
    ASSERT_TRUE(otherKey) << error;
    EXPECT_EQ(otherKey->Unprotect(stored), std::nullopt);
    // The mask drops bits such as set-user-ID, which leaves the plain permissions: 0600 for the
    // key and 0700 for its folder.
    EXPECT_EQ(fs::status(folder() / "keys" / p7::SecretKeyFileName).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(folder() / "keys").permissions() & fs::perms::all, fs::perms::owner_all);

    // Read back as written, the login included; the upgrade keys belong to the upgrade window.
    TSettings loaded = file.LoadSettings();
    TSettings want = sample();
    // Saving does not need this flag; loading sets it once the password has opened.
    want.LoginStored = true;
    want.Upgrade = {};
    EXPECT_EQ(loaded, want);
    EXPECT_EQ(file.LoadUpgradeSettings(), sample().Upgrade);

    // A second save protects afresh (new nonce) and still never in the clear.
    ASSERT_TRUE(file.SaveSettings(sample()));
    EXPECT_NE(lines(readBytes(ini()))[6], got[6]);
}

// The login comes back only whole: both keys present and the password opened by this user's key;
// anything less starts with the factory login (LoginStored false, both fields empty).
TEST_F(SettingsTest, TheStoredLoginIsReadBackOnlyWhenItOpensWithTheUsersKey)
{
    // The damage is done between the save and the load; an empty function means none and must not
    // be called, as that would throw.
    const struct {
        const char* name;
        std::string user;
        std::string password;
        std::function<void(const fs::path& ini, const fs::path& keys)> damage;
        bool stored;
    } cases[] = {
        {"as saved", "admin", "1234", {}, true},
        {"an empty password is a login too", "ab", "", {}, true},
        {"non-ASCII user name", "用户", "pw", {}, true},
        {"key file gone", "admin", "1234", [](const fs::path&, const fs::path& keys) { fs::remove_all(keys); }, false},
        {"password key missing",
         "admin", "1234",
         [](const fs::path& ini, const fs::path&) {
             std::string bytes = readBytes(ini);
             const auto at = bytes.find("Password=");
             // Takes out the whole line with its CR LF. For "Password=abc" at 40 the line end is
             // found at 52, so 52 + 2 - 40 = 14 bytes go.
             bytes.erase(at, bytes.find("\r\n", at) + 2 - at);
             writeBytes(ini, bytes);
         },
         false},
        {"password in the clear", "admin", "1234",
         [](const fs::path& ini, const fs::path&) {
             std::string bytes = readBytes(ini);
             // The 9 skips "Password=", so only the value is replaced and the line end stays. Even
             // the right password is refused in this form.
             const auto at = bytes.find("Password=") + 9;
             bytes.replace(at, bytes.find("\r\n", at) - at, "1234");
             writeBytes(ini, bytes);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that no key or file of the previous one can make a damaged
        // case pass.
        QTemporaryDir own;
        const fs::path folder(own.path().toStdString());
        TCfgFile file = TCfgFile::InFolders({folder, folder / "keys"});
        TSettings s = sample();
        s.UserName = c.user;
        s.Password = c.password;
        ASSERT_TRUE(file.SaveSettings(s)) << file.lastError();
        if (c.damage)
            c.damage(folder / "P7Cfg.ini", folder / "keys");
        const bool hadKey = fs::exists(folder / "keys");
        const TSettings loaded = file.LoadSettings();
        EXPECT_EQ(loaded.LoginStored, c.stored);
        // The user name can still be read from the file in the damaged cases, but it is dropped
        // along with the password.
        EXPECT_EQ(loaded.UserName, c.stored ? c.user : "");
        EXPECT_EQ(loaded.Password, c.stored ? c.password : "");
        EXPECT_EQ(fs::exists(folder / "keys"), hadKey);  // reading never makes a key
    }
}

TEST_F(SettingsTest, UnknownSectionsKeysAndCustomAreKeptInTheirPlaces)
{
    ASSERT_TRUE(dir.isValid());
    const std::string before =
        "[Window]\r\nLeft=10\r\n\r\n[System]\r\nCustom=1\r\nxnum=2\r\nNote=备注\r\n;comment\r\n";
    writeBytes(ini(), p7::Utf8ToGbk(before).value());
    TCfgFile file = cfg();
    ASSERT_TRUE(file.SaveSettings(sample())) << file.lastError();
    const std::vector<std::string> got = lines(readBytes(ini()));
    // Eight lines were there before. Of the nine keys a save writes, XNum is changed in place, so
    // eight are added: 8 + 8 = 16.
    ASSERT_EQ(got.size(), 16u);
    EXPECT_EQ(got[0], "[Window]");
    EXPECT_EQ(got[1], "Left=10");
    EXPECT_EQ(got[2], "");
    EXPECT_EQ(got[3], "[System]");
    EXPECT_EQ(got[4], "Custom=1");
    EXPECT_EQ(got[5], "xnum=3");
    EXPECT_EQ(got[6], p7::Utf8ToGbk("Note=备注").value());
    EXPECT_EQ(got[7], ";comment");
    // New keys follow the last line of the section, even when that line is a comment.
    EXPECT_EQ(got[8], "Language=1");
    EXPECT_EQ(got[15], p7::Utf8ToGbk("UpgradeFileName=/srv/固件/x.bin").value());
    // The sample has CustomMode off, yet the file's Custom=1 stays: a save does not write this
    // key.
    EXPECT_TRUE(file.LoadSettings().CustomMode);
}

TEST_F(SettingsTest, SaveLanguageWritesThatKeyAlone)
{
    ASSERT_TRUE(dir.isValid());
    writeBytes(ini(), "[System]\r\nLanguage=0\r\nXNum=2\r\n");
    TCfgFile file = cfg();
    ASSERT_TRUE(file.SaveLanguage(true));
    EXPECT_EQ(readBytes(ini()), "[System]\r\nLanguage=1\r\nXNum=2\r\n");
    ASSERT_TRUE(file.SaveLanguage(false));
    EXPECT_FALSE(file.LoadSettings().Language);
    EXPECT_FALSE(fs::exists(folder() / "keys")) << "no key needed for the language";
}

TEST_F(SettingsTest, AValueThatCannotBeStoredKeepsItsOldValueAndIsReported)
{
    ASSERT_TRUE(dir.isValid());
    TCfgFile file = cfg();
    ASSERT_TRUE(file.SaveSettings(sample()));
    TSettings s = sample();
    // Written as it is, the part after the line break would become a Custom key of its own.
    s.Upgrade.UpgradeFileName = "evil.bin\nCustom=1";
    s.XNum = 2;
    EXPECT_FALSE(file.SaveSettings(s));
    EXPECT_NE(file.lastError().find("UpgradeFileName"), std::string::npos) << file.lastError();
    EXPECT_EQ(file.LoadUpgradeSettings().UpgradeFileName, "/srv/固件/x.bin");
    // The save returned false, but the values that could be stored did reach the file.
    EXPECT_EQ(file.LoadSettings().XNum, 2);
    EXPECT_FALSE(file.LoadSettings().CustomMode);
}

TEST_F(SettingsTest, AnUnusableKeyNeverPutsThePasswordInTheClear)
{
    ASSERT_TRUE(dir.isValid());
    fs::create_directories(folder() / "keys");
    writeBytes(folder() / "keys" / p7::SecretKeyFileName, "short");
    TCfgFile file = cfg();
    EXPECT_FALSE(file.SaveSettings(sample()));
    EXPECT_NE(file.lastError().find("Password"), std::string::npos) << file.lastError();
    const std::string bytes = readBytes(ini());
    EXPECT_EQ(bytes.find("s3cRt"), std::string::npos);
    // Without a usable key the line is left out altogether, not written with an empty value.
    EXPECT_EQ(bytes.find("Password"), std::string::npos);
    EXPECT_NE(bytes.find("XNum=3"), std::string::npos) << "the other keys are saved";
    EXPECT_EQ(readBytes(folder() / "keys" / p7::SecretKeyFileName), "short") << "never replaced";
}

TEST_F(SettingsTest, ASaveThatCannotCompleteLeavesTheOldFileIntact)
{
    ASSERT_TRUE(dir.isValid());
    TCfgFile file = cfg();
    ASSERT_TRUE(file.SaveSettings(sample()));  // also makes the key
    const std::string before = readBytes(ini());
    TSettings bigger = sample();
    bigger.Upgrade.UpgradeFileName = std::string(300, 'x');
    {
        // Room for a few bytes only, as on a full disk.
        FileSizeLimit limit(64);
        // The saved sample is already longer than 64 bytes, so writing the language alone does not
        // fit either, as it writes the whole file again.
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(file.SaveSettings(bigger));
        EXPECT_FALSE(file.SaveLanguage(false));
    }
    EXPECT_NE(file.lastError().find("not saved"), std::string::npos) << file.lastError();
    EXPECT_EQ(readBytes(ini()), before);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order; sorted by byte, the capital P comes before the k.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"P7Cfg.ini", "keys"})) << "no temporary files left";
}

// Settings kept nowhere on purpose (P7Cfg.ini made /dev/null): the save goes to the device, which
// stays a device. The node is the test's own; a user who may not make one skips.
TEST_F(SettingsTest, ASettingsFileThatIsADeviceIsNeitherReadNorReplaced)
{
    // A device is no settings file: it is not read (it may never end), so nothing is saved over
    // it either, which would lose what it held; the reason says what it is.
    ASSERT_TRUE(dir.isValid());
    if (::mknod(ini().c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "this user may not make device nodes";
    TCfgFile file = cfg();
    EXPECT_FALSE(file.SaveSettings(sample()));
    EXPECT_NE(file.lastError().find("a device, not a file"), std::string::npos) << file.lastError();
    EXPECT_FALSE(file.SaveLanguage(true));
    EXPECT_TRUE(fs::is_character_file(ini()));
    std::string error;
    EXPECT_EQ(file.LoadSettings(&error).LocalCom, p7::DefaultLocalCom);
    EXPECT_NE(error.find("a device, not a file"), std::string::npos) << error;
}

TEST_F(SettingsTest, ASettingsPathThatIsNoFileGivesDefaultsAndAnError)
{
    ASSERT_TRUE(dir.isValid());
    // A folder under the file's name can be neither read nor written as a file, even by root.
    fs::create_directory(ini());
    TCfgFile file = cfg();
    // The reasons go to the caller, which shows them; the settings file prints nothing itself.
    testing::internal::CaptureStderr();
    std::string loadError = "stale";
    std::string upgradeError = "stale";
    EXPECT_EQ(file.LoadSettings(&loadError).LocalCom, p7::DefaultLocalCom);
    EXPECT_EQ(file.LoadUpgradeSettings(&upgradeError), p7::TUpgradeSettings{});
    // The error pointer may be left out; the failure must then still give defaults and print
    // nothing.
    EXPECT_EQ(file.LoadSettings().XNum, 1);
    EXPECT_FALSE(file.SaveSettings(sample()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const std::string& error : {loadError, upgradeError, file.lastError()})
        EXPECT_NE(error.find(ini().string()), std::string::npos) << error;
    EXPECT_NE(loadError.find("default settings"), std::string::npos) << loadError;
    EXPECT_NE(upgradeError.find("start empty"), std::string::npos) << upgradeError;
    EXPECT_TRUE(fs::is_directory(ini()));

    // A readable file, or none at all, leaves nothing to report.
    fs::remove(ini());
    // The first pass runs without a file and the second with the one saved at the end of the
    // first. The old text in both strings shows that a load without trouble clears them.
    for (int pass = 0; pass < 2; ++pass) {
        loadError = upgradeError = "stale";
        (void)file.LoadSettings(&loadError);
        (void)file.LoadUpgradeSettings(&upgradeError);
        EXPECT_EQ(loadError, "");
        EXPECT_EQ(upgradeError, "");
        ASSERT_TRUE(file.SaveSettings(sample())) << file.lastError();
    }
}

}  // namespace

TEST_F(SettingsTest, TheWindowsSizeAndLastFolderRoundTripBesideTheOtherKeys)
{
    ASSERT_TRUE(dir.isValid());
    writeBytes(ini(), "[System]\r\nLanguage=1\r\nXNum=2\r\n");
    TCfgFile file = cfg();
    EXPECT_EQ(file.LoadWindowSettings(), p7::TWindowSettings{}) << "a file of an earlier version";
    const p7::TWindowSettings window{700, 820, true, {400, 300}, "/home/tech/日志"};
    ASSERT_TRUE(file.SaveWindowSettings(window)) << file.lastError();
    EXPECT_EQ(file.LoadWindowSettings(), window);
    ASSERT_TRUE(file.SaveSettings(sample())) << file.lastError();
    EXPECT_EQ(file.LoadWindowSettings(), window) << "the other keys' save keeps [Window]";
    EXPECT_EQ(file.LoadSettings().XNum, 3);
    const std::vector<std::string> got = lines(readBytes(ini()));
    EXPECT_NE(std::find(got.begin(), got.end(), "Split=400,300"), got.end());
}
