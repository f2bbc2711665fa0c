// SPDX-License-Identifier: GPL-3.0-or-later
#include "FirmwareChoice.h"

#include "BackupTexts.h"
#include "FileFolders.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace p7 {

FirmwareChoice::FirmwareChoice(QWidget* parent)
    : QWidget(parent), chk_ReplaceUpgrade(new QCheckBox(this)), lbl_ReplaceImage(new QLabel(this)),
      edt_ReplaceImage(new QLineEdit(this)), btn_ReplaceImage(new QPushButton(this)), lbl_ReplaceSha256(new QLabel(this)),
      edt_ReplaceSha256(new QLineEdit(this))
{
    setObjectName(QStringLiteral("grp_ReplaceFirmware"));
    chk_ReplaceUpgrade->setObjectName(QStringLiteral("chk_ReplaceUpgrade"));
    lbl_ReplaceImage->setObjectName(QStringLiteral("lbl_ReplaceImage"));
    edt_ReplaceImage->setObjectName(QStringLiteral("edt_ReplaceImage"));
    btn_ReplaceImage->setObjectName(QStringLiteral("btn_ReplaceImage"));
    lbl_ReplaceSha256->setObjectName(QStringLiteral("lbl_ReplaceSha256"));
    edt_ReplaceSha256->setObjectName(QStringLiteral("edt_ReplaceSha256"));
    lbl_ReplaceImage->setBuddy(edt_ReplaceImage);
    lbl_ReplaceSha256->setBuddy(edt_ReplaceSha256);
    edt_ReplaceSha256->setMaxLength(64);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(chk_ReplaceUpgrade, 0, 0, 1, 3);
    grid->addWidget(lbl_ReplaceImage, 1, 0);
    grid->addWidget(edt_ReplaceImage, 1, 1);
    grid->addWidget(btn_ReplaceImage, 1, 2);
    grid->addWidget(lbl_ReplaceSha256, 2, 0);
    grid->addWidget(edt_ReplaceSha256, 2, 1, 1, 2);
    const auto follow = [this] {
        for (QWidget* w : std::initializer_list<QWidget*>{edt_ReplaceImage, btn_ReplaceImage, edt_ReplaceSha256})
            w->setEnabled(chk_ReplaceUpgrade->isChecked());
    };
    connect(chk_ReplaceUpgrade, &QCheckBox::toggled, this, follow);
    connect(btn_ReplaceImage, &QPushButton::clicked, this, &FirmwareChoice::chooseImage);
    follow();
    applyTexts();
    hide();
}

void FirmwareChoice::offer(int version, int runs)
{
    version_ = version;
    runs_ = runs;
    chk_ReplaceUpgrade->setChecked(false);
    applyTexts();
    setVisible(version != 0);
}

bool FirmwareChoice::wanted() const
{
    return version_ != 0 && chk_ReplaceUpgrade->isChecked();
}

QString FirmwareChoice::image() const
{
    return edt_ReplaceImage->text().trimmed();
}

QString FirmwareChoice::sha256() const
{
    return edt_ReplaceSha256->text().trimmed();
}

void FirmwareChoice::applyTexts()
{
    chk_ReplaceUpgrade->setText(backupText(BackupText::OfferUpgrade).arg(runs_).arg(version_));
    lbl_ReplaceImage->setText(backupText(BackupText::Image));
    btn_ReplaceImage->setText(backupText(BackupText::Browse));
    lbl_ReplaceSha256->setText(backupText(BackupText::Sha256));
    edt_ReplaceSha256->setPlaceholderText(backupText(BackupText::Sha256Hint));
}

void FirmwareChoice::chooseImage()
{
    if (!dlg_ReplaceImage) {
        dlg_ReplaceImage = new QFileDialog(this);
        dlg_ReplaceImage->setObjectName(QStringLiteral("dlg_ReplaceImage"));
        dlg_ReplaceImage->setFileMode(QFileDialog::ExistingFile);
        dlg_ReplaceImage->setDirectory(FileDialogFolder());
        connect(dlg_ReplaceImage, &QFileDialog::fileSelected, this, [this](const QString& path) {
            RememberFolderOf(path);
            edt_ReplaceImage->setText(path);
        });
    }
    dlg_ReplaceImage->setWindowTitle(backupText(BackupText::ImageDialogTitle));
    dlg_ReplaceImage->open();
}

}  // namespace p7
