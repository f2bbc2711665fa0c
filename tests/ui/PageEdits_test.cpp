// SPDX-License-Identifier: GPL-3.0-or-later
// Edits kept: a read that would replace a page the user has changed asks first (Save, Discard,
// Cancel, Cancel the default), and the device menu never reads a row over unsaved edits. Bad
// values are shown where they are: every refused field of a save at once, framed, with the focus
// on the first and a line saying what the field takes.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "WindowActions.h"

#include "DeviceListView.h"
#include "EditsQuestion.h"
#include "FieldMarks.h"
#include "PageEdits.h"
#include "ProgramStyle.h"
#include "QtBytes.h"
#include "UdpDatagrams.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace p7;
using namespace uitest;

namespace {

class UnsavedEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramFont();
        w().show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        bindInLoopback(f.udp);
        // Nobody answers here: a save's steps and waits are short.
        f.udp.setAnswerWaitMs(50);
        f.udp.setStepSpacingMs(5);
        addRows(w(), {{"10.77.1.10", "first", "00 1A 2B 3C 4D 01", "2005"},
                      {"10.77.1.11", "second", "00 1A 2B 3C 4D 02", "2005"}});
        base.ModName = "first";
        base.AddrType = AddrTypeStatic;  // the static address is a field the save converts
        base.StaticIP = "10.77.1.10";
        base.SubnetMask = "255.255.255.0";
        base.GatewayIP = "10.77.1.1";
        base.UserMAC = "00 1A 2B 3C 4D 01";
        port.BaudRate = 9600;
        port.DataBits = 8;
        port.Parity = 1;
        port.StopBits = 1;
        port.FlowControl = 1;
        port.RemoteAddr = "10.77.1.2";
        // The first module's page, read.
        clickRow(w(), 0);
        answerRead(w(), base, port);
        ASSERT_EQ(shownPage(w()), PageXB);
        ASSERT_FALSE(w().findChild<PageEdits*>()->hasUnsavedEdits());
    }
    TFrm_Main& w() { return *f.window; }
    EditsQuestion* question() { return w().findChild<PageEdits*>()->openQuestion(); }
    int writesIn(const QSignalSpy& sent) const
    {
        int writes = 0;
        for (const QList<QVariant>& args : sent)
            writes += args[0].value<Bytes>().size() > udp::CommandLen ? 1 : 0;
        return writes;
    }

    MainWindowFixture f;
    TBaseParam base;
    TPortParam port;
};

// Each answer of the question: what is sent and what the page and the list show after it.
TEST_F(UnsavedEdits, AClickOnAnotherRowAsksOnceAndEachAnswerDoesWhatItSays)
{
    const struct {
        const char* button;
        int reads;     // of the clicked row
        bool writes;   // to the page's module (its first block goes at once)
        int selected;  // the row selected after the answer
    } cases[] = {
        {"btn_EditsCancel", 0, false, 0},
        {"btn_EditsDiscard", 1, false, 1},
        // The save reads the page's module again before it writes; none answers here, so
        // nothing is written over a module the save could not read.
        {"btn_EditsSave", 2, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        clickRow(w(), 0);
        answerRead(w(), base, port);
        typeInto(&w(), "edt_ModName", "edited");
        ASSERT_TRUE(w().findChild<PageEdits*>()->hasUnsavedEdits());
        waitFor(30);  // the read of the click above goes out paced
        QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);

        clickRow(w(), 1);
        clickRow(w(), 1);  // asked once: a second click while it is open adds nothing
        ASSERT_TRUE(question());
        EXPECT_TRUE(question()->isVisible());
        EXPECT_EQ(question()->defaultButton()->objectName(), "btn_EditsCancel");
        EXPECT_TRUE(question()->text().contains("00 1A 2B 3C 4D 01")) << question()->text().toStdString();
        EXPECT_EQ(readsIn(sent), 0);
        QTest::mouseClick(child<QPushButton>(question(), c.button), Qt::LeftButton);
        waitFor(30);
        EXPECT_EQ(readsIn(sent), c.reads);
        EXPECT_EQ(writesIn(sent) > 0, c.writes);
        EXPECT_EQ(deviceList(w())->selectedRow(), c.selected);
        if (c.reads == 0) {
            EXPECT_EQ(child<QLineEdit>(&w(), "edt_ModName")->text(), "edited");  // the edits are where they were
            EXPECT_FALSE(saves(w())->pageIsOtherModules());
        }
        // Back to the first module's page for the next case, with nothing waiting.
        w().findChild<PageEdits*>()->pageSettled();
        ASSERT_TRUE(waitFor([&] { return !saves(w())->pendingSave(); },
                            8000));
    }
}

// Save Config with no row selected would hide a page holding edits: it asks first, as a row
// change does. Cancel keeps the page (its row selected again), Discard hides it, Save goes to the
// page's own module (which it reads again first).
TEST_F(UnsavedEdits, SaveConfigWithNoRowSelectedAsksBeforeTheEditsAreThrownAway)
{
    const struct {
        const char* button;
        bool pageShown;  // after the answer
        int reads;       // of the page's module
        int selected;    // the row selected after the answer (-1: none)
    } cases[] = {
        {"btn_EditsCancel", true, 0, 0},
        {"btn_EditsSave", true, 1, 0},
        {"btn_EditsDiscard", false, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        clickRow(w(), 0);
        answerRead(w(), base, port);
        typeInto(&w(), "edt_ModName", "edited");
        ASSERT_TRUE(w().findChild<PageEdits*>()->hasUnsavedEdits());
        ASSERT_TRUE(waitFor([&] { return !saves(w())->pendingSave(); }, 8000));
        waitFor(30);
        deviceList(w())->selectionModel()->clearSelection();
        QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
        QTest::mouseClick(child<QPushButton>(&w(), "btn_XBNetSet"), Qt::LeftButton);
        ASSERT_TRUE(question()) << "no question before the edits go";
        EXPECT_EQ(shownPage(w()), PageXB);
        QTest::mouseClick(child<QPushButton>(question(), c.button), Qt::LeftButton);
        waitFor(30);
        EXPECT_EQ(shownPage(w()) == PageXB, c.pageShown);
        EXPECT_EQ(readsIn(sent), c.reads);
        EXPECT_EQ(writesIn(sent), 0);  // nobody answers the save's read here: nothing is written blind
        EXPECT_EQ(deviceList(w())->selectedRow(), c.selected);
        if (c.pageShown)
            EXPECT_EQ(child<QLineEdit>(&w(), "edt_ModName")->text(), "edited");
        w().findChild<PageEdits*>()->pageSettled();
        ASSERT_TRUE(waitFor([&] { return !saves(w())->pendingSave(); }, 8000));
    }
}

// Without edits a click reads at once; with edits the device menu reads nothing, on the page's
// row or on another.
TEST_F(UnsavedEdits, NoQuestionWithoutEditsAndTheDeviceMenuNeverReadsOverEdits)
{
    QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
    clickRow(w(), 1);
    EXPECT_FALSE(question());
    waitFor(20);
    EXPECT_EQ(readsIn(sent), 1);

    clickRow(w(), 0);
    answerRead(w(), base, port);
    typeInto(&w(), "edt_ModName", "kept");
    waitFor(30);  // the read of the click above goes out paced
    sent.clear();
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        selectRow(w(), row);
        emit deviceList(w())->contextMenuWanted(deviceList(w())->mapToGlobal(QPoint(5, 5)));
        deviceMenu(w())->hide();
        waitFor(20);
        EXPECT_EQ(readsIn(sent), 0);
        EXPECT_FALSE(question());
        EXPECT_EQ(child<QLineEdit>(&w(), "edt_ModName")->text(), "kept");
    }
    // Enter on the other row asks as a click does.
    QTest::keyClick(deviceList(w()), Qt::Key_Return);
    ASSERT_TRUE(question());
    QTest::keyClick(question(), Qt::Key_Escape);  // Cancel
    EXPECT_FALSE(question());
    EXPECT_EQ(deviceList(w())->selectedRow(), 0);
}

// Refused values, alone or together: one red line per field naming what it takes, each field
// framed until it is changed, the focus on the first, nothing sent.
TEST_F(UnsavedEdits, EveryRefusedValueOfASaveIsMarkedAndSaysWhatItsFieldTakes)
{
    const struct {
        std::vector<std::pair<const char*, const char*>> typed;  // edit, text
        QStringList lines;
    } cases[] = {
        {{{"edt_HTTPServerPort", "70000"}},
         {" Invalid value, nothing sent: HTTP Port — a whole number from 0 to 65535"}},
        {{{"edt_StaticIP", "10.77.1"}, {"edt_LocalPort0", "x"}, {"edt_RemotePort0", "65536"}},
         {" Invalid value, nothing sent: ModuleStaticIP — an IPv4 address, four numbers from 0 to 255 such as "
          "192.168.1.10; not 0.0.0.0, loopback, multicast or reserved, nor the network or broadcast address of its subnet",
          " Invalid value, nothing sent: Local Port — a whole number from 0 to 65535",
          " Invalid value, nothing sent: Remote Port — a whole number from 0 to 65535"}},
        // Addresses that convert but no module can hold: framed the same way, with the rule.
        {{{"edt_StaticIP", "10.77.1.255"}},
         {" Invalid value, nothing sent: ModuleStaticIP — an IPv4 address, four numbers from 0 to 255 such as "
          "192.168.1.10; not 0.0.0.0, loopback, multicast or reserved, nor the network or broadcast address of its subnet"}},
        {{{"edt_GatewayIP", "10.77.2.1"}},
         {" Invalid value, nothing sent: Gateway — an IPv4 address, four numbers from 0 to 255 such as 192.168.1.1, "
          "inside the module's subnet and neither its network nor broadcast address nor the module's own"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.join('|').toStdString());
        clickRow(w(), 0);
        answerRead(w(), base, port);
        for (const auto& [edit, text] : c.typed)
            typeInto(&w(), edit, QString::fromLatin1(text));
        waitFor(120);  // the engine's own read, answered above by hand, ends (its wait is 50 ms)
        logs(w())->clearBoth();
        QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
        QTest::mouseClick(child<QPushButton>(&w(), "btn_XBNetSet"), Qt::LeftButton);
        waitFor(20);
        EXPECT_EQ(sent.count(), 0);
        EXPECT_EQ(f.opLines(), c.lines) << f.opLines().join('\n').toStdString();
        for (const auto& [edit, text] : c.typed)
            EXPECT_TRUE(child<QLineEdit>(&w(), edit)->property(BadValueProperty).toBool()) << edit;
        EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(&w(), c.typed.front().first));
        EXPECT_FALSE(child<QLineEdit>(&w(), "edt_ModName")->property(BadValueProperty).toBool());
        // A change of the field takes its mark away; the others keep theirs.
        typeInto(&w(), c.typed.front().first, "80");
        EXPECT_FALSE(child<QLineEdit>(&w(), c.typed.front().first)->property(BadValueProperty).toBool());
        if (c.typed.size() > 1)
            EXPECT_TRUE(child<QLineEdit>(&w(), c.typed.back().first)->property(BadValueProperty).toBool());
        w().findChild<PageEdits*>()->pageSettled();
    }
}

}  // namespace
