// SPDX-License-Identifier: GPL-3.0-or-later
// What a path names, as far as writing to it goes. Symbolic links are followed: a link is
// written through to what it points at, as the atomic save does.
#pragma once

#include <QString>

namespace p7 {

enum class PathKind {
    NotThere,         // nothing there (or nothing this user may look at)
    Regular,          // a file
    CharacterDevice,  // /dev/null, /dev/full, a terminal, a serial port
    Fifo,             // a named pipe
    Directory,
    BlockDevice,      // a disk or a partition
    Socket,
    Other,
};

PathKind KindOfPath(const QString& path);

}  // namespace p7
