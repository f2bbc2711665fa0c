// SPDX-License-Identifier: GPL-3.0-or-later
// The language switch and hover help across the program's four windows: sample texts of each
// window in both languages, the stars, list selections kept, the upgrade status line turned into
// the other language, the language saved at once, a switch while a dialog is open.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"

#include "AssignAddressesDialog.h"
#include "HoverHelp.h"
#include "Unit_About.h"
#include "Unit_Pswd.h"
#include "Unit_Version.h"
#include "frmUpgrade.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace p7;
using namespace uitest;

namespace {

QString textOf(QObject* o)
{
    if (auto* a = qobject_cast<QAction*>(o))
        return a->text();
    if (auto* m = qobject_cast<QMenu*>(o))
        return m->title();
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(o))
        return g->title();
    return {};
}

void switchTo(TFrm_Main& w, bool chinese)
{
    w.findChild<QAction*>(chinese ? "mni_Cn" : "mni_En")->trigger();
}

}  // namespace

TEST(LanguageSwitch, EveryWindowTakesTheNewLanguage)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    const QString version = QString::fromStdString(GetVersionText());
    struct Sample {
        QWidget* window;
        const char* control;  // nullptr: the window's title
        const char* en;
        const char* cn;
    };
    const Sample samples[] = {
        {&w, nullptr, "NUV-P7 Series V", "NUV-P7 系列 V"},
        {&w, "mni_File", "File", "文件"},
        {&w, "mni_OpenWeb", "OpenWeb", "打开网页"},
        {&w, "btn_Search", "Search Device", "搜索设备"},
        {&w, "btn_XCNetSet", "Save Config", "保存参数"},
        {&w, "btn_ComSet", "Save Config", "保存参数"},
        {&w, "grp_ComParamXC", "Port Param", "端口设置"},
        {&w, "lbl_StaticIP", "ModuleStaticIP ★", "模块静态IP ★"},
        {&w, "lbl_SubnetMaskXC", "SubnetMask ★", "子网掩码 ★"},
        {&w, "lbl_Mask", "SubnetMask", "子网掩码"},  // no star on the XA page
        {&w, "lbl_DeIP", "Destination IP", "连接目标IP"},
        {&f.windows->about(), nullptr, "About", "关于"},
        {&f.windows->about(), "btn_About_Yes", "OK", "确 认"},
        {&f.windows->pswd(), nullptr, "User config", "用户名密码设置"},
        {&f.windows->pswd(), "btn_OK", "OK", "确定"},
        {&f.windows->upgrade(), nullptr, "Firmware Upgrade", "固件升级"},
        {&f.windows->upgrade(), "btn_Program", "Program", "升 级"},
    };
    // The XA and XC pages built before the first switch, the XB page after it: a page built
    // later comes in the language of the moment.
    paramPane(w)->xaPage();
    paramPane(w)->xcPage();
    for (bool chinese : {true, false, true}) {
        switchTo(w, chinese);
        paramPane(w)->xbPage();
        EXPECT_EQ(w.findChild<QAction*>("mni_Cn")->isChecked(), chinese);
        EXPECT_EQ(w.findChild<QAction*>("mni_En")->isChecked(), !chinese);
        for (const Sample& s : samples) {
            const QString expected = QString::fromUtf8(chinese ? s.cn : s.en);
            if (!s.control) {
                const QString title = s.window->windowTitle();
                EXPECT_EQ(title, s.window == &w ? expected + version : expected);
                continue;
            }
            QObject* o = s.window->findChild<QObject*>(s.control);
            if (!o)
                o = deviceMenu(w)->findChild<QObject*>(s.control);
            ASSERT_TRUE(o) << s.control;
            EXPECT_EQ(textOf(o), expected) << s.control << (chinese ? " zh" : " en");
        }
        // The page captions are never translated.
        EXPECT_EQ(child<QTabWidget>(&w, "rzpgcntrl_Param")->tabText(1), QString::fromUtf8("XB串口网络"));
    }
}

// Each window retranslates itself when the switch reaches it: one opened before the switch, one
// opened after it (made in the language of the moment), and the menu items of the window's parts.
TEST(LanguageSwitch, WindowsOpenedBeforeAndAfterTheSwitchAndThePartsTakeIt)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.findChild<QAction*>("mni_History")->trigger();
    auto* history = child<QDialog>(&w, "frm_History");
    ASSERT_TRUE(history->isVisible());
    EXPECT_EQ(history->windowTitle(), "Change history");
    switchTo(w, true);
    EXPECT_EQ(history->windowTitle(), QString::fromUtf8("修改记录"));
    QTest::mouseClick(child<QPushButton>(&w, "btn_SearchRange"), Qt::LeftButton);
    auto* range = child<QDialog>(&w, "dlg_RangeSearch");
    ASSERT_TRUE(range->isVisible());
    EXPECT_EQ(range->windowTitle(), QString::fromUtf8("搜索地址"));
    struct Item {
        const char* name;
        const char* en;
        const char* cn;
    };
    const Item items[] = {
        {"mni_History", "Change history…", "修改记录…"},          // HistoryAction
        {"mni_SetLogin", "Set login…", "设置用户名密码…"},         // FreshActions
        {"mni_DevApplyProfile", "Apply profile…", "应用配置文件…"},  // ModuleActions
        {"mni_SaveLog", nullptr, nullptr},                           // LogSaver: changes, below
    };
    QStringList saveLog;
    for (bool chinese : {true, false}) {
        switchTo(w, chinese);
        EXPECT_EQ(history->windowTitle(), chinese ? QString::fromUtf8("修改记录") : "Change history");
        EXPECT_EQ(range->windowTitle(), chinese ? QString::fromUtf8("搜索地址") : "Search addresses");
        for (const Item& i : items) {
            QAction* a = w.findChild<QAction*>(i.name);
            if (!a)
                a = deviceMenu(w)->findChild<QAction*>(i.name);
            ASSERT_TRUE(a) << i.name;
            if (i.en)
                EXPECT_EQ(a->text(), QString::fromUtf8(chinese ? i.cn : i.en)) << i.name;
            else
                saveLog << a->text();
        }
    }
    EXPECT_NE(saveLog[0], saveLog[1]);
    history->close();
    range->close();
}

// The About box, credentials dialog and upgrade window are not made before they are wanted;
// made after a switch, each comes in the language of the moment and follows the next switch.
TEST(LanguageSwitch, TheSecondaryWindowsAreMadeWhenWantedInTheLanguageOfTheMoment)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    EXPECT_FALSE(w.findChild<TFrm_About*>());
    EXPECT_FALSE(w.findChild<TFrm_Pswd*>());
    EXPECT_FALSE(w.findChild<Tfrm_Upgrade*>());
    switchTo(w, true);
    w.findChild<QAction*>("mni_About")->trigger();
    auto* about = w.findChild<TFrm_About*>();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), QString::fromUtf8("关于"));
    about->hide();
    w.findChild<QAction*>("mni_Pswd")->trigger();
    auto* pswd = w.findChild<TFrm_Pswd*>();
    ASSERT_TRUE(pswd);
    EXPECT_EQ(pswd->windowTitle(), QString::fromUtf8("用户名密码设置"));
    pswd->hide();
    EXPECT_EQ(f.windows->upgrade().windowTitle(), QString::fromUtf8("固件升级"));
    switchTo(w, false);
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(pswd->windowTitle(), "User config");
    EXPECT_EQ(f.windows->upgrade().windowTitle(), "Firmware Upgrade");
    // Made once.
    w.findChild<QAction*>("mni_About")->trigger();
    EXPECT_EQ(w.findChildren<TFrm_About*>().size(), 1);
    about->hide();
}

// A dialog that names the standard buttons of its button box keeps its own words after a
// switch: Qt's button box puts its own "OK" back on the same event.
TEST(LanguageSwitch, OwnNamesOfStandardButtonsStayAfterASwitch)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    Module fresh;
    fresh.ip = "192.168.1.250";
    fresh.mac = MacAddress({0x02, 0x77, 0x00, 0x00, 0x00, 0x15});
    AssignAddressesDialog::Input input;
    input.modules = {fresh};
    input.found = {fresh};
    input.networks = {Ipv4Subnet::withPrefix(*Ipv4Address::parse("192.168.1.1"), 24)};
    auto* assign = new AssignAddressesDialog(input, &w);
    assign->setAttribute(Qt::WA_DeleteOnClose, false);
    assign->show();
    auto* ok = child<QPushButton>(assign, "btn_AssignOK");
    EXPECT_EQ(ok->text(), "Assign");
    for (bool chinese : {true, false}) {
        switchTo(w, chinese);
        EXPECT_EQ(ok->text(), chinese ? QString::fromUtf8("分配") : QString("Assign"));
    }
    delete assign;
}

TEST(LanguageSwitch, ListsKeepTheirSelectionAndLogsKeepTheirLanguage)
{
    MainWindowFixture f;
    f.buildPages();
    TFrm_Main& w = *f.window;
    child<QComboBox>(&w, "cbb_AddrType")->setCurrentIndex(0);
    child<QComboBox>(&w, "cbb_TCPStyle0")->setCurrentIndex(1);
    child<QComboBox>(&w, "cbb_BaudRate0XC")->setCurrentIndex(6);
    const QStringList logBefore = f.opLines();
    switchTo(w, true);
    EXPECT_EQ(child<QComboBox>(&w, "cbb_AddrType")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(&w, "cbb_AddrType")->currentText(), QString::fromUtf8("DHCP/动态IP"));
    EXPECT_EQ(child<QComboBox>(&w, "cbb_TCPStyle0")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(&w, "cbb_TCPStyle0")->itemText(1), QString::fromUtf8("按ID发送-无ID则丢弃"));
    EXPECT_EQ(child<QComboBox>(&w, "cbb_BaudRate0XC")->currentIndex(), 6);
    EXPECT_EQ(child<QComboBox>(&w, "cbb_BaudRate0XC")->itemText(1), QString::fromUtf8("自定义"));
    EXPECT_EQ(f.opLines(), logBefore);  // lines already written stay as they were
}

TEST(LanguageSwitch, TheUpgradeStatusLineTurnsIntoTheOtherLanguageWhenItIsATableText)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    auto* info = child<QLabel>(&f.windows->upgrade(), "lbl_Info");
    switchTo(w, true);
    info->setText(QString::fromUtf8(" 升级超时！"));
    switchTo(w, false);
    EXPECT_EQ(info->text(), " Upgrade time out!");
    info->setText("10.77.1.10 is not answering");
    switchTo(w, true);
    EXPECT_EQ(info->text(), "10.77.1.10 is not answering");
}

TEST(LanguageSwitch, TheLanguageIsSavedAtOnce)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    switchTo(w, true);
    EXPECT_TRUE(f.cfg->LoadSettings().Language);  // before any close
    switchTo(w, false);
    EXPECT_FALSE(f.cfg->LoadSettings().Language);
}

TEST(LanguageSwitch, ASwitchWhileADialogIsOpenReachesIt)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    w.findChild<QAction*>("mni_Pswd")->trigger();
    TFrm_Pswd& pswd = f.windows->pswd();
    ASSERT_TRUE(pswd.isVisible());
    // The dialog is modal to the window; the menu command still runs when it is triggered.
    switchTo(w, true);
    EXPECT_EQ(pswd.windowTitle(), QString::fromUtf8("用户名密码设置"));
    EXPECT_TRUE(pswd.isVisible());
    pswd.hide();
}

TEST(LanguageSwitch, HoverHelpOffLeavesNoTooltipInAnyWindow)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    auto tooltips = [] {
        int n = 0;
        for (QWidget* c : QApplication::allWidgets())
            n += c->toolTip().isEmpty() ? 0 : 1;
        return n;
    };
    // Every window made (the secondary ones are made when first wanted).
    f.windows->about();
    f.windows->pswd();
    f.windows->upgrade();
    const int shown = tooltips();
    ASSERT_GT(shown, 0);
    EXPECT_FALSE(child<QWidget>(&f.windows->pswd(), "edt_UsrName")->toolTip().isEmpty());
    w.findChild<QAction*>("mni_Hint")->trigger();
    EXPECT_EQ(tooltips(), 0);
    switchTo(w, true);  // a switch does not bring them back
    EXPECT_EQ(tooltips(), 0);
    w.findChild<QAction*>("mni_Hint")->trigger();
    EXPECT_EQ(tooltips(), shown);
    EXPECT_EQ(child<QWidget>(&w, "btn_Search")->toolTip(),
              QString::fromUtf8("搜索局域网内的设备,需要将CFG引脚悬空"));
}
