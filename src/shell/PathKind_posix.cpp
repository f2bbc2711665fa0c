// SPDX-License-Identifier: GPL-3.0-or-later
// stat(2) tells every kind apart. Windows needs QFileInfo for a folder and GetFileType on an open
// handle for the rest: FILE_TYPE_CHAR for NUL, CON and COM ports, FILE_TYPE_PIPE for a named pipe.
#include "PathKind.h"

#include <QFile>

#include <sys/stat.h>

namespace p7 {

PathKind KindOfPath(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return PathKind::NotThere;
    if (S_ISREG(st.st_mode))
        return PathKind::Regular;
    if (S_ISCHR(st.st_mode))
        return PathKind::CharacterDevice;
    if (S_ISFIFO(st.st_mode))
        return PathKind::Fifo;
    if (S_ISDIR(st.st_mode))
        return PathKind::Directory;
    if (S_ISBLK(st.st_mode))
        return PathKind::BlockDevice;
    if (S_ISSOCK(st.st_mode))
        return PathKind::Socket;
    return PathKind::Other;
}

}  // namespace p7
