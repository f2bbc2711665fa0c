// SPDX-License-Identifier: GPL-3.0-or-later
// The logins kept for single modules, by MAC: a module whose login is not the default one gets
// its own in every command. Kept in "P7Logins.ini" beside the settings file, each login protected
// with the same per-user key as the settings' password (never in the clear); the window writes
// it, p7ctl reads it too.
#pragma once

#include "ConfigDir.h"
#include "MacAddress.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace p7 {

inline constexpr const char* ModuleLoginsFileName = "P7Logins.ini";
inline constexpr const char* ModuleLoginsSection = "Logins";
// About 110 bytes a module: room for several hundred thousand modules, and no more is read.
inline constexpr std::size_t MaxModuleLoginsFileBytes = 64 * 1024 * 1024;

// A module's login as the commands carry it (GBK bytes).
struct KeptLogin {
    std::string user;
    std::string password;
    bool operator==(const KeptLogin&) const = default;
};

class TModuleLogins {
public:
    TModuleLogins(std::filesystem::path file, std::filesystem::path keyFile);
    // The file beside the settings (dirs.Files), the key in dirs.KeyFolder.
    [[nodiscard]] static TModuleLogins InFolders(const TConfigDirs& dirs);
    // Kept in memory only (tests, a window without a settings file).
    [[nodiscard]] static TModuleLogins InMemory();

    // Reads the file: a missing file is no login at all. An entry that cannot be read back (not
    // protected with this user's key, damaged) is left out and named in *error; so is a file
    // or key that cannot be read (then nothing is kept). Reading never creates a key.
    bool load(std::string* error = nullptr);
    // Writes every login, protected, replacing the file whole (mode 0600). False with the reason.
    bool save(std::string* error = nullptr) const;

    [[nodiscard]] std::optional<KeptLogin> find(const MacAddress& mac) const;
    void set(const MacAddress& mac, const KeptLogin& login);
    void remove(const MacAddress& mac);
    [[nodiscard]] std::size_t size() const { return logins_.size(); }
    [[nodiscard]] const std::filesystem::path& path() const { return file_; }
    [[nodiscard]] const std::filesystem::path& keyFile() const { return keyFile_; }

private:
    std::filesystem::path file_;
    std::filesystem::path keyFile_;
    std::map<std::string, KeptLogin> logins_;  // by the MAC's compact form
};

}  // namespace p7
