// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the kept backups: File > Backups… with the modules the tour read, the restore
// of one into its own module previewed, a replacement from a backup of another firmware version
// (its upgrade offered), and the restore a write's row of the change history offers (of a name
// the tour gives a module first, and takes back at the end).
#include "PictureTour.h"

#include "BackupFile.h"
#include "BackupsWindow.h"
#include "DemoModules.h"
#include "FleetRun.h"
#include "HistoryAction.h"
#include "HistoryModel.h"
#include "HistoryRestore.h"
#include "HistoryWindow.h"
#include "MainWindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include <memory>

namespace pictures {

namespace {

constexpr int SettleMs = 150;
constexpr int PreviewMs = 10000;
// A module gone from the line, whose kept backup ran another firmware.
const QString GoneMac = QStringLiteral("02 77 00 00 00 98");

QDialog* replaceDialog(const p7::TFrm_Main& w)
{
    for (auto* d : w.findChildren<QDialog*>(QStringLiteral("TFrm_ReplaceModule")))
        if (d->isVisible())
            return d;
    return nullptr;
}

bool previewOver(const p7::TFrm_Main& w)
{
    QDialog* d = replaceDialog(w);
    auto* preview = d ? d->findChild<QPushButton*>(QStringLiteral("btn_ReplacePreview")) : nullptr;
    return preview && preview->isEnabled();
}

QString press(QWidget* root, const char* name)
{
    auto* b = root ? root->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
    if (!b || !b->isEnabled())
        return QStringLiteral("%1 cannot be pressed").arg(QLatin1String(name));
    b->click();
    return {};
}

QTreeWidgetItem* moduleRow(QTreeWidget* tree, const QString& mac)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == mac)
            return tree->topLevelItem(i);
    return nullptr;
}

}  // namespace

void PictureTour::addBackupsTour(bool chinese)
{
    auto w = [this]() -> p7::TFrm_Main& { return *windows_->window; };
    auto backups = [w] { return w().findChild<p7::BackupsWindow*>(QStringLiteral("frm_Backups")); };
    const QString plainXb = p7::demo::MacOf(p7::demo::CloudXB);
    auto run = std::make_shared<QPointer<p7::FleetRun>>();
    steps_.act(QStringLiteral("rename a module read before"), [this, plainXb, run] {
        const QByteArray bytes = QJsonDocument(QJsonObject{{"modules", QJsonObject{{plainXb, QJsonObject{{"base", QJsonObject{{"ModName", "Line-4 (new)"}}}}}}}}).toJson();
        auto file = p7::parseFleetFile(bytes, QString());
        if (const auto* error = std::get_if<p7::FleetFileError>(&file))
            return error->detail;
        *run = new p7::FleetRun(windows_->udp, p7::FleetMode::Apply, std::get<p7::FleetFile>(file), windows_->window);
        (*run)->start();
        return QString();
    });
    steps_.waitUntil(QStringLiteral("the module is renamed"), [run] { return *run && (*run)->isFinished(); }, PreviewMs + 20000);
    steps_.act(QStringLiteral("keep a backup of a module gone, of another firmware"), [this, plainXb] {
        const QString folder = windows_->dir.filePath(QLatin1String(p7::BackupFolderName));
        const auto mac = p7::MacAddress::parse(plainXb.toStdString());
        const QStringList kept = p7::BackupStore(folder.toStdString(), windows_->cfg->keyFile()).list(*mac);
        if (kept.isEmpty())
            return QStringLiteral("no backup of %1 was kept").arg(plainXb);
        QFile in(kept.last());
        if (!in.open(QIODevice::ReadOnly))
            return in.errorString();
        QJsonObject entry = QJsonDocument::fromJson(in.readAll()).object()["modules"][plainXb].toObject();
        QJsonObject base = entry["base"].toObject();
        base["StaticIP"] = base["StaticIP"].toString().section('.', 0, 2) + QStringLiteral(".98");
        base["ModName"] = QStringLiteral("Line-98");
        entry["base"] = base;
        QJsonObject read = entry["read"].toObject();
        read["version"] = 2007;
        entry["read"] = read;
        QDir().mkpath(folder + QStringLiteral("/027700000098"));
        QFile out(folder + QStringLiteral("/027700000098/20270101-000000-000.json"));
        if (!out.open(QIODevice::WriteOnly))
            return out.errorString();
        out.write(QJsonDocument(QJsonObject{{"modules", QJsonObject{{GoneMac, entry}}}}).toJson());
        return QString();
    });
    steps_.act(QStringLiteral("choose mni_Backups"), [w] {
        w().findChild<QAction*>(QStringLiteral("mni_Backups"))->trigger();
        return QString();
    });
    steps_.waitUntil(QStringLiteral("the backups show"), [backups] { return backups() && backups()->isVisible(); });
    steps_.act(QStringLiteral("select the plain XB's backups"), [backups, plainXb] {
        auto* tree = backups()->findChild<QTreeWidget*>(QStringLiteral("tv_Backups"));
        QTreeWidgetItem* row = moduleRow(tree, plainXb);
        if (!row)
            return QStringLiteral("no backup row of %1").arg(plainXb);
        row->setExpanded(true);
        // The one before the rename.
        tree->setCurrentItem(row->child(row->childCount() - 1));
        return QString();
    });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the backups"),
               [this, backups, chinese] { return shoot(backups(), QStringLiteral("backups"), chinese); });
    steps_.act(QStringLiteral("restore it into its module"), [backups] { return press(backups(), "btn_BackupsRestore"); });
    steps_.waitUntil(QStringLiteral("the restore's preview is over"), [w] { return previewOver(w()); }, PreviewMs);
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the restore preview"),
               [this, w, chinese] { return shoot(replaceDialog(w()), QStringLiteral("backup-restore"), chinese); });
    steps_.act(QStringLiteral("close the restore"), [w] { return press(replaceDialog(w()), "btn_ReplaceClose"); });
    steps_.waitUntil(QStringLiteral("the restore closed"), [w] { return replaceDialog(w()) == nullptr; });

    steps_.act(QStringLiteral("the gone module's backup into a fresh one"), [backups] {
        auto* tree = backups()->findChild<QTreeWidget*>(QStringLiteral("tv_Backups"));
        QTreeWidgetItem* row = moduleRow(tree, GoneMac);
        if (!row)
            return QStringLiteral("no backup row of %1").arg(GoneMac);
        tree->setCurrentItem(row);
        auto* target = backups()->findChild<QComboBox*>(QStringLiteral("cbb_BackupsTarget"));
        const int fresh = target->findText(p7::demo::MacOf(p7::demo::Fresh3), Qt::MatchStartsWith);
        if (fresh < 0)
            return QStringLiteral("no fresh module to replace it by");
        target->setCurrentIndex(fresh);
        return press(backups(), "btn_BackupsRestore");
    });
    steps_.waitUntil(QStringLiteral("the replacement's preview is over"), [w] { return previewOver(w()); }, PreviewMs);
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the replacement with its upgrade offered"),
               [this, w, chinese] { return shoot(replaceDialog(w()), QStringLiteral("backup-replace-firmware"), chinese); });
    steps_.act(QStringLiteral("close the replacement"), [w] { return press(replaceDialog(w()), "btn_ReplaceClose"); });
    steps_.waitUntil(QStringLiteral("the replacement closed"), [w] { return replaceDialog(w()) == nullptr; });
    steps_.act(QStringLiteral("close the backups"), [backups] { return press(backups(), "btn_BackupsClose"); });

    // The history's newest write row, restored.
    steps_.act(QStringLiteral("choose mni_History, select a write"), [w] {
        w().findChild<QAction*>(QStringLiteral("mni_History"))->trigger();
        p7::HistoryWindow* history = w().findChild<p7::HistoryAction*>()->historyWindow();
        auto* table = history->findChild<QTableView*>(QStringLiteral("tbl_History"));
        for (int row = 0; row < history->model()->rowCount(); ++row)
            if (p7::offersRestore(history->model()->entryAt(row))) {
                table->selectRow(row);
                return press(history, "btn_HistoryRestore");
            }
        return QStringLiteral("no write in the history to restore");
    });
    steps_.waitUntil(QStringLiteral("the history restore's preview is over"), [w] { return previewOver(w()); }, PreviewMs);
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the history's restore"), [this, w, chinese] {
        return shoot(replaceDialog(w()), QStringLiteral("history-restore"), chinese);
    });
    // Written: the module has its name again for the tour's next language.
    steps_.act(QStringLiteral("restore it"), [w] { return press(replaceDialog(w()), "btn_ReplaceGo"); });
    steps_.waitUntil(QStringLiteral("the history's restore is over"), [w] { return previewOver(w()); }, PreviewMs + 20000);
    steps_.act(QStringLiteral("close the history's restore"), [w] { return press(replaceDialog(w()), "btn_ReplaceClose"); });
    steps_.waitUntil(QStringLiteral("the history's restore closed"), [w] { return replaceDialog(w()) == nullptr; });
    steps_.act(QStringLiteral("close the history"), [w] { return press(w().findChild<p7::HistoryAction*>()->historyWindow(), "btn_HistoryClose"); });
}

}  // namespace pictures
