// SPDX-License-Identifier: GPL-3.0-or-later
// The device list beyond one row: sorting by a clicked header (and keeping that order while
// answers arrive), Ctrl/Shift selection of several rows that reads nothing, the count after a
// search, the kind and off-network marks of a row.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "WindowActions.h"

#include "OwnTexts.h"
#include "WindowTexts.h"
#include "ProgramStyle.h"
#include "UiText.h"
#include "Unit_AppLang.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QSignalSpy>

#include <functional>
#include <QTest>

using namespace p7;
using namespace uitest;

namespace {

QStringList column(const DeviceListModel& model, int col)
{
    QStringList cells;
    for (int r = 0; r < model.rowCount(); ++r)
        cells << model.data(model.index(r, col), Qt::DisplayRole).toString();
    return cells;
}

void clickHeader(DeviceListView* list, int section)
{
    QHeaderView* head = list->header();
    const QPoint at(head->sectionViewportPosition(section) + head->sectionSize(section) / 2, head->height() / 2);
    QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
}

void clickRowWith(DeviceListView* list, int row, Qt::KeyboardModifiers mods)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, list->visualRect(list->model()->index(row, 0)).center());
}

class DeviceList : public ::testing::Test {
protected:
    explicit DeviceList(const QByteArray& settings = "[System]\r\nLanguage=0\r\n") : f(settings) {}
    void SetUp() override
    {
        UseProgramFont();
        w().show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        bindInLoopback(f.udp);
    }
    TFrm_Main& w() { return *f.window; }
    DeviceListView* list() { return deviceList(w()); }
    DeviceListModel& model() { return *list()->deviceModel(); }
    MainWindowFixture f;
};

class DeviceListChinese : public DeviceList {
protected:
    DeviceListChinese() : DeviceList("[System]\r\nLanguage=1\r\n") {}
};

}  // namespace

// A click on a header sorts by that column, numbers as numbers and MACs as hex, names in the
// language's collation; a second click reverses. Equal keys keep their arrival order.
TEST_F(DeviceList, HeaderClickSortsByTheColumnAndASecondClickReverses)
{
    addRows(w(), {{"10.0.0.10", "beta", "02 77 00 00 00 0A", "10000", KindXB, 0},
                  {"10.0.0.9", "Gamma", "02 77 00 00 00 FF", "900", KindXC, 0},
                  {"9.200.0.1", "alpha", "02 77 00 00 01 00", "2002", KindNone, 0},
                  {"10.0.0.9", "delta", "02 77 00 00 00 0B", "2005", KindXB, 1}});
    EXPECT_EQ(column(model(), DeviceListModel::ColName), QStringList({"beta", "Gamma", "alpha", "delta"}));
    const struct {
        int section;
        QStringList ascending;  // the names, in the order the column gives
    } cases[] = {
        {DeviceListModel::ColIP, {"alpha", "Gamma", "delta", "beta"}},   // 9.200.0.1 < 10.0.0.9 (twice) < 10.0.0.10
        {DeviceListModel::ColName, {"alpha", "beta", "delta", "Gamma"}},  // not A-Z before a-z
        {DeviceListModel::ColMac, {"beta", "delta", "Gamma", "alpha"}},   // 0A < 0B < FF < 01 00
        {DeviceListModel::ColVersion, {"Gamma", "alpha", "delta", "beta"}},  // 900 < 2002 < 2005 < 10000
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        clickHeader(list(), c.section);
        EXPECT_EQ(column(model(), DeviceListModel::ColName), c.ascending);
        EXPECT_EQ(list()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        clickHeader(list(), c.section);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        if (c.section == DeviceListModel::ColIP)  // the two rows of 10.0.0.9 keep arrival order
            descending = {"beta", "Gamma", "delta", "alpha"};
        EXPECT_EQ(column(model(), DeviceListModel::ColName), descending);
    }
    // Nothing was read by sorting, and the rows keep their binding and kind.
    const DeviceRow* delta = nullptr;
    for (const DeviceRow& r : model().rows())
        if (r.name == "delta")
            delta = &r;
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(delta->module.route.local, "192.0.2.2");
    EXPECT_EQ(delta->module.kind, KindXB);
}

// Answers that arrive after the list was sorted land in their sorted places, batch by batch, and
// the selected row stays selected wherever it moves.
TEST_F(DeviceList, SortedOrderHoldsWhileAnswersArriveAndTheSelectionFollowsItsRow)
{
    addRows(w(), {{"10.0.0.50", "m50", "02 77 00 00 00 50", "2005", KindXB, 0},
                  {"10.0.0.20", "m20", "02 77 00 00 00 20", "2005", KindXB, 0}});
    clickHeader(list(), DeviceListModel::ColIP);
    clickRowWith(list(), 1, Qt::NoModifier);  // m50
    ASSERT_EQ(list()->selectedDevice()->name, "m50");
    const QStringList batches[] = {{"10.0.0.5", "10.0.0.200", "10.0.0.30"}, {"10.0.0.1", "10.0.0.60"}};
    for (const QStringList& batch : batches) {
        for (const QString& ip : batch)
            model().appendRow(DeviceRow::of(moduleOf(w(), {ip, "m" + ip.section('.', 3),
                                                            "02 77 00 00 01 " + ip.section('.', 3).rightJustified(2, '0'),
                                                            "2005", KindXB, 0})));
        ASSERT_TRUE(waitFor([&] { return model().queuedCount() == 0; }, 2000));  // the batch timer's insert
        QList<std::uint32_t> ips;
        for (const DeviceRow& r : model().rows())
            ips << Ipv4Address::parse(r.module.ip.toStdString())->value();
        EXPECT_TRUE(std::is_sorted(ips.begin(), ips.end()));
        ASSERT_NE(list()->selectedDevice(), nullptr);
        EXPECT_EQ(list()->selectedDevice()->name, "m50");
    }
    EXPECT_EQ(column(model(), DeviceListModel::ColIP),
              QStringList({"10.0.0.1", "10.0.0.5", "10.0.0.20", "10.0.0.30", "10.0.0.50", "10.0.0.60", "10.0.0.200"}));
}

// Names in Chinese follow the Chinese collation (pinyin), not the code points.
TEST_F(DeviceListChinese, NamesSortInTheLanguagesCollation)
{
    ASSERT_EQ(CurrentUiLanguage(), UiLanguage::Chinese);
    // Straight into the model: the window's handler would take the names as GBK bytes.
    for (const RowSpec& r : {RowSpec{"10.0.0.1", QString::fromUtf8("张三"), "02 77 00 00 00 01", "2005", KindXB, 0},
                             RowSpec{"10.0.0.2", QString::fromUtf8("王五"), "02 77 00 00 00 02", "2005", KindXB, 0},
                             RowSpec{"10.0.0.3", QString::fromUtf8("李四"), "02 77 00 00 00 03", "2005", KindXB, 0}})
        model().appendRow(DeviceRow::of(moduleOf(w(), r)));
    model().flush();
    clickHeader(list(), DeviceListModel::ColName);
    EXPECT_EQ(column(model(), DeviceListModel::ColName),
              QStringList({QString::fromUtf8("李四"), QString::fromUtf8("王五"), QString::fromUtf8("张三")}));
}

// Ctrl+click and Shift+click (and Shift+arrows) select several rows and read none; the commands
// for one module then have none; a plain click selects one row again and reads it.
TEST_F(DeviceList, CtrlAndShiftSelectSeveralRowsWithoutReading)
{
    addRows(w(), {{"127.0.0.10", "a", "02 77 00 00 00 10", "2005", KindXB, 0},
                  {"127.0.0.11", "b", "02 77 00 00 00 11", "2006", KindXC, 0},
                  {"127.0.0.12", "c", "02 77 00 00 00 12", "2005", KindXB, 0},
                  {"127.0.0.13", "d", "02 77 00 00 00 13", "2005", KindXB, 0}});
    QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
    QSignalSpy changed(list(), &DeviceListView::selectedDevicesChanged);
    auto names = [&] {
        QStringList n;
        for (const DeviceRow& r : list()->selectedDevices())
            n << r.name;
        return n;
    };
    clickRowWith(list(), 0, Qt::NoModifier);
    ASSERT_TRUE(waitFor([&] { return readsIn(sent) == 1; }, 2000));
    const struct {
        const char* what;
        std::function<void()> act;
        QStringList selected;
    } steps[] = {
        {"ctrl+click c", [&] { clickRowWith(list(), 2, Qt::ControlModifier); }, {"a", "c"}},
        {"ctrl+click a", [&] { clickRowWith(list(), 0, Qt::ControlModifier); }, {"c"}},
        {"ctrl+click a", [&] { clickRowWith(list(), 0, Qt::ControlModifier); }, {"a", "c"}},
        {"shift+click d", [&] { clickRowWith(list(), 3, Qt::ShiftModifier); }, {"a", "b", "c", "d"}},
        {"shift+up", [&] { QTest::keyClick(list(), Qt::Key_Up, Qt::ShiftModifier); }, {"a", "b", "c"}},
        {"shift+up", [&] { QTest::keyClick(list(), Qt::Key_Up, Qt::ShiftModifier); }, {"a", "b"}},
        {"enter", [&] { QTest::keyClick(list(), Qt::Key_Return); }, {"a", "b"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const int signalsBefore = static_cast<int>(changed.size());
        s.act();
        EXPECT_EQ(names(), s.selected);
        EXPECT_EQ(list()->selectedDevice(), s.selected.size() == 1 ? model().row(2) : nullptr);
        if (std::string(s.what) != "enter") {
            EXPECT_GT(changed.size(), signalsBefore);
            EXPECT_EQ(changed.last().at(0).toInt(), s.selected.size());
        }
    }
    waitFor(100);
    EXPECT_EQ(readsIn(sent), 1);
    // Shift+Down from the current row after the keys, then a plain click on one of them.
    clickRowWith(list(), 1, Qt::NoModifier);
    EXPECT_EQ(names(), QStringList({"b"}));
    EXPECT_TRUE(waitFor([&] { return readsIn(sent) == 2; }, 2000));
    QTest::keyClick(list(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(names(), QStringList({"b", "c"}));
    QTest::keyClick(list(), Qt::Key_Down);  // plain: one row again, nothing read
    EXPECT_EQ(names(), QStringList({"d"}));
    waitFor(100);
    EXPECT_EQ(readsIn(sent), 2);
}

// A row's tooltip names its kind in the current language; an unsupported module's row is grey
// and its tooltip names its version, the oldest one configured and the upgrade that helps;
// a row on none of the PC's subnets carries an icon and says it can still be read.
TEST_F(DeviceList, RowsShowTheirKindAndWhetherTheyAreOnThePCsNetworks)
{
    model().setLocalNetworks({*Ipv4Subnet::parse("10.77.1.1/24"), *Ipv4Subnet::parse("192.168.0.5/16")});
    addRows(w(), {{"10.77.1.20", "xb", "02 77 00 00 00 01", "2005", KindXB, 0},
                  {"192.168.200.3", "xc", "02 77 00 00 00 02", "2006", KindXC, 1},
                  {"10.77.2.20", "old", "02 77 00 00 00 03", "1999", KindNone, 0},
                  {"192.169.0.1", "away", "02 77 00 00 00 04", "2005", KindXB, 1}});
    const auto unsupported = [] { return windowText(WindowText::RowUnsupported).arg(1999).arg(2002); };
    const struct {
        std::function<QString()> kind;
        bool grey;
        bool outside;
    } rows[] = {{[] { return ownText(OwnText::RowKindXB); }, false, false},
                {[] { return ownText(OwnText::RowKindXC); }, false, false},
                {unsupported, true, true},
                {[] { return ownText(OwnText::RowKindXB); }, false, true}};
    for (const UiLanguage lang : {UiLanguage::English, UiLanguage::Chinese}) {
        SetUiLanguage(lang);
        for (int r = 0; r < 4; ++r) {
            SCOPED_TRACE(r);
            const QString tip = model().data(model().index(r, DeviceListModel::ColName), Qt::ToolTipRole).toString();
            EXPECT_TRUE(tip.startsWith(rows[r].kind())) << tip.toStdString();
            EXPECT_EQ(tip.contains(ownText(OwnText::RowOutsideNetworks)), rows[r].outside);
            EXPECT_EQ(model().data(model().index(r, DeviceListModel::ColIP), Qt::DecorationRole).isValid(),
                      rows[r].outside);
            EXPECT_EQ(model().data(model().index(r, DeviceListModel::ColMac), Qt::ForegroundRole).isValid(), rows[r].grey);
        }
    }
    EXPECT_NE(ownText(OwnText::RowKindXB), ownText(OwnText::RowKindXC));
    SetUiLanguage(UiLanguage::English);
    EXPECT_TRUE(unsupported().contains("1999") && unsupported().contains("2002") &&
                unsupported().contains("Firmware upgrade"))
        << unsupported().toStdString();
}

// After a search the operation log gives the number of modules that answered, once answers have
// stopped for a second; an answer restarts the wait.
TEST_F(DeviceList, SearchCountIsLoggedOnceAnswersStop)
{
    model().beginSearch();
    QSignalSpy settled(&model(), &DeviceListModel::searchSettled);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i) {
        model().appendRow(DeviceRow::of(moduleOf(w(), {QStringLiteral("127.0.0.%1").arg(20 + i), "m",
                                                       "02 77 00 00 00 0" + QString::number(i), "2005", KindXB, 0})));
        waitFor(600);  // each answer within the second after the last
    }
    EXPECT_TRUE(settled.isEmpty());
    ASSERT_TRUE(waitFor([&] { return !settled.isEmpty(); }, 3000));
    EXPECT_GE(clock.elapsed(), 2 * 600 + DeviceListModel::SearchQuietMs);
    EXPECT_EQ(settled.first().at(0).toInt(), 3);
    const QString line = langText("lang_Hint_DevNum") + "3";
    EXPECT_EQ(f.opLines().filter(line).size(), 1) << f.opLines().join('\n').toStdString();
    waitFor(1200);  // once per search
    EXPECT_EQ(settled.size(), 1);
}

