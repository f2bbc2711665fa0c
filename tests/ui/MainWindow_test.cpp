// SPDX-License-Identifier: GPL-3.0-or-later
// The main window offscreen: its state after start-up, the page switch, the logs of datagrams and
// message codes, the channel switch, the device list's clicks, hover help and settings (its keys:
// Keyboard_test).
#include "MainWindowFixture.h"
#include "EngineLog.h"
#include "SerialTab.h"
#include "SaveController.h"
#include "UiTestSupport.h"
#include "WindowActions.h"

#include "DeviceListView.h"
#include "HoverHelp.h"
#include "UdpDatagrams.h"
#include "Unit_Version.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace p7;
using namespace uitest;

namespace {

// A default-constructed QColor is invalid and equals another invalid one, so it is the expected
// colour of a line logged without a colour of its own.
const QColor Default;

// Finds a menu command by its object name. ADD_FAILURE is used because an ASSERT cannot return
// from a function with a result. The callers use the pointer at once, so a wrong name is reported
// just before the null is dereferenced.
QAction* action(TFrm_Main& w, const char* name)
{
    auto* a = w.findChild<QAction*>(name);
    if (!a)
        ADD_FAILURE() << "no action " << name;
    return a;
}

}  // namespace

TEST(MainWindow, StartsNarrowOnTheNetworkTabWithOneMaroonLineAndNoBinding)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    EXPECT_EQ(w.width(), 447);
    EXPECT_EQ(child<QTabWidget>(&w, "rzpgcntrl_Srch")->currentIndex(), 0);
    EXPECT_EQ(child<QTabWidget>(&w, "rzpgcntrl_Logs")->currentIndex(), 0);
    EXPECT_FALSE(child<QWidget>(&w, "rzpgcntrl_Param")->isVisibleTo(&w));
    EXPECT_EQ(f.opLines(), QStringList{"Operate Via LAN,please leave CFG pin free"});
    EXPECT_EQ(logs(w)->operationLog()->lineColour(0), logcolour::Maroon);
    EXPECT_TRUE(f.hexLines().isEmpty());
    EXPECT_EQ(f.udp.bindingCount(), 0);
    EXPECT_EQ(w.windowTitle(), "NUV-P7 Series V" + QString::fromStdString(GetVersionText()));
}

TEST(MainWindow, ThePageSwitchSizesTheWindowAndSetsTheDeviceMenu)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    struct Case {
        int page;
        int width;
        bool paneShown;
        bool openWeb, restart, firmwareUp, reset;
    } cases[] = {
        {PageXB, 892, true, true, true, true, true},
        {PageXA, 892, true, false, false, false, true},
        {PageXC, 892, true, true, true, true, true},
        {PageNone, 447, false, false, false, true, false},
    };
    auto* pane = child<QTabWidget>(&w, "rzpgcntrl_Param");
    for (const Case& c : cases) {
        w.ShowParamPage(c.page);
        SCOPED_TRACE(c.page);
        EXPECT_EQ(w.width(), c.width);
        EXPECT_EQ(pane->isVisibleTo(&w), c.paneShown);
        if (c.paneShown) {
            EXPECT_EQ(pane->currentIndex(), c.page - 1);
            EXPECT_TRUE(pane->currentWidget()->isVisibleTo(&w));
            for (int i = 0; i < pane->count(); ++i)
                EXPECT_FALSE(pane->isTabVisible(i));
        }
        EXPECT_EQ(action(w, "mni_OpenWeb")->isEnabled(), c.openWeb);
        EXPECT_EQ(action(w, "mni_Restart")->isEnabled(), c.restart);
        EXPECT_EQ(action(w, "mni_FirmwareUp")->isEnabled(), c.firmwareUp);
        EXPECT_EQ(action(w, "mni_Reset")->isEnabled(), c.reset);
        EXPECT_TRUE(action(w, "mni_CopyTheMac")->isEnabled());
        EXPECT_TRUE(action(w, "mni_CopeAllMac")->isEnabled());
        EXPECT_FALSE(action(w, "mniReadTheParam")->isVisible());
    }
    // Any other code changes nothing.
    w.ShowParamPage(PageXB);
    w.ShowParamPage(7);
    EXPECT_EQ(shownPage(w), PageXB);
    EXPECT_EQ(w.width(), 892);
}

// A page is built when first shown, in the language of the moment, with the save buttons of the
// channel chosen last connected and shown.
TEST(MainWindow, APageIsBuiltWhenFirstShownWithItsTextsAndTheChannelsSaveButtons)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    for (int page : {PageXA, PageXB, PageXC})
        EXPECT_EQ(paramPane(w)->builtPage(page), nullptr) << page;
    EXPECT_EQ(w.findChild<QWidget*>("btn_XBComSet"), nullptr);

    emit child<QTabWidget>(&w, "rzpgcntrl_Srch")->tabBar()->tabBarClicked(1);
    w.ShowParamPage(PageXB);
    ASSERT_NE(paramPane(w)->builtPage(PageXB), nullptr);
    EXPECT_EQ(paramPane(w)->builtPage(PageXB)->objectName(), "rztbsht_XC");
    EXPECT_EQ(paramPane(w)->builtPage(PageXA), nullptr);
    EXPECT_EQ(paramPane(w)->builtPage(PageXC), nullptr);
    EXPECT_EQ(paramPane(w)->tabText(1), QString::fromUtf8("XB串口网络"));
    EXPECT_EQ(child<QLabel>(&w, "lbl_StaticIP")->text(), "ModuleStaticIP ★");
    EXPECT_TRUE(child<QPushButton>(&w, "btn_XBComSet")->isVisibleTo(&w));
    EXPECT_FALSE(child<QPushButton>(&w, "btn_XBNetSet")->isVisibleTo(&w));
    // Connected: without a serial read the save only says so.
    const qsizetype lines = f.opLines().size();
    QTest::mouseClick(child<QPushButton>(&w, "btn_XBComSet"), Qt::LeftButton);
    EXPECT_EQ(f.opLines().size(), lines + 1);
    EXPECT_EQ(logs(w)->operationLog()->lineColour(static_cast<int>(lines)), logcolour::Red);

    emit child<QTabWidget>(&w, "rzpgcntrl_Srch")->tabBar()->tabBarClicked(0);
    w.ShowParamPage(PageXB);
    EXPECT_FALSE(child<QPushButton>(&w, "btn_XBComSet")->isVisibleTo(&w));
    EXPECT_TRUE(child<QPushButton>(&w, "btn_XBNetSet")->isVisibleTo(&w));
    // Without a selected row the network save hides the pane and names no target.
    QTest::mouseClick(child<QPushButton>(&w, "btn_XBNetSet"), Qt::LeftButton);
    EXPECT_EQ(shownPage(w), PageNone);
    EXPECT_EQ(f.opLines().last(), " Please select the module in the search list.");
}

TEST(MainWindow, DatagramsAreLoggedAsHeaderLengthAndMaskedHex)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    const Bytes command = *udp::BuildCommand(CmdReadParam, "001A2B3C4D5E", "admin", "admin");
    const Bytes baseWrite = *udp::BuildFramedWrite(CmdWriteBase, "001A2B3C4D5E", "admin", "admin",
                                                   Bytes(BaseBlockLen, 0x31));
    Bytes reply(ParamReplyLen, 0x32);
    logs(*f.window)->clearBoth();

    w.findChild<EngineLog*>()->UdpRawSent(command, "255.255.255.255", "10.77.1.1", 1500, 50000);
    w.findChild<EngineLog*>()->UdpRawSent(baseWrite, "255.255.255.255", "10.77.1.1", 1500, 50000);
    w.findChild<EngineLog*>()->UdpRawReceived(reply, "10.77.1.10", "10.77.1.1", 1500, 50000);

    const QStringList hex = f.hexLines();
    ASSERT_EQ(hex.size(), 12);
    LogView* log = logs(w)->dataStreamLog();
    const struct {
        int line;
        QString text;
        QColor colour;
    } expected[] = {
        {0, "", Default},
        {1, QString::fromUtf8("[ 10.77.1.1 : 50000 ] → [ 255.255.255.255 : 1500 ]"), logcolour::Blue},
        {2, "[ Length : 22 ]", logcolour::Blue},
        {6, "[ Length : 89 ]", logcolour::Blue},
        {9, QString::fromUtf8("[ 10.77.1.1 : 50000 ] ← [ 10.77.1.10 : 1500 ]"), logcolour::Green},
        {10, "[ Length : 130 ]", logcolour::Green},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(hex[e.line], e.text) << e.line;
        EXPECT_EQ(log->lineColour(e.line), e.colour) << e.line;
    }
    EXPECT_EQ(hex[3].count("**"), 6);   // login password, bytes 15-20
    EXPECT_EQ(hex[7].count("**"), 12);  // and the module's password, bytes 64-69
    EXPECT_EQ(hex[11].count("**"), 6);  // the reply's password, bytes 43-48
    EXPECT_EQ(log->lineColour(3), Default);
    // Each sent datagram adds one green line to the operation log.
    EXPECT_EQ(f.opLines(), (QStringList{" Data has been sent", " Data has been sent"}));
    EXPECT_EQ(logs(w)->operationLog()->lineColour(1), logcolour::Green);
}

TEST(MainWindow, EveryMessageCodeHasItsLineColourAndEffect)
{
    const struct {
        int code;
        QString text;
        QString line;  // empty: nothing is written
        QColor colour;
    } cases[] = {
        {MsgSearchSent, "", "Click device can read the parameters, right-click Device list show more", logcolour::Green},
        {MsgCheckErr, "5A", " Check Error: it should be: 5A", logcolour::Red},
        {MsgAck, "ACK", " ACK.", logcolour::Green},
        {MsgOtherErr, "Other Error", " Other Error.", logcolour::Red},
        {MsgPswdErr, "x", " UsrName or Password Error!", logcolour::Red},
        {MsgPortInUse, "port is used", "1500 Port In Use!", logcolour::Red},
        {MsgIncompatible, "Read W2/T38", "This program is only used for P7 Series", logcolour::Red},
        {MsgUnknownLen, "7", " Receive unknown,length is: 7", logcolour::Red},
        {12345, "what", "", Default},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        MainWindowFixture f;
        TFrm_Main& w = *f.window;
        w.ShowParamPage(PageXB);
        logs(w)->clearBoth();
        // A module's verdict comes with the request it answers; every other code as a message.
        if (IsVerdictCode(c.code))
            w.findChild<EngineLog*>()->UdpVerdict(1, {}, {c.code, c.text, std::nullopt});
        else
            w.findChild<EngineLog*>()->UdpMessage(c.code, c.text);
        const QStringList lines = f.opLines();
        if (c.line.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty());
        } else {
            ASSERT_EQ(lines, QStringList{c.line});
            EXPECT_EQ(logs(w)->operationLog()->lineColour(0), c.colour);
        }
        EXPECT_EQ(shownPage(w), c.code == MsgIncompatible ? PageNone : PageXB);
        auto* box = w.findChild<QMessageBox*>("box_PortInUse");
        EXPECT_EQ(box != nullptr, c.code == MsgPortInUse);
        if (box) {
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->text(), c.line);
            box->accept();
        }
    }
}

TEST(MainWindow, TheChannelSwitchWritesItsHintAndHidesThePane)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    auto* tabs = child<QTabWidget>(&w, "rzpgcntrl_Srch");
    w.ShowParamPage(PageXB);
    emit tabs->tabBar()->tabBarClicked(1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(shownPage(w), PageNone);
    w.ShowParamPage(PageXA);
    emit tabs->tabBarClicked(0);
    emit tabs->tabBar()->tabBarClicked(0);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(shownPage(w), PageNone);
    const QStringList lines = f.opLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], "Operate Via COM,please connect CFG to GND");
    EXPECT_EQ(lines[2], "Operate Via LAN,please leave CFG pin free");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(logs(w)->operationLog()->lineColour(i), logcolour::Maroon);
}

TEST(MainWindow, TheDeviceListKeepsEveryAnswerInArrivalOrder)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    for (const RowSpec& r : {RowSpec{"10.77.1.20", QString::fromUtf8("模块"), "00 11 22 33 44 12", "2005", KindXB, 0},
                             RowSpec{"10.77.2.20", QString::fromUtf8("模块"), "00 11 22 33 44 12", "2005", KindXB, 1},
                             RowSpec{"10.77.1.30", "old", "00 11 22 33 44 30", "2001", KindNone, 0}})
        emit f.udp.OnDeviceFound(moduleOf(w, r));
    DeviceListModel* model = deviceList(w)->deviceModel();
    EXPECT_EQ(model->rowCount(), 0);  // rows arrive in batches
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 3; }));
    const QStringList expected[] = {
        {"10.77.1.20", QString::fromUtf8("模块"), "00 11 22 33 44 12", "2005", "2", "192.0.2.1"},
        {"10.77.2.20", QString::fromUtf8("模块"), "00 11 22 33 44 12", "2005", "2", "192.0.2.2"},
        {"10.77.1.30", "old", "00 11 22 33 44 30", "2001", "0", "192.0.2.1"},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < DeviceListModel::ColumnCount; ++c)
            EXPECT_EQ(model->index(r, c).data().toString(), expected[r][c]) << r << "," << c;
    EXPECT_TRUE(deviceList(w)->isColumnHidden(DeviceListModel::ColFlag));
    EXPECT_TRUE(deviceList(w)->isColumnHidden(DeviceListModel::ColIpIndex));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Device IP");
}

TEST(MainWindow, ClicksOnAnIncompatibleRowAndOnEmptySpace)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    addRows(w, {{"10.77.1.30", "old", "00 11 22 33 44 30", "2001", KindNone, 0}});
    QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
    w.ShowParamPage(PageXB);
    logs(w)->clearBoth();
    clickRow(w, 0);
    EXPECT_EQ(shownPage(w), PageNone);
    // The module is of the series; its firmware is too old, and the line says what helps.
    EXPECT_EQ(f.opLines(), (QStringList{"Read [ Mac : 00 11 22 33 44 30 ]",
                                        " The module's firmware version 2001 is older than 2002, the oldest this "
                                        "program configures: upgrade its firmware first (device menu > Firmware "
                                        "upgrade)."}));
    EXPECT_EQ(logs(w)->operationLog()->lineColour(1), logcolour::Red);
    EXPECT_EQ(sent.count(), 0);

    // Empty space below the rows: the selection goes, the pane hides, nothing is written.
    w.ShowParamPage(PageXB);
    logs(w)->clearBoth();
    QTest::mouseClick(deviceList(w)->viewport(), Qt::LeftButton, {}, QPoint(50, 140));
    EXPECT_EQ(deviceList(w)->selectedRow(), -1);
    EXPECT_EQ(shownPage(w), PageNone);
    EXPECT_TRUE(f.opLines().isEmpty());
}

TEST(MainWindow, HoverHelpOffLeavesNoTooltipAndOnBringsThemBack)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    // Counts the widgets under the window that have a tooltip. Comparing counts before and after
    // shows that none was lost, without listing them.
    auto tooltips = [&w] {
        int n = 0;
        for (QWidget* c : w.findChildren<QWidget*>())
            n += c->toolTip().isEmpty() ? 0 : 1;
        return n;
    };
    const int shown = tooltips();
    EXPECT_GT(shown, 0);
    EXPECT_EQ(child<QWidget>(&w, "btn_Search")->toolTip(),
              QString::fromStdString(GetLangText("lang_H_btn_Search")));
    QAction* hint = action(w, "mni_Hint");
    // trigger() flips the action, so the rest of the test makes sense only if hover help starts
    // out on.
    ASSERT_TRUE(hint->isChecked());
    hint->trigger();
    EXPECT_FALSE(hint->isChecked());
    EXPECT_EQ(tooltips(), 0);
    hint->trigger();
    EXPECT_EQ(tooltips(), shown);
}

// Runs each remembered port with and without a visit to the serial tab, then closes the window and
// reads the settings back to see which port was kept.
TEST(MainWindow, ThePortListIsReadOnTheSerialTabAndTheRememberedPortSavedWithoutIt)
{
    const struct {
        const char* remembered;
        bool visitSerialTab;
        std::string saved;  // without the tab; a port the system does not offer is not kept
    } cases[] = {{"/dev/null", false, "/dev/null"},
                 {"/dev/null", true, "/dev/null"},
                 {"/dev/p7-no-such-port", false, ""},
                 {"/dev/p7-no-such-port", true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.remembered) + (c.visitSerialTab ? ", serial tab" : ""));
        // Each case starts from its own settings file, so a port saved by one case is not read by
        // the next.
        MainWindowFixture f(QByteArray("[System]\r\nLanguage=0\r\nLocalCom=") + c.remembered + "\r\n");
        TFrm_Main& w = *f.window;
        auto* ports = child<QComboBox>(&w, "cbb_SelectCom");
        EXPECT_EQ(ports->count(), 0);  // walking the system's ttys is left out of the start
        // Starts from the table and changes only for the missing port after a visit to the tab.
        // There the first port on offer is expected instead, or still an empty text on a machine
        // that offers none.
        std::string expected = c.saved;
        if (c.visitSerialTab) {
            emit child<QTabWidget>(&w, "rzpgcntrl_Srch")->tabBar()->tabBarClicked(1);
            // The tab selects the first port when the remembered one is not offered.
            if (expected.empty() && ports->count() > 0)
                expected = ports->itemText(0).toStdString();
            EXPECT_EQ(ports->currentText().toStdString(), expected);
        }
        // Closing writes the settings, so it has to come before the file is read back.
        w.close();
        EXPECT_EQ(f.cfg->LoadSettings().LocalCom, expected);
    }
}

TEST(MainWindow, SettingsAreReadAtStartAndWrittenAtClose)
{
    MainWindowFixture f("[System]\r\nLanguage=5\r\nRealTimeHelp=0\r\nCustom=1\r\nXNum=7\r\n"
                        "LocalCom=/dev/null\r\nFoo=bar\r\n");
    TFrm_Main& w = *f.window;
    EXPECT_EQ(w.windowTitle().left(9), QString::fromUtf8("NUV-P7 系列"));
    EXPECT_TRUE(action(w, "mni_Cn")->isChecked());
    EXPECT_FALSE(action(w, "mni_En")->isChecked());
    EXPECT_FALSE(action(w, "mni_Hint")->isChecked());
    EXPECT_FALSE(HoverHelpOn());
    for (const char* hidden : {"mni_About", "mni_Up", "mni_WorkOrder"})
        EXPECT_FALSE(action(w, hidden)->isVisible()) << hidden;
    // XNum 7 is not a model: XA.
    EXPECT_EQ(w.findChild<SerialTab*>()->model(), KindXA);

    f.udp.setLogin({"tech", FactoryLoginPassword()});
    w.close();
    const TSettings saved = f.cfg->LoadSettings();
    EXPECT_TRUE(saved.Language);
    EXPECT_FALSE(saved.RealTimeHelp);
    EXPECT_EQ(saved.XNum, 1);
    QFile file(f.dir.filePath("P7Cfg.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("UserName=tech\r\n"));
    EXPECT_TRUE(text.contains("Custom=1"));  // read, never written, kept
    EXPECT_TRUE(text.contains("Foo=bar"));
    EXPECT_FALSE(text.contains("Password=admin"));
    SetHoverHelpOn(true);
}

TEST(MainWindow, TheDataStreamLogFollowsUnlessScrolledUpAndTakesFocusOnHover)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    LogView* hex = logs(w)->dataStreamLog();
    for (int i = 0; i < 200; ++i)
        logs(w)->LogHexPlain(QString::number(i));
    hex->flush();
    QScrollBar* bar = hex->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(0);  // the user scrolled up to read: the view stays there
    logs(w)->LogHexPlain("more");
    hex->flush();
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(bar->maximum());  // back at the end: it follows again
    logs(w)->LogHexPlain("last");
    hex->flush();
    EXPECT_EQ(bar->value(), bar->maximum());

    child<QTabWidget>(&w, "rzpgcntrl_Logs")->setCurrentIndex(1);
    deviceList(w)->setFocus();
    QTest::mouseMove(hex->viewport(), QPoint(20, 20));
    EXPECT_TRUE(uitest::waitFor([&] { return hex->hasFocus(); }, 1000));
    QTest::mouseMove(deviceList(w)->viewport(), QPoint(20, 20));
    EXPECT_TRUE(uitest::waitFor([&] { return deviceList(w)->hasFocus(); }, 1000));
}

TEST(MainWindow, AReadFillsThePageOnlyForTheChosenModuleUnlessItCameOverSerial)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    addRows(w, {{"10.77.1.10", "a", "00 11 22 33 44 01", "2005", KindXB, 0}});
    TBaseParam base;
    base.UserMAC = "00 11 22 33 44 02";
    base.ModName = "other";
    TPortParam port;
    port.BaudRate = 9600;
    port.DataBits = 8;
    port.Parity = 1;
    port.StopBits = 1;
    port.FlowControl = 1;

    // A reply that no read of this window awaits fills nothing.
    bindInLoopback(f.udp);
    ParamReply reply;
    reply.base = base;
    reply.port = port;
    reply.bytes = Bytes(ParamReplyLen, 0);
    reply.kind = KindXB;
    saves(w)->UdpReadReply(0, {}, reply);
    clickRow(w, 0);
    const RequestId read = saves(w)->pendingRead();
    ASSERT_NE(read, 0u);
    logs(w)->clearBoth();
    saves(w)->UdpReadReply(read + 1, {}, reply);  // another request's
    EXPECT_EQ(shownPage(w), PageNone);
    EXPECT_TRUE(f.opLines().isEmpty());
    EXPECT_EQ(saves(w)->pageSource().channel, PageSource::Channel::None);

    // The same reply over the serial line is shown.
    saves(w)->serialParams(base, {port});
    EXPECT_EQ(shownPage(w), PageXB);
    EXPECT_EQ(child<QLineEdit>(&w, "edt_ModName")->text(), "other");
    EXPECT_EQ(f.opLines(), QStringList{"Read OK "});
    EXPECT_EQ(saves(w)->pageSource().channel, PageSource::Channel::Serial);

    // The reply to the read is shown, and remembered as the module's.
    base.ModName = "mine";
    answerRead(w, base, port);
    EXPECT_EQ(child<QLineEdit>(&w, "edt_ModName")->text(), "mine");
    EXPECT_EQ(saves(w)->pageSource().channel, PageSource::Channel::Network);
    EXPECT_EQ(saves(w)->pageSource().mac.compact(), "001122334401");
}

TEST(MainWindow, SavesWithoutATargetOrWithoutTheirOwnReadSendNothing)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
    // A network save with no row: the red no-target line and the pane hidden.
    w.ShowParamPage(PageXB);
    logs(w)->clearBoth();
    QTest::mouseClick(child<QPushButton>(&w, "btn_XBNetSet"), Qt::LeftButton);
    EXPECT_EQ(shownPage(w), PageNone);
    EXPECT_EQ(f.opLines(), QStringList{" Please select the module in the search list."});
    EXPECT_EQ(logs(w)->operationLog()->lineColour(0), logcolour::Red);

    // A row whose module never answered the read: the page is not its own.
    addRows(w, {{"10.77.1.10", "a", "00 11 22 33 44 01", "2005", KindXB, 0}});
    clickRow(w, 0);
    w.ShowParamPage(PageXB);
    logs(w)->clearBoth();
    QTest::mouseClick(child<QPushButton>(&w, "btn_XBNetSet"), Qt::LeftButton);
    EXPECT_EQ(f.opLines().size(), 1);
    EXPECT_EQ(logs(w)->operationLog()->lineColour(0), logcolour::Red);

    // The XC button with an XB row: nothing sent, and a line saying the page is not the row's.
    w.ShowParamPage(PageXC);
    logs(w)->clearBoth();
    QTest::mouseClick(child<QPushButton>(&w, "btn_XCNetSet"), Qt::LeftButton);
    EXPECT_EQ(f.opLines(), QStringList{" The page does not show the selected module's parameters: click the "
                                       "module to read it first."});
    waitFor(20);
    EXPECT_EQ(sent.count(), 0);  // the service has no binding here: not even the read left

    // A serial save before a serial read: a red line asking for the read.
    emit child<QTabWidget>(&w, "rzpgcntrl_Srch")->tabBar()->tabBarClicked(1);
    w.ShowParamPage(PageXB);
    logs(w)->clearBoth();
    QTest::mouseClick(child<QPushButton>(&w, "btn_XBComSet"), Qt::LeftButton);
    EXPECT_EQ(f.opLines(), QStringList{" Please read the parameters over the serial port before saving."});
}
