// SPDX-License-Identifier: GPL-3.0-or-later
// getuid, getpwuid, access(2) and stat(2). Windows needs the user's SID (GetTokenInformation with
// TokenUser) for the id, QFileInfo::isWritable for a folder, and for the private file an owner
// and a DACL check (GetNamedSecurityInfoW) in place of the mode bits.
#include "UserAccess.h"

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace p7 {

QString AccountName()
{
    const passwd* account = ::getpwuid(::geteuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : QString();
}

QString CurrentUserId()
{
    return QString::number(::getuid());
}

bool UserMayWriteIn(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

bool FileIsPrivateToUser(const QString& path, QString& error)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    if (st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        error = QStringLiteral("%1 belongs to another user or is writable by others").arg(path);
        return false;
    }
    return true;
}

}  // namespace p7
