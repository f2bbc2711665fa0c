// SPDX-License-Identifier: GPL-3.0-or-later
// Where the file dialogs of the windows open: the folder a file was last chosen in, else the
// user's documents folder (never the working folder, which for the demo is a temporary one that
// goes when it ends). Kept for the program's run.
#pragma once

#include <QString>

namespace p7 {

QString FileDialogFolder();
// The folder of a file the user chose or the program wrote at the user's word.
void RememberFolderOf(const QString& filePath);
// The documents folder (the home folder when the desktop names none).
QString DocumentsFolder();

}  // namespace p7
