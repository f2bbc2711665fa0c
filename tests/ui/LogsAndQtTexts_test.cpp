// SPDX-License-Identifier: GPL-3.0-or-later
// The logs kept in a file, file dialogs that open where files are kept, and Qt's own dialogs in
// the program's language.
#include "DialogTestSupport.h"
#include "MainWindowFixture.h"
#include "UiTestSupport.h"

#include "FileFolders.h"
#include "LogPane.h"
#include "QtTranslations.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

using namespace p7;
using namespace uitest;

namespace {

template <typename T>
T* openChild(const QObject* root, const char* name)
{
    for (T* d : root->findChildren<T*>(QLatin1String(name)))
        if (d->isVisible())
            return d;
    return nullptr;
}

// Save log writes both logs, each under its heading; a file that cannot be written is named in a
// red line and nothing else changes.
TEST(SaveLog, BothLogsGoToOneFileUnderTheirHeadings)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    logs(w)->clearBoth();
    logs(w)->LogOp("Read [ Mac : 00 1A 2B 3C 4D 5E ]", logcolour::Green);
    logs(w)->LogHexPlain("FF 01 02 03");
    auto* item = w.findChild<QAction*>("mni_SaveLog");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "Save log…");
    item->trigger();
    auto* chooser = openChild<QFileDialog>(&w, "dlg_SaveLog");
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
    const QString path = f.dir.filePath("kept/log.txt");
    ASSERT_TRUE(QDir().mkpath(f.dir.filePath("kept")));
    emit chooser->fileSelected(path);
    chooser->close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The operation log since the start: the channel line before the clearing too.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "== Operation log ==\nOperate Via LAN,please leave CFG pin free\nRead [ Mac : 00 1A 2B 3C 4D 5E ]\n\n"
              "== Data-stream log ==\nFF 01 02 03\n");
    EXPECT_EQ(f.opLines().last(), " Log saved to " + QDir::toNativeSeparators(path));
    // The next dialog opens where this file went.
    EXPECT_EQ(FileDialogFolder(), QFileInfo(path).absolutePath());

    item->trigger();
    chooser = openChild<QFileDialog>(&w, "dlg_SaveLog");
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->directory().absolutePath(), QFileInfo(path).absolutePath());
    emit chooser->fileSelected(f.dir.filePath("no-such-folder/log.txt"));
    chooser->close();
    EXPECT_TRUE(f.opLines().last().startsWith(" The log could not be saved to ")) << f.opLines().last().toStdString();
    EXPECT_EQ(logs(w)->operationLog()->lineColour(logs(w)->operationLog()->lineCount() - 1), logcolour::Red);
}

// Every Search starts the window's logs afresh, as they always did; the saved log still holds the
// whole session's operation log, in order.
TEST(SaveLog, TheSavedOperationLogKeepsWhatTheSearchesClearedFromView)
{
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    logs(w)->LogOp("commissioning line 1", logcolour::Green);
    QTest::mouseClick(child<QPushButton>(&w, "btn_Search"), Qt::LeftButton);
    EXPECT_FALSE(f.opLines().contains("commissioning line 1"));
    logs(w)->LogOp("commissioning line 2", logcolour::Green);
    QTest::mouseClick(child<QPushButton>(&w, "btn_Search"), Qt::LeftButton);
    logs(w)->LogOp("commissioning line 3", logcolour::Green);
    EXPECT_FALSE(f.opLines().contains("commissioning line 2"));

    w.findChild<QAction*>("mni_SaveLog")->trigger();
    auto* chooser = openChild<QFileDialog>(&w, "dlg_SaveLog");
    ASSERT_TRUE(chooser);
    const QString path = f.dir.filePath("session.txt");
    emit chooser->fileSelected(path);
    chooser->close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    const QString operation = saved.section("== Data-stream log ==", 0, 0);
    const qsizetype first = operation.indexOf("commissioning line 1");
    const qsizetype second = operation.indexOf("commissioning line 2");
    const qsizetype third = operation.indexOf("commissioning line 3");
    EXPECT_TRUE(first > 0 && first < second && second < third) << saved.toStdString();
    EXPECT_TRUE(operation.startsWith("== Operation log ==\nOperate Via LAN")) << saved.toStdString();
}

// With Qt's translations installed, a file dialog opened in Chinese has Chinese buttons, and
// English ones again after the switch back.
TEST(QtTexts, AFileDialogsButtonsFollowTheProgramsLanguage)
{
    if (!QFile::exists(QtTranslationsFolder() + "/qtbase_zh_CN.qm"))
        GTEST_SKIP() << "Qt's Chinese translations (qt6-translations-l10n) are not installed";
    MainWindowFixture f("[System]\r\nLanguage=1\r\n");
    QFileDialog dialog(f.window);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const auto buttonText = [&](QDialogButtonBox::StandardButton which) {
        auto* box = dialog.findChild<QDialogButtonBox*>();
        return box && box->button(which) ? box->button(which)->text() : QString();
    };
    EXPECT_EQ(buttonText(QDialogButtonBox::Cancel), QString::fromUtf8("取消"));
    EXPECT_TRUE(buttonText(QDialogButtonBox::Open).contains(QString::fromUtf8("打开"))) << buttonText(QDialogButtonBox::Open).toStdString();
    // Qt posts the change of language to its windows.
    f.window->switchLanguage(false);
    waitFor(20);
    EXPECT_EQ(buttonText(QDialogButtonBox::Cancel), "Cancel");
    f.window->switchLanguage(true);
    waitFor(20);
    EXPECT_EQ(buttonText(QDialogButtonBox::Cancel), QString::fromUtf8("取消"));
    f.window->switchLanguage(false);
}

}  // namespace
