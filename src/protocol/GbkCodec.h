// SPDX-License-Identifier: GPL-3.0-or-later
// GBK <-> UTF-8 for the edges where 8-bit texts meet the program: the language and settings
// files and the text fields of the protocols.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace p7 {

// Empty optional when the input is not valid in its encoding, or has no GBK form.
std::optional<std::string> GbkToUtf8(std::string_view gbk);
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

// For display: a byte sequence that is not GBK becomes U+FFFD instead of losing the text.
std::string GbkToUtf8Lossy(std::string_view gbk);

}  // namespace p7
