// SPDX-License-Identifier: GPL-3.0-or-later
// The main window grows with the job: it opens at its layout's size, resized or maximised the
// list and the logs take the room while the parameter pane keeps its width, and the size, the
// split and the last folder of the file dialogs come back at the next start.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"

#include "DeviceListView.h"
#include "FileFolders.h"
#include "PageCode.h"

#include <QApplication>
#include <QFile>
#include <QSplitter>
#include <QTabWidget>

using namespace p7;
using namespace uitest;

namespace {

struct Sizes {
    QSize list, opLog, pane;
};

Sizes sizesOf(TFrm_Main& w)
{
    QApplication::processEvents();  // the layouts settle
    return {deviceList(w)->size(), logs(w)->operationLog()->size(), paramPane(w)->size()};
}

QByteArray settingsText(const MainWindowFixture& f)
{
    QFile file(f.dir.filePath("P7Cfg.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(WindowSize, ResizedTheListAndTheLogsTakeTheRoomAndThePaneKeepsItsWidth)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.isVisible(); }));
    EXPECT_EQ(w.width(), mainlayout::NarrowWidth);
    const Sizes narrow = sizesOf(w);
    EXPECT_EQ(narrow.list.width(), 385);  // as the layout has it
    EXPECT_LT(w.minimumWidth(), w.maximumWidth());

    w.ShowParamPage(PageXB);
    EXPECT_EQ(w.width(), mainlayout::WideWidth);
    const Sizes wide = sizesOf(w);
    EXPECT_EQ(wide.list, narrow.list);
    EXPECT_EQ(wide.pane, QSize(450, 519));

    w.resize(1300, 900);
    const Sizes grown = sizesOf(w);
    EXPECT_GT(grown.list.width(), wide.list.width() + 300);
    EXPECT_GT(grown.list.height(), wide.list.height());
    EXPECT_GT(grown.opLog.height(), wide.opLog.height());
    EXPECT_GT(grown.opLog.width(), wide.opLog.width() + 300);
    EXPECT_EQ(grown.pane.width(), 450);

    // Closing the pane gives its room back; opening it again takes it from the window's edge.
    w.ShowParamPage(PageNone);
    EXPECT_EQ(w.width(), 1300 - mainlayout::PaneRoom);
    EXPECT_EQ(sizesOf(w).list.width(), grown.list.width());
    w.ShowParamPage(PageXC);
    EXPECT_EQ(w.width(), 1300);

    // Never narrower than the layout.
    w.resize(300, 200);
    EXPECT_EQ(w.width(), mainlayout::WideWidth);
    EXPECT_GE(w.height(), w.minimumHeight());
}

TEST(WindowSize, MaximisedTheListGetsTallerAndWider)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.isVisible(); }));
    const Sizes opened = sizesOf(w);
    w.showMaximized();
    ASSERT_TRUE(waitFor([&] { return w.isMaximized() && w.width() > mainlayout::NarrowWidth; }));
    const Sizes maximised = sizesOf(w);
    EXPECT_GT(maximised.list.width(), opened.list.width());
    EXPECT_GT(maximised.list.height(), opened.list.height());
    // The pane shown while maximised keeps its width and stays maximised.
    w.ShowParamPage(PageXB);
    EXPECT_TRUE(w.isMaximized());
    EXPECT_EQ(sizesOf(w).pane.width(), 450);
    w.ShowParamPage(PageNone);
    // Restored: the size it had before.
    w.showNormal();
    ASSERT_TRUE(waitFor([&] { return !w.isMaximized() && w.width() == mainlayout::NarrowWidth; }));
}

TEST(WindowSize, SizeSplitAndLastFolderComeBackAtTheNextStart)
{
    QByteArray saved;
    QTemporaryDir folder;
    {
        MainWindowFixture f;
        TFrm_Main& w = *f.window;
        w.show();
        ASSERT_TRUE(waitFor([&] { return w.isVisible(); }));
        w.ShowParamPage(PageXB);
        w.resize(1200, 800);
        sizesOf(w);
        const QList<int> before = w.findChild<QSplitter*>("spl_SrchLogs")->sizes();
        w.findChild<QSplitter*>("spl_SrchLogs")->setSizes({500, before[0] + before[1] - 500});
        RememberFolderOf(folder.filePath("log.txt"));
        const QList<int> split = w.findChild<QSplitter*>("spl_SrchLogs")->sizes();
        EXPECT_EQ(split[0], 500);
        w.close();
        saved = settingsText(f);
        EXPECT_TRUE(saved.contains("[Window]"));
        EXPECT_TRUE(saved.contains("Width=" + QByteArray::number(1200 - mainlayout::PaneRoom)));
        EXPECT_TRUE(saved.contains("Height=800"));
        EXPECT_TRUE(saved.contains("Split=" + QByteArray::number(split[0]) + "," + QByteArray::number(split[1])));
        EXPECT_TRUE(saved.contains("Maximized=0"));
    }
    KeepFileDialogFolder({});
    MainWindowFixture again(saved);
    TFrm_Main& w = *again.window;
    // It opens narrow (no page shown yet), at the width and height it had.
    EXPECT_EQ(w.width(), 1200 - mainlayout::PaneRoom);
    EXPECT_EQ(w.height(), 800);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.isVisible(); }));
    sizesOf(w);
    EXPECT_NEAR(w.findChild<QSplitter*>("spl_SrchLogs")->sizes()[0], 500, 2);
    EXPECT_EQ(FileDialogFolder(), folder.path());
    w.close();
    KeepFileDialogFolder({});
}

TEST(WindowSize, SettingsOfAnEarlierVersionOrEditedIntoNonsenseOpenAtTheFirstSize)
{
    for (const QByteArray& text : {QByteArray("[System]\r\nLanguage=0\r\n"),
                                   QByteArray("[System]\r\nLanguage=0\r\n[Window]\r\nWidth=-5\r\n"
                                              "Height=abc\r\nSplit=1,2,3\r\nMaximized=x\r\n"),
                                   QByteArray("[System]\r\nLanguage=0\r\n[Window]\r\nWidth=10\r\nHeight=10\r\n")}) {
        SCOPED_TRACE(text.toStdString());
        MainWindowFixture f(text);
        TFrm_Main& w = *f.window;
        EXPECT_EQ(w.width(), mainlayout::NarrowWidth);
        EXPECT_EQ(w.height(), w.minimumHeight());
        EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
    }
}

TEST(WindowSize, TheDemosPassingFolderIsNeverOffered)
{
    QTemporaryDir demoRun;
    NeverOfferFolder(demoRun.path());
    KeepFileDialogFolder({});
    RememberFolderOf(demoRun.filePath("demo-firmware.bin"));
    EXPECT_EQ(FileDialogFolder(), DocumentsFolder());
    EXPECT_TRUE(FileDialogFolderKept().isEmpty());
    KeepFileDialogFolder(demoRun.path() + "/below");
    EXPECT_TRUE(FileDialogFolderKept().isEmpty());
}

TEST(WindowSize, TheTabsShareTheWidthOfTheirControlAsItGrows)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.isVisible(); }));
    auto* search = child<QTabWidget>(&w, "rzpgcntrl_Srch");
    auto* logs = child<QTabWidget>(&w, "rzpgcntrl_Logs");
    for (int width : {mainlayout::NarrowWidth, 1100}) {
        w.resize(width, w.height());
        QApplication::processEvents();
        SCOPED_TRACE(width);
        EXPECT_EQ(search->tabBar()->tabRect(0).width(), search->width() / 2 - 4);
        EXPECT_EQ(logs->tabBar()->tabRect(1).width(), logs->width() / 2 - 3);
    }
    EXPECT_GT(search->width(), 1000);
}
