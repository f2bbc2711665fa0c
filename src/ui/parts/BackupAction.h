// SPDX-License-Identifier: GPL-3.0-or-later
// File > Back up modules…: the selected rows (or every row) written as one backup file, from
// each module's last read in the module record, secrets sealed with the user's key as p7ctl
// backup writes them; a row never read is named, not guessed. The device
// menu's "Replace a failed module…" (on the one selected row, the new module) opens
// ReplaceModuleDialog. File > Backups… opens BackupsWindow, whose backups go to a module through
// the same dialog.
#pragma once

#include "ChangeHistory.h"
#include "MacAddress.h"
#include "UpgradeEngine.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QWidget;

namespace p7 {

class BackupsWindow;
class DeviceListView;
struct Module;
class DeviceMenu;
class TUdpSvr;
class LogPane;
class ModuleRegistry;
class ReplaceModuleDialog;
class TCfgFile;

class BackupAction : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QWidget* window;
        DeviceListView* list;
        LogPane* logs;
        ModuleRegistry* registry;
        const TCfgFile* cfg;  // its key seals the secrets; null: no backup can be written
        DeviceMenu* deviceMenu;
        TUdpSvr* udp;  // null: no network (the replace item stays disabled)
        std::optional<UpgradeNetwork> upgradeNetwork = {};  // a demo's; the real network when none
    };
    // The item goes into menu before `before`.
    BackupAction(QMenu* menu, QAction* before, const Parts& parts);

    QAction* item() const { return backupItem_; }
    QAction* replaceItem() const { return replaceItem_; }
    QAction* backupsItem() const { return backupsItem_; }
    BackupsWindow* backupsWindow() const;
    void applyTexts();

public slots:
    void mni_BackupModulesClick();
    void mni_ReplaceModuleClick();
    void mni_BackupsClick();
    // The change history's row of a write: its before values, through the replace dialog's preview.
    void restoreFromHistory(const HistoryEntry& entry);

protected:
    // A language switch reaching the window: the texts in the new language (applyTexts).
    bool event(QEvent* event) override;

private:
    void writeBackup(const QString& path);
    // The replace dialog for module into (not yet previewing); null without a network or a key.
    ReplaceModuleDialog* replaceDialog(const Module& into);
    void restoreBackup(const QString& path, const MacAddress& of, const Module& into);

    QAction* backupItem_;
    QAction* replaceItem_;
    QAction* backupsItem_;
    QPointer<BackupsWindow> backups_;
    Parts parts_;
};

}  // namespace p7
