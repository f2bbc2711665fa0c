// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit_Ini.h"

#include "FileReader.h"
#include "FileWriter.h"
#include "IniDocument.h"
#include "PasswordProtect.h"
#include "QtPath.h"
#include "ShellLogging.h"
#include "Unit_Baselang.h"
#include "Unit_Public.h"

#include <QFile>

#include <charconv>
#include <climits>
#include <variant>
#include <vector>

namespace p7 {

// Info is the lowest level switched on by default, so the qCDebug line in fail() stays silent
// until a logging rule enables debug output for this category.
Q_LOGGING_CATEGORY(lcShell, "p7.shell", QtInfoMsg)

namespace {

constexpr const char* BoolTrue = "1";
constexpr const char* BoolFalse = "0";
constexpr std::string_view HexLead = "0x";

// The whole text must be a number: from_chars stops at the first character it cannot use, so "12a"
// leaves ptr before end and gives nullopt. Empty text fails too, as does a value too large for T.
template <typename T>
std::optional<T> parseWhole(std::string_view text, int base)
{
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

}  // namespace

// Examples: "0x1F" gives 31, "+5" gives 5, "-5" gives -5. Blanks are not skipped, so " 5" gives
// nullopt.
std::optional<int> ParseIniInt(std::string_view text)
{
    // At least one character must follow the lead. "0x" alone goes on to the decimal branch, where
    // parsing stops at the "x" and gives nullopt.
    if (text.size() > HexLead.size() && SameTextIgnoringCase(text.substr(0, HexLead.size()), HexLead)) {
        // Unsigned parsing: no sign may follow "0x".
        const auto value = parseWhole<unsigned long long>(text.substr(HexLead.size()), 16);
        // Checked before the cast, so "0x80000000" (2147483648, one above INT_MAX) is refused
        // instead of turning into a negative int.
        if (!value || *value > static_cast<unsigned long long>(INT_MAX))
            return std::nullopt;
        return static_cast<int>(*value);
    }
    // from_chars accepts a leading "-" but no "+", so the plus is taken off here. Without the
    // second check "+-5" would pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    return parseWhole<int>(text, 10);
}

TCfgFile::TCfgFile(std::filesystem::path settingsFile, std::filesystem::path keyFile)
    : settingsFile_(std::move(settingsFile)), keyFile_(std::move(keyFile))
{
}

TCfgFile TCfgFile::InFolders(const TConfigDirs& dirs)
{
    return TCfgFile(dirs.Files / SettingsFileName, dirs.KeyFolder / SecretKeyFileName);
}

std::optional<std::string> TCfgFile::readFile(std::string& error) const
{
    const QString path = ToQtPath(settingsFile_);
    if (KindOfPath(path) == PathKind::NotThere)
        return std::string();  // the first save creates it
    auto read = ReadSmallFile(path, MaxSettingsFileBytes);
    if (const QString* why = std::get_if<QString>(&read)) {
        error = "cannot read " + settingsFile_.string() + ": " + why->toStdString();
        return std::nullopt;
    }
    return std::get<QByteArray>(read).toStdString();
}

bool TCfgFile::writeFile(const std::string& bytes, std::string& error) const
{
    // Whole or not at all: a crash or a full disk leaves the old file as it was.
    const auto why = WriteWholeFile(ToQtPath(settingsFile_), QByteArray::fromStdString(bytes));
    // The writer returns a reason only when it failed; an empty optional is success.
    if (why)
        error = why->toStdString();
    return !why;
}

// Reasons are appended with "; " between them, so one save can report several keys. Each save
// clears lastError_ first, or old reasons would mix with new ones.
void TCfgFile::fail(const std::string& why)
{
    if (!lastError_.empty())
        lastError_ += "; ";
    lastError_ += why;
    qCDebug(lcShell) << why.c_str();
}

TSettings TCfgFile::LoadSettings(std::string* error) const
{
    std::string why;
    std::optional<std::string> bytes = readFile(why);
    // On success *error is emptied here, whatever the caller left in it; the readLogin call below
    // relies on that.
    if (error)
        *error = bytes ? std::string() : why + "; using the default settings";
    // An empty text parses to a document without keys, so an unreadable file takes the same path
    // to the defaults as a missing one.
    if (!bytes)
        bytes.emplace();
    const TIniDocument doc = TIniDocument::Parse(*bytes);
    auto number = [&](const char* key) -> std::optional<int> {
        const std::optional<std::string> text = doc.value(SettingsSection, key);
        return text ? ParseIniInt(*text) : std::nullopt;
    };
    // Any number but 0 is true, so "2" counts as set; a missing key or a text that is no number
    // gives the fallback.
    auto flag = [&](const char* key, bool fallback) {
        const std::optional<int> value = number(key);
        return value ? *value != 0 : fallback;
    };

    TSettings settings;
    settings.CustomMode = flag(IniKey::Custom, false);
    const std::optional<int> language = number(IniKey::Language);
    settings.Language = language ? *language != 0 : TLangList::IsSystemChinese();
    settings.RealTimeHelp = flag(IniKey::RealTimeHelp, true);
    settings.LocalCom = doc.value(SettingsSection, IniKey::LocalCom).value_or(DefaultLocalCom);
    // Any other model number shows the XA page.
    const int xnum = number(IniKey::XNum).value_or(XNumXA);
    settings.XNum = (xnum == XNumXB || xnum == XNumXC) ? xnum : XNumXA;
    // The login's reason is passed on only while *error is still empty, so it cannot replace the
    // reason the file could not be read.
    readLogin(doc.value(SettingsSection, IniKey::UserName), doc.value(SettingsSection, IniKey::Password),
              settings, error && error->empty() ? error : nullptr);
    return settings;
}

// All or nothing: settings is touched only after the password has been unprotected, so a stored
// user name never appears without its password.
void TCfgFile::readLogin(const std::optional<std::string>& user,
                         const std::optional<std::string>& storedPassword, TSettings& settings,
                         std::string* error) const
{
    if (!user || !storedPassword)
        return;  // never saved: the factory login
    // Reading never creates a key: without one nothing stored can be unprotected.
    std::error_code ec;
    // With an error code exists() does not throw; a path that cannot be examined counts as a
    // missing key.
    if (!std::filesystem::exists(keyFile_, ec)) {
        if (error)
            *error = "no key to read the stored password with (" + keyFile_.string() +
                     "); using the factory login";
        return;
    }
    std::string why;
    const std::optional<TSecretKey> key = TSecretKey::LoadOrCreate(keyFile_, why);
    const std::optional<std::string> password = key ? key->Unprotect(*storedPassword) : std::nullopt;
    if (!password) {
        // Two failures end here: the key could not be loaded (the reason is in why), or it was
        // loaded but did not unprotect the value.
        if (error)
            *error = "the stored password cannot be read back (" +
                     (key ? std::string("not protected with this user's key") : why) +
                     "); using the factory login";
        return;
    }
    settings.UserName = *user;
    settings.Password = *password;
    settings.LoginStored = true;
}

TUpgradeSettings TCfgFile::LoadUpgradeSettings(std::string* error) const
{
    std::string why;
    const std::optional<std::string> bytes = readFile(why);
    if (error)
        *error = bytes ? std::string() : why + "; the upgrade fields start empty";
    if (!bytes)
        return {};
    const TIniDocument doc = TIniDocument::Parse(*bytes);
    TUpgradeSettings upgrade;
    upgrade.UpgradeIP = doc.value(SettingsSection, IniKey::UpgradeIP).value_or("");
    upgrade.UpgradeMAC = doc.value(SettingsSection, IniKey::UpgradeMAC).value_or("");
    upgrade.UpgradeFileName = doc.value(SettingsSection, IniKey::UpgradeFileName).value_or("");
    return upgrade;
}

// Reads the file again, changes one key and writes the whole text back, so the other keys keep
// what the file holds now and not what was loaded at start.
bool TCfgFile::SaveLanguage(bool isChinese)
{
    lastError_.clear();
    std::string error;
    const std::optional<std::string> bytes = readFile(error);
    if (!bytes) {
        fail("language not saved: " + error);
        return false;
    }
    TIniDocument doc = TIniDocument::Parse(*bytes);
    if (!doc.setValue(SettingsSection, IniKey::Language, isChinese ? BoolTrue : BoolFalse)) {
        fail("language not saved");
        return false;
    }
    if (!writeFile(doc.serialize(), error)) {
        fail("language not saved to " + settingsFile_.string() + ": " + error);
        return false;
    }
    return true;
}

// Failures come in two kinds. When the file cannot be read or written the save ends at once; when
// a single key cannot be stored the others are still written, and the result is false with that
// key named.
bool TCfgFile::SaveSettings(const TSettings& settings)
{
    lastError_.clear();
    std::string error;
    const std::optional<std::string> bytes = readFile(error);
    if (!bytes) {
        // Writing anyway would lose whatever the unreadable file holds.
        fail("settings not saved: " + error);
        return false;
    }
    TIniDocument doc = TIniDocument::Parse(*bytes);
    // Held back until the write has succeeded: if it fails, lastError() names only the file, since
    // no key was saved then.
    std::vector<std::string> problems;
    auto set = [&](const char* key, std::string_view value) {
        if (!doc.setValue(SettingsSection, key, value))
            problems.push_back(std::string(key) + " not saved: its text holds a line break, "
                                                  "blanks at an end or a character that GBK "
                                                  "cannot hold");
    };

    set(IniKey::Language, settings.Language ? BoolTrue : BoolFalse);
    set(IniKey::RealTimeHelp, settings.RealTimeHelp ? BoolTrue : BoolFalse);
    set(IniKey::LocalCom, settings.LocalCom);
    set(IniKey::XNum, std::to_string(settings.XNum));
    set(IniKey::UserName, settings.UserName);
    std::string keyError;
    // Unlike readLogin, saving may create the key, so that a first save has one to protect the
    // password with.
    const std::optional<TSecretKey> key = TSecretKey::LoadOrCreate(keyFile_, keyError);
    const std::optional<std::string> protectedPassword =
        key ? key->Protect(settings.Password) : std::nullopt;
    if (protectedPassword)
        set(IniKey::Password, *protectedPassword);
    else  // never in the clear: the old protected value stays
        problems.push_back(std::string(IniKey::Password) + " not saved: "
                           + (key ? std::string("protection failed") : keyError));
    set(IniKey::UpgradeIP, settings.Upgrade.UpgradeIP);
    set(IniKey::UpgradeMAC, settings.Upgrade.UpgradeMAC);
    set(IniKey::UpgradeFileName, settings.Upgrade.UpgradeFileName);

    if (!writeFile(doc.serialize(), error)) {
        fail("settings not saved to " + settingsFile_.string() + ": " + error);
        return false;
    }
    // The file is already replaced at this point; false now means saved except for the keys named.
    for (const std::string& problem : problems)
        fail(problem);
    return problems.empty();
}

}  // namespace p7
