// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextTable.h"

#include "LangLogging.h"
#include "Unit_AppLang.h"

#include <set>

namespace p7 {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The %1 to %9 a text names, as a set of digits.
unsigned markersOf(const QString& text)
{
    unsigned set = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == QLatin1Char('%') && text[i + 1] >= QLatin1Char('1') && text[i + 1] <= QLatin1Char('9'))
            set |= 1u << (text[i + 1].unicode() - '0');
    return set;
}

// The middle of override between the blanks the table's text has at its ends.
QString withEdgesOf(const QString& table, const QString& override)
{
    qsizetype lead = 0;
    while (lead < table.size() && isBlank(table[lead]))
        ++lead;
    qsizetype trail = 0;
    while (trail < table.size() - lead && isBlank(table[table.size() - 1 - trail]))
        ++trail;
    qsizetype from = 0;
    qsizetype to = override.size();
    while (from < to && isBlank(override[from]))
        ++from;
    while (to > from && isBlank(override[to - 1]))
        --to;
    return table.left(lead) + override.mid(from, to - from) + table.right(trail);
}

// A file line that is refused is said once per key, not at every lookup.
void warnOnce(std::string_view key)
{
    static std::set<std::string, std::less<>> said;
    if (said.insert(std::string(key)).second)
        qCWarning(lcLang) << "language file: the text of" << QString::fromUtf8(key.data(), qsizetype(key.size()))
                          << "names other %-markers than the built-in text; the built-in text is used";
}

}  // namespace

bool TextsInChinese()
{
    return CurrentUiLanguage() == UiLanguage::Chinese;
}

QString TableText(std::string_view key, const char* tableText, bool chinese)
{
    const QString table = QString::fromUtf8(tableText);
    if (!LangList)
        return table;
    const std::optional<std::string> fromFile = LangList->FileTextOfKey(key, chinese);
    if (!fromFile)
        return table;
    const QString override = withEdgesOf(table, QString::fromStdString(*fromFile));
    if (override.trimmed().isEmpty())
        return table;
    if (markersOf(override) != markersOf(table)) {
        warnOnce(key);
        return table;
    }
    return override;
}

QString FillTextArgs(const QString& text, std::initializer_list<QString> values)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] >= QLatin1Char('1') &&
            text[i + 1] <= QLatin1Char('9')) {
            const auto n = std::size_t(text[i + 1].unicode() - '1');
            if (n < values.size()) {
                out += *(values.begin() + n);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace p7
