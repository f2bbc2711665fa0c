// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackupTexts.h"

#include "TextTable.h"

namespace p7 {

namespace {

struct Entry {
    BackupText id;
    const char* en;
    const char* zh;
};

constexpr Entry Texts[] = {
    {BackupText::NoneKept, "No backup is kept yet: each module read leaves one.", "尚无备份：每读取一个模块即保留一份。"},
    {BackupText::KeptOf, "Backups of %1 modules, in %2", "%1 个模块的备份，位于 %2"},
    {BackupText::WindowTitle, "Backups", "备份"},
    {BackupText::ColumnMac, "Module MAC", "模块 MAC"},
    {BackupText::ColumnName, "Name", "名称"},
    {BackupText::ColumnReadAt, "Read at (UTC)", "读取时间（UTC）"},
    {BackupText::ColumnFirmware, "Firmware", "固件"},
    {BackupText::ColumnKept, "Kept", "份数"},
    {BackupText::IntoModule, "&Into module:", "写入模块(&I)："},
    {BackupText::Reload, "Reload", "刷新"},
    {BackupText::SaveAsFile, "&Save as file…", "另存为文件(&S)…"},
    {BackupText::Close, "Close", "关闭"},
    {BackupText::FileFilter, "Backups (*.json)", "备份文件 (*.json)"},
    {BackupText::RestoreIntoIt, "&Restore into it…", "恢复到该模块(&R)…"},
    {BackupText::ReplaceFailed, "Replace a failed module…", "替换故障模块…"},
    {BackupText::KeptTooLarge, "the kept backup is larger than any backup file", "保留的备份大于任何备份文件"},
    {BackupText::NotSaved, "Not saved to %1: %2", "未能保存到 %1：%2"},
    {BackupText::Saved, "Saved to %1: p7ctl apply restores it.", "已保存到 %1：可用 p7ctl apply 恢复。"},
    {BackupText::OfferUpgrade, "&Upgrade it from %1 to %2, the backup's firmware, as well",
     "同时将其固件从 %1 升级到备份时的 %2(&U)"},
    {BackupText::Image, "&Image:", "映像(&I)："},
    {BackupText::Browse, "&Browse…", "浏览(&B)…"},
    {BackupText::Sha256, "&SHA-256:", "SHA-256(&S)："},
    {BackupText::Sha256Hint, "64 hexadecimal digits, as its publisher gives them", "64 位十六进制数，以发布方给出的为准"},
    {BackupText::ImageDialogTitle, "Firmware image", "固件映像"},
    {BackupText::RestoreTitle, "Restore the settings of %1", "恢复 %1 的设置"},
    {BackupText::ReplaceTitle, "Replace a failed module by %1", "用 %1 替换故障模块"},
    {BackupText::BackupOfMac, "Backup of &MAC:", "备份来自 &MAC："},
    {BackupText::FailedMac, "Failed module's &MAC:", "故障模块 &MAC："},
    {BackupText::SettingsBefore, "The settings before the change of %1 (UTC):", "%1（UTC）更改之前的设置："},
    {BackupText::Preview, "&Preview", "预览(&P)"},
    {BackupText::Restore, "&Restore", "恢复(&R)"},
    {BackupText::Replace, "&Replace", "替换(&R)"},
    {BackupText::ColumnField, "Field", "字段"},
    {BackupText::ColumnNow, "Now", "现在"},
    {BackupText::ColumnToBe, "To be", "将为"},
    {BackupText::TypeFailedMac, "Type the MAC of the module that failed.", "请输入故障模块的 MAC。"},
    {BackupText::NoBackupOf, "No backup of %1 is kept.", "没有 %1 的备份。"},
    {BackupText::Searching, "Searching and reading %1…", "正在搜索并读取 %1…"},
    {BackupText::NoAnswer, "%1 did not answer.", "%1 未应答。"},
    {BackupText::OldStillAnswers, "Refused: %1 is answered by %2; the module replaced must be gone first.",
     "拒绝：%1 仍由 %2 应答；被替换的模块须先撤下。"},
    {BackupText::OtherKind, "Refused: the backup is of an %1 module.", "拒绝：备份属于 %1 模块。"},
    {BackupText::SecretChanged, "changed", "将更改"},
    {BackupText::ChangesRestore, "Fields to change: %1. Nothing is sent until Restore.", "%1 个字段将更改。按“恢复”前不发送任何数据。"},
    {BackupText::ChangesReplace, "Fields to change: %1. Nothing is sent until Replace.", "%1 个字段将更改。按“替换”前不发送任何数据。"},
    {BackupText::OtherFirmware, "The backup was of firmware %1; this module runs %2.", "备份时固件为 %1；本模块运行 %2。"},
    {BackupText::Writing, "Writing, then reading it back at its new address…", "正在写入，然后在新地址读回…"},
    {BackupText::Verified, "%1: it answers at %2 and holds the settings", "%1：现于 %2 应答，参数已核对"},
    {BackupText::BackUpItem, "Back up modules…", "备份模块…"},
    {BackupText::BackupsItem, "Backups…", "备份列表…"},
    {BackupText::LogNoNetwork, " No network to reach the module", " 没有可到达模块的网络"},
    {BackupText::BackUpDialogTitle, "Back up modules", "备份模块"},
    {BackupText::LogNeverRead, " Not backed up, never read (click each to read it): %1", " 未备份，尚未读取（请先点击读取）：%1"},
    {BackupText::LogNoKey, " No key to seal the passwords with: no backup written", " 没有保护密码的密钥：未写备份"},
    {BackupText::LogNotWritten, " Backup not written to %1: %2", " 备份未写入 %1：%2"},
    {BackupText::LogBackedUp, " %1 modules backed up to %2", " 已备份 %1 个模块到 %2"},
    {BackupText::LogNotRestored, " Not restored: %1", " 未恢复：%1"},
};

constexpr TextTable<Texts> Table("Backup");

}  // namespace

QString backupText(BackupText id)
{
    return Table.text(id);
}

QString backupText(BackupText id, bool chinese)
{
    return Table.text(id, chinese);
}

TextTableView backupTextTable()
{
    return Table.view();
}

}  // namespace p7
