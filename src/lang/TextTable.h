// SPDX-License-Identifier: GPL-3.0-or-later
// The one form of the program's own bilingual tables (the texts of the windows, dialogs, logs and
// p7ctl that came after the built-in table): each table is a constexpr array of entries, an id
// and its two texts in the column order the table was written in ({id, cn, en} or
// {id, en, zh}), and one TextTable over it does the lookup. Every entry has a language-file key,
// "lang_" + the table's section + "_" + the id's enumerator name ("lang_Fresh_AssignTitle"), or,
// for a table keyed by strings, "lang_" + section + "_" + that string (no section: "lang_" + it).
// A line of the language file with that key overrides the entry, as for the built-in table.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace p7 {

// The current language of every table: the language of the text table (Unit_AppLang).
[[nodiscard]] bool TextsInChinese();

// The text of an entry in one language, with what the language file makes of it: a file line of
// the entry's key wins when it has a text for that language (an empty one leaves the table's),
// when it names the same %-markers as the table's text (otherwise a value would be lost or a bare
// "%2" shown), and it keeps the table's blanks at both ends (they belong to how the text is
// joined: a log line's text starts with one), whatever blanks the file line has there.
[[nodiscard]] QString TableText(std::string_view key, const char* tableText, bool chinese);

// Puts values[n-1] where the text says %n (n from 1 to 9), in one pass: a %n without a value
// stays as it is, and a value that holds "%2" is not filled in again. Unlike QString::arg, a text
// that names only some of the values is no mistake.
[[nodiscard]] QString FillTextArgs(const QString& text, std::initializer_list<QString> values);

// One entry of a table as the language file sees it (the tests check both texts of each).
struct TextTableEntry {
    std::string key;
    std::string_view cn;
    std::string_view en;
};

struct TextTableView {
    std::string_view section;
    std::vector<TextTableEntry> entries;
    // Enumerators of the table's enum that no entry gives a text (a table keyed by an enum).
    std::vector<std::string> withoutText;
};

namespace texttable {

// The name of an enumerator, as the compiler names the function instantiated for it
// ("... [with auto V = p7::FreshText::AssignTitle]" in GCC, "[V = p7::FreshText::AssignTitle]"
// in Clang); a value that no enumerator has comes out as "(p7::FreshText)45" and gives "".
template <auto V>
constexpr std::string_view EnumeratorName()
{
    constexpr std::string_view f = __PRETTY_FUNCTION__;
    constexpr std::size_t start = f.find("V = ") + 4;
    constexpr std::string_view value = f.substr(start, f.find_first_of(";]", start) - start);
    if constexpr (value.find('(') != std::string_view::npos)
        return {};
    else
        return value.substr(value.rfind(':') + 1);
}

// Enums of the tables stay below this many enumerators (checked where a table is listed).
inline constexpr int MaxEnumerators = 256;

template <typename Id, int... I>
std::vector<std::string> EnumeratorNames(std::integer_sequence<int, I...>)
{
    std::vector<std::string> names;
    for (std::string_view name : {EnumeratorName<static_cast<Id>(I)>()...})
        if (!name.empty())
            names.emplace_back(name);
    return names;
}

template <typename Entry>
constexpr const char* ChineseOf(const Entry& e)
{
    if constexpr (requires { e.zh; })
        return e.zh;
    else
        return e.cn;
}

}  // namespace texttable

// The lookup over one table. Entries: a constexpr array of structs with an id (an enumerator or
// a string) and the texts as members cn and en, or en and zh.
template <const auto& Entries>
class TextTable {
    using Entry = std::remove_cvref_t<decltype(Entries[0])>;
    using Id = std::remove_cvref_t<decltype(Entry::id)>;
    static constexpr std::size_t Count = std::extent_v<std::remove_cvref_t<decltype(Entries)>>;
    static constexpr bool ByEnum = std::is_enum_v<Id>;

public:
    constexpr explicit TextTable(std::string_view section) : section_(section) {}

    [[nodiscard]] QString text(Id id) const { return text(id, TextsInChinese()); }
    [[nodiscard]] QString text(Id id, bool chinese) const
    {
        const std::optional<std::size_t> i = indexOf(id);
        if (!i)
            return {};
        const Entry& e = Entries[*i];
        return TableText(keys()[*i], chinese ? texttable::ChineseOf(e) : e.en, chinese);
    }
    // Whether the table has the id (a table keyed by strings is asked for any).
    [[nodiscard]] bool has(Id id) const { return indexOf(id).has_value(); }

    [[nodiscard]] TextTableView view() const
    {
        TextTableView v{section_, {}, {}};
        for (std::size_t i = 0; i < Count; ++i)
            v.entries.push_back({keys()[i], texttable::ChineseOf(Entries[i]), Entries[i].en});
        if constexpr (ByEnum) {
            static_assert(texttable::EnumeratorName<static_cast<Id>(texttable::MaxEnumerators - 1)>().empty(),
                          "the enum has more enumerators than the scan covers");
            for (const std::string& name :
                 texttable::EnumeratorNames<Id>(std::make_integer_sequence<int, texttable::MaxEnumerators>())) {
                bool found = false;
                for (std::size_t i = 0; i < Count && !found; ++i)
                    found = std::string_view(names()[i]) == name;
                if (!found)
                    v.withoutText.push_back(name);
            }
        }
        return v;
    }

private:
    [[nodiscard]] std::optional<std::size_t> indexOf(Id id) const
    {
        for (std::size_t i = 0; i < Count; ++i) {
            if constexpr (ByEnum) {
                if (Entries[i].id == id)
                    return i;
            } else if (id && std::string_view(Entries[i].id) == id) {
                return i;
            }
        }
        return std::nullopt;
    }

    template <std::size_t... I>
    static constexpr std::array<std::string_view, Count> namesOf(std::index_sequence<I...>)
    {
        return {texttable::EnumeratorName<Entries[I].id>()...};
    }

    // What follows the section in each key: the enumerator's name, or the string id.
    [[nodiscard]] static const std::array<std::string_view, Count>& names()
    {
        if constexpr (ByEnum) {
            static constexpr std::array<std::string_view, Count> n = namesOf(std::make_index_sequence<Count>());
            return n;
        } else {
            static const std::array<std::string_view, Count> n = [] {
                std::array<std::string_view, Count> out{};
                for (std::size_t i = 0; i < Count; ++i)
                    out[i] = Entries[i].id;
                return out;
            }();
            return n;
        }
    }

    [[nodiscard]] const std::vector<std::string>& keys() const
    {
        static const std::vector<std::string> k = [this] {
            std::vector<std::string> out;
            out.reserve(Count);
            for (std::string_view name : names()) {
                std::string key = "lang_";
                if (!section_.empty())
                    key.append(section_).append("_");
                out.push_back(key.append(name));
            }
            return out;
        }();
        return k;
    }

    std::string_view section_;
};

}  // namespace p7
