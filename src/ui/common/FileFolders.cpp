// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace p7 {

namespace {

QString& lastFolder()
{
    static QString folder;
    return folder;
}

QStringList& passingFolders()
{
    static QStringList folders;
    return folders;
}

bool passing(const QString& folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    for (const QString& gone : passingFolders())
        if (clean == gone || clean.startsWith(gone + '/'))
            return true;
    return false;
}

}  // namespace

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The desktop can name a documents folder that was never created, so its existence is tested
    // too before the home folder is used.
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

QString FileDialogFolder()
{
    const QString& last = lastFolder();
    return !last.isEmpty() && QDir(last).exists() && !passing(last) ? last : DocumentsFolder();
}

void RememberFolderOf(const QString& filePath)
{
    if (filePath.isEmpty())
        return;
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!passing(folder))
        lastFolder() = folder;
}

QString FileDialogFolderKept()
{
    return passing(lastFolder()) ? QString() : lastFolder();
}

void KeepFileDialogFolder(const QString& folder)
{
    lastFolder() = folder.isEmpty() || passing(folder) ? QString() : QDir::cleanPath(folder);
}

void NeverOfferFolder(const QString& folder)
{
    if (!folder.isEmpty())
        passingFolders().append(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

}  // namespace p7
