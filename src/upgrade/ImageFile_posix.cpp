// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX only: open(O_NONBLOCK) and fstat() tell a regular file from a pipe, a device, a folder
// or a socket on the handle itself. A Windows build needs its own file with CreateFileW
// (FILE_FLAG_OVERLAPPED, so that a named pipe never blocks) and GetFileType() ==
// FILE_TYPE_DISK plus GetFileInformationByHandle() to refuse a folder, the handle then given to
// QFile through _open_osfhandle().
#include "ImageFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace p7 {

namespace {

FileKind kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return FileKind::Directory;
    if (S_ISFIFO(mode))
        return FileKind::NamedPipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Other;
}

}  // namespace

ImageOpenResult openRegularFile(QFile& file, const QString& path)
{
    file.close();
    file.setFileName(path);
    // Non-blocking, so that a pipe with no writer opens at once and can be told apart.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {false, std::nullopt, QString::fromLocal8Bit(std::strerror(errno))};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return {false, std::nullopt, QString::fromLocal8Bit(std::strerror(error))};
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return {false, kindOf(st.st_mode), {}};
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {false, std::nullopt, file.errorString()};
    }
    return {true, std::nullopt, {}};
}

}  // namespace p7
