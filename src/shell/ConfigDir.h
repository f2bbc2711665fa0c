// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps its files. The settings file, the language file and the About picture
// live beside the program when its folder is writable, else in the user's config folder
// ($XDG_CONFIG_HOME/p7config); the key that protects the stored password always lives in the
// user's config folder. An installed program (one running from the bin folder it was built to be
// installed in) always uses the user's config folder, so root never writes into /usr/bin.
// "--config-dir DIR" puts all of them in DIR (tests, portable set-ups).
#pragma once

#include <QCommandLineOption>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>

namespace p7 {

inline constexpr const char* ConfigDirOptionName = "config-dir";
inline constexpr const char* ConfigFolderName = "p7config";

// The "--config-dir DIR" option, for every program's QCommandLineParser.
[[nodiscard]] QCommandLineOption ConfigDirOption();

struct TConfigDirs {
    std::filesystem::path Files;     // settings, language file, About picture
    std::filesystem::path KeyFolder; // the per-user key of the protected password
};

// overrideDir: the option's value (empty when not given); it is created when missing.
// programDir: the folder of the executable. installedFolders: the bin folders of an installed
// program, where files never go beside it. Nullopt with a reason when no folder can be used.
[[nodiscard]] std::optional<TConfigDirs> ResolveConfigDirs(const QString& overrideDir,
                                                           const QString& programDir,
                                                           const QStringList& installedFolders,
                                                           std::string& error);
// The same with the compiled-in install folders.
[[nodiscard]] std::optional<TConfigDirs> ResolveConfigDirs(const QString& overrideDir,
                                                           const QString& programDir,
                                                           std::string& error);
// The same for the running program (needs the QCoreApplication).
[[nodiscard]] std::optional<TConfigDirs> ResolveConfigDirs(const QString& overrideDir,
                                                           std::string& error);

// $XDG_CONFIG_HOME/p7config, or ~/.config/p7config.
[[nodiscard]] QString UserConfigFolder();

// The bin folders this build installs into: that of "cmake --install" and that of the package.
[[nodiscard]] QStringList InstalledProgramFolders();

}  // namespace p7
