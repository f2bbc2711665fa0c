// SPDX-License-Identifier: GPL-3.0-or-later
// "Assign addresses…" with a plan file against the demo's simulated modules: the plan acts on
// the selected modules alone, in the list's order (rows for others listed as not selected,
// selected modules without a row as left alone), the preview shows each name now and to be and
// the dialog says when names are written too; only what it shows is written (counted at the
// modules), and the results window's CSV, loaded as a plan again, changes nothing.
#include "DemoWindowSuite.h"

#include "AssignAddressesDialog.h"
#include "BatchResults.h"
#include "DeviceListModel.h"
#include "DeviceListView.h"

#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace p7;
using namespace uitest;

namespace {

const QString Fresh1 = demo::MacOf(demo::Fresh1);
const QString Fresh2 = demo::MacOf(demo::Fresh2);
const QString Fresh3 = demo::MacOf(demo::Fresh3);
const QString PlainXB = demo::MacOf(demo::PlainXB);

class AssignPlanWindow : public DemoWindowTest {
protected:
    void SetUp() override
    {
        sim_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim_.start(QStringLiteral(P7SIM_PATH), {"demo", "--restart-ms", "100", "--state", statePath()});
        QJsonObject description;
        if (sim_.waitForReadyRead(20000))
            description = QJsonDocument::fromJson(sim_.readLine()).object();
        QString why;
        const auto info = DemoInfoFromJson(description, why);
        ASSERT_TRUE(info) << why.toStdString();
        s_ = info->pcAddress.section('.', 0, 2) + ".";
        openWindow(*info);
        search();
        // Sorted by name, descending, as a technician may leave it: Fresh 3 before Fresh 1.
        deviceList(w())->header()->setSortIndicator(DeviceListModel::ColName, Qt::DescendingOrder);
    }
    void TearDown() override
    {
        DemoWindowTest::TearDown();
        sim_.terminate();
        sim_.waitForFinished(5000);
    }

    QString statePath() const { return dir_.filePath("state.json"); }
    // Selects the rows through the view's selection, however the list is sorted.
    void select(const QStringList& macs)
    {
        QItemSelectionModel* selection = deviceList(w())->selectionModel();
        selection->clearSelection();
        const DeviceListModel* model = deviceList(w())->deviceModel();
        for (const QString& mac : macs)
            selection->select(model->index(rowOf(mac), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QString file(const QString& name, const QString& content)
    {
        const QString path = dir_.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content.toUtf8());
        return path;
    }
    AssignAddressesDialog* openWithPlan(const QStringList& macs, const QString& plan)
    {
        select(macs);
        clickDeviceMenuItem(w(), "mni_AssignAddresses");
        AssignAddressesDialog* dialog = nullptr;
        for (AssignAddressesDialog* d : w().findChildren<AssignAddressesDialog*>("dlg_AssignAddresses"))
            dialog = d->isVisible() ? d : dialog;
        if (!dialog)
            return nullptr;
        dialog->loadPlanFile(plan);
        waitFor([&] { return dialog->planReady(); }, 5000);
        return dialog;
    }
    static QStringList previewRows(AssignAddressesDialog* dialog)
    {
        auto* preview = child<QTreeWidget>(dialog, "tbl_AssignPreview");
        QStringList rows;
        for (int i = 0; i < preview->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < AssignAddressesDialog::MaskColumn; ++c)
                cells << preview->topLevelItem(i)->text(c);
            rows << cells.join(" | ");
        }
        return rows;
    }
    // What reached each module: its writes (blocks, restarts, end-writes) by MAC, and where it answers.
    QMap<QString, QPair<int, QString>> atModules() const
    {
        QMap<QString, QPair<int, QString>> out;
        QFile state(statePath());
        if (!state.open(QIODevice::ReadOnly))
            return out;
        for (const QJsonValue& m : QJsonDocument::fromJson(state.readAll()).object()["modules"].toArray()) {
            const QJsonObject c = m["counts"].toObject();
            int writes = 0;
            for (const char* key : {"baseWrites", "portWrites", "cloudWrites", "restarts", "endWrites"})
                writes += c[key].toInt();
            out.insert(m["mac"].toString(), {writes, m["answersFrom"].toString()});
        }
        return out;
    }
    int writesAtModules() const
    {
        int n = 0;
        for (const auto& m : atModules())
            n += m.first;
        return n;
    }

    QTemporaryDir dir_;
    QProcess sim_;
    QString s_;  // the demo's subnet, "127.77.N."
};

}  // namespace

TEST_F(AssignPlanWindow, APlanActsOnTheSelectedModulesAloneInTheListsOrder)
{
    const QString plan = file("plan.csv", "mac,ip,name\n" + Fresh3 + "," + s_ + "63,Valve\n" + Fresh1 + "," + s_ +
                                              "61\n" + PlainXB + "," + s_ + "12,Demo XB\n");
    const QString factory = s_ + "250";
    const QString ready = "1 modules get an address; OK reads each module, then writes only its address settings.";
    const QString named = "1 modules get an address, 1 of them a new name; OK reads each module, then writes only "
                          "its address settings and name.";
    struct Case {
        const char* name;
        QStringList selected;
        QStringList rows;  // MAC | name | now | to be
        QString status;
    } cases[] = {
        {"two selected, one without a row",
         {Fresh1, Fresh2},
         {Fresh2 + " | Fresh 2 | " + factory + " | not in the plan: left alone",
          Fresh1 + " | Fresh 1 | " + factory + " | " + s_ + "61",
          Fresh3 + " | Fresh 3 | " + factory + " | " + s_ + "63 — not selected: gets nothing",
          PlainXB + " | Demo XB | " + s_ + "12 | " + s_ + "12 — not selected: gets nothing"},
         ready},
        {"one renamed, one in place already",
         {PlainXB, Fresh3},
         {Fresh3 + " | Fresh 3 → Valve | " + factory + " | " + s_ + "63",
          PlainXB + " | Demo XB | " + s_ + "12 | " + s_ + "12 — nothing to change",
          Fresh1 + " | Fresh 1 | " + factory + " | " + s_ + "61 — not selected: gets nothing"},
         named},
        {"one row standing for the three that share its address",
         {Fresh2},
         {Fresh3 + " | Fresh 3 → Valve | " + factory + " | " + s_ + "63",
          Fresh2 + " | Fresh 2 | " + factory + " | not in the plan: left alone",
          Fresh1 + " | Fresh 1 | " + factory + " | " + s_ + "61",
          PlainXB + " | Demo XB | " + s_ + "12 | " + s_ + "12 — not selected: gets nothing"},
         "2 modules get an address, 1 of them a new name; OK reads each module, then writes only its address "
         "settings and name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssignAddressesDialog* dialog = openWithPlan(c.selected, plan);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->planReady());
        EXPECT_EQ(previewRows(dialog), c.rows);
        EXPECT_EQ(child<QLabel>(dialog, "lbl_AssignStatus")->text(), c.status);
        EXPECT_EQ(child<QLabel>(dialog, "lbl_AssignModules")->text(),
                  QString("Modules: %1 (in the list's order)").arg(c.selected == QStringList{Fresh2} ? 3 : 2));
        dialog->reject();
        waitFor(20);
    }

    // The same in Chinese.
    w().switchLanguage(true);
    AssignAddressesDialog* dialog = openWithPlan({Fresh1, Fresh2}, plan);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(previewRows(dialog),
              (QStringList{Fresh2 + " | Fresh 2 | " + factory + " | 地址表中没有此模块：保持不变",
                           Fresh1 + " | Fresh 1 | " + factory + " | " + s_ + "61",
                           Fresh3 + " | Fresh 3 | " + factory + " | " + s_ + "63 — 未选中：不作任何更改",
                           PlainXB + " | Demo XB | " + s_ + "12 | " + s_ + "12 — 未选中：不作任何更改"}));
    EXPECT_EQ(child<QLabel>(dialog, "lbl_AssignStatus")->text(),
              "1 个模块将获得地址；确定后先读取每个模块，再只写入地址设置。");
    dialog->reject();
    w().switchLanguage(false);
    EXPECT_EQ(writesAtModules(), 0);
}

TEST_F(AssignPlanWindow, OnlyWhatThePreviewShowsIsWrittenAndTheResultsFedBackChangeNothing)
{
    const QString plan = file("plan.csv", "mac,ip,name\n" + Fresh3 + "," + s_ + "63,Valve\n" + Fresh1 + "," + s_ +
                                              "61\n" + PlainXB + "," + s_ + "40,Moved\n");
    AssignAddressesDialog* dialog = openWithPlan({Fresh1, Fresh3}, plan);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(child<QPushButton>(dialog, "btn_AssignOK")->isEnabled());
    QTest::mouseClick(child<QPushButton>(dialog, "btn_AssignOK"), Qt::LeftButton);
    BatchResultsWindow* results = nullptr;
    for (BatchResultsWindow* r : w().findChildren<BatchResultsWindow*>("frm_BatchResults"))
        results = r->isVisible() ? r : results;
    ASSERT_TRUE(results);
    ASSERT_TRUE(waitFor([&] { return results->source().isFinished(); }, 30000));
    // In the list's order (sorted by name, descending): Fresh 3 first.
    ASSERT_EQ(results->source().items().size(), 2u);
    EXPECT_EQ(results->source().items()[0].target.macText(), Fresh3);
    const auto modules = atModules();
    EXPECT_EQ(modules.value(Fresh3).second, s_ + "63");
    EXPECT_EQ(modules.value(Fresh1).second, s_ + "61");
    // The rows for modules not selected got nothing.
    EXPECT_EQ(modules.value(Fresh2), qMakePair(0, s_ + "250"));
    EXPECT_EQ(modules.value(PlainXB), qMakePair(0, s_ + "12"));

    // The CSV names each module as it is now.
    const QString csv = dir_.filePath("results.csv");
    ASSERT_TRUE(results->saveCsv(csv));
    const QStringList lines = results->csvText().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].contains("\"" + s_ + "63\",\"Valve\",\"" + Fresh3 + "\"")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("\"" + s_ + "61\",\"Fresh 1\",\"" + Fresh1 + "\"")) << lines[2].toStdString();
    results->close();
    ASSERT_TRUE(waitFor([&] { return deviceList(w())->deviceModel()->rowCount() == demo::ModuleCount; }, 10000));

    // Loaded as a plan for the same modules: nothing to change, nothing to send.
    const int written = writesAtModules();
    dialog = openWithPlan({Fresh1, Fresh3}, csv);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(previewRows(dialog),
              (QStringList{Fresh3 + " | Valve | " + s_ + "63 | " + s_ + "63 — nothing to change",
                           Fresh1 + " | Fresh 1 | " + s_ + "61 | " + s_ + "61 — nothing to change"}));
    EXPECT_EQ(child<QLabel>(dialog, "lbl_AssignStatus")->text(), "No module gets an address.");
    EXPECT_FALSE(child<QPushButton>(dialog, "btn_AssignOK")->isEnabled());
    QTest::mouseClick(child<QPushButton>(dialog, "btn_AssignOK"), Qt::LeftButton);
    waitFor(300);
    EXPECT_EQ(writesAtModules(), written);
    dialog->reject();
}
