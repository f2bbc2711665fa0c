// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfilePreview.h"

#include "ProfileTexts.h"
#include "FieldText.h"
#include "OwnTexts.h"

namespace p7 {

using namespace profile;

QString profileErrorText(const ProfileError& error)
{
    switch (error.kind) {
    case ProfileError::NotJson: return error.detail;
    case ProfileError::NotObject: return ownText(OwnText::ProfileNotObject);
    case ProfileError::BadKind:
        return error.detail.isEmpty() ? ownText(OwnText::ProfileKindNotText)
                                      : ownText(OwnText::ProfileKindUnknown).arg(quotedValue(error.detail));
    case ProfileError::BadField:
    case ProfileError::TooLarge:
    case ProfileError::DuplicateKey:
    case ProfileError::NothingToWrite:
    case ProfileError::OnlyIdentity: return error.detail;
    }
    return error.detail;
}

QList<FieldChange> profileFields(const Profile& profile)
{
    QList<FieldChange> out;
    for (const char* group : {"base", "port", "cloud"}) {
        const QJsonObject fields = profile.fields.value(QLatin1String(group)).toObject();
        for (const QString& name : recordFieldNames(QLatin1String(group))) {
            if (!profile.named.contains(name))
                continue;
            const QJsonValue value = isSecretField(name) ? QJsonValue(SecretMask) : fields.value(name);
            out.append({QLatin1String(group), name, QJsonValue(QJsonValue::Undefined), value, isIdentityField(name)});
        }
    }
    return out;
}

QString previewValue(const QJsonValue& value)
{
    if (value.isString())
        return terminalSafe(value.toString());
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 16);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

}  // namespace p7
