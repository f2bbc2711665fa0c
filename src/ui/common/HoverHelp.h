// SPDX-License-Identifier: GPL-3.0-or-later
// Hover help for the whole program. Every control keeps its help text; it shows as the control's
// tooltip only while hover help is on, so switching it off leaves no control with a tooltip and
// switching it on brings every text back, in every window.
#pragma once

#include <QString>

class QWidget;

namespace p7 {

// How long a help text stays up, and how soon it comes when the mouse rests.
inline constexpr int HoverHelpShowMs = 600000;
inline constexpr int HoverHelpDelayMs = 50;

void SetHoverHelpText(QWidget* control, const QString& text);
QString HoverHelpText(const QWidget* control);

void SetHoverHelpOn(bool on);
bool HoverHelpOn();

}  // namespace p7
