// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileWriter.h"

#include "PathKind.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace p7 {

namespace {

// Unbuffered throughout, so that a short write (a full disk, /dev/full) is seen at the write
// and not lost in a later flush. The file written aside takes the replaced file's permissions at
// open; an owner-only one is changed before anything is in it, and a file that cannot be made
// owner-only is not written.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes, FileAccess access)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (access == FileAccess::OwnerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why.isEmpty() ? QStringLiteral("its permissions cannot be made the owner's alone") : why;
    }
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

// ExistingOnly: should the device or pipe have gone meanwhile, nothing is created in its place.
std::optional<QString> writeDirectly(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | QIODevice::ExistingOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    file.close();
    // Closing can fail as well, so the error state is read once more after it.
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> writeStandardOutput(const QByteArray& bytes)
{
    const auto size = static_cast<std::size_t>(bytes.size());
    // Cleared so that an error left by an earlier call is not reported; EIO stands in when the
    // failing call sets none.
    errno = 0;
    // stdout is buffered, so fwrite may succeed with nothing delivered yet; the flush brings out a
    // late failure.
    if (std::fwrite(bytes.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0)
        return QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    return std::nullopt;
}

QString refusal(const char* what)
{
    return QStringLiteral("it is %1; only a file, a character device or a named pipe is written")
        .arg(QLatin1String(what));
}

}  // namespace

std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes, FileAccess access)
{
    if (path == QLatin1String(StandardOutputPath))
        return writeStandardOutput(bytes);
    switch (KindOfPath(path)) {
    case PathKind::NotThere:
    case PathKind::Regular:
        return writeAtomically(path, bytes, access);
    case PathKind::CharacterDevice:
    case PathKind::Fifo:
        return writeDirectly(path, bytes);
    case PathKind::Directory:
        return refusal("a folder");
    case PathKind::BlockDevice:
        return refusal("a block device (a disk is never written over)");
    case PathKind::Socket:
        return refusal("a socket");
    case PathKind::Other:
        break;
    }
    return refusal("neither a file nor a device");
}

}  // namespace p7
