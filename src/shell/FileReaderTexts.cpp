// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileReaderTexts.h"

#include "TextTable.h"

namespace p7 {

namespace {

struct Entry {
    FileReaderText id;
    const char* en;
    const char* zh;
};

constexpr Entry Texts[] = {
    {FileReaderText::Fifo, "a named pipe, not a file: not read", "是命名管道而不是文件：未读取"},
    {FileReaderText::Device, "a device, not a file: not read", "是设备而不是文件：未读取"},
    {FileReaderText::Folder, "a folder, not a file: not read", "是文件夹而不是文件：未读取"},
    {FileReaderText::Socket, "a socket, not a file: not read", "是套接字而不是文件：未读取"},
    {FileReaderText::NotRegular, "not a regular file: not read", "不是普通文件：未读取"},
    {FileReaderText::TooLarge, "larger than %1 bytes: not read", "大于 %1 字节：未读取"},
};

constexpr TextTable<Texts> Table("FileRead");

}  // namespace

QString fileReaderText(FileReaderText id)
{
    return Table.text(id);
}

QString fileReaderText(FileReaderText id, bool chinese)
{
    return Table.text(id, chinese);
}

TextTableView fileReaderTextTable()
{
    return Table.view();
}

}  // namespace p7
