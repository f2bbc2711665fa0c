// SPDX-License-Identifier: GPL-3.0-or-later
// The results window of a many-module command, offscreen, found by objectName. It shows real
// operations: upgrade queues on a loopback scope of their own, whose modules are skipped (kind
// none), find no module to answer (no answer) or are cancelled while searched.
#include "DialogTestSupport.h"
#include "UiTestSupport.h"

#include "BatchResults.h"
#include "BatchResultsModel.h"
#include "ChangeHistory.h"
#include "Unit_Public.h"
#include "UpgradeQueue.h"
#include "WindowTexts.h"

#include <QBrush>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "EventLoopWait.h"
#include "LoopbackSubnet.h"
#include "TestModules.h"

using namespace p7;
using namespace uitest;

namespace {

const upgrade::UpgradePortMap ResultPorts{44009, 44067, 44068, 44069, 44300, 17633};

class BatchResults : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        subnet_ = p7test::randomLoopbackSubnet();
        image_ = dir_.filePath("image.bin");
        QFile file(image_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("LB01") + QByteArray(600, 'x'));
    }

    // kinds: one module each; none is played, so a supported one gets no answer.
    std::unique_ptr<UpgradeQueue> queue(const std::vector<int>& kinds, int searchMs)
    {
        std::vector<Module> targets;
        for (int i = 0; i < int(kinds.size()); ++i)
            targets.push_back(p7test::moduleAt(subnet_ + QString::number(10 + i % 200),
                                               QStringLiteral("0277000000%1").arg(i % 100, 2, 10, QLatin1Char('0')),
                                               kinds[std::size_t(i)], subnet_ + "1", subnet_ + "255"));
        auto q = std::make_unique<UpgradeQueue>(std::move(targets), image_, UpgradeTimings{searchMs, 100, 1});
        q->setNetwork({ResultPorts, LoopbackScope((subnet_ + "1").toStdString(), (subnet_ + "255").toStdString())});
        q->setLocalIP(subnet_ + "1");
        return q;
    }

    static QString cell(const BatchResultsWindow& w, int row, int column)
    {
        return w.model()->data(w.model()->index(row, column), Qt::DisplayRole).toString();
    }

    QTemporaryDir dir_;
    QString subnet_;
    QString image_;
};

// Rows fill as the outcomes come; the progress line counts them; every text follows a language
// switch; every control is named for a keyboard and a screen reader.
TEST_F(BatchResults, RowsProgressAndTextsInBothLanguages)
{
    auto q = queue({KindNone, KindXB, KindXC}, 200);
    BatchResultsWindow w(*q, {QStringLiteral("Line 1"), QStringLiteral("Line 2")}, ResultsCommand(WindowText::CommandRestart));
    w.show();
    auto* progress = child<QLabel>(&w, "lbl_Progress");
    EXPECT_EQ(progress->text(), "0 of 3");
    EXPECT_EQ(cell(w, 0, BatchResultsModel::OutcomeColumn), "waiting");
    q->start();
    ASSERT_TRUE(p7test::waitFor([&] { return q->isFinished(); }, 5000));
    ASSERT_TRUE(p7test::waitFor([&] { return progress->text() == "3 of 3"; }, 1000)) << progress->text().toStdString();

    const QString expected[][4] = {
        {subnet_ + "10", "Line 1", "02 77 00 00 00 00", "skipped: the module's firmware is not supported"},
        {subnet_ + "11", "Line 2", "02 77 00 00 00 01", "no answer: The module did not ask for the image (timed out)."},
        {subnet_ + "12", "", "02 77 00 00 00 02", "no answer: The module did not ask for the image (timed out)."},
    };
    const int columns[] = {BatchResultsModel::AddressColumn, BatchResultsModel::NameColumn,
                           BatchResultsModel::MacColumn, BatchResultsModel::OutcomeColumn};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(cell(w, r, columns[c]), expected[r][c]) << r << "," << c;
    EXPECT_FALSE(child<QPushButton>(&w, "btn_Cancel")->isEnabled());

    SetUiLanguage(UiLanguage::Chinese);
    w.applyTexts();
    EXPECT_EQ(progress->text(), QString::fromUtf8("已完成 3 / 3"));
    EXPECT_EQ(w.model()->headerData(BatchResultsModel::OutcomeColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8("结果"));
    EXPECT_EQ(cell(w, 0, BatchResultsModel::OutcomeColumn), QString::fromUtf8("已跳过：模块固件不受支持"));
    EXPECT_TRUE(cell(w, 1, BatchResultsModel::OutcomeColumn).startsWith(QString::fromUtf8("无应答：")));
    EXPECT_EQ(child<QPushButton>(&w, "btn_RetryFailed")->text(), QString::fromUtf8("重试失败的模块"));

    const char* controls[] = {"tbl_Results", "btn_Cancel", "btn_Copy", "btn_SaveCsv", "btn_RetryFailed", "btn_Close"};
    for (const char* name : controls) {
        auto* control = child<QWidget>(&w, name);
        ASSERT_TRUE(control);
        EXPECT_FALSE(control->accessibleName().isEmpty()) << name;
        EXPECT_NE(control->focusPolicy(), Qt::NoFocus) << name;
    }
}

// Cancel while the first module is being searched: what has not begun is skipped, Cancel goes
// grey, and the retry button selects every row that did not end done and hands their modules back.
TEST_F(BatchResults, CancelThenRetrySelectsTheFailedRows)
{
    auto q = queue({KindXB, KindNone, KindXC, KindXB}, 20000);
    BatchResultsWindow w(*q, {}, ResultsCommand(WindowText::CommandRestart));
    w.show();
    QSignalSpy retry(&w, &BatchResultsWindow::retryRequested);
    auto* retryButton = child<QPushButton>(&w, "btn_RetryFailed");
    EXPECT_FALSE(retryButton->isEnabled());
    q->start();
    ASSERT_TRUE(p7test::waitFor([&] { return q->current() == 0; }, 3000));
    QTest::mouseClick(child<QPushButton>(&w, "btn_Cancel"), Qt::LeftButton);
    ASSERT_TRUE(p7test::waitFor([&] { return q->isFinished() && retryButton->isEnabled(); }, 3000));
    EXPECT_FALSE(child<QPushButton>(&w, "btn_Cancel")->isEnabled());
    EXPECT_EQ(cell(w, 0, BatchResultsModel::OutcomeColumn), "skipped: cancelled before anything was sent");
    EXPECT_EQ(cell(w, 1, BatchResultsModel::OutcomeColumn), "skipped: the module's firmware is not supported");

    QTest::mouseClick(retryButton, Qt::LeftButton);
    ASSERT_EQ(retry.count(), 1);
    const auto targets = retry.at(0).at(0).value<std::vector<Module>>();
    QStringList macs;
    for (const Module& t : targets)
        macs << t.compactMac();
    EXPECT_EQ(macs, (QStringList{"027700000000", "027700000002", "027700000003"}));
    QList<int> selected;
    for (const QModelIndex& i : child<QTableView>(&w, "tbl_Results")->selectionModel()->selectedRows())
        selected << i.row();
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (QList<int>{0, 2, 3}));
}

// The table goes to the clipboard tab-separated and to a file as CSV (every cell quoted, UTF-8
// after a byte-order mark), through a file dialog that opens without an event loop of its own; a
// name a spreadsheet would run as a formula is text in both; a file that cannot be written says
// why on the window's status line.
TEST_F(BatchResults, CopyAndSaveAsCsv)
{
    auto q = queue({KindNone, KindNone, KindNone}, 200);
    const QString formula = QStringLiteral("=HYPERLINK(\"http://x\",\"y\")");
    BatchResultsWindow w(*q, {QStringLiteral("Hall, \"east\""), QStringLiteral("tab\there"), formula}, ResultsCommand(WindowText::CommandRestart));
    w.show();
    w.setCommand({WindowText::CommandUpgrade, "image.bin", QDateTime({2026, 3, 4}, {5, 6, 7}), {}});
    q->start();
    ASSERT_TRUE(p7test::waitFor([&] { return q->isFinished(); }, 3000));

    // The version column is empty for a module whose version is not known; an upgrade's rows
    // have its progress and version after, empty for modules never started.
    QTest::mouseClick(child<QPushButton>(&w, "btn_Copy"), Qt::LeftButton);
    const QString skipped = "\t\tskipped: the module's firmware is not supported";
    const QString version = "2001";  // the firmware the modules reported
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Address\tName\tMAC\tVersion\tProgress\tVersion after\tOutcome\n" + subnet_ +
                  "10\tHall, \"east\"\t02 77 00 00 00 00\t" + version + "\t" + skipped + "\n" + subnet_ +
                  "11\ttab here\t02 77 00 00 00 01\t" + version + "\t" + skipped + "\n" + subnet_ + "12\t'" + formula +
                  "\t02 77 00 00 00 02\t" + version + "\t" + skipped + "\n");

    QTest::mouseClick(child<QPushButton>(&w, "btn_SaveCsv"), Qt::LeftButton);
    auto* dialog = w.findChild<QFileDialog*>("dlg_SaveCsv");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    const QString path = dir_.filePath("results.csv");
    dialog->fileSelected(path);
    dialog->reject();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString row = "\"Firmware upgrade image.bin\",\"2026-03-04 05:06:07\",\"" + subnet_ +
                        "%1\",\"%2\",\"02 77 00 00 00 0%3\",\"" + version + "\",\"\",\"\",\"" +
                        skipped.mid(2) + "\"\r\n";
    EXPECT_EQ(saved.readAll(), QByteArray("\xEF\xBB\xBF") +
                                   ("\"Command\",\"Started\",\"Address\",\"Name\",\"MAC\",\"Version\",\"Progress\",\"Version after\","
                                    "\"Outcome\"\r\n" +
                                    row.arg("10", "Hall, \"\"east\"\"", "0") + row.arg("11", "tab\there", "1") +
                                    row.arg("12", "'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")", "2"))
                                       .toUtf8());
    saved.close();
    EXPECT_TRUE(child<QLabel>(&w, "lbl_Status")->text().endsWith(path));

    // The Chinese header reaches a spreadsheet as Chinese.
    SetUiLanguage(UiLanguage::Chinese);
    w.applyTexts();
    ASSERT_TRUE(w.saveCsv(path));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray chinese = saved.readAll();
    saved.close();
    EXPECT_TRUE(chinese.startsWith("\xEF\xBB\xBF\"" + windowText(WindowText::ResultsCsvCommand).toUtf8() + "\""))
        << chinese.left(40).toStdString();
    EXPECT_TRUE(chinese.contains(QString::fromUtf8("\"IP地址\"").toUtf8())) << chinese.left(80).toStdString();
    SetUiLanguage(UiLanguage::English);
    w.applyTexts();

    // Neither a folder nor a path in a missing folder is written; the status line says why.
    const struct {
        QString path;
        const char* reason;
    } refused[] = {{dir_.filePath("missing/results.csv"), ""}, {dir_.path(), "it is a folder"}};
    auto* status = child<QLabel>(&w, "lbl_Status");
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path.toStdString());
        EXPECT_FALSE(w.saveCsv(r.path));
        EXPECT_TRUE(status->text().startsWith("Could not save")) << status->text().toStdString();
        EXPECT_TRUE(status->text().contains(r.reason)) << status->text().toStdString();
        EXPECT_EQ(status->accessibleName(), status->text());
    }
    EXPECT_TRUE(QFileInfo(dir_.path()).isDir());
    // The status line turns with the rest on a language switch.
    SetUiLanguage(UiLanguage::Chinese);
    w.applyTexts();
    EXPECT_TRUE(status->text().startsWith(QString::fromUtf8("未能保存"))) << status->text().toStdString();
}

// A thousand outcomes at once reach the view in a few batched changes, not one per row.
TEST_F(BatchResults, AThousandRowsAreToldInBatches)
{
    auto q = queue(std::vector<int>(1000, KindNone), 200);
    BatchResultsWindow w(*q, {}, ResultsCommand(WindowText::CommandRestart));
    w.show();
    int changes = 0;
    QObject::connect(w.model(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
    q->start();
    ASSERT_TRUE(p7test::waitFor([&] { return child<QLabel>(&w, "lbl_Progress")->text() == "1000 of 1000"; }, 5000));
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, 3);
    EXPECT_EQ(w.model()->rowCount(), 1000);
}

}  // namespace

#include "LoopbackModules.h"
#include "TestModules.h"
#include "ModuleBatch.h"
#include "UdpDatagrams.h"

namespace {

// The window over a batch of UDP requests, as a factory reset of several rows runs it: each row
// shows its own module's verdict, and the retry hands back the modules that refused or were silent.
class ModuleBatchResults : public looptest::LoopbackModules {
protected:
    void SetUp() override
    {
        p7::UseProgramFont();
        p7::InitBuiltInAppLang();
        SetUiLanguage(UiLanguage::English);
        LoopbackModules::SetUp();
    }
    void TearDown() override { p7::FreeAppLang(); }
};

TEST_F(ModuleBatchResults, EachRowShowsItsOwnModulesVerdict)
{
    // The module acknowledges, the stranger refuses the login, .50 never answers, .51 takes no
    // commands.
    playModules();
    const Module refusing = at(strangerIP_, "02 77 00 00 00 99", KindXB);
    const Module silent = at(pc_.chopped(1) + "50", "02 77 00 00 00 50", KindXB);
    const Module old = at(pc_.chopped(1) + "51", "02 77 00 00 00 51", KindNone);
    ModuleBatch batch(*udp_, {target(), refusing, silent, old});
    BatchResultsWindow w(batch, {"Press 1", "Press 2", "Press 3", "Old"}, ResultsCommand(WindowText::CommandRestart));
    w.show();
    QSignalSpy retry(&w, &BatchResultsWindow::retryRequested);
    batch.runCommand(CmdFactoryReset);
    auto* progress = child<QLabel>(&w, "lbl_Progress");
    ASSERT_TRUE(waitFor([&] { return progress->text() == "4 of 4"; }, 3000)) << progress->text().toStdString();
    const QString outcomes[] = {"done", "login rejected", "no answer", "skipped: the module's firmware is not supported"};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(w.model()->cellText(r, BatchResultsModel::OutcomeColumn), outcomes[r]) << r;

    QTest::mouseClick(child<QPushButton>(&w, "btn_RetryFailed"), Qt::LeftButton);
    ASSERT_EQ(retry.count(), 1);
    const auto again = retry.at(0).at(0).value<std::vector<Module>>();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].mac, refusing.mac);
    EXPECT_EQ(again[1].mac, silent.mac);
}

// A change history that refuses lines: the module's verdict stands, and its row says in red, in
// both languages, that its line could not be written and why; a row with no line stays as it was.
TEST_F(ModuleBatchResults, ARowWhoseHistoryLineWasRefusedSaysItInRed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("history.jsonl");
    ASSERT_TRUE(QDir().mkpath(path));
    history::setUp(QStringLiteral("p7config"), path);
    playModules();
    const Module old = at(pc_.chopped(1) + "51", "02 77 00 00 00 51", KindNone);
    ModuleBatch batch(*udp_, {target(), old});
    BatchResultsWindow w(batch, {"Press 1", "Old"}, ResultsCommand(WindowText::CommandReset));
    w.show();
    batch.runCommand(CmdFactoryReset);
    ASSERT_TRUE(waitFor([&] { return batch.isFinished(); }, 3000));
    history::setUp({}, {});
    const BatchResultsModel& model = *w.model();
    EXPECT_EQ(batch.items()[0].outcome, BatchOutcome::Done);
    EXPECT_EQ(model.cellText(0, BatchResultsModel::OutcomeColumn).section(path, 0, 0),
              "done: the change history could not be written: ");
    EXPECT_EQ(model.data(model.index(0, BatchResultsModel::OutcomeColumn), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(255, 0, 0));
    EXPECT_EQ(model.cellText(1, BatchResultsModel::OutcomeColumn), "skipped: the module's firmware is not supported");
    EXPECT_FALSE(model.data(model.index(1, BatchResultsModel::OutcomeColumn), Qt::ForegroundRole).isValid());
    SetUiLanguage(UiLanguage::Chinese);
    EXPECT_TRUE(model.cellText(0, BatchResultsModel::OutcomeColumn).contains(QString::fromUtf8("无法写入更改历史：") + path))
        << model.cellText(0, BatchResultsModel::OutcomeColumn).toStdString();
    SetUiLanguage(UiLanguage::English);
}

}  // namespace
