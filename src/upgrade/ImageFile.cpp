// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageFile.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace p7 {

#ifdef Q_OS_UNIX

namespace {

// Expects a mode that S_ISREG has already refused: a regular file would come out as Other.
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
    // A QFile still open from an earlier image must be closed before it can take another name.
    file.close();
    file.setFileName(path);
    // Non-blocking, so that a pipe with no writer opens at once and can be told apart.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {false, std::nullopt, QString::fromLocal8Bit(std::strerror(errno))};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Kept before close(), which may overwrite errno and so hide why fstat() failed.
        const int error = errno;
        ::close(fd);
        return {false, std::nullopt, QString::fromLocal8Bit(std::strerror(error))};
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return {false, kindOf(st.st_mode), {}};
    }
    // O_NONBLOCK served only the open, so it is cleared and the other flags stay. If F_GETFL fails
    // with -1, nothing is set, since a mask built from -1 would turn on unrelated flags.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the QFile owns the descriptor and closes it; until then each failing return has
    // to close it here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {false, std::nullopt, file.errorString()};
    }
    return {true, std::nullopt, {}};
}

#else

ImageOpenResult openRegularFile(QFile& file, const QString& path)
{
    file.close();
    file.setFileName(path);
    const QFileInfo info(path);
    // A missing path passes this test, so that open() below fails and supplies the error text.
    if (info.exists() && !info.isFile())
        return {false, info.isDir() ? FileKind::Directory : FileKind::Other, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {false, std::nullopt, file.errorString()};
    return {true, std::nullopt, {}};
}

#endif

}  // namespace p7
