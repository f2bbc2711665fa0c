// SPDX-License-Identifier: GPL-3.0-or-later
// "Replace a failed module…" (on the new module's row): the failed module's MAC, its last kept
// backup, and a preview of every field the new module holds now and is to hold; Replace writes
// it through the same plan and apply as p7ctl replace (FleetRun), refused while anyone else
// answers at the old address, and records "replaced OLD by NEW". The same preview and run give a
// module back its own settings (a kept backup, or what a write of its history replaced), recorded
// as a restore; a backup of another firmware version offers its upgrade (FirmwareChoice). Opens
// with open() and deletes itself when it closes.
#pragma once

#include "BackupReplace.h"
#include "Module.h"
#include "UpgradeEngine.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <optional>
#include <variant>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace p7 {

class FirmwareChoice;
class FleetRun;
class TUdpSvr;

class ReplaceModuleDialog : public QDialog {
    Q_OBJECT
public:
    ReplaceModuleDialog(TUdpSvr& udp, const Module& fresh, std::filesystem::path backupFolder,
                        std::filesystem::path keyFile, QWidget* parent = nullptr);
    void applyTexts();
    // Previews the settings of oldMac's backup at path (a kept one, chosen in File > Backups…);
    // oldMac the new module's own: a restore, recorded as one.
    void previewBackup(const QString& path, const MacAddress& oldMac);
    // Previews a restore of this module to the settings given (a write of its history undone);
    // detail: what the history's line is to say of it.
    void previewRestore(const Replacement& settings, const QString& detail, const QDateTime& changedAt);
    // Where an upgrade it offers runs (a demo's ports and scope; the real network by default).
    void setUpgradeNetwork(const std::optional<UpgradeNetwork>& network) { upgradeNetwork_ = network; }

signals:
    // The replacement is over: its line for the operation log, and whether it succeeded.
    void replaced(const QString& line, bool ok);

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    void btn_ReplacePreviewClick();
    void preview(std::variant<Replacement, QString> replacement);
    bool restoring() const { return oldMac_ == fresh_.mac; }
    void btn_ReplaceGoClick();
    void previewDone();
    void status(const QString& text, bool error);

    TUdpSvr& udp_;
    Module fresh_;
    std::filesystem::path backupFolder_, keyFile_;
    MacAddress oldMac_;
    QString restoreDetail_;  // a restore's history detail
    QDateTime changedAt_;    // a history restore's: when the change it undoes was made
    std::function<std::variant<Replacement, QString>()> source_;  // set: Preview takes it again
    std::optional<Replacement> replacement_;
    QList<Module> found_;
    QPointer<FleetRun> run_;
    std::optional<UpgradeNetwork> upgradeNetwork_;

    QLabel* lbl_ReplaceOld;
    QLineEdit* edt_ReplaceOldMac;
    QPushButton* btn_ReplacePreview;
    QTreeWidget* tv_ReplacePreview;
    FirmwareChoice* grp_ReplaceFirmware;
    QLabel* lbl_ReplaceStatus;
    QPushButton* btn_ReplaceGo;
    QPushButton* btn_ReplaceClose;
};

}  // namespace p7
