// SPDX-License-Identifier: GPL-3.0-or-later
// After a Search Device the list marks what changed since the earlier searches: a module that no
// longer answers stays as a greyed row nothing can select ("missing since HH:MM"), one not found
// before is "new"; and a module answering from another address than the one it holds is
// "written, not yet in effect". Both languages.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "WindowActions.h"

#include "EventLoopWait.h"
#include "RangeTexts.h"
#include "Unit_AppLang.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTime>

using namespace p7;
using namespace uitest;

namespace {

class ModulePresence : public ::testing::Test {
protected:
    void SetUp() override
    {
        w().show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        bindInLoopback(f.udp);
    }
    TFrm_Main& w() { return *f.window; }
    DeviceListModel& model() { return *deviceList(w())->deviceModel(); }
    // Search Device clicked, these modules answer, and the search settles.
    void search(std::initializer_list<RowSpec> answers)
    {
        QSignalSpy settled(&model(), &DeviceListModel::searchSettled);
        auto* button = w().findChild<QPushButton*>("btn_Search");
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        addRows(w(), answers);
        ASSERT_TRUE(p7test::waitFor([&] { return !settled.isEmpty(); }, 5000));
    }
    int rowOf(const QString& ip)
    {
        for (int r = 0; r < model().rowCount(); ++r)
            if (model().row(r)->module.ip == ip)
                return r;
        return -1;
    }
    QString tip(int row) { return model().data(model().index(row, DeviceListModel::ColIP), Qt::ToolTipRole).toString(); }
    QString countLine() { return w().findChild<QLabel*>("lbl_DevCount")->text(); }
    MainWindowFixture f;
};

const RowSpec A{"127.0.0.21", "a", "02 78 00 00 00 01", "2005", KindXB, 0};
const RowSpec B{"127.0.0.22", "b", "02 78 00 00 00 02", "2005", KindXB, 0};
const RowSpec C{"127.0.0.23", "c", "02 78 00 00 00 03", "2005", KindXC, 0};

}  // namespace

TEST_F(ModulePresence, AModuleThatStopsAnsweringIsMissingAndANewOneIsNew)
{
    SetUiLanguage(UiLanguage::English);
    search({A, B});
    // The first search has nothing to compare with.
    EXPECT_EQ(model().rowCount(), 2);
    EXPECT_EQ(model().missingCount() + model().freshCount(), 0);
    EXPECT_FALSE(countLine().contains("missing")) << countLine().toStdString();

    const QString minute = QTime::currentTime().toString("HH:mm");
    search({A, C});
    ASSERT_EQ(model().rowCount(), 3);
    const int a = rowOf(A.ip), b = rowOf(B.ip), c = rowOf(C.ip);
    ASSERT_GE(b, 0);
    EXPECT_TRUE(model().row(b)->missing);
    EXPECT_FALSE(model().row(a)->missing || model().row(a)->fresh || model().row(c)->missing);
    EXPECT_TRUE(model().row(c)->fresh);
    EXPECT_TRUE(tip(b).startsWith("missing since ")) << tip(b).toStdString();
    const QString at = model().row(b)->missingSince.toString("HH:mm");
    EXPECT_TRUE(tip(b).contains(at));
    EXPECT_TRUE(at == minute || at == QTime::currentTime().toString("HH:mm"));
    EXPECT_TRUE(tip(c).startsWith("new")) << tip(c).toStdString();
    EXPECT_FALSE(tip(a).contains("missing") || tip(a).startsWith("new"));
    EXPECT_TRUE(model().data(model().index(b, DeviceListModel::ColMac), Qt::ForegroundRole).isValid());
    EXPECT_TRUE(countLine().contains("(1 missing, 1 new)")) << countLine().toStdString();

    // Nothing reads or commands the missing row: a click selects nothing and sends no read.
    QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
    clickRow(w(), b);
    EXPECT_EQ(deviceList(w())->selectedDevice(), nullptr);
    p7test::waitFor(300);
    EXPECT_EQ(readsIn(sent), 0);
    EXPECT_FALSE(model().flags(model().index(b, 0)) & Qt::ItemIsSelectable);
    // Nor a selection made without a click, nor a right click: the menu has no module to act on.
    deviceList(w())->selectionModel()->select(model().index(b, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(deviceList(w())->selectedDevice(), nullptr);
    EXPECT_TRUE(deviceList(w())->selectedDevices().empty());
    selectRow(w(), a);
    const QRect cell = deviceList(w())->visualRect(model().index(b, 0));
    QTest::mouseClick(deviceList(w())->viewport(), Qt::RightButton, {}, cell.center());
    EXPECT_EQ(deviceList(w())->selectedDevice(), nullptr);
    p7test::waitFor(300);
    EXPECT_EQ(readsIn(sent), 0);

    SetUiLanguage(UiLanguage::Chinese);
    EXPECT_TRUE(tip(b).startsWith(QString::fromUtf8("自 ") + at + QString::fromUtf8(" 起失踪"))) << tip(b).toStdString();
    EXPECT_TRUE(tip(c).startsWith(QString::fromUtf8("新"))) << tip(c).toStdString();
    SetUiLanguage(UiLanguage::English);

    // Still gone a search later: missing since the first search that missed it, listed once.
    search({A, C});
    ASSERT_EQ(model().rowCount(), 3);
    EXPECT_EQ(model().row(rowOf(B.ip))->missingSince.toString("HH:mm"), at);
    EXPECT_FALSE(model().row(rowOf(C.ip))->fresh);  // found by the search before

    // Answering an address search after that: its missing row goes, the answer stays.
    model().beginSearchBeside();
    addRows(w(), {B});
    ASSERT_EQ(model().rowCount(), 3);
    EXPECT_EQ(model().missingCount(), 0);
    EXPECT_FALSE(model().row(rowOf(B.ip))->missing);

    // Back again: neither missing nor new (an earlier search found it).
    search({A, B, C});
    ASSERT_EQ(model().rowCount(), 3);
    EXPECT_EQ(model().missingCount() + model().freshCount(), 0);
}

// The address a module holds is not the one it answers from: a written address that takes effect
// when it restarts.
TEST_F(ModulePresence, AnAddressNotYetInEffectIsMarked)
{
    struct Case {
        const char* holds;
        const char* answersFrom;
        bool marked;
    };
    const Case cases[] = {{"10.0.0.5", "127.0.0.24", true}, {"127.0.0.24", "127.0.0.24", false}, {"127.0.0.25", "", false}};
    for (const Case& k : cases) {
        model().clearRows();
        Module m = moduleOf(w(), {k.holds, "p", "02 78 00 00 00 09", "2005", KindXB, 0});
        m.sender = k.answersFrom;
        emit f.udp.OnDeviceFound(m);
        model().flush();
        ASSERT_EQ(model().rowCount(), 1);
        SetUiLanguage(UiLanguage::English);
        EXPECT_EQ(tip(0).contains("written, not yet in effect: holds " + QString(k.holds)), k.marked) << tip(0).toStdString();
        SetUiLanguage(UiLanguage::Chinese);
        EXPECT_EQ(tip(0).contains(QString::fromUtf8("已写入，尚未生效")), k.marked) << tip(0).toStdString();
    }
    SetUiLanguage(UiLanguage::English);
}
