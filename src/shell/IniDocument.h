// SPDX-License-Identifier: GPL-3.0-or-later
// An INI file held as its lines, so that editing a few keys leaves everything else exactly as it
// was: unknown sections, keys, comments and their order. The file is GBK; names and values go in
// and out as UTF-8. Section and key names match without regard to the case of ASCII letters;
// values are read with surrounding blanks removed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace p7 {

// The text with its ASCII capitals made small: how the document's names are matched.
[[nodiscard]] std::string AsciiLowered(std::string_view text);

class TIniDocument {
public:
    // Lines end at LF (a CR before it is dropped). Nothing is rejected.
    [[nodiscard]] static TIniDocument Parse(std::string_view gbkBytes);

    // The value of the first such key in the first such section; nullopt when there is none.
    [[nodiscard]] std::optional<std::string> value(std::string_view section,
                                                   std::string_view key) const;

    // The names of the keys of the first such section, in file order (UTF-8).
    [[nodiscard]] std::vector<std::string> keys(std::string_view section) const;

    // The keys of the first such section with their values, in one pass: for a reader that looks
    // up many (value() walks the file each time). A name given twice is listed once, with the
    // first value, as value() reads it; names are lower-cased in ASCII, so that they match as
    // value() matches them.
    [[nodiscard]] std::map<std::string, std::string> section(std::string_view section) const;

    // Replaces the value of the key where it stands, or adds the key at the end of its section,
    // or the section at the end of the file. False, with the document unchanged, when the value
    // would not read back as given: no GBK form, a line break (it would spill into a line of its
    // own) or blanks at either end (the reader trims them); the same for a name that would not
    // be found again.
    [[nodiscard]] bool setValue(std::string_view section, std::string_view key,
                                std::string_view value);

    // Removes the key's lines from the first such section; false when it had none.
    bool removeKey(std::string_view section, std::string_view key);

    // GBK, every line ended by CR LF.
    [[nodiscard]] std::string serialize() const;

private:
    enum class Kind { Blank, Section, Key, Other };
    struct Parsed {
        Kind kind = Kind::Other;
        std::string name;   // section or key name
        std::string value;  // key value
    };
    [[nodiscard]] static Parsed parseLine(std::string_view gbkLine);
    // Index of the first section line of that name.
    [[nodiscard]] std::optional<std::size_t> findSection(std::string_view section) const;
    void insertLine(std::size_t at, std::string gbkLine);

    std::vector<std::string> lines_;  // raw GBK bytes, without line ends
    // Each line decoded once, when it comes in: every lookup walks the lines, and decoding them
    // again for each of the dozen keys a load or save touches cost more than all the rest.
    std::vector<Parsed> parsed_;
};

}  // namespace p7
