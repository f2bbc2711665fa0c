// SPDX-License-Identifier: GPL-3.0-or-later
#include "MacText.h"

#include <cctype>

namespace p7 {

namespace {

bool isSeparator(char c)
{
    return c == ' ' || c == ':' || c == '-' || c == '\t';
}

}  // namespace

std::optional<std::string> NormaliseMacText(std::string_view text)
{
    std::string digits;
    for (char c : text) {
        if (isSeparator(c))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)) || digits.size() == 12)
            return std::nullopt;
        digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (digits.size() != 12)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < 12; i += 2) {
        if (i)
            out += ' ';
        out.append(digits, i, 2);
    }
    return out;
}

std::string CompactMacText(std::string_view text)
{
    std::string out;
    out.reserve(12);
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
    return IsOwnMacMarker(replyUserMac) && !replySender.empty() && replySender == moduleIP;
}

}  // namespace p7
