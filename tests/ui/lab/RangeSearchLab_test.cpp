// SPDX-License-Identifier: GPL-3.0-or-later
// The window beyond the PC's own networks, in the lab: m9 stands behind a router. Search
// addresses… finds its module, a click reads it and a save reaches it, both by its own address;
// its upgrade is refused with why; kept as a ticked site, Search Device finds it again.
#include "LabFixture.h"
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "WindowActions.h"

#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "RangeSearchDialog.h"
#include "SiteSearch.h"
#include "SitesDialog.h"
#include "frmUpgrade.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace p7;
using namespace uitest;

namespace {

const QString MacFar = "02 09 00 00 00 21";

class RangeSearchLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!labtest::inLab(why))
            GTEST_SKIP() << why.toStdString();
        m9_ = std::make_unique<labtest::SimHost>(
            "m9", labtest::config({labtest::module("10.77.9.21", MacFar, "XB", {{"name", "Far XB"}})}));
        ASSERT_TRUE(m9_->started()) << m9_->errors().toStdString();
    }

    int rowOf(TFrm_Main& w, const QString& mac)
    {
        const auto& rows = deviceList(w)->deviceModel()->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].module.macText() == mac)
                return int(i);
        return -1;
    }

    std::unique_ptr<labtest::SimHost> m9_;
};

TEST_F(RangeSearchLab, AModuleBehindTheRouterIsFoundReadSavedAndKeptAsASite)
{
    MainWindowFixture f("[System]\r\nLanguage=0\r\n[Sites]\r\nRequestsPerSecond=500\r\n");
    TFrm_Main& w = *f.window;
    w.show();

    // Found by its address.
    QTest::mouseClick(child<QPushButton>(&w, "btn_SearchRange"), Qt::LeftButton);
    auto* dialog = child<RangeSearchDialog>(&w, "dlg_RangeSearch");
    ASSERT_TRUE(dialog);
    child<QPlainTextEdit>(dialog, "edt_Ranges")->setPlainText("10.77.9.10-30");
    QTest::mouseClick(child<QPushButton>(dialog, "btn_RangeStart"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !w.findChild<SiteSearch*>()->engine()->isRunning(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return rowOf(w, MacFar) >= 0; }));
    const Module found = deviceList(w)->deviceModel()->rows()[std::size_t(rowOf(w, MacFar))].module;
    EXPECT_EQ(found.route, (Route{"10.77.1.1", "10.77.9.21"}));
    EXPECT_EQ(found.nameText(), "Far XB");
    dialog->close();

    // Read by a click, saved by the page's button: by its own address.
    clickRow(w, rowOf(w, MacFar));
    ASSERT_TRUE(waitFor([&] { return shownPage(w) == PageXB; }));
    ASSERT_TRUE(waitFor([&] { return child<QLineEdit>(&w, "edt_ModName")->text() == "Far XB"; }));
    typeInto(&w, "edt_ModName", "Saved far");
    QTest::mouseClick(child<QPushButton>(&w, "btn_XBNetSet"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return m9_->module(MacFar).value("restarts").toInt() == 1; }, 10000));
    EXPECT_EQ(m9_->module(MacFar).value("counts").toObject().value("baseWrites").toInt(), 1);
    for (const QJsonValue& h : m9_->state().value("heard").toArray())
        EXPECT_EQ(h.toObject().value("from").toString(), "10.77.1.1");
    EXPECT_TRUE(waitFor([&] { return f.opLines().join('\n').contains("ACK"); }));

    // Its firmware cannot be upgraded from this PC.
    selectRow(w, rowOf(w, MacFar));
    deviceMenu(w)->mni_FirmwareUp->trigger();
    auto* refusal = child<QMessageBox>(&w, "dlg_UpgradeOffSegment");
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->text().contains("no router passes"));
    EXPECT_FALSE(f.windows->upgrade().isVisible());
    refusal->close();

    // Kept as a ticked site: Search Device finds it beside the broadcast.
    w.findChild<SiteSearch*>()->openSites();
    auto* sites = child<SitesDialog>(&w, "dlg_Sites");
    ASSERT_TRUE(sites);
    child<QLineEdit>(sites, "edt_SiteName")->setText("Plant 9");
    child<QLineEdit>(sites, "edt_SiteRanges")->setText("10.77.9.20-22");
    QTest::mouseClick(child<QPushButton>(sites, "btn_SiteAdd"), Qt::LeftButton);
    ASSERT_EQ(f.cfg->LoadSites().sites.size(), 1u);
    sites->close();
    QTest::mouseClick(child<QPushButton>(&w, "btn_Search"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !w.findChild<SiteSearch*>()->engine()->isRunning() && rowOf(w, MacFar) >= 0; }, 10000));
    const Module again = deviceList(w)->deviceModel()->rows()[std::size_t(rowOf(w, MacFar))].module;
    EXPECT_EQ(again.site, "Plant 9");
    EXPECT_EQ(again.route.destination, "10.77.9.21");
    EXPECT_EQ(again.nameText(), "Saved far");
}

}  // namespace
