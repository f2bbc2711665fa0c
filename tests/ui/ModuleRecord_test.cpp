// SPDX-License-Identifier: GPL-3.0-or-later
// A page follows its module's record, against the demo's simulated modules: after an operation
// that changed the module the page is greyed with the reason (and read again by the device menu),
// a save with nothing changed writes nothing, a save after one edit writes that field alone over
// what the module holds now, and a module changed from outside between read and save is named and
// written only when the user says so. A factory reset forgets the module's kept login.
#include "DemoWindowSuite.h"
#include "WindowActions.h"

#include "DeviceListView.h"
#include "FreshActions.h"
#include "ModuleRegistry.h"
#include "ParamPane.h"
#include "RecordTexts.h"
#include "SaveController.h"
#include "Unit_Udp.h"
#include "UdpDatagrams.h"
#include "frmUpgrade.h"
#include "AssignAddressesDialog.h"
#include "ApplyProfileDialog.h"
#include "BatchResults.h"
#include "UpgradeQuestion.h"
#include "WindowTexts.h"
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include "DeviceMenu.h"

#include <QAction>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace p7;
using namespace uitest;

namespace {

const QString MacXB = demo::MacOf(demo::PlainXB);
const QString MacCloud = demo::MacOf(demo::CloudXB);
const QString MacFresh = demo::MacOf(demo::Fresh1);
const QString MacXC = demo::MacOf(demo::PlainXC);

QString compact(const QString& mac)
{
    return QString(mac).remove(' ');
}

class ModuleRecordWindow : public DemoWindowSuite {
protected:
    static int writesIn(const QSignalSpy& sent)
    {
        int writes = 0;
        for (const QList<QVariant>& args : sent)
            writes += args[0].value<Bytes>().size() > udp::CommandLen ? 1 : 0;
        return writes;
    }
    // Presses Save and waits until the save has read its module and decided.
    void save(const char* button = "btn_XBNetSet")
    {
        QTest::mouseClick(child<QPushButton>(&w(), button), Qt::LeftButton);
        waitFor([&] { return !saves(w())->pendingSave(); }, 5000);
        waitFor(50);
    }
    bool acked(int count) { return waitFor([&] { return f_->opLines().filter(" ACK.").size() >= count; }, 5000); }
    QMessageBox* question() { return saves(w())->changedQuestion(); }
};

// Operations of the window on the page's module: each leaves the page greyed with its reason; a
// save with no edit then writes nothing; one edit is written alone over what the module holds now,
// so nothing the operation set is put back (the name, login, ports before a factory reset).
TEST_F(ModuleRecordWindow, AfterEachOperationThePageIsGreyedAndASaveWritesOnlyTheEdit)
{
    const struct Case {
        const char* name;
        ChangeReason reason;
        std::function<void(TFrm_Main&)> run;
        bool moduleChanged;  // the operation changed fields the page shows
    } cases[] = {
        {"restart", ChangeReason::Restarted,
         [](TFrm_Main& w) { clickDeviceMenuItem(w, "mni_Restart"); }, false},
        {"apply profile", ChangeReason::Written,
         [](TFrm_Main& w) {
             // A profile that names a remote port alone.
             static QTemporaryDir dir;
             const QString path = dir.filePath("profile.json");
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(R"({"kind": "XB", "port": {"RemotePort": 4555}})");
             file.close();
             deviceMenu(w)->findChild<QAction*>("mni_DevApplyProfile")->trigger();
             QFileDialog* chooser = nullptr;
             for (QFileDialog* d : w.findChildren<QFileDialog*>("dlg_ApplyProfile"))
                 chooser = d->isVisible() ? d : chooser;
             ASSERT_TRUE(chooser);
             chooser->selectFile(path);
             static_cast<QDialog*>(chooser)->accept();
             ApplyProfileDialog* dialog = nullptr;
             for (ApplyProfileDialog* d : w.findChildren<ApplyProfileDialog*>("TFrm_ApplyProfile"))
                 dialog = d->isVisible() ? d : dialog;
             ASSERT_TRUE(dialog);
             QTest::mouseClick(child<QPushButton>(dialog, "btn_ApplyProfileOK"), Qt::LeftButton);
         },
         true},
        {"set login", ChangeReason::Written,
         [](TFrm_Main& w) {
             clickDeviceMenuItem(w, "mni_SetLogin");
             auto* dialog = w.findChild<QDialog*>("dlg_SetLogin");
             ASSERT_TRUE(dialog);
             for (const char* edit : {"edt_SetLoginUser", "edt_SetLoginPassword", "edt_SetLoginRepeat"})
                 child<QLineEdit>(dialog, edit)->setText(edit == std::string("edt_SetLoginUser") ? "tech" : "k3y");
             QTest::mouseClick(child<QPushButton>(dialog, "btn_SetLoginOK"), Qt::LeftButton);
         },
         true},
        {"factory reset", ChangeReason::FactoryReset,
         [](TFrm_Main& w) {
             clickDeviceMenuItem(w, "mni_Reset");
             auto* dialog = w.findChild<QDialog*>("dlg_ResetQuestion");
             ASSERT_TRUE(dialog);
             QTest::mouseClick(child<QPushButton>(dialog, "btn_ResetOK"), Qt::LeftButton);
         },
         true},
    };
    search();
    int edit = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A port of the module's own, so that a reset shows whether the save put it back.
        // After the login was set, the module takes only that one.
        const bool ownLogin = c.reason == ChangeReason::FactoryReset;
        const auto written = ctl(QStringList{"--user", ownLogin ? "tech" : "admin", "write", compact(MacXB), "LocalPort=4321"},
                                 {"P7_PASSWORD=" + QString(ownLogin ? "k3y" : "admin")});
        ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
        read(MacXB);
        ASSERT_EQ(child<QLineEdit>(&w(), "edt_LocalPort0")->text(), "4321");
        ASSERT_EQ(saves(w())->pageStale(), ChangeReason::None);

        c.run(w());
        ASSERT_TRUE(waitFor([&] { return saves(w())->pageStale() == c.reason; }, 5000)) << f_->opLines().join('\n').toStdString();
        EXPECT_EQ(paramPane(w())->builtPage(PageXB)->property("staleReason").toInt(), int(c.reason));
        EXPECT_NE(paramPane(w())->builtPage(PageXB)->graphicsEffect(), nullptr);
        EXPECT_TRUE(paramPane(w())->builtPage(PageXB)->toolTip().contains(changeReasonText(c.reason, false)))
            << paramPane(w())->builtPage(PageXB)->toolTip().toStdString();
        waitFor(300);

        // No edit: nothing written.
        QSignalSpy sent(w().udp(), &TUdpSvr::OnRawSent);
        logs(w())->clearBoth();
        save();
        EXPECT_EQ(writesIn(sent), 0);
        EXPECT_TRUE(f_->opLines().contains(recordText(RecordText::NothingEdited, false))) << f_->opLines().join('\n').toStdString();

        // One edit: that field alone, over the module as it is now.
        const QString name = QStringLiteral("Edited-%1").arg(++edit);
        type("edt_ModName", name);
        logs(w())->clearBoth();
        save();
        if (c.moduleChanged) {
            ASSERT_TRUE(question());
            EXPECT_EQ(writesIn(sent), 0);  // nothing until the user says
            QTest::mouseClick(child<QPushButton>(question(), "btn_WriteMine"), Qt::LeftButton);
        } else {
            EXPECT_FALSE(question());
        }
        ASSERT_TRUE(acked(3)) << f_->opLines().join('\n').toStdString();
        EXPECT_TRUE(f_->opLines().contains(recordText(RecordText::WritingEdited, false).arg("ModName")))
            << f_->opLines().join('\n').toStdString();
        EXPECT_EQ(saves(w())->pageStale(), ChangeReason::None);

        waitFor(200);
        read(MacXB);
        EXPECT_EQ(child<QLineEdit>(&w(), "edt_ModName")->text(), name);
        if (c.reason == ChangeReason::FactoryReset) {
            // The factory port and login, not those on the page before the reset.
            EXPECT_NE(child<QLineEdit>(&w(), "edt_LocalPort0")->text(), "4321");
            EXPECT_EQ(child<QLineEdit>(&w(), "edt_username")->text(), "admin");
            // And its kept login is forgotten: it answers the factory login again.
            EXPECT_FALSE(w().findChild<FreshActions*>()->logins().find(*MacAddress::parse(compact(MacXB).toStdString())));
        } else {
            EXPECT_EQ(child<QLineEdit>(&w(), "edt_LocalPort0")->text(), "4321");
        }
        if (c.name == std::string("set login")) {
            EXPECT_EQ(child<QLineEdit>(&w(), "edt_username")->text(), "tech");
        }
        if (c.name == std::string("apply profile")) {
            EXPECT_EQ(child<QLineEdit>(&w(), "edt_RemotePort0")->text(), "4555");  // the profile's, kept
        }
    }
}

// A module changed by p7ctl between the page's read and its save: the window names the fields,
// writes nothing until the user chooses, and a field both changed is overwritten only on the
// user's word; Reload shows the module as it is.
TEST_F(ModuleRecordWindow, AModuleChangedFromOutsideIsNamedAndWrittenOnlyWhenTheUserSays)
{
    search();
    read(MacXB);
    ASSERT_EQ(ctl({"write", compact(MacXB), "ModName=Outside", "RemotePort=6001"}).exitCode, 0);

    QSignalSpy sent(w().udp(), &TUdpSvr::OnRawSent);
    type("edt_ModName", "Mine");
    logs(w())->clearBoth();
    save();
    ASSERT_TRUE(question());
    EXPECT_TRUE(question()->isVisible());
    EXPECT_TRUE(question()->text().contains("ModName")) << question()->text().toStdString();
    EXPECT_TRUE(question()->text().contains("RemotePort")) << question()->text().toStdString();
    EXPECT_TRUE(question()->text().contains(recordText(RecordText::ChangedBoth, false).arg("ModName")))
        << question()->text().toStdString();
    EXPECT_EQ(question()->defaultButton()->objectName(), "btn_ReloadPage");
    EXPECT_TRUE(f_->opLines().contains(recordText(RecordText::ModuleChanged, false).arg(MacXB, "ModName, RemotePort")))
        << f_->opLines().join('\n').toStdString();
    waitFor(100);
    EXPECT_EQ(writesIn(sent), 0);

    // Cancel: nothing written, the page as the user left it.
    QTest::mouseClick(child<QPushButton>(question(), "btn_CancelSave"), Qt::LeftButton);
    waitFor(100);
    EXPECT_EQ(writesIn(sent), 0);
    EXPECT_EQ(child<QLineEdit>(&w(), "edt_ModName")->text(), "Mine");

    // Reload: the page shows the module as it is now.
    save();
    ASSERT_TRUE(question());
    QTest::mouseClick(child<QPushButton>(question(), "btn_ReloadPage"), Qt::LeftButton);
    EXPECT_EQ(writesIn(sent), 0);
    EXPECT_EQ(child<QLineEdit>(&w(), "edt_ModName")->text(), "Outside");
    EXPECT_EQ(child<QLineEdit>(&w(), "edt_RemotePort0")->text(), "6001");

    // Changed from outside again, another field edited: the user's word writes the edit alone.
    ASSERT_EQ(ctl({"write", compact(MacXB), "RemotePort=6002"}).exitCode, 0);
    type("edt_ModName", "Mine");
    save();
    ASSERT_TRUE(question());
    EXPECT_FALSE(question()->text().contains(recordText(RecordText::ChangedBoth, false).arg("RemotePort")));
    QTest::mouseClick(child<QPushButton>(question(), "btn_WriteMine"), Qt::LeftButton);
    ASSERT_TRUE(acked(3));
    const auto shown = ctl({"read", compact(MacXB), "--json"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_EQ(shown.json().object()["base"].toObject()["ModName"].toString(), "Mine");
    EXPECT_EQ(shown.json().object()["port"].toObject()["RemotePort"].toInt(), 6002);
    // The page shows what the module holds now: the other program's change does not stay on it
    // with its old value for the next save to write back.
    EXPECT_EQ(child<QLineEdit>(&w(), "edt_RemotePort0")->text(), "6002");
    const int written = writesIn(sent);
    save();
    waitFor(300);
    EXPECT_EQ(writesIn(sent), written);
}

// After an upgrade the module is searched again: its row and record carry the version it runs now,
// the version it ran before is kept, and its page is greyed, no longer showing the module.
TEST_F(ModuleRecordWindow, AfterAnUpgradeTheListShowsTheVersionTheModuleNowRuns)
{
    search();
    const int before = deviceList(w())->deviceModel()->rows()[std::size_t(rowOf(MacCloud))].module.version;
    read(MacCloud);
    auto* item = deviceMenu(w())->findChild<QAction*>("mni_FirmwareUp");
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    Tfrm_Upgrade& upgrade = f_->windows->upgrade();
    ASSERT_TRUE(upgrade.isVisible());
    QTest::mouseClick(child<QPushButton>(&upgrade, "btn_Program"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return saves(w())->pageStale() == ChangeReason::Upgraded; }, 15000));
    upgrade.reject();

    auto versionNow = [&] {
        const int row = rowOf(MacCloud);
        return row < 0 ? 0 : deviceList(w())->deviceModel()->rows()[std::size_t(row)].module.version;
    };
    ASSERT_TRUE(waitFor([&] { return versionNow() != 0 && versionNow() != before; }, 10000)) << versionNow();
    EXPECT_EQ(versionNow(), 2007);  // the demo's image
    const auto records = w().findChild<ModuleRegistry*>()->findMac(*MacAddress::parse(compact(MacCloud).toStdString()));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front()->module.version, 2007);
    EXPECT_EQ(records.front()->versionBefore, before);
    EXPECT_EQ(records.front()->lastChange, ChangeReason::Upgraded);
    const QString line = recordText(RecordText::VersionNow, false)
                             .arg(MacCloud, records.front()->module.ip)
                             .arg(before)
                             .arg(2007);
    EXPECT_TRUE(waitFor([&] { return f_->opLines().contains(line); }, 2000)) << f_->opLines().join('\n').toStdString();
}

// The advice after an upgrade of several modules follows what happened: only when every module
// took the image; after a Cancel there is no "successful" and no advice to reset.
TEST_F(ModuleRecordWindow, TheUpgradeAdviceFollowsWhatHappened)
{
    const QString advice = windowText(WindowText::UpgradeAdvice);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "every module upgraded");
        search();
        DeviceListView* list = deviceList(w());
        for (const QString& mac : {MacCloud, MacXB})
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              list->visualRect(list->model()->index(rowOf(mac), 0)).center());
        ASSERT_EQ(list->selectedCount(), 2);
        logs(w())->clearBoth();
        deviceMenu(w())->findChild<QAction*>("mni_FirmwareUp")->trigger();
        QFileDialog* chooser = nullptr;
        for (QFileDialog* d : w().findChildren<QFileDialog*>("dlg_UpgradeImage"))
            if (d->isVisible())
                chooser = d;
        ASSERT_TRUE(chooser);
        emit chooser->fileSelected(demo_->info().firmwareFile);
        chooser->close();
        UpgradeQuestion* question = nullptr;
        for (UpgradeQuestion* q : w().findChildren<UpgradeQuestion*>())
            if (q->isVisible())
                question = q;
        ASSERT_TRUE(question);
        QTest::mouseClick(child<QPushButton>(question, "btn_UpgradeOK"), Qt::LeftButton);
        BatchResultsWindow* results = nullptr;
        for (BatchResultsWindow* r : w().findChildren<BatchResultsWindow*>())
            if (r->isVisible())
                results = r;
        ASSERT_TRUE(results);
        // Cancelled once the first module took the image: the second gets nothing.
        if (cancel)
            QObject::connect(&results->source(), &BatchSource::itemFinished, results, [results](int index) {
                if (index == 0)
                    QTest::mouseClick(child<QPushButton>(results, "btn_Cancel"), Qt::LeftButton);
            });
        ASSERT_TRUE(waitFor([&] { return results->source().isFinished(); }, 30000));
        waitFor(50);
        EXPECT_EQ(results->source().items()[0].outcome, BatchOutcome::Done);
        EXPECT_EQ(results->source().items()[1].outcome, cancel ? BatchOutcome::Skipped : BatchOutcome::Done);
        EXPECT_EQ(child<QLabel>(results, "lbl_Status")->text().contains(advice.trimmed()), !cancel)
            << child<QLabel>(results, "lbl_Status")->text().toStdString();
        EXPECT_EQ(f_->opLines().contains(advice), !cancel) << f_->opLines().join('\n').toStdString();
        results->close();
        waitFor(1500);  // the search after the upgrade
    }
}

// "Assign addresses…" gives a fresh module its own address: the page filled before is greyed, the
// device menu reads the module again at its new address instead of showing the old record, and a
// Save with no edit puts nothing back (it used to return the module to the factory address).
TEST_F(ModuleRecordWindow, AfterAssignThePageIsReadAgainAndASaveWithNoEditWritesNothing)
{
    search();
    read(MacFresh);
    const QString factoryAddress = child<QLineEdit>(&w(), "edt_StaticIP")->text();
    selectRow(w(), rowOf(MacFresh));
    clickDeviceMenuItem(w(), "mni_AssignAddresses");
    AssignAddressesDialog* dialog = w().findChild<AssignAddressesDialog*>("dlg_AssignAddresses");
    ASSERT_TRUE(dialog);
    const QString first = demo_->info().pcAddress.section('.', 0, 2) + ".150";
    typeInto(dialog, "edt_AssignFirst", first);
    typeInto(dialog, "edt_AssignMask", "255.255.255.0");
    ASSERT_TRUE(waitFor([&] { return dialog->planReady(); }, 5000));
    QTest::mouseClick(child<QPushButton>(dialog, "btn_AssignOK"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return saves(w())->pageStale() == ChangeReason::Written; }, 10000));
    BatchResultsWindow* results = nullptr;
    for (BatchResultsWindow* r : w().findChildren<BatchResultsWindow*>())
        if (r->isVisible())
            results = r;
    ASSERT_TRUE(results);
    ASSERT_TRUE(waitFor([&] { return results->source().isFinished(); }, 30000));
    ASSERT_TRUE(waitFor([&] { return rowOf(MacFresh) >= 0 && !deviceList(w())->deviceModel()->rows()[std::size_t(rowOf(MacFresh))].module.ip.endsWith(".250"); }, 10000));
    results->close();
    const QString address = deviceList(w())->deviceModel()->rows()[std::size_t(rowOf(MacFresh))].module.ip;

    // The device menu on its row reads it where it is now.
    selectRow(w(), rowOf(MacFresh));
    openDeviceMenu(w());
    ASSERT_TRUE(waitFor([&] { return saves(w())->pageStale() == ChangeReason::None; }, 5000));
    waitFor(100);
    EXPECT_EQ(child<QLineEdit>(&w(), "edt_StaticIP")->text(), address);
    EXPECT_NE(address, factoryAddress);

    QSignalSpy sent(w().udp(), &TUdpSvr::OnRawSent);
    logs(w())->clearBoth();
    save();
    EXPECT_EQ(writesIn(sent), 0);
    EXPECT_TRUE(f_->opLines().contains(recordText(RecordText::NothingEdited, false)));
}

// The XC page follows the same rule: nothing written without an edit, one edit written alone.
TEST_F(ModuleRecordWindow, TheXcPageWritesOnlyItsEditToo)
{
    search();
    read(MacXC, PageXC);
    const auto before = ctl({"read", compact(MacXC), "--json"});
    ASSERT_EQ(before.exitCode, 0) << before.err.toStdString();
    QSignalSpy sent(w().udp(), &TUdpSvr::OnRawSent);
    logs(w())->clearBoth();
    save("btn_XCNetSet");
    EXPECT_EQ(writesIn(sent), 0);
    EXPECT_TRUE(f_->opLines().contains(recordText(RecordText::NothingEdited, false)));

    type("edt_ModNameXC", "Xc-edited");
    logs(w())->clearBoth();
    save("btn_XCNetSet");
    ASSERT_TRUE(acked(3)) << f_->opLines().join('\n').toStdString();
    const auto after = ctl({"read", compact(MacXC), "--json"});
    ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
    QJsonObject expected = before.json().object();
    QJsonObject base = expected["base"].toObject();
    base["ModName"] = "Xc-edited";
    expected["base"] = base;
    EXPECT_EQ(after.json().object()["base"], expected["base"]);
    EXPECT_EQ(after.json().object()["port"], expected["port"]);
}

}  // namespace
