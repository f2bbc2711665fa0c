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
    w.logs()->clearBoth();
    w.logs()->LogOp("Read [ Mac : 00 1A 2B 3C 4D 5E ]", logcolour::Green);
    w.logs()->LogHexPlain("FF 01 02 03");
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
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "== Operation log ==\nRead [ Mac : 00 1A 2B 3C 4D 5E ]\n\n== Data-stream log ==\nFF 01 02 03\n");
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
    EXPECT_EQ(w.logs()->operationLog()->lineColour(w.logs()->operationLog()->lineCount() - 1), logcolour::Red);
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
