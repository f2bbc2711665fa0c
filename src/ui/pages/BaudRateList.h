// SPDX-License-Identifier: GPL-3.0-or-later
// The baud-rate lists of the three pages: item 0 is the custom slot (whatever custom rate was
// entered last), item 1 the custom entry, which asks for a rate (cbb_BaudRateClick).
#pragma once

#include <QString>

#include <string_view>

class QComboBox;

namespace p7 {

// objectName of the input dialog the custom entry opens.
inline constexpr char CustomBaudDialogName[] = "dlg_CustomBaudRate";

// The baud-rate choice: the first item reading the rate; when none does, the rate is written into
// item 0 and item 0 is selected.
void ChooseBaudRateItem(QComboBox* list, std::string_view rateText);

// Makes a user's choice of the custom entry run cbb_BaudRateClick.
void ConnectCustomBaudRate(QComboBox* list);

// Asks for a rate in a window-modal input dialog prefilled with item 0's text, then applies the
// answer; Cancel answers the prefilled text.
void cbb_BaudRateClick(QComboBox* sender);

// A whole number goes into item 0 in decimal (009600 -> 9600) and is selected; any other answer
// selects the first item reading "115200".
void ApplyCustomBaudRate(QComboBox* list, const QString& answer);

}  // namespace p7
