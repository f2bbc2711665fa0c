// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackupCtlTexts.h"

#include "TextTable.h"

namespace p7ctl {

namespace {

struct Entry {
    BackupCtlText id;
    const char* en;
    const char* zh;
};

constexpr Entry Texts[] = {
    {BackupCtlText::NoFolder, "no folder for the backups", "没有可存放备份的文件夹"},
    {BackupCtlText::NoBackupOf, "no backup of %1 is kept", "没有 %1 的备份"},
    {BackupCtlText::NotAMac, "%1 is no MAC, and the file is %2 already", "%1 不是 MAC，且文件已是 %2"},
    {BackupCtlText::NoKey, "no key to seal the secrets with", "没有用于保护密码的密钥"},
    {BackupCtlText::FirmwareNotSupported, "firmware %1 is not supported: not read", "固件 %1 不受支持：未读取"},
    {BackupCtlText::NotRead, "not read", "未读取"},
    {BackupCtlText::NoneRead, "no module read: no backup written", "未读取任何模块：未写备份"},
    {BackupCtlText::BackedUp, "%1 modules backed up to %2", "已备份 %1 个模块到 %2"},
    {BackupCtlText::NoValue, "(none)", "（无）"},
    {BackupCtlText::SecretChanged, "changed", "将更改"},
    {BackupCtlText::SecretUnchanged, "unchanged", "不变"},
    {BackupCtlText::Unchanged, " (unchanged)", "（不变）"},
    {BackupCtlText::Verified, "%1: it answers at %2 and holds the settings", "%1：现于 %2 应答，参数已核对"},
    {BackupCtlText::OtherKind, "refused: the backup is of an %1 module, %2 is an %3", "拒绝：备份属于 %1 模块，%2 是 %3"},
    {BackupCtlText::Takes, "%1 takes the settings of %2 (backup %3):", "%1 将取得 %2 的参数（备份 %3）："},
    {BackupCtlText::OtherFirmware, "The backup was of firmware %1; %2 runs %3.", "备份时固件为 %1；%2 运行 %3。"},
    {BackupCtlText::NameImage, "Name its image with --image FILE --sha256 HEX to load %1 as well.",
     "用 --image 文件 --sha256 摘要 指定映像，可一并升级到 %1。"},
    {BackupCtlText::SameFirmware, "It runs the backup's firmware already: no upgrade.", "固件已与备份相同：不升级。"},
    {BackupCtlText::NothingSent, "Nothing sent: run again with --yes to write it.", "未发送任何数据：加 --yes 再运行以写入。"},
    {BackupCtlText::ReplaceItself, "a module cannot replace itself", "模块不能替换自己"},
    {BackupCtlText::NoBackupNameOne, "no backup of %1 is kept: name one with --from FILE", "没有 %1 的备份：请用 --from 指定"},
    {BackupCtlText::OldStillAnswers, "refused: %1 is answered by %2; the module replaced must be gone first",
     "拒绝：%1 仍由 %2 应答；被替换的模块须先撤下"},
};

constexpr p7::TextTable<Texts> Table("BackupCtl");

}  // namespace

QString backupCtlText(BackupCtlText id)
{
    return Table.text(id);
}

QString backupCtlText(BackupCtlText id, bool chinese)
{
    return Table.text(id, chinese);
}

p7::TextTableView backupCtlTextTable()
{
    return Table.view();
}

}  // namespace p7ctl
