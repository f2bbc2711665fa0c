// SPDX-License-Identifier: GPL-3.0-or-later
#include "FixedTabWidget.h"

namespace p7 {

void FixedTabBar::setTabWidth(int width)
{
    width_ = width;
    updateGeometry();
    adjustSize();
}

QSize FixedTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    // Only the width is replaced, so the height stays the style's; at 0 or below, each tab keeps
    // the width its caption needs.
    if (width_ > 0)
        size.setWidth(width_);
    return size;
}

FixedTabWidget::FixedTabWidget(QWidget* parent) : QTabWidget(parent), bar_(new FixedTabBar(this))
{
    setTabBar(bar_);
}

}  // namespace p7
