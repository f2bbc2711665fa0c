// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackupsWindow.h"
#include "Plurals.h"

#include "BackupTexts.h"
#include "FieldText.h"
#include "FileWriter.h"
#include "FileReader.h"
#include "FleetFile.h"
#include "Unit_AppLang.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace p7 {

namespace {

enum Column { MacColumn, NameColumn, ReadColumn, VersionColumn, KeptColumn, ColumnCount };
constexpr int PathRole = Qt::UserRole;
constexpr int MacRole = Qt::UserRole + 1;

void fill(QTreeWidgetItem* item, const KeptBackup& k)
{
    item->setText(NameColumn, profile::terminalSafe(k.name));
    item->setText(ReadColumn, k.readAt.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    item->setText(VersionColumn, k.read.version ? QString::number(k.read.version) : QStringLiteral("-"));
    item->setData(0, PathRole, k.path);
}

}  // namespace

BackupsWindow::BackupsWindow(std::filesystem::path folder, std::filesystem::path keyFile, QWidget* parent)
    : QDialog(parent), store_(std::move(folder), std::move(keyFile)), tv_Backups(new QTreeWidget(this)),
      lbl_BackupsTarget(new QLabel(this)), cbb_BackupsTarget(new QComboBox(this)), lbl_BackupsStatus(new QLabel(this)),
      btn_BackupsReload(new QPushButton(this)), btn_BackupsSave(new QPushButton(this)),
      btn_BackupsRestore(new QPushButton(this)), btn_BackupsClose(new QPushButton(this))
{
    setObjectName(QStringLiteral("frm_Backups"));
    resize(720, 420);
    tv_Backups->setObjectName(QStringLiteral("tv_Backups"));
    lbl_BackupsTarget->setObjectName(QStringLiteral("lbl_BackupsTarget"));
    cbb_BackupsTarget->setObjectName(QStringLiteral("cbb_BackupsTarget"));
    lbl_BackupsStatus->setObjectName(QStringLiteral("lbl_BackupsStatus"));
    btn_BackupsReload->setObjectName(QStringLiteral("btn_BackupsReload"));
    btn_BackupsSave->setObjectName(QStringLiteral("btn_BackupsSave"));
    btn_BackupsRestore->setObjectName(QStringLiteral("btn_BackupsRestore"));
    btn_BackupsClose->setObjectName(QStringLiteral("btn_BackupsClose"));
    tv_Backups->setColumnCount(ColumnCount);
    tv_Backups->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[ColumnCount] = {150, 170, 150, 80, 60};
    for (int c = 0; c < ColumnCount; ++c)
        tv_Backups->setColumnWidth(c, widths[c]);
    lbl_BackupsTarget->setBuddy(cbb_BackupsTarget);
    cbb_BackupsTarget->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lbl_BackupsStatus->setTextFormat(Qt::PlainText);
    lbl_BackupsStatus->setWordWrap(true);

    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(lbl_BackupsTarget);
    targetRow->addWidget(cbb_BackupsTarget, 1);
    targetRow->addWidget(btn_BackupsRestore);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_BackupsReload);
    buttons->addWidget(btn_BackupsSave);
    buttons->addStretch(1);
    buttons->addWidget(btn_BackupsClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tv_Backups, 1);
    layout->addLayout(targetRow);
    layout->addWidget(lbl_BackupsStatus);
    layout->addLayout(buttons);

    connect(tv_Backups, &QTreeWidget::itemSelectionChanged, this, [this] {
        // The module's own row among the targets, when it is on the list: a restore.
        if (const auto mac = selectedMac())
            for (std::size_t i = 0; i < targets_.size(); ++i)
                if (targets_[i].mac == *mac)
                    cbb_BackupsTarget->setCurrentIndex(int(i));
        updateButtons();
    });
    connect(cbb_BackupsTarget, &QComboBox::currentIndexChanged, this, &BackupsWindow::updateButtons);
    connect(btn_BackupsReload, &QPushButton::clicked, this, &BackupsWindow::reload);
    connect(btn_BackupsSave, &QPushButton::clicked, this, &BackupsWindow::chooseFile);
    connect(btn_BackupsRestore, &QPushButton::clicked, this, [this] {
        const auto kept = selectedBackup();
        const Module* into = target();
        if (kept && into)
            emit restoreRequested(kept->path, *selectedMac(), *into);
    });
    connect(btn_BackupsClose, &QPushButton::clicked, this, &QDialog::reject);
    applyTexts();
    reload();
}

void BackupsWindow::reload()
{
    // What was selected stays so: the same file, or else the same module's row.
    const auto wasMac = selectedMac();
    const QString wasPath = wasMac ? tv_Backups->selectedItems().first()->data(0, PathRole).toString() : QString();
    const bool wasModule = wasMac && !tv_Backups->selectedItems().first()->parent();
    QTreeWidgetItem* again = nullptr;
    tv_Backups->clear();
    const std::vector<MacAddress> macs = store_.modules();
    for (const MacAddress& mac : macs) {
        const QStringList kept = store_.list(mac);
        auto* module = new QTreeWidgetItem(tv_Backups);
        const QString macText = QString::fromStdString(mac.text());
        module->setText(MacColumn, macText);
        module->setData(0, MacRole, macText);
        fill(module, BackupStore::describe(kept.first(), mac));
        module->setText(KeptColumn, QString::number(kept.size()));
        if (wasMac && *wasMac == mac)
            again = module;
        for (const QString& path : kept) {
            auto* one = new QTreeWidgetItem(module);
            one->setData(0, MacRole, macText);
            fill(one, BackupStore::describe(path, mac));
            if (!wasModule && path == wasPath)
                again = one;
        }
    }
    if (again)
        tv_Backups->setCurrentItem(again);
    status(macs.empty() ? backupText(BackupText::NoneKept)
                        : SingularAfterOne(backupText(BackupText::KeptOf).arg(macs.size()))
                              .arg(QString::fromStdString(store_.folder().string())),
           false);
    updateButtons();
}

void BackupsWindow::setTargets(std::vector<Module> modules)
{
    targets_ = std::move(modules);
    cbb_BackupsTarget->clear();
    for (const Module& m : targets_)
        cbb_BackupsTarget->addItem(QStringLiteral("%1  %2  (%3)").arg(m.macText(), profile::terminalSafe(m.nameText()), m.ip));
    updateButtons();
}

void BackupsWindow::applyTexts()
{
    setWindowTitle(backupText(BackupText::WindowTitle));
    tv_Backups->setHeaderLabels({backupText(BackupText::ColumnMac), backupText(BackupText::ColumnName),
                                 backupText(BackupText::ColumnReadAt), backupText(BackupText::ColumnFirmware),
                                 backupText(BackupText::ColumnKept)});
    lbl_BackupsTarget->setText(backupText(BackupText::IntoModule));
    btn_BackupsReload->setText(backupText(BackupText::Reload));
    btn_BackupsSave->setText(backupText(BackupText::SaveAsFile));
    btn_BackupsClose->setText(backupText(BackupText::Close));
    if (dlg_BackupsSave)
        dlg_BackupsSave->setNameFilters({backupText(BackupText::FileFilter)});
    updateButtons();
}

void BackupsWindow::status(const QString& text, bool error)
{
    lbl_BackupsStatus->setText(text);
    lbl_BackupsStatus->setStyleSheet(error ? QStringLiteral("color: red") : QString());
}

const Module* BackupsWindow::target() const
{
    const int at = cbb_BackupsTarget->currentIndex();
    return at >= 0 && at < int(targets_.size()) ? &targets_[std::size_t(at)] : nullptr;
}

std::optional<MacAddress> BackupsWindow::selectedMac() const
{
    const QList<QTreeWidgetItem*> items = tv_Backups->selectedItems();
    if (items.isEmpty())
        return std::nullopt;
    return MacAddress::parse(items.first()->data(0, MacRole).toString().toStdString());
}

std::optional<KeptBackup> BackupsWindow::selectedBackup() const
{
    const auto mac = selectedMac();
    if (!mac)
        return std::nullopt;
    return BackupStore::describe(tv_Backups->selectedItems().first()->data(0, PathRole).toString(), *mac);
}

void BackupsWindow::updateButtons()
{
    const bool chosen = selectedMac().has_value();
    const Module* into = target();
    btn_BackupsSave->setEnabled(chosen);
    btn_BackupsRestore->setEnabled(chosen && into && (into->kind == KindXB || into->kind == KindXC));
    // Its own module takes it back; another one takes the place of the module it was read of.
    const bool own = chosen && into && into->mac == *selectedMac();
    btn_BackupsRestore->setText(own || !chosen || !into ? backupText(BackupText::RestoreIntoIt)
                                                        : backupText(BackupText::ReplaceFailed));
}

void BackupsWindow::chooseFile()
{
    if (!dlg_BackupsSave) {
        dlg_BackupsSave = new QFileDialog(this);
        dlg_BackupsSave->setObjectName(QStringLiteral("dlg_BackupsSave"));
        dlg_BackupsSave->setAcceptMode(QFileDialog::AcceptSave);
        dlg_BackupsSave->setFileMode(QFileDialog::AnyFile);
        dlg_BackupsSave->setDefaultSuffix(QStringLiteral("json"));
        dlg_BackupsSave->setNameFilters({backupText(BackupText::FileFilter)});
        connect(dlg_BackupsSave, &QFileDialog::fileSelected, this, &BackupsWindow::saveSelected);
    }
    dlg_BackupsSave->open();
}

bool BackupsWindow::saveSelected(const QString& path)
{
    const auto kept = selectedBackup();
    if (!kept)
        return false;
    // A kept backup is a backup file of one module already: its bytes go out as they are.
    auto bytes = ReadFileHead(kept->path, MaxFleetFileBytes + 1, CurrentUiLanguage() == UiLanguage::Chinese);
    std::optional<QString> error;
    if (const QString* why = std::get_if<QString>(&bytes))
        error = *why;
    else if (std::get<QByteArray>(bytes).size() > MaxFleetFileBytes)
        error = backupText(BackupText::KeptTooLarge);  // never a part of it
    else
        error = WriteWholeFile(path, std::get<QByteArray>(bytes), FileAccess::OwnerOnly);
    if (error) {
        status(backupText(BackupText::NotSaved).arg(path, *error), true);
        return false;
    }
    status(backupText(BackupText::Saved).arg(path), false);
    return true;
}

bool BackupsWindow::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
