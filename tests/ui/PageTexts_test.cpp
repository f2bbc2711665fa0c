// SPDX-License-Identifier: GPL-3.0-or-later
// What the text tables and the layout need of the pages: every page control the tables name, the
// wrapping ID boxes, captions that fit in both languages, and edits limited as the fields are.
#include "UiTestSupport.h"

#include "PageGeometry.h"
#include "ProgramStyle.h"
#include "TextTables.h"
#include "Unit_AppLang.h"
#include "WrapCheckBox.h"
#include "PageFields.h"
#include "XaPage.h"
#include "XbPage.h"
#include "XcPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace p7;
using uitest::child;

namespace {

// Names the tables give to controls of the window itself, not of a page.
bool windowControl(const QString& name)
{
    // A table name that belongs to the window must be in this set or start with mni_; otherwise
    // the first test looks for it on the pages, finds none there and fails.
    static const QSet<QString> window = {
        "lbl_SelectCom", "btn_Search",  "btn_ComRead", "rztbsht_Net",
        "rztbsht_Com",   "rztbsht_Log", "rztbsht_Hex", "lv_Dev",      "cbb_SelectCom"};
    return name.startsWith("mni_") || window.contains(name);
}

class Pages : public ::testing::Test {
protected:
    // Runs after the members are constructed, so the three pages already exist when the built-in
    // texts are loaded; a test that needs a given language calls applyTexts itself.
    void SetUp() override { InitBuiltInAppLang(); }
    void TearDown() override { FreeAppLang(); }

    // Every page is handed the whole tables, which name controls of all three pages. Calling it
    // again with the other language replaces the texts on the same widgets.
    void applyTexts(UiLanguage language)
    {
        SetUiLanguage(language);
        for (QWidget* page : pages) {
            ApplyCaptions(page, MainCaptionTexts());
            ApplyItems(page, MainItemTexts());
            ApplyHints(page, MainHintTexts());
            // Not every page need have these boxes, hence the null check. The property is set by
            // name, so the plain QCheckBox pointer is enough.
            for (const char* name : {"rzchckbx_ConnSendId", "rzchckbx_DataWithId"})
                if (auto* box = page->findChild<QCheckBox*>(name))
                    box->setProperty("wordWrap", true);
        }
    }

    // The program sets its font before it creates a window; so do the pages here.
    bool font = (UseProgramFont(), true);
    // Members are initialised in the order they are declared, so the pages must stay below font,
    // or they would be built and measured with another font.
    XaPage xa;
    XbPage xb;
    XcPage xc;
    QWidget* pages[3] = {&xa, &xb, &xc};
};

// Each visible child of parent inside it, not squeezed below its minimum, whole text on labels
// and check boxes, and clear of its visible siblings.
void checkFits(const QWidget* parent)
{
    // Holds the siblings already checked, so each pair is compared once, when its later member is
    // reached.
    QList<const QWidget*> shown;
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        // isVisibleTo asks whether the widget would show if its parent did, so the check does not
        // depend on the parent being on screen. Child windows are left out because their geometry
        // is not in the parent's coordinates.
        if (!w || w->isWindow() || !w->isVisibleTo(parent))
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(parent->rect().contains(w->geometry())) << "runs out of its parent";
        const auto* wrap = qobject_cast<const WrapCheckBox*>(w);
        if (wrap && wrap->wordWrap()) {
            // A wrapping box may be narrower than its one-line size hint, so only its height is
            // judged, at the width it really has.
            EXPECT_GE(w->height(), wrap->heightForWidth(w->width())) << "cut off";
        } else {
            // For labels and buttons the size hint covers the whole caption. Edits and lists may
            // rightly be smaller than their hint, so they only have to reach their minimum.
            const bool text =
                qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w);
            QSize needed = text ? w->sizeHint() : w->minimumSizeHint();
            if (w->hasHeightForWidth())  // a group holding a wrapping box
                needed.setHeight(w->heightForWidth(w->width()));
            EXPECT_GE(w->width(), needed.width()) << "cut off";
            EXPECT_GE(w->height(), needed.height()) << "cut off";
        }
        // Only group boxes are entered; the inner parts of lists and edits are Qt's own. Inside
        // the group its rectangle takes the parent's place, as geometry is relative to the direct
        // parent.
        if (qobject_cast<const QGroupBox*>(w))
            checkFits(w);
        for (const QWidget* other : shown)
            EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                << "overlaps " << other->objectName().toStdString();
        shown << w;
    }
}

// Types text as a keyboard would, one character per key press (Chinese included, which
// QTest::keyClicks cannot send).
void typeText(QWidget* widget, const QString& text)
{
    // A QChar is one UTF-16 unit, so a character outside the basic plane would arrive as two
    // presses.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and the text is in the widget when the function returns.
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

}  // namespace

TEST_F(Pages, EveryPageControlOfTheTablesIsOnExactlyOnePage)
{
    QStringList names;
    for (const CaptionText& c : MainCaptionTexts())
        names << QString::fromLatin1(c.control);
    for (const ItemText& t : MainItemTexts())
        names << QString::fromLatin1(t.list);
    for (const HintText& h : MainHintTexts())
        names << QString::fromLatin1(h.control);
    for (const QString& name : names) {
        if (windowControl(name))
            continue;
        SCOPED_TRACE(name.toStdString());
        int found = 0;
        // Summed over all pages: 0 means the table names a control that no page has, 2 or more
        // that the name is ambiguous.
        for (QWidget* page : pages)
            found += page->findChildren<QWidget*>(name).size();
        EXPECT_EQ(found, 1);
    }
    for (const ItemText& t : MainItemTexts()) {
        SCOPED_TRACE(t.list);
        QComboBox* list = nullptr;
        for (QWidget* page : pages)
            if (!list)
                list = page->findChild<QComboBox*>(t.list);
        ASSERT_TRUE(list);
        // Items count from zero: a list of three accepts items 0 to 2.
        EXPECT_LT(t.item, list->count());
    }
}

// Every field a failed build can name has its control on its page, under that name.
TEST_F(Pages, EveryFieldsControlNameIsOnItsPage)
{
    EXPECT_EQ(ControlName(PageField::HTTPServerPort, KindXB), "edt_HTTPServerPort");
    EXPECT_EQ(ControlName(PageField::HTTPServerPort, KindXC), "edt_HTTPServerPortXC");
    EXPECT_EQ(ControlName(PageField::WorkMode, KindXB), "cbb_WorkMode0");
    EXPECT_EQ(ControlName(PageField::CloudPswd, KindXB), "edtCloudPswdXB");
    EXPECT_EQ(ControlName(PageField::CloudPswd, KindXC), "");
    for (const DevKind kind : {KindXB, KindXC}) {
        QWidget* page = kind == KindXB ? static_cast<QWidget*>(&xb) : static_cast<QWidget*>(&xc);
        // Walks the enumerators by number, so it covers just those from AddrType to CloudPswd; a
        // field added outside that range is not checked until the bounds move.
        for (int f = static_cast<int>(PageField::AddrType); f <= static_cast<int>(PageField::CloudPswd); ++f) {
            const std::string_view name = ControlName(static_cast<PageField>(f), kind);
            // An empty name means the kind has no control for the field, as with CloudPswd on XC
            // above.
            if (name.empty())
                continue;
            EXPECT_EQ(page->findChildren<QWidget*>(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))).size(), 1)
                << name << " on " << page->objectName().toStdString();
        }
    }
}

TEST_F(Pages, TextsKeepSelectionsAndStars)
{
    // The index is chosen before the texts go in, because replacing item texts must change what is
    // shown and not which item is selected.
    auto* addrType = child<QComboBox>(&xb, "cbb_AddrType");
    addrType->setCurrentIndex(0);
    applyTexts(UiLanguage::English);
    EXPECT_EQ(addrType->currentIndex(), 0);
    EXPECT_EQ(addrType->currentText(), "DHCP/Auto IP");
    EXPECT_EQ(child<QLabel>(&xc, "lbl_StaticIPXC")->text(),
              QString::fromUtf8("ModuleStaticIP ★"));
    EXPECT_EQ(child<QComboBox>(&xa, "cbb_BaudRate")->itemText(1), "Custom");
    for (const char* save : {"btn_XBNetSet", "btn_XBComSet"})
        EXPECT_EQ(child<QPushButton>(&xb, save)->text(), "Save Config");
    applyTexts(UiLanguage::Chinese);
    EXPECT_EQ(addrType->currentText(), QString::fromUtf8("DHCP/动态IP"));
}

TEST_F(Pages, SharedPlacesOfTheFirstGroupAndTheSaveButtons)
{
    const QRect save = child<QPushButton>(&xa, "btn_XASet")->geometry();
    EXPECT_EQ(child<QGroupBox>(&xb, "grp_BaseSave")->pos(),
              child<QGroupBox>(&xa, "grp_Param")->pos());
    EXPECT_EQ(child<QPushButton>(&xa, "btn_ComSet")->geometry(), save);
    EXPECT_EQ(child<QPushButton>(&xb, "btn_XBNetSet")->geometry(), save);
    EXPECT_EQ(child<QPushButton>(&xb, "btn_XBComSet")->geometry(), save);
    EXPECT_EQ(child<QPushButton>(&xc, "btn_XCNetSet")->geometry(), save);
    for (QWidget* page : pages)
        EXPECT_EQ(page->size(), ParamPageSize);
}

TEST_F(Pages, EverythingFitsInBothLanguages)
{
    for (QWidget* page : pages)
        page->show();
    for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        SCOPED_TRACE(language == UiLanguage::English ? "English" : "Chinese");
        applyTexts(language);
        for (QWidget* page : pages) {
            SCOPED_TRACE(page->objectName().toStdString());
            // New captions only post a layout request, which waits for the event loop. Without
            // activating the layouts here, checkFits would measure the geometry of the previous
            // texts.
            for (QLayout* layout : page->findChildren<QLayout*>())
                layout->activate();
            checkFits(page);
        }
    }
}

TEST(WrapCheckBox, WrapsItsCaptionWhenAsked)
{
    WrapCheckBox box(QStringLiteral("Send device ID when connected"));
    EXPECT_FALSE(box.hasHeightForWidth());
    ASSERT_TRUE(box.setProperty("wordWrap", true));
    EXPECT_TRUE(box.wordWrap());
    EXPECT_TRUE(box.hasHeightForWidth());
    const int oneLine = box.heightForWidth(1000);
    // At its minimum width the caption needs more lines than at 1000 pixels, so the height must
    // grow.
    EXPECT_GT(box.heightForWidth(box.minimumSizeHint().width()), oneLine);
    EXPECT_LT(box.minimumSizeHint().width(), box.sizeHint().width());

    // The second line of the caption is part of the box.
    box.resize(box.minimumSizeHint().width(), box.heightForWidth(box.minimumSizeHint().width()));
    box.show();
    // Three pixels in from the bottom right corner lies below the first line, so the box is ticked
    // only if its click area spans the wrapped caption.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 3, box.height() - 3));
    EXPECT_TRUE(box.isChecked());
}

TEST(FieldLimit, EditsRefuseWhatTheFieldCannotHoldButKeepAModulesLongerValue)
{
    XbPage page;
    page.show();
    const struct {
        const char* edit;
        const char* typed;
        const char* result;
    } cases[] = {
        {"edt_ModName", "你好你好你好你好", "你好你好你好你"},  // 14 bytes: seven characters
        {"edt_ModName", "abcdefghijklmnop", "abcdefghijklmn"},
        {"edt_username", "abc你好", "abc你"},
        {"edt_password", "secret", "secre"},
        {"edt_RemoteIP0", "0123456789012345678901234567890123", "012345678901234567890123456789"},
        {"edtCloudIdXB", "123456789012345678901", "12345678901234567890"},
        {"edtCloudPswdXB", "123456789", "12345678"},
        {"edt_StaticIP", "192.168.100.1000", "192.168.100.100"},
        {"edt_LocalPort0", "655350", "65535"},
        {"edt_Id3", "123456", "12345"},
    };
    // Text is typed, not set, so each key meets the limit alone: the one that would overflow is
    // dropped and the earlier ones stay. Limits count bytes, a Chinese character being two: "abc你"
    // is 5 bytes and 好 would make it 7.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        auto* edit = child<QLineEdit>(&page, c.edit);
        // A disabled edit ignores keys, and the page may have disabled some of these.
        edit->setEnabled(true);
        edit->clear();
        typeText(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.result));
    }

    // A 16-byte name from a module stays whole; it can be shortened, not lengthened.
    XbPageValues v;
    v.Base.ModName = "0123456789ABCDEF";
    page.setValues(v);
    auto* name = child<QLineEdit>(&page, "edt_ModName");
    EXPECT_EQ(name->text(), "0123456789ABCDEF");
    name->setFocus();
    // Puts the cursor at the end with nothing selected; a selection would be replaced by the typed
    // key, and the text would change.
    name->end(false);
    QTest::keyClick(name, Qt::Key_X);
    EXPECT_EQ(name->text(), "0123456789ABCDEF");
    // Going from 16 to 15 bytes is accepted although 15 is still over the 14 that can be typed: an
    // edit to an overlong value has to shorten it, not make it fit at once.
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(name->text(), "0123456789ABCDE");
}
