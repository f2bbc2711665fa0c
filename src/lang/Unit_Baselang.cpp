// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit_Baselang.h"

#include "GbkCodec.h"
#include "LangLogging.h"
#include "QtPath.h"

#include <QLocale>
#include <QSaveFile>

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace p7 {

// Holds two sets of three parallel vectors, built-in entries and file entries, and looks a text up
// in the file set first. LoadFromFile writes a missing file from the built-in set through the
// Encode functions, then reads it through ParseLangFile and SplitLangLine, which undo that
// encoding. Entries therefore have to be added before LoadFromFile, or a newly created file lacks
// them. One index means one entry across the three vectors of a set, so they must grow together.
Q_LOGGING_CATEGORY(lcLang, "p7.lang", QtInfoMsg)

namespace {

constexpr std::string_view ChineseMarker = "中文";

// Does not depend on the locale, as std::tolower would; bytes from 0x80 up pass unchanged, which
// keeps UTF-8 sequences whole.
char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::optional<std::size_t> findFirst(const std::vector<std::string>& list, std::string_view text)
{
    // The earliest match wins, so of two entries with the same text in a column the later one is
    // not found by it.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (SameTextIgnoringCase(list[i], text))
            return i;
    }
    return std::nullopt;
}

// First match in the keys, else in the Chinese texts, else in the English texts.
std::optional<std::size_t> findEntry(const std::vector<std::string>& keys,
                                     const std::vector<std::string>& cn,
                                     const std::vector<std::string>& en, std::string_view text)
{
    if (auto i = findFirst(keys, text))
        return i;
    if (auto i = findFirst(cn, text))
        return i;
    return findFirst(en, text);
}

constexpr std::string_view LineBreakChars = "\r\n";
constexpr std::string_view Blanks = " \t";

std::string asciiLowerCopy(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

bool startsComment(std::string_view line)
{
    // Only the very first character counts: a line with a blank before its ";" is read as an
    // entry.
    return !line.empty() && (line.front() == ';' || line.front() == ',');
}

}  // namespace

bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    // Also keeps b[i] in range in the loop below.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

std::string EncodeLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += LangFileLineBreak;
            // CR LF is taken as one break: "a\r\nb" becomes "a///b", not "a//////b".
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += LangFileLineBreak;
        } else {
            out += c;
        }
    }
    return out;
}

std::string DecodeLineBreaks(std::string_view text)
{
    const std::string_view mark = LangFileLineBreak;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Marks are taken from the left and do not overlap: "a////b" becomes "a", a line feed and
        // "/b".
        const std::size_t hit = text.find(mark, pos);
        if (hit == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, hit - pos));
        out += '\n';
        pos = hit + mark.size();
    }
    return out;
}

std::string LangTextAsRead(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        // Real breaks split the text before the marks are decoded, so a slash beside a real break
        // cannot become part of a mark. That makes the result a sound measure for EncodeLangText.
        const std::size_t brk = text.find_first_of(LineBreakChars, pos);
        // After a trailing break pos equals the size: the search finds nothing, the piece is empty
        // and the loop ends with the break kept.
        out += DecodeLineBreaks(text.substr(pos, brk == std::string_view::npos ? text.npos : brk - pos));
        if (brk == std::string_view::npos)
            break;
        out += '\n';
        pos = brk + 1;
        if (text[brk] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return out;
}

std::optional<std::string> EncodeLangText(std::string_view text)
{
    if (text.find(LangFieldSep) != std::string_view::npos)
        return std::nullopt;
    std::string encoded = EncodeLineBreaks(text);
    // Trial decoding finds the ambiguous slashes: "a/\nb" is encoded as "a////b", which reads back
    // as "a\n/b", so it is refused. "a\n/b" gives the same bytes but reads back right and passes.
    if (DecodeLineBreaks(encoded) != LangTextAsRead(text))
        return std::nullopt;
    return encoded;
}

std::optional<std::string> EncodeLangKey(std::string_view key)
{
    // SplitLangLine does not decode keys, so a break cannot be stored in one as "///", while a
    // "///" already in a key stays as it is.
    if (key.find(LangFieldSep) != std::string_view::npos
        || key.find_first_of(LineBreakChars) != std::string_view::npos || startsComment(key))
        return std::nullopt;
    return std::string(key);
}

bool IsLangFileSkippedLine(std::string_view line)
{
    return line.find_first_not_of(Blanks) == std::string_view::npos || startsComment(line);
}

std::vector<LangEntry> ParseLangFile(std::string_view gbkBytes)
{
    std::vector<LangEntry> entries;
    std::size_t pos = 0;
    // A line ends at LF; a CR before it belongs to the line end, so CR LF and LF alone both work.
    while (pos < gbkBytes.size()) {
        std::size_t end = gbkBytes.find('\n', pos);
        if (end == std::string_view::npos)
            end = gbkBytes.size();
        // For a last line without LF, end is the size and pos becomes size + 1, which ends the
        // loop.
        std::string_view raw = gbkBytes.substr(pos, end - pos);
        pos = end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        // The undecoded bytes are enough for this test: a GBK lead byte is never ASCII, so a
        // Chinese first character cannot pass for a blank or a comment sign.
        if (IsLangFileSkippedLine(raw))
            continue;
        // Decode before splitting: a GBK trail byte can equal "|".
        const std::optional<std::string> line = GbkToUtf8(raw);
        // When the strict decoder gives nothing, the lossy text is used, so the line still yields
        // an entry and the rest of the file is read.
        entries.push_back(SplitLangLine(line ? *line : GbkToUtf8Lossy(raw)));
    }
    return entries;
}

LangEntry SplitLangLine(std::string_view line)
{
    LangEntry entry;
    const std::size_t first = line.find(LangFieldSep);
    if (first == std::string_view::npos)
        return entry;  // no separator: empty key and texts
    entry.Key = std::string(line.substr(0, first));
    const std::size_t second = line.find(LangFieldSep, first + 1);
    // With one separator the Chinese text stays empty: "k|x" gives key "k" and English "x".
    if (second != std::string_view::npos)
        entry.Cn = DecodeLineBreaks(line.substr(first + 1, second - first - 1));
    // At least the first separator is found here. Fields between the second and the last are
    // dropped: "k|a|b|c" gives Chinese "a" and English "c".
    const std::size_t last = line.rfind(LangFieldSep);
    entry.En = DecodeLineBreaks(line.substr(last + 1));
    return entry;
}

bool LanguageNameIsChinese(std::string_view nativeName)
{
    // Found anywhere in the name, so both "简体中文" and "繁體中文" count.
    return nativeName.find(ChineseMarker) != std::string_view::npos;
}

void TLangList::AddItem(std::string key, std::string cn, std::string en)
{
    // Duplicates are not refused; lookups go on finding the earlier entry.
    Keys.push_back(std::move(key));
    CnTexts.push_back(std::move(cn));
    EnTexts.push_back(std::move(en));
}

const std::string& TLangList::pick(const std::vector<std::string>& cn,
                                   const std::vector<std::string>& en, std::size_t index) const
{
    // The index must have been found in the same set as the two vectors; it is not checked.
    return IsChinese ? cn[index] : en[index];
}

std::string TLangList::Translate(std::string_view text) const
{
    // All three file columns are tried before any built-in one, so even a built-in key yields to a
    // file entry that has it as a text. An empty text in the file is returned as empty, without
    // falling back to the built-in one.
    if (auto i = findEntry(FileKeys, FileCnTexts, FileEnTexts, text))
        return pick(FileCnTexts, FileEnTexts, *i);
    if (auto j = findEntry(Keys, CnTexts, EnTexts, text))
        return pick(CnTexts, EnTexts, *j);
    return std::string(text);
}

std::optional<std::string> TLangList::FileTextOfKey(std::string_view key, bool chinese) const
{
    if (FileKeyIndex.empty())
        return std::nullopt;
    const auto hit = FileKeyIndex.find(asciiLowerCopy(key));
    if (hit == FileKeyIndex.end())
        return std::nullopt;
    return chinese ? FileCnTexts[hit->second] : FileEnTexts[hit->second];
}

bool TLangList::IsSystemChinese()
{
    return LanguageNameIsChinese(QLocale::system().nativeLanguageName().toStdString());
}

LangFileOutcome TLangList::LoadFromFile(const std::filesystem::path& fileName)
{
    if (fileName.empty())
        return LangFileOutcome::NoFileName;
    std::error_code ec;
    const bool present = std::filesystem::exists(fileName, ec);
    bool created = false;
    // If the check itself failed, the file may well exist, so nothing is written and the read
    // below decides.
    if (!present && !ec) {
        if (!WriteLangFile(fileName)) {
            qCDebug(lcLang) << "cannot create" << ToQtPath(fileName);
            return LangFileOutcome::CreateFailed;
        }
        created = true;
    }
    if (!ReadLangFile(fileName)) {
        qCDebug(lcLang) << "cannot read" << ToQtPath(fileName);
        return LangFileOutcome::ReadFailed;
    }
    return created ? LangFileOutcome::Created : LangFileOutcome::Read;
}

bool TLangList::WriteLangFile(const std::filesystem::path& fileName) const
{
    // The whole content is built and checked in memory first, so an entry that cannot be encoded
    // leaves the disk untouched.
    std::string text;
    text.append(LangFileHeaderCn).append(LangFileLineEnd);
    text.append(LangFileHeaderEn).append(LangFileLineEnd);
    text.append(LangFileSpacerLine).append(LangFileLineEnd);
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        const std::optional<std::string> key = EncodeLangKey(Keys[i]);
        const std::optional<std::string> cn = EncodeLangText(CnTexts[i]);
        const std::optional<std::string> en = EncodeLangText(EnTexts[i]);
        if (!key || !cn || !en)
            return false;  // it would read back as another entry: better no file than a wrong one
        text.append(*key).append(1, LangFieldSep);
        text.append(*cn).append(1, LangFieldSep);
        text.append(*en).append(LangFileLineEnd);
    }
    const std::optional<std::string> gbk = Utf8ToGbk(text);
    if (!gbk)
        return false;  // a text without a GBK form: better no file than a damaged one

    // Written aside and renamed into place, so a crash never leaves a half file that would then
    // be kept for good. Unbuffered, so that a short write (full disk) is seen here.
    QSaveFile file(ToQtPath(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const auto size = static_cast<qint64>(gbk->size());
    if (file.write(gbk->data(), size) != size) {
        file.cancelWriting();
        return false;
    }
    // The file appears under its own name only here; each earlier return leaves the target as it
    // was.
    return file.commit();
}

bool TLangList::ReadLangFile(const std::filesystem::path& fileName)
{
    if (fileName.empty())
        return true;
    // Only a file (or a link to one) is opened: a folder reads as empty on some systems, a pipe
    // blocks the start, a device never ends. And no more than a language file can be is read.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec))
        return false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return false;
    // Read in chunks, not into a buffer of the largest size: zeroing 4 MiB for a file of some
    // kilobytes cost a millisecond of every start.
    std::string bytes;
    constexpr std::size_t Chunk = 64 * 1024;
    while (in && bytes.size() <= MaxLangFileBytes) {
        const std::size_t have = bytes.size();
        bytes.resize(have + Chunk);
        in.read(bytes.data() + have, std::streamsize(Chunk));
        bytes.resize(have + std::size_t(in.gcount()));
    }
    if (bytes.size() > MaxLangFileBytes)
        return false;
    // What was read before a read error stays in use.
    for (LangEntry& entry : ParseLangFile(bytes)) {
        FileKeyIndex.try_emplace(asciiLowerCopy(entry.Key), FileKeys.size());
        FileKeys.push_back(std::move(entry.Key));
        FileCnTexts.push_back(std::move(entry.Cn));
        FileEnTexts.push_back(std::move(entry.En));
    }
    return !in.bad();
}

std::vector<LangEntry> TLangList::builtInEntries() const
{
    // A copy in registration order; changing it does not change the table.
    std::vector<LangEntry> out;
    out.reserve(Keys.size());
    for (std::size_t i = 0; i < Keys.size(); ++i)
        out.push_back({Keys[i], CnTexts[i], EnTexts[i]});
    return out;
}

std::vector<LangEntry> TLangList::fileEntries() const
{
    std::vector<LangEntry> out;
    out.reserve(FileKeys.size());
    for (std::size_t i = 0; i < FileKeys.size(); ++i)
        out.push_back({FileKeys[i], FileCnTexts[i], FileEnTexts[i]});
    return out;
}

}  // namespace p7
