// SPDX-License-Identifier: GPL-3.0-or-later
// "Replace a failed module…" (on the new module's row): the failed module's MAC, its last kept
// backup, and a preview of every field the new module holds now and is to hold; Replace writes
// it through the same plan and apply as p7ctl replace (FleetRun), refused while anyone else
// answers at the old address, and records "replaced OLD by NEW". Opens with open() and deletes
// itself when it closes.
#pragma once

#include "BackupReplace.h"
#include "Module.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <filesystem>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace p7 {

class FleetRun;
class TUdpSvr;

class ReplaceModuleDialog : public QDialog {
    Q_OBJECT
public:
    ReplaceModuleDialog(TUdpSvr& udp, const Module& fresh, std::filesystem::path backupFolder,
                        std::filesystem::path keyFile, QWidget* parent = nullptr);
    void applyTexts();

signals:
    // The replacement is over: its line for the operation log, and whether it succeeded.
    void replaced(const QString& line, bool ok);

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    void btn_ReplacePreviewClick();
    void btn_ReplaceGoClick();
    void previewDone();
    void status(const QString& text, bool error);

    TUdpSvr& udp_;
    Module fresh_;
    std::filesystem::path backupFolder_, keyFile_;
    MacAddress oldMac_;
    std::optional<Replacement> replacement_;
    QList<Module> found_;
    QPointer<FleetRun> run_;

    QLabel* lbl_ReplaceOld;
    QLineEdit* edt_ReplaceOldMac;
    QPushButton* btn_ReplacePreview;
    QTreeWidget* tv_ReplacePreview;
    QLabel* lbl_ReplaceStatus;
    QPushButton* btn_ReplaceGo;
    QPushButton* btn_ReplaceClose;
};

}  // namespace p7
