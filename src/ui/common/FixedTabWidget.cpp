// SPDX-License-Identifier: GPL-3.0-or-later
#include "FixedTabWidget.h"

#include <QKeyEvent>

namespace p7 {

void FixedTabBar::setTabWidth(int width)
{
    width_ = width;
    // The size hints depend on width_, so the layout must be told to ask for them again.
    updateGeometry();
    adjustSize();
}

QSize FixedTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    if (width_ > 0)
        size.setWidth(width_);
    return size;
}

void FixedTabBar::keyPressEvent(QKeyEvent* event)
{
    const int before = currentIndex();
    QTabBar::keyPressEvent(event);
    // Compared with the index before the key, so Left on the first tab, which moves nothing, emits
    // nothing.
    if (currentIndex() != before)
        emit tabBarClicked(currentIndex());
}

FixedTabWidget::FixedTabWidget(QWidget* parent) : QTabWidget(parent), bar_(new FixedTabBar(this))
{
    setTabBar(bar_);
}

}  // namespace p7
