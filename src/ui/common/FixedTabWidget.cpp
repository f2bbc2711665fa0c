// SPDX-License-Identifier: GPL-3.0-or-later
#include "FixedTabWidget.h"

#include <QKeyEvent>
#include <QResizeEvent>

namespace p7 {

void FixedTabBar::setTabWidth(int width)
{
    if (width == width_)
        return;
    width_ = width;
    // The tab bar keeps the tabs' sizes it laid out: setting the elide mode lays them out anew.
    setElideMode(elideMode());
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

void FixedTabWidget::shareWidthAmongTabs(int less)
{
    less_ = less;
    applySharedWidth();
}

void FixedTabWidget::applySharedWidth()
{
    if (less_ >= 0 && count() > 0)
        bar_->setTabWidth(width() / count() - less_);
}

void FixedTabWidget::resizeEvent(QResizeEvent* event)
{
    applySharedWidth();
    QTabWidget::resizeEvent(event);
}

}  // namespace p7
