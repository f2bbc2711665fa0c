// SPDX-License-Identifier: GPL-3.0-or-later
// The device menu and the secondary windows from the main window, offscreen: copying MACs, the
// web address, the upgrade window opened for a row or for none, a rejected login opening the
// credentials dialog, and the commands that only hide the pane without a row.
#include "MainWindowFixture.h"
#include "SaveController.h"
#include "UiTestSupport.h"
#include "WindowActions.h"

#include "DeviceListView.h"
#include "Unit_About.h"
#include "Unit_Pswd.h"
#include "UrlOpener.h"
#include "frmUpgrade.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace p7;
using namespace uitest;

namespace {

void trigger(TFrm_Main& w, const char* item)
{
    clickDeviceMenuItem(w, item);
}

TPortParam port()
{
    TPortParam p;
    p.BaudRate = 9600;
    p.DataBits = 8;
    p.Parity = 1;
    p.StopBits = 1;
    p.FlowControl = 1;
    return p;
}

// A read of the row's module shown on its page, with that web port.
void readInto(TFrm_Main& w, const QString& mac, int webPort)
{
    TBaseParam base;
    base.UserMAC = mac.toStdString();
    base.WebPort = webPort;
    answerRead(w, base, port());
}

struct Captured {
    Captured()
    {
        SetUrlOpener([this](const QUrl& url) {
            urls << url.toString();
            return true;
        });
        SetDetachedRunner([this](const QString& program, const QStringList& args) {
            commands << program + " " + args.join(' ');
        });
    }
    ~Captured()
    {
        SetUrlOpener({});
        SetDetachedRunner({});
    }
    QStringList urls;
    QStringList commands;
};

}  // namespace

TEST(DeviceMenu, CopiesOneMacOrAllOfThemSeparatedByCrLf)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    QGuiApplication::clipboard()->setText("before");
    trigger(w, "mni_CopeAllMac");  // an empty list copies nothing
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    addRows(w, {{"10.77.1.10", "a", "00 1A 2B 3C 4D 5E", "2005", KindXB, 0},
                {"10.77.1.11", "b", "00 1A 2B 3C 4D 5F", "2005", KindXC, 0}});
    trigger(w, "mni_CopeAllMac");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "00 1A 2B 3C 4D 5E\r\n00 1A 2B 3C 4D 5F");
    selectRow(w, 1);
    trigger(w, "mni_CopyTheMac");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "00 1A 2B 3C 4D 5F");
}

TEST(DeviceMenu, TheCopyItemsAreNamedForWhatTheyCopy)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    addRows(w, {{"10.77.1.10", "a", "00 1A 2B 3C 4D 5E", "2005", KindXB, 0},
                {"10.77.1.11", "b", "00 1A 2B 3C 4D 5F", "2005", KindXC, 0}});
    QAction* one = deviceMenu(w)->mni_CopyTheMac;
    QAction* all = deviceMenu(w)->mni_CopeAllMac;
    selectRow(w, 1);
    openDeviceMenu(w);
    EXPECT_EQ(one->text(), "Copy the MAC");
    EXPECT_EQ(all->text(), "Copy all MACs");
    deviceList(w)->selectAll();
    openDeviceMenu(w);
    EXPECT_EQ(one->text(), "Copy the MACs");
    trigger(w, "mni_CopyTheMac");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "00 1A 2B 3C 4D 5E\r\n00 1A 2B 3C 4D 5F");
    // Chinese names say it already; the language switch keeps the count's name.
    w.findChild<QAction*>("mni_Cn")->trigger();
    EXPECT_EQ(one->text(), QString::fromUtf8("复制选中MAC"));
    w.findChild<QAction*>("mni_En")->trigger();
    EXPECT_EQ(one->text(), "Copy the MACs");
}

TEST(DeviceMenu, TheWebPageUsesThePortOfThePageOnlyWhenThePageIsTheRowsModule)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    bindInLoopback(f.udp);  // the reads go out and wait for their replies
    addRows(w, {{"10.77.1.10", "a", "00 1A 2B 3C 4D 5E", "2005", KindXB, 0},
                {"10.77.1.11", "b", "00 1A 2B 3C 4D 5F", "2005", KindXB, 0}});
    Captured captured;
    clickRow(w, 0);
    openDeviceMenu(w);
    EXPECT_FALSE(deviceMenu(w)->findChild<QAction*>("mni_OpenWeb")->isEnabled());  // nothing read yet
    readInto(w, "00 1A 2B 3C 4D 5E", 5555);
    trigger(w, "mni_OpenWeb");
    clickRow(w, 0);  // read again
    readInto(w, "00 1A 2B 3C 4D 5E", 0);
    child<QLineEdit>(&w, "edt_HTTPServerPort")->clear();
    trigger(w, "mni_OpenWeb");  // the page's web port is empty: 80
    clickRow(w, 0);
    readInto(w, "00 1A 2B 3C 4D 5E", 8080);
    selectRow(w, 1);
    trigger(w, "mni_OpenWeb");  // the page shows the other module: 80, not its 8080
    EXPECT_EQ(captured.urls, (QStringList{"http://10.77.1.10:5555", "http://10.77.1.10:80", "http://10.77.1.11:80"}));
}

TEST(DeviceMenu, FirmwareUpgradeOpensItsWindowForTheRowOrForNone)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    Tfrm_Upgrade& upgrade = f.windows->upgrade();
    child<QLineEdit>(&upgrade, "edt_IP")->setText("10.1.1.1");
    child<QLineEdit>(&upgrade, "edt_MAC")->setText("001122334455");
    upgrade.setLocalIP("10.1.1.2");

    // No row: the window opens with no local address and its fields as they were.
    trigger(w, "mni_FirmwareUp");
    EXPECT_TRUE(upgrade.isVisible());
    EXPECT_EQ(upgrade.localIP(), "");
    EXPECT_EQ(child<QLineEdit>(&upgrade, "edt_IP")->text(), "10.1.1.1");
    EXPECT_EQ(child<QLineEdit>(&upgrade, "edt_MAC")->text(), "001122334455");
    upgrade.hide();

    addRows(w, {{"10.77.1.10", "a", "00 1A 2B 3C 4D 5E", "2005", KindXB, 0}});
    selectRow(w, 0);
    trigger(w, "mni_FirmwareUp");
    EXPECT_TRUE(upgrade.isVisible());
    EXPECT_EQ(child<QLineEdit>(&upgrade, "edt_IP")->text(), "10.77.1.10");
    EXPECT_EQ(child<QLineEdit>(&upgrade, "edt_MAC")->text(), "001A2B3C4D5E");
    upgrade.hide();

    // Saved at close with the other settings.
    w.close();
    EXPECT_EQ(f.cfg->LoadUpgradeSettings().UpgradeIP, "10.77.1.10");
    EXPECT_EQ(f.cfg->LoadUpgradeSettings().UpgradeMAC, "001A2B3C4D5E");
}

// Without a row, even with a page still shown, the menu offers no command for a module, and
// copying the MAC copies nothing.
TEST(DeviceMenu, WithoutARowTheModuleCommandsAreGreyed)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    Captured captured;
    QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
    QGuiApplication::clipboard()->setText("before");
    w.ShowParamPage(PageXB);
    openDeviceMenu(w);
    for (const char* item : {"mni_OpenWeb", "mni_Restart", "mni_Reset", "mni_SetLogin", "mni_AssignAddresses"})
        EXPECT_FALSE(deviceMenu(w)->findChild<QAction*>(item)->isEnabled()) << item;
    w.ShowParamPage(PageXB);
    trigger(w, "mni_CopyTheMac");
    EXPECT_EQ(shownPage(w), PageNone);
    EXPECT_EQ(sent.count(), 0);
    EXPECT_TRUE(captured.urls.isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST(DeviceMenu, ARejectedLoginOpensTheCredentialsDialogAfterItsLine)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    TFrm_Pswd& pswd = f.windows->pswd();
    bindInLoopback(f.udp);
    addRows(w, {{"127.0.0.10", "a", "00 1A 2B 3C 4D 5E", "2005", KindXB, 0}});
    clickRow(w, 0);
    waitFor([&] { return f.udp.pendingCount() == 1; }, 500);
    logs(w)->clearBoth();
    refuseLoginFrom(w, "127.0.0.10");
    EXPECT_TRUE(waitFor([&] { return pswd.isVisible(); }, 500));
    EXPECT_EQ(f.opLines(), QStringList{" UsrName or Password Error!"});
    // Already showing: brought to the front, its fields as they are.
    child<QLineEdit>(&pswd, "edt_UsrName")->setText("abc");
    clickRow(w, 0);
    refuseLoginFrom(w, "127.0.0.10");
    EXPECT_TRUE(pswd.isVisible());
    EXPECT_EQ(child<QLineEdit>(&pswd, "edt_UsrName")->text(), "abc");
    pswd.hide();

    w.findChild<QAction*>("mni_About")->trigger();
    EXPECT_TRUE(f.windows->about().isVisible());
    f.windows->about().hide();
}

// Open web page, the download page and the issue page: when the desktop cannot open the
// address, one red line names it.
TEST(DeviceMenu, AnAddressTheDesktopCannotOpenGetsARedLineNamingIt)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    addRows(w, {{"10.77.1.10", "a", "00 1A 2B 3C 4D 5E", "2005", KindXB, 0}});
    bindInLoopback(f.udp);  // the read goes out and waits for its reply
    clickRow(w, 0);
    readInto(w, "00 1A 2B 3C 4D 5E", 80);  // the web page is offered once the module is read
    QStringList asked;
    SetUrlOpener([&asked](const QUrl& url) {
        asked << url.toString();
        return false;  // no browser
    });
    SetDetachedRunner([](const QString&, const QStringList&) {});
    const struct {
        const char* item;
        bool deviceMenu;
    } commands[] = {{"mni_OpenWeb", true}, {"mni_Up", false}, {"mni_WorkOrder", false}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.item);
        selectRow(w, 0);
        logs(w)->clearBoth();
        if (c.deviceMenu)
            trigger(w, c.item);
        else
            w.findChild<QAction*>(c.item)->trigger();
        ASSERT_FALSE(asked.isEmpty());
        ASSERT_EQ(f.opLines().size(), 1);
        LogView* log = logs(w)->operationLog();
        EXPECT_EQ(log->lineText(0), " Could not open the address (no browser?): " + asked.last());
        EXPECT_EQ(log->lineColour(0), logcolour::Red);
        EXPECT_TRUE(asked.last().startsWith("http")) << asked.last().toStdString();
    }
    EXPECT_EQ(asked.first(), "http://10.77.1.10:80");
    SetUrlOpener({});
    SetDetachedRunner({});
}
