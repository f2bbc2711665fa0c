// SPDX-License-Identifier: GPL-3.0-or-later
// The main window in the network lab against p7sim: a search fills the device list (a module on
// two subnets twice), a click reads the module from its row's binding and the reply shows in the
// data-stream log.
#include "LabFixture.h"
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "WindowActions.h"

#include "DeviceListView.h"
#include "SaveController.h"
#include "Unit_Pswd.h"
#include "UiText.h"
#include "UrlOpener.h"
#include "Unit_ProFun.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace p7;
using namespace uitest;
using labtest::config;
using labtest::module;

namespace {

const QString MacM1 = "00 11 22 33 44 01";
const QString MacM2 = "00 11 22 33 44 02";
const QString MacM3 = "00 11 22 33 44 03";
const QString MacOld = "00 11 22 33 44 30";
const QString MacM12 = "00 11 22 33 44 12";

class MainWindowLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!labtest::inLab(why))
            GTEST_SKIP() << why.toStdString();
        sims_.push_back(std::make_unique<labtest::SimHost>(
            "m1", config({module("10.77.1.10", MacM1, "XB",
                                 {{"cloudId", "CLOUD-ID-0123456789"}, {"cloudCode", "c0de"}}),
                          // Firmware of another family: listed, never supported.
                          module("10.77.1.30", MacOld, "XB", {{"version", 2001}})})));
        sims_.push_back(std::make_unique<labtest::SimHost>("m2", config({module("10.77.2.10", MacM2, "XC")})));
        sims_.push_back(std::make_unique<labtest::SimHost>("m12", config({module("10.77.1.20", MacM12, "XB")})));
        // m3 stops answering after the search: its page can never be read.
        sims_.push_back(std::make_unique<labtest::SimHost>(
            "m3", config({module("10.77.3.10", MacM3, "XB", {{"answer", "broadcast"}, {"fault", "mute"}})})));
        for (const auto& s : sims_)
            ASSERT_TRUE(s->started()) << s->errors().toStdString();
    }

    int rowOf(TFrm_Main& w, const QString& mac, int binding)
    {
        const auto& rows = deviceList(w)->deviceModel()->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].module.macText() == mac && rows[i].module.route.local == w.udp()->bindingAddress(binding))
                return static_cast<int>(i);
        return -1;
    }

    // Searches and waits for every row.
    void search(MainWindowFixture& f)
    {
        TFrm_Main& w = *f.window;
        w.show();
        QTest::mouseClick(child<QPushButton>(&w, "btn_Search"), Qt::LeftButton);
        DeviceListModel* model = deviceList(w)->deviceModel();
        ASSERT_TRUE(waitFor([&] { return model->rowCount() == 6; }));
    }

    // Clicks the module's row and waits for its page.
    void read(MainWindowFixture& f, const QString& mac, int binding, int page)
    {
        TFrm_Main& w = *f.window;
        w.ShowParamPage(PageNone);
        clickRow(w, rowOf(w, mac, binding));
        ASSERT_TRUE(waitFor([&] { return shownPage(w) == page; }));
        waitFor(200);  // the cloud reply follows
    }

    labtest::SimHost& sim(const QString& host) { return *sims_[hosts_.indexOf(host)]; }

    std::vector<std::unique_ptr<labtest::SimHost>> sims_;
    const QStringList hosts_{"m1", "m2", "m12", "m3"};
};

// What the UDP service sent, with when.
struct SentLog {
    explicit SentLog(TUdpSvr& udp)
    {
        clock.start();
        connection = QObject::connect(&udp, &TUdpSvr::OnRawSent,
            [this](const Bytes& b, const QString&, const QString& local, quint16 peerPort, quint16) {
                sent.push_back({b, local, peerPort, clock.elapsed()});
            });
    }
    ~SentLog() { QObject::disconnect(connection); }
    struct Datagram {
        Bytes bytes;
        QString local;
        quint16 port;
        qint64 ms;
    };
    std::vector<Datagram> sent;
    QElapsedTimer clock;
    QMetaObject::Connection connection;
};

TBaseParam baseOf(const labtest::SimHost& host, const QString& mac)
{
    return *DecodeBaseParam(labtest::hexBytes(host.module(mac).value("base").toString()));
}

}  // namespace

TEST_F(MainWindowLab, SearchClearsTheLogsAndTheListThenFillsIt)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    // Leftovers of an earlier exchange.
    addRows(w, {{"10.9.9.9", "stale", "00 00 00 00 00 09", "2005", KindXB, 0}});
    logs(w)->dataStreamLog()->appendLine("old");
    QTest::mouseClick(child<QPushButton>(&w, "btn_Search"), Qt::LeftButton);

    DeviceListModel* model = deviceList(w)->deviceModel();
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 6; }));
    waitFor(300);
    EXPECT_EQ(model->rowCount(), 6);
    EXPECT_EQ(f.udp.bindingCount(), 2);
    EXPECT_GE(rowOf(w, MacM1, 0), 0);
    EXPECT_GE(rowOf(w, MacM2, 1), 0);
    EXPECT_GE(rowOf(w, MacM12, 0), 0);  // heard on both bindings: two rows
    EXPECT_GE(rowOf(w, MacM12, 1), 0);
    EXPECT_EQ(model->row(rowOf(w, MacM2, 1))->module.kind, KindXC);

    const QStringList ops = f.opLines();
    ASSERT_GE(ops.size(), 3);  // two sends, then the list's hint
    EXPECT_EQ(ops[0], " Data has been sent");
    EXPECT_EQ(ops[2], "Click device can read the parameters, right-click Device list show more");
    const QStringList hex = f.hexLines();
    EXPECT_FALSE(hex.contains("old"));
    EXPECT_EQ(hex[1], QString::fromUtf8("[ 10.77.1.1 : %1 ] → [ 255.255.255.255 : 1500 ]").arg(f.udp.bindingPort(0)));
}

TEST_F(MainWindowLab, AClickReadsTheModuleFromItsRowsBinding)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    search(f);

    struct Case {
        QString mac;
        int binding;
        quint16 port;
        QString peer;
    } cases[] = {// m12 is reached from both sides but answers from its one address, as a module does.
                 {MacM12, 1, SearchPort, "10.77.1.20"}, {MacM2, 1, XCCmdPort, "10.77.2.10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mac.toStdString());
        std::vector<std::pair<Bytes, QString>> sent;
        QMetaObject::Connection watch = QObject::connect(
            &f.udp, &TUdpSvr::OnRawSent,
            [&](const Bytes& b, const QString&, const QString& local, quint16 peerPort, quint16) {
                sent.push_back({b, local + ":" + QString::number(peerPort)});
            });
        logs(w)->clearBoth();
        clickRow(w, rowOf(w, c.mac, c.binding));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first.size(), 22u);
        EXPECT_EQ(sent[0].first[2], CmdReadParam);
        EXPECT_EQ(sent[0].second, f.udp.bindingAddress(c.binding) + ":" + QString::number(c.port));
        QObject::disconnect(watch);
        EXPECT_EQ(f.opLines().value(0), "Read [ Mac : " + c.mac + " ]");
        // The reply reaches the data-stream log.
        const QString header = QString::fromUtf8("← [ %1 : %2 ]").arg(c.peer).arg(c.port);
        ASSERT_TRUE(waitFor([&] { return f.hexLines().filter(header).size() == 1; }));
        const QStringList hex = f.hexLines();
        EXPECT_EQ(hex[hex.indexOf(QRegularExpression(".*" + QRegularExpression::escape(header))) + 1],
                  "[ Length : 130 ]");
    }
}

TEST_F(MainWindowLab, AnXbSaveSendsItsBlocksHalfASecondApartWithTheCloudOnlyWhenTicked)
{
    MainWindowFixture f;
    search(f);
    TFrm_Main& w = *f.window;
    read(f, MacM1, 0, PageXB);
    EXPECT_EQ(child<QLineEdit>(&w, "edtCloudIdXB")->text(), "CLOUD-ID-0123456789");
    auto* cloud = child<QGroupBox>(&w, "rzgrpbxCloudEnXB");

    struct Case {
        bool cloudTicked;
        QString name;
        std::vector<std::size_t> lengths;
    } cases[] = {{false, "Line-7", {22, 89, 85, 22}}, {true, "Line-8", {22, 89, 85, 72, 22}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cloudTicked);
        cloud->setChecked(c.cloudTicked);
        typeInto(&w, "edt_ModName", c.name);
        if (c.cloudTicked)
            typeInto(&w, "edtCloudIdXB", "NEW-ID");  // shorter than its field: zero-padded
        SentLog log(f.udp);
        QTest::mouseClick(child<QPushButton>(&w, "btn_XBNetSet"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return log.sent.size() == c.lengths.size(); }, 5000)) << f.opLines().join('\n').toStdString();
        // The module is read again first; only what the user changed goes over that reply.
        const std::vector<int> codes = c.cloudTicked
            ? std::vector<int>{CmdReadParam, CmdWriteBase, CmdWritePort, CmdWriteCloud, CmdRestart}
            : std::vector<int>{CmdReadParam, CmdWriteBase, CmdWritePort, CmdRestart};
        for (std::size_t i = 0; i < log.sent.size(); ++i) {
            EXPECT_EQ(log.sent[i].bytes.size(), c.lengths[i]) << i;
            EXPECT_EQ(log.sent[i].bytes[2], codes[i]) << i;
            EXPECT_EQ(log.sent[i].port, SearchPort);
            EXPECT_EQ(log.sent[i].local, "10.77.1.1");
            if (i > 1) {  // the writes, half a second apart
                EXPECT_GE(log.sent[i].ms - log.sent[i - 1].ms, 450) << i;
                EXPECT_LE(log.sent[i].ms - log.sent[i - 1].ms, 800) << i;
            }
        }
        ASSERT_TRUE(waitFor([&] { return baseOf(sim("m1"), MacM1).ModName == c.name.toStdString(); }));
        const Bytes stored = labtest::hexBytes(sim("m1").module(MacM1).value("cloud").toString());
        const std::string id = BytesToText(ByteView(stored).subspan(2), 20);
        EXPECT_EQ(id, c.cloudTicked ? "NEW-ID" : "CLOUD-ID-0123456789");
        EXPECT_TRUE(waitFor([&] { return f.opLines().filter(" ACK.").size() == static_cast<int>(c.lengths.size()) - 1; }));
        EXPECT_TRUE(waitFor([&] { return f.udp.pendingCount() == 0; }));  // the save has ended
        logs(w)->clearBoth();
    }
}

// The cloud fields are the module's own: one that sent no cloud reply shows the placeholders, a
// save with the cloud group ticked refuses a field left at its placeholder, and then writes only
// what was typed, never another module's cloud login.
TEST_F(MainWindowLab, TheCloudFieldsAreOnlyThoseOfTheModuleOnThePage)
{
    MainWindowFixture f;
    search(f);
    TFrm_Main& w = *f.window;
    read(f, MacM1, 0, PageXB);
    auto* cloudId = child<QLineEdit>(&w, "edtCloudIdXB");
    EXPECT_EQ(cloudId->text(), "CLOUD-ID-0123456789");
    read(f, MacM12, 0, PageXB);  // no cloud block
    EXPECT_EQ(cloudId->text(), "00000000000000000000");
    EXPECT_EQ(child<QLineEdit>(&w, "edtCloudPswdXB")->text(), "00000000");

    child<QGroupBox>(&w, "rzgrpbxCloudEnXB")->setChecked(true);
    SentLog log(f.udp);
    logs(w)->clearBoth();
    QTest::mouseClick(child<QPushButton>(&w, "btn_XBNetSet"), Qt::LeftButton);
    waitFor(100);
    EXPECT_TRUE(log.sent.empty());
    ASSERT_EQ(f.opLines().size(), 1);
    EXPECT_TRUE(f.opLines()[0].endsWith("Device ID")) << f.opLines()[0].toStdString();
    EXPECT_EQ(logs(w)->operationLog()->lineColour(0), logcolour::Red);

    typeInto(&w, "edtCloudIdXB", "M12-OWN-CLOUD");
    typeInto(&w, "edtCloudPswdXB", "m12code1");
    QTest::mouseClick(child<QPushButton>(&w, "btn_XBNetSet"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return log.sent.size() == 4; }, 5000));
    ASSERT_TRUE(waitFor([&] { return !sim("m12").module(MacM12).value("cloud").toString().isEmpty(); }));
    const Bytes stored = labtest::hexBytes(sim("m12").module(MacM12).value("cloud").toString());
    EXPECT_EQ(BytesToText(ByteView(stored).subspan(2), 20), "M12-OWN-CLOUD");
}

// Answers from another address than the module's, with nothing of theirs pending, are shown as
// such: no green line, no dialog, and a reply carrying the selected module's MAC does not replace
// the page the user is editing.
TEST_F(MainWindowLab, AnswersNobodyAskedForChangeNothing)
{
    MainWindowFixture f;
    search(f);
    TFrm_Main& w = *f.window;
    read(f, MacM1, 0, PageXB);
    typeInto(&w, "edt_ModName", "being-edited");
    // A second address of the PC's first subnet plays a stranger on the LAN.
    ASSERT_EQ(QProcess::execute("ip", {"addr", "add", "10.77.1.99/24", "dev", "eth1"}), 0);
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress("10.77.1.99"), 0));
    Bytes reply = labtest::hexBytes(sim("m1").module(MacM1).value("base").toString());
    const Bytes port = labtest::hexBytes(sim("m1").module(MacM1).value("port").toString());
    reply.insert(reply.end(), port.begin(), port.end());
    logs(w)->clearBoth();
    for (const Bytes& d : {Bytes{0xFF, 0x01, 0x05, 0x4B}, Bytes{0xFF, 0x01, 0x02, 0x50}, reply})
        stranger.writeDatagram(reinterpret_cast<const char*>(d.data()), qint64(d.size()),
                               QHostAddress("10.77.1.1"), f.udp.bindingPort(0));
    ASSERT_TRUE(waitFor([&] { return f.opLines().filter("10.77.1.99").size() == 3; }));
    waitFor(100);
    QProcess::execute("ip", {"addr", "del", "10.77.1.99/24", "dev", "eth1"});
    EXPECT_TRUE(f.opLines().filter(" ACK.").isEmpty());
    EXPECT_FALSE(f.windows->pswd().isVisible());
    EXPECT_EQ(child<QLineEdit>(&w, "edt_ModName")->text(), "being-edited");
    for (int i = 0; i < logs(w)->operationLog()->lineCount(); ++i)
        EXPECT_NE(logs(w)->operationLog()->lineColour(i), logcolour::Green) << i;
}

TEST_F(MainWindowLab, AnXcModuleIsReadOnItsPageEditedAndSaved)
{
    MainWindowFixture f;
    search(f);
    TFrm_Main& w = *f.window;
    read(f, MacM2, 1, PageXC);
    EXPECT_EQ(child<QLineEdit>(&w, "edt_StaticIPXC")->text(), "10.77.2.10");
    typeInto(&w, "edt_ModNameXC", "Pump-3");
    SentLog log(f.udp);
    QTest::mouseClick(child<QPushButton>(&w, "btn_XCNetSet"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return log.sent.size() == 4; }, 5000));
    // The module is read again first; only what the user changed goes over that reply.
    const std::vector<std::pair<std::size_t, int>> expected = {
        {22, CmdReadParam}, {89, CmdWriteBase}, {85, CmdWritePort}, {22, CmdEndWrite}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log.sent[i].bytes.size(), expected[i].first);
        EXPECT_EQ(log.sent[i].bytes[2], expected[i].second);
        EXPECT_EQ(log.sent[i].port, XCCmdPort);
        EXPECT_EQ(log.sent[i].local, "10.77.2.1");
    }
    ASSERT_TRUE(waitFor([&] { return baseOf(sim("m2"), MacM2).ModName == "Pump-3"; }));

    // Read back: the page shows what was written.
    typeInto(&w, "edt_ModNameXC", "");
    read(f, MacM2, 1, PageXC);
    EXPECT_EQ(child<QLineEdit>(&w, "edt_ModNameXC")->text(), "Pump-3");
}

TEST_F(MainWindowLab, AFieldThatDoesNotConvertOrAPageOfAnotherModuleSendsNothing)
{
    MainWindowFixture f;
    search(f);
    TFrm_Main& w = *f.window;
    read(f, MacM1, 0, PageXB);
    SentLog log(f.udp);

    typeInto(&w, "edt_HTTPServerPort", "70000");
    logs(w)->clearBoth();
    QTest::mouseClick(child<QPushButton>(&w, "btn_XBNetSet"), Qt::LeftButton);
    waitFor(100);
    EXPECT_TRUE(log.sent.empty());
    EXPECT_EQ(f.opLines(), QStringList{" Invalid value, nothing sent: HTTP Port — a whole number from 0 to 65535"});
    EXPECT_EQ(logs(w)->operationLog()->lineColour(0), logcolour::Red);
    EXPECT_EQ(child<QLineEdit>(&w, "edt_HTTPServerPort")->text(), "70000");  // the user's text stays
    typeInto(&w, "edt_HTTPServerPort", "80");

    // m3 answers the search but not the read: the page still shows m1, so no save may reach m3.
    clickRow(w, rowOf(w, MacM3, 0));
    waitFor(500);
    ASSERT_EQ(log.sent.size(), 1u);  // the read
    w.ShowParamPage(PageXB);
    logs(w)->clearBoth();
    QTest::mouseClick(child<QPushButton>(&w, "btn_XBNetSet"), Qt::LeftButton);
    waitFor(700);
    EXPECT_EQ(log.sent.size(), 1u);
    // Why it does not go, and whose page it still is; greyed meanwhile. (The count of the
    // search's modules may come in between: it is no answer to the save.)
    QStringList lines = f.opLines();
    lines.removeIf([](const QString& l) { return l.contains(langText("lang_Hint_DevNum")); });
    ASSERT_EQ(lines.size(), 2) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines[1].contains("00 11 22 33 44 01")) << lines[1].toStdString();
    EXPECT_EQ(logs(w)->operationLog()->lineColour(0), logcolour::Red);
    EXPECT_TRUE(saves(w)->pageIsOtherModules());
    EXPECT_EQ(sim("m3").module(MacM3).value("received").toArray().size(), 1);
    // The read that got no answer says so once its wait is over, naming the module.
    EXPECT_TRUE(waitFor([&] { return !f.opLines().filter("00 11 22 33 44 03").isEmpty(); }, 4000));
}

TEST_F(MainWindowLab, RestartAndFactoryResetGoToThePortsOfTheirKind)
{
    MainWindowFixture f;
    search(f);
    TFrm_Main& w = *f.window;
    struct Case {
        const char* item;
        QString mac;
        int binding;
        int code;       // -1: nothing is sent
        quint16 port;
        const char* host;
        const char* counter;
    } cases[] = {
        {"mni_Restart", MacM1, 0, CmdRestart, XCCmdPort, "m1", "restarts"},  // XB too: 1901
        {"mni_Reset", MacM1, 0, CmdFactoryReset, SearchPort, "m1", "factoryResets"},
        {"mni_Restart", MacM2, 1, CmdRestart, XCCmdPort, "m2", "restarts"},
        {"mni_Reset", MacM2, 1, CmdFactoryReset, XCCmdPort, "m2", "factoryResets"},
        {"mni_Reset", MacOld, 0, -1, 0, "m1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.mac.toStdString());
        if (c.code < 0) {
            // Old firmware takes no command: the menu offers none for it.
            selectRow(w, rowOf(w, c.mac, c.binding));
            SentLog log(f.udp);
            openDeviceMenu(w);
            EXPECT_FALSE(deviceMenu(w)->findChild<QAction*>(c.item)->isEnabled());
            waitFor(300);
            EXPECT_TRUE(log.sent.empty());
            continue;
        }
        // As a technician does: the row read, then its menu.
        read(f, c.mac, c.binding, c.mac == MacM2 ? PageXC : PageXB);
        SentLog log(f.udp);
        clickDeviceMenuItem(w, c.item);
        // A factory reset goes out only once the question is answered with OK.
        for (auto* ok : w.findChildren<QPushButton*>("btn_ResetOK")) {
            if (!ok->isVisible())
                continue;  // an earlier question, closed
            EXPECT_TRUE(log.sent.empty());
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        // A command to a module waits its turn behind the one before it to the same module.
        ASSERT_TRUE(waitFor([&] { return !log.sent.empty(); }, 3000));
        waitFor(50);
        ASSERT_EQ(log.sent.size(), 1u);
        EXPECT_EQ(log.sent[0].bytes.size(), 22u);
        EXPECT_EQ(log.sent[0].bytes[2], c.code);
        EXPECT_EQ(log.sent[0].port, c.port);
        EXPECT_EQ(log.sent[0].local, f.udp.bindingAddress(c.binding));
        EXPECT_TRUE(waitFor([&] { return sim(c.host).module(c.mac).value(c.counter).toInt() == 1; }));
    }
}

TEST_F(MainWindowLab, OpeningTheWebPageForgetsTheModulesNeighbourEntryFirst)
{
    MainWindowFixture f;
    search(f);
    TFrm_Main& w = *f.window;
    QStringList events;
    SetDetachedRunner([&](const QString& program, const QStringList& args) {
        events << program + " " + args.join(' ');
    });
    SetUrlOpener([&](const QUrl& url) {
        events << url.toString();
        return true;
    });
    read(f, MacM1, 0, PageXB);
    auto* item = deviceMenu(w)->findChild<QAction*>("mni_OpenWeb");
    item->trigger();
    SetDetachedRunner({});
    SetUrlOpener({});
    const QString web = "http://10.77.1.10:" + child<QLineEdit>(&w, "edt_HTTPServerPort")->text();
    EXPECT_EQ(events, (QStringList{"ip neigh del 10.77.1.10 dev eth1", web}));
}
