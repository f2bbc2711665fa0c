// SPDX-License-Identifier: GPL-3.0-or-later
// The kept backups from the window, against a demo of the test's own: File > Backups… lists
// what the backup store holds, saves one as a backup file and restores a module from it through
// the replace dialog's preview; the change history's row of a write restores the values that
// write replaced, and a row that is no write offers nothing.
#include "DemoWindowSuite.h"
#include "WindowActions.h"

#include "BackupFile.h"
#include "BackupsWindow.h"
#include "ChangeHistory.h"
#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "HistoryAction.h"
#include "HistoryModel.h"
#include "HistoryWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace p7;
using namespace uitest;

namespace {

const QString MacXB = demo::MacOf(demo::PlainXB);
const QString MacXC = demo::MacOf(demo::PlainXC);

QString compact(const QString& mac)
{
    return QString(mac).remove(' ');
}

class Backups : public DemoWindowSuite {
protected:
    void SetUp() override
    {
        history::setUp(QStringLiteral("p7config"), historyDir_.filePath("history.jsonl"));
        DemoWindowSuite::SetUp();
        if (!HasFatalFailure())
            search();
    }
    void TearDown() override
    {
        DemoWindowSuite::TearDown();
        history::setUp({}, {});
    }

    QString backupFolder() const { return f_->dir.filePath("backups"); }
    BackupStore store() const { return BackupStore(backupFolder().toStdString(), f_->cfg->keyFile()); }

    // Clicks the module's row and waits for its read's backup (the count it is to keep then).
    void read(const QString& mac, int kept = 1)
    {
        ASSERT_GE(rowOf(mac), 0);
        clickRow(w(), rowOf(mac));
        ASSERT_TRUE(waitFor([&] { return store().list(*MacAddress::parse(mac.toStdString())).size() == kept; }, 5000));
        waitFor(100);
    }
    static QJsonObject base(const QString& mac)
    {
        const auto shown = ctltest::runCtl({"--demo", "read", compact(mac), "--json"});
        EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
        return shown.json().object()["base"].toObject();
    }
    static void write(const QString& mac, const QString& field)
    {
        const auto done = ctltest::runCtl({"--demo", "write", compact(mac), field});
        ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    }
    // The replace dialog's preview is over; Go sends it and waits for the operation log's line.
    void confirm(QDialog* dialog, const QString& line)
    {
        auto* go = child<QPushButton>(dialog, "btn_ReplaceGo");
        ASSERT_TRUE(waitFor([&] { return go->isEnabled(); }, 10000))
            << child<QLabel>(dialog, "lbl_ReplaceStatus")->text().toStdString();
        QTest::mouseClick(go, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !f_->opLines().filter(line).isEmpty(); }, 20000))
            << child<QLabel>(dialog, "lbl_ReplaceStatus")->text().toStdString();
    }
    QList<HistoryEntry> historyEntries() const { return HistoryFile(history::path()).read().entries; }

    QTemporaryDir historyDir_;
};

// What a search finds of the module (its address and version), as p7ctl prints it.
QJsonObject found(const QString& mac)
{
    const auto search = ctltest::runCtl({"--demo", "search", "--json"});
    for (const QJsonValue& m : search.json().array())
        if (m["mac"].toString() == mac)
            return m.toObject();
    return {};
}

QTreeWidgetItem* moduleRow(QTreeWidget* tree, const QString& mac)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == mac)
            return tree->topLevelItem(i);
    return nullptr;
}

// File > Backups… lists each module the store keeps backups of, with as many dated ones as it
// keeps; one saved as a file is the kept backup, owner-only, its password sealed; restored into
// its module, the module holds again what the backup holds.
TEST_F(Backups, TheBackupsWindowListsTheStoreAndRestoresAModuleFromOne)
{
    const QString nameBefore = base(MacXB)["ModName"].toString();
    read(MacXB);
    read(MacXC);
    write(MacXB, "ModName=After-backup");  // a second read now keeps a second backup
    read(MacXB, 2);
    const BackupStore kept = store();
    ASSERT_EQ(kept.list(*MacAddress::parse(MacXB.toStdString())).size(), 2);

    w().findChild<QAction*>("mni_Backups")->trigger();
    auto* window = w().findChild<BackupsWindow*>("frm_Backups");
    ASSERT_TRUE(window);
    auto* tree = child<QTreeWidget>(window, "tv_Backups");
    ASSERT_EQ(tree->topLevelItemCount(), int(kept.modules().size()));
    for (const MacAddress& mac : kept.modules()) {
        QTreeWidgetItem* row = moduleRow(tree, QString::fromStdString(mac.text()));
        ASSERT_TRUE(row) << mac.text();
        EXPECT_EQ(row->childCount(), kept.list(mac).size());
        EXPECT_EQ(row->text(4), QString::number(kept.list(mac).size()));
    }
    QTreeWidgetItem* xb = moduleRow(tree, MacXB);
    ASSERT_TRUE(xb);
    EXPECT_EQ(xb->text(1), "After-backup");  // the newest
    EXPECT_EQ(xb->child(1)->text(1), nameBefore);
    EXPECT_EQ(xb->text(3), QString::number(demo::Modules[demo::PlainXB].version));

    // The older of the two, saved as a file.
    tree->setCurrentItem(xb->child(1));
    QTemporaryDir out;
    const QString saved = out.filePath("xb.json");
    ASSERT_TRUE(window->saveSelected(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    const QJsonObject entry = QJsonDocument::fromJson(bytes).object()["modules"][MacXB].toObject();
    EXPECT_EQ(entry["base"]["ModName"].toString(), nameBefore);
    EXPECT_TRUE(entry["base"]["Password"]["protected"].isString());
    EXPECT_FALSE(bytes.contains("\"Password\": \""));

    // Into its own module: the button says restore, the dialog previews, Go writes it back.
    auto* target = child<QComboBox>(window, "cbb_BackupsTarget");
    ASSERT_TRUE(target->currentText().startsWith(MacXB)) << target->currentText().toStdString();
    auto* restore = child<QPushButton>(window, "btn_BackupsRestore");
    EXPECT_EQ(restore->text(), "&Restore into it…");
    QTest::mouseClick(restore, Qt::LeftButton);
    auto* dialog = child<QDialog>(&w(), "TFrm_ReplaceModule");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Restore the settings of " + MacXB);
    confirm(dialog, " restored the backup read at ");
    EXPECT_EQ(base(MacXB)["ModName"].toString(), nameBefore);
    ASSERT_FALSE(historyEntries().isEmpty());
    EXPECT_EQ(historyEntries().back().operation, "restore");
    EXPECT_EQ(historyEntries().back().mac, MacXB);
    dialog->close();

    // Another module as the target: the button offers the replacement of a failed one.
    target->setCurrentIndex(target->findText(MacXC, Qt::MatchStartsWith));
    EXPECT_EQ(restore->text(), "Replace a failed module…");
    // The open window follows the language switch.
    w().findChild<QAction*>("mni_Cn")->trigger();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("备份"));
    EXPECT_EQ(restore->text(), QString::fromUtf8("替换故障模块…"));
    w().findChild<QAction*>("mni_En")->trigger();
    EXPECT_EQ(window->windowTitle(), "Backups");
}

// The change history's row of a write offers the values that write replaced; written back through
// the replace dialog's preview, the module holds them again (read at the simulator) and the
// history records the restore. A restart's row offers nothing, on its button or its menu.
TEST_F(Backups, AWriteOfTheHistoryIsUndoneFromItsRow)
{
    const QJsonObject before = base(MacXB);
    read(MacXB);
    typeInto(&w(), "edt_ModName", "Changed-7");
    QTest::mouseClick(child<QPushButton>(&w(), "btn_XBNetSet"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return historyEntries().size() == 1; }, 10000));
    ASSERT_EQ(historyEntries()[0].operation, "write");
    ASSERT_TRUE(waitFor([&] { return base(MacXB)["ModName"].toString() == "Changed-7"; }, 5000));
    deviceMenu(w())->findChild<QAction*>("mni_Restart")->trigger();
    ASSERT_TRUE(waitFor([&] { return historyEntries().size() == 2; }, 10000));

    w().findChild<QAction*>("mni_History")->trigger();
    HistoryWindow* history = w().findChild<HistoryAction*>()->historyWindow();
    ASSERT_TRUE(history);
    auto* table = child<QTableView>(history, "tbl_History");
    auto* restore = child<QPushButton>(history, "btn_HistoryRestore");
    EXPECT_EQ(restore->text(), "Restore the settings before this change");
    ASSERT_EQ(history->model()->rowCount(), 2);
    const auto rowMenu = [&](int row) {
        emit table->customContextMenuRequested(table->visualRect(history->model()->index(row, 0)).center());
        QMenu* menu = history->findChild<QMenu*>("pm_HistoryRow");
        const bool offered = menu && menu->findChild<QAction*>("mni_HistoryRestore");
        delete menu;
        return offered;
    };
    // Newest first: the restart, then the write.
    EXPECT_FALSE(rowMenu(0));
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_FALSE(restore->isEnabled());
    EXPECT_TRUE(rowMenu(1));
    EXPECT_TRUE(restore->isEnabled());
    QTest::mouseClick(restore, Qt::LeftButton);

    auto* dialog = child<QDialog>(&w(), "TFrm_ReplaceModule");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Restore the settings of " + MacXB);
    auto* tree = child<QTreeWidget>(dialog, "tv_ReplacePreview");
    ASSERT_TRUE(waitFor([&] { return tree->topLevelItemCount() > 0; }, 10000))
        << child<QLabel>(dialog, "lbl_ReplaceStatus")->text().toStdString();
    ASSERT_EQ(tree->topLevelItemCount(), 1);  // the one field that write changed
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "ModName");
    EXPECT_EQ(tree->topLevelItem(0)->text(1), "Changed-7");
    EXPECT_EQ(tree->topLevelItem(0)->text(2), before["ModName"].toString());
    confirm(dialog, " restored the settings before the change of ");
    const QJsonObject after = base(MacXB);
    EXPECT_EQ(after, before);
    EXPECT_EQ(historyEntries().back().operation, "restore");
    dialog->close();
}

// A backup of another firmware version than the new module runs: the replace dialog offers the
// upgrade, with an image the user names, loaded only with its digest; a wrong one stops it all
// before a byte is written.
TEST_F(Backups, AReplacementOfAnotherFirmwareLoadsTheImageOnlyWithItsDigest)
{
    const QString fresh = demo::MacOf(demo::Fresh3);
    const QString freshName = base(fresh)["ModName"].toString();
    read(MacXB);
    const QString xbAddress = found(MacXB)["ip"].toString();
    ASSERT_FALSE(xbAddress.isEmpty());
    QFile demoFile(qEnvironmentVariable("P7_DEMO_FILE"));
    ASSERT_TRUE(demoFile.open(QIODevice::ReadOnly));
    const QJsonObject description = QJsonDocument::fromJson(demoFile.readAll()).object();
    const int version = description["firmwareVersion"].toInt();
    const QString image = description["firmwareFile"].toString();
    QFile imageFile(image);
    ASSERT_TRUE(imageFile.open(QIODevice::ReadOnly));
    const QString sha = QCryptographicHash::hash(imageFile.readAll(), QCryptographicHash::Sha256).toHex();
    ASSERT_NE(version, found(fresh)["version"].toInt());

    // A module gone from the line (.98), kept when it ran the demo image's version.
    const QString gone = "02 77 00 00 00 98";
    const QString address = xbAddress.section('.', 0, 2) + ".98";
    QFile in(store().list(*MacAddress::parse(MacXB.toStdString())).first());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QJsonObject entry = QJsonDocument::fromJson(in.readAll()).object()["modules"][MacXB].toObject();
    QJsonObject fields = entry["base"].toObject();
    fields["StaticIP"] = address;
    fields["ModName"] = "Line-98";
    entry["base"] = fields;
    QJsonObject note = entry["read"].toObject();
    note["version"] = version;
    entry["read"] = note;
    QDir().mkpath(backupFolder() + "/027700000098");
    QFile out(backupFolder() + "/027700000098/20270101-000000-000.json");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(QJsonObject{{"modules", QJsonObject{{gone, entry}}}}).toJson());
    out.close();

    w().findChild<QAction*>("mni_Backups")->trigger();
    auto* window = w().findChild<BackupsWindow*>("frm_Backups");
    ASSERT_TRUE(window);
    auto* tree = child<QTreeWidget>(window, "tv_Backups");
    ASSERT_TRUE(moduleRow(tree, gone));
    tree->setCurrentItem(moduleRow(tree, gone));
    auto* target = child<QComboBox>(window, "cbb_BackupsTarget");
    target->setCurrentIndex(target->findText(fresh, Qt::MatchStartsWith));
    auto* replace = child<QPushButton>(window, "btn_BackupsRestore");
    EXPECT_EQ(replace->text(), "Replace a failed module…");
    QTest::mouseClick(replace, Qt::LeftButton);
    auto* dialog = child<QDialog>(&w(), "TFrm_ReplaceModule");
    ASSERT_TRUE(dialog);
    auto* firmware = child<QWidget>(dialog, "grp_ReplaceFirmware");
    auto* go = child<QPushButton>(dialog, "btn_ReplaceGo");
    ASSERT_TRUE(waitFor([&] { return go->isEnabled(); }, 10000)) << child<QLabel>(dialog, "lbl_ReplaceStatus")->text().toStdString();
    ASSERT_TRUE(firmware->isVisible());
    child<QCheckBox>(dialog, "chk_ReplaceUpgrade")->setChecked(true);
    typeInto(dialog, "edt_ReplaceImage", image);

    const struct {
        QString digest;
        const char* refusal;  // in the status line; empty: it goes
    } cases[] = {
        {"", "--sha256"},
        {"12ab", "64 hexadecimal digits"},
        {QString(64, 'a'), "aaaaaaaa"},  // the image's digest is another: refused before any write
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digest.toStdString());
        typeInto(dialog, "edt_ReplaceSha256", c.digest);
        QTest::mouseClick(go, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return go->isEnabled() || child<QPushButton>(dialog, "btn_ReplacePreview")->isEnabled(); }, 20000));
        EXPECT_TRUE(child<QLabel>(dialog, "lbl_ReplaceStatus")->text().contains(QLatin1String(c.refusal)))
            << child<QLabel>(dialog, "lbl_ReplaceStatus")->text().toStdString();
        EXPECT_EQ(base(fresh)["ModName"].toString(), freshName);
        if (!go->isEnabled()) {  // a run refused: preview again
            QTest::mouseClick(child<QPushButton>(dialog, "btn_ReplacePreview"), Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return go->isEnabled(); }, 10000));
            child<QCheckBox>(dialog, "chk_ReplaceUpgrade")->setChecked(true);
        }
    }
    typeInto(dialog, "edt_ReplaceSha256", sha);
    confirm(dialog, " replaced " + gone + " by " + fresh + ": it answers at " + address);
    const QJsonObject now = found(fresh);
    EXPECT_EQ(now["ip"].toString(), address);
    EXPECT_EQ(now["version"].toInt(), version);
    EXPECT_EQ(now["name"].toString(), "Line-98");
    dialog->close();
}

}  // namespace
