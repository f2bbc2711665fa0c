// SPDX-License-Identifier: GPL-3.0-or-later
// Opens a firmware image without ever waiting on it. A named pipe (or a device) blocks open()
// until a writer comes, which would freeze the window's event loop: only a regular file is
// opened, and what a path names is told from the open handle, so it cannot change in between.
// The platform's part is the shell's one reader of files (PathKind.h).
#pragma once

#include "UpgradeNotes.h"

#include <QFile>
#include <QString>

#include <optional>

namespace p7 {

struct ImageOpenResult {
    bool opened = false;
    std::optional<FileKind> notRegular;  // set when the path names something else than a file
    QString error;                       // why it could not be opened otherwise
};

ImageOpenResult openRegularFile(QFile& file, const QString& path);

}  // namespace p7
