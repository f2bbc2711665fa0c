// SPDX-License-Identifier: GPL-3.0-or-later
// How the program reads a small file the user names (a profile, an address plan): never further
// than the caller can take, so a huge file or a device that never ends is refused by its size
// instead of being read whole.
#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace p7 {

// At most maxBytes of the file from its start; the reason, for a person, when it cannot be read.
// A caller reads one byte past its limit to tell a file that is too large.
std::variant<QByteArray, QString> ReadFileHead(const QString& path, qsizetype maxBytes);

}  // namespace p7
