// SPDX-License-Identifier: GPL-3.0-or-later
// What a path names. Symbolic links are followed: a link is written through to what it points
// at, as the atomic save does, and read from it only when that is a file.
#pragma once

#include <QString>

class QFile;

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

// A path opened for reading only when it names a regular file: judged on the opened file itself
// (no other file can take its place between a look and the open), and opened without waiting,
// so a pipe without a writer never blocks and a device is never read.
struct ReadOpening {
    bool opened = false;
    PathKind kind = PathKind::NotThere;  // what it is when it is no file
    QString error;                       // the system's reason when it could not be opened at all
};
ReadOpening OpenForReading(QFile& file, const QString& path);

}  // namespace p7
