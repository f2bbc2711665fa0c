#include "CtlContext.h"

#include "CtlTexts.h"

#include <QRegularExpression>

namespace p7ctl {

QString normaliseMac(const QString& text)
{
    QString compact = text;
    compact.remove(QRegularExpression(QStringLiteral("[\\s:-]")));
    static const QRegularExpression hex12(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    if (!hex12.match(compact).hasMatch())
        return {};
    compact = compact.toUpper();
    QStringList pairs;
    for (int i = 0; i < 12; i += 2)
        pairs << compact.mid(i, 2);
    return pairs.join(QLatin1Char(' '));
}

std::variant<Assignments, QString> splitAssignments(const QStringList& args)
{
    Assignments out;
    for (const QString& arg : args) {
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return ctlText(CtlText::NotFieldValue).arg(arg);
        out.append({arg.left(eq), arg.mid(eq + 1)});
    }
    return out;
}

}  // namespace p7ctl
