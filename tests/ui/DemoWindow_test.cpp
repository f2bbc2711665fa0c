// SPDX-License-Identifier: GPL-3.0-or-later
// The program's windows in demo mode, against a "p7sim demo" started as p7config starts it: the
// window says it is a demo, finds the simulated modules, reads one, saves a change and reads it
// back (and sees a change p7ctl made), reads the serial module on its pty and upgrades a module
// twice, all on loopback addresses. The demo ends with the program, also when it is killed.
#include "BoundSockets.h"
#include "CtlProcess.h"
#include "DemoModules.h"
#include "DemoWindowSuite.h"
#include "WindowActions.h"

#include "ApplyProfileDialog.h"
#include "ChangeHistory.h"
#include "DeviceListView.h"
#include "ParamPane.h"
#include "FocusMarker.h"
#include "XbPage.h"
#include "OwnTexts.h"
#include "UiText.h"
#include "Unit_AppLang.h"
#include "Unit_Pswd.h"
#include "frmUpgrade.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QDialog>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace p7;
using namespace uitest;

namespace {

const QString MacCloud = demo::MacOf(demo::CloudXB);
const QString MacXC = demo::MacOf(demo::PlainXC);
const QString MacXB = demo::MacOf(demo::PlainXB);
const QString MacOld = demo::MacOf(demo::OldFirmware);
const QString MacLocked = demo::MacOf(demo::Locked);

// The MAC as p7ctl is given it.
QString compact(const QString& mac)
{
    return QString(mac).remove(' ');
}

// Its description in a file of the test's own, never in the user's folder.
class DemoFileOfTheTest {
public:
    DemoFileOfTheTest() { qputenv("P7_DEMO_FILE", path().toLocal8Bit()); }
    ~DemoFileOfTheTest() { qunsetenv("P7_DEMO_FILE"); }
    QString path() const { return dir_.filePath("demo.json"); }
    QJsonObject read() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

private:
    QTemporaryDir dir_;
};

class DemoWindow : public DemoWindowSuite {
protected:
    // The module's name as p7ctl reads it.
    static QString nameNow(const QString& mac)
    {
        const auto shown = ctl({"read", compact(mac), "--json"});
        EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
        return shown.json().object()["base"].toObject()["ModName"].toString();
    }
};

TEST_F(DemoWindow, TheWindowSaysItIsADemoInBothLanguages)
{
    EXPECT_TRUE(w().windowTitle().endsWith(" [demo]")) << w().windowTitle().toStdString();
    const QStringList ops = f_->opLines();
    ASSERT_GE(ops.size(), 2);
    EXPECT_EQ(ops[0], "Demo mode: simulated modules, no real device is reached.");
    EXPECT_EQ(ops[1], langText("lang_rztbsht_Net") + "," + langText("lang_ts_CfgFree"));

    w().switchLanguage(true);
    EXPECT_TRUE(w().windowTitle().endsWith(QString::fromUtf8(" [演示]"))) << w().windowTitle().toStdString();
    EXPECT_TRUE(w().windowTitle().startsWith(langText("lang_Main_Title")));
    w().switchLanguage(false);
    EXPECT_TRUE(w().windowTitle().endsWith(" [demo]"));
}

TEST_F(DemoWindow, FindsReadsSavesAndReadsBackWithP7ctlSeeingTheSameModules)
{
    search();
    const auto& rows = deviceList(w())->deviceModel()->rows();
    for (const DeviceRow& r : rows)
        EXPECT_TRUE(r.module.ip.startsWith(demo_->info().pcAddress.section('.', 0, 2) + ".")) << r.module.ip.toStdString();
    EXPECT_EQ(rows[static_cast<std::size_t>(rowOf(MacOld))].module.kind, KindNone);  // firmware 2001
    EXPECT_EQ(rows[static_cast<std::size_t>(rowOf(MacXC))].module.kind, KindXC);
    // Each module answers from its own address, as a real one does.
    const QStringList hex = f_->hexLines();
    for (const DeviceRow& r : rows)
        EXPECT_FALSE(hex.filter(QString::fromUtf8("\u2190 [ ") + r.module.ip + " ").isEmpty()) << r.module.ip.toStdString();
    EXPECT_TRUE(hex.filter(QString::fromUtf8("\u2190 [ 127.0.0.1")).isEmpty());

    const QString name = nameNow(MacXB);
    read(MacXB, PageXB);
    EXPECT_EQ(child<QLineEdit>(&w(), "edt_ModName")->text(), name);
    type("edt_ModName", "Saved-1");
    logs(w())->clearBoth();
    QTest::mouseClick(child<QPushButton>(&w(), "btn_XBNetSet"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return f_->opLines().filter(" ACK.").size() == 3; }));  // base, port, restart

    type("edt_ModName", "");
    read(MacXB, PageXB);
    EXPECT_EQ(child<QLineEdit>(&w(), "edt_ModName")->text(), "Saved-1");

    // The command line reaches the same modules: each sees what the other changed.
    const auto shown = ctl({"read", compact(MacXB), "--json"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_EQ(shown.json().object()["base"].toObject()["ModName"].toString(), "Saved-1");
    const auto written = ctl({"write", compact(MacXB), "ModName=From-p7ctl"});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    read(MacXB, PageXB);
    EXPECT_EQ(child<QLineEdit>(&w(), "edt_ModName")->text(), "From-p7ctl");

    // The cloud block of the first module comes with its read.
    read(MacCloud, PageXB);
    ASSERT_TRUE(waitFor([&] { return child<QLineEdit>(&w(), "edtCloudIdXB")->text() == QLatin1String(demo::CloudId); }));
}

TEST_F(DemoWindow, APageIsGreyedUnlessItsModuleIsTheOneSelectedRow)
{
    search();
    read(MacXB, PageXB);
    ASSERT_FALSE(saves(w())->pageIsOtherModules());
    DeviceListView* list = deviceList(w());
    const auto ctrlClick = [&](const QString& mac) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualRect(list->model()->index(rowOf(mac), 0)).center());
    };
    // A second row selected: a save would not go to the page's module, so the page is not shown
    // as the selection's.
    ctrlClick(MacCloud);
    ASSERT_EQ(list->selectedCount(), 2);
    EXPECT_TRUE(saves(w())->pageIsOtherModules());
    ctrlClick(MacXB);  // only the other row is left
    EXPECT_TRUE(saves(w())->pageIsOtherModules());
    ctrlClick(MacXB);
    ctrlClick(MacCloud);  // back to the page's own row alone
    ASSERT_EQ(list->selectedCount(), 1);
    EXPECT_FALSE(saves(w())->pageIsOtherModules());
}

TEST_F(DemoWindow, TheModuleWithAnotherPasswordOpensTheCredentialsDialog)
{
    search();
    DeviceListView* list = deviceList(w());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(rowOf(MacLocked), 0)).center());
    ASSERT_TRUE(waitFor([&] { return f_->windows->pswd().isVisible(); }));
    // The right password: OK reads the module that refused the login again, and it answers.
    TFrm_Pswd& pswd = f_->windows->pswd();
    child<QLineEdit>(&pswd, "edt_Paswd")->setText(demo::PasswordOf(demo::Locked));
    QTest::mouseClick(child<QPushButton>(&pswd, "btn_OK"), Qt::LeftButton);
    EXPECT_FALSE(pswd.isVisible());
    EXPECT_TRUE(waitFor([&] { return shownPage(w()) == PageXC; }));
    EXPECT_EQ(QString::fromStdString(saves(w())->pageSource().mac.text()), MacLocked);
}

TEST_F(DemoWindow, TheSerialTabOffersAndReadsTheDemosPty)
{
    emit child<QTabWidget>(&w(), "rzpgcntrl_Srch")->tabBar()->tabBarClicked(1);
    auto* ports = child<QComboBox>(&w(), "cbb_SelectCom");
    EXPECT_EQ(ports->currentText(), demo_->info().serialPort);
    QTest::mouseClick(child<QPushButton>(&w(), "btn_ComRead"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shownPage(w()) == PageXB; }));
    EXPECT_EQ(child<QLineEdit>(&w(), "edt_ModName")->text(), QLatin1String(demo::SerialModuleName));
}

TEST_F(DemoWindow, UpgradesAModuleTwiceWithNothingBoundBeyondLoopback)
{
    search();
    read(MacCloud, PageXB);
    auto* item = deviceMenu(w())->findChild<QAction*>("mni_FirmwareUp");
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    Tfrm_Upgrade& upgrade = f_->windows->upgrade();
    ASSERT_TRUE(upgrade.isVisible());
    EXPECT_EQ(child<QLineEdit>(&upgrade, "edt_IP")->text(), demo_->info().pcAddress.section('.', 0, 2) + ".10");
    EXPECT_EQ(child<QLineEdit>(&upgrade, "edt_BinFileName")->text(), demo_->info().firmwareFile);

    std::vector<UpgradeVerdict> verdicts;
    QObject::connect(&f_->upgrade, &UpgradeEngine::finished, [&](UpgradeVerdict v) { verdicts.push_back(v); });
    auto* status = child<QLabel>(&upgrade, "lbl_Info");
    for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        QTest::mouseClick(child<QPushButton>(&upgrade, "btn_Program"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return verdicts.size() == attempt; }, 15000));
        EXPECT_EQ(verdicts.back(), UpgradeVerdict::Succeeded);
        EXPECT_EQ(status->text(), langText("lang_Hint_UpSuccess"));
    }
    QFile firmware(demo_->info().firmwareFile), received(demoFile()["receivedFile"].toString());
    ASSERT_TRUE(firmware.open(QIODevice::ReadOnly) && received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), firmware.readAll().mid(4));  // the image after its hardware tag

    // The engine keeps its endpoints after a success: they, the UDP service's binding and the
    // simulation's sockets are all on loopback.
    const auto ours = sockettest::boundUdpSockets(QCoreApplication::applicationPid());
    EXPECT_GE(ours.size(), 5u);
    EXPECT_EQ(sockettest::notOnLoopback(ours), QStringList());
    const auto sims = sockettest::boundUdpSockets(demo_->processId());
    EXPECT_GE(sims.size(), 4u);
    EXPECT_EQ(sockettest::notOnLoopback(sims), QStringList());
    upgrade.reject();
}

// File > Back up modules… writes the module read as p7ctl backup does, its password sealed, and
// the read left its dated backup in the settings' folder; a row never read is named, not guessed.
TEST_F(DemoWindow, BackUpModulesWritesWhatWasReadWithTheSecretsSealed)
{
    search();
    read(MacXB, PageXB);
    QTemporaryDir dir;
    const QString path = dir.filePath("line.json");
    w().findChild<QAction*>("mni_BackupModules")->trigger();
    auto* chooser = child<QFileDialog>(&w(), "dlg_BackupModules");
    ASSERT_TRUE(chooser);
    chooser->selectFile(path);
    static_cast<QDialog*>(chooser)->accept();
    EXPECT_TRUE(f_->opLines().last().startsWith(" 1 module backed up to ")) << f_->opLines().last().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QJsonObject entry = QJsonDocument::fromJson(bytes).object()["modules"].toObject()[MacXB].toObject();
    EXPECT_TRUE(entry["base"]["Password"]["protected"].isString());
    EXPECT_TRUE(entry["base"]["StaticIP"].isString());
    EXPECT_FALSE(bytes.contains("******"));
    EXPECT_FALSE(QDir(f_->dir.filePath("backups/" + compact(MacXB))).entryList({"*.json"}).isEmpty());

    // No row selected: every row, and those never read are named.
    deviceList(w())->clearSelection();
    w().findChild<QAction*>("mni_BackupModules")->trigger();
    chooser = child<QFileDialog>(&w(), "dlg_BackupModules");
    ASSERT_TRUE(chooser);
    chooser->selectFile(dir.filePath("all.json"));
    static_cast<QDialog*>(chooser)->accept();
    const QStringList unread = f_->opLines().filter("never read");
    ASSERT_EQ(unread.size(), 1);
    EXPECT_TRUE(unread[0].contains(MacXC));
    EXPECT_FALSE(unread[0].contains(MacXB));
    EXPECT_TRUE(f_->opLines().last().startsWith(" 1 module backed up to "));
}

// The device menu's "Replace a failed module…" on a fresh row: refused while the old module
// answers at its address; for one that is gone, a preview of every field, then the fresh module
// takes its address, name and settings and the history names both.
TEST_F(DemoWindow, AFreshModuleReplacesAFailedOneFromItsKeptBackup)
{
    const QString fresh = demo::MacOf(demo::Fresh3);
    QTemporaryDir historyDir;
    history::setUp(QStringLiteral("p7config"), historyDir.filePath("history.jsonl"));
    search();
    read(MacXB, PageXB);  // its backup is kept
    const QStringList kept = QDir(f_->dir.filePath("backups/" + compact(MacXB))).entryList({"*.json"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(kept.isEmpty());
    const QString xbAddress = deviceList(w())->deviceModel()->rows()[std::size_t(rowOf(MacXB))].module.ip;

    const auto open = [&]() -> QDialog* {
        selectRow(w(), rowOf(fresh));
        clickDeviceMenuItem(w(), "mni_ReplaceModule");
        return child<QDialog>(&w(), "TFrm_ReplaceModule");
    };
    const auto preview = [&](QDialog* d, const QString& old) {
        auto* edit = child<QLineEdit>(d, "edt_ReplaceOldMac");
        edit->setText(old);
        QTest::mouseClick(child<QPushButton>(d, "btn_ReplacePreview"), Qt::LeftButton);
        return waitFor([&] { return child<QPushButton>(d, "btn_ReplacePreview")->isEnabled(); }, 10000);
    };
    QDialog* dialog = open();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(preview(dialog, MacXB));
    const QString refusal = child<QLabel>(dialog, "lbl_ReplaceStatus")->text();
    EXPECT_TRUE(refusal.contains(xbAddress) && refusal.contains(MacXB)) << refusal.toStdString();
    EXPECT_FALSE(child<QPushButton>(dialog, "btn_ReplaceGo")->isEnabled());
    dialog->close();

    // A module gone from the line (.99), whose backup was kept when it was last read.
    const QString gone = "02 77 00 00 00 99";
    const QString address = xbAddress.section('.', 0, 2) + ".99";
    QFile in(f_->dir.filePath("backups/" + compact(MacXB) + "/" + kept.last()));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QJsonObject entry = QJsonDocument::fromJson(in.readAll()).object()["modules"][MacXB].toObject();
    QJsonObject base = entry["base"].toObject();
    base["StaticIP"] = address;
    base["ModName"] = "Line-99";
    entry["base"] = base;
    QDir().mkpath(f_->dir.filePath("backups/027700000099"));
    QFile out(f_->dir.filePath("backups/027700000099/20270101-000000-000.json"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(QJsonObject{{"modules", QJsonObject{{gone, entry}}}}).toJson());
    out.close();

    dialog = open();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(preview(dialog, gone));
    auto* tree = child<QTreeWidget>(dialog, "tv_ReplacePreview");
    EXPECT_GT(tree->topLevelItemCount(), 20);
    const auto rowNamed = [&](const QString& field) -> QTreeWidgetItem* {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == field)
                return tree->topLevelItem(i);
        return nullptr;
    };
    ASSERT_TRUE(rowNamed("StaticIP"));
    EXPECT_EQ(rowNamed("StaticIP")->text(2), address);
    EXPECT_EQ(rowNamed("ModName")->text(2), "Line-99");
    auto* go = child<QPushButton>(dialog, "btn_ReplaceGo");
    ASSERT_TRUE(go->isEnabled()) << child<QLabel>(dialog, "lbl_ReplaceStatus")->text().toStdString();
    QTest::mouseClick(go, Qt::LeftButton);
    const QString done = " replaced " + gone + " by " + fresh + ": it answers at " + address + " and holds the settings";
    ASSERT_TRUE(waitFor([&] { return f_->opLines().contains(done); }, 20000))
        << child<QLabel>(dialog, "lbl_ReplaceStatus")->text().toStdString();
    const auto after = ctl({"read", compact(fresh), "--json"});
    ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_EQ(after.json().object()["base"].toObject()["ModName"].toString(), "Line-99");
    EXPECT_EQ(after.json().object()["base"].toObject()["StaticIP"].toString(), address);
    const HistoryRead history = HistoryFile(history::path()).read();
    ASSERT_FALSE(history.entries.isEmpty());
    EXPECT_EQ(history.entries.back().detail, "replaced " + gone + " by " + fresh);
    EXPECT_EQ(history.entries.back().operation, "replace");
    dialog->close();
    history::setUp({}, {});
}

// A profile the window exports is one p7ctl imports: the page as the user changed it goes into
// another module through p7ctl, which keeps that module's own address.
TEST_F(DemoWindow, AProfileTheWindowExportsIsImportedByP7ctl)
{
    const auto before = ctl({"read", compact(MacCloud), "--json"});
    ASSERT_EQ(before.exitCode, 0) << before.err.toStdString();
    search();
    read(MacXB, PageXB);
    type("edt_ModName", "From-window");
    type("edt_RemotePort0", "4321");
    w().findChild<QAction*>("mni_ExportConfig")->trigger();
    auto* chooser = child<QFileDialog>(&w(), "dlg_ExportConfig");
    ASSERT_TRUE(chooser);
    QTemporaryDir dir;
    const QString path = dir.filePath("xb.json");
    chooser->selectFile(path);
    static_cast<QDialog*>(chooser)->accept();
    ASSERT_EQ(f_->opLines().last(), " Configuration of module " + MacXB + " exported to " + path);

    const auto imported = ctl({"import", compact(MacCloud), path});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    const auto after = ctl({"read", compact(MacCloud), "--json"});
    ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
    const QJsonObject base = after.json().object()["base"].toObject();
    EXPECT_EQ(after.json().object()["port"].toObject()["RemotePort"].toInt(), 4321);
    // The module keeps its own name, as its address and MAC.
    EXPECT_EQ(base["ModName"], before.json().object()["base"].toObject()["ModName"]);
    EXPECT_EQ(base["StaticIP"], before.json().object()["base"].toObject()["StaticIP"]);
    EXPECT_EQ(base["UserMAC"], before.json().object()["base"].toObject()["UserMAC"]);
}

// A profile p7ctl exports is applied from the window: the dialog shows the change on the module
// it read, OK writes it after reading the module again, and p7ctl sees the change; the module
// keeps its own address. The same profile on a module of another kind is skipped with the reason.
TEST_F(DemoWindow, AProfileP7ctlExportsIsAppliedFromTheWindow)
{
    const auto renamed = ctl({"write", compact(MacXB), "ModName=Ctl-profile", "RemotePort=4322"});
    ASSERT_EQ(renamed.exitCode, 0) << renamed.err.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath("xb.json");
    const auto exported = ctl({"export", compact(MacXB), path});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const auto before = ctl({"read", compact(MacCloud), "--json"});
    ASSERT_EQ(before.exitCode, 0) << before.err.toStdString();

    search();
    struct Case {
        QString mac;
        int page;
        QString line;  // the module's outcome
    } cases[] = {
        {MacCloud, PageXB, " Apply profile xb.json — " + MacCloud + " ("},  // ...: done
        {MacXC, PageXC, " Apply profile xb.json — " + MacXC + " ("},  // ...: skipped: a profile of an XB module
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mac.toStdString());
        read(c.mac, c.page);
        deviceMenu(w())->findChild<QAction*>("mni_DevApplyProfile")->trigger();
        // The dialogs of the case before may linger, closed, until their deletion runs.
        QFileDialog* chooser = nullptr;
        for (QFileDialog* d : w().findChildren<QFileDialog*>("dlg_ApplyProfile"))
            chooser = d->isVisible() ? d : chooser;
        ASSERT_TRUE(chooser);
        chooser->selectFile(path);
        static_cast<QDialog*>(chooser)->accept();
        ApplyProfileDialog* dialog = nullptr;
        for (ApplyProfileDialog* d : w().findChildren<ApplyProfileDialog*>("TFrm_ApplyProfile"))
            dialog = d->isVisible() ? d : dialog;
        ASSERT_TRUE(dialog);
        if (c.page == PageXB) {
            bool named = false;
            for (const auto& change : dialog->shownFields())
                named = named || (change.name == "RemotePort" && change.after.toInt() == 4322);
            EXPECT_TRUE(named);
        }
        logs(w())->clearBoth();
        QTest::mouseClick(child<QPushButton>(dialog, "btn_ApplyProfileOK"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !f_->opLines().filter(c.line).isEmpty(); }, 10000))
            << f_->opLines().join('\n').toStdString();
    }
    const QStringList skipped = f_->opLines().filter(" Apply profile xb.json — " + MacXC);
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped[0].contains("skipped") && skipped[0].contains("XB")) << skipped[0].toStdString();

    const auto after = ctl({"read", compact(MacCloud), "--json"});
    ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
    const QJsonObject base = after.json().object()["base"].toObject();
    EXPECT_EQ(after.json().object()["port"].toObject()["RemotePort"].toInt(), 4322);
    EXPECT_EQ(base["ModName"], before.json().object()["base"].toObject()["ModName"]);
    EXPECT_EQ(base["StaticIP"], before.json().object()["base"].toObject()["StaticIP"]);
    const auto xc = ctl({"read", compact(MacXC), "--json"});
    ASSERT_EQ(xc.exitCode, 0) << xc.err.toStdString();
    EXPECT_NE(xc.json().object()["port"].toObject()["RemotePort"].toInt(), 4322);
}

TEST(DemoProcess, EndsItsChildAndWithdrawsTheDescriptionWhenStopped)
{
    DemoFileOfTheTest file;
    DemoProcess demo{QStringLiteral(P7SIM_PATH)};
    demo.start();
    ASSERT_TRUE(waitFor([&] { return demo.isReady(); }, DemoProcess::StartTimeoutMs));
    const qint64 pid = demo.processId();
    DemoInfo published;
    QString why;
    ASSERT_EQ(FindRunningDemo(published, why), DemoLookup::Running) << why.toStdString();
    EXPECT_EQ(published.pid, pid);
    EXPECT_TRUE(published.scope().IsLoopback());

    demo.stop();
    EXPECT_FALSE(DemoProcessRunning(pid));
    EXPECT_FALSE(QFile::exists(file.path()));
    EXPECT_EQ(FindRunningDemo(published, why), DemoLookup::NoneRunning);
}

TEST(DemoProcess, SaysWhyItCouldNotStart)
{
    DemoFileOfTheTest file;
    DemoProcess demo{QStringLiteral("/nonexistent/p7sim")};
    QString failure;
    QObject::connect(&demo, &DemoProcess::failed, [&](const QString& why) { failure = why; });
    demo.start();
    ASSERT_TRUE(waitFor([&] { return !failure.isEmpty(); }));
    EXPECT_TRUE(failure.contains("/nonexistent/p7sim")) << failure.toStdString();
    EXPECT_FALSE(demo.isReady());
}

// The program itself: its demo answers p7ctl, and goes when the program is killed.
TEST(DemoProgram, AKilledProgramLeavesNoDemoBehind)
{
    DemoFileOfTheTest file;
    QTemporaryDir config;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(P7CONFIG_PATH), {"--demo", "--config-dir", config.path()});
    ASSERT_TRUE(program.waitForStarted());
    DemoInfo info;
    QString why;
    ASSERT_TRUE(waitFor([&] { return FindRunningDemo(info, why) == DemoLookup::Running; }, DemoProcess::StartTimeoutMs))
        << why.toStdString();

    const auto found = ctltest::runCtl({"--demo", "search"});
    EXPECT_EQ(found.exitCode, 0) << found.err.toStdString();
    EXPECT_EQ(found.out.count('\n'), demo::ModuleCount) << found.out.toStdString();

    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_TRUE(waitFor([&] { return !DemoProcessRunning(info.pid); }, 5000));
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(file.path()); }, 5000));
    const auto none = ctltest::runCtl({"--demo", "search"});
    EXPECT_EQ(none.exitCode, 6);
    EXPECT_TRUE(none.err.contains("p7config --demo")) << none.err.toStdString();
}

}  // namespace

// A technician without a mouse: Enter on Search, Shift+Tab back to the list, Down to the module,
// Enter reads it, Tab goes on into its page; the focused control is framed all the way.
TEST_F(DemoWindow, ATechnicianFindsAndReadsAModuleWithTheKeyboardAlone)
{
    const QString name = nameNow(MacXB);
    MarkFocusedControls();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    auto* search = child<QPushButton>(&w(), "btn_Search");
    search->setFocus(Qt::TabFocusReason);
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return deviceList(w())->deviceModel()->rowCount() == demo::ModuleCount; }));
    QTest::keyClick(search, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), deviceList(w()));
    for (int i = 0; i <= rowOf(MacXB); ++i)
        QTest::keyClick(deviceList(w()), Qt::Key_Down);
    EXPECT_EQ(deviceList(w())->selectedRow(), rowOf(MacXB));
    EXPECT_EQ(shownPage(w()), PageNone);  // moving reads nothing
    QTest::keyClick(deviceList(w()), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return shownPage(w()) == PageXB; }));
    EXPECT_EQ(child<QLineEdit>(&w(), "edt_ModName")->text(), name);
    QTest::keyClick(deviceList(w()), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // Search addresses…
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* field = QApplication::focusWidget();
    ASSERT_TRUE(field);
    EXPECT_TRUE(paramPane(w())->xbPage()->isAncestorOf(field)) << field->objectName().toStdString();
    ASSERT_TRUE(FocusFrameOf(&w()));
    EXPECT_EQ(FocusFrameOf(&w())->marked(), field);
}
