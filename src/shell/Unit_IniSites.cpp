// SPDX-License-Identifier: GPL-3.0-or-later
// The [Sites] section of the settings file: the named ranges of address searches.
#include "Unit_Ini.h"

#include "IniDocument.h"
#include "Ipv4.h"
#include "Unit_Baselang.h"

#include <QString>

#include <algorithm>
#include <map>
#include <variant>

namespace p7 {

namespace {

namespace SiteKey {
constexpr const char* RequestsPerSecond = "RequestsPerSecond";
constexpr const char* Count = "Count";
constexpr const char* Name = "Name";
constexpr const char* Ranges = "Ranges";
constexpr const char* Ticked = "Ticked";
}  // namespace SiteKey

// Numbers start at 1 in the file: "Name" and 1 give "Name1", the key of the first site.
std::string numbered(const char* key, int i)
{
    return std::string(key) + std::to_string(i);
}

// Trimmed as Unicode text, so an ideographic space, common in Chinese input, goes as well as plain
// blanks.
std::string trimmedText(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
}

}  // namespace

// Returns the first problem found, in the order of the checks. replacing is the index of the site
// being edited, empty for a new one; *which is written only for BadEntry and holds the index of
// the entry that failed.
SiteProblem CheckSite(const TSite& site, const std::vector<TSite>& sites, std::optional<std::size_t> replacing,
                      std::size_t* which)
{
    const QString name = QString::fromStdString(site.name);
    if (name.trimmed().isEmpty())
        return SiteProblem::EmptyName;
    // Refuses every control character, a tab too. The Unicode line and paragraph separators have
    // categories of their own and need the extra tests.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return SiteProblem::NameLineBreak;
    if (std::size_t(name.size()) > MaxSiteNameChars)
        return SiteProblem::NameTooLong;
    // An edited site may keep its own name: the match is then its own index. For a new site
    // replacing is empty and any match counts as taken.
    if (const auto same = FindSite(sites, site.name); same && same != replacing)
        return SiteProblem::NameTaken;
    if (site.entries.empty())
        return SiteProblem::NoEntries;
    for (std::size_t i = 0; i < site.entries.size(); ++i) {
        if (std::holds_alternative<AddressEntryError>(ParseAddressEntry(site.entries[i]))) {
            if (which)
                *which = i;
            return SiteProblem::BadEntry;
        }
    }
    // Only an added site can exceed the limit; editing one in a full list stays possible.
    if (!replacing && sites.size() >= std::size_t(MaxSites))
        return SiteProblem::TooMany;
    return SiteProblem::None;
}

// Blanks around the wanted name and the case of letters do not count: " Lab " finds "lab". With
// several matches the lowest index is returned.
std::optional<std::size_t> FindSite(const std::vector<TSite>& sites, std::string_view name)
{
    const QString wanted = QString::fromUtf8(name.data(), qsizetype(name.size())).trimmed();
    for (std::size_t i = 0; i < sites.size(); ++i)
        if (QString::fromStdString(sites[i].name).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

std::string JoinSiteEntries(const std::vector<std::string>& entries)
{
    std::string text;
    for (const std::string& e : entries)
        text += (text.empty() ? "" : ", ") + e;
    return text;
}

// Takes both "," and ";" and drops empty pieces: "a, ;b;" gives "a" and "b". It reads back what
// JoinSiteEntries writes, as the blank after each comma is trimmed.
std::vector<std::string> SplitSiteEntries(std::string_view text)
{
    std::vector<std::string> entries;
    std::size_t pos = 0;
    // pos may equal the size, after a trailing separator or with empty text; substr then yields an
    // empty piece. One further and substr would throw, so the loop ends there.
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of(",;", pos);
        if (end == std::string_view::npos)
            end = text.size();
        if (std::string entry = trimmedText(text.substr(pos, end - pos)); !entry.empty())
            entries.push_back(std::move(entry));
        pos = end + 1;
    }
    return entries;
}

TSiteList TCfgFile::LoadSites(std::string* error) const
{
    std::string why;
    const std::optional<std::string> bytes = readFile(why);
    if (error)
        *error = bytes ? std::string() : why + "; no sites";
    TSiteList list;
    if (!bytes)
        return list;
    // The section in one pass: each look-up below is then a search of it, not a walk of the file.
    const std::map<std::string, std::string> section = TIniDocument::Parse(*bytes).section(SitesSection);
    auto value = [&](const std::string& key) -> std::optional<std::string> {
        const auto it = section.find(AsciiLowered(key));
        return it == section.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    auto number = [&](const std::string& key) -> std::optional<int> {
        const auto text = value(key);
        return text ? ParseIniInt(*text) : std::nullopt;
    };
    if (const auto rate = number(SiteKey::RequestsPerSecond); rate && *rate > 0)
        list.requestsPerSecond = *rate;
    const int count = std::clamp(number(SiteKey::Count).value_or(0), 0, MaxSites);
    for (int i = 1; i <= count; ++i) {
        const auto name = value(numbered(SiteKey::Name, i));
        if (!name || name->empty())
            continue;  // edited by hand: what cannot be a site is passed over
        TSite site;
        site.name = *name;
        site.entries = SplitSiteEntries(value(numbered(SiteKey::Ranges, i)).value_or(""));
        site.ticked = number(numbered(SiteKey::Ticked, i)).value_or(1) != 0;
        if (FindSite(list.sites, site.name))
            continue;
        list.sites.push_back(std::move(site));
    }
    return list;
}

// All changes are made in the parsed document first. The file is written only when every key was
// accepted, so a refused name leaves it as it was.
bool TCfgFile::SaveSites(const std::vector<TSite>& sites)
{
    lastError_.clear();
    std::string error;
    const std::optional<std::string> bytes = readFile(error);
    if (!bytes) {
        fail("sites not saved: " + error);
        return false;
    }
    TIniDocument doc = TIniDocument::Parse(*bytes);
    // The old numbered keys go first, so that a shorter list leaves none behind.
    const auto oldCount = doc.value(SitesSection, SiteKey::Count);
    const int old = std::clamp(oldCount ? ParseIniInt(*oldCount).value_or(0) : 0, 0, MaxSites);
    // Covers the longer of the two lists: with 5 old sites and 2 new ones the keys of 1 to 5 are
    // removed, then 1 and 2 are written anew.
    for (int i = 1; i <= std::max(old, int(sites.size())); ++i)
        for (const char* key : {SiteKey::Name, SiteKey::Ranges, SiteKey::Ticked})
            doc.removeKey(SitesSection, numbered(key, i));
    bool stored = doc.setValue(SitesSection, SiteKey::Count, std::to_string(sites.size()));
    // Stops at the first site that cannot be stored, so only that one is reported.
    for (std::size_t i = 0; i < sites.size() && stored; ++i) {
        const int n = int(i) + 1;
        stored = doc.setValue(SitesSection, numbered(SiteKey::Name, n), sites[i].name) &&
                 doc.setValue(SitesSection, numbered(SiteKey::Ranges, n), JoinSiteEntries(sites[i].entries)) &&
                 doc.setValue(SitesSection, numbered(SiteKey::Ticked, n), sites[i].ticked ? "1" : "0");
        if (!stored)
            fail("sites not saved: the name \"" + sites[i].name +
                 "\" holds a character the settings file (GBK) cannot keep");
    }
    if (!stored)
        return false;
    if (!writeFile(doc.serialize(), error)) {
        fail("sites not saved to " + settingsFile_.string() + ": " + error);
        return false;
    }
    return true;
}

}  // namespace p7
