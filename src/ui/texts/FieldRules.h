// SPDX-License-Identifier: GPL-3.0-or-later
// What a field of the XB and XC pages takes, in words, for the line that refuses a value: its
// range, its form or its length in bytes, in the current language.
#pragma once

#include "PageField.h"

#include <QString>

namespace p7 {

QString fieldRuleText(PageField field);
// The table with its language-file keys (TextTable.h).
struct TextTableView;
TextTableView fieldRuleTable();

}  // namespace p7
