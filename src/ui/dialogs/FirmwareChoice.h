// SPDX-License-Identifier: GPL-3.0-or-later
// The replace dialog's offer of an upgrade: shown when the backup was of another firmware version
// than the new module runs; the image the user names and its SHA-256, which the run checks
// before anything is sent.
#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace p7 {

class FirmwareChoice : public QWidget {
    Q_OBJECT
public:
    explicit FirmwareChoice(QWidget* parent = nullptr);

    // Shows the offer of version (the backup's) to a module that runs runs; hides it for 0.
    void offer(int version, int runs);
    int offered() const { return version_; }
    // The user asks for the upgrade.
    bool wanted() const;
    QString image() const;
    QString sha256() const;
    void applyTexts();

private:
    void chooseImage();

    int version_ = 0;
    int runs_ = 0;
    QCheckBox* chk_ReplaceUpgrade;
    QLabel* lbl_ReplaceImage;
    QLineEdit* edt_ReplaceImage;
    QPushButton* btn_ReplaceImage;
    QLabel* lbl_ReplaceSha256;
    QLineEdit* edt_ReplaceSha256;
    QPointer<QFileDialog> dlg_ReplaceImage;
};

}  // namespace p7
