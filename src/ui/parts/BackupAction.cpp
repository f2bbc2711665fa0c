// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackupAction.h"

#include "DeviceListView.h"
#include "FileFolders.h"
#include "LogPane.h"

#include "BackupFile.h"
#include "FileWriter.h"
#include "FleetCompare.h"
#include "ModuleRegistry.h"
#include "Unit_AppLang.h"
#include "Unit_Ini.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>

namespace p7 {

namespace {

QString pick(const char* en, const char* zh)
{
    return QString::fromUtf8(CurrentUiLanguage() == UiLanguage::Chinese ? zh : en);
}

}  // namespace

BackupAction::BackupAction(QMenu* menu, QAction* before, const Parts& parts)
    : QObject(parts.window), mni_BackupModules(new QAction(menu)), parts_(parts)
{
    mni_BackupModules->setObjectName(QStringLiteral("mni_BackupModules"));
    menu->insertAction(before, mni_BackupModules);
    connect(mni_BackupModules, &QAction::triggered, this, &BackupAction::mni_BackupModulesClick);
    applyTexts();
}

void BackupAction::applyTexts()
{
    mni_BackupModules->setText(pick("Back up modules…", "备份模块…"));
}

void BackupAction::mni_BackupModulesClick()
{
    auto* dialog = new QFileDialog(parts_.window);
    dialog->setObjectName(QStringLiteral("dlg_BackupModules"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(pick("Back up modules", "备份模块"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({pick("Backups (*.json)", "备份文件 (*.json)")});
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setDirectory(FileDialogFolder());
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        RememberFolderOf(path);
        writeBackup(path);
    });
    dialog->open();
}

void BackupAction::writeBackup(const QString& path)
{
    std::vector<Module> modules = parts_.list->selectedModules();
    if (modules.empty())
        for (const DeviceRow& row : parts_.list->deviceModel()->rows())
            modules.push_back(row.module);
    std::vector<BackupModule> read;
    QStringList unread;
    for (const Module& m : modules) {
        const ModuleRecord* record = parts_.registry->find(m);
        if (!record || !record->read) {
            unread << m.macText();
            continue;
        }
        read.push_back({m.mac, m.kind, m.version, record->readAt, recordsOf(*record->read)});
    }
    if (!unread.isEmpty())
        parts_.logs->LogOp(pick(" Not backed up, never read (click each to read it): %1", " 未备份，尚未读取（请先点击读取）：%1")
                               .arg(unread.join(QStringLiteral(", "))),
                           logcolour::Red);
    if (read.empty())
        return;
    if (!parts_.cfg) {
        parts_.logs->LogOp(pick(" No key to seal the passwords with: no backup written", " 没有保护密码的密钥：未写备份"),
                           logcolour::Red);
        return;
    }
    auto bytes = backupBytes(read, parts_.cfg->keyFile());
    std::optional<QString> error;
    if (const QString* why = std::get_if<QString>(&bytes))
        error = *why;
    else
        error = WriteWholeFile(path, std::get<QByteArray>(bytes));
    if (error) {
        parts_.logs->LogOp(pick(" Backup not written to %1: %2", " 备份未写入 %1：%2").arg(path, *error), logcolour::Red);
        return;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    parts_.logs->LogOpOk(pick(" %1 modules backed up to %2", " 已备份 %1 个模块到 %2").arg(read.size()).arg(path));
}

}  // namespace p7
