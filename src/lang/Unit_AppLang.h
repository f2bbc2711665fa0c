// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one text table: the built-in entries, the language file beside the program and
// GetLangText, the lookup by which every part gets a user-visible text in the current language.
// Plain C++: keys and texts are UTF-8 std::string, so p7ctl and the windows share it.
#pragma once

#include "Unit_Baselang.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace p7 {

struct AppText {
    const char* Key;
    const char* Cn;
    const char* En;
};

inline constexpr std::size_t AppTextCount = 185;

// The built-in entries in registration order (also the order of a new language file).
[[nodiscard]] std::span<const AppText> AppTexts();

// The table in use; null before InitAppLang and after FreeAppLang.
extern std::unique_ptr<TLangList> LangList;

// Builds the table: registers the built-in entries, then loads "P7Lang.txt" from configDir
// (writing it first when it is missing). A folder that cannot be written or read leaves the
// built-in entries in use. The language starts as English.
LangFileOutcome InitAppLang(const std::filesystem::path& configDir);
// The built-in entries alone, no file (tools that must not touch the disk).
void InitBuiltInAppLang();
void RegisterAppTexts(TLangList& list);
void FreeAppLang();

// The text of a key (or of a text of the table) in the current language; the key itself when
// nobody has it, or when there is no table.
[[nodiscard]] std::string GetLangText(std::string_view key);

// The maker's support page, the same in both languages (a build setting).
[[nodiscard]] std::string WorkOrderUrl();

enum class UiLanguage { English, Chinese };

// "en"/"english" or "zh"/"cn"/"chinese", ignoring case.
[[nodiscard]] std::optional<UiLanguage> ParseUiLanguage(std::string_view name);
void SetUiLanguage(UiLanguage language);  // no effect without a table
[[nodiscard]] UiLanguage CurrentUiLanguage();

}  // namespace p7
