// SPDX-License-Identifier: GPL-3.0-or-later
// The words of one module's end in an operation, as the operation log writes it: its outcome
// and the line around it, in the chosen language.
#pragma once

#include <QString>

namespace p7 {

struct TextTableView;

enum class ItemLineText {
    Line,          // %1 the operation, %2 MAC, %3 address, %4 outcome
    UpgradeLine,   // %1 the operation, %2 MAC, %3 address, %4 version before, %5 outcome
    WithDetail,    // %1 outcome, %2 what it does not say
    Waiting,
    Done,
    LoginRejected,
    ModuleError,
    NoAnswer,
    OtherAddress,
    Unsure,
    Skipped,
    NotSupported,
    Cancelled,
};

QString itemLineText(ItemLineText id, bool chinese);
// The table with its language-file keys (TextTable.h).
TextTableView itemLineTextTable();

}  // namespace p7
