// SPDX-License-Identifier: GPL-3.0-or-later
// Upgrades from the window against the demo's simulated modules: the question names each module's
// version now and says the image names none; the results show each module's transfer as it goes
// and, once the modules answer the search after, the version each runs, in the CSV too; every
// history line, of several modules or of the upgrade window's one, names both versions.
#include "DemoWindowSuite.h"

#include "BatchResults.h"
#include "BatchResultsModel.h"
#include "ChangeHistory.h"
#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "LogView.h"
#include "ModuleRegistry.h"
#include "Unit_AppLang.h"
#include "UpgradeQuestion.h"
#include "UpgradeQueue.h"
#include "frmUpgrade.h"

#include <QAction>
#include <QBrush>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace p7;
using namespace uitest;

namespace {

const QString MacXB = demo::MacOf(demo::PlainXB);
const QString MacXC = demo::MacOf(demo::PlainXC);
const QString MacCloud = demo::MacOf(demo::CloudXB);
constexpr int DemoImageVersion = 2007;  // what the demo's modules report after its image

class UpgradeResults : public DemoWindowSuite {
protected:
    void SetUp() override
    {
        history::setUp(QStringLiteral("p7config"), historyPath());
        DemoWindowSuite::SetUp();
    }
    void TearDown() override
    {
        DemoWindowSuite::TearDown();
        history::setUp({}, {});
        SetUiLanguage(UiLanguage::English);
    }
    QString historyPath() const { return dir_.filePath("history.jsonl"); }
    QList<HistoryEntry> upgradeLines() const
    {
        QList<HistoryEntry> lines;
        for (const HistoryEntry& e : HistoryFile(historyPath()).read().entries)
            if (e.operation == QLatin1String(historyop::Upgrade))
                lines << e;
        return lines;
    }
    int versionOf(const QString& mac)
    {
        const int row = rowOf(mac);
        return row < 0 ? 0 : deviceList(w())->deviceModel()->rows()[std::size_t(row)].module.version;
    }
    template <class T>
    T* shown()
    {
        for (T* t : w().findChildren<T*>())
            if (t->isVisible())
                return t;
        return nullptr;
    }

    QTemporaryDir dir_;
};

TEST_F(UpgradeResults, TheQuestionAndTheResultsFollowEachModuleFromItsVersionNowToItsVersionAfter)
{
    search();
    const int xbBefore = versionOf(MacXB), xcBefore = versionOf(MacXC);
    ASSERT_EQ(xbBefore, demo::Modules[demo::PlainXB].version);
    ASSERT_EQ(xcBefore, demo::Modules[demo::PlainXC].version);
    select({MacXB, MacXC});
    ASSERT_EQ(deviceList(w())->selectedCount(), 2);
    deviceMenu(w())->findChild<QAction*>("mni_FirmwareUp")->trigger();
    QFileDialog* chooser = shown<QFileDialog>();
    ASSERT_TRUE(chooser);
    emit chooser->fileSelected(demo_->info().firmwareFile);
    chooser->close();

    UpgradeQuestion* question = shown<UpgradeQuestion>();
    ASSERT_TRUE(question);
    const struct {
        UiLanguage language;
        const char* now;
        const char* noVersion;
    } languages[] = {{UiLanguage::Chinese, "现为版本 %1", "固件文件未标明其版本"},
                     {UiLanguage::English, "now version %1", "The image file does not state its version"}};
    for (const auto& l : languages) {
        SetUiLanguage(l.language);
        question->applyTexts();
        const QString text = question->text();
        for (const int version : {xbBefore, xcBefore})
            EXPECT_TRUE(text.contains(QString::fromUtf8(l.now).arg(version))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(l.noVersion))) << text.toStdString();
    }
    QTest::mouseClick(child<QPushButton>(question, "btn_UpgradeOK"), Qt::LeftButton);

    BatchResultsWindow* results = shown<BatchResultsWindow>();
    ASSERT_TRUE(results);
    BatchResultsModel* model = results->model();
    // The progress column as the queue reports each block, read while the transfer runs.
    QStringList progress;
    QObject::connect(&results->source(), &BatchSource::itemChanged, results, [&](int index) {
        if (results->source().items()[std::size_t(index)].outcome == BatchOutcome::Waiting)
            progress << model->cellText(index, BatchResultsModel::ProgressColumn);
    });
    ASSERT_TRUE(waitFor([&] { return results->source().isFinished(); }, 30000));
    const auto* queue = qobject_cast<const UpgradeQueue*>(&results->source());
    ASSERT_TRUE(queue && queue->image() && queue->image()->image);
    ASSERT_GT(queue->image()->image->blockCount(), 2);
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](const QString& p) {
        const int percent = QString(p).remove('%').toInt();
        return p.endsWith('%') && percent > 0 && percent < 100;
    })) << progress.join(' ').toStdString();
    for (int r = 0; r < 2; ++r) {
        ASSERT_EQ(results->source().items()[std::size_t(r)].outcome, BatchOutcome::Done);
        EXPECT_EQ(model->cellText(r, BatchResultsModel::ProgressColumn), "100%");
    }
    // Found again by the search after their restart: the version each runs now.
    ASSERT_TRUE(waitFor([&] {
        return model->cellText(0, BatchResultsModel::VersionAfterColumn) == QString::number(DemoImageVersion) &&
               model->cellText(1, BatchResultsModel::VersionAfterColumn) == QString::number(DemoImageVersion);
    }, 15000)) << model->cellText(0, BatchResultsModel::VersionAfterColumn).toStdString();
    const QString csv = results->csvText();
    EXPECT_TRUE(csv.contains("\"Version before\",\"Progress\",\"Version after\",\"Outcome\"")) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("\"%1\",\"100%\",\"%2\"").arg(xbBefore).arg(DemoImageVersion)))
        << csv.toStdString();
    SetUiLanguage(UiLanguage::Chinese);
    results->applyTexts();
    EXPECT_TRUE(results->csvText().contains(QString::fromUtf8("\"升级前版本\",\"进度\",\"升级后版本\"")));

    // One history line each, from the queue, from the version before to the version found.
    ASSERT_TRUE(waitFor([&] { return upgradeLines().size() == 2; }, 5000));
    QMap<QString, HistoryChange> byMac;
    for (const HistoryEntry& e : upgradeLines()) {
        EXPECT_EQ(e.outcome, "succeeded");
        ASSERT_EQ(e.changes.size(), 1);
        byMac[e.mac] = e.changes[0];
    }
    EXPECT_EQ(byMac[MacXB].before, QString::number(xbBefore));
    EXPECT_EQ(byMac[MacXB].after, QString::number(DemoImageVersion));
    EXPECT_EQ(byMac[MacXC].before, QString::number(xcBefore));
    EXPECT_EQ(byMac[MacXC].after, QString::number(DemoImageVersion));
    results->close();
}

// The upgrade window's one module is a queue of one: its line comes from the queue, with the
// version the record had and the one the module came back with.
TEST_F(UpgradeResults, TheUpgradeWindowsLineNamesTheVersionBeforeAndAfter)
{
    search();
    const int before = versionOf(MacCloud);
    ASSERT_EQ(before, demo::Modules[demo::CloudXB].version);
    select({MacCloud});
    deviceMenu(w())->findChild<QAction*>("mni_FirmwareUp")->trigger();
    Tfrm_Upgrade& upgrade = f_->windows->upgrade();
    ASSERT_TRUE(upgrade.isVisible());
    QTest::mouseClick(child<QPushButton>(&upgrade, "btn_Program"), Qt::LeftButton);
    ASSERT_TRUE(upgrade.attemptQueue());
    ASSERT_TRUE(waitFor([&] { return upgrade.attemptQueue()->isFinished(); }, 15000));
    EXPECT_EQ(upgrade.attemptQueue()->items()[0].outcome, BatchOutcome::Done);
    ASSERT_TRUE(waitFor([&] { return upgradeLines().size() == 1; }, 15000));
    const HistoryEntry line = upgradeLines().front();
    EXPECT_EQ(line.mac, MacCloud);
    EXPECT_EQ(line.outcome, "succeeded");
    ASSERT_EQ(line.changes.size(), 1);
    EXPECT_EQ(line.changes[0].before, QString::number(before));
    EXPECT_EQ(line.changes[0].after, QString::number(DemoImageVersion));
    EXPECT_EQ(upgrade.attemptQueue()->itemVersionAfter(0), DemoImageVersion);
    upgrade.reject();
}

}  // namespace

namespace {

// A change history that refuses lines (a folder where its file should be): each module's upgrade
// stands, and its row's outcome and the operation log say, in red and in both languages, that
// its line could not be written and why.
TEST_F(UpgradeResults, AHistoryLineThatCannotBeWrittenIsSaidInTheRowAndTheLog)
{
    ASSERT_TRUE(QDir().mkpath(historyPath()));
    history::setUp(QStringLiteral("p7config"), historyPath());
    search();
    select({MacXB, MacXC});
    deviceMenu(w())->findChild<QAction*>("mni_FirmwareUp")->trigger();
    QFileDialog* chooser = shown<QFileDialog>();
    ASSERT_TRUE(chooser);
    emit chooser->fileSelected(demo_->info().firmwareFile);
    chooser->close();
    UpgradeQuestion* question = shown<UpgradeQuestion>();
    ASSERT_TRUE(question);
    QTest::mouseClick(child<QPushButton>(question, "btn_UpgradeOK"), Qt::LeftButton);
    BatchResultsWindow* results = shown<BatchResultsWindow>();
    ASSERT_TRUE(results);
    BatchResultsModel* model = results->model();
    // The line is written once the module is found again, with the version it runs then.
    const QString refused = "the change history could not be written: " + historyPath() + ": ";
    ASSERT_TRUE(waitFor([&] {
        return model->cellText(0, BatchResultsModel::OutcomeColumn).contains(refused) &&
               model->cellText(1, BatchResultsModel::OutcomeColumn).contains(refused);
    }, 30000)) << model->cellText(0, BatchResultsModel::OutcomeColumn).toStdString();
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(results->source().items()[std::size_t(r)].outcome, BatchOutcome::Done);
        EXPECT_TRUE(model->cellText(r, BatchResultsModel::OutcomeColumn).startsWith("done: ")) << r;
        EXPECT_EQ(model->data(model->index(r, BatchResultsModel::OutcomeColumn), Qt::ForegroundRole).value<QBrush>().color(),
                  QColor(255, 0, 0));
        EXPECT_FALSE(model->data(model->index(r, BatchResultsModel::MacColumn), Qt::ForegroundRole).isValid());
    }
    SetUiLanguage(UiLanguage::Chinese);
    EXPECT_TRUE(model->cellText(0, BatchResultsModel::OutcomeColumn).contains(QString::fromUtf8("无法写入更改历史：") + historyPath()))
        << model->cellText(0, BatchResultsModel::OutcomeColumn).toStdString();

    // The operation log: one red line per module, naming it.
    auto* log = w().findChild<LogView*>("redt_Log");
    ASSERT_TRUE(log);
    auto refusedLines = [&] {
        QList<int> lines;
        for (int i = 0; i < log->lineCount(); ++i)
            if (log->lineText(i).contains(historyPath()))
                lines << i;
        return lines;
    };
    ASSERT_TRUE(waitFor([&] { return refusedLines().size() == 2; })) << refusedLines().size();
    for (const int i : refusedLines()) {
        EXPECT_EQ(log->lineColour(i), QColor(255, 0, 0));
        EXPECT_TRUE(log->lineText(i).contains(MacXB) || log->lineText(i).contains(MacXC)) << log->lineText(i).toStdString();
        EXPECT_TRUE(log->lineText(i).contains("the change history could not be written: ")) << log->lineText(i).toStdString();
    }
    results->close();
}

}  // namespace
