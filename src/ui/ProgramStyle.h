// SPDX-License-Identifier: GPL-3.0-or-later
// The look every window shares: a CJK font at the 12-pixel size the layouts are drawn for, and
// the few colours the windows give meaning to, and a clear mark on the focused control.
#pragma once

#include <QColor>

class QLabel;
class QWidget;

namespace p7 {

// Label colour of a field that is switched off (DHCP address fields, unused port settings).
inline const QColor SilverText(192, 192, 192);

// Sets the application font and the hover-help timing and marks the focused control from now on
// (FocusMarker.h); call once after the QApplication exists.
void UseProgramFont();

// Enables or disables a field together with its label, greying the label silver when off.
void SetFieldEnabled(QWidget* field, QLabel* label, bool enabled);

}  // namespace p7
