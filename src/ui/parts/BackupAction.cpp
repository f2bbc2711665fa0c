// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackupAction.h"

#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "ReplaceModuleDialog.h"
#include "FileFolders.h"
#include "LogPane.h"

#include "BackupFile.h"
#include "FileWriter.h"
#include "FleetCompare.h"
#include "ModuleRegistry.h"
#include "Unit_AppLang.h"
#include "Unit_Ini.h"

#include <QEvent>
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
    : QObject(parts.window), backupItem_(new QAction(menu)), replaceItem_(new QAction(parts.deviceMenu)),
      parts_(parts)
{
    replaceItem_->setObjectName(QStringLiteral("mni_ReplaceModule"));
    parts.deviceMenu->addAction(replaceItem_);
    connect(replaceItem_, &QAction::triggered, this, &BackupAction::mni_ReplaceModuleClick);
    // The new module is the one selected row, on the network, of a kind that takes writes.
    connect(parts.deviceMenu, &QMenu::aboutToShow, this, [this] {
        const auto m = parts_.list->selectedModule();
        replaceItem_->setEnabled(parts_.udp && parts_.cfg && m && (m->kind == KindXB || m->kind == KindXC));
    });
    backupItem_->setObjectName(QStringLiteral("mni_BackupModules"));
    menu->insertAction(before, backupItem_);
    connect(backupItem_, &QAction::triggered, this, &BackupAction::mni_BackupModulesClick);
    applyTexts();
}

void BackupAction::applyTexts()
{
    backupItem_->setText(pick("Back up modules…", "备份模块…"));
    replaceItem_->setText(pick("Replace a failed module…", "替换故障模块…"));
}

void BackupAction::mni_ReplaceModuleClick()
{
    const auto fresh = parts_.list->selectedModule();
    if (!fresh || !parts_.udp || !parts_.cfg)
        return;
    auto* dialog = new ReplaceModuleDialog(*parts_.udp, *fresh, parts_.cfg->path().parent_path() / BackupFolderName,
                                           parts_.cfg->keyFile(), parts_.window);
    connect(dialog, &ReplaceModuleDialog::replaced, this, [this](const QString& line, bool ok) {
        if (ok)
            parts_.logs->LogOpOk(line);
        else
            parts_.logs->LogOp(line, logcolour::Red);
    });
    dialog->open();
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

bool BackupAction::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return QObject::event(event);
}

}  // namespace p7
