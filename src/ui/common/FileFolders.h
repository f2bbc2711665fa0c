// SPDX-License-Identifier: GPL-3.0-or-later
// Where the file dialogs of the windows open: the folder a file was last chosen in (kept in the
// settings file between runs), else the user's documents folder. Never the working folder, nor
// a folder that goes when the program ends, such as the demo's temporary one.
#pragma once

#include <QString>

namespace p7 {

QString FileDialogFolder();
// The folder of a file the user chose or the program wrote at the user's word.
void RememberFolderOf(const QString& filePath);
// The documents folder (the home folder when the desktop names none).
QString DocumentsFolder();

// The folder remembered, for the settings file ("" when none may be kept), and the one it kept.
QString FileDialogFolderKept();
void KeepFileDialogFolder(const QString& folder);
// A folder, and all below it, that goes away (the demo's): never remembered nor offered.
void NeverOfferFolder(const QString& folder);

}  // namespace p7
