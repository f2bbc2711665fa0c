// SPDX-License-Identifier: GPL-3.0-or-later
// Texts as the windows show them: the table's texts in the current language, and the GBK text
// fields of the protocols turned into what a control holds and back.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace p7 {

// GetLangText as a QString.
QString langText(std::string_view key);

// A GBK field as a control shows it; bytes that are not GBK show as U+FFFD.
QString fromGbk(const std::string& gbk);
// A control's text as the GBK bytes a field takes; empty when a character has no GBK form.
std::optional<std::string> toGbk(const QString& text);

}  // namespace p7
