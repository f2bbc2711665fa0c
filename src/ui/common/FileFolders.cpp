// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace p7 {

namespace {

QString& lastFolder()
{
    static QString folder;
    return folder;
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
    // Tested at each call, because the remembered folder may have been deleted or unmounted since.
    return !last.isEmpty() && QDir(last).exists() ? last : DocumentsFolder();
}

void RememberFolderOf(const QString& filePath)
{
    if (!filePath.isEmpty())
        lastFolder() = QFileInfo(filePath).absolutePath();
}

}  // namespace p7
