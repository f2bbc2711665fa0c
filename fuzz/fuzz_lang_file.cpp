// SPDX-License-Identifier: GPL-3.0-or-later
// The language file a user may edit, read by the table's reader; and a table written by the
// program and read back. Round trip: every text the writer accepts reads back as the same text
// (line breaks as single line feeds); a text it refuses leaves no file behind.
//
// Input: the bytes of a language file. The same bytes, cut at zero bytes into key, Chinese and
// English, are also the entries of a table that is written and read back.
#include "FuzzCheck.h"
#include "FuzzTempDir.h"

#include "GbkCodec.h"
#include "Unit_Baselang.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace p7;
namespace fs = std::filesystem;

namespace {

// Lines that make an entry: not blank (the writer's spacer line is one space), not a comment.
std::size_t entryLines(std::string_view bytes)
{
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', pos), bytes.size());
        std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);  // part of the line end
        const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
        if (!blank && line[0] != ';' && line[0] != ',')
            ++count;
    }
    return count;
}

void checkReader(std::string_view bytes)
{
    const std::vector<LangEntry> entries = ParseLangFile(bytes);
    FUZZ_CHECK(entries.size() == entryLines(bytes));
    FUZZ_CHECK(entries.size() <= static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    for (const LangEntry& e : entries) {
        FUZZ_CHECK(e.Key.find('|') == std::string::npos);
        FUZZ_CHECK(e.Cn.find('|') == std::string::npos);
        FUZZ_CHECK(e.En.find('|') == std::string::npos);
        FUZZ_CHECK(e.Cn.find("///") == std::string::npos && e.En.find("///") == std::string::npos);
    }
}

std::vector<LangEntry> tableOf(std::string_view bytes)
{
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= bytes.size() && parts.size() < 12) {
        const std::size_t end = std::min(bytes.find('\0', pos), bytes.size());
        parts.emplace_back(bytes.substr(pos, end - pos));
        pos = end + 1;
    }
    std::vector<LangEntry> table;
    for (std::size_t i = 0; i + 2 < parts.size(); i += 3)
        table.push_back({parts[i], parts[i + 1], parts[i + 2]});
    return table;
}

// A text that the file can obviously hold: a GBK form, no "|", no "/" before a line break.
bool plainText(const std::string& t)
{
    if (!Utf8ToGbk(t) || t.find('|') != std::string::npos)
        return false;
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == '/' && (t[i + 1] == '\r' || t[i + 1] == '\n'))
            return false;
    return true;
}

void checkRoundTrip(std::string_view bytes)
{
    const std::vector<LangEntry> table = tableOf(bytes);
    if (table.empty())
        return;
    TLangList list;
    bool plain = true;
    for (const LangEntry& e : table) {
        list.AddItem(e.Key, e.Cn, e.En);
        plain = plain && plainText(e.Cn) && plainText(e.En) && Utf8ToGbk(e.Key) && EncodeLangKey(e.Key);
    }
    const fs::path file = p7fuzz::tempDir() / LangFileName;
    fs::remove(file);
    const LangFileOutcome outcome = list.LoadFromFile(file);
    FUZZ_CHECK(outcome == LangFileOutcome::Created || outcome == LangFileOutcome::CreateFailed);
    if (plain)
        FUZZ_CHECK(outcome == LangFileOutcome::Created);
    if (outcome != LangFileOutcome::Created) {
        FUZZ_CHECK(!fs::exists(file));
        return;
    }
    std::vector<LangEntry> expected;
    for (const LangEntry& e : table)
        expected.push_back({e.Key, LangTextAsRead(e.Cn), LangTextAsRead(e.En)});
    FUZZ_CHECK(list.fileEntries() == expected);
    // A file entry wins over the built-in one; the first of two entries of a key wins.
    list.IsChinese = true;
    const std::string& key = table.front().Key;
    if (!key.empty())
        FUZZ_CHECK(list.Translate(key) == expected.front().Cn);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = p7fuzz::asText(p7fuzz::Input(data, size));
    checkReader(bytes);
    checkRoundTrip(bytes);
    return 0;
}
