// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiText.h"

#include "GbkCodec.h"
#include "Unit_AppLang.h"

#include <algorithm>

namespace p7 {

QString langText(std::string_view key)
{
    return QString::fromStdString(GetLangText(key));
}

QString fromGbk(const std::string& gbk)
{
    // Most module names are plain ASCII, which GBK keeps as it is: no converter needed for
    // them, which counts when thousands of modules answer one search.
    if (std::all_of(gbk.begin(), gbk.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
    return QString::fromStdString(GbkToUtf8Lossy(gbk));
}

std::optional<std::string> toGbk(const QString& text)
{
    return Utf8ToGbk(text.toStdString());
}

}  // namespace p7
