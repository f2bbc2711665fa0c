// SPDX-License-Identifier: GPL-3.0-or-later
#include "Profile.h"

#include "FileReader.h"
#include "DuplicateKeys.h"
#include "FieldText.h"
#include "FileWriter.h"
#include "ProfileTexts.h"

#include "ParamBlocks.h"
#include "Unit_ProFun.h"

#include <QJsonDocument>

namespace p7::profile {

namespace {

// What tells one module from another: written from a profile only when asked, so that a profile
// applied to several modules never gives them one address, one MAC or one name.
const QString IdentityFields[] = {QStringLiteral("StaticIP"), QStringLiteral("UserMAC"), QStringLiteral("ModName"),
                                  QStringLiteral("Username"), QStringLiteral("Password")};

// The records a write's blocks put on the module, as a read would give them back.
std::variant<ModuleRecords, PageField> recordsOfBlocks(std::variant<WriteBlocks, PageField> built,
                                                       const std::optional<TCloudParam>& cloud)
{
    if (const PageField* bad = std::get_if<PageField>(&built))
        return *bad;
    const WriteBlocks& blocks = std::get<WriteBlocks>(built);
    const auto base = DecodeBaseParam(blocks.base);
    const auto port = DecodePortParam(blocks.port);
    if (!base || !port)
        return PageField::BlockLength;
    ModuleRecords records{*base, *port, cloud};
    if (blocks.cloud)
        records.cloud = DecodeCloudParam(*blocks.cloud);
    return records;
}

// Whether a group of the profile holds a secret as export masks it.
bool namesMaskedSecret(const QJsonObject& json)
{
    for (auto group = json.begin(); group != json.end(); ++group) {
        const QJsonObject fields = group.value().toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (isSecretField(it.key()) && it.value().toString() == SecretMask)
                return true;
    }
    return false;
}

}  // namespace

QString kindName(int devKind)
{
    switch (devKind) {
    case KindXA: return QStringLiteral("XA");
    case KindXB: return QStringLiteral("XB");
    case KindXC: return QStringLiteral("XC");
    default: return QStringLiteral("none");
    }
}

QJsonObject moduleJson(int devKind, const QString& mac, const ModuleRecords& records)
{
    QJsonObject o = recordsToJson(records);
    o.insert(QStringLiteral("kind"), kindName(devKind));
    o.insert(QStringLiteral("mac"), mac);
    return o;
}

QByteArray profileBytes(const QJsonObject& profile)
{
    return QJsonDocument(profile).toJson();
}

std::optional<QString> saveProfile(const QString& path, const QJsonObject& profile)
{
    return WriteWholeFile(path, profileBytes(profile));
}

std::optional<ModuleRecords> recordsOfReply(const Bytes& paramReply, const std::optional<Bytes>& cloudReply)
{
    if (paramReply.size() != std::size_t(ParamReplyLen))
        return std::nullopt;
    const ByteView reply(paramReply);
    const auto base = DecodeBaseParam(reply.first(BaseBlockLen));
    const auto port = DecodePortParam(reply.subspan(BaseBlockLen));
    if (!base || !port)
        return std::nullopt;
    ModuleRecords records{*base, *port, std::nullopt};
    if (cloudReply)
        records.cloud = DecodeCloudParam(*cloudReply);
    return records;
}

std::variant<ModuleRecords, PageField> recordsOfXbPage(const XbPageValues& page, const Bytes& paramReply,
                                                       const std::optional<Bytes>& cloudReply)
{
    std::optional<TCloudParam> cloud;
    if (cloudReply)
        cloud = DecodeCloudParam(*cloudReply);
    // The cloud block only where the module sent one: a page without it exports no cloud.
    return recordsOfBlocks(BuildXbWriteBlocks(page, paramReply, cloudReply, cloud.has_value()), cloud);
}

std::variant<ModuleRecords, PageField> recordsOfXcPage(const XcPageValues& page, const Bytes& paramReply)
{
    return recordsOfBlocks(BuildXcWriteBlocks(page, paramReply), std::nullopt);
}

bool isIdentityField(const QString& name)
{
    for (const QString& f : IdentityFields)
        if (f == name)
            return true;
    return false;
}

std::variant<QByteArray, QString> loadProfileBytes(const QString& path)
{
    // One byte past the limit is enough for parseProfile to refuse the file.
    return ReadFileHead(path, MaxProfileBytes + 1);
}

std::variant<Profile, ProfileError> parseProfile(const QByteArray& bytes, const ApplyOptions& options)
{
    if (bytes.size() > MaxProfileBytes)
        return ProfileError{ProfileError::TooLarge, profileText(ProfileText::ProfileTooLarge).arg(MaxProfileBytes)};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (doc.isNull())
        return ProfileError{ProfileError::NotJson,
                            QStringLiteral("%1 (byte %2)").arg(parseError.errorString()).arg(parseError.offset)};
    if (!doc.isObject())
        return ProfileError{ProfileError::NotObject, {}};
    if (const auto key = firstDuplicateKey(bytes))
        return ProfileError{ProfileError::DuplicateKey, profileText(ProfileText::GivenTwice).arg(quotedValue(*key))};
    return readProfile(doc.object(), options);
}

std::variant<Profile, ProfileError> readProfile(const QJsonObject& json, const ApplyOptions& options)
{
    Profile profile;
    const QJsonValue kind = json.value(QStringLiteral("kind"));
    if (!kind.isUndefined() && !kind.isString())
        return ProfileError{ProfileError::BadKind, {}};
    profile.kind = kind.toString();
    // A profile of another kind (an XA body, XC's ID type in the option byte) is checked here
    // for its form, and against the module once it is known.
    if (!profile.kind.isEmpty() && profile.kind != QLatin1String("XB") && profile.kind != QLatin1String("XC"))
        return ProfileError{ProfileError::BadKind, profile.kind};
    // Every value is checked, also one that is kept: a profile holding a value no module can
    // take is refused as a whole.
    ModuleRecords scratch;
    QStringList allNamed;
    if (auto error = assignRecordFields(scratch, json, &allNamed))
        return ProfileError{ProfileError::BadField, *error};
    profile.fields = json;
    if (!options.withIdentity && json.contains(QStringLiteral("base"))) {
        QJsonObject base = json.value(QStringLiteral("base")).toObject();
        for (const QString& f : IdentityFields)
            base.remove(f);
        profile.fields.insert(QStringLiteral("base"), base);
    }
    assignRecordFields(scratch, profile.fields, &profile.named);
    // Nothing to write is not a write: a module would get its own blocks back and a restart.
    if (profile.named.isEmpty()) {
        if (!allNamed.isEmpty())
            return ProfileError{ProfileError::OnlyIdentity,
                                profileText(ProfileText::OnlyIdentity).arg(allNamed.join(QStringLiteral(", ")))};
        return ProfileError{ProfileError::NothingToWrite,
                            profileText(namesMaskedSecret(json) ? ProfileText::OnlyMaskedSecrets
                                                                : ProfileText::NamesNoField)};
    }
    for (const QString& name : profile.named)
        profile.withCloud = profile.withCloud || isCloudField(name);
    return profile;
}

bool fitsKind(const Profile& profile, int devKind)
{
    return profile.kind.isEmpty() ? devKind == KindXB || devKind == KindXC : profile.kind == kindName(devKind);
}

std::variant<ModuleRecords, QString> appliedRecords(const ModuleRecords& module, const Profile& profile)
{
    ModuleRecords records = module;
    if (auto error = assignRecordFields(records, profile.fields))
        return *error;
    return records;
}

QList<FieldChange> profileChanges(const ModuleRecords& module, const Profile& profile)
{
    QList<FieldChange> out;
    const auto applied = appliedRecords(module, profile);
    if (!std::holds_alternative<ModuleRecords>(applied))
        return out;
    const QJsonObject before = recordsToJson(module);
    const QJsonObject after = recordsToJson(std::get<ModuleRecords>(applied));
    for (const char* group : {"base", "port", "cloud"}) {
        const QJsonObject b = before.value(QLatin1String(group)).toObject();
        const QJsonObject a = after.value(QLatin1String(group)).toObject();
        for (const QString& name : recordFieldNames(QLatin1String(group))) {
            if (!profile.named.contains(name))
                continue;
            // The module's secret is never shown, so one the profile sets is always a change.
            if (b.value(name) == a.value(name) && !isSecretField(name))
                continue;
            out.append({QLatin1String(group), name, b.value(name), a.value(name), isIdentityField(name)});
        }
    }
    return out;
}

std::variant<WriteBlocks, QString> profileBlocks(int devKind, const Bytes& paramReply,
                                                 const std::optional<Bytes>& cloudReply, const Profile& profile)
{
    const auto module = recordsOfReply(paramReply, cloudReply);
    if (!module)
        return profileText(ProfileText::DoesNotFit);
    const auto applied = appliedRecords(*module, profile);
    if (const QString* error = std::get_if<QString>(&applied))
        return *error;
    const ModuleRecords& records = std::get<ModuleRecords>(applied);
    if (auto refusal = refuseUnwritable(devKind, WritePath::Network, *module, records, profile.named,
                                        profile.withCloud, cloudReply.has_value()))
        return *refusal;
    return buildBlocks(devKind, paramReply, cloudReply, records, profile.withCloud);
}

}  // namespace p7::profile
