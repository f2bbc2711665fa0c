// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtPath.h"

#include <QFile>

namespace p7 {

// Converts paths between the standard library and Qt in both directions: as wide strings on
// Windows, elsewhere through QFile's file-name encoding, so a path converted there and back
// follows one rule.
QString ToQtPath(const std::filesystem::path& path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

std::filesystem::path FromQtPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

}  // namespace p7
