// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the program writes a file it makes (profiles, the results CSV, the settings file):
// - a file, or a path where nothing is yet, is replaced whole or not at all (written aside and
//   renamed into place once every byte is on disk), so a full disk or a crash leaves the old
//   file as it was;
// - "-" is standard output;
// - a character device (/dev/null, a terminal) or a named pipe is written to directly: renaming
//   over it would replace the device node, or leave the pipe's reader with nothing;
// - anything else (a folder, a socket, a disk) is refused.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace p7 {

inline constexpr const char* StandardOutputPath = "-";

// Writes bytes to path as above. Empty on success, else the reason, for a person; it does not
// repeat the path, which the caller names in its message.
[[nodiscard]] std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace p7
