// SPDX-License-Identifier: GPL-3.0-or-later
// The [Window] section of the settings file: the main window's size, its split and the folder
// the file dialogs last used.
#include "Unit_Ini.h"

#include "IniDocument.h"

#include <algorithm>

namespace p7 {

namespace {

namespace WindowKey {
constexpr const char* Width = "Width";
constexpr const char* Height = "Height";
constexpr const char* Maximized = "Maximized";
constexpr const char* Split = "Split";
constexpr const char* LastFolder = "LastFolder";
}  // namespace WindowKey

// A size edited by hand into nonsense opens the window at its layout's size.
constexpr int MaxWindowSide = 16384;

std::vector<int> parseSplit(std::string_view text)
{
    std::vector<int> sizes;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find(',', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const auto value = ParseIniInt(text.substr(pos, end - pos));
        if (!value || *value < 0 || *value > MaxWindowSide)
            return {};
        sizes.push_back(*value);
        pos = end + 1;
    }
    return sizes.size() == 2 ? sizes : std::vector<int>{};
}

}  // namespace

TWindowSettings TCfgFile::LoadWindowSettings(std::string* error) const
{
    std::string why;
    const std::optional<std::string> bytes = readFile(why);
    if (error)
        *error = bytes ? std::string() : why + "; the window opens at its first size";
    TWindowSettings window;
    if (!bytes)
        return window;
    const TIniDocument doc = TIniDocument::Parse(*bytes);
    auto side = [&](const char* key) {
        const auto text = doc.value(WindowSection, key);
        const std::optional<int> value = text ? ParseIniInt(*text) : std::nullopt;
        return value && *value > 0 && *value <= MaxWindowSide ? *value : 0;
    };
    window.Width = side(WindowKey::Width);
    window.Height = side(WindowKey::Height);
    const auto maximized = doc.value(WindowSection, WindowKey::Maximized);
    window.Maximized = maximized && ParseIniInt(*maximized).value_or(0) != 0;
    window.Split = parseSplit(doc.value(WindowSection, WindowKey::Split).value_or(""));
    window.LastFolder = doc.value(WindowSection, WindowKey::LastFolder).value_or("");
    return window;
}

bool TCfgFile::SaveWindowSettings(const TWindowSettings& window)
{
    lastError_.clear();
    std::string error;
    const std::optional<std::string> bytes = readFile(error);
    if (!bytes) {
        fail("window size not saved: " + error);
        return false;
    }
    TIniDocument doc = TIniDocument::Parse(*bytes);
    std::string split;
    for (int size : window.Split)
        split += (split.empty() ? "" : ",") + std::to_string(size);
    bool stored = doc.setValue(WindowSection, WindowKey::Width, std::to_string(window.Width)) &&
                  doc.setValue(WindowSection, WindowKey::Height, std::to_string(window.Height)) &&
                  doc.setValue(WindowSection, WindowKey::Maximized, window.Maximized ? "1" : "0") &&
                  doc.setValue(WindowSection, WindowKey::Split, split);
    if (!stored) {
        fail("window size not saved");
        return false;
    }
    // A folder GBK cannot name is not kept; the dialogs then open in the documents folder.
    if (!doc.setValue(WindowSection, WindowKey::LastFolder, window.LastFolder))
        doc.removeKey(WindowSection, WindowKey::LastFolder);
    if (!writeFile(doc.serialize(), error)) {
        fail("window size not saved to " + settingsFile_.string() + ": " + error);
        return false;
    }
    return true;
}

}  // namespace p7
