// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogSupport.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace p7 {

// Gives dialogs their common frame, opening and widgets. A dialog is framed first and shown later
// through ShowModalOrRaise, since Qt hides a visible window when its flags are set.
void SetFixedDialogFrame(QDialog* dialog, QSize clientSize, TitleButtons buttons)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                            | Qt::MSWindowsFixedSizeDialogHint;
    if (buttons == TitleButtons::CloseOnly)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
    dialog->setFixedSize(clientSize);
    dialog->setSizeGripEnabled(false);
}

void ShowModalOrRaise(QDialog* dialog)
{
    if (!dialog->isVisible()) {
        // Set before show(), as Qt does not apply a new modality to a window already visible.
        dialog->setWindowModality(Qt::ApplicationModal);
        QScreen* screen = dialog->parentWidget() ? dialog->parentWidget()->screen() : nullptr;
        // Reached with no parent, or a parent without a screen.
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame(QPoint(), dialog->size());
            // Centred in the area left free by taskbars: a 400 x 300 dialog in 1920 x 1040 at the
            // origin goes to 760, 370.
            frame.moveCenter(screen->availableGeometry().center());
            dialog->move(frame.topLeft());
        }
        dialog->show();
    }
    dialog->raise();
    dialog->activateWindow();
}

QPushButton* MakeButton(QWidget* parent, const char* objectName)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    // Qt makes push buttons inside a QDialog auto-default unless told otherwise.
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* objectName, int x, int y, int width, int height)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(x, y, width, height);
    return label;
}

}  // namespace p7
