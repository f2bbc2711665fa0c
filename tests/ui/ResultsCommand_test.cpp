// SPDX-License-Identifier: GPL-3.0-or-later
// Results that say what they are: the results window names its command and start in its title
// and first line, a retry opens beside it titled as one, after Cancel the progress says how many
// were sent and how many cancelled, a long outcome is whole in its tooltip and the CSV carries
// the command and the time. Commands for several modules name only the modules they act on: the
// reset question, the firmware upgrade's question (with the image), and a module whose firmware
// takes no commands greys Apply profile.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "WindowActions.h"

#include "BatchResults.h"
#include "BatchResultsModel.h"
#include "DeviceListView.h"
#include "ProgramStyle.h"
#include "ResetQuestion.h"
#include "UpgradeQuestion.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "TestModules.h"

using namespace p7;
using namespace uitest;

namespace {

// Items ended by the test; Cancel skips what is still waiting.
class ScriptedSource : public BatchSource {
public:
    explicit ScriptedSource(int count) : BatchSource(targets(count)) {}
    void end(int index, BatchOutcome outcome, const QString& detail = {}) { endItem(index, outcome, SkipReason::None, detail); }
    void cancel() override
    {
        for (int i = 0; i < int(items_.size()); ++i)
            endItem(i, BatchOutcome::Skipped, SkipReason::Cancelled, {});
    }

private:
    static std::vector<Module> targets(int count)
    {
        std::vector<Module> modules;
        for (int i = 0; i < count; ++i) {
            Module m = p7test::moduleAt(QStringLiteral("10.77.1.%1").arg(10 + i), QStringLiteral("0277000000%1").arg(i, 2, 10, QLatin1Char('0')),
                                        KindXB, "10.77.1.1", "10.77.1.255");
            m.version = 2005 + i;
            modules.push_back(m);
        }
        return modules;
    }
};

const QDateTime Started(QDate(2026, 3, 4), QTime(9, 8, 7));

TEST(ResultsCommand, TheWindowNamesItsCommandAndStartInBothLanguages)
{
    InitBuiltInAppLang();
    ScriptedSource source(3);
    BatchResultsWindow window(source, {"a", "b", "c"}, ResultsCommand(WindowText::CommandRestart));
    const struct {
        UiLanguage language;
        ResultsCommand command;
        const char* title;
        const char* firstLine;
    } cases[] = {
        {UiLanguage::English, {WindowText::CommandRestart, {}, Started, {}}, "Restart — started 2026-03-04 09:08:07",
         "Restart, started 2026-03-04 09:08:07, 3 module(s)"},
        {UiLanguage::English, {WindowText::CommandProfile, "pumps.json", Started, {}},
         "Apply profile pumps.json — started 2026-03-04 09:08:07", "Apply profile pumps.json, started 2026-03-04 09:08:07, 3 module(s)"},
        {UiLanguage::English, {WindowText::CommandReset, {}, Started.addSecs(60), Started},
         "Retry of Factory reset — started 2026-03-04 09:08:07", "Factory reset, started 2026-03-04 09:09:07, 3 module(s)"},
        {UiLanguage::Chinese, {WindowText::CommandUpgrade, "fw.bin", Started, {}}, "固件升级 fw.bin — 2026-03-04 09:08:07 开始",
         "固件升级 fw.bin，2026-03-04 09:08:07 开始，共 3 个模块"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetUiLanguage(c.language);
        window.setCommand(c.command);
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(child<QLabel>(&window, "lbl_Command")->text(), QString::fromUtf8(c.firstLine));
    }
    SetUiLanguage(UiLanguage::English);
    FreeAppLang();
}

TEST(ResultsCommand, AfterCancelTheProgressCountsSentAndCancelledAndTheCsvNamesTheCommand)
{
    InitBuiltInAppLang();
    SetUiLanguage(UiLanguage::English);
    ScriptedSource source(4);
    BatchResultsWindow window(source, {"a", "b", "c", "d"}, ResultsCommand(WindowText::CommandRestart));
    window.setCommand({WindowText::CommandRestart, {}, Started, {}});
    const QString longDetail = QString("<b>") + QString(300, 'x') + " the end";
    source.end(0, BatchOutcome::Done);
    source.end(1, BatchOutcome::NoAnswer, longDetail);
    window.model()->flush();
    EXPECT_EQ(child<QLabel>(&window, "lbl_Progress")->text(), "2 of 4");
    QTest::mouseClick(child<QPushButton>(&window, "btn_Cancel"), Qt::LeftButton);
    window.model()->flush();
    EXPECT_EQ(child<QLabel>(&window, "lbl_Progress")->text(),
              "4 of 4 finished: 2 sent, 2 cancelled before anything was sent");

    // The whole outcome in its tooltip, as text.
    const QString tip = window.model()->index(1, BatchResultsModel::OutcomeColumn).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(Qt::mightBeRichText(tip));
    EXPECT_TRUE(tip.contains(longDetail.toHtmlEscaped())) << tip.toStdString();

    const QStringList lines = window.csvText().split("\r\n");
    EXPECT_EQ(lines[0], "\"Command\",\"Started\",\"Address\",\"Name\",\"MAC\",\"Version\",\"Outcome\"");
    EXPECT_EQ(lines[1], "\"Restart\",\"2026-03-04 09:08:07\",\"10.77.1.10\",\"a\",\"02 77 00 00 00 00\",\"2005\",\"done\"");
    FreeAppLang();
}

class SeveralRowsSelected : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramFont();
        w().show();
        bindInLoopback(f.udp);
        f.udp.setAnswerWaitMs(50);
        addRows(w(), {{"10.77.1.10", "xb", "00 1A 2B 3C 4D 01", "2005"},
                      {"10.77.1.11", "xc", "00 1A 2B 3C 4D 02", "2006", KindXC},
                      {"10.77.1.12", "old", "00 1A 2B 3C 4D 03", "1999", KindNone}});
    }
    TFrm_Main& w() { return *f.window; }
    void selectAll() { deviceList(w())->selectAll(); }
    void trigger(const char* item)
    {
        auto* a = deviceMenu(w())->findChild<QAction*>(item);
        ASSERT_TRUE(a);
        a->setEnabled(true);
        a->trigger();
    }
    template <typename T>
    T* open()
    {
        for (T* d : w().findChildren<T*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    MainWindowFixture f;
};

// A restart of several modules; its Retry opens a window beside it, titled as a retry of it.
TEST_F(SeveralRowsSelected, ARetryOpensBesideTheWindowItRetriesTitledAsARetry)
{
    selectAll();
    trigger("mni_Restart");
    auto* first = open<BatchResultsWindow>();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->windowTitle().startsWith("Restart — started ")) << first->windowTitle().toStdString();
    ASSERT_TRUE(waitFor([&] { return first->source().isFinished(); }, 5000));
    first->model()->flush();
    QTest::mouseClick(child<QPushButton>(first, "btn_RetryFailed"), Qt::LeftButton);
    BatchResultsWindow* retry = nullptr;
    for (BatchResultsWindow* r : w().findChildren<BatchResultsWindow*>())
        retry = r != first ? r : retry;
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->windowTitle(), "Retry of " + first->windowTitle());
    EXPECT_EQ(retry->pos(), first->pos() + QPoint(32, 32));
    // Nobody answers here; a restart reaches old firmware too, so all three are retried.
    EXPECT_EQ(retry->source().items().size(), 3u);
}

// The reset question names the modules it acts on and counts the one left out.
TEST_F(SeveralRowsSelected, TheResetQuestionNamesOnlyTheModulesItActsOn)
{
    selectAll();
    trigger("mni_Reset");
    auto* question = open<ResetQuestion>();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->modules().size(), 2u);
    EXPECT_TRUE(question->text().contains("00 1A 2B 3C 4D 02"));
    EXPECT_FALSE(question->text().contains("00 1A 2B 3C 4D 03"));
    EXPECT_TRUE(question->text().contains("1 other selected module(s) are left out: their firmware is too old"))
        << question->text().toStdString();
    question->close();

    // The old module alone: its row greys Apply profile as it greys Restart and Reset.
    selectRow(w(), 2);
    emit deviceList(w())->contextMenuWanted(deviceList(w())->mapToGlobal(QPoint(5, 5)));
    for (const char* item : {"mni_DevApplyProfile", "mni_Restart", "mni_Reset"})
        EXPECT_FALSE(deviceMenu(w())->findChild<QAction*>(item)->isEnabled()) << item;
    deviceMenu(w())->hide();
}

// Several modules upgraded: the image is read first and the question names the modules with the
// version they run and the image's size and SHA-256; Cancel starts nothing. An image that cannot
// be served is refused with its reason, before any question.
TEST_F(SeveralRowsSelected, TheUpgradeOfSeveralAsksOnceNamingModulesAndImage)
{
    const QString image = f.dir.filePath("fw.bin");
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("LB01") + QByteArray(1200, 'x'));
    file.close();
    const ImageLoad load = loadUpgradeImage(image);
    ASSERT_TRUE(load.ok());

    for (const QString& chosen : {f.dir.filePath("missing.bin"), image}) {
        SCOPED_TRACE(chosen.toStdString());
        selectAll();
        logs(w())->clearBoth();
        trigger("mni_FirmwareUp");
        auto* chooser = open<QFileDialog>();
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->objectName(), "dlg_UpgradeImage");
        emit chooser->fileSelected(chosen);
        chooser->close();
        if (chosen != image) {
            EXPECT_FALSE(open<UpgradeQuestion>());
            ASSERT_EQ(f.opLines().size(), 1);
            EXPECT_TRUE(f.opLines()[0].startsWith(" The image cannot be served; no module was upgraded: "));
            continue;
        }
        auto* question = open<UpgradeQuestion>();
        ASSERT_TRUE(question);
        EXPECT_EQ(question->defaultButton()->objectName(), "btn_UpgradeCancel");
        const QString text = question->text();
        // Each module's version now; the image names none, and the question says so.
        for (const char* expected : {"10.77.1.10   xb   MAC 00 1A 2B 3C 4D 01   now version 2005",
                                     "10.77.1.11   xc   MAC 00 1A 2B 3C 4D 02   now version 2006",
                                     "1 other selected module(s) take no upgrade", "Image: fw.bin",
                                     "The image file does not state its version"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(load.image->sha256Hex()));
        EXPECT_FALSE(text.contains("00 1A 2B 3C 4D 03"));
        QTest::mouseClick(child<QPushButton>(question, "btn_UpgradeCancel"), Qt::LeftButton);
        EXPECT_FALSE(open<BatchResultsWindow>());
    }
}

}  // namespace
