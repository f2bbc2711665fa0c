// SPDX-License-Identifier: GPL-3.0-or-later
// A box of modules fresh from the factory in the window: rows the network cannot tell apart are
// marked, the modules sharing an address are selected in one step, the assign dialog previews
// which module gets which address (and which addresses are skipped and why) before anything is
// sent, Apply profile offers its identity tick for one module only, and a refused login is kept
// for the module that refused it.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "SetLoginDialog.h"
#include "WindowTexts.h"
#include "WindowActions.h"

#include "ApplyProfileDialog.h"
#include "AssignAddressesDialog.h"
#include "BatchResults.h"
#include "DeviceListModel.h"
#include "FreshActions.h"
#include "ModuleActions.h"
#include "ModuleLogins.h"
#include "NeighbourProbe.h"
#include "PageEdits.h"
#include "Profile.h"
#include "Unit_Pswd.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace p7;
using namespace uitest;

namespace {

// A probe that asks nobody: the addresses it is told of answer.
class FakeProbe : public NeighbourProbe {
public:
    // The set is taken by value and moved into the member, so the probe keeps its own copy for as
    // long as it lives. The parent passed on to NeighbourProbe owns the object.
    FakeProbe(QSet<quint32> hosts, QObject* parent) : NeighbourProbe(parent), hosts_(std::move(hosts)) {}
    void probe(const QList<quint32>& addresses, const std::vector<Ipv4Subnet>&) override
    {
        ++asked;
        QSet<quint32> answered;
        for (quint32 a : addresses)
            if (hosts_.contains(a))
                answered.insert(a);
        // The signal is queued so that it arrives after probe() has returned, as a real answer
        // would; a test therefore has to let the event loop run before it looks at the result. The
        // lambda copies the set because the local one is gone by then, and with this object as its
        // context the call is dropped if the probe is destroyed first.
        QMetaObject::invokeMethod(this, [this, answered] { emit finished(answered); }, Qt::QueuedConnection);
    }
    int asked = 0;

private:
    QSet<quint32> hosts_;
};

// The parse result is dereferenced without a check, so the text must be a valid dotted address.
quint32 ip(const char* text)
{
    return Ipv4Address::parse(text)->value();
}

// Searches all descendants, not just direct children, and passes over hidden ones, so a window
// closed earlier that still exists under the same name is not taken for the one just opened. Null
// means none is showing, which is why callers assert the result before using it.
template <typename T>
T* shown(const QObject* root, const char* name)
{
    for (T* d : root->findChildren<T*>(QLatin1String(name)))
        if (d->isVisible())
            return d;
    return nullptr;
}

// The three Fresh MACs differ but are listed at one address. Twin is the reverse case, one MAC
// listed at two addresses, and Alone shares neither.
const QString Fresh[] = {"02 77 00 00 00 15", "02 77 00 00 00 16", "02 77 00 00 00 17"};
const QString Alone = "02 00 00 00 00 10";
const QString Twin = "02 00 00 00 00 41";

class FreshWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.show();
        bindInLoopback(f.udp);  // whatever is sent goes out there and nowhere else
        addRows(w, {{"10.77.1.250", "Fresh 1", Fresh[0], "2005"},
                    {"10.77.1.10", "alone", Alone, "2005"},
                    {"10.77.1.250", "Fresh 2", Fresh[1], "2005"},
                    {"10.77.1.41", "twin a", Twin, "2005"},
                    {"10.77.1.250", "Fresh 3", Fresh[2], "2005"},
                    {"10.77.1.42", "twin b", Twin, "2005"}});
        w.findChild<FreshActions*>()->setProbeFactory([](QObject* owner) { return new FakeProbe({ip("10.77.1.11")}, owner); });
    }

    DeviceListModel* model() const { return deviceList(w)->deviceModel(); }
    QVariant cell(int row, int column, int role) const { return model()->data(model()->index(row, column), role); }
    void openMenuItem(const char* item)
    {
        emit deviceMenu(w)->aboutToShow();
        auto* a = deviceMenu(w)->findChild<QAction*>(item);
        ASSERT_TRUE(a) << item;
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
    }

    // The fixture must be declared before the reference below, because members are initialised in
    // declaration order and w is bound to the window that f holds.
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
};

}  // namespace

TEST_F(FreshWindow, RowsTheNetworkCannotTellApartAreMarked)
{
    struct Case {
        int row;
        bool marked;
        const char* tip;  // a line the tooltip has; empty: no such line
    } cases[] = {
        {0, true, "3 modules answer from 10.77.1.250: give them their own addresses"},
        {2, true, "3 modules answer from 10.77.1.250: give them their own addresses"},
        {1, false, ""},
        {3, true, "Modules at 10.77.1.41, 10.77.1.42 answer under the one MAC 02 00 00 00 00 41"},
        {5, true, "Modules at 10.77.1.41, 10.77.1.42 answer under the one MAC 02 00 00 00 00 41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(!cell(c.row, DeviceListModel::ColIP, Qt::DecorationRole).isNull(), c.marked);
        const QString tip = cell(c.row, DeviceListModel::ColIP, Qt::ToolTipRole).toString();
        if (*c.tip)
            EXPECT_TRUE(tip.contains(QLatin1String(c.tip))) << tip.toStdString();
        else
            EXPECT_FALSE(tip.contains("answer")) << tip.toStdString();
    }
    EXPECT_EQ(w.findChild<FreshActions*>()->countNote(), ", addresses shared by several modules: 1");

    // A read shows which modules still keep the factory login.
    for (bool factory : {true, false}) {
        ParamReply reply;
        reply.base.Username = FactoryLoginUser();
        reply.base.Password = factory ? FactoryLoginPassword() : std::string("x9");
        emit f.udp.OnParams(1, moduleOf(w, {"10.77.1.10", "alone", Alone, "2005"}), reply);
        EXPECT_EQ(!cell(1, DeviceListModel::ColName, Qt::DecorationRole).isNull(), factory);
        EXPECT_EQ(cell(1, DeviceListModel::ColIP, Qt::ToolTipRole).toString().contains("factory login"), factory);
    }
}

TEST_F(FreshWindow, TheModulesSharingAnAddressAreSelectedInOneStep)
{
    selectRow(w, 2);
    openMenuItem("mni_SelectSharing");
    QList<int> rows;
    for (const QModelIndex& i : deviceList(w)->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int>{0, 2, 4}));
    // A row that shares nothing offers nothing to select.
    selectRow(w, 1);
    emit deviceMenu(w)->aboutToShow();
    EXPECT_FALSE(deviceMenu(w)->findChild<QAction*>("mni_SelectSharing")->isEnabled());
}

TEST_F(FreshWindow, TheAssignPreviewSaysWhichModuleGetsWhichAddressBeforeAnythingIsSent)
{
    selectRow(w, 0);  // one row that shares its address stands for all three
    QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
    openMenuItem("mni_AssignAddresses");
    auto* dialog = shown<AssignAddressesDialog>(&w, "dlg_AssignAddresses");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    typeInto(dialog, "edt_AssignFirst", "10.77.1.9");
    typeInto(dialog, "edt_AssignMask", "255.255.255.0");
    ASSERT_TRUE(waitFor([&] { return dialog->planReady(); }, 3000));
    auto* preview = child<QTreeWidget>(dialog, "tbl_AssignPreview");
    QStringList rows;
    for (int i = 0; i < preview->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < AssignAddressesDialog::ColumnCount; ++c)
            cells << preview->topLevelItem(i)->text(c);
        rows << cells.join(" | ");
    }
    EXPECT_EQ(rows, (QStringList{
                        Fresh[0] + " | Fresh 1 | 10.77.1.250 | 10.77.1.9 | 255.255.255.0 / kept",
                        " |  |  | 10.77.1.10 — skipped: module " + Alone + " already has it | ",
                        " |  |  | 10.77.1.11 — skipped: a host on the LAN answers for it | ",
                        Fresh[1] + " | Fresh 2 | 10.77.1.250 | 10.77.1.12 | 255.255.255.0 / kept",
                        Fresh[2] + " | Fresh 3 | 10.77.1.250 | 10.77.1.13 | 255.255.255.0 / kept",
                    }));
    EXPECT_TRUE(child<QPushButton>(dialog, "btn_AssignOK")->isEnabled());
    EXPECT_TRUE(child<QLabel>(dialog, "lbl_AssignStatus")->text().startsWith("3 modules get an address"));
    EXPECT_EQ(readsIn(sent), 0);

    // What is wrong is said instead of a plan, and nothing can be sent.
    typeInto(dialog, "edt_AssignMask", "255.0.255.0");
    EXPECT_EQ(child<QLabel>(dialog, "lbl_AssignStatus")->text(), "\"255.0.255.0\" is not a subnet mask");
    EXPECT_FALSE(child<QPushButton>(dialog, "btn_AssignOK")->isEnabled());
    EXPECT_EQ(preview->topLevelItemCount(), 0);
    // An address no module can hold is refused with its reason, before anything is sent.
    typeInto(dialog, "edt_AssignMask", "255.255.255.0");
    typeInto(dialog, "edt_AssignGateway", "10.77.1.255");
    EXPECT_EQ(child<QLabel>(dialog, "lbl_AssignStatus")->text(),
              "the gateway 10.77.1.255 is the broadcast address of 10.77.1.0/24");
    EXPECT_FALSE(child<QPushButton>(dialog, "btn_AssignOK")->isEnabled());
    typeInto(dialog, "edt_AssignGateway", "");
    typeInto(dialog, "edt_AssignFirst", "127.0.0.5");
    EXPECT_EQ(child<QLabel>(dialog, "lbl_AssignStatus")->text(), "127.0.0.5 is a loopback address (127.0.0.0/8)");
    EXPECT_FALSE(child<QPushButton>(dialog, "btn_AssignOK")->isEnabled());
    typeInto(dialog, "edt_AssignFirst", "10.77.1.9");
    typeInto(dialog, "edt_AssignMask", "255.0.255.0");

    // A plan file instead of the range: a row whose MAC did not answer is listed, not guessed.
    QTemporaryDir dir;
    QFile plan(dir.filePath("plan.csv"));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write(("mac,ip,name\n" + Fresh[2] + ",10.77.1.31,Pump\n02 77 00 00 00 99,10.77.1.32\n").toUtf8());
    plan.close();
    typeInto(dialog, "edt_AssignMask", "255.255.255.0");
    dialog->loadPlanFile(plan.fileName());
    ASSERT_TRUE(waitFor([&] { return dialog->planReady(); }, 3000));
    // It acts on the three chosen alone, in the list's order: the two it has no row for are left alone.
    ASSERT_EQ(preview->topLevelItemCount(), 4);
    for (int i : {0, 1})
        EXPECT_EQ(preview->topLevelItem(i)->text(AssignAddressesDialog::NewColumn), "not in the plan: left alone");
    EXPECT_EQ(preview->topLevelItem(2)->text(AssignAddressesDialog::NameColumn), "Fresh 3 → Pump");
    EXPECT_EQ(preview->topLevelItem(2)->text(AssignAddressesDialog::NewColumn), "10.77.1.31");
    // A plan's row without a mask keeps the module's own mask and gateway, and says so.
    EXPECT_EQ(preview->topLevelItem(2)->text(AssignAddressesDialog::MaskColumn), "kept / kept");
    EXPECT_EQ(preview->topLevelItem(3)->text(AssignAddressesDialog::NewColumn),
              "10.77.1.32 — skipped: no module answers under this MAC");

    QTest::mouseClick(child<QPushButton>(dialog, "btn_AssignOK"), Qt::LeftButton);
    auto* results = shown<BatchResultsWindow>(&w, "frm_BatchResults");
    ASSERT_TRUE(results);
    EXPECT_EQ(results->source().items().size(), 1u);
    EXPECT_TRUE(f.opLines().contains(" Assigning addresses to 1 modules")) << f.opLines().join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return readsIn(sent) == 1; }, 3000));
    results->close();
}

// Before anything is sent the dialog says when the new addresses leave this PC's networks, or
// when the gateway lies outside their subnet.
TEST_F(FreshWindow, TheAssignDialogWarnsOfAnAddressOffThePcsNetworksAndOfAGatewayOffItsSubnet)
{
    // Modules on the PC's own loopback subnet, as the demo's are: loopback addresses are theirs.
    const QStringList pc = f.udp.bindingAddress(0).split('.');
    const QString own = pc.mid(0, 3).join('.') + ".";
    deviceList(w)->deviceModel()->beginSearch();
    addRows(w, {{own + "250", "Fresh 1", Fresh[0], "2005"}});
    selectRow(w, 0);
    openMenuItem("mni_AssignAddresses");
    auto* dialog = shown<AssignAddressesDialog>(&w, "dlg_AssignAddresses");
    ASSERT_TRUE(dialog);
    auto* warning = child<QLabel>(dialog, "lbl_AssignWarning");
    const QString far = "127.200.1.";  // loopback, but on none of the PC's networks
    struct Case {
        QString first, gateway;
        bool offNetworks, gatewayKept;
    } cases[] = {
        {own + "50", own + "1", false, false},
        {own + "50", "", false, false},  // no gateway, but the subnet stays: nothing to say
        {far + "20", "", true, true},    // the modules keep a gateway of the subnet they leave
        {far + "20", far + "1", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.first + " via " + c.gateway).toStdString());
        typeInto(dialog, "edt_AssignFirst", c.first);
        typeInto(dialog, "edt_AssignMask", "255.255.255.0");
        typeInto(dialog, "edt_AssignGateway", c.gateway);
        ASSERT_TRUE(waitFor([&] { return dialog->planReady(); }, 3000))
            << child<QLabel>(dialog, "lbl_AssignStatus")->text().toStdString();
        const QString text = warning->text();
        EXPECT_EQ(warning->isVisibleTo(dialog), c.offNetworks || c.gatewayKept) << text.toStdString();
        EXPECT_EQ(text.contains("not on any network of this PC: " + c.first), c.offNetworks) << text.toStdString();
        EXPECT_EQ(text.contains("no gateway given: the modules keep their own"), c.gatewayKept) << text.toStdString();
    }

    // A plan file's addresses with a gateway outside their subnet (the row keeps no mask of its
    // own, so the one typed is the plan's).
    QTemporaryDir dir;
    QFile plan(dir.filePath("plan.csv"));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write(("mac,ip\n" + Fresh[0] + "," + own + "60\n").toUtf8());
    plan.close();
    typeInto(dialog, "edt_AssignGateway", far + "1");
    dialog->loadPlanFile(plan.fileName());
    ASSERT_TRUE(waitFor([&] { return dialog->planReady(); }, 3000));
    const QString status = child<QLabel>(dialog, "lbl_AssignStatus")->text();
    // The address check refuses a gateway off the module's subnet outright, or the dialog warns.
    EXPECT_TRUE(dialog->plan().assignments().empty() ||
                warning->text().contains("the gateway " + far + "1 is outside the subnet " + own + "0/24"))
        << warning->text().toStdString() << status.toStdString();
    dialog->reject();
}

// The results of "Assign addresses…" and "Set login…" are titled by their operation, in both
// languages and in their CSV; a retry is titled as one and opens beside the first window.
TEST_F(FreshWindow, TheResultsOfAssignAndSetLoginAreTitledByTheirOperation)
{
    f.udp.setAnswerWaitMs(50);
    const struct {
        const char* item;
        bool chinese;
        const char* command;
    } cases[] = {
        {"mni_SetLogin", false, "Set login"},
        {"mni_SetLogin", true, "设置登录名密码"},
        {"mni_AssignAddresses", false, "Assign addresses"},
        {"mni_AssignAddresses", true, "分配地址"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        w.switchLanguage(c.chinese);
        const QString command = QString::fromUtf8(c.command);
        selectRow(w, c.item == std::string("mni_SetLogin") ? 1 : 0);
        openMenuItem(c.item);
        if (c.item == std::string("mni_SetLogin")) {
            auto* dialog = shown<SetLoginDialog>(&w, "dlg_SetLogin");
            ASSERT_TRUE(dialog);
            typeInto(dialog, "edt_SetLoginUser", "tech");
            typeInto(dialog, "edt_SetLoginPassword", "k3y");
            typeInto(dialog, "edt_SetLoginRepeat", "k3y");
            QTest::mouseClick(child<QPushButton>(dialog, "btn_SetLoginOK"), Qt::LeftButton);
        } else {
            auto* dialog = shown<AssignAddressesDialog>(&w, "dlg_AssignAddresses");
            ASSERT_TRUE(dialog);
            typeInto(dialog, "edt_AssignFirst", "10.77.1.9");
            typeInto(dialog, "edt_AssignMask", "255.255.255.0");
            ASSERT_TRUE(waitFor([&] { return dialog->planReady(); }, 3000));
            QTest::mouseClick(child<QPushButton>(dialog, "btn_AssignOK"), Qt::LeftButton);
        }
        auto* results = shown<BatchResultsWindow>(&w, "frm_BatchResults");
        ASSERT_TRUE(results);
        EXPECT_TRUE(results->windowTitle().startsWith(command)) << results->windowTitle().toStdString();
        EXPECT_TRUE(child<QLabel>(results, "lbl_Command")->text().startsWith(command));
        ASSERT_TRUE(waitFor([&] { return results->source().isFinished(); }, 10000));  // nobody answers here
        EXPECT_TRUE(results->csvText().split("\r\n").value(1).startsWith("\"" + command + "\"")) << results->csvText().toStdString();

        results->retryFailed();
        BatchResultsWindow* retry = nullptr;
        for (BatchResultsWindow* r : w.findChildren<BatchResultsWindow*>("frm_BatchResults"))
            if (r != results && r->isVisible())
                retry = r;
        ASSERT_TRUE(retry);
        EXPECT_EQ(retry->windowTitle(),
                  windowText(WindowText::ResultsRetryOf).arg(results->windowTitle()))
            << retry->windowTitle().toStdString();
        EXPECT_NE(retry->pos(), results->pos());
        retry->source().cancel();
        retry->close();
        results->close();
        waitFor(20);
    }
    w.switchLanguage(false);
}

TEST_F(FreshWindow, ApplyProfileOffersTheIdentityTickForOneModuleOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("profile.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"kind": "XB", "base": {"StaticIP": "10.77.1.60", "ModName": "one"}, "port": {"BaudRate": 9600}})");
    file.close();
    for (int count : {1, 2}) {
        SCOPED_TRACE(count);
        selectRow(w, 0);
        if (count == 2)
            deviceList(w)->selectionModel()->select(model()->index(1, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        deviceMenu(w)->findChild<QAction*>("mni_DevApplyProfile")->trigger();
        auto* chooser = shown<QFileDialog>(&w, "dlg_ApplyProfile");
        ASSERT_TRUE(chooser);
        emit chooser->fileSelected(path);
        chooser->close();
        auto* dialog = shown<ApplyProfileDialog>(&w, "TFrm_ApplyProfile");
        ASSERT_TRUE(dialog);
        auto* tick = child<QCheckBox>(dialog, "chk_ProfileIdentity");
        EXPECT_EQ(tick->isEnabled(), count == 1);
        EXPECT_EQ(tick->toolTip().isEmpty(), count == 1);
        // Without the tick the name stays each module's own, as its address does.
        EXPECT_FALSE(dialog->profile().named.contains("ModName"));
        EXPECT_FALSE(dialog->profile().named.contains("StaticIP"));
        dialog->close();
    }
}

TEST_F(FreshWindow, ARefusedLoginIsKeptForTheModuleThatRefusedIt)
{
    const Module fresh1 = moduleOf(w, {"10.77.1.250", "Fresh 1", Fresh[0], "2005"});
    TFrm_Pswd& pswd = f.windows->pswd();
    const Login defaultLogin = f.udp.login();
    struct Case {
        const char* name;
        bool tick;
    } cases[] = {{"kept for the module", false}, {"made every module's", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emit w.findChild<ModuleActions*>()->loginRejected(fresh1);
        ASSERT_TRUE(pswd.isVisible());
        auto* named = child<QLabel>(&pswd, "lbl_PswdModule");
        EXPECT_TRUE(named->isVisible());
        EXPECT_EQ(named->text(), "Module 10.77.1.250 Fresh 1 (" + Fresh[0] + ") refused the login");
        typeInto(&pswd, "edt_UsrName", "tech");
        typeInto(&pswd, "edt_Paswd", "k3y");
        child<QCheckBox>(&pswd, "chk_PswdDefault")->setChecked(c.tick);
        QTest::mouseClick(child<QPushButton>(&pswd, "btn_OK"), Qt::LeftButton);
        EXPECT_FALSE(pswd.isVisible());
        if (!c.tick) {
            EXPECT_EQ(f.udp.loginFor(fresh1.mac), (Login{"tech", "k3y"}));
            EXPECT_EQ(f.udp.login(), defaultLogin);
            EXPECT_EQ(f.udp.loginFor(moduleOf(w, {"10.77.1.10", "alone", Alone, "2005"}).mac), defaultLogin);
            // Kept protected beside the settings, never in the clear, and read back by anyone.
            QFile kept(QString::fromStdString((f.dirs.Files / ModuleLoginsFileName).string()));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            const QByteArray text = kept.readAll();
            EXPECT_TRUE(text.contains(fresh1.mac.compact().c_str()));
            EXPECT_FALSE(text.contains("k3y"));
            TModuleLogins again = TModuleLogins::InFolders(f.dirs);
            ASSERT_TRUE(again.load());
            EXPECT_EQ(again.find(fresh1.mac), (KeptLogin{"tech", "k3y"}));
        } else {
            EXPECT_EQ(f.udp.login(), (Login{"tech", "k3y"}));
            EXPECT_FALSE(w.findChild<FreshActions*>()->logins().find(fresh1.mac));
        }
    }
    // Opened from the menu: the default login, no module named.
    w.mni_PswdClick();
    EXPECT_FALSE(child<QLabel>(&pswd, "lbl_PswdModule")->isVisible());
    pswd.reject();
}

// A page's save carries the base block: to the MAC two modules answer under it would give both
// one identity. Refused before anything is sent, said in the log in the language shown; the module
// alone under its MAC saves as before.
TEST_F(FreshWindow, ASaveToAMacTwoModulesShareIsRefusedAndNothingIsSent)
{
    TBaseParam base;
    base.ModName = "twin a";
    base.AddrType = AddrTypeStatic;
    base.StaticIP = "10.77.1.41";
    base.SubnetMask = "255.255.255.0";
    base.GatewayIP = "10.77.1.1";
    TPortParam port;
    port.BaudRate = 9600;
    port.DataBits = 8;
    port.Parity = 1;
    port.StopBits = 1;
    port.FlowControl = 1;
    port.RemoteAddr = "10.77.1.2";
    f.udp.setAnswerWaitMs(50);
    const struct {
        UiLanguage language;
        QString line;
    } cases[] = {
        {UiLanguage::English, "Refused: modules at 10.77.1.41, 10.77.1.42 answer under one MAC, 02 00 00 00 00 41; a write "
                              "reaches all of them and would give each the same base block (address, name, login, MAC). "
                              "Nothing was sent; give them MACs of their own first."},
        {UiLanguage::Chinese, "已拒绝：10.77.1.41, 10.77.1.42 上的多个模块使用同一个MAC 02 00 00 00 00 41；写入会到达所有这些模块，"
                              "使它们得到相同的基本参数（地址、名称、用户名密码、MAC）。未发送任何数据；请先为它们设置各自的MAC。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        SetUiLanguage(c.language);
        clickRow(w, 3);
        answerRead(w, base, port);
        ASSERT_EQ(shownPage(w), PageXB);
        typeInto(&w, "edt_ModName", "renamed");
        waitFor(120);  // the window's own read, answered above by hand, ends
        logs(w)->clearBoth();
        QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
        QTest::mouseClick(child<QPushButton>(&w, "btn_XBNetSet"), Qt::LeftButton);
        waitFor(20);
        EXPECT_EQ(sent.count(), 0);
        EXPECT_TRUE(f.opLines().join('\n').contains(c.line)) << f.opLines().join('\n').toStdString();
        w.findChild<PageEdits*>()->pageSettled();
    }
    SetUiLanguage(UiLanguage::English);

    // The module alone under its MAC: the save goes (its read before the write leaves at once).
    base.ModName = "alone";
    base.StaticIP = "10.77.1.10";
    base.UserMAC = Alone.toStdString();
    clickRow(w, 1);
    answerRead(w, base, port);
    typeInto(&w, "edt_ModName", "renamed");
    waitFor(120);
    QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
    QTest::mouseClick(child<QPushButton>(&w, "btn_XBNetSet"), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return sent.count() > 0; }, 2000)) << f.opLines().join('\n').toStdString();
    waitFor(200);  // its read finds no answer and ends
}
