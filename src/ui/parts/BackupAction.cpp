// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackupAction.h"

#include "BackupsWindow.h"
#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "ReplaceModuleDialog.h"
#include "FileFolders.h"
#include "LogPane.h"

#include "BackupFile.h"
#include "FileWriter.h"
#include "FleetCompare.h"
#include "HistoryRestore.h"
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
    : QObject(parts.window), mni_BackupModules(new QAction(menu)), mni_ReplaceModule(new QAction(parts.deviceMenu)),
      mni_Backups(new QAction(menu)), parts_(parts)
{
    mni_ReplaceModule->setObjectName(QStringLiteral("mni_ReplaceModule"));
    parts.deviceMenu->addAction(mni_ReplaceModule);
    connect(mni_ReplaceModule, &QAction::triggered, this, &BackupAction::mni_ReplaceModuleClick);
    // The new module is the one selected row, on the network, of a kind that takes writes.
    connect(parts.deviceMenu, &QMenu::aboutToShow, this, [this] {
        const auto m = parts_.list->selectedModule();
        mni_ReplaceModule->setEnabled(parts_.udp && parts_.cfg && m && (m->kind == KindXB || m->kind == KindXC));
    });
    mni_BackupModules->setObjectName(QStringLiteral("mni_BackupModules"));
    menu->insertAction(before, mni_BackupModules);
    connect(mni_BackupModules, &QAction::triggered, this, &BackupAction::mni_BackupModulesClick);
    mni_Backups->setObjectName(QStringLiteral("mni_Backups"));
    menu->insertAction(before, mni_Backups);
    mni_Backups->setEnabled(parts_.cfg != nullptr);
    connect(mni_Backups, &QAction::triggered, this, &BackupAction::mni_BackupsClick);
    applyTexts();
}

void BackupAction::applyTexts()
{
    mni_BackupModules->setText(pick("Back up modules…", "备份模块…"));
    mni_ReplaceModule->setText(pick("Replace a failed module…", "替换故障模块…"));
    mni_Backups->setText(pick("Backups…", "备份列表…"));
    if (backups_)
        backups_->applyTexts();
    for (ReplaceModuleDialog* dialog : parts_.window->findChildren<ReplaceModuleDialog*>())
        dialog->applyTexts();
}

ReplaceModuleDialog* BackupAction::replaceDialog(const Module& into)
{
    if (!parts_.udp || !parts_.cfg) {
        parts_.logs->LogOp(pick(" No network to reach the module", " 没有可到达模块的网络"), logcolour::Red);
        return nullptr;
    }
    auto* dialog = new ReplaceModuleDialog(*parts_.udp, into, parts_.cfg->path().parent_path() / BackupFolderName,
                                           parts_.cfg->keyFile(), parts_.window);
    dialog->setUpgradeNetwork(parts_.upgradeNetwork);
    connect(dialog, &ReplaceModuleDialog::replaced, this, [this](const QString& line, bool ok) {
        if (ok)
            parts_.logs->LogOpOk(line);
        else
            parts_.logs->LogOp(line, logcolour::Red);
        if (backups_)
            backups_->reload();
    });
    return dialog;
}

void BackupAction::mni_ReplaceModuleClick()
{
    const auto fresh = parts_.list->selectedModule();
    if (!fresh)
        return;
    if (auto* dialog = replaceDialog(*fresh))
        dialog->open();
}

BackupsWindow* BackupAction::backupsWindow() const
{
    return backups_;
}

void BackupAction::mni_BackupsClick()
{
    if (!parts_.cfg)
        return;
    if (!backups_) {
        backups_ = new BackupsWindow(parts_.cfg->path().parent_path() / BackupFolderName, parts_.cfg->keyFile(),
                                     parts_.window);
        connect(backups_, &BackupsWindow::restoreRequested, this, &BackupAction::restoreBackup);
    } else {
        backups_->reload();
    }
    // The modules on the list now, the selected one first.
    std::vector<Module> targets;
    if (const auto selected = parts_.list->selectedModule())
        targets.push_back(*selected);
    for (const DeviceRow& row : parts_.list->deviceModel()->rows())
        if (!row.missing && (targets.empty() || row.module.mac != targets.front().mac))
            targets.push_back(row.module);
    backups_->setTargets(std::move(targets));
    backups_->show();
    backups_->raise();
    backups_->activateWindow();
}

void BackupAction::restoreBackup(const QString& path, const MacAddress& of, const Module& into)
{
    if (auto* dialog = replaceDialog(into)) {
        dialog->open();
        dialog->previewBackup(path, of);
    }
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

void BackupAction::restoreFromHistory(const HistoryEntry& entry)
{
    auto settings = restoreOf(entry);
    if (const QString* why = std::get_if<QString>(&settings)) {
        parts_.logs->LogOp(pick(" Not restored: %1", " 未恢复：%1").arg(*why), logcolour::Red);
        return;
    }
    // The module as the list has it, or by its MAC alone: the run searches for it either way.
    Module module;
    module.mac = std::get<Replacement>(settings).file.entries.first().mac;
    for (const DeviceRow& row : parts_.list->deviceModel()->rows())
        if (row.module.mac == module.mac && !row.missing)
            module = row.module;
    if (auto* dialog = replaceDialog(module)) {
        dialog->open();
        dialog->previewRestore(std::get<Replacement>(settings), restoredChangeText(entry), entry.time);
    }
}

}  // namespace p7
