// SPDX-License-Identifier: GPL-3.0-or-later
// Captions the language table leaves in English in the Chinese windows: the option boxes named
// after their bit (Reset, Link, Index) and the Language menu. Put on after the table's captions.
#pragma once

class QWidget;

namespace p7 {

void ApplyOwnCaptions(QWidget* root);
// The table with its language-file keys (TextTable.h): "lang_" + the control's objectName.
struct TextTableView;
TextTableView ownCaptionTable();

}  // namespace p7
