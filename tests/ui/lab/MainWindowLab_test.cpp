// The main window in the network lab against p7sim: a search fills the device list (a module on
// two subnets twice), a click reads the module from its row's binding and the reply shows in the
// data-stream log.
#include "LabFixture.h"
#include "MainWindowFixture.h"
#include "UiTestSupport.h"

#include "DeviceListView.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace p7;
using namespace uitest;
using labtest::config;
using labtest::module;

namespace {

const QString MacM1 = "00 11 22 33 44 01";
const QString MacM2 = "00 11 22 33 44 02";
const QString MacM12 = "00 11 22 33 44 12";

class MainWindowLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!labtest::inLab(why))
            GTEST_SKIP() << why.toStdString();
        sims_.push_back(std::make_unique<labtest::SimHost>("m1", config({module("10.77.1.10", MacM1, "XB")})));
        sims_.push_back(std::make_unique<labtest::SimHost>("m2", config({module("10.77.2.10", MacM2, "XC")})));
        sims_.push_back(std::make_unique<labtest::SimHost>("m12", config({module("10.77.1.20", MacM12, "XB")})));
        for (const auto& s : sims_)
            ASSERT_TRUE(s->started()) << s->errors().toStdString();
    }

    int rowOf(TFrm_Main& w, const QString& mac, int binding)
    {
        const auto& rows = w.deviceList()->deviceModel()->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].mac == mac && rows[i].ipIndex == binding)
                return static_cast<int>(i);
        return -1;
    }

    void clickRow(TFrm_Main& w, int row)
    {
        DeviceListView* list = w.deviceList();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    std::vector<std::unique_ptr<labtest::SimHost>> sims_;
};

}  // namespace

TEST_F(MainWindowLab, SearchClearsTheLogsAndTheListThenFillsIt)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    // Leftovers of an earlier exchange.
    w.UdpDeviceFound("10.9.9.9", "stale", "00 00 00 00 00 09", "2005", KindXB, 0);
    w.logs()->dataStreamLog()->appendLine("old");
    QTest::mouseClick(child<QPushButton>(&w, "btn_Search"), Qt::LeftButton);

    DeviceListModel* model = w.deviceList()->deviceModel();
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 4; }));
    settle(300);
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(f.udp.bindingCount(), 2);
    EXPECT_GE(rowOf(w, MacM1, 0), 0);
    EXPECT_GE(rowOf(w, MacM2, 1), 0);
    EXPECT_GE(rowOf(w, MacM12, 0), 0);  // heard on both bindings: two rows
    EXPECT_GE(rowOf(w, MacM12, 1), 0);
    EXPECT_EQ(model->row(rowOf(w, MacM2, 1))->kind, KindXC);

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
    QTest::mouseClick(child<QPushButton>(&w, "btn_Search"), Qt::LeftButton);
    DeviceListModel* model = w.deviceList()->deviceModel();
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 4; }));

    struct Case {
        QString mac;
        int binding;
        quint16 port;
        QString peer;
    } cases[] = {{MacM12, 1, SearchPort, "10.77.2.20"}, {MacM2, 1, XCCmdPort, "10.77.2.10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mac.toStdString());
        std::vector<std::pair<Bytes, QString>> sent;
        QMetaObject::Connection watch = QObject::connect(
            &f.udp, &TUdpSvr::OnRawSent,
            [&](const Bytes& b, const QString&, const QString& local, quint16 peerPort, quint16) {
                sent.push_back({b, local + ":" + QString::number(peerPort)});
            });
        w.logs()->clearBoth();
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
