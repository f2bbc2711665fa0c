// SPDX-License-Identifier: GPL-3.0-or-later
// The windows without a mouse: the device list's keys, the Tab chain of the main window, the mark
// on the focused control, and a name for every control that takes the focus, in both languages,
// as a screen reader finds them in the windows' accessible trees.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"

#include "ParamPane.h"
#include "WindowActions.h"

#include "FocusMarker.h"
#include "OwnTexts.h"
#include "ProgramStyle.h"
#include "ResetQuestion.h"
#include "UiText.h"
#include "Unit_About.h"
#include "Unit_Pswd.h"
#include "XbPage.h"
#include "frmUpgrade.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

using namespace p7;
using namespace uitest;

namespace {

// The key's name for a trace (QTest::toString hands over a string the caller frees).
std::string keyName(Qt::Key key)
{
    const std::unique_ptr<char[]> name(QTest::toString(key));
    return name.get();
}

// Every control under window a keyboard can reach (focusable, shown) that a screen reader would
// announce without a name.
QStringList unnamedControls(QWidget* window)
{
    QStringList unnamed;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node)
            return;
        auto* w = qobject_cast<QWidget*>(node->object());
        const QAccessible::State state = node->state();
        // A widget with a focus proxy (a tab widget) hands the focus on: the proxy is checked.
        if (w && w != window && state.focusable && !state.invisible && w->isVisible() && !w->focusProxy()) {
            QString name = node->text(QAccessible::Name).trimmed();
            if (name.isEmpty())
                name = w->accessibleName().trimmed();
            if (name.isEmpty())
                unnamed << QStringLiteral("%1 (%2)").arg(w->objectName(), w->metaObject()->className());
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window));
    return unnamed;
}

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramFont();
        w().show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        bindInLoopback(f.udp);
        addRows(w(), {{"127.0.0.10", "a", "02 77 00 00 00 10", "2005", KindXB, 0},
                      {"127.0.0.11", "b", "02 77 00 00 00 11", "2006", KindXC, 0},
                      {"127.0.0.12", "c", "02 77 00 00 00 12", "2005", KindXB, 0}});
    }
    TFrm_Main& w() { return *f.window; }
    static void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(target, key, mods);
    }
    MainWindowFixture f;
};

}  // namespace

// Arrows, Home and End move the selection and read nothing; Enter reads the selected row; other
// keys do nothing.
TEST_F(Keyboard, ListKeysMoveTheSelectionAndOnlyEnterReads)
{
    DeviceListView* list = deviceList(w());
    list->setFocus();
    const struct {
        Qt::Key key;
        int row;
        int reads;
    } steps[] = {{Qt::Key_Down, 0, 0},  // from no row: the first
                 {Qt::Key_Down, 1, 0}, {Qt::Key_End, 2, 0},    {Qt::Key_Up, 1, 0},
                 {Qt::Key_Home, 0, 0}, {Qt::Key_Return, 0, 1}, {Qt::Key_Down, 1, 0},
                 {Qt::Key_Enter, 1, 1}, {Qt::Key_B, 1, 0},     {Qt::Key_Space, 1, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(keyName(s.key));
        QSignalSpy sent(&f.udp, &TUdpSvr::OnRawSent);
        logs(w())->clearBoth();
        press(list, s.key);
        EXPECT_EQ(list->selectedRow(), s.row);
        // Datagrams leave paced: wait for a read to go before counting.
        waitFor([&] { return readsIn(sent) >= s.reads; }, 500);
        waitFor(10);
        EXPECT_EQ(readsIn(sent), s.reads);
        const QString mac = list->deviceModel()->rows()[static_cast<std::size_t>(s.row)].module.macText();
        EXPECT_EQ(f.opLines().filter("Read [ Mac : " + mac + " ]").size(), s.reads);
    }
}

// The Menu key and Shift+F10 open the device menu at the selected row, as a right click does.
TEST_F(Keyboard, MenuKeyAndShiftF10OpenTheDeviceMenuAtTheRow)
{
    DeviceListView* list = deviceList(w());
    list->setFocus();
    selectRow(w(), 2);
    const QRect row = list->visualRect(list->model()->index(2, 0));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(keyName(k.key));
        press(list, k.key, k.mods);
        ASSERT_TRUE(deviceMenu(w())->isVisible());
        const QPoint at = list->viewport()->mapFromGlobal(deviceMenu(w())->pos());
        EXPECT_GE(at.y(), row.top());
        EXPECT_LE(at.y(), row.bottom() + 1);
        deviceMenu(w())->hide();
        EXPECT_EQ(list->selectedRow(), 2);
    }
    press(list, Qt::Key_F10);  // F10 alone is not the menu
    EXPECT_FALSE(deviceMenu(w())->isVisible());
}

// Tab goes from the list to Search, then through the page's fields to its save button; the logs'
// text is never a stop, nor is any control out of sight.
TEST_F(Keyboard, TabGoesListSearchPageFieldsSaveAndSkipsTheLogs)
{
    w().ShowParamPage(PageXB);
    deviceList(w())->setFocus();
    QStringList chain{QApplication::focusWidget()->objectName()};
    QWidget* page = paramPane(w())->xbPage();
    for (int i = 0; i < 80; ++i) {
        press(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now);
        if (now == deviceList(w()))
            break;
        EXPECT_TRUE(now->isVisible()) << now->objectName().toStdString();
        EXPECT_FALSE(logs(w())->isAncestorOf(now)) << now->objectName().toStdString();
        chain << now->objectName();
    }
    ASSERT_GE(chain.size(), 4);
    EXPECT_EQ(chain[0], "lv_Dev");
    EXPECT_EQ(chain[1], "btn_Search") << chain.join(' ').toStdString();
    EXPECT_EQ(chain[2], "btn_SearchRange");
    const int save = chain.indexOf("btn_XBNetSet");
    ASSERT_GT(save, 3) << chain.join(' ').toStdString();
    for (int i = 3; i < save; ++i)
        EXPECT_TRUE(page->isAncestorOf(w().findChild<QWidget*>(chain[i]))) << chain[i].toStdString();
    EXPECT_TRUE(chain.contains("edt_ModName"));
    EXPECT_TRUE(chain.contains("cbb_BaudRate0"));
}

// The focused control carries the frame, and the frame goes with the focus.
TEST_F(Keyboard, TheFocusedControlIsFramed)
{
    w().ShowParamPage(PageXB);
    for (const char* name : {"edt_ModName", "btn_Search", "lv_Dev", "btn_XBNetSet"}) {
        SCOPED_TRACE(name);
        auto* control = child<QWidget>(&w(), name);
        control->setFocus(Qt::TabFocusReason);
        FocusFrame* frame = FocusFrameOf(&w());
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->marked(), control);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->parentWidget(), control->parentWidget());
        EXPECT_EQ(frame->geometry(), control->geometry());
        EXPECT_EQ(frame->focusPolicy(), Qt::NoFocus);
    }
    // The pane closes: the frame leaves the hidden field and marks where the focus went.
    auto* field = child<QWidget>(&w(), "edt_ModName");
    field->setFocus(Qt::TabFocusReason);
    w().ShowParamPage(PageNone);
    FocusFrame* frame = FocusFrameOf(&w());
    EXPECT_NE(frame->marked(), field);
    EXPECT_EQ(frame->isVisible(), QApplication::focusWidget() != nullptr);
    if (QApplication::focusWidget()) {
        EXPECT_EQ(frame->marked(), QApplication::focusWidget());
    }
}

// Every control a keyboard reaches has a name, in each language, in the main window (each page,
// both channels), the credentials dialog, the About box, the upgrade window and the reset question.
TEST_F(Keyboard, EveryFocusableControlHasANameInTheCurrentLanguage)
{
    struct View {
        const char* what;
        std::function<QWidget*()> open;
    };
    ResetQuestion* question = nullptr;
    const View views[] = {
        {"main, network", [&]() -> QWidget* { w().ShowParamPage(PageNone); return &w(); }},
        {"main, XB page", [&]() -> QWidget* { w().ShowParamPage(PageXB); return &w(); }},
        {"main, XC page", [&]() -> QWidget* { w().ShowParamPage(PageXC); return &w(); }},
        {"main, XA page", [&]() -> QWidget* { w().ShowParamPage(PageXA); return &w(); }},
        {"main, serial",
         [&]() -> QWidget* {
             emit child<QTabWidget>(&w(), "rzpgcntrl_Srch")->tabBar()->tabBarClicked(1);
             w().ShowParamPage(PageXB);
             return &w();
         }},
        {"credentials", [&]() -> QWidget* { f.windows->pswd().show(); return &f.windows->pswd(); }},
        {"about", [&]() -> QWidget* { f.windows->about().show(); return &f.windows->about(); }},
        {"upgrade", [&]() -> QWidget* { f.windows->upgrade().show(); return &f.windows->upgrade(); }},
        {"reset question",
         [&]() -> QWidget* {
             question = new ResetQuestion({{"127.0.0.10", "a", "02 77 00 00 00 10"}}, &w());
             question->open();
             return question;
         }},
    };
    for (const bool chinese : {false, true}) {
        w().switchLanguage(chinese);
        for (const View& v : views) {
            SCOPED_TRACE(std::string(v.what) + (chinese ? " zh" : " en"));
            QWidget* shown = v.open();
            EXPECT_EQ(unnamedControls(shown).join(", ").toStdString(), "");
            if (shown != &w())
                shown->close();
        }
        // Names follow the language: a field by its label, the list and a log by their own.
        EXPECT_EQ(child<QWidget>(&w(), "edt_ModName")->accessibleName(), langText("lang_Lbl_DevName"));
        EXPECT_EQ(child<QWidget>(&w(), "cbb_D0")->accessibleName(),
                  langText("lang_Lbl_PDS").split('/').value(1));
        EXPECT_EQ(child<QWidget>(&w(), "redt_Log")->accessibleName(), langText("lang_rztbsht_Log"));
        EXPECT_EQ(deviceList(w())->accessibleName(), chinese ? QString::fromUtf8("设备列表") : "Device list");
        EXPECT_EQ(child<QWidget>(&f.windows->pswd(), "edt_Paswd")->accessibleName(), langText("lang_Lbl_Password"));
    }
}
