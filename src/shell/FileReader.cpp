// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileReader.h"

#include "FileReaderTexts.h"

#include <QFile>

namespace p7 {

QString NotAFileReason(PathKind kind, bool chinese)
{
    switch (kind) {
    case PathKind::NotThere:
    case PathKind::Regular: return {};
    case PathKind::Fifo: return fileReaderText(FileReaderText::Fifo, chinese);
    case PathKind::CharacterDevice:
    case PathKind::BlockDevice: return fileReaderText(FileReaderText::Device, chinese);
    case PathKind::Directory: return fileReaderText(FileReaderText::Folder, chinese);
    case PathKind::Socket: return fileReaderText(FileReaderText::Socket, chinese);
    case PathKind::Other: break;
    }
    return fileReaderText(FileReaderText::NotRegular, chinese);
}

std::variant<QByteArray, QString> ReadFileHead(const QString& path, qsizetype maxBytes, bool chinese)
{
    QFile file;
    const ReadOpening opening = OpenForReading(file, path);
    if (!opening.opened)
        return opening.error.isEmpty() ? NotAFileReason(opening.kind, chinese) : opening.error;
    QByteArray bytes = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return bytes;
}

std::variant<QByteArray, QString> ReadSmallFile(const QString& path, qsizetype maxBytes, bool chinese)
{
    auto head = ReadFileHead(path, maxBytes + 1, chinese);
    if (const QByteArray* bytes = std::get_if<QByteArray>(&head); bytes && bytes->size() > maxBytes)
        return fileReaderText(FileReaderText::TooLarge, chinese).arg(maxBytes);
    return head;
}

}  // namespace p7
