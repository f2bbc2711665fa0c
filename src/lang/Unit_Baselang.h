// SPDX-License-Identifier: GPL-3.0-or-later
// The two-language text table: built-in entries registered by the program, entries read from the
// language file, and the lookup that turns a key (or a text in either language) into the text of
// the current language. Texts are UTF-8 here; the language file is GBK.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace p7 {

inline constexpr const char* LangFileName = "P7Lang.txt";
// The full table is some tens of kilobytes; a file far larger is not read.
inline constexpr std::size_t MaxLangFileBytes = 4 * 1024 * 1024;
inline constexpr const char* LangFileHeaderCn =
    ";语言文件格式为: 名称|中文|英文，竖线分割，逗号与分号为注释，///为换行，空行自动忽略";
inline constexpr const char* LangFileHeaderEn =
    ";Language file format: Name|Chinese|English，vertical is delimiter， comma or semicolon is "
    "Comments，///is newline，Empty lines automatically ignored";
inline constexpr const char* LangFileSpacerLine = " ";
inline constexpr char LangFieldSep = '|';
inline constexpr const char* LangFileLineBreak = "///";
inline constexpr const char* LangFileLineEnd = "\r\n";

struct LangEntry {
    std::string Key;
    std::string Cn;
    std::string En;
    bool operator==(const LangEntry&) const = default;
};

// What LoadFromFile found; the table works in every case, callers may ignore it.
enum class LangFileOutcome {
    NoFileName,     // empty name: the built-in table alone
    Read,           // an existing file was read
    Created,        // the file was missing, was written from the built-in table and read back
    CreateFailed,   // missing and could not be written: the built-in table alone
    ReadFailed,     // could not be opened or read to its end: what was read so far stays
};

// Equal when only the case of ASCII letters differs. Bytes of multi-byte characters are compared
// as they are, so a character is never half-matched.
[[nodiscard]] bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// CR LF (and a lone CR or LF, which would otherwise break the line) become "///".
[[nodiscard]] std::string EncodeLineBreaks(std::string_view text);
// Every "///" becomes a single line feed.
[[nodiscard]] std::string DecodeLineBreaks(std::string_view text);

// What a text of the table means once it has been through the file: every line break (CR LF,
// a lone CR or LF, and "///", which the table's own texts use too) is a single line feed.
[[nodiscard]] std::string LangTextAsRead(std::string_view text);
// A text as the language file holds it, or nothing when the file could not give it back: a "|"
// would split the entry, and a "/" next to a line break is ambiguous ("/" + "///" reads as
// "///" + "/"). The writer refuses such a text rather than write one that reads back wrong.
[[nodiscard]] std::optional<std::string> EncodeLangText(std::string_view text);
// A key as the language file holds it: unchanged, or nothing when it could not be read back
// (a "|" or a line break in it, or a first character that makes the line a comment).
[[nodiscard]] std::optional<std::string> EncodeLangKey(std::string_view key);
// Lines the reader skips: empty or blank (the writer's spacer line), or a comment.
[[nodiscard]] bool IsLangFileSkippedLine(std::string_view line);

// Splits one line of the language file (UTF-8, without its line end) by the file's rules: key
// before the first "|", Chinese between the first and the second, English after the last.
[[nodiscard]] LangEntry SplitLangLine(std::string_view line);

// The entries of a language file's bytes (GBK), in file order, skipped lines left out.
[[nodiscard]] std::vector<LangEntry> ParseLangFile(std::string_view gbkBytes);

// True when a language's own display name says Chinese ("中文").
[[nodiscard]] bool LanguageNameIsChinese(std::string_view nativeName);

class TLangList {
public:
    TLangList() = default;

    void AddItem(std::string key, std::string cn, std::string en);

    // The text in the current language for a key or for a text of either column; file entries
    // win over built-in ones; a text nobody has comes back unchanged.
    [[nodiscard]] std::string Translate(std::string_view text) const;

    // The text in one language of the language file's first entry of this key (keys alone are
    // searched, case ignored); nothing when the file has no such key. The program's own tables
    // (TextTable.h) are overridden so.
    [[nodiscard]] std::optional<std::string> FileTextOfKey(std::string_view key, bool chinese) const;

    // The system's default language is Chinese, judged by the name the system gives it.
    [[nodiscard]] static bool IsSystemChinese();

    // Writes the file from the built-in table when it does not exist, then reads it. Meant to run
    // once per run; an existing file is never rewritten.
    LangFileOutcome LoadFromFile(const std::filesystem::path& fileName);

    [[nodiscard]] std::vector<LangEntry> builtInEntries() const;
    [[nodiscard]] std::vector<LangEntry> fileEntries() const;

    bool IsChinese = false;  // current language: true Chinese, false English

private:
    [[nodiscard]] bool WriteLangFile(const std::filesystem::path& fileName) const;
    [[nodiscard]] bool ReadLangFile(const std::filesystem::path& fileName);
    [[nodiscard]] const std::string& pick(const std::vector<std::string>& cn,
                                          const std::vector<std::string>& en,
                                          std::size_t index) const;

    std::vector<std::string> FileKeys;
    std::vector<std::string> FileCnTexts;
    std::vector<std::string> FileEnTexts;
    std::unordered_map<std::string, std::size_t> FileKeyIndex;  // lower-case key: its first entry
    std::vector<std::string> Keys;
    std::vector<std::string> CnTexts;
    std::vector<std::string> EnTexts;
};

}  // namespace p7
