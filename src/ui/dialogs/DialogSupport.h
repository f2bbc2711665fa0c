// SPDX-License-Identifier: GPL-3.0-or-later
// What the three secondary windows share: a fixed frame of the layout's client size, and the
// modal opening that never runs an event loop of its own, so datagrams, timers and an upgrade
// in progress go on while a window is up.
#pragma once

#include <QSize>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace p7 {

enum class TitleButtons { None, CloseOnly };

// A fixed client area and a title bar with no buttons, or with the close button alone.
void SetFixedDialogFrame(QDialog* dialog, QSize clientSize, TitleButtons buttons);

// Shows the window application-modal, centred on its screen; one already showing is only raised
// and activated.
void ShowModalOrRaise(QDialog* dialog);

// A label of the layouts: fixed place, plain text (a "&" or "<" of the language file is shown as
// it stands), no accelerator.
QLabel* MakeLabel(QWidget* parent, const char* objectName, int x, int y, int width, int height);

// A button of the laid-out windows (results, history): named, never the default on Enter.
QPushButton* MakeButton(QWidget* parent, const char* objectName);

}  // namespace p7
