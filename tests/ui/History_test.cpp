// SPDX-License-Identifier: GPL-3.0-or-later
// The change history from the window: a save, a restart and an upgrade made in the window each
// leave their line (against a demo of the test's own), and File > Change history shows the file
// filtered by MAC, copies it and saves it as CSV in which no cell can run as a formula.
#include "DemoModules.h"
#include "DemoProcess.h"
#include "MainWindowFixture.h"
#include "UiTestSupport.h"

#include "ChangeHistory.h"
#include "DeviceListView.h"
#include "HistoryAction.h"
#include "HistoryModel.h"
#include "HistoryWindow.h"
#include "frmUpgrade.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace p7;
using namespace uitest;

namespace {

// The history in a folder of the test's own, as the program sets it up at its start.
class HistoryOfTheTest {
public:
    // The history is set up for the whole process, so an object of this class must exist before
    // the window does anything that should be recorded. The name given here is the front end that
    // the written lines carry.
    HistoryOfTheTest() { history::setUp(QStringLiteral("p7config"), path()); }
    // The body runs before the members are destroyed, so the history is switched off while its
    // folder still exists and nothing can write to a removed path.
    ~HistoryOfTheTest() { history::setUp({}, {}); }
    QString path() const { return dir_.filePath("history.jsonl"); }
    // The file is read anew on each call, so a test can poll this until a line has been written.
    QList<HistoryEntry> entries() const { return HistoryFile(path()).read().entries; }

private:
    QTemporaryDir dir_;
};

TEST(WindowHistory, ASaveARestartAndAnUpgradeEachLeaveTheirLine)
{
    QTemporaryDir demoDir;
    qputenv("P7_DEMO_FILE", demoDir.filePath("demo.json").toLocal8Bit());
    qputenv("P7SIM_DEMO_RESTART_MS", "0");
    DemoProcess demo(QStringLiteral(P7SIM_PATH));
    demo.start();
    ASSERT_TRUE(waitFor([&] { return demo.isReady(); }, DemoProcess::StartTimeoutMs));
    HistoryOfTheTest history;
    MainWindowFixture f("[System]\r\nLanguage=0\r\n", demo.info());
    TFrm_Main& w = *f.window;
    w.show();
    QTest::mouseClick(child<QPushButton>(&w, "btn_Search"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return deviceList(w)->deviceModel()->rowCount() == demo::ModuleCount; }));
    const QString mac = demo::MacOf(demo::PlainXB);
    int row = -1;
    for (std::size_t i = 0; i < deviceList(w)->deviceModel()->rows().size(); ++i)
        if (deviceList(w)->deviceModel()->rows()[i].module.macText() == mac)
            row = int(i);
    ASSERT_GE(row, 0);
    DeviceListView* list = deviceList(w);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    ASSERT_TRUE(waitFor([&] { return shownPage(w) == PageXB; }));
    waitFor(100);

    auto* name = child<QLineEdit>(&w, "edt_ModName");
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    QTest::keyClicks(name, "Saved-7");
    QTest::mouseClick(child<QPushButton>(&w, "btn_XBNetSet"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return history.entries().size() == 1; }));
    deviceMenu(w)->findChild<QAction*>("mni_Restart")->trigger();
    ASSERT_TRUE(waitFor([&] { return history.entries().size() == 2; }));
    deviceMenu(w)->findChild<QAction*>("mni_FirmwareUp")->trigger();
    QTest::mouseClick(child<QPushButton>(&f.windows->upgrade(), "btn_Program"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return history.entries().size() == 3; }, 20000));

    const QList<HistoryEntry> lines = history.entries();
    const struct {
        const char* operation;
        const char* outcome;
    } expected[] = {{"write", "done"}, {"restart", "done"}, {"upgrade", "succeeded"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].operation, expected[i].operation);
        EXPECT_EQ(lines[i].outcome, expected[i].outcome);
        EXPECT_EQ(lines[i].frontEnd, "p7config");
        EXPECT_EQ(lines[i].mac, mac);
        EXPECT_TRUE(lines[i].address.startsWith(demo.info().pcAddress.section('.', 0, 2))) << lines[i].address.toStdString();
    }
    ASSERT_EQ(lines[0].changes.size(), 1);
    EXPECT_EQ(lines[0].changes[0], (HistoryChange{"ModName", demo::NameOf(demo::PlainXB), "Saved-7", false}));
    // The firmware change names versions; the image (file, SHA-256) stands beside it.
    EXPECT_FALSE(lines[2].changes[0].after.contains(demo.info().firmwareFile));
    EXPECT_EQ(lines[2].imageFile, demo.info().firmwareFile);
    EXPECT_EQ(lines[2].imageSha256.size(), 64);
    // The version the module ran, as its row said when the upgrade was asked for.
    EXPECT_TRUE(lines[2].changes[0].before.contains(QString::number(demo::Modules[demo::PlainXB].version)))
        << lines[2].changes[0].before.toStdString();
    qunsetenv("P7SIM_DEMO_RESTART_MS");
    qunsetenv("P7_DEMO_FILE");
}

// The time is fixed and in UTC, so the exported text can be compared exactly in any time zone. As
// the entries then all carry the same time, newest first can only follow from their order in the
// file.
HistoryEntry entryOf(const QString& mac, const QString& operation, const QString& before, const QString& after)
{
    HistoryEntry e;
    e.time = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
    e.user = QStringLiteral("ops");
    e.host = QStringLiteral("plant-north");
    e.frontEnd = QStringLiteral("p7ctl");
    e.mac = mac;
    e.address = QStringLiteral("10.20.1.17");
    e.operation = operation;
    // The last member marks a secret value. Such a change is shown as "Password: changed", without
    // before and after, while the name is shown as "ModName: a → b".
    e.changes = {{QStringLiteral("ModName"), before, after, false}, {QStringLiteral("Password"), "******", "******", true}};
    e.outcome = QStringLiteral("done");
    return e;
}

TEST(WindowHistory, TheWindowFiltersByMacCopiesAndSavesACsvThatRunsNoFormula)
{
    HistoryOfTheTest history;
    const HistoryFile file(history.path());
    ASSERT_FALSE(file.append(entryOf("02 77 00 00 00 12", "write", "Line-3", "=HYPERLINK(\"x\")")));
    ASSERT_FALSE(file.append(entryOf("02 77 00 00 00 13", "login", "a", "b")));
    ASSERT_FALSE(file.append(entryOf("02 77 00 00 00 12", "restart", "c", "d")));
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    QAction* item = w.findChild<QAction*>("mni_History");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QString::fromUtf8("Change history…"));
    item->trigger();
    HistoryWindow* window = w.findChild<HistoryAction*>()->historyWindow();
    ASSERT_TRUE(window && window->isVisible());
    auto* table = child<QTableView>(window, "tbl_History");
    EXPECT_EQ(table->model()->rowCount(), 3);
    // Newest first.
    EXPECT_EQ(window->model()->cellText(0, HistoryModel::OperationColumn), "restart");
    EXPECT_EQ(window->model()->cellText(1, HistoryModel::ChangesColumn), "ModName: a → b; Password: changed");

    QTest::keyClicks(child<QLineEdit>(window, "edt_HistoryMac"), "77:00:00:00:13");
    EXPECT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(window->model()->cellText(0, HistoryModel::OperationColumn), "login change");
    window->setMacFilter("027700000012");
    ASSERT_EQ(table->model()->rowCount(), 2);

    QTest::mouseClick(child<QPushButton>(window, "btn_HistoryCopy"), Qt::LeftButton);
    const QStringList copied = QGuiApplication::clipboard()->text().trimmed().split('\n');
    ASSERT_EQ(copied.size(), 3);
    EXPECT_TRUE(copied[0].startsWith("Time (UTC)\tUser\tComputer\tProgram\tMAC")) << copied[0].toStdString();
    EXPECT_EQ(copied[2].split('\t').size(), HistoryModel::ColumnCount);

    QTemporaryDir dir;
    ASSERT_TRUE(window->saveCsv(dir.filePath("history.csv")));
    QFile csv(dir.filePath("history.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains(
        "\"2025-03-04 05:06:07\",\"ops\",\"plant-north\",\"p7ctl\",\"02 77 00 00 00 12\",\"10.20.1.17\",\"write\","));
    EXPECT_TRUE(child<QLabel>(window, "lbl_HistoryStatus")->text().contains("Saved to")) << "status";

    // The other language: headers, operations and the menu item.
    w.switchLanguage(true);
    EXPECT_EQ(item->text(), QString::fromUtf8("修改记录…"));
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("修改记录"));
    EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("时间（UTC）"));
    EXPECT_EQ(window->model()->cellText(0, HistoryModel::OperationColumn), QString::fromUtf8("重启"));
    w.switchLanguage(false);
}

TEST(WindowHistory, AFormulaAtTheStartOfACellIsNeutralised)
{
    HistoryOfTheTest history;
    HistoryEntry e = entryOf("02 77 00 00 00 12", "write", "x", "y");
    // Spreadsheet programs take a cell that starts with = or + as a formula, even when it is
    // quoted in the CSV. User and host stand for text that comes from another computer.
    e.user = QStringLiteral("=cmd|' /C calc'!A0");
    e.host = QStringLiteral("+1+1");
    ASSERT_FALSE(HistoryFile(history.path()).append(e));
    HistoryWindow window(history.path());
    const QString csv = window.csvText();
    // A leading apostrophe makes the cell plain text, and the original value follows it unchanged.
    EXPECT_TRUE(csv.contains("\"'=cmd|' /C calc'!A0\"")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("\"'+1+1\"")) << csv.toStdString();
    // The copied table needs the same prefix, because pasting it into a spreadsheet evaluates
    // formulas just as opening a CSV does. The tabs on both sides show that the apostrophe is the
    // first character of the cell.
    EXPECT_TRUE(window.tableText().contains("\t'+1+1\t")) << window.tableText().toStdString();
}

}  // namespace
