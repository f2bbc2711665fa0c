// SPDX-License-Identifier: GPL-3.0-or-later
// The look every window shares: a CJK font at the 12-pixel size the layouts are drawn for, and
// the few colours the windows give meaning to, and a clear mark on the focused control.
#pragma once

#include <QColor>

class QHeaderView;
class QLabel;
class QWidget;

namespace p7 {

// Label colour of a field that is switched off (DHCP address fields, unused port settings).
inline const QColor SilverText(192, 192, 192);

// Sets the application font and the hover-help timing and marks the focused control from now on
// (FocusMarker.h); call once after the QApplication exists.
void UseProgramFont();

// The header's captions 2 pixels from a section's left edge and up to its right edge, for narrow
// columns; the style otherwise keeps a margin on both sides. Needs the program's style.
void PutHeaderCaptionsNearTheEdges(QHeaderView* header);

// Enables or disables a field together with its label, greying the label silver when off.
void SetFieldEnabled(QWidget* field, QLabel* label, bool enabled);

}  // namespace p7
