// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileReader.h"

#include <QFile>

namespace p7 {

// Returns up to maxBytes from a file's start, or Qt's error text when opening or reading fails; an
// empty file gives empty bytes.
std::variant<QByteArray, QString> ReadFileHead(const QString& path, qsizetype maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QByteArray bytes = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return bytes;
}

}  // namespace p7
