// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter pane (rzpgcntrl_Param): the XA, XB and XC pages in this order, one shown at a
// time with no tab to switch. A page is built when it is first wanted, not with the window: most
// starts show no page at all.
#pragma once

#include "PageCode.h"

#include <QTabWidget>

namespace p7 {

class XaPage;
class XbPage;
class XcPage;

class ParamPane : public QTabWidget {
    Q_OBJECT
public:
    explicit ParamPane(QWidget* parent = nullptr);

    // Each page, built on first use.
    XaPage* xaPage();
    XbPage* xbPage();
    XcPage* xcPage();
    // The page of PageXA, PageXB or PageXC when it has been built, else nullptr.
    QWidget* builtPage(int page) const;

    // Shows the page of PageXA, PageXB or PageXC, built when needed, and no tab.
    void showPage(int page);

signals:
    // A page was just built: its texts, its save buttons and their channel are the window's.
    void pageBuilt(QWidget* page);

private:
    QWidget* page(int page);
    QWidget* pages_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace p7
