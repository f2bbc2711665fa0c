/*
 * Fetches interface texts by key and converts between GBK bytes and QString, with UTF-8 as the
 * step between.
 */
#include "UiText.h"

#include "GbkCodec.h"
#include "Unit_AppLang.h"

namespace p7 {

QString langText(std::string_view key)
{
    return QString::fromStdString(GetLangText(key));
}

QString fromGbk(const std::string& gbk)
{
    return QString::fromStdString(GbkToUtf8Lossy(gbk));
}

std::optional<std::string> toGbk(const QString& text)
{
    return Utf8ToGbk(text.toStdString());
}

}  // namespace p7
