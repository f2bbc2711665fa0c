// SPDX-License-Identifier: GPL-3.0-or-later
// Window tests against the demo's simulated modules: a fresh window on them for each test and the
// list's moves a technician makes (search, find a module's row, select, read).
#pragma once

#include "CtlProcess.h"
#include "DemoModules.h"
#include "DemoProcess.h"
#include "DeviceListView.h"
#include "MainWindowFixture.h"
#include "UiTestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace uitest {

// The window and the list's moves, whichever simulator the modules run in.
class DemoWindowTest : public ::testing::Test {
protected:
    void TearDown() override { f_.reset(); }

    // A window on those modules, in English, shown.
    void openWindow(const p7::DemoInfo& info)
    {
        f_ = std::make_unique<MainWindowFixture>("[System]\r\nLanguage=0\r\n", info);
        f_->window->show();
    }

    p7::TFrm_Main& w() { return *f_->window; }

    // The module's row in the list's model, -1 when it is not listed.
    int rowOf(const QString& mac)
    {
        const auto& rows = deviceList(w())->deviceModel()->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].module.macText() == mac)
                return int(i);
        return -1;
    }

    // Searched again when a busy machine let the first search end before every module answered.
    void search()
    {
        bool all = false;
        for (int attempt = 0; attempt < 3 && !all; ++attempt) {
            QTest::mouseClick(child<QPushButton>(&w(), "btn_Search"), Qt::LeftButton);
            all = waitFor([&] { return deviceList(w())->deviceModel()->rowCount() == p7::demo::ModuleCount; });
        }
        ASSERT_TRUE(all);
    }

    // Clicks the modules' rows, with Ctrl when there are several.
    void select(const QStringList& macs)
    {
        p7::DeviceListView* list = deviceList(w());
        for (const QString& mac : macs)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, macs.size() > 1 ? Qt::ControlModifier : Qt::NoModifier,
                              list->visualRect(list->model()->index(rowOf(mac), 0)).center());
    }

    // Clicks the module's row and waits for its page (and the cloud reply that may follow).
    void read(const QString& mac, int page = p7::PageXB)
    {
        w().ShowParamPage(p7::PageNone);
        p7::DeviceListView* list = deviceList(w());
        const int row = rowOf(mac);
        ASSERT_GE(row, 0) << mac.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        ASSERT_TRUE(waitFor([&] { return shownPage(w()) == page; }));
        waitFor(100);
    }

    void type(const char* edit, const QString& text)
    {
        auto* e = child<QLineEdit>(&w(), edit);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }

    std::unique_ptr<MainWindowFixture> f_;
};

// One demo for the whole suite, as starting it takes most of a test's time. Its modules restart at
// once (the tests read a module back right after its restart) and it keeps its description in a
// folder of the suite's own, never in the user's. The tests change what the modules hold: each
// compares with what a module holds when it starts, never with the demo's first values.
class DemoWindowSuite : public DemoWindowTest {
protected:
    static void SetUpTestSuite()
    {
        qputenv("P7SIM_DEMO_RESTART_MS", "0");
        demoDir_ = std::make_unique<QTemporaryDir>();
        qputenv("P7_DEMO_FILE", demoFilePath().toLocal8Bit());
        startFailure_.clear();
        demo_ = std::make_unique<p7::DemoProcess>(QStringLiteral(P7SIM_PATH));
        QObject::connect(demo_.get(), &p7::DemoProcess::failed, [](const QString& why) { startFailure_ = why; });
        demo_->start();
        waitFor([] { return demo_->isReady() || !startFailure_.isEmpty(); }, p7::DemoProcess::StartTimeoutMs);
    }
    static void TearDownTestSuite()
    {
        demo_.reset();
        qunsetenv("P7SIM_DEMO_RESTART_MS");
        qunsetenv("P7_DEMO_FILE");
        demoDir_.reset();
    }
    void SetUp() override
    {
        ASSERT_TRUE(demo_->isReady()) << startFailure_.toStdString();
        openWindow(demo_->info());
    }

    // p7ctl on the same demo.
    static ctltest::CtlRun ctl(const QStringList& args, const QStringList& environment = {})
    {
        return ctltest::runCtl(QStringList{QStringLiteral("--demo")} + args, {{}, environment});
    }

    static QString demoFilePath() { return demoDir_->filePath("demo.json"); }
    // The demo's description as the simulator wrote it.
    static QJsonObject demoFile()
    {
        QFile file(demoFilePath());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    static inline std::unique_ptr<QTemporaryDir> demoDir_;
    static inline std::unique_ptr<p7::DemoProcess> demo_;
    static inline QString startFailure_;
};

}  // namespace uitest
