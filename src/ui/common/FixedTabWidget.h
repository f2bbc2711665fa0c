// SPDX-License-Identifier: GPL-3.0-or-later
// A tab widget whose tabs all have one width that the window sets, as the main window's search
// and log tabs are sized from the control's width.
#pragma once

#include <QTabBar>
#include <QTabWidget>

namespace p7 {

class FixedTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;
    void setTabWidth(int width);
    int tabWidth() const { return width_; }

protected:
    QSize tabSizeHint(int index) const override;
    // A tab chosen with the arrow keys counts as a click on it (tabBarClicked), so the window
    // does what a click does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    int width_ = 0;  // 0: Qt's own width
};

class FixedTabWidget : public QTabWidget {
public:
    explicit FixedTabWidget(QWidget* parent = nullptr);
    FixedTabBar* fixedTabBar() const { return bar_; }
    // The tabs share the control's width, less `less` pixels each; kept so as the control grows.
    void shareWidthAmongTabs(int less);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applySharedWidth();

    FixedTabBar* bar_;
    int less_ = -1;  // -1: the width set by setTabWidth stays
};

}  // namespace p7
