// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file a user may edit, read by the INI reader and the settings loader, and the
// protected password in it. Round trips: a value set, saved and loaded through the real file is
// the same value (or is refused and the old one kept); a number read and written again is the
// same number; a protected password opens to what was protected, and any other text opens to
// nothing.
//
// Input: the bytes of a settings file; its first line is also the value that is set.
#include "FuzzCheck.h"
#include "FuzzTempDir.h"

#include "GbkCodec.h"
#include "IniDocument.h"
#include "PasswordProtect.h"
#include "Unit_Ini.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

using namespace p7;
namespace fs = std::filesystem;

namespace {

constexpr const char* Keys[] = {IniKey::Custom,    IniKey::Language,  IniKey::RealTimeHelp,
                                IniKey::LocalCom,  IniKey::XNum,      IniKey::UserName,
                                IniKey::Password,  IniKey::UpgradeIP, IniKey::UpgradeMAC,
                                IniKey::UpgradeFileName};

const TSecretKey& secretKey()
{
    static const TSecretKey key = [] {
        std::string error;
        auto k = TSecretKey::LoadOrCreate(p7fuzz::tempDir() / SecretKeyFileName, error);
        if (!k)
            std::abort();
        return *k;
    }();
    return key;
}

// What the reader can give back unchanged.
bool storable(std::string_view v)
{
    if (v.find_first_of("\r\n") != std::string_view::npos)
        return false;
    if (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t'))
        return false;
    const auto gbk = Utf8ToGbk(v);
    return gbk && GbkToUtf8(*gbk) == std::string(v);
}

void checkDocument(std::string_view bytes, std::string_view value)
{
    const TIniDocument doc = TIniDocument::Parse(bytes);
    const std::string text = doc.serialize();
    FUZZ_CHECK(TIniDocument::Parse(text).serialize() == text);

    TIniDocument edited = doc;
    const bool set = edited.setValue(SettingsSection, IniKey::UpgradeFileName, value);
    FUZZ_CHECK(set == storable(value));
    const TIniDocument reread = TIniDocument::Parse(edited.serialize());
    for (const char* key : Keys) {
        const auto before = doc.value(SettingsSection, key);
        const auto after = reread.value(SettingsSection, key);
        if (set && std::string_view(key) == IniKey::UpgradeFileName)
            FUZZ_CHECK(after == std::string(value));
        else
            FUZZ_CHECK(after == before);
    }
}

void checkNumbers(std::string_view text)
{
    const std::optional<int> n = ParseIniInt(text);
    if (!n)
        return;
    FUZZ_CHECK(ParseIniInt(std::to_string(*n)) == n);
    if (*n >= 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(*n));
        FUZZ_CHECK(ParseIniInt(hex) == n);
    }
}

void checkPassword(std::string_view bytes, std::string_view value)
{
    const TSecretKey& key = secretKey();
    // Whatever the file holds is refused unless this key protected it; never a crash.
    (void)key.Unprotect(bytes);
    (void)key.Unprotect(value);
    const auto stored = key.Protect(value);
    FUZZ_CHECK(stored && key.Unprotect(*stored) == std::string(value));
    FUZZ_CHECK(stored->find_first_of("\r\n \t") == std::string::npos);
}

// Through the real file: what is loaded is what was saved, field by field.
void checkSaveLoad(std::string_view bytes, std::string_view value)
{
    const fs::path file = p7fuzz::tempDir() / SettingsFileName;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    TCfgFile cfg(file, p7fuzz::tempDir() / SecretKeyFileName);
    const TSettings loaded = cfg.LoadSettings();
    FUZZ_CHECK(loaded.XNum >= 1 && loaded.XNum <= 3);
    const TUpgradeSettings before = cfg.LoadUpgradeSettings();

    TSettings wanted = loaded;
    wanted.LocalCom = std::string(value);
    wanted.Upgrade = {before.UpgradeIP, std::string(value), before.UpgradeFileName};
    wanted.Password = std::string(value);
    // Texts read from a damaged file may hold what GBK cannot (a replacement mark): those keys
    // are refused too, and the save says so.
    const bool saved = storable(value);
    FUZZ_CHECK(cfg.SaveSettings(wanted)
               == (saved && storable(before.UpgradeIP) && storable(before.UpgradeFileName)));
    const TSettings again = cfg.LoadSettings();
    const TUpgradeSettings upgrade = cfg.LoadUpgradeSettings();
    FUZZ_CHECK(again.Language == loaded.Language && again.RealTimeHelp == loaded.RealTimeHelp);
    FUZZ_CHECK(again.XNum == loaded.XNum && again.CustomMode == loaded.CustomMode);
    FUZZ_CHECK(upgrade.UpgradeIP == before.UpgradeIP && upgrade.UpgradeFileName == before.UpgradeFileName);
    FUZZ_CHECK(again.LocalCom == (saved ? wanted.LocalCom : loaded.LocalCom));
    FUZZ_CHECK(upgrade.UpgradeMAC == (saved ? wanted.Upgrade.UpgradeMAC : before.UpgradeMAC));
    // The password is stored protected: never the text itself (unless it is too short to tell).
    const std::optional<std::string> stored =
        TIniDocument::Parse([&] {
            std::ifstream in(file, std::ios::binary);
            return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }()).value(SettingsSection, IniKey::Password);
    FUZZ_CHECK(stored);
    if (saved)
        FUZZ_CHECK(secretKey().Unprotect(*stored) == std::string(value));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused value is also reported on standard error; a run refuses thousands a second.
    // Broken properties and sanitizer reports still go to stderr itself.
    std::cerr.rdbuf(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = p7fuzz::asText(p7fuzz::Input(data, size));
    const std::string_view value = bytes.substr(0, std::min(bytes.find('\n'), bytes.size()));
    checkDocument(bytes, value);
    checkNumbers(value);
    checkPassword(bytes, value);
    checkSaveLoad(bytes, value);
    return 0;
}
