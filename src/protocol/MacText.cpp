// SPDX-License-Identifier: GPL-3.0-or-later
#include "MacText.h"

#include "MacAddress.h"

#include <cctype>

namespace p7 {

// Brings MAC texts into one form and matches a parameter reply to a module. Matching works on
// compacted texts, so case and spaces do not count, while colons and dashes do: only the
// normaliser parses its input.
std::optional<std::string> NormaliseMacText(std::string_view text)
{
    const auto mac = MacAddress::parse(text);
    return mac ? std::optional<std::string>(mac->text()) : std::nullopt;
}

std::string CompactMacText(std::string_view text)
{
    std::string out;
    out.reserve(12);
    // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
    // can hold.
    for (char c : text)
        if (c != ' ')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool IsOwnMacMarker(std::string_view userMac)
{
    return CompactMacText(userMac) == "FFFFFFFFFFFF";
}

bool ReplyBelongsTo(std::string_view replyUserMac, std::string_view replySender,
                    std::string_view moduleMac, std::string_view moduleIP)
{
    if (CompactMacText(replyUserMac) == CompactMacText(moduleMac))
        return true;
    // An empty sender never matches, even when the module's address is empty too.
    return IsOwnMacMarker(replyUserMac) && !replySender.empty() && replySender == moduleIP;
}

}  // namespace p7
