// SPDX-License-Identifier: GPL-3.0-or-later
// File > Back up modules…: the selected rows (or every row) written as one backup file, from
// each module's last read in the module record, secrets sealed with the user's key as p7ctl
// backup writes them; a row never read is named, not guessed.
#pragma once

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace p7 {

class DeviceListView;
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
    };
    // The item goes into menu before `before`.
    BackupAction(QMenu* menu, QAction* before, const Parts& parts);

    QAction* item() const { return mni_BackupModules; }
    void applyTexts();

public slots:
    void mni_BackupModulesClick();

private:
    void writeBackup(const QString& path);

    QAction* mni_BackupModules;
    Parts parts_;
};

}  // namespace p7
