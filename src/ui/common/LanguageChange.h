// SPDX-License-Identifier: GPL-3.0-or-later
// The language switch told to every window: each retranslates itself on QEvent::LanguageChange
// (the main window in changeEvent, a dialog in event once its children have taken it, a part of a
// window in event), so a window made later needs no wiring.
#pragma once

namespace p7 {

// Sends QEvent::LanguageChange, at once, to every window that has no parent; Qt passes it on to
// their children (child windows and the QObject parts among them). Qt posts one more when its
// own translations change: applying texts is idempotent.
void AnnounceLanguageChange();

}  // namespace p7
