// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the program writes a file it makes (profiles, the results CSV, the settings file):
// - a file, or a path where nothing is yet, is replaced whole or not at all (written aside and
//   renamed into place once every byte is on disk), so a full disk or a crash leaves the old
//   file as it was;
// - "-" is standard output;
// - a character device (/dev/null, a terminal) or a named pipe is written to directly: renaming
//   over it would replace the device node, or leave the pipe's reader with nothing;
// - anything else (a folder, a socket, a disk) is refused.
// A file that holds secrets, sealed or not (a backup), is written for its owner alone: the file
// written aside is made 0600 before its first byte, so it is never readable by others, not even
// for a moment, whatever the umask or the permissions of the file it replaces.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace p7 {

inline constexpr const char* StandardOutputPath = "-";

enum class FileAccess {
    AsUsual,    // a new file as the umask makes it; a replaced file keeps its permissions
    OwnerOnly,  // read and written by its owner alone (a device, a pipe or "-" keeps its own)
};

// Writes bytes to path as above. Empty on success, else the reason, for a person; it does not
// repeat the path, which the caller names in its message.
[[nodiscard]] std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes,
                                                    FileAccess access = FileAccess::AsUsual);

}  // namespace p7
