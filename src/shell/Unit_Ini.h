// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file "P7Cfg.ini": the user's choices between runs, as a plain struct that the
// main window (or p7ctl) binds to its controls. One section "System", GBK; keys the program does
// not know are kept as they were. Saving replaces the file atomically; the module password is
// stored protected, and the login is read back at start.
#pragma once

#include "ConfigDir.h"
#include "Sites.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace p7 {

inline constexpr const char* SettingsFileName = "P7Cfg.ini";
// A settings file is a few kilobytes; one far larger is refused rather than read.
inline constexpr qsizetype MaxSettingsFileBytes = 4 * 1024 * 1024;
inline constexpr const char* SettingsSection = "System";

namespace IniKey {
inline constexpr const char* Custom = "Custom";
inline constexpr const char* Language = "Language";
inline constexpr const char* RealTimeHelp = "RealTimeHelp";
inline constexpr const char* LocalCom = "LocalCom";
inline constexpr const char* XNum = "XNum";
inline constexpr const char* UserName = "UserName";
inline constexpr const char* Password = "Password";
inline constexpr const char* UpgradeIP = "UpgradeIP";
inline constexpr const char* UpgradeMAC = "UpgradeMAC";
inline constexpr const char* UpgradeFileName = "UpgradeFileName";
}  // namespace IniKey

inline constexpr const char* DefaultLocalCom = "COM1";

struct TUpgradeSettings {
    std::string UpgradeIP;
    std::string UpgradeMAC;
    std::string UpgradeFileName;
    bool operator==(const TUpgradeSettings&) const = default;
};

// The main window's size and the split between the list and the logs ([Window]); 0 or empty:
// not stored, the window opens at its layout's size. LastFolder: where the file dialogs open.
inline constexpr const char* WindowSection = "Window";
struct TWindowSettings {
    int Width = 0;   // the window's width without the parameter pane
    int Height = 0;
    bool Maximized = false;
    std::vector<int> Split;  // heights of the search tabs and the logs
    std::string LastFolder;
    bool operator==(const TWindowSettings&) const = default;
};

// The model of the serial read as the settings file keeps it (XNum).
inline constexpr int XNumXA = 1;
inline constexpr int XNumXB = 2;
inline constexpr int XNumXC = 3;

// Texts are UTF-8.
struct TSettings {
    bool CustomMode = false;   // read, never written: hides About, update and work-order items
    bool Language = false;     // true Chinese; when missing from the file: the system's language
    bool RealTimeHelp = true;  // hover help
    std::string LocalCom = DefaultLocalCom;
    int XNum = XNumXA;         // model of the serial read: XNumXA, XNumXB or XNumXC
    std::string UserName;      // the module login of the last run
    std::string Password;      // stored protected, read back in the clear
    // Both login keys were read and the password unprotected: the run starts with that login
    // instead of the factory one.
    bool LoginStored = false;
    TUpgradeSettings Upgrade;
    bool operator==(const TSettings&) const = default;
};

// An INI integer: decimal with an optional sign, or hexadecimal after "0x"; nullopt when the
// text is not such a number or does not fit an int.
[[nodiscard]] std::optional<int> ParseIniInt(std::string_view text);

class TCfgFile {
public:
    TCfgFile(std::filesystem::path settingsFile, std::filesystem::path keyFile);
    // The settings file in dirs.Files, the key in dirs.KeyFolder.
    [[nodiscard]] static TCfgFile InFolders(const TConfigDirs& dirs);

    // The keys read at main window creation; a missing file or key, or a number of the wrong
    // form, gives the default. The login is taken only when both its keys are there and the
    // password unprotects with this user's key (LoginStored); else it stays empty. Upgrade is
    // left empty. A file that exists but cannot be read gives the defaults too; why the file or
    // the stored login could not be used goes to *error (else error is left empty).
    [[nodiscard]] TSettings LoadSettings(std::string* error = nullptr) const;
    // The keys read at upgrade window creation (empty when missing); error as above.
    [[nodiscard]] TUpgradeSettings LoadUpgradeSettings(std::string* error = nullptr) const;

    // Writes Language at once (on a language switch). False when it could not: the reason is in
    // lastError(), for the caller to show; the old file stays intact.
    bool SaveLanguage(bool isChinese);
    // Writes every key but Custom, in this order in a new file: Language, RealTimeHelp, LocalCom,
    // XNum, UserName, Password, UpgradeIP, UpgradeMAC, UpgradeFileName. False when the file or
    // one of the keys could not be written (the key keeps its old value); reason as above.
    bool SaveSettings(const TSettings& settings);

    // The sites of address searches ([Sites], Unit_IniSites.cpp); none in a file of an earlier
    // version. error as above.
    [[nodiscard]] TSiteList LoadSites(std::string* error = nullptr) const;
    // Replaces the sites, everything else in the file left as it was. False when they could not
    // be written (a name GBK cannot hold, the file): the reason in lastError(), the file intact.
    bool SaveSites(const std::vector<TSite>& sites);

    // The main window's size and the last folder ([Window], Unit_IniWindow.cpp); defaults in a
    // file of an earlier version or for values out of range. error as above.
    [[nodiscard]] TWindowSettings LoadWindowSettings(std::string* error = nullptr) const;
    // Replaces the [Window] keys, everything else left as it was; reasons as SaveSites.
    bool SaveWindowSettings(const TWindowSettings& window);

    [[nodiscard]] const std::string& lastError() const { return lastError_; }
    [[nodiscard]] const std::filesystem::path& path() const { return settingsFile_; }
    [[nodiscard]] const std::filesystem::path& keyFile() const { return keyFile_; }

private:
    [[nodiscard]] std::optional<std::string> readFile(std::string& error) const;
    [[nodiscard]] bool writeFile(const std::string& bytes, std::string& error) const;
    void fail(const std::string& why);
    void readLogin(const std::optional<std::string>& user,
                   const std::optional<std::string>& storedPassword, TSettings& settings,
                   std::string* error) const;

    std::filesystem::path settingsFile_;
    std::filesystem::path keyFile_;
    std::string lastError_;
};

}  // namespace p7
