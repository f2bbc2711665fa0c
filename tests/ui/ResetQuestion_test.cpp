// SPDX-License-Identifier: GPL-3.0-or-later
// Factory reset from the device menu asks once, naming the module, with Cancel as the default
// button; the command goes out on OK alone. Restart goes at once.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "WindowActions.h"

#include "BatchResults.h"
#include "BatchResultsModel.h"
#include "DeviceListView.h"
#include "ModuleBatch.h"
#include "ResetQuestion.h"
#include "Unit_AppLang.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace p7;
using namespace uitest;

namespace {

void trigger(TFrm_Main& w, const char* item)
{
    clickDeviceMenuItem(w, item);
}

ResetQuestion* openQuestion(const TFrm_Main& w)
{
    for (ResetQuestion* q : w.findChildren<ResetQuestion*>())
        if (q->isVisible())
            return q;
    return nullptr;
}

// The window shown, its service in a loopback scope, with an XB, an XC and an unsupported module
// listed in rows 0, 1 and 2.
void showWithOneModuleOfEachKind(MainWindowFixture& f)
{
    f.window->show();
    bindInLoopback(f.udp);
    // Nobody answers: a command to a module waits this long, and one more to the same module
    // waits its turn after it.
    f.udp.setAnswerWaitMs(100);
    addRows(*f.window, {{"127.0.0.10", "Line 3 press", "02 77 00 00 00 10", "2005", KindXB, 0},
                        {"127.0.0.11", "Dock gate", "02 77 00 00 00 11", "2006", KindXC, 0},
                        {"127.0.0.12", "old", "02 77 00 00 00 12", "2001", KindNone, 0}});
}

// Clicks the row and answers its read as the module would, so that its page is shown and the
// device menu offers its commands.
void readRow(TFrm_Main& w, int row)
{
    const DeviceRow& r = deviceList(w)->deviceModel()->rows()[static_cast<std::size_t>(row)];
    QSignalSpy sent(w.udp(), &TUdpSvr::OnRawSent);
    clickRow(w, row);
    // The module answers the read once it has left (sends are paced).
    ASSERT_TRUE(waitFor([&] { return readsIn(sent) == 1; }, 1000));
    TBaseParam base;
    base.UserMAC = r.module.macText().toStdString();
    TPortParam port;
    port.BaudRate = 9600;
    answerRead(w, base, port, r.module.kind);
}

// Command codes and destination ports of the datagrams sent.
QStringList commandsIn(const QSignalSpy& sent)
{
    QStringList out;
    for (const QList<QVariant>& args : sent) {
        const Bytes b = args[0].value<Bytes>();
        out << QStringLiteral("%1>%2").arg(b.size() > 2 ? b[2] : -1).arg(args[3].toUInt());
    }
    return out;
}

}  // namespace

TEST(ResetQuestion, AsksOnceNamingTheModuleAndSendsOnlyOnOk)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    showWithOneModuleOfEachKind(f);
    const struct {
        int row;
        QString expected;  // command>port of the reset on OK; empty: no question, nothing sent
    } cases[] = {{0, QStringLiteral("11>1500")}, {1, QStringLiteral("11>1901")}, {2, QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const DeviceRow& row = deviceList(w)->deviceModel()->rows()[static_cast<std::size_t>(c.row)];
        if (c.expected.isEmpty()) {
            // Old firmware takes no command: the menu does not offer it.
            selectRow(w, c.row);
            QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
            openDeviceMenu(w);
            EXPECT_FALSE(deviceMenu(w)->findChild<QAction*>("mni_Reset")->isEnabled());
            EXPECT_FALSE(openQuestion(w));
            EXPECT_EQ(sent.count(), 0);
            continue;
        }
        readRow(w, c.row);
        for (const bool ok : {false, true}) {
            QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
            trigger(w, "mni_Reset");
            ResetQuestion* q = openQuestion(w);
            ASSERT_TRUE(q);
            EXPECT_TRUE(q->isModal());
            EXPECT_EQ(sent.count(), 0);  // nothing before the answer
            for (const QString& part : {row.module.ip, row.name, row.module.macText()})
                EXPECT_TRUE(q->text().contains(part)) << part.toStdString();
            EXPECT_EQ(q->defaultButton(), child<QPushButton>(q, "btn_ResetCancel"));
            QTest::mouseClick(child<QPushButton>(q, ok ? "btn_ResetOK" : "btn_ResetCancel"), Qt::LeftButton);
            EXPECT_TRUE(waitFor([&] { return !openQuestion(w); }));
            waitFor([&] { return !commandsIn(sent).isEmpty(); }, ok ? 500 : 30);  // sends are paced
            EXPECT_EQ(commandsIn(sent), ok ? QStringList{c.expected} : QStringList{});
        }
    }

    // Enter on the question takes its default button: nothing is erased.
    readRow(w, 0);
    QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
    trigger(w, "mni_Reset");
    ASSERT_TRUE(openQuestion(w));
    QTest::keyClick(openQuestion(w), Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return !openQuestion(w); }));
    // Restart asks nothing (it goes once the reset before it to that module has had its wait).
    trigger(w, "mni_Restart");
    EXPECT_FALSE(openQuestion(w));
    waitFor([&] { return !commandsIn(sent).isEmpty(); }, 1000);
    waitFor(20);
    EXPECT_EQ(commandsIn(sent), QStringList{"2>1901"});
}

// The question in both languages, for one module and for a list of them.
TEST(ResetQuestion, NamesEveryModuleInTheCurrentLanguage)
{
    InitBuiltInAppLang();
    const std::vector<ResetTarget> two{{"10.77.1.10", "A", "02 77 00 00 00 10"},
                                       {"10.77.1.11", QString::fromUtf8("模块"), "02 77 00 00 00 11"}};
    const struct {
        UiLanguage language;
        const char* one;
        const char* many;
        const char* ok;
    } cases[] = {{UiLanguage::English, "this module", "these 2 modules", "OK"},
                 {UiLanguage::Chinese, "此模块", "这 2 个模块", "确定"}};
    for (const auto& c : cases) {
        SetUiLanguage(c.language);
        EXPECT_TRUE(ResetQuestionText({two[0]}).contains(QString::fromUtf8(c.one)));
        const QString many = ResetQuestionText(two);
        EXPECT_TRUE(many.contains(QString::fromUtf8(c.many))) << many.toStdString();
        for (const ResetTarget& m : two)
            EXPECT_TRUE(many.contains(m.ip + "   " + m.name + "   MAC " + m.mac)) << many.toStdString();
        ResetQuestion q(two);
        EXPECT_EQ(child<QPushButton>(&q, "btn_ResetOK")->text(), QString::fromUtf8(c.ok));
        EXPECT_EQ(q.text(), many);
    }
    FreeAppLang();
}

namespace {

// Rows selected as Ctrl+click selects them: none is read.
void selectRows(TFrm_Main& w, std::initializer_list<int> rows)
{
    DeviceListView* list = deviceList(w);
    list->selectionModel()->clearSelection();
    for (int r : rows)
        list->selectionModel()->select(list->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

BatchResultsWindow* resultsWindow(const TFrm_Main& w)
{
    const auto all = w.findChildren<BatchResultsWindow*>();
    return all.isEmpty() ? nullptr : all.last();
}

}  // namespace

// With several rows selected, the menu acts on all of them: one question for a reset naming
// each, their MACs copied, and every command's outcome per module in a results window.
TEST(SeveralModules, TheDeviceMenuActsOnEverySelectedRow)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    showWithOneModuleOfEachKind(f);
    selectRows(w, {0, 1, 2});

    trigger(w, "mni_CopyTheMac");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "02 77 00 00 00 10\r\n02 77 00 00 00 11\r\n02 77 00 00 00 12");

    QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
    trigger(w, "mni_Reset");
    ResetQuestion* q = openQuestion(w);
    ASSERT_TRUE(q);
    // It names the modules it acts on; the old one is counted as left out, with the reason.
    EXPECT_EQ(q->modules().size(), 2u);
    for (const char* part : {"Line 3 press", "Dock gate"})
        EXPECT_TRUE(q->text().contains(QString::fromUtf8(part))) << part;
    EXPECT_FALSE(q->text().contains("02 77 00 00 00 12"));
    EXPECT_TRUE(q->text().contains("1 other selected module(s) are left out")) << q->text().toStdString();
    EXPECT_EQ(sent.count(), 0);  // nothing before the answer
    QTest::mouseClick(child<QPushButton>(q, "btn_ResetOK"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return commandsIn(sent).size() == 2; }, 1000));
    EXPECT_EQ(commandsIn(sent), (QStringList{"11>1500", "11>1901"}));  // the old one is skipped

    // Nobody answers on this loopback subnet: each row ends without an answer, the old module
    // skipped, and the progress line counts them all.
    BatchResultsWindow* results = resultsWindow(w);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->model()->rowCount(), 3);
    for (int r = 0; r < 3; ++r)  // each module's name, as its row in the list gives it
        EXPECT_EQ(results->model()->cellText(r, BatchResultsModel::NameColumn),
                  (QStringList{"Line 3 press", "Dock gate", "old"}[r]));
    ASSERT_TRUE(waitFor([&] { return results->source().finishedCount() == 3; }, 5000));
    const auto& items = results->source().items();
    EXPECT_EQ(items[0].outcome, BatchOutcome::NoAnswer);
    EXPECT_EQ(items[1].outcome, BatchOutcome::NoAnswer);
    EXPECT_EQ(items[2].outcome, BatchOutcome::Skipped);

    // Restart: no question, a results window of its own.
    sent.clear();
    trigger(w, "mni_Restart");
    EXPECT_FALSE(openQuestion(w));
    ASSERT_TRUE(waitFor([&] { return commandsIn(sent).size() == 3; }, 1000));
    EXPECT_EQ(commandsIn(sent), (QStringList{"2>1901", "2>1901", "2>1901"}));
    EXPECT_NE(resultsWindow(w), results);
}
