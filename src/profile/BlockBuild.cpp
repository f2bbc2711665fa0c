// SPDX-License-Identifier: GPL-3.0-or-later
#include "BlockBuild.h"

#include "ProfileTexts.h"

#include "PageValues.h"
#include "ParamBlocks.h"
#include "Unit_ProFun.h"

namespace p7::profile {

namespace {

QString fieldError(p7::PageField field, const ModuleRecords& records)
{
    // The XC ID type travels in the option byte: name the field the user knows.
    if (field == p7::PageField::IdType)
        return QStringLiteral("Options: %1").arg(profileText(ProfileText::XcIdType).arg(records.base.Options));
    const std::string_view name = p7::RecordFieldName(field);
    // The module's own login, which nobody named, may be one the commands cannot carry.
    const bool login = field == p7::PageField::Username || field == p7::PageField::Password;
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(name.data(), static_cast<int>(name.size())),
                                        profileText(login ? ProfileText::LoginSpace : ProfileText::DoesNotFit));
}

QString refusal(const char* field, ProfileText why)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(field), profileText(why));
}

}  // namespace

std::optional<QString> refuseUnwritable(int devKind, WritePath path, const ModuleRecords& before,
                                        const ModuleRecords& records, const QStringList& named,
                                        bool withCloud, bool cloudRead)
{
    const bool xc = devKind == p7::KindXC;
    for (const QString& name : named) {
        if (!isCloudField(name))
            continue;
        const ProfileText why = path == WritePath::Serial ? ProfileText::NoCloudOnSerial
                            : xc                      ? ProfileText::NoCloudOnXc
                            : !withCloud              ? ProfileText::NeedsCloudOption
                                                      : ProfileText::DoesNotFit;
        if (why != ProfileText::DoesNotFit)
            return QStringLiteral("%1: %2").arg(name, profileText(why));
    }
    if (withCloud && (xc || path == WritePath::Serial))
        return refusal("--cloud", xc ? ProfileText::NoCloudOnXc : ProfileText::NoCloudOnSerial);
    // The XC builder keeps the cloud bit as the module has it.
    if (xc && named.contains(QLatin1String("CloudEnable")) &&
        records.port.CloudEnable != before.port.CloudEnable)
        return refusal("CloudEnable", ProfileText::CloudEnableOnXc);
    if (xc && named.contains(QLatin1String("Options")) && records.base.Options > p7::IdTypeMax)
        return QStringLiteral("Options: %1").arg(profileText(ProfileText::XcIdType).arg(records.base.Options));
    // In any other work mode the builders keep a set Modbus bit but cannot set one: asking for
    // it there is refused, not dropped.
    if (named.contains(QLatin1String("ModbusTCP")) && records.port.ModbusTCP != 0 &&
        before.port.ModbusTCP == 0 && !p7::WorkModeUsesModbus(records.port.WorkMode))
        return QStringLiteral("ModbusTCP: %1").arg(profileText(ProfileText::ModbusNeedsTcp).arg(records.port.WorkMode));
    // Without the module's own cloud reply there is no code to keep: both must be given.
    if (withCloud && !cloudRead &&
        !(named.contains(QLatin1String("CloudId")) && named.contains(QLatin1String("CloudPswd"))))
        return refusal("--cloud", ProfileText::CloudNotRead);
    return std::nullopt;
}

std::variant<BuiltBlocks, QString> buildBlocks(int devKind, const p7::Bytes& paramBlocks,
                                               const std::optional<p7::Bytes>& cloudReply,
                                               const ModuleRecords& records, bool withCloud)
{
    if (paramBlocks.size() != static_cast<std::size_t>(p7::ParamReplyLen))
        return profileText(ProfileText::DoesNotFit);
    std::variant<BuiltBlocks, p7::PageField> built;
    if (devKind == p7::KindXC) {
        p7::XcPageValues page;
        p7::FillXcPage(page, records.base, {records.port});
        built = p7::BuildXcWriteBlocks(page, paramBlocks);
    } else {
        if (withCloud && !records.cloud)
            return refusal("--cloud", ProfileText::CloudNotRead);
        p7::XbPageValues page;
        p7::FillXbPage(page, records.base, {records.port});
        if (records.cloud)
            p7::FillXbPageCloud(page, {*records.cloud});
        built = p7::BuildXbWriteBlocks(page, paramBlocks, cloudReply, withCloud);
    }
    if (const p7::PageField* bad = std::get_if<p7::PageField>(&built))
        return fieldError(*bad, records);
    return std::get<BuiltBlocks>(std::move(built));
}

}  // namespace p7::profile
