// SPDX-License-Identifier: GPL-3.0-or-later
// How the program reads every file it takes in (settings, logins, language, history, address
// plans, fleet files, profiles): only a regular file (or a link to one) is opened, without waiting
// on a pipe, and never read further than the caller can take, so a FIFO, a device that never ends
// or a huge file is refused with its reason instead of blocking or being read whole.
#pragma once

#include "PathKind.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace p7 {

// At most maxBytes of the file from its start; the reason, for a person, when it cannot be read.
// A caller reads one byte past its limit to tell a file that is too large.
std::variant<QByteArray, QString> ReadFileHead(const QString& path, qsizetype maxBytes, bool chinese = false);

// The whole file when it is at most maxBytes long; else the reason (a file too large included).
std::variant<QByteArray, QString> ReadSmallFile(const QString& path, qsizetype maxBytes, bool chinese = false);

// Why a path of this kind is not read as a file (empty for a regular file or nothing there).
QString NotAFileReason(PathKind kind, bool chinese = false);

}  // namespace p7
