// SPDX-License-Identifier: GPL-3.0-or-later
#include "FleetTexts.h"

#include "TextTable.h"

namespace p7 {

namespace {

// Holds each message in English and Chinese in one table and looks it up by its id. Callers get
// the text with its %1, %2 and %3 still in place and fill them with QString::arg. The language is
// either given by the caller or taken from the current interface language at the time of the call,
// so a text already fetched does not change with a later switch.
struct Entry {
    // The key of the lookup; the row's position has no meaning, so rows may stand in any order.
    FleetText id;
    const char* en;
    const char* zh;
};

constexpr Entry Texts[] = {
    {FleetText::FileTooLarge, "larger than %1 bytes", "超过%1字节"},
    {FleetText::NotJson, "not JSON: %1", "不是JSON：%1"},
    {FleetText::NotAnObject, "%1: expected an object", "%1：应为对象"},
    {FleetText::UnknownTopKey, "\"%1\": a desired-settings file has only \"shared\" and \"modules\"",
     "“%1”：期望配置文件只有“shared”和“modules”两项"},
    {FleetText::NoModules, "\"modules\" names no module", "“modules”中没有任何模块"},
    {FleetText::BadMac, "modules.%1: not a MAC address", "modules.%1：不是MAC地址"},
    {FleetText::MacTwice, "%1 is named twice in \"modules\" (%2, %3)", "%1 在“modules”中出现了两次（%2、%3）"},
    {FleetText::KeyTwice, "%1 is given twice", "%1 出现了两次"},
    {FleetText::FieldError, "%1: %2", "%1：%2"},
    {FleetText::NoUserMac,
     "%1: UserMAC cannot be set here: the module would answer under another MAC than its entry",
     "%1：此处不能设置UserMAC：模块将以与其条目不同的MAC应答"},
    {FleetText::MaskedSecret, "%1: ****** is the mask an export writes, not a value; give the value itself",
     "%1：****** 是导出时的掩码，不是参数值；请给出实际值"},
    {FleetText::ProfileUnreadable, "%1: cannot read the profile %2: %3", "%1：无法读取参数文件 %2：%3"},
    {FleetText::ProfileRefused, "%1: the profile %2 is refused: %3", "%1：参数文件 %2 被拒绝：%3"},
    {FleetText::BadFirmware, "%1: %2", "%1：%2"},
    {FleetText::FirmwareVersion, "\"version\" must be a whole number from 1 to 65535",
     "“version”必须是1到65535之间的整数"},
    {FleetText::FirmwareFile, "\"file\" must name the image", "“file”必须给出固件文件"},
    {FleetText::FirmwareDigest, "\"sha256\" must be 64 hexadecimal digits", "“sha256”必须是64个十六进制数字"},
    {FleetText::NotFound, "not found: it did not answer the search", "未找到：模块没有应答搜索"},
    {FleetText::NotConfigurable, "a module of kind %1 takes no settings", "类型为 %1 的模块不能设置参数"},
    {FleetText::LoginFromFile, "the module refused the session's login and took the one the file gives",
     "模块拒绝了当前登录，接受了文件中给出的登录"},
    {FleetText::NotFoundAgain, "written, but it did not answer a search again %1", "已写入，但再次搜索时没有应答%1"},
    {FleetText::AnswersElsewhere, "written, but it answers from %1, not from %2", "已写入，但模块从 %1 应答，而不是从 %2"},
    {FleetText::VerifyFailed, "written, but read back it holds other values for %1",
     "已写入，但读回后以下参数不一致：%1"},
    {FleetText::ImageUnusable, "the image cannot be used: %1", "固件无法使用：%1"},
    {FleetText::ImageDigest, "the image %1 has the SHA-256 %2, not %3: nothing was sent",
     "固件 %1 的SHA-256为 %2，不是 %3：未发送任何数据"},
    {FleetText::VersionAfterUpgrade, "upgraded, but it runs version %1, not %2",
     "已升级，但模块运行的版本为 %1，不是 %2"},
    {FleetText::UpgradeFailed, "the upgrade failed: %1", "升级失败：%1"},
    {FleetText::Cancelled, "cancelled before anything was sent to it", "在发送任何数据之前已取消"},
    {FleetText::Refused, "refused, nothing was sent: %1", "已拒绝，未发送任何数据：%1"},
    {FleetText::LoginRejected, "the module refused the login", "模块拒绝了登录"},
    {FleetText::NoAnswer, "no answer in time", "在等待时间内没有应答"},
    {FleetText::ModuleError, "the module reported an error", "模块报告了错误"},
    {FleetText::BadSite, "%1: must name a site of the settings file (see p7ctl site list)",
     "%1：必须是设置文件中的站点名称（见 p7ctl site list）"},
    {FleetText::CancelledWritten,
     "cancelled after the write: it took %1, so its new settings take effect, but it was not found again nor read back",
     "写入后已取消：模块已接受%1，新参数将生效，但未再次找到模块，也未读回"},
    {FleetText::CancelledNotRestarted,
     "cancelled during the write: it took %1; the rest was not sent, so the change is not in effect",
     "写入过程中已取消：模块已接受%1；其余未发送，更改未生效"},
    {FleetText::CancelledBeforeUpgrade,
     "its settings were written and read back, then it was cancelled before its upgrade began: its firmware is unchanged",
     "参数已写入并读回，之后在升级开始前已取消：固件未更改"},
    {FleetText::CancelledAfterUpgrade,
     "cancelled after the upgrade: it took the image, but was not found again with version %1",
     "升级后已取消：模块已接收固件，但未再次找到版本为 %1 的模块"},
    {FleetText::WrittenNotInEffect, "written, not yet in effect: %1", "已写入，尚未生效：%1"},
    {FleetText::LocalHistory, "the change history could not be written: %1", "无法写入更改历史：%1"},
    {FleetText::NothingTaken, "nothing", "无"},
    {FleetText::NotInEffectAddress,
     "it answers from %1 while its settings name %2, taken at its next restart (an apply completes it)",
     "模块从 %1 应答，而其参数中的地址为 %2，将在下次重启时生效（apply 会完成它）"},
    {FleetText::RefusedForOthers, "refused, nothing was sent: the apply stops before its first write, as %1 cannot take the file",
     "已拒绝，未发送任何数据：由于 %1 无法接受该文件，应用在第一次写入之前停止"},
    {FleetText::NobodyAnswered, "No module answered the search.", "没有模块应答搜索。"},
};

constexpr TextTable<Texts> Table("Fleet");

}  // namespace

QString fleetText(FleetText id, bool chinese)
{
    return Table.text(id, chinese);
}

QString fleetText(FleetText id)
{
    return Table.text(id);
}

TextTableView fleetTextTable()
{
    return Table.view();
}

QString notInEffectText(const QString& answersFrom, const QString& pending)
{
    return fleetText(FleetText::WrittenNotInEffect).arg(fleetText(FleetText::NotInEffectAddress).arg(answersFrom, pending));
}

}  // namespace p7
