// SPDX-License-Identifier: GPL-3.0-or-later
// Why a file is not read, in the chosen language.
#pragma once

#include <QString>

namespace p7 {

struct TextTableView;

enum class FileReaderText {
    Fifo,
    Device,
    Folder,
    Socket,
    NotRegular,
    TooLarge,    // %1 the most bytes
};

QString fileReaderText(FileReaderText id);
QString fileReaderText(FileReaderText id, bool chinese);
// The table with its language-file keys (TextTable.h).
TextTableView fileReaderTextTable();

}  // namespace p7
