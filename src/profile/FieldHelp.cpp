// SPDX-License-Identifier: GPL-3.0-or-later
// The field table described for people: "p7ctl fields" and "write --help".
#include "RecordFields.h"

#include "FieldTable.h"

namespace p7::profile {

using namespace fields;

namespace {

// Turns the field table into aligned text columns and into a JSON array. Both outputs take the
// allowed values from valuesText, so a field reads the same in each. They walk the table in its
// own order, so a new entry appears in both without a change here.
QString valuesText(const FieldSpec& f)
{
    switch (f.form) {
    case Form::Number: {
        // A list of choices wins over the range: FlowControl has the range 1-5 but shows its
        // choices, while DataBits shows "5-8".
        if (f.choices.empty())
            return QStringLiteral("%1-%2").arg(f.min).arg(f.max);
        QStringList allowed;
        for (int c : f.choices)
            allowed << QString::number(c);
        return allowed.join(QLatin1Char(','));
    }
    case Form::IPv4:
        return QStringLiteral("a.b.c.d");
    case Form::Mac:
        return QStringLiteral("6 hex bytes");
    case Form::Text:
        return QStringLiteral("text, %1 bytes").arg(f.max);
    case Form::Login:
        return QStringLiteral("%1 bytes, no space").arg(f.max);
    }
    return {};
}

}  // namespace

QString recordFieldsHelp()
{
    // A negative width pads on the right, and a longer text is not cut but shifts the columns
    // after it. The widths here and in the loop must stay equal, or the heading no longer stands
    // over its columns.
    QString text = QStringLiteral("%1 %2 %3 %4 %5\n")
                       .arg(QStringLiteral("Field"), -12)
                       .arg(QStringLiteral("Block"), -6)
                       .arg(QStringLiteral("Values"), -17)
                       .arg(QStringLiteral("Models"), -22)
                       .arg(QStringLiteral("Meaning"));
    for (const FieldSpec& f : fieldTable())
        text += QStringLiteral("%1 %2 %3 %4 %5\n")
                    .arg(QLatin1String(f.name), -12)
                    .arg(QLatin1String(f.group), -6)
                    .arg(valuesText(f), -17)
                    .arg(QLatin1String(f.models), -22)
                    .arg(QLatin1String(f.meaning));
    return text;
}

QJsonArray recordFieldsJson()
{
    QJsonArray out;
    // The entries describe fields and hold no module's values; "secret" only marks the fields
    // whose value is one.
    for (const FieldSpec& f : fieldTable())
        out.append(QJsonObject{{"name", QLatin1String(f.name)},
                               {"group", QLatin1String(f.group)},
                               {"values", valuesText(f)},
                               {"models", QLatin1String(f.models)},
                               {"meaning", QLatin1String(f.meaning)},
                               {"secret", f.secret}});
    return out;
}

}  // namespace p7::profile
