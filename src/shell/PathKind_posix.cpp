// SPDX-License-Identifier: GPL-3.0-or-later
// stat(2) tells every kind apart. Windows needs QFileInfo for a folder and GetFileType on an open
// handle for the rest: FILE_TYPE_CHAR for NUL, CON and COM ports, FILE_TYPE_PIPE for a named pipe;
// CreateFile of a pipe does not wait for a writer there.
#include "PathKind.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace p7 {

namespace {

PathKind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return PathKind::Regular;
    if (S_ISCHR(mode))
        return PathKind::CharacterDevice;
    if (S_ISFIFO(mode))
        return PathKind::Fifo;
    if (S_ISDIR(mode))
        return PathKind::Directory;
    if (S_ISBLK(mode))
        return PathKind::BlockDevice;
    if (S_ISSOCK(mode))
        return PathKind::Socket;
    return PathKind::Other;
}

}  // namespace

ReadOpening OpenForReading(QFile& file, const QString& path)
{
    file.close();
    file.setFileName(path);
    if (path.isEmpty())
        return {false, PathKind::NotThere, QString::fromLocal8Bit(std::strerror(ENOENT))};
    // A device or a pipe is never opened at all: opening one can already act (a tape rewinds, a
    // pipe wakes its writer). What is judged after the open is what was opened.
    if (const PathKind before = KindOfPath(path); before != PathKind::Regular && before != PathKind::NotThere)
        return {false, before, {}};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {false, PathKind::NotThere, QString::fromLocal8Bit(std::strerror(errno))};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return {false, PathKind::NotThere, QString::fromLocal8Bit(std::strerror(error))};
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return {false, kindOfMode(st.st_mode), {}};
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {false, PathKind::NotThere, file.errorString()};
    }
    return {true, PathKind::Regular, {}};
}

PathKind KindOfPath(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return PathKind::NotThere;
    return kindOfMode(st.st_mode);
}

}  // namespace p7
