// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileReader.h"

#include <QFile>

namespace p7 {

namespace {

QString pick(bool chinese, const char* en, const char* zh)
{
    return QString::fromUtf8(chinese ? zh : en);
}

}  // namespace

QString NotAFileReason(PathKind kind, bool chinese)
{
    switch (kind) {
    case PathKind::NotThere:
    case PathKind::Regular: return {};
    case PathKind::Fifo: return pick(chinese, "a named pipe, not a file: not read", "是命名管道而不是文件：未读取");
    case PathKind::CharacterDevice:
    case PathKind::BlockDevice: return pick(chinese, "a device, not a file: not read", "是设备而不是文件：未读取");
    case PathKind::Directory: return pick(chinese, "a folder, not a file: not read", "是文件夹而不是文件：未读取");
    case PathKind::Socket: return pick(chinese, "a socket, not a file: not read", "是套接字而不是文件：未读取");
    case PathKind::Other: break;
    }
    return pick(chinese, "not a regular file: not read", "不是普通文件：未读取");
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
        return pick(chinese, "larger than %1 bytes: not read", "大于 %1 字节：未读取").arg(maxBytes);
    return head;
}

}  // namespace p7
