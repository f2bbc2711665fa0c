// SPDX-License-Identifier: GPL-3.0-or-later
// Tab follows each page as it reads: from its first control, Tab reaches every shown control of
// the page once, top to bottom and, along a row, left to right.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"

#include "PageCode.h"
#include "ParamPane.h"
#include "ProgramStyle.h"
#include "TabOrder.h"

#include <QComboBox>
#include <QTest>

#include <cstdlib>

using namespace p7;
using namespace uitest;

namespace {

// Centres of one row lie within this many pixels (the order's own rule, restated as the test's).
constexpr int SameRow = 8;

TEST(TabOrder, EveryPageIsWalkedTopToBottomAndLeftToRight)
{
    UseProgramFont();
    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    w.show();
    const struct {
        int page;
        // Pairs the design's creation order got wrong: the first must come before the second.
        std::vector<std::pair<const char*, const char*>> before;
    } cases[] = {
        {PageXA, {{"cbb_ModuleWork", "cbb_BaudRate"}}},
        {PageXB, {{"edt_HTTPServerPort", "edt_StaticIP"}, {"cbb_WorkMode0", "cbb_BaudRate0"}}},
        {PageXC,
         {{"edt_UserMACXC", "edt_IdTypeXC"}, {"cbb_WorkMode0XC", "cbb_FlowControl0XC"},
          {"cbb_ModbusTCP0XC", "edt_RemoteIP0XC"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        w.ShowParamPage(c.page);
        QWidget* page = paramPane(w)->currentWidget();
        ASSERT_TRUE(page);
        // TCP Client: the work mode that enables every field of the port group, Modbus TCP too.
        if (auto* mode = page->findChild<QComboBox*>(c.page == PageXC ? "cbb_WorkMode0XC" : "cbb_WorkMode0"))
            mode->setCurrentIndex(1);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The shown controls in the focus chain, from the page's first one on.
        std::vector<QWidget*> expected;
        for (QWidget* x : ReadingOrder(page))
            if (x->isVisible() && x->isEnabled())
                expected.push_back(x);
        ASSERT_GT(expected.size(), 5u);
        std::vector<QWidget*> walked{expected.front()};
        for (QWidget* x = expected.front()->nextInFocusChain(); x != expected.front() && walked.size() < 200;
             x = x->nextInFocusChain())
            if (page->isAncestorOf(x) && x->isVisible() && x->isEnabled() && (x->focusPolicy() & Qt::TabFocus) &&
                std::find(expected.begin(), expected.end(), x) != expected.end())
                walked.push_back(x);
        ASSERT_EQ(walked.size(), expected.size());
        for (std::size_t i = 1; i < walked.size(); ++i) {
            const QPoint a = walked[i - 1]->mapTo(page, walked[i - 1]->rect().center());
            const QPoint b = walked[i]->mapTo(page, walked[i]->rect().center());
            const bool sameRow = std::abs(a.y() - b.y()) < SameRow;
            EXPECT_TRUE(sameRow ? a.x() < b.x() : a.y() < b.y())
                << walked[i - 1]->objectName().toStdString() << " before " << walked[i]->objectName().toStdString();
        }
        const auto at = [&](const char* name) {
            const auto it = std::find_if(walked.begin(), walked.end(), [&](QWidget* x) { return x->objectName() == name; });
            return it - walked.begin();
        };
        for (const auto& [first, second] : c.before)
            EXPECT_LT(at(first), at(second)) << first << " / " << second;
    }
}

}  // namespace
