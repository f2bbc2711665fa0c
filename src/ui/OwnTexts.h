// SPDX-License-Identifier: GPL-3.0-or-later
// The few lines the program writes that the language table does not have (where it does more
// than the table's texts can say), in both languages, in one place.
#pragma once

#include <QString>

namespace p7 {

enum class OwnText {
    SettingsNotSaved,      // + the reason
    SaveNotFromThisModule, // a network save to a module whose reply is not on the page
    SerialReadFirst,       // a serial save before a serial read filled the page
    FieldDoesNotConvert,   // + the field's caption
    WriteInProgress,       // a network save while the last one is still being sent
    DemoMode,              // the window runs against simulated modules
    DemoTitleMark,         // after the window title in demo mode
    UpgradeCancelled,      // the upgrade window's status after Exit before the first block
    UpgradeExitCancels,    // hint of the upgrade window's Exit button before the first block
    UpgradeExitWhileWriting, // its hint while the module receives the image
};

// The text in the current language.
QString ownText(OwnText text);

}  // namespace p7
