// SPDX-License-Identifier: GPL-3.0-or-later
#include "LanguageChange.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace p7 {

void AnnounceLanguageChange()
{
    // Guarded: a window may close (and go) while an earlier one retranslates.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            windows.append(w);
    for (const QPointer<QWidget>& w : windows) {
        if (!w)
            continue;
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w, &change);
    }
}

}  // namespace p7
