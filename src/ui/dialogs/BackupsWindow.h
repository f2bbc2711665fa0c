// SPDX-License-Identifier: GPL-3.0-or-later
// File > Backups…: the backups kept of each module read (its MAC, name, the newest one's date
// and version, how many are kept), each module's dated backups under it, read through the
// backup store as p7ctl backup --list reads them. A selected one is saved as a backup file
// (the form p7ctl backup writes, secrets still sealed, readable by its owner alone), or given to
// a module of the list: its own (a restore) or another (the replacement of a failed one),
// through the replace dialog's preview. It never changes the kept backups.
#pragma once

#include "BackupFile.h"
#include "Module.h"

#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <vector>

class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace p7 {

class BackupsWindow : public QDialog {
    Q_OBJECT
public:
    BackupsWindow(std::filesystem::path folder, std::filesystem::path keyFile, QWidget* parent = nullptr);

    // Reads the kept backups again.
    void reload();
    // The modules a backup can be given to (the list's rows), the selected one first.
    void setTargets(std::vector<Module> modules);
    void applyTexts();

    // The selected backup (a module's row: its newest), if one is.
    std::optional<KeptBackup> selectedBackup() const;
    std::optional<MacAddress> selectedMac() const;
    // Writes the selected backup to path as it is kept (mode 0600); false with the reason shown.
    bool saveSelected(const QString& path);

signals:
    // The backup at path, of module `of`, is to go into module `into` (after its preview).
    void restoreRequested(const QString& path, const MacAddress& of, const Module& into);

protected:
    // A language switch reaching the window: the texts in the new language, after the children's.
    bool event(QEvent* event) override;

private:
    void updateButtons();
    void chooseFile();
    void status(const QString& text, bool error);
    const Module* target() const;

    BackupStore store_;
    std::vector<Module> targets_;
    QTreeWidget* tv_Backups;
    QLabel* lbl_BackupsTarget;
    QComboBox* cbb_BackupsTarget;
    QLabel* lbl_BackupsStatus;
    QPushButton* btn_BackupsReload;
    QPushButton* btn_BackupsSave;
    QPushButton* btn_BackupsRestore;
    QPushButton* btn_BackupsClose;
    QPointer<QFileDialog> dlg_BackupsSave;
};

}  // namespace p7
