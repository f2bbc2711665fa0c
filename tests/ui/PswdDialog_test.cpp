// SPDX-License-Identifier: GPL-3.0-or-later
// The credentials dialog: what the login fields take, the masked password, OK and Cancel, the
// fields kept between openings, the layout and its texts.
#include "DialogTestSupport.h"
#include "UiTestSupport.h"

#include "HoverHelp.h"
#include "UiText.h"
#include "Unit_Pswd.h"
#include "Unit_Public.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace p7;
using uitest::child;

namespace {

class PswdDialog : public uitest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
    }
    void TearDown() override
    {
        DialogTest::TearDown();
    }

    // Clears a field and types into it.
    static void retype(QLineEdit* field, const QString& text)
    {
        // Real key events, so that the field's own checks see each character as they would from a
        // user. With an empty text the field is just left empty.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        uitest::typeText(field, text);
    }
};

// Counts the times a window is shown.
struct ShowCounter : QObject {
    int shows = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The comparison adds 1 for a Show event and 0 for any other.
        shows += e->type() == QEvent::Show;
        // False passes the event on; true would swallow it and the dialog would not behave as
        // usual.
        return false;
    }
};

}  // namespace

TEST_F(PswdDialog, FieldsRefuseWhatTheLoginCannotHold)
{
    TFrm_Pswd dialog;
    struct Case {
        const char* name;
        QString typed;
        QString kept;
    };
    // Two limits work together: 5 characters and 6 GBK bytes. "abcdef" has only 6 bytes but one
    // character too many. "ab用户c" has 5 characters, but "ab用户" already takes 2 + 4 = 6 bytes, so
    // the c is refused. A character without a GBK form is dropped alone: the b typed after it is
    // still taken.
    const Case cases[] = {
        {"a sixth character", "abcdef", "abcde"},
        {"digits", "1234567", "12345"},
        // three Chinese characters fill the 6-byte field; a fourth is refused
        {"past six GBK bytes", QString::fromUtf8("用户名密"), QString::fromUtf8("用户名")},
        {"mixed", QString::fromUtf8("ab用户c"), QString::fromUtf8("ab用户")},
        {"no GBK form", QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), "ab"},
    };
    // Both fields follow the same rules, so each case runs on both.
    for (const char* fieldName : {"edt_UsrName", "edt_Paswd"}) {
        auto* field = child<QLineEdit>(&dialog, fieldName);
        ASSERT_TRUE(field);
        // This limit counts characters, not bytes; the byte limit shows only in the cases below.
        EXPECT_EQ(field->maxLength(), 5);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fieldName) + ": " + c.name);
            retype(field, c.typed);
            EXPECT_EQ(field->text(), c.kept);
        }
    }
}

TEST_F(PswdDialog, PasswordIsShownAsStars)
{
    TFrm_Pswd dialog;
    auto* password = child<QLineEdit>(&dialog, "edt_Paswd");
    ASSERT_TRUE(password);
    retype(password, "s3cr");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->displayText(), "****");
    retype(password, QString::fromUtf8("密码"));
    // One star for each character, not for each byte: the two characters take four bytes in GBK.
    EXPECT_EQ(password->displayText(), "**");
    EXPECT_EQ(child<QLineEdit>(&dialog, "edt_UsrName")->echoMode(), QLineEdit::Normal);
}

TEST_F(PswdDialog, OkChangesTheLoginCancelKeepsItAndTheFieldsStay)
{
    TFrm_Pswd dialog;
    // Made before the first opening, so that it counts each choice over all three openings below.
    QSignalSpy chosen(&dialog, &TFrm_Pswd::loginChosen);
    auto* user = child<QLineEdit>(&dialog, "edt_UsrName");
    auto* password = child<QLineEdit>(&dialog, "edt_Paswd");
    ASSERT_TRUE(user && password);
    // filled from the login in use at creation
    EXPECT_EQ(user->text(), fromGbk(FactoryLoginUser()));
    EXPECT_EQ(password->text(), fromGbk(FactoryLoginPassword()));

    dialog.showModal();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    retype(user, QString::fromUtf8("技术"));
    retype(password, "12345");
    QTest::mouseClick(child<QPushButton>(&dialog, "btn_OK"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // The fields hold Unicode and login() holds GBK bytes, so the two characters of the user name
    // come back as four bytes.
    EXPECT_EQ(dialog.login(), (Login{"\xBC\xBC\xCA\xF5", "12345"}));  // GBK, as the commands carry it
    ASSERT_EQ(chosen.count(), 1);
    // The signal has to carry the same login that login() gives, so a receiver need not ask the
    // dialog again.
    EXPECT_EQ(chosen.last()[0].value<Login>(), dialog.login());

    dialog.showModal();
    EXPECT_EQ(user->text(), QString::fromUtf8("技术"));
    // These edits reach the fields only. login() changes on OK, which is why the values from the
    // first opening are expected after Cancel.
    retype(user, "other");
    retype(password, "");
    QTest::mouseClick(child<QPushButton>(&dialog, "btn_Cancel"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.login(), (Login{"\xBC\xBC\xCA\xF5", "12345"}));
    EXPECT_EQ(chosen.count(), 1);  // Cancel chooses nothing

    // the cancelled edits are still there; OK now takes them, empty password included
    dialog.showModal();
    EXPECT_EQ(user->text(), "other");
    EXPECT_EQ(password->text(), "");
    // The click puts the focus in the user field, so that Return is pressed in a field and has to
    // reach OK from there.
    QTest::mouseClick(user, Qt::LeftButton);
    QTest::keyClick(user, Qt::Key_Return);  // the default button
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.login(), (Login{"other", ""}));
}

TEST_F(PswdDialog, OpeningWhileShowingBringsItToTheFrontWithoutReopening)
{
    TFrm_Pswd dialog;
    ShowCounter counter;
    // Installed before the first showModal(), so that the first showing is counted and the
    // expected total is 1, not 0.
    dialog.installEventFilter(&counter);
    dialog.showModal();
    // A window may become active only some time after it is shown, so this waits; the check of the
    // active window at the end builds on it.
    ASSERT_TRUE(uitest::waitFor([&] { return QApplication::activeWindow() == &dialog; }));
    dialog.move(dialog.pos() + QPoint(40, 30));  // the user moved it
    // Read back after the move rather than computed, as the place the window really has is what
    // must be kept.
    const QPoint moved = dialog.pos();
    auto* user = child<QLineEdit>(&dialog, "edt_UsrName");
    retype(user, "half");

    dialog.showModal();
    EXPECT_TRUE(dialog.isVisible());
    // A dialog hidden and shown again would count 2 here, and could lose the place the user gave
    // it.
    EXPECT_EQ(counter.shows, 1);
    EXPECT_EQ(dialog.pos(), moved);
    EXPECT_EQ(user->text(), "half");
    EXPECT_EQ(QApplication::activeWindow(), &dialog);
    EXPECT_EQ(QApplication::topLevelWidgets().count(&dialog), 1);
    // Closes the modal dialog before the test leaves it.
    dialog.reject();
}

TEST_F(PswdDialog, LayoutTextsAndHoverHelp)
{
    TFrm_Pswd dialog;
    EXPECT_EQ(dialog.size(), QSize(322, 145));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog, so the fixed
    // places below stay right.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
    // Rectangles are x, y, width and height inside the 322 by 145 dialog. img3 fills the top 89
    // pixels, with the pictures and fields on it; the buttons start at 103, below it.
    const std::pair<const char*, QRect> places[] = {
        {"img3", {0, 0, 322, 89}},        {"img1", {27, 32, 24, 24}},     {"img2", {171, 32, 24, 24}},
        {"edt_UsrName", {67, 35, 85, 21}}, {"edt_Paswd", {211, 35, 85, 21}}, {"btn_OK", {59, 103, 85, 30}},
        {"btn_Cancel", {179, 103, 85, 30}},
    };
    for (const auto& [name, rect] : places)
        EXPECT_EQ(child<QWidget>(&dialog, name)->geometry(), rect) << name;
    EXPECT_EQ(child<QWidget>(&dialog, "img3")->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_FALSE(child<QLabel>(&dialog, "img1")->pixmap().isNull());
    EXPECT_FALSE(child<QLabel>(&dialog, "img2")->pixmap().isNull());

    const QString hint = QString::fromUtf8("输入位数不能超过6字节");
    EXPECT_EQ(child<QWidget>(&dialog, "edt_UsrName")->toolTip(), hint);
    EXPECT_EQ(child<QWidget>(&dialog, "edt_Paswd")->toolTip(), hint);
    // The switch acts on a dialog that exists already: its tool tips go empty and come back
    // without the dialog being made again. It is turned on again here so that the setting does not
    // stay off after this test.
    SetHoverHelpOn(false);
    EXPECT_TRUE(child<QWidget>(&dialog, "edt_Paswd")->toolTip().isEmpty());
    SetHoverHelpOn(true);
    EXPECT_EQ(child<QWidget>(&dialog, "edt_Paswd")->toolTip(), hint);

    struct Case {
        UiLanguage language;
        const char* title;
        const char* ok;
        const char* cancel;
    };
    for (const Case& c : {Case{UiLanguage::Chinese, "用户名密码设置", "确定", "取消"},
                          Case{UiLanguage::English, "User config", "OK", "Cancel"}}) {
        SetUiLanguage(c.language);
        // The texts are set from the current language by this call, so it has to follow
        // SetUiLanguage().
        dialog.applyTexts();
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(child<QPushButton>(&dialog, "btn_OK")->text(), QString::fromUtf8(c.ok));
        EXPECT_EQ(child<QPushButton>(&dialog, "btn_Cancel")->text(), QString::fromUtf8(c.cancel));
        // Checked in each language, as the button widths are fixed while the texts differ.
        uitest::expectTextsFit(&dialog, {"btn_OK", "btn_Cancel"});
    }
}
