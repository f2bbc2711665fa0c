// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackupAction.h"
#include "Plurals.h"

#include "BackupsWindow.h"
#include "BackupTexts.h"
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
#include "Unit_Ini.h"

#include <QEvent>
#include <QAction>
#include <QFileDialog>
#include <QMenu>

namespace p7 {

BackupAction::BackupAction(QMenu* menu, QAction* before, const Parts& parts)
    : QObject(parts.window), backupItem_(new QAction(menu)), replaceItem_(new QAction(parts.deviceMenu)),
      backupsItem_(new QAction(menu)), parts_(parts)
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
    backupsItem_->setObjectName(QStringLiteral("mni_Backups"));
    menu->insertAction(before, backupsItem_);
    backupsItem_->setEnabled(parts_.cfg != nullptr);
    connect(backupsItem_, &QAction::triggered, this, &BackupAction::mni_BackupsClick);
    applyTexts();
}

void BackupAction::applyTexts()
{
    backupItem_->setText(backupText(BackupText::BackUpItem));
    replaceItem_->setText(backupText(BackupText::ReplaceFailed));
    backupsItem_->setText(backupText(BackupText::BackupsItem));
}

ReplaceModuleDialog* BackupAction::replaceDialog(const Module& into)
{
    if (!parts_.udp || !parts_.cfg) {
        parts_.logs->LogOp(backupText(BackupText::LogNoNetwork), logcolour::Red);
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
    dialog->setWindowTitle(backupText(BackupText::BackUpDialogTitle));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({backupText(BackupText::FileFilter)});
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
        parts_.logs->LogOp(backupText(BackupText::LogNeverRead).arg(unread.join(QStringLiteral(", "))),
                           logcolour::Red);
    if (read.empty())
        return;
    if (!parts_.cfg) {
        parts_.logs->LogOp(backupText(BackupText::LogNoKey), logcolour::Red);
        return;
    }
    auto bytes = backupBytes(read, parts_.cfg->keyFile());
    std::optional<QString> error;
    if (const QString* why = std::get_if<QString>(&bytes))
        error = *why;
    else
        error = WriteWholeFile(path, std::get<QByteArray>(bytes), FileAccess::OwnerOnly);
    if (error) {
        parts_.logs->LogOp(backupText(BackupText::LogNotWritten).arg(path, *error), logcolour::Red);
        return;
    }
    parts_.logs->LogOpOk(SingularAfterOne(backupText(BackupText::LogBackedUp).arg(read.size())).arg(path));
}

void BackupAction::restoreFromHistory(const HistoryEntry& entry)
{
    auto settings = restoreOf(entry);
    if (const QString* why = std::get_if<QString>(&settings)) {
        parts_.logs->LogOp(backupText(BackupText::LogNotRestored).arg(*why), logcolour::Red);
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

bool BackupAction::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return QObject::event(event);
}

}  // namespace p7
