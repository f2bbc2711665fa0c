// SPDX-License-Identifier: GPL-3.0-or-later
// The custom entry of the three baud-rate lists, through the real input dialog.
#include "UiTestSupport.h"

#include "BaudRateList.h"
#include "Unit_AppLang.h"
#include "XaPage.h"
#include "XbPage.h"
#include "XcPage.h"

#include <QComboBox>
#include <QInputDialog>
#include <QTest>

#include <functional>
#include <memory>

using namespace p7;
using uitest::child;

namespace {

// Drives the custom entry of the baud-rate lists on three pages. Item 0 is the slot that holds a
// custom rate and item 1 opens the input dialog. Two tests walk through Lists with a fresh page
// per case and go through the dialog; the last hands answers straight to ApplyCustomBaudRate.
struct ListCase {
    const char* list;
    std::function<std::unique_ptr<QWidget>()> page;
    int standard115200;  // the list's own "115200" item
};

// Pages are made by functions because a widget cannot exist before the application object, and
// this table is built before main. The 115200 item sits one place lower in the XaPage list.
const ListCase Lists[] = {
    {"cbb_BaudRate0", [] { return std::make_unique<XbPage>(); }, 11},
    {"cbb_BaudRate0XC", [] { return std::make_unique<XcPage>(); }, 11},
    {"cbb_BaudRate", [] { return std::make_unique<XaPage>(); }, 12},
};

class CustomBaudRate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must run before a page is built or a dialog opens, as the tests compare English texts.
        InitBuiltInAppLang();
        SetUiLanguage(UiLanguage::English);
    }
    void TearDown() override { FreeAppLang(); }

    // Chooses the custom entry as a user does, from the item above it, and returns the dialog.
    static QInputDialog* chooseCustom(QWidget& page, QComboBox* list)
    {
        // Starting at item 0 makes one Down land exactly on item 1. A key press also emits the
        // signals of a user's choice, which setCurrentIndex alone does not.
        list->setCurrentIndex(0);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentIndex(), 1);
        auto* dialog = page.findChild<QInputDialog*>(QString::fromLatin1(CustomBaudDialogName));
        // An ASSERT cannot be used in a function that returns a value, so callers check the
        // pointer again before using it.
        EXPECT_TRUE(dialog);
        return dialog;
    }
};

}  // namespace

TEST_F(CustomBaudRate, ANumberGoesIntoTheCustomSlotInDecimal)
{
    for (const ListCase& c : Lists) {
        SCOPED_TRACE(c.list);
        auto page = c.page();
        page->show();
        auto* list = child<QComboBox>(page.get(), c.list);
        QInputDialog* dialog = chooseCustom(*page, list);
        ASSERT_TRUE(dialog);
        // Opened window-modal, not run: the handler has returned already.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog->windowTitle(), "Diy Baud Rate");
        EXPECT_EQ(dialog->labelText(), "Please Input your Baud Rate :");
        EXPECT_EQ(dialog->textValue(), "115200");
        // The leading zeros show that the answer is stored as a decimal number, not as typed:
        // 009600 becomes 9600.
        dialog->setTextValue(QStringLiteral("009600"));
        dialog->accept();
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_EQ(list->itemText(0), "9600");
    }
}

TEST_F(CustomBaudRate, TextSelectsTheStandardRateAndCancelKeepsTheSlot)
{
    for (const ListCase& c : Lists) {
        SCOPED_TRACE(c.list);
        auto page = c.page();
        page->show();
        auto* list = child<QComboBox>(page.get(), c.list);
        ChooseBaudRateItem(list, "1500000");  // a rate no list has

        QInputDialog* dialog = chooseCustom(*page, list);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->textValue(), "1500000");
        // Opening the dialog left the list on item 1, so cancelling has to move it back to the
        // slot.
        dialog->reject();
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_EQ(list->itemText(0), "1500000");

        dialog = chooseCustom(*page, list);
        ASSERT_TRUE(dialog);
        dialog->setTextValue(QStringLiteral("abc"));
        dialog->accept();
        // With 1500000 in the slot, only the standard item reads 115200, so the index shows that
        // the slot was not used.
        EXPECT_EQ(list->currentIndex(), c.standard115200);
        EXPECT_EQ(list->currentText(), "115200");
        EXPECT_EQ(list->itemText(0), "1500000");
    }
}

TEST_F(CustomBaudRate, AnswersThatAreNoWholeRate)
{
    XbPage page;
    auto* list = child<QComboBox>(&page, "cbb_BaudRate0");
    // Spaces around a number are dropped. 2147483647, the largest signed 32-bit value, is still
    // taken, while 99999999999 is refused like a sign, a fraction or nothing.
    const struct {
        const char* answer;
        int item;
        const char* slot;
    } cases[] = {{" 4800 ", 0, "4800"},         {"-9600", 0, "115200"},
                 {"", 0, "115200"},             {"12.5", 0, "115200"},
                 {"99999999999", 0, "115200"},  {"2147483647", 0, "2147483647"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Undoes what the case before left, such as 4800. It also makes the slot read 115200, so a
        // refused answer ends on item 0 here rather than on the standard item further down.
        list->setItemText(0, QStringLiteral("115200"));
        ApplyCustomBaudRate(list, QString::fromLatin1(c.answer));
        EXPECT_EQ(list->currentIndex(), c.item);
        EXPECT_EQ(list->itemText(0), c.slot);
    }
}
