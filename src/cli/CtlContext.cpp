// SPDX-License-Identifier: GPL-3.0-or-later
#include "CtlContext.h"

#include "CtlOutput.h"
#include "CtlTexts.h"

#include "MacText.h"

namespace p7ctl {

QString normaliseMac(const QString& text)
{
    const auto mac = p7::NormaliseMacText(text.trimmed().toStdString());
    return mac ? QString::fromStdString(*mac) : QString();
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
