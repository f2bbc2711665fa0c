// SPDX-License-Identifier: GPL-3.0-or-later
#include "DuplicateKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <vector>

namespace p7::profile {

namespace {

// An object or array the scan is inside.
struct Level {
    bool object = false;
    QString path;
    QSet<QString> keys;
    QString lastKey;
    int index = 0;           // arrays: the element the scan is in
    bool expectKey = false;  // objects: the next string is a key
};

// The text of the JSON string whose opening quote is at `at`; `end` is set past its closing
// quote.
QString stringAt(const QByteArray& json, qsizetype at, qsizetype& end)
{
    qsizetype i = at + 1;
    for (bool escaped = false; i < json.size(); ++i) {
        const char c = json.at(i);
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = true;
        else if (c == '"')
            break;
    }
    end = i + 1;
    const QByteArray raw = json.mid(at + 1, i - at - 1);
    if (!raw.contains('\\'))
        return QString::fromUtf8(raw);
    // Escapes decoded by the parser itself, so that a key matches as the parser saw it.
    return QJsonDocument::fromJson("[\"" + raw + "\"]").array().at(0).toString();
}

// The path of the value the innermost level is at.
QString pathHere(const std::vector<Level>& levels)
{
    if (levels.empty())
        return {};
    const Level& top = levels.back();
    if (!top.object)
        return QStringLiteral("%1[%2]").arg(top.path).arg(top.index);
    return top.path.isEmpty() ? top.lastKey : top.path + QLatin1Char('.') + top.lastKey;
}

}  // namespace

std::optional<QString> firstDuplicateKey(const QByteArray& json)
{
    std::vector<Level> levels;
    qsizetype i = 0;
    while (i < json.size()) {
        const char c = json.at(i);
        if (c == '{' || c == '[') {
            Level level;
            level.object = c == '{';
            level.expectKey = level.object;
            level.path = pathHere(levels);
            levels.push_back(std::move(level));
        } else if ((c == '}' || c == ']') && !levels.empty()) {
            levels.pop_back();
        } else if (c == ',' && !levels.empty()) {
            Level& top = levels.back();
            if (top.object)
                top.expectKey = true;
            else
                ++top.index;
        } else if (c == '"') {
            qsizetype end = 0;
            const QString text = stringAt(json, i, end);
            if (!levels.empty() && levels.back().object && levels.back().expectKey) {
                Level& top = levels.back();
                top.lastKey = text;
                top.expectKey = false;
                if (top.keys.contains(text))
                    return pathHere(levels);
                top.keys.insert(text);
            }
            i = end;
            continue;
        }
        ++i;
    }
    return std::nullopt;
}

}  // namespace p7::profile
