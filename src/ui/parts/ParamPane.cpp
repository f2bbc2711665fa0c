// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParamPane.h"

#include "XaPage.h"
#include "XbPage.h"
#include "XcPage.h"

#include <QTabBar>

namespace p7 {

namespace {

// Page order and captions are fixed; the captions are never translated.
const char* const Captions[] = {"XA串口网络 XC串口", "XB串口网络", "XCNet"};

}  // namespace

ParamPane::ParamPane(QWidget* parent) : QTabWidget(parent)
{
    setObjectName("rzpgcntrl_Param");
    // Its tabs are never shown: Tab goes from the search controls straight into the page.
    setFocusPolicy(Qt::NoFocus);
    tabBar()->setFocusPolicy(Qt::NoFocus);
    // Empty stand-ins until a page is wanted.
    for (const char* caption : Captions)
        addTab(new QWidget, QString::fromUtf8(caption));
}

QWidget* ParamPane::page(int code)
{
    const int index = code - PageXA;
    if (index < 0 || index > 2)
        return nullptr;
    if (!pages_[index]) {
        QWidget* built = nullptr;
        switch (code) {
        case PageXA: built = new XaPage; break;
        case PageXB: built = new XbPage; break;
        default: built = new XcPage; break;
        }
        QWidget* standIn = widget(index);
        const bool tabShown = isTabVisible(index);
        const int current = currentIndex();
        removeTab(index);
        insertTab(index, built, QString::fromUtf8(Captions[index]));
        setTabVisible(index, tabShown);
        setCurrentIndex(current);
        delete standIn;
        pages_[index] = built;
        emit pageBuilt(built);
    }
    return pages_[index];
}

XaPage* ParamPane::xaPage()
{
    return static_cast<XaPage*>(page(PageXA));
}

XbPage* ParamPane::xbPage()
{
    return static_cast<XbPage*>(page(PageXB));
}

XcPage* ParamPane::xcPage()
{
    return static_cast<XcPage*>(page(PageXC));
}

QWidget* ParamPane::builtPage(int code) const
{
    const int index = code - PageXA;
    return index >= 0 && index <= 2 ? pages_[index] : nullptr;
}

void ParamPane::showPage(int code)
{
    if (!page(code))
        return;
    for (int i = 0; i < count(); ++i)
        setTabVisible(i, true);
    setCurrentIndex(code - 1);
    for (int i = 0; i < count(); ++i)
        setTabVisible(i, false);
    // Hiding the current tab moves the tab bar on to another one: choose the page again.
    setCurrentIndex(code - 1);
    // Hiding a tab also hides its page, and choosing the page that is still current (the last
    // one, when no tab was left to move on to) does not show it again.
    currentWidget()->show();
    tabBar()->hide();
}

}  // namespace p7
