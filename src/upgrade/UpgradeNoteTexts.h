// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade engine's notes in words, in the chosen language: what the image is when it is no
// file, what the module reported, whom the engine answered or did not.
#pragma once

#include <QString>

namespace p7 {

struct TextTableView;

enum class UpgradeNoteText {
    Folder,
    NamedPipe,
    Device,
    Socket,
    SpecialFile,
    ModuleError,         // %1 code, %2 its text
    TagMismatch,         // %1 MAC, %2 its tag, %3 the image's
    AnsweredOther,       // %1 hardware address
    ImageNotFile,        // %1 file, %2 what it is
    QueuedOther,         // %1 hardware address
    Stranger,            // %1 hardware address
    ModuleErrorShort,    // %1 code, %2 its text
    TagMismatchShort,    // %1 the module's tag, %2 the image's
    AnsweredOtherShort,  // %1 MAC
    ImageNotFileShort,
    QueuedOtherShort,    // %1 hardware address
    StrangerShort,       // %1 hardware address
    Abandoned,           // %1 blocks sent, %2 of how many
};

QString upgradeNoteText(UpgradeNoteText id);
QString upgradeNoteText(UpgradeNoteText id, bool chinese);
// The table with its language-file keys (TextTable.h).
TextTableView upgradeNoteTextTable();

}  // namespace p7
