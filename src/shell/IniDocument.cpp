// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniDocument.h"

#include "GbkCodec.h"
#include "Unit_Baselang.h"

namespace p7 {

namespace {

// Holds an INI file as a list of raw GBK lines beside a list of their parsed UTF-8 forms, and
// answers lookups and edits from the two. Index i means the same line in both lists, so each
// insertion, replacement or removal must change them together. Lookups search the parsed names
// without regard to case, while output comes from the raw lines. Lines that no edit touches,
// comments included, therefore keep their bytes apart from the line ending.
constexpr std::string_view Blanks = " \t";
constexpr std::string_view IniLineEnd = "\r\n";

// The result is a view into s, so the text behind s must outlive it. A text of blanks alone gives
// an empty view.
std::string_view trimmed(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = s.find_last_not_of(Blanks);
    return s.substr(first, last - first + 1);
}

}  // namespace

std::string AsciiLowered(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lowered;
}

TIniDocument TIniDocument::Parse(std::string_view gbkBytes)
{
    TIniDocument doc;
    std::size_t pos = 0;
    while (pos < gbkBytes.size()) {
        std::size_t end = gbkBytes.find('\n', pos);
        const bool last = end == std::string_view::npos;
        // The last line may lack its line break. A break at the very end adds no empty line: for
        // "a=1\n" pos becomes 4, the size, and the loop ends with one line.
        if (last)
            end = gbkBytes.size();
        std::string_view line = gbkBytes.substr(pos, end - pos);
        // Takes off the CR of a CRLF ending; a CR elsewhere in the line stays part of it.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        doc.insertLine(doc.lines_.size(), std::string(line));
        pos = last ? end : end + 1;
    }
    return doc;
}

TIniDocument::Parsed TIniDocument::parseLine(std::string_view gbkLine)
{
    // Decoded before looking for "]": a GBK trail byte can equal it. "=" and the blanks cannot.
    const std::optional<std::string> decoded = GbkToUtf8(gbkLine);
    // A line that is not valid GBK is still decoded, with losses, so it can be classified; its raw
    // bytes stay in lines_.
    const std::string text = decoded ? *decoded : GbkToUtf8Lossy(gbkLine);
    const std::string_view line = trimmed(text);
    Parsed parsed;
    if (line.empty()) {
        parsed.kind = Kind::Blank;
    } else if (line.front() == '[') {
        parsed.kind = Kind::Section;
        const std::size_t close = line.find(']');
        // For "[ Net ]" close is 6, so five characters from index 1 are taken and trimmed to
        // "Net". Without a "]" the rest of the line is the name, and text after the "]" is
        // ignored.
        parsed.name = trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
    } else if (line.front() != ';' && line.find('=') != std::string_view::npos) {
        // The first "=" divides the line, so "a=b=c" has the name "a" and the value "b=c".
        const std::size_t eq = line.find('=');
        parsed.kind = Kind::Key;
        parsed.name = trimmed(line.substr(0, eq));
        parsed.value = trimmed(line.substr(eq + 1));
    }
    return parsed;
}

// The first section of that name wins; a later one with the same name is not reached by the
// lookups and edits built on this.
std::optional<std::size_t> TIniDocument::findSection(std::string_view section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Parsed& parsed = parsed_[i];
        if (parsed.kind == Kind::Section && SameTextIgnoringCase(parsed.name, section))
            return i;
    }
    return std::nullopt;
}

// A key that is present with nothing after "=" gives an empty string, which differs from the
// nullopt of a missing key or section. Of duplicate keys the first counts.
std::optional<std::string> TIniDocument::value(std::string_view section,
                                               std::string_view key) const
{
    const std::optional<std::size_t> start = findSection(section);
    if (!start)
        return std::nullopt;
    for (std::size_t i = *start + 1; i < lines_.size(); ++i) {
        const Parsed& parsed = parsed_[i];
        if (parsed.kind == Kind::Section)
            break;
        if (parsed.kind == Kind::Key && SameTextIgnoringCase(parsed.name, key))
            return parsed.value;
    }
    return std::nullopt;
}

std::map<std::string, std::string> TIniDocument::section(std::string_view section) const
{
    std::map<std::string, std::string> entries;
    const std::optional<std::size_t> start = findSection(section);
    if (!start)
        return entries;
    for (std::size_t i = *start + 1; i < lines_.size() && parsed_[i].kind != Kind::Section; ++i)
        if (parsed_[i].kind == Kind::Key)
            entries.emplace(AsciiLowered(parsed_[i].name), parsed_[i].value);
    return entries;
}

// Names come in file order and as spelled there, duplicates included; a missing section gives an
// empty list.
std::vector<std::string> TIniDocument::keys(std::string_view section) const
{
    std::vector<std::string> names;
    const std::optional<std::size_t> start = findSection(section);
    if (!start)
        return names;
    for (std::size_t i = *start + 1; i < lines_.size() && parsed_[i].kind != Kind::Section; ++i)
        if (parsed_[i].kind == Kind::Key)
            names.push_back(parsed_[i].name);
    return names;
}

namespace {

// The GBK form of a text that reads back as exactly that text once it stands in a line, or
// nothing: a line break would spill into a line of its own, blanks at either end are trimmed
// away by the reader, and a text without a GBK form cannot be stored at all.
std::optional<std::string> storable(std::string_view text)
{
    if (text.find_first_of("\r\n") != std::string_view::npos || trimmed(text).size() != text.size())
        return std::nullopt;
    std::optional<std::string> gbk = Utf8ToGbk(text);
    // Reading the bytes back catches a character that converts to GBK but returns as a different
    // one.
    if (!gbk || GbkToUtf8(*gbk) != text)
        return std::nullopt;
    return gbk;
}

// setValue calls this for the key before it looks at key.front(), which needs the key not to be
// empty.
bool storableName(std::string_view name, std::string_view forbidden)
{
    return !name.empty() && name.find_first_of(forbidden) == std::string_view::npos;
}

}  // namespace

bool TIniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    // The checks on all three texts come before the first edit, so a refusal leaves the document
    // as it was.
    const std::optional<std::string> gbkValue = storable(value);
    const std::optional<std::string> gbkKey = storable(key);
    const std::optional<std::string> gbkSection = storable(section);
    if (!gbkValue || !gbkKey || !gbkSection)
        return false;
    // A name that the reader would not find again: a key holding "=" or reading as a comment or
    // a section, a section name holding its closing bracket.
    if (!storableName(key, "=") || key.front() == ';' || key.front() == '['
        || !storableName(section, "]"))
        return false;

    const std::optional<std::size_t> start = findSection(section);
    if (!start) {
        // A new section goes to the end, set off by one blank line unless the document is empty or
        // already ends in one.
        if (!lines_.empty() && parsed_.back().kind != Kind::Blank)
            insertLine(lines_.size(), std::string());
        insertLine(lines_.size(), "[" + *gbkSection + "]");
        insertLine(lines_.size(), *gbkKey + "=" + *gbkValue);
        return true;
    }
    // Tracks the place after the section's last line that is not blank. With "[Net]", "a=1", a
    // blank line and "[Log]", it moves from 1 to 2 and stays there, so a new key lands before the
    // blank line.
    std::size_t insertAt = *start + 1;
    for (std::size_t i = *start + 1; i < lines_.size(); ++i) {
        const Parsed& parsed = parsed_[i];
        if (parsed.kind == Kind::Section)
            break;
        if (parsed.kind == Kind::Key && SameTextIgnoringCase(parsed.name, key)) {
            // Keep the key as the file spells it; "=" is never a GBK trail byte.
            std::string_view raw = lines_[i];
            // A copy, because raw looks into the very line that the next statement replaces.
            const std::string spelled(trimmed(raw.substr(0, raw.find('='))));
            lines_[i] = spelled + "=" + *gbkValue;
            // Parsed again from the new line, so that later lookups see the new value.
            parsed_[i] = parseLine(lines_[i]);
            return true;
        }
        if (parsed.kind != Kind::Blank)
            insertAt = i + 1;
    }
    insertLine(insertAt, *gbkKey + "=" + *gbkValue);
    return true;
}

// Takes out each duplicate of the key within the section; with just the first gone, value() would
// start returning the next one.
bool TIniDocument::removeKey(std::string_view section, std::string_view key)
{
    const std::optional<std::size_t> start = findSection(section);
    if (!start)
        return false;
    bool removed = false;
    for (std::size_t i = *start + 1; i < lines_.size();) {
        const Parsed& parsed = parsed_[i];
        if (parsed.kind == Kind::Section)
            break;
        if (parsed.kind == Kind::Key && SameTextIgnoringCase(parsed.name, key)) {
            const auto offset = static_cast<std::ptrdiff_t>(i);
            lines_.erase(lines_.begin() + offset);
            parsed_.erase(parsed_.begin() + offset);
            removed = true;
            // The erase moved the next line to index i, so i must not advance here. The reference
            // parsed is no longer valid after the erase either.
            continue;
        }
        ++i;
    }
    return removed;
}

void TIniDocument::insertLine(std::size_t at, std::string gbkLine)
{
    const auto offset = static_cast<std::ptrdiff_t>(at);
    // Parsed before the move below empties gbkLine. A position equal to the number of lines
    // appends.
    parsed_.insert(parsed_.begin() + offset, parseLine(gbkLine));
    lines_.insert(lines_.begin() + offset, std::move(gbkLine));
}

// Each line ends in CRLF, the last one too, so a file read with bare LF endings is written back
// with CRLF.
std::string TIniDocument::serialize() const
{
    std::string out;
    for (const std::string& line : lines_)
        out.append(line).append(IniLineEnd);
    return out;
}

}  // namespace p7
