// SPDX-License-Identifier: GPL-3.0-or-later
#include "CtlContext.h"

#include "CtlOutput.h"
#include "CtlTexts.h"

#include "MacText.h"

#include <QRegularExpression>

namespace p7ctl {

QString normaliseMac(const QString& text)
{
    const auto mac = p7::NormaliseMacText(text.trimmed().toStdString());
    return mac ? QString::fromStdString(*mac) : QString();
}

std::optional<QString> fourPartAddress(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QStringList parts;
    for (int i = 1; i <= 4; ++i) {
        const int part = m.captured(i).toInt(nullptr, 10);
        if (part > 255)
            return std::nullopt;
        parts << QString::number(part);
    }
    return parts.join(QLatin1Char('.'));
}

std::variant<Assignments, QString> splitAssignments(const QStringList& args)
{
    Assignments out;
    for (const QString& arg : args) {
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq < 0)
            return ctlText(CtlText::NotFieldValue).arg(terminalSafe(arg));
        if (eq == 0)
            return ctlText(CtlText::NotFieldValue).arg(QStringLiteral("=..."));
        out.append({arg.left(eq), arg.mid(eq + 1)});
    }
    return out;
}

}  // namespace p7ctl
