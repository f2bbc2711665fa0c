// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryAction.h"

#include "HistoryTexts.h"
#include "HistoryWindow.h"

#include "ChangeHistory.h"

#include <QEvent>
#include <QAction>
#include <QMenu>

namespace p7 {

HistoryAction::HistoryAction(QMenu* menu, QAction* before, QWidget* window)
    : QObject(window), historyItem_(new QAction(menu)), parent_(window)
{
    historyItem_->setObjectName(QStringLiteral("mni_History"));
    menu->insertAction(before, historyItem_);
    connect(historyItem_, &QAction::triggered, this, &HistoryAction::mni_HistoryClick);
    applyTexts();
}

HistoryWindow* HistoryAction::historyWindow() const
{
    // Null before the first click, and null again if the window is destroyed, since QPointer
    // clears itself.
    return window_;
}

void HistoryAction::applyTexts()
{
    historyItem_->setText(historyText(HistoryText::MenuItem));
}

void HistoryAction::mni_HistoryClick()
{
    // The file the program appends to now: what has been done up to this moment.
    if (!window_) {
        window_ = new HistoryWindow(history::path(), parent_);
        connect(window_, &HistoryWindow::restoreRequested, this, &HistoryAction::restoreRequested);
    } else
        window_->reload();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool HistoryAction::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return QObject::event(event);
}

}  // namespace p7
