// SPDX-License-Identifier: GPL-3.0-or-later
#include "TabOrder.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace p7 {

namespace {

// Controls of one row of a grid differ in height (a list, an edit, a check box); their centres
// lie closer than this.
constexpr int SameRowPixels = 8;

struct Placed {
    QWidget* widget;
    QPoint centre;
};

}  // namespace

std::vector<QWidget*> ReadingOrder(QWidget* page)
{
    // The groups' grids place their controls only when laid out.
    for (QLayout* layout : page->findChildren<QLayout*>())
        layout->activate();
    std::vector<Placed> shown;
    std::vector<QWidget*> hidden;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->isWindow() || w->focusProxy())
            continue;
        // Parts of a control (a list's line edit, a spin box's buttons) follow their control.
        if (QWidget* parent = w->parentWidget(); parent && parent != page && parent->focusProxy() == w)
            continue;
        if (w->isHidden() || !w->isVisibleTo(page)) {
            hidden.push_back(w);
            continue;
        }
        shown.push_back({w, w->mapTo(page, w->rect().center())});
    }
    std::sort(shown.begin(), shown.end(), [](const Placed& a, const Placed& b) { return a.centre.y() < b.centre.y(); });
    // Rows: controls whose centres lie within SameRowPixels of the row's first; each row left to right.
    std::vector<QWidget*> order;
    for (std::size_t first = 0; first < shown.size();) {
        std::size_t end = first + 1;
        while (end < shown.size() && std::abs(shown[end].centre.y() - shown[first].centre.y()) < SameRowPixels)
            ++end;
        std::sort(shown.begin() + std::ptrdiff_t(first), shown.begin() + std::ptrdiff_t(end),
                  [](const Placed& a, const Placed& b) { return a.centre.x() < b.centre.x(); });
        for (std::size_t i = first; i < end; ++i)
            order.push_back(shown[i].widget);
        first = end;
    }
    order.insert(order.end(), hidden.begin(), hidden.end());
    return order;
}

void SetTabOrderByPosition(QWidget* page)
{
    const std::vector<QWidget*> order = ReadingOrder(page);
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace p7
