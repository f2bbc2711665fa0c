// SPDX-License-Identifier: GPL-3.0-or-later
// File > Back up modules…: the selected rows (or every row) written as one backup file, from
// each module's last read in the module record, secrets sealed with the user's key as p7ctl
// backup writes them; a row never read is named, not guessed. The device
// menu's "Replace a failed module…" (on the one selected row, the new module) opens
// ReplaceModuleDialog.
#pragma once

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace p7 {

class DeviceListView;
class DeviceMenu;
class TUdpSvr;
class LogPane;
class ModuleRegistry;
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
    };
    // The item goes into menu before `before`.
    BackupAction(QMenu* menu, QAction* before, const Parts& parts);

    QAction* item() const { return backupItem_; }
    QAction* replaceItem() const { return replaceItem_; }
    void applyTexts();

public slots:
    void mni_BackupModulesClick();
    void mni_ReplaceModuleClick();

protected:
    // A language switch reaching the window: the texts in the new language (applyTexts).
    bool event(QEvent* event) override;

private:
    void writeBackup(const QString& path);

    QAction* backupItem_;
    QAction* replaceItem_;
    Parts parts_;
};

}  // namespace p7
