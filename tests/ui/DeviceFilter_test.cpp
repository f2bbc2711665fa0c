// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a module in a long list: the filter above the list keeps the rows that hold the typed
// text, the count line says how many are shown of how many, the status bar how many are
// selected; a sorted column's caption fits beside its sort mark.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "WindowActions.h"

#include "DeviceFilter.h"
#include "DeviceListView.h"
#include "LanguageChange.h"
#include "ProgramStyle.h"
#include "Unit_AppLang.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTest>

using namespace p7;
using namespace uitest;

namespace {

class DeviceFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramFont();
        w().show();
        addRows(w(), {{"10.77.1.10", "Pump-3", "00 1A 2B 3C 4D 5E", "2005"},
                      {"10.77.1.11", "Valve", "00 1A 2B 3C 4D 6F", "2006", KindXC},
                      {"192.168.5.20", "pump-4", "02 77 00 00 00 01", "1999", KindNone},
                      {"192.168.5.21", "Boiler", "02 77 00 00 00 02", "2005"}});
    }
    TFrm_Main& w() { return *f.window; }
    QStringList shownNames()
    {
        QStringList names;
        for (int r = 0; r < deviceList(w())->deviceModel()->rowCount(); ++r)
            if (!deviceList(w())->isRowHidden(r, {}))
                names << deviceList(w())->deviceModel()->row(r)->name;
        return names;
    }
    MainWindowFixture f;
};

TEST_F(DeviceFilterTest, KeepsRowsWhoseAddressNameMacOrVersionHoldsTheText)
{
    auto* edit = child<QLineEdit>(&w(), "edt_DevFilter");
    auto* count = child<QLabel>(&w(), "lbl_DevCount");
    EXPECT_EQ(count->text(), "4 listed");
    const struct {
        const char* text;
        QStringList shown;
    } cases[] = {
        {"pump", {"Pump-3", "pump-4"}},         // the name, any case
        {"192.168.5", {"pump-4", "Boiler"}},    // the address
        {"4d 6f", {"Valve"}},                   // the MAC as shown
        {"02770000", {"pump-4", "Boiler"}},     // the MAC without spaces
        {"1999", {"pump-4"}},                   // the version
        {"  valve ", {"Valve"}},                // spaces around it do not count
        {"nothing here", {}},
        {"", {"Pump-3", "Valve", "pump-4", "Boiler"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        edit->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(shownNames(), c.shown);
        EXPECT_EQ(w().findChild<DeviceFilter*>()->shownCount(), c.shown.size());
        if (QString::fromLatin1(c.text).trimmed().isEmpty())
            EXPECT_EQ(count->text(), "4 listed");
        else
            EXPECT_EQ(count->text(), QStringLiteral("%1 of 4 shown").arg(c.shown.size()));
    }
    // Rows that arrive while it filters, and a sort, keep to it.
    edit->setText("pump");
    addRows(w(), {{"10.77.1.12", "Pump-5", "00 1A 2B 3C 4D 70", "2005"}, {"10.77.1.13", "Fan", "00 1A 2B 3C 4D 71", "2005"}});
    deviceList(w())->deviceModel()->sort(DeviceListModel::ColName);
    EXPECT_EQ(shownNames(), (QStringList{"Pump-3", "pump-4", "Pump-5"}));
    EXPECT_EQ(count->text(), "3 of 6 shown");
}

// A selected row the filter hides is no longer selected, also when a Shift range spans it; the
// status bar counts what is selected.
TEST_F(DeviceFilterTest, HiddenRowsAreNotSelectedAndTheStatusBarCountsTheSelection)
{
    auto* selected = child<QLabel>(&w(), "lbl_Selected");
    deviceList(w())->selectAll();
    EXPECT_EQ(deviceList(w())->selectedCount(), 4);
    EXPECT_EQ(selected->text(), "4 selected");
    child<QLineEdit>(&w(), "edt_DevFilter")->setText("192.168");
    EXPECT_EQ(deviceList(w())->selectedCount(), 2);
    EXPECT_EQ(selected->text(), "2 selected");
    deviceList(w())->selectAll();  // hidden rows are taken out again
    EXPECT_EQ(deviceList(w())->selectedCount(), 2);
    deviceList(w())->clearSelection();
    EXPECT_EQ(selected->text(), "");

    SetUiLanguage(UiLanguage::Chinese);
    AnnounceLanguageChange();
    deviceList(w())->selectAll();
    EXPECT_EQ(selected->text(), QString::fromUtf8("已选 2 个"));
    EXPECT_EQ(child<QLabel>(&w(), "lbl_DevCount")->text(), QString::fromUtf8("显示 2 / 4 个"));
    SetUiLanguage(UiLanguage::English);
}

// Sorted by any column, in either language, the caption has the room it needs beside the mark
// and the list keeps its width.
TEST_F(DeviceFilterTest, ASortedColumnsCaptionFitsBesideItsMark)
{
    QHeaderView* head = deviceList(w())->header();
    const auto total = [&] {
        int sum = 0;
        for (int c = 0; c < DeviceListModel::ColFlag; ++c)
            sum += head->sectionSize(c);
        return sum;
    };
    const int width = total();
    QStyleOptionHeader option;
    option.initFrom(head);
    const int mark = head->style()->pixelMetric(QStyle::PM_HeaderMarkSize, &option, head);
    for (bool chinese : {false, true}) {
        w().switchLanguage(chinese);
        for (int col = 0; col < DeviceListModel::ColFlag; ++col) {
            SCOPED_TRACE(testing::Message() << chinese << " column " << col);
            head->setSortIndicator(col, Qt::AscendingOrder);
            const QString caption = deviceList(w())->model()->headerData(col, Qt::Horizontal).toString();
            EXPECT_GE(head->sectionSize(col), head->fontMetrics().horizontalAdvance(caption) + mark);
            EXPECT_EQ(total(), width);
        }
    }
    w().switchLanguage(false);
}

}  // namespace
