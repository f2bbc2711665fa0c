// SPDX-License-Identifier: GPL-3.0-or-later
// File > Change history: the menu item and the window it opens, read afresh each time.
#pragma once

#include "ChangeHistory.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QWidget;

namespace p7 {

class HistoryWindow;

class HistoryAction : public QObject {
    Q_OBJECT
public:
    // The item goes into menu before `before` (at its end when null); the window is a child of window.
    HistoryAction(QMenu* menu, QAction* before, QWidget* window);

    QAction* item() const { return historyItem_; }
    // The window, once it was opened.
    HistoryWindow* historyWindow() const;
    // The texts in the current language (the open window's too).
    void applyTexts();

public slots:
    void mni_HistoryClick();

signals:
    // The window's row of a write asks for its before values back.
    void restoreRequested(const HistoryEntry& entry);

protected:
    // A language switch reaching the window: the texts in the new language (applyTexts).
    bool event(QEvent* event) override;

private:
    QAction* historyItem_;
    QWidget* parent_;
    QPointer<HistoryWindow> window_;
};

}  // namespace p7
