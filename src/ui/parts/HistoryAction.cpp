// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryAction.h"

#include "HistoryTexts.h"
#include "HistoryWindow.h"

#include "ChangeHistory.h"

#include <QAction>
#include <QMenu>

namespace p7 {

HistoryAction::HistoryAction(QMenu* menu, QAction* before, QWidget* window)
    : QObject(window), mni_History(new QAction(menu)), parent_(window)
{
    mni_History->setObjectName(QStringLiteral("mni_History"));
    menu->insertAction(before, mni_History);
    connect(mni_History, &QAction::triggered, this, &HistoryAction::mni_HistoryClick);
    applyTexts();
}

HistoryWindow* HistoryAction::historyWindow() const
{
    return window_;
}

void HistoryAction::applyTexts()
{
    mni_History->setText(historyText(HistoryText::MenuItem));
    if (window_)
        window_->applyTexts();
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

}  // namespace p7
