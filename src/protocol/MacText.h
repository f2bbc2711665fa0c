// SPDX-License-Identifier: GPL-3.0-or-later
// MAC addresses as people type them and as the device list shows them, and the rule that decides
// which module a parameter reply belongs to. The window and p7ctl both use these, so a reply is
// attributed the same way wherever it is shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace p7 {

// The twelve hex digits of a MAC given with or without spaces, colons or dashes, in either case,
// in the form the device list shows ("00 11 AA BB CC 0F"). Empty when it is not a MAC.
std::optional<std::string> NormaliseMacText(std::string_view text);

// The form the commands take: spaces removed, upper case ("0011AABBCC0F"). Nothing is checked.
std::string CompactMacText(std::string_view text);

// A module that keeps the all-FF "use own MAC" in its UserMAC field names no MAC in its reply.
bool IsOwnMacMarker(std::string_view userMac);

// A parameter reply belongs to the listed module when its UserMAC is the module's MAC; a reply
// whose UserMAC is the own-MAC marker is taken by the address it came from instead.
bool ReplyBelongsTo(std::string_view replyUserMac, std::string_view replySender,
                    std::string_view moduleMac, std::string_view moduleIP);

}  // namespace p7
