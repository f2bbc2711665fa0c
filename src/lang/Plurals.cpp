// SPDX-License-Identifier: GPL-3.0-or-later
#include "Plurals.h"

#include "Unit_AppLang.h"

#include <QRegularExpression>

namespace p7 {

namespace {

struct Noun {
    const char* many;
    const char* one;
};

// The nouns the windows count.
constexpr Noun Nouns[] = {
    {"modules", "module"},   {"addresses", "address"}, {"requests", "request"}, {"changes", "change"},
    {"lines", "line"},       {"sites", "site"},        {"entries", "entry"},    {"rows", "row"},
    {"characters", "character"}, {"bytes", "byte"},   {"seconds", "second"},
};

}  // namespace

QString EnglishSingularAfterOne(const QString& english)
{
    QString out = english;
    for (const Noun& n : Nouns) {
        // "1" alone, not the end of "21" or "1.5"; "1 of 4 addresses" counts the 4.
        const QRegularExpression one(QStringLiteral("(?<![0-9.,])1 %1\\b").arg(QLatin1String(n.many)));
        out.replace(one, QStringLiteral("1 %1").arg(QLatin1String(n.one)));
    }
    return out;
}

QString SingularAfterOne(const QString& text)
{
    return CurrentUiLanguage() == UiLanguage::English ? EnglishSingularAfterOne(text) : text;
}

}  // namespace p7
