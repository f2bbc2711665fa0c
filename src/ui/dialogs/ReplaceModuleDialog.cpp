// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplaceModuleDialog.h"

#include "BackupTexts.h"
#include "FirmwareChoice.h"
#include "FleetRun.h"
#include "HistoryRecords.h"
#include "Profile.h"
#include "Unit_Udp.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace p7 {

namespace {

QString shown(const QJsonValue& v)
{
    if (v.isNull() || v.isUndefined())
        return QStringLiteral("-");
    return v.isString() ? v.toString() : v.toVariant().toString();
}

}  // namespace

ReplaceModuleDialog::ReplaceModuleDialog(TUdpSvr& udp, const Module& fresh, std::filesystem::path backupFolder,
                                         std::filesystem::path keyFile, QWidget* parent)
    : QDialog(parent), udp_(udp), fresh_(fresh), backupFolder_(std::move(backupFolder)), keyFile_(std::move(keyFile)),
      lbl_ReplaceOld(new QLabel(this)), edt_ReplaceOldMac(new QLineEdit(this)), btn_ReplacePreview(new QPushButton(this)),
      tv_ReplacePreview(new QTreeWidget(this)), grp_ReplaceFirmware(new FirmwareChoice(this)),
      lbl_ReplaceStatus(new QLabel(this)), btn_ReplaceGo(new QPushButton(this)), btn_ReplaceClose(new QPushButton(this))
{
    setObjectName(QStringLiteral("TFrm_ReplaceModule"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    lbl_ReplaceOld->setObjectName(QStringLiteral("lbl_ReplaceOld"));
    edt_ReplaceOldMac->setObjectName(QStringLiteral("edt_ReplaceOldMac"));
    btn_ReplacePreview->setObjectName(QStringLiteral("btn_ReplacePreview"));
    tv_ReplacePreview->setObjectName(QStringLiteral("tv_ReplacePreview"));
    lbl_ReplaceStatus->setObjectName(QStringLiteral("lbl_ReplaceStatus"));
    btn_ReplaceGo->setObjectName(QStringLiteral("btn_ReplaceGo"));
    btn_ReplaceClose->setObjectName(QStringLiteral("btn_ReplaceClose"));
    lbl_ReplaceOld->setBuddy(edt_ReplaceOldMac);
    lbl_ReplaceStatus->setWordWrap(true);
    tv_ReplacePreview->setColumnCount(3);
    tv_ReplacePreview->setRootIsDecorated(false);
    tv_ReplacePreview->setMinimumSize(460, 260);
    btn_ReplaceGo->setEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(lbl_ReplaceOld);
    top->addWidget(edt_ReplaceOldMac, 1);
    top->addWidget(btn_ReplacePreview);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_ReplaceGo);
    buttons->addWidget(btn_ReplaceClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tv_ReplacePreview, 1);
    layout->addWidget(grp_ReplaceFirmware);
    layout->addWidget(lbl_ReplaceStatus);
    layout->addLayout(buttons);

    connect(btn_ReplacePreview, &QPushButton::clicked, this, &ReplaceModuleDialog::btn_ReplacePreviewClick);
    connect(btn_ReplaceGo, &QPushButton::clicked, this, &ReplaceModuleDialog::btn_ReplaceGoClick);
    connect(btn_ReplaceClose, &QPushButton::clicked, this, &QDialog::reject);
    // Who answers while a run searches: the address must be free of all but the new module.
    connect(&udp_, &TUdpSvr::OnDeviceFound, this, [this](const Module& m) {
        if (run_)
            found_.append(m);
    });
    applyTexts();
}

void ReplaceModuleDialog::applyTexts()
{
    setWindowTitle(restoring() ? backupText(BackupText::RestoreTitle).arg(fresh_.macText())
                               : backupText(BackupText::ReplaceTitle).arg(fresh_.macText()));
    if (!changedAt_.isValid())
        lbl_ReplaceOld->setText(restoring() ? backupText(BackupText::BackupOfMac) : backupText(BackupText::FailedMac));
    else
        lbl_ReplaceOld->setText(backupText(BackupText::SettingsBefore)
                                    .arg(changedAt_.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    btn_ReplacePreview->setText(backupText(BackupText::Preview));
    btn_ReplaceGo->setText(restoring() ? backupText(BackupText::Restore) : backupText(BackupText::Replace));
    btn_ReplaceClose->setText(backupText(BackupText::Close));
    tv_ReplacePreview->setHeaderLabels(
        {backupText(BackupText::ColumnField), backupText(BackupText::ColumnNow), backupText(BackupText::ColumnToBe)});
    grp_ReplaceFirmware->applyTexts();
}

void ReplaceModuleDialog::status(const QString& text, bool error)
{
    lbl_ReplaceStatus->setText(text);
    lbl_ReplaceStatus->setStyleSheet(error ? QStringLiteral("color: red") : QString());
}

void ReplaceModuleDialog::btn_ReplacePreviewClick()
{
    if (source_)
        return preview(source_());
    btn_ReplaceGo->setEnabled(false);
    tv_ReplacePreview->clear();
    replacement_.reset();
    const auto mac = MacAddress::parse(edt_ReplaceOldMac->text().trimmed().toStdString());
    if (!mac || mac->isNull() || *mac == fresh_.mac)
        return status(backupText(BackupText::TypeFailedMac), true);
    oldMac_ = *mac;
    const QStringList kept = BackupStore(backupFolder_, keyFile_).list(oldMac_);
    if (kept.isEmpty())
        return status(backupText(BackupText::NoBackupOf).arg(QString::fromStdString(mac->text())), true);
    preview(replacementOf(kept.first(), oldMac_, fresh_.mac, keyFile_));
}

void ReplaceModuleDialog::previewBackup(const QString& path, const MacAddress& oldMac)
{
    oldMac_ = oldMac;
    edt_ReplaceOldMac->setText(QString::fromStdString(oldMac.text()));
    // The backup is the one chosen: another MAC typed here would take that MAC's last one.
    edt_ReplaceOldMac->setReadOnly(true);
    restoreDetail_ = restoredBackupText(BackupStore::readAtOf(path));
    applyTexts();
    source_ = [this, path] { return replacementOf(path, oldMac_, fresh_.mac, keyFile_); };
    preview(source_());
}

void ReplaceModuleDialog::previewRestore(const Replacement& settings, const QString& detail, const QDateTime& changedAt)
{
    oldMac_ = fresh_.mac;
    restoreDetail_ = detail;
    changedAt_ = changedAt;
    // No backup is chosen here: the settings are given.
    edt_ReplaceOldMac->hide();
    lbl_ReplaceOld->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applyTexts();
    source_ = [settings] { return std::variant<Replacement, QString>(settings); };
    preview(source_());
}

void ReplaceModuleDialog::preview(std::variant<Replacement, QString> r)
{
    btn_ReplaceGo->setEnabled(false);
    tv_ReplacePreview->clear();
    grp_ReplaceFirmware->offer(0, 0);
    replacement_.reset();
    if (const QString* why = std::get_if<QString>(&r))
        return status(*why, true);
    replacement_ = std::get<Replacement>(std::move(r));
    found_.clear();
    btn_ReplacePreview->setEnabled(false);
    status(backupText(BackupText::Searching).arg(fresh_.macText()), false);
    run_ = new FleetRun(udp_, FleetMode::Plan, replacement_->file, this);
    connect(run_, &FleetRun::finished, this, &ReplaceModuleDialog::previewDone);
    run_->start();
}

void ReplaceModuleDialog::previewDone()
{
    btn_ReplacePreview->setEnabled(true);
    FleetRun* run = run_;
    run_ = nullptr;
    run->deleteLater();
    const FleetModule& m = run->modules().front();
    if (m.failure != FleetFailure::None || !m.read || !m.found)
        return status(m.detail.isEmpty() ? backupText(BackupText::NoAnswer).arg(fresh_.macText()) : m.detail, true);
    if (const QString who = othersAnsweringAt(found_, replacement_->address, fresh_.mac); !who.isEmpty())
        return status(backupText(BackupText::OldStillAnswers).arg(replacement_->address, who), true);
    if (!replacement_->read.kind.isEmpty() && replacement_->read.kind != profile::kindName(m.found->kind))
        return status(backupText(BackupText::OtherKind).arg(replacement_->read.kind), true);
    const QJsonObject now = profile::recordsToJson(recordsOf(*m.read));
    const QJsonObject after = profile::recordsToJson(m.diff.desired);
    for (const QString& name : run->file().entries.first().named)
        for (const char* g : {"base", "port", "cloud"})
            if (profile::recordFieldNames(QLatin1String(g)).contains(name)) {
                const bool secret = profile::isSecretField(name);
                const bool changes = m.diff.changed.contains(name);
                auto* item = new QTreeWidgetItem(tv_ReplacePreview);
                item->setText(0, name);
                item->setText(1, secret ? profile::SecretMask : shown(now.value(QLatin1String(g)).toObject().value(name)));
                item->setText(2, secret ? (changes ? backupText(BackupText::SecretChanged) : profile::SecretMask)
                                        : shown(after.value(QLatin1String(g)).toObject().value(name)));
                if (changes)
                    for (int c = 0; c < 3; ++c) {
                        QFont bold = item->font(c);
                        bold.setBold(true);
                        item->setFont(c, bold);
                    }
            }
    QString text = backupText(restoring() ? BackupText::ChangesRestore : BackupText::ChangesReplace)
                       .arg(m.diff.changes.size());
    if (replacement_->read.version && replacement_->read.version != m.found->version) {
        text += QLatin1Char(' ') +
                backupText(BackupText::OtherFirmware).arg(replacement_->read.version).arg(m.found->version);
        grp_ReplaceFirmware->offer(replacement_->read.version, m.found->version);
    }
    status(text, false);
    btn_ReplaceGo->setEnabled(true);
}

void ReplaceModuleDialog::btn_ReplaceGoClick()
{
    if (!replacement_)
        return;
    FleetFile file = replacement_->file;
    if (grp_ReplaceFirmware->wanted()) {
        // The same check as p7ctl replace --image --sha256; the run compares the digest.
        auto firmware = replacementFirmware(*replacement_, grp_ReplaceFirmware->image(), grp_ReplaceFirmware->sha256());
        if (const QString* why = std::get_if<QString>(&firmware))
            return status(*why, true);
        file.entries.first().firmware = std::get<FleetFirmware>(firmware);
    }
    btn_ReplaceGo->setEnabled(false);
    btn_ReplacePreview->setEnabled(false);
    grp_ReplaceFirmware->setEnabled(false);
    status(backupText(BackupText::Writing), false);
    found_.clear();
    run_ = new FleetRun(udp_, FleetMode::Apply, std::move(file), this);
    if (upgradeNetwork_)
        run_->setUpgradeNetwork(*upgradeNetwork_);
    if (restoring())
        run_->setRestoring(restoreDetail_);
    else
        run_->setReplacing(oldMac_);
    connect(run_, &FleetRun::finished, this, [this] {
        FleetRun* run = run_;
        run_ = nullptr;
        run->deleteLater();
        btn_ReplacePreview->setEnabled(true);
        grp_ReplaceFirmware->setEnabled(true);
        const FleetModule& m = run->modules().front();
        const QString text = restoring() ? restoreDetail_ : history::replacedText(oldMac_, fresh_.mac);
        if (m.failure != FleetFailure::None || !m.found) {
            status(m.detail, true);
            emit replaced(QStringLiteral(" %1: %2").arg(text, m.detail), false);
            return;
        }
        const std::optional<QString> historyError =
            m.historyError.isEmpty() ? std::nullopt : std::optional<QString>(m.historyError);
        const QString line = backupText(BackupText::Verified).arg(text, m.found->ip);
        status(historyError ? line + QStringLiteral(" (") + *historyError + QLatin1Char(')') : line, bool(historyError));
        emit replaced(QLatin1Char(' ') + line, !historyError);
    });
    run_->start();
}

bool ReplaceModuleDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
