// SPDX-License-Identifier: GPL-3.0-or-later
#include "CtlContext.h"

#include "CtlOutput.h"
#include "CtlTexts.h"

#include "MacText.h"

namespace p7ctl {

// Turns typed arguments into checked values: a MAC into its normal form, and FIELD=VALUE arguments
// into pairs in the order given. Both report bad input through the return value and print nothing,
// which leaves the exit status to the caller.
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
            return ctlText(CtlText::NotFieldValue).arg(quotedValue(arg));
        // Shows "=..." in place of the argument, whose whole text after the sign is a value.
        if (eq == 0)
            return ctlText(CtlText::NotFieldValue).arg(QStringLiteral("=..."));
        const QString name = arg.left(eq);
        // Two values for one field: which one the user meant is not ours to guess.
        for (const auto& earlier : out)
            if (earlier.first == name)
                return ctlText(CtlText::Refused).arg(profileText(ProfileText::GivenTwice).arg(quotedValue(name)));
        // "A=b=c" gives the name "A" and the value "b=c"; "A=" gives an empty value.
        out.append({name, arg.mid(eq + 1)});
    }
    return out;
}

}  // namespace p7ctl
